#include "ui/pages/library/LibraryPage.h"

#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/RegisterPanes.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Narrower than this the catalogue and the ledger stack whatever they hold.
constexpr int kSideBySideFrom = 820;
// Rows shown at a time: the ledger keeps every loan ever made, and a school's catalogue runs
// to thousands of titles.
constexpr int kRowsPerPage = 100;

QTableWidget *deskTable(const QList<RecordColumnSpec> &headers, QWidget *parent) {
    QTableWidget *table = makeRecordTableWidget(headers, 1, parent);
    table->horizontalHeader()->setMinimumSectionSize(75);
    return table;
}

// A table with its pager under it, as one pane of the splitter.
RegisterPager *addPagedPane(QSplitter *splitter, QTableWidget *table, const QString &pagerName) {
    auto *pane = new QWidget(splitter);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *pager = new RegisterPager({kRowsPerPage}, kRowsPerPage, pane);
    pager->setObjectName(pagerName);
    table->setParent(pane);
    layout->addWidget(table, 1);
    layout->addWidget(pager);
    splitter->addWidget(pane);
    return pager;
}

// The page the pager points at, the pager told the total; when the register got shorter than
// that page, the pager moves to its last page and that one is read. Or why it could not be read.
template <typename Fetch> auto pagerPage(RegisterPager *pager, Fetch fetch) {
    auto page = fetch(PageWindow{pager->offset(), pager->pageSize()});
    if (page.ok() && pager->setTotal(page.value().total))
        page = fetch(PageWindow{pager->offset(), pager->pageSize()});
    return page;
}

const QString kDesk = QStringLiteral("Library Desk");

} // namespace

