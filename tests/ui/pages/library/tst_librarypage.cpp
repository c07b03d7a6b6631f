// The library desk: its layout at the two widths, a copy's way from the shelf to a learner and
// back as the two tables show it, what the desk says when a write is refused (and that its forms
// keep what was typed then), deleting a title with its loans, and both registers read a page at
// a time.

#include "../welfare/WelfarePageFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/library/LibraryRecords.h"
#include "support/CatalogueBook.h"
#include "support/ElidedCells.h"
#include "support/EngineSentence.h"
#include "support/LearnerTyping.h"
#include "support/TextCases.h"
#include "ui/pages/library/LibraryPage.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/ThemeTokens.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

void fillBook(QDialog *dialog, const QString &isbn, const QString &title, int copies) {
    field<QLineEdit>(dialog, "isbnEdit")->setText(isbn);
    field<QLineEdit>(dialog, "titleEdit")->setText(u"  "_s + title + u" "_s);
    field<QLineEdit>(dialog, "authorEdit")->setText(u"Longhorn"_s);
    field<QLineEdit>(dialog, "categoryEdit")->setText(u"Science"_s);
    field<QSpinBox>(dialog, "copiesSpin")->setValue(copies);
}

// Fills the add-book dialog and saves it.
std::function<int(QDialog *)> addBook(const QString &isbn, const QString &title, int copies) {
    return [=](QDialog *dialog) {
        fillBook(dialog, isbn, title, copies);
        return pressSave(dialog);
    };
}

// Issues the first book to ADM-001, noting the due date the dialog proposed.
// Lends the first book of the list to ADM-001, the book chosen as the librarian chooses it.
std::function<int(QDialog *)> issueFirst(QDate *proposedDue = nullptr) {
    return [proposedDue](QDialog *dialog) {
        auto *book = field<QComboBox>(dialog, "bookBox");
        if (book->count() > 0) book->setCurrentIndex(0);
        chooseLearnerOf(dialog, u"ADM-001"_s);
        if (proposedDue) *proposedDue = field<QDateEdit>(dialog, "dueDateEdit")->date();
        return pressSave(dialog);
    };
}

// Everything a form holds, field by field, to tell that nothing typed was lost.
QStringList formState(const QDialog *dialog) {
    QStringList state;
    for (const QLineEdit *line : dialog->findChildren<QLineEdit *>())
        if (!qobject_cast<const QAbstractSpinBox *>(line->parent())) state << line->text();
    for (const QAbstractSpinBox *box : dialog->findChildren<QAbstractSpinBox *>())
        state << box->text();
    for (const QComboBox *box : dialog->findChildren<QComboBox *>())
        state << box->currentText();
    return state;
}

LibraryBookRecord bookOf(const QString &isbn, const QString &title, int copies) {
    LibraryBookRecord book;
    book.isbn = isbn;
    book.title = title;
    book.total_copies = book.available_copies = copies;
    return book;
}

using FormStep = std::function<void(QDialog *)>;

const QString kDesk = u"Library Desk"_s;

} // namespace

Q_DECLARE_METATYPE(FormStep)

class LibraryPageTest : public PageTest<WelfarePageFixture> {
    Q_OBJECT

private slots:
    void buildsButtonsAndTables() {
        LibraryPage page;
        const QList<QPair<QString, QString>> buttons = {{u"+ Add Book Title"_s, QString()},
                                                        {u"Delete Book"_s, u"SecondaryButton"_s},
                                                        {u"Issue Book to Learner"_s, u"SuccessButton"_s},
                                                        {u"Return Selected Loan"_s, u"GoldButton"_s}};
        QCOMPARE(buttonClassMismatches(&page, buttons), QStringList());
        QCOMPARE(headerTexts(page.catalogueTable()),
                 (QStringList{u"ISBN"_s, u"Book Title"_s, u"Author / Publisher"_s, u"Category"_s,
                              u"Available / Total"_s}));
        QCOMPARE(headerTexts(page.loansTable()),
                 (QStringList{u"Learner"_s, u"Book Title"_s, u"Borrowed"_s, u"Due Date"_s, u"Status"_s}));
        QVERIFY(!page.catalogueTable()->isSortingEnabled());
    }

