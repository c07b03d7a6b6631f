#include "core/library/LibraryStore.h"

#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/PagedRead.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/util/Clock.h"
#include "core/util/Csv.h"

namespace quellora {

const QLatin1String LibraryStore::kBookColumns(
    "SELECT id, isbn, title, author, category, total_copies, available_copies FROM library_books");

LibraryBookRecord LibraryStore::readBook(const SqlQuery &q) {
    LibraryBookRecord r;
    r.id = q.integer("id");
    r.isbn = q.text("isbn");
    r.title = q.text("title");
    r.author = q.text("author");
    r.category = q.text("category");
    r.total_copies = q.integer("total_copies");
    r.available_copies = q.integer("available_copies");
    return r;
}

namespace {

// The row holding an ISBN, compared whole and without regard to case, so that a check digit
// typed as "x" finds the title stored with "X". A row stored exactly as given wins; 0 when no
// row holds it.
Fetched<int> bookIdForIsbn(const QSqlDatabase &db, const QString &isbn) {
    SqlQuery query(db, QStringLiteral("SELECT id FROM library_books WHERE isbn = :isbn COLLATE NOCASE "
                                      "ORDER BY isbn = :isbn DESC, id ASC LIMIT 1"));
    query.bind(QStringLiteral(":isbn"), isbn);
    if (!query.exec()) return Fetched<int>::failed(query.failure());
    const int id = query.next() ? query.integer("id") : 0;
    if (query.failed()) return Fetched<int>::failed(query.failure());
    return Fetched<int>::rows(id);
}

QString today() {
    return Clock::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

bool LibraryStore::saveLibraryBook(const LibraryBookRecord &book, QString *error) {
    // Invisible characters a scanner or a paste brings along are no part of the number.
    const QString isbn = withoutFormatCharacters(book.isbn).trimmed();
    // An empty ISBN would be the key of every title saved without one, each overwriting the last.
    if (isbn.isEmpty()) return refuse(error, QStringLiteral("An ISBN is required to save a book."));

    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    // A title that could not be looked up is neither added again nor taken for another.
    const Fetched<int> found = bookIdForIsbn(m_db, isbn);
    if (!found.ok()) return refuse(error, found.why());
    const int existing = found.value();
    SqlQuery save(m_db,
                  existing > 0
                      // Copies out on loan are not on the shelf, whatever count the form sent.
                      ? QStringLiteral("UPDATE library_books SET title = ?, author = ?, category = ?, "
                                       "total_copies = ?, available_copies = MAX(0, ? - (SELECT COUNT(*) "
                                       "FROM book_loans WHERE book_id = ? AND status = 'Borrowed')) "
                                       "WHERE id = ?")
                      : QStringLiteral("INSERT INTO library_books (title, author, category, total_copies, "
                                       "available_copies, isbn) VALUES (?, ?, ?, ?, ?, ?)"));
    save.add(trimmedOrEmpty(book.title))
        .add(trimmedOrEmpty(book.author))
        .add(trimmedOrEmpty(book.category))
        .add(book.total_copies);
    if (existing > 0)
        save.add(book.total_copies).add(existing).add(existing);
    else
        save.add(book.available_copies).add(isbn);
    return save.exec(error) && transaction.commit(error);
}

bool LibraryStore::deleteLibraryBook(int id, QString *error) {
    return runAuditedChange(m_db, audit(), QStringLiteral("DELETE FROM library_books WHERE id = ?"), {id},
                            QStringLiteral("BOOK_DELETED"),
                            QStringLiteral("Removed library catalog book #%1").arg(id), error);
}

Fetched<QList<LibraryBookRecord>> LibraryStore::fetchLibraryBooks(const QString &search) const {
    const QString needle = search.trimmed();
    SqlQuery query(m_db, kBookColumns +
                             (needle.isEmpty() ? QString()
                                               : QStringLiteral(" WHERE title LIKE :s OR isbn LIKE :s OR "
                                                                "author LIKE :s OR category LIKE :s")) +
                             QLatin1String(" ORDER BY title ASC"));
    if (!needle.isEmpty()) query.bind(QStringLiteral(":s"), QStringLiteral("%%1%").arg(needle));
    return fetchRows(query, readBook);
}

Fetched<RecordPage<LibraryBookRecord>> LibraryStore::fetchLibraryBookPage(const PageWindow &window) const {
    // Titles that tie keep one order from page to page.
    return fetchRecordPage(m_db, QStringLiteral("SELECT COUNT(*) AS total FROM library_books"),
                           kBookColumns + QLatin1String(" ORDER BY title ASC, id ASC LIMIT ? OFFSET ?"), {},
                           window, readBook);
}

Fetched<std::optional<LibraryBookRecord>> LibraryStore::findLibraryBookByIsbn(const QString &isbn) const {
    using Found = Fetched<std::optional<LibraryBookRecord>>;
    const QString code = withoutFormatCharacters(isbn).trimmed();
    if (code.isEmpty()) return Found::rows(std::nullopt);
    const Fetched<int> id = bookIdForIsbn(m_db, code);
    if (!id.ok()) return failedAs<std::optional<LibraryBookRecord>>(id);
    if (id.value() < 1) return Found::rows(std::nullopt);
    SqlQuery query(m_db, kBookColumns + QLatin1String(" WHERE id = ?"));
    query.add(id.value());
    Fetched<QList<LibraryBookRecord>> rows = fetchRows(query, readBook);
    if (!rows.ok()) return failedAs<std::optional<LibraryBookRecord>>(rows);
    if (rows.value().isEmpty()) return Found::rows(std::nullopt);
    return Found::rows(rows.value().first());
}

bool LibraryStore::borrowBook(int bookId, int studentId, const QString &dueDate, QString *error) {
    // The count is read under the write lock, so two desks cannot both lend the last copy.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SqlQuery stock(m_db, QStringLiteral("SELECT available_copies FROM library_books WHERE id = ?"));
    stock.add(bookId);
    // A count that could not be read is no empty shelf: the desk is told why.
    if (!stock.exec(error)) return false;
    const bool onShelf = stock.next() && stock.integer("available_copies") > 0;
    if (stock.failed()) return refuse(error, stock.errorText());
    if (!onShelf) return refuse(error, QStringLiteral("No available copies remaining for this book."));

    SqlQuery loan(m_db, QStringLiteral("INSERT INTO book_loans (book_id, student_id, borrow_date, due_date, "
                                       "return_date, status) VALUES (?, ?, ?, ?, '', 'Borrowed')"));
    loan.add(bookId).add(studentId).add(today()).add(textOrEmpty(dueDate));
    if (!loan.exec(error)) return false;
    SqlQuery count(
        m_db,
        QStringLiteral("UPDATE library_books SET available_copies = available_copies - 1 WHERE id = ?"));
    count.add(bookId);
    return count.exec(error) && transaction.commit(error);
}

bool LibraryStore::returnBook(int loanId, QString *error) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SqlQuery loan(m_db, QStringLiteral("SELECT book_id, status FROM book_loans WHERE id = ?"));
    loan.add(loanId);
    // A loan that could not be read is no loan already returned: the desk is told why.
    if (!loan.exec(error)) return false;
    const bool open = loan.next() && loan.text("status") != QLatin1String("Returned");
    if (loan.failed()) return refuse(error, loan.errorText());
    if (!open) return refuse(error, QStringLiteral("Loan record is already returned or invalid."));
    const int bookId = loan.integer("book_id");
    loan.finish();

    SqlQuery close(m_db,
                   QStringLiteral("UPDATE book_loans SET status = 'Returned', return_date = ? WHERE id = ?"));
    close.add(today()).add(loanId);
    if (!close.exec(error)) return false;
    // A count reset by hand or by an older program may already stand at the total.
    SqlQuery shelf(m_db, QStringLiteral("UPDATE library_books SET available_copies = MIN(total_copies, "
                                        "available_copies + 1) WHERE id = ?"));
    shelf.add(bookId);
    return shelf.exec(error) && transaction.commit(error);
}

namespace {

// A loan with its title and its learner joined in.
const QLatin1String
    kLoanColumns("SELECT l.id, l.book_id, b.title, l.student_id, s.full_name, s.admission_no, "
                 "l.borrow_date, l.due_date, l.return_date, l.status");
// Only loans whose book and learner exist; the keys cascade, so in a file this program keeps
// that is every loan.
const QLatin1String kLoanSource(" FROM book_loans l JOIN library_books b ON b.id = l.book_id "
                                "JOIN students s ON s.id = l.student_id");
const QLatin1String kNewestLoanFirst(" ORDER BY l.id DESC");

BookLoanRecord readLoan(const SqlQuery &q) {
    BookLoanRecord r;
    r.id = q.integer("id");
    r.book_id = q.integer("book_id");
    r.title = q.text("title");
    r.student_id = q.integer("student_id");
    r.student_name = q.text("full_name");
    r.admission_no = q.text("admission_no");
    r.borrow_date = q.text("borrow_date");
    r.due_date = q.text("due_date");
    r.return_date = q.text("return_date");
    r.status = q.text("status");
    return r;
}

} // namespace

Fetched<QList<BookLoanRecord>> LibraryStore::fetchActiveLoans(bool onlyBorrowed) const {
    SqlQuery query(m_db, kLoanColumns + kLoanSource +
                             (onlyBorrowed ? QStringLiteral(" WHERE l.status = 'Borrowed'") : QString()) +
                             kNewestLoanFirst);
    return fetchRows(query, readLoan);
}

Fetched<RecordPage<BookLoanRecord>> LibraryStore::fetchLoanPage(const PageWindow &window) const {
    // The window is cut from the loans alone and only its rows are joined, so neither the count
    // nor a late page reads a title or a learner for every loan before it. Every loan counted
    // is shown: one whose title or learner is gone (only a file kept with its keys off can hold
    // one) shows blanks where they were.
    return fetchRecordPage(
        m_db, QStringLiteral("SELECT COUNT(*) AS total FROM book_loans"),
        kLoanColumns +
            QLatin1String(" FROM (SELECT * FROM book_loans ORDER BY id DESC LIMIT ? OFFSET ?) l "
                          "LEFT JOIN library_books b ON b.id = l.book_id "
                          "LEFT JOIN students s ON s.id = l.student_id") +
            kNewestLoanFirst,
        {}, window, readLoan);
}

} // namespace quellora