LibraryPage::LibraryPage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("School Library Catalog & Book Lending Desk"), this);
    title->setObjectName(QStringLiteral("libraryTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    setStyleRole(title, "pageTitle");
    layout->addWidget(title);

    auto *add = makeStyledButton(QStringLiteral("+ Add Book Title"), nullptr, this);
    auto *remove = makeStyledButton(QStringLiteral("Delete Book"), "SecondaryButton", this);
    auto *issue = makeStyledButton(QStringLiteral("Issue Book to Learner"), "SuccessButton", this);
    auto *giveBack = makeStyledButton(QStringLiteral("Return Selected Loan"), "GoldButton", this);
    connect(add, &QPushButton::clicked, this, &LibraryPage::onAddBook);
    connect(remove, &QPushButton::clicked, this, &LibraryPage::onDeleteSelectedBook);
    connect(issue, &QPushButton::clicked, this, &LibraryPage::onIssueBook);
    connect(giveBack, &QPushButton::clicked, this, &LibraryPage::onReturnSelectedLoan);
    layout->addWidget(makeFlowContainer({add, remove, issue, giveBack}, this, 8, 8));
    // A catalogue or ledger that could not be read is said so here, never shown as an empty one.
    m_readFailure = new QLabel(this);
    m_readFailure->setObjectName(QStringLiteral("libraryReadFailure"));
    m_readFailure->setTextFormat(Qt::PlainText);
    m_readFailure->setWordWrap(true);
    setStyleRole(m_readFailure, "chip", "danger");
    m_readFailure->hide();
    layout->addWidget(m_readFailure);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_books = deskTable({{QStringLiteral("ISBN"), ColumnFit::Code},
                         {QStringLiteral("Book Title"), ColumnFit::Name},
                         {QStringLiteral("Author / Publisher"), ColumnFit::Name},
                         {QStringLiteral("Category"), ColumnFit::Name},
                         {QStringLiteral("Available / Total"), ColumnFit::Content}},
                        this);
    m_books->setObjectName(QStringLiteral("catalogueTable"));
    // The learner joined to the admission number is a name: whole up to 40 characters, a longer
    // one whole in its tooltip.
    m_loans = deskTable({{QStringLiteral("Learner"), ColumnFit::Name},
                         {QStringLiteral("Book Title"), ColumnFit::Name},
                         {QStringLiteral("Borrowed"), ColumnFit::Content},
                         {QStringLiteral("Due Date"), ColumnFit::Content},
                         {QStringLiteral("Status"), ColumnFit::Content}},
                        this);
    m_loans->setObjectName(QStringLiteral("loansTable"));
    m_bookPager = addPagedPane(m_splitter, m_books, QStringLiteral("cataloguePager"));
    m_loanPager = addPagedPane(m_splitter, m_loans, QStringLiteral("loansPager"));
    connect(m_bookPager, &RegisterPager::pageChanged, this, &LibraryPage::readBooks);
    connect(m_loanPager, &RegisterPager::pageChanged, this, &LibraryPage::readLoans);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({540, 540});
    stackPanesForRegisters(m_splitter, {280, 240}, this, kSideBySideFrom);
    layout->addWidget(m_splitter, 1);

    readFirst(firstRead);
}

void LibraryPage::refreshLibraryTables() {
    noteRead();
    readBooks();
    readLoans();
}

void LibraryPage::showReadFailure() {
    const Failure &why = m_booksUnread.isEmpty() ? m_loansUnread : m_booksUnread;
    const QString what =
        m_booksUnread.isEmpty() ? QStringLiteral("book loans") : QStringLiteral("library catalogue");
    m_readFailure->setText(why.isEmpty() ? QString() : unreadRecordsText(what, why));
    m_readFailure->setToolTip(why.text);
    m_readFailure->setVisible(!why.isEmpty());
}

void LibraryPage::readBooks() {
    const auto page = pagerPage(m_bookPager, [](const PageWindow &window) {
        return DatabaseManager::instance()->fetchLibraryBookPage(window);
    });
    // A page that could not be read shows no books, and says so.
    m_booksUnread = page.failure();
    m_bookList = page.ok() ? page.value().rows : decltype(m_bookList)();
    showReadFailure();
    QList<QStringList> bookRows;
    bookRows.reserve(m_bookList.size());
    for (const LibraryBookRecord &book : std::as_const(m_bookList))
        bookRows.append({book.isbn, book.title, book.author, book.category,
                         QStringLiteral("%1 / %2").arg(book.available_copies).arg(book.total_copies)});
    fillRecordTable(m_books, bookRows);
}

void LibraryPage::readLoans() {
    const auto page = pagerPage(m_loanPager, [](const PageWindow &window) {
        return DatabaseManager::instance()->fetchLoanPage(window);
    });
    m_loansUnread = page.failure();
    m_loanList = page.ok() ? page.value().rows : decltype(m_loanList)();
    showReadFailure();
    QList<QStringList> loanRows;
    loanRows.reserve(m_loanList.size());
    for (const BookLoanRecord &loan : std::as_const(m_loanList))
        loanRows.append({QStringLiteral("%1 (%2)").arg(loan.student_name, loan.admission_no), loan.title,
                         loan.borrow_date, loan.due_date, loan.status});
    fillRecordTable(m_loans, loanRows);
    for (int row = 0; row < m_loanList.size(); ++row)
        inkCell(m_loans, row, 4,
                m_loanList.at(row).status == QLatin1String("Returned") ? "record-ok" : "record-pending");
}

void LibraryPage::onAddBook() {
    const FormDialog form = makeFormDialog(this, QStringLiteral("Add Library Book"), 440, 290, 340, 240);
    auto *isbn =
        makeFormLine(QStringLiteral("isbnEdit"), QStringLiteral("e.g. 978-9966-01-200-1"), form.dialog);
    auto *title = makeFormLine(QStringLiteral("titleEdit"), QStringLiteral("Book title"), form.dialog);
    auto *author =
        makeFormLine(QStringLiteral("authorEdit"), QStringLiteral("Author or publisher"), form.dialog);
    auto *category = makeFormLine(QStringLiteral("categoryEdit"),
                                  QStringLiteral("e.g. Science, Mathematics, Literature"), form.dialog);
    auto *copies = new CheckedSpinBox(form.dialog);
    copies->setObjectName(QStringLiteral("copiesSpin"));
    copies->setRange(1, 500);
    copies->setValue(1);
    form.form->addRow(QStringLiteral("ISBN:"), isbn);
    form.form->addRow(QStringLiteral("Title:"), title);
    form.form->addRow(QStringLiteral("Publisher / Author:"), author);
    form.form->addRow(QStringLiteral("Category:"), category);
    form.form->addRow(QStringLiteral("Total Copies:"), copies);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        if (title->text().trimmed().isEmpty()) {
            Prompts::instance()->warning(form.dialog, kDesk, QStringLiteral("Please enter a book title."));
            return false;
        }
        LibraryBookRecord book;
        book.isbn = isbn->text().trimmed();
        book.title = title->text().trimmed();
        book.author = author->text().trimmed();
        book.category = category->text().trimmed();
        book.total_copies = copies->value();
        book.available_copies = copies->value();
        QString error;
        // A title that could not be saved would otherwise vanish without a word.
        if (!DatabaseManager::instance()->saveLibraryBook(book, &error)) {
            Prompts::instance()->warning(form.dialog, kDesk, error);
            return false;
        }
        return true;
    });
    if (saved) refreshLibraryTables();
}