    // A catalogue or a ledger that could not be read is said so over the tables, never shown as
    // an empty one; the next read that succeeds takes the notice away.
    void unreadRegistersAreSaid_data() {
        addTextCases({"table", "said"},
                     {{"catalogue", {u"library_books"_s, u"The library catalogue could not be read"_s}},
                      {"ledger", {u"book_loans"_s, u"The book loans could not be read"_s}}});
    }
    void unreadRegistersAreSaid() {
        QFETCH(QString, table);
        QFETCH(QString, said);
        QVERIFY(DatabaseManager::instance()->saveLibraryBook(bookOf(u"111"_s, u"Atlas"_s, 2)));
        LibraryPage page;
        auto *notice = page.findChild<QLabel *>(u"libraryReadFailure"_s);
        QVERIFY(notice);
        QVERIFY(notice->isHidden());
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        page.refreshPage();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        QVERIFY(!notice->isHidden());
        QVERIFY2(notice->text().startsWith(said), qPrintable(notice->text()));
        QCOMPARE(notice->toolTip(), sentenceForEngineWords(u"no such table: away"_s));
        page.refreshPage();
        QVERIFY(notice->isHidden());
        QCOMPARE(page.catalogueTable()->rowCount(), 1);
    }

    // A catalogue that could not be read opens no loan form with no books to choose from.
    void unreadCatalogueLendsNothing() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s) > 0);
        LibraryPage page;
        int forms = 0;
        m_fixture->prompts.onDialog = [&](QDialog *) {
            ++forms;
            return int(QDialog::Rejected);
        };
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE library_books RENAME TO away"_s));
        buttonWithText(&page, u"Issue Book to Learner"_s)->click();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO library_books"_s));
        QCOMPARE(forms, 0);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Records Not Read"_s);
        QVERIFY2(
            m_fixture->prompts.messages.first().text.startsWith(u"The library catalogue could not be read"_s),
            qPrintable(m_fixture->prompts.messages.first().text));
    }

    // The catalogue and the ledger stand side by side while both show their columns whole, and
    // stack when the page is too narrow for that.
    void layoutFollowsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("orientation");
        QTest::newRow("1200 side by side") << 1200 << int(Qt::Horizontal);
        QTest::newRow("700 stacked") << 700 << int(Qt::Vertical);
        QTest::newRow("400 stacked") << 400 << int(Qt::Vertical);
    }
    void layoutFollowsTheWidth() {
        QFETCH(int, width);
        QFETCH(int, orientation);
        LibraryPage page;
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.resize(width, 700);
        QApplication::processEvents();
        QCOMPARE(int(page.splitter()->orientation()), orientation);
        for (const QTableView *table :
             {static_cast<QTableView *>(page.catalogueTable()), static_cast<QTableView *>(page.loansTable())})
            QVERIFY(orientation == int(Qt::Vertical) ||
                    table->horizontalHeader()->length() <= table->viewport()->width());
        page.resize(1200, 700);
        QApplication::processEvents();
        QCOMPARE(page.splitter()->orientation(), Qt::Horizontal);
    }

    // Add, issue, return and return again, with the copy counts and the loan's colour after each.
    void copyTravelsToALearnerAndBack() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s) > 0);
        LibraryPage page;
        m_fixture->prompts.onDialog = addBook(u"978-9966-01-200-1"_s, u"Biology Form One"_s, 3);
        buttonWithText(&page, u"+ Add Book Title"_s)->click();
        QCOMPARE(rowTexts(page.catalogueTable(), 0),
                 (QStringList{u"978-9966-01-200-1"_s, u"Biology Form One"_s, u"Longhorn"_s, u"Science"_s,
                              u"3 / 3"_s}));

        QDate due;
        m_fixture->prompts.onDialog = issueFirst(&due);
        buttonWithText(&page, u"Issue Book to Learner"_s)->click();
        QCOMPARE(due, QDate(2026, 3, 15));
        QCOMPARE(cellText(page.catalogueTable(), 0, 4), u"2 / 3"_s);
        QCOMPARE(rowTexts(page.loansTable(), 0),
                 (QStringList{u"Achieng Otieno (ADM-001)"_s, u"Biology Form One"_s, u"2026-03-01"_s,
                              u"2026-03-15"_s, u"Borrowed"_s}));
        QCOMPARE(cellInk(page.loansTable(), 0, 4), themeColour("record-pending", false));
        QCOMPARE(themeColour("record-pending", false), QColor(u"#b45309"_s));

        // Nothing selected: no loan goes back, where the newest went back for a learner nobody
        // chose.
        page.loansTable()->setCurrentCell(-1, -1);
        buttonWithText(&page, u"Return Selected Loan"_s)->click();
        QCOMPARE(cellText(page.loansTable(), 0, 4), u"Borrowed"_s);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).kind, u"information"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, kDesk);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Select a loan row to return."_s);
        m_fixture->prompts.messages.clear();

        page.loansTable()->setCurrentCell(0, 0);
        buttonWithText(&page, u"Return Selected Loan"_s)->click();
        QCOMPARE(cellText(page.loansTable(), 0, 4), u"Returned"_s);
        QCOMPARE(cellInk(page.loansTable(), 0, 4), QColor(u"#047857"_s));
        QCOMPARE(cellText(page.catalogueTable(), 0, 4), u"3 / 3"_s);
        QVERIFY(m_fixture->prompts.messages.isEmpty());

        page.loansTable()->setCurrentCell(0, 0);
        buttonWithText(&page, u"Return Selected Loan"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).kind, u"information"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, kDesk);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Loan record is already returned or invalid."_s);
    }

    // A loan is of the book the librarian chose: the list starts on none, and Save with none
    // chosen says so and lends nothing.
    void bookStartsUnchosen() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s) > 0);
        LibraryBookRecord book;
        book.isbn = u"111"_s;
        book.title = u"Atlas"_s;
        book.total_copies = book.available_copies = 2;
        QVERIFY(DatabaseManager::instance()->saveLibraryBook(book));
        LibraryPage page;
        int shown = -2;
        m_fixture->prompts.onDialog = [&shown](QDialog *dialog) {
            shown = field<QComboBox>(dialog, "bookBox")->currentIndex();
            chooseLearnerOf(dialog, u"ADM-001"_s);
            return pressSave(dialog);
        };
        buttonWithText(&page, u"Issue Book to Learner"_s)->click();
        QCOMPARE(shown, -1);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Choose the book to lend. Nothing was saved."_s);
        QCOMPARE(page.loansTable()->rowCount(), 0);
    }

    // An empty catalogue offers no book to choose, and Save says so; a book with no copy left is
    // refused by the loan itself.
    void refusalsAreShown_data() {
        QTest::addColumn<bool>("withBook");
        QTest::addColumn<int>("copiesOut");
        QTest::addColumn<QString>("said");
        QTest::newRow("empty catalogue") << false << 0 << u"Choose the book to lend. Nothing was saved."_s;
        QTest::newRow("no copy left") << true << 1 << u"No available copies remaining for this book."_s;
    }
    void refusalsAreShown() {
        QFETCH(bool, withBook);
        QFETCH(int, copiesOut);
        QFETCH(QString, said);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        DatabaseManager *dbm = DatabaseManager::instance();
        if (withBook) {
            LibraryBookRecord book;
            book.isbn = u"111"_s;
            book.title = u"Atlas"_s;
            book.total_copies = book.available_copies = 1;
            QVERIFY(dbm->saveLibraryBook(book));
            for (int i = 0; i < copiesOut; ++i)
                QVERIFY(dbm->borrowBook(catalogueBookId(u"111"_s), learner, u"2026-03-10"_s));
        }
        LibraryPage page;
        m_fixture->prompts.onDialog = issueFirst();
        buttonWithText(&page, u"Issue Book to Learner"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, said);
        QCOMPARE(page.loansTable()->rowCount(), copiesOut);

        m_fixture->prompts.messages.clear();
        m_fixture->prompts.onDialog = addBook(QString(), u"   "_s, 2);
        buttonWithText(&page, u"+ Add Book Title"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Please enter a book title."_s);
        QCOMPARE(page.catalogueTable()->rowCount(), withBook ? 1 : 0);
    }

    // A refused save keeps the form open with all that was typed in it, says why in the desk's
    // words and stores nothing; the save that then succeeds closes the form and the tables show
    // what it stored.
    void refusedFormKeepsItsInput_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<FormStep>("fill");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<FormStep>("mend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("shown");
        const QString add = u"+ Add Book Title"_s;
        const QStringList blossoms = {u"978-9966-25-114-7"_s, u"Blossoms of the Savannah"_s, u"Longhorn"_s,
                                      u"Science"_s, u"4 / 4"_s};
        QTest::newRow("a title left empty")
            << add << FormStep([](QDialog *d) { fillBook(d, u"978-9966-25-114-7"_s, QString(), 4); })
            << u"Please enter a book title."_s << FormStep([](QDialog *d) {
                   field<QLineEdit>(d, "titleEdit")->setText(u"Blossoms of the Savannah"_s);
               })
            << u"catalogue"_s << blossoms;
        QTest::newRow("a save the catalogue refuses")
            << add << FormStep([](QDialog *d) { fillBook(d, QString(), u"Blossoms of the Savannah"_s, 4); })
            << u"An ISBN is required to save a book."_s
            << FormStep([](QDialog *d) { field<QLineEdit>(d, "isbnEdit")->setText(u"978-9966-25-114-7"_s); })
            << u"catalogue"_s << blossoms;
        QTest::newRow("no copy left")
            << u"Issue Book to Learner"_s << FormStep([](QDialog *d) {
                   field<QComboBox>(d, "bookBox")->setCurrentIndex(0);
                   field<QComboBox>(d, "learnerBox")->setCurrentIndex(1);
                   field<QDateEdit>(d, "dueDateEdit")->setDate(QDate(2026, 3, 20));
               })
            << u"No available copies remaining for this book."_s
            << FormStep([](QDialog *d) { field<QComboBox>(d, "bookBox")->setCurrentIndex(1); }) << u"loans"_s
            << QStringList{u"Brian Kamau (ADM-002)"_s, u"Biology Form One"_s, u"2026-03-01"_s,
                           u"2026-03-20"_s, u"Borrowed"_s};
    }
    void refusedFormKeepsItsInput() {
        QFETCH(QString, button);
        QFETCH(FormStep, fill);
        QFETCH(QString, refusal);
        QFETCH(FormStep, mend);
        QFETCH(QString, table);
        QFETCH(QStringList, shown);
        const int achieng = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s) > 0);
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveLibraryBook(bookOf(u"111"_s, u"Atlas"_s, 1)));
        QVERIFY(dbm->saveLibraryBook(bookOf(u"222"_s, u"Biology Form One"_s, 2)));
        QVERIFY(dbm->borrowBook(catalogueBookId(u"111"_s), achieng, u"2026-03-10"_s));
        LibraryPage page;
        const QStringList tables = {u"library_books"_s, u"book_loans"_s};
        const QString before = dumpTables(m_fixture->db(), tables);

        QStringList typed;
        QStringList keptOpen;
        QString storedAtRefusal;
        bool openAfterRefusal = false;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            fill(dialog);
            typed = formState(dialog);
            pressSave(dialog);
            openAfterRefusal = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            keptOpen = formState(dialog);
            storedAtRefusal = dumpTables(m_fixture->db(), tables);
            mend(dialog);
            return pressSave(dialog);
        };
        buttonWithText(&page, button)->click();

        QVERIFY(openAfterRefusal);
        QCOMPARE(keptOpen, typed);
        QCOMPARE(storedAtRefusal, before);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, kDesk);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, refusal);
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 1);
        if (table == u"loans"_s) {
            QCOMPARE(rowTexts(page.loansTable(), 0), shown);
            QCOMPARE(cellText(page.catalogueTable(), 1, 4), u"1 / 2"_s);
        } else {
            QCOMPARE(rowTexts(page.catalogueTable(), 2), shown);
        }
    }

    // Both registers are read a hundred rows at a time: the ledger newest first, the catalogue
    // by title. A table holds exactly the rows of its page, so the row picked is the record acted
    // on; a page gone after a change turns the pager back; a new loan turns the ledger to its
    // first page, where it shows.
    void registersAreReadAPageAtATime() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        const QSqlDatabase db = m_fixture->db();
        // 101 titles, and 230 loans of the first hundred (loan n lends "Title" n % 100).
        QVERIFY(exec(db, u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                         "INSERT INTO library_books (isbn, title, author, category, total_copies, "
                         "available_copies) SELECT printf('978-%03d', i), printf('Title %03d', i), "
                         "'Longhorn', 'Science', 5, 5 FROM n"_s));
        QVERIFY(exec(
            db, u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 230) "
                "INSERT INTO book_loans (book_id, student_id, borrow_date, due_date, return_date, "
                "status) SELECT 1 + i % 100, %1, '2026-02-01', '2026-02-15', '', 'Borrowed' FROM n"_s.arg(
                    learner)));
        const auto loanStatus = [&db](int id) {
            return scalar(db, u"SELECT status FROM book_loans WHERE id = %1"_s.arg(id)).toString();
        };
        LibraryPage page;
        QCOMPARE(page.loansTable()->rowCount(), 100);
        QCOMPARE(page.shownLoans().size(), 100);
        QCOMPARE(page.shownLoans().first().id, 230);
        QCOMPARE(page.shownLoans().last().id, 131);
        QCOMPARE(cellText(page.loansTable(), 0, 1), u"Title 030"_s);
        QCOMPARE(page.loansPager()->pageLabel()->text(), u"Page 1 of 3"_s);
        QCOMPARE(page.catalogueTable()->rowCount(), 100);
        QCOMPARE(cellText(page.catalogueTable(), 0, 1), u"Title 000"_s);
        QCOMPARE(cellText(page.catalogueTable(), 99, 1), u"Title 099"_s);
        QCOMPARE(page.cataloguePager()->pageLabel()->text(), u"Page 1 of 2"_s);

        // The newest loan chosen goes back.
        page.loansTable()->setCurrentCell(0, 0);
        buttonWithText(&page, u"Return Selected Loan"_s)->click();
        QCOMPARE(loanStatus(230), u"Returned"_s);
        QCOMPARE(cellText(page.loansTable(), 0, 4), u"Returned"_s);

        // The last page holds the oldest thirty; the row picked there is the loan returned, and
        // the ledger stays on that page.
        page.loansPager()->lastButton()->click();
        QCOMPARE(page.loansTable()->rowCount(), 30);
        QCOMPARE(page.shownLoans().size(), 30);
        QCOMPARE(page.shownLoans().first().id, 30);
        page.loansTable()->setCurrentCell(5, 0);
        buttonWithText(&page, u"Return Selected Loan"_s)->click();
        QCOMPARE(loanStatus(25), u"Returned"_s);
        QCOMPARE(loanStatus(30), u"Borrowed"_s);
        QCOMPARE(page.loansPager()->pageLabel()->text(), u"Page 3 of 3"_s);
        QCOMPARE(cellText(page.loansTable(), 5, 4), u"Returned"_s);

        // The issue form offers every title, not only the page on screen; the new loan shows on
        // the ledger's first page.
        page.cataloguePager()->nextButton()->click();
        QCOMPARE(page.catalogueTable()->rowCount(), 1);
        QCOMPARE(cellText(page.catalogueTable(), 0, 1), u"Title 100"_s);
        int titlesOffered = 0;
        m_fixture->prompts.onDialog = [&titlesOffered](QDialog *dialog) {
            chooseLearnerOf(dialog, u"ADM-001"_s);
            titlesOffered = field<QComboBox>(dialog, "bookBox")->count();
            field<QComboBox>(dialog, "bookBox")->setCurrentIndex(0);
            return pressSave(dialog);
        };
        buttonWithText(&page, u"Issue Book to Learner"_s)->click();
        QCOMPARE(titlesOffered, 101);
        QCOMPARE(page.loansPager()->pageLabel()->text(), u"Page 1 of 3"_s);
        QCOMPARE(page.shownLoans().first().id, 231);
        QCOMPARE(rowTexts(page.loansTable(), 0),
                 (QStringList{u"Achieng Otieno (ADM-001)"_s, u"Title 000"_s, u"2026-03-01"_s, u"2026-03-15"_s,
                              u"Borrowed"_s}));

        // Deleting the one title of the catalogue's second page turns the pager back to the
        // last page there is.
        page.catalogueTable()->setCurrentCell(0, 0);
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&page, u"Delete Book"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.last().text, u"Remove 'Title 100' from the library catalog?"_s);
        QCOMPARE(page.catalogueTable()->rowCount(), 100);
        QCOMPARE(page.cataloguePager()->pageLabel()->text(), u"Page 1 of 1"_s);
    }

    // Another program holds the write lock: each writer of the desk shows the driver's words and
    // the catalogue and the loans stay as they were.
    void heldLockChangesNothing() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        DatabaseManager *dbm = DatabaseManager::instance();
        LibraryBookRecord book;
        book.isbn = u"111"_s;
        book.title = u"Atlas"_s;
        book.total_copies = book.available_copies = 2;
        QVERIFY(dbm->saveLibraryBook(book));
        QVERIFY(dbm->borrowBook(catalogueBookId(u"111"_s), learner, u"2026-03-10"_s));
        LibraryPage page;
        const QString before = dumpTables(m_fixture->db(), {u"library_books"_s, u"book_loans"_s});
        auto lock = m_fixture->holdWriteLock();
        QVERIFY(lock->ok());

        m_fixture->prompts.onDialog = addBook(u"222"_s, u"Chemistry"_s, 4);
        buttonWithText(&page, u"+ Add Book Title"_s)->click();
        m_fixture->prompts.onDialog = issueFirst();
        buttonWithText(&page, u"Issue Book to Learner"_s)->click();
        page.loansTable()->setCurrentCell(0, 0);
        buttonWithText(&page, u"Return Selected Loan"_s)->click();
        page.catalogueTable()->setCurrentCell(0, 0);
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&page, u"Delete Book"_s)->click();

        QStringList texts;
        for (const auto &message : m_fixture->prompts.messages)
            if (message.kind != u"question"_s) texts << message.text;
        QCOMPARE(texts.size(), 4);
        for (const QString &text : std::as_const(texts))
            QVERIFY2(text.contains(lock->shownReason()), qPrintable(text));
        QVERIFY(lock->lift());
        QCOMPARE(dumpTables(m_fixture->db(), {u"library_books"_s, u"book_loans"_s}), before);
        QCOMPARE(cellText(page.catalogueTable(), 0, 4), u"1 / 2"_s);
    }

    void deletingATitleTakesItsLoans() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        DatabaseManager *dbm = DatabaseManager::instance();
        for (const QString &isbn : {u"111"_s, u"222"_s}) {
            LibraryBookRecord book;
            book.isbn = isbn;
            book.title = u"Title "_s + isbn;
            book.total_copies = book.available_copies = 2;
            QVERIFY(dbm->saveLibraryBook(book));
            QVERIFY(dbm->borrowBook(catalogueBookId(isbn), learner, u"2026-03-10"_s));
        }
        LibraryPage page;
        buttonWithText(&page, u"Delete Book"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Select a book row to delete."_s);

        page.catalogueTable()->setCurrentCell(0, 0);
        m_fixture->prompts.answers.enqueue(false);
        buttonWithText(&page, u"Delete Book"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(1).text, u"Remove 'Title 111' from the library catalog?"_s);
        QCOMPARE(page.catalogueTable()->rowCount(), 2);

        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&page, u"Delete Book"_s)->click();
        QCOMPARE(page.catalogueTable()->rowCount(), 1);
        QCOMPARE(cellText(page.catalogueTable(), 0, 1), u"Title 222"_s);
        QCOMPARE(page.loansTable()->rowCount(), 1);
        QCOMPARE(cellText(page.loansTable(), 0, 1), u"Title 222"_s);
    }

    // No ISBN or admission number is cut to "…" at the window's usual widths, side by side or
    // stacked, in either theme: the table scrolls sideways instead.
    void screenshots() {
        const int a =
            WelfarePageFixture::addLearner(u"ADM-2026-00001"_s, u"Achieng Otieno Wanjiru-Chepkoech"_s);
        const int b = WelfarePageFixture::addLearner(u"ADM-2026-00002"_s, u"Brian Kamau"_s);
        DatabaseManager *dbm = DatabaseManager::instance();
        const QList<QStringList> books = {
            {u"978-9966-01-200-1"_s, u"Biology Form One"_s, u"Longhorn"_s, u"Science"_s},
            {u"978-9966-25-114-7"_s, u"Blossoms of the Savannah"_s, u"Henry R. Ole Kulet"_s, u"Literature"_s},
            {u"978-9966-56-012-3"_s, u"Mathematics Grade 8 Learner's Book (Revised Edition)"_s,
             u"Kenya Literature Bureau"_s, u"Mathematics"_s}};
        for (const QStringList &b0 : books) {
            LibraryBookRecord book;
            book.isbn = b0.at(0);
            book.title = b0.at(1);
            book.author = b0.at(2);
            book.category = b0.at(3);
            book.total_copies = book.available_copies = 5;
            QVERIFY(dbm->saveLibraryBook(book));
        }
        QVERIFY(dbm->borrowBook(catalogueBookId(books.at(0).at(0)), a, u"2026-03-15"_s));
        QVERIFY(dbm->borrowBook(catalogueBookId(books.at(1).at(0)), b, u"2026-03-15"_s));
        QVERIFY(dbm->borrowBook(catalogueBookId(books.at(2).at(0)), a, u"2026-03-15"_s));
        QVERIFY(dbm->returnBook(dbm->fetchActiveLoans(false).value().last().id));
        LibraryPage page;
        page.resize(1366, 768);
        QVERIFY(keepBothThemes(&page, u"library-page"_s, [&page] { page.refreshLibraryTables(); }));
        // The ISBN is a code; the learner joined to the admission number is a name.
        QCOMPARE(columnFitOf(page.catalogueTable(), 0), ColumnFit::Code);
        QCOMPARE(columnFitOf(page.loansTable(), 0), ColumnFit::Name);
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            page.refreshLibraryTables();
            for (const int width : {1366, 1100, 820, 640}) {
                page.resize(width, 768);
                QApplication::processEvents();
                QCOMPARE(elidedCodeCells(page.catalogueTable()) + elidedCodeCells(page.loansTable()),
                         QStringList());
            }
        }
        applyLightTheme(qApp);
    }
};

QTEST_MAIN(LibraryPageTest)
#include "tst_librarypage.moc"
