#pragma once

#include "core/database/EngineWords.h"
#include "core/library/LibraryRecords.h"
#include "ui/pages/Page.h"

#include <QList>

class QLabel;
class QSplitter;
class QTableWidget;

namespace quellora {

class RegisterPager;

// The librarian's desk: the catalogue beside the lending ledger, with adding and deleting a
// title, issuing a copy and taking one back. The copy counts are kept by the library store; the
// page collects input and shows what the store answers.
class LibraryPage : public Page {
    Q_OBJECT

public:
    explicit LibraryPage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshLibraryTables(); }

    QSplitter *splitter() const { return m_splitter; }
    QTableWidget *catalogueTable() const { return m_books; }
    RegisterPager *cataloguePager() const { return m_bookPager; }
    QTableWidget *loansTable() const { return m_loans; }
    RegisterPager *loansPager() const { return m_loanPager; }
    const QList<LibraryBookRecord> &shownBooks() const { return m_bookList; }
    const QList<BookLoanRecord> &shownLoans() const { return m_loanList; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshLibraryTables();

private slots:
    void onAddBook();
    void onDeleteSelectedBook();
    void onIssueBook();
    void onReturnSelectedLoan();

private:
    // The page of the catalogue, or of the ledger, that its pager points at.
    void readBooks();
    void readLoans();
    // The notice over the tables: the catalogue's failure first, else the ledger's; hidden when
    // both were read.
    void showReadFailure();

    QSplitter *m_splitter = nullptr;
    QTableWidget *m_books = nullptr;
    RegisterPager *m_bookPager = nullptr;
    QTableWidget *m_loans = nullptr;
    RegisterPager *m_loanPager = nullptr;
    QList<LibraryBookRecord> m_bookList;
    QList<BookLoanRecord> m_loanList;
    QLabel *m_readFailure = nullptr;
    // Why the catalogue's and the ledger's last reads failed; empty when they did not.
    Failure m_booksUnread;
    Failure m_loansUnread;
};

} // namespace quellora