void LibraryPage::onDeleteSelectedBook() {
    const int row = chosenRow(m_books);
    if (row < 0 || row >= m_bookList.size()) {
        Prompts::instance()->information(this, kDesk, QStringLiteral("Select a book row to delete."));
        return;
    }
    const LibraryBookRecord book = m_bookList.at(row);
    if (!Prompts::instance()->question(
            this, QStringLiteral("Delete Book"),
            QStringLiteral("Remove '%1' from the library catalog?").arg(book.title)))
        return;
    QString error;
    if (!DatabaseManager::instance()->deleteLibraryBook(book.id, &error)) {
        Prompts::instance()->warning(this, kDesk, error);
        return;
    }
    refreshLibraryTables();
}

void LibraryPage::onIssueBook() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Issue Library Book to Learner"), 460, 240, 340, 200);
    auto *bookBox = new QComboBox(form.dialog);
    bookBox->setObjectName(QStringLiteral("bookBox"));
    // Every title, not only the catalogue page on screen; a catalogue that could not be read
    // opens no form with an empty choice of books.
    const Fetched<QList<LibraryBookRecord>> catalogue = dbm->fetchLibraryBooks(QString());
    if (unreadWarned(this, catalogue, QStringLiteral("library catalogue"))) {
        delete form.dialog;
        return;
    }
    for (const LibraryBookRecord &book : catalogue.value())
        bookBox->addItem(
            QStringLiteral("%1 (%2 avail)").arg(book.title, QString::number(book.available_copies)), book.id);
    // The first title is nobody's choice: a loan is of the book the librarian chose.
    takeOnlyListedChoices(bookBox, QStringLiteral("— Choose a book —"));
    const Fetched<OfferedLearners> register_ = readOfferedLearners();
    if (unreadWarned(this, register_, QStringLiteral("learner register"))) {
        delete form.dialog;
        return;
    }
    // Found by the admission number typed whole, as at the fee desk: the loan is the learner's.
    LearnerChoiceBox *learnerBox = makeLearnerChoice(
        register_.value(),
        [](const StudentRecord &learner) { return QStringLiteral(" (%1)").arg(learner.admission_no); },
        form.dialog);
    QDateEdit *due = makeDateBox(Clock::currentDate().addDays(14), "dueDateEdit", form.dialog);
    form.form->addRow(QStringLiteral("Book:"), bookBox);
    form.form->addRow(QStringLiteral("Learner:"), learnerBox);
    form.form->addRow(QStringLiteral("Due Date:"), due);
    addOkCancel(form);
    runFormDialog(form, [&] {
        if (!checkListChosen(bookBox, kDesk, QStringLiteral("Choose the book to lend. Nothing was saved."),
                             form.dialog))
            return false;
        QString error;
        const bool lent = dbm->borrowBook(bookBox->currentData().toInt(), learnerBox->currentData().toInt(),
                                          due->date().toString(Qt::ISODate), &error);
        if (!lent) Prompts::instance()->warning(form.dialog, kDesk, error);
        // The new loan is the newest: the ledger turns to its first page to show it.
        if (lent) m_loanPager->rewind();
        // The tables show the counts as they now stand, whatever the answer.
        refreshLibraryTables();
        return lent;
    });
}

void LibraryPage::onReturnSelectedLoan() {
    if (m_loanList.isEmpty()) return;
    // Only the loan the librarian chose: the newest loan in its place would be returned for a
    // learner nobody chose.
    const int row = chosenRow(m_loans);
    if (row < 0 || row >= m_loanList.size()) {
        Prompts::instance()->information(this, kDesk, QStringLiteral("Select a loan row to return."));
        return;
    }
    QString error;
    if (!DatabaseManager::instance()->returnBook(m_loanList.at(row).id, &error))
        Prompts::instance()->information(this, kDesk, error);
    refreshLibraryTables();
}

} // namespace quellora
