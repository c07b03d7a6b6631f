#pragma once

#include "core/database/DataStore.h"
#include "core/database/RecordPage.h"
#include "core/library/LibraryRecords.h"

#include <QList>

#include <optional>

namespace quellora {

// The library desk: the catalogue of titles with their copy counts, and the loans of copies
// to learners. Every writer that touches more than one row is one transaction whose commit
// decides the result, so a count never moves without its loan.
class LibraryStore : public DataStore {
public:
    // The columns every reader of the catalogue selects, and the reader of one of its rows.
    static const QLatin1String kBookColumns;
    static LibraryBookRecord readBook(const SqlQuery &q);

    LibraryStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Keyed by the ISBN, compared whole and without regard to case; a title already in the
    // catalogue keeps its stored ISBN and gets available = total - copies on loan, whatever
    // available count the caller sent.
    bool saveLibraryBook(const LibraryBookRecord &book, QString *error = nullptr);
    bool deleteLibraryBook(int id, QString *error = nullptr);
    // Ordered by title; the search matches title, ISBN, author or category anywhere.
    Fetched<QList<LibraryBookRecord>> fetchLibraryBooks(const QString &search) const;
    // The whole catalogue by title, a window at a time.
    Fetched<RecordPage<LibraryBookRecord>> fetchLibraryBookPage(const PageWindow &window) const;
    // The title whose ISBN is the scanned or typed code, whole; nullopt when none is.
    Fetched<std::optional<LibraryBookRecord>> findLibraryBookByIsbn(const QString &isbn) const;

    bool borrowBook(int bookId, int studentId, const QString &dueDate, QString *error = nullptr);
    bool returnBook(int loanId, QString *error = nullptr);
    // Newest first; every loan, or only those still out.
    Fetched<QList<BookLoanRecord>> fetchActiveLoans(bool onlyBorrowed) const;
    // Every loan, returned ones too, newest first, a window at a time: what the desk's ledger
    // shows, however many years of lending the school holds.
    Fetched<RecordPage<BookLoanRecord>> fetchLoanPage(const PageWindow &window) const;
};

} // namespace quellora
