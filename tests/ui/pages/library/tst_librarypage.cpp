// The library desk: its layout at the two widths, a copy's way from the shelf to a learner and
// back as the two tables show it, what the desk says when a write is refused, and deleting a
// title with its loans.

#include "../welfare/WelfarePageFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/library/LibraryRecords.h"
#include "ui/pages/library/LibraryPage.h"
#include "ui/widgets/ThemeTokens.h"

#include <QDateEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Fills the add-book dialog and saves it.
std::function<int(QDialog *)> addBook(const QString &isbn, const QString &title, int copies) {
    return [=](QDialog *dialog) {
        field<QLineEdit>(dialog, "isbnEdit")->setText(isbn);
        field<QLineEdit>(dialog, "titleEdit")->setText(u"  "_s + title + u" "_s);
        field<QLineEdit>(dialog, "authorEdit")->setText(u"Longhorn"_s);
        field<QLineEdit>(dialog, "categoryEdit")->setText(u"Science"_s);
        field<QSpinBox>(dialog, "copiesSpin")->setValue(copies);
        return int(QDialog::Accepted);
    };
}

// Issues the first book to the first learner, noting the due date the dialog proposed.
std::function<int(QDialog *)> issueFirst(QDate *proposedDue = nullptr) {
    return [proposedDue](QDialog *dialog) {
        if (proposedDue) *proposedDue = field<QDateEdit>(dialog, "dueDateEdit")->date();
        return int(QDialog::Accepted);
    };
}

const QString kDesk = u"Library Desk"_s;

} // namespace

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

    // Wider than 819 pixels the tables sit side by side, at 819 and below they stack.
    void layoutFollowsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("orientation");
        QTest::newRow("820 side by side") << 820 << int(Qt::Horizontal);
        QTest::newRow("819 stacked") << 819 << int(Qt::Vertical);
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

        // Nothing selected: the newest loan goes back.
        page.loansTable()->setCurrentCell(-1, -1);
        buttonWithText(&page, u"Return Selected Loan"_s)->click();
        QCOMPARE(cellText(page.loansTable(), 0, 4), u"Returned"_s);
        QCOMPARE(cellInk(page.loansTable(), 0, 4), QColor(u"#047857"_s));
        QCOMPARE(cellText(page.catalogueTable(), 0, 4), u"3 / 3"_s);
        QVERIFY(m_fixture->prompts.messages.isEmpty());

        buttonWithText(&page, u"Return Selected Loan"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).kind, u"information"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, kDesk);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Loan record is already returned or invalid."_s);
    }

    void refusalsAreShown_data() {
        QTest::addColumn<bool>("withBook");
        QTest::addColumn<int>("copiesOut");
        QTest::newRow("empty catalogue") << false << 0;
        QTest::newRow("no copy left") << true << 1;
    }
    void refusalsAreShown() {
        QFETCH(bool, withBook);
        QFETCH(int, copiesOut);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        DatabaseManager *dbm = DatabaseManager::instance();
        if (withBook) {
            LibraryBookRecord book;
            book.isbn = u"111"_s;
            book.title = u"Atlas"_s;
            book.total_copies = book.available_copies = 1;
            QVERIFY(dbm->saveLibraryBook(book));
            for (int i = 0; i < copiesOut; ++i)
                QVERIFY(dbm->borrowBook(dbm->findLibraryBookByIsbn(u"111"_s).id, learner, u"2026-03-10"_s));
        }
        LibraryPage page;
        m_fixture->prompts.onDialog = issueFirst();
        buttonWithText(&page, u"Issue Book to Learner"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"No available copies remaining for this book."_s);
        QCOMPARE(page.loansTable()->rowCount(), copiesOut);

        m_fixture->prompts.messages.clear();
        m_fixture->prompts.onDialog = addBook(QString(), u"   "_s, 2);
        buttonWithText(&page, u"+ Add Book Title"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Please enter a book title."_s);
        QCOMPARE(page.catalogueTable()->rowCount(), withBook ? 1 : 0);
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
        QVERIFY(dbm->borrowBook(dbm->findLibraryBookByIsbn(u"111"_s).id, learner, u"2026-03-10"_s));
        LibraryPage page;
        const QString before = dumpTables(m_fixture->db(), {u"library_books"_s, u"book_loans"_s});
        auto lock = m_fixture->holdWriteLock();
        QVERIFY(lock->ok());

        m_fixture->prompts.onDialog = addBook(u"222"_s, u"Chemistry"_s, 4);
        buttonWithText(&page, u"+ Add Book Title"_s)->click();
        m_fixture->prompts.onDialog = issueFirst();
        buttonWithText(&page, u"Issue Book to Learner"_s)->click();
        buttonWithText(&page, u"Return Selected Loan"_s)->click();
        page.catalogueTable()->setCurrentCell(0, 0);
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&page, u"Delete Book"_s)->click();

        QStringList texts;
        for (const auto &message : m_fixture->prompts.messages)
            if (message.kind != u"question"_s) texts << message.text;
        QCOMPARE(texts.size(), 4);
        for (const QString &text : std::as_const(texts))
            QVERIFY2(text.contains(lock->reason()), qPrintable(text));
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
            QVERIFY(dbm->borrowBook(dbm->findLibraryBookByIsbn(isbn).id, learner, u"2026-03-10"_s));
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

    void screenshots() {
        const int a = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        const int b = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s);
        DatabaseManager *dbm = DatabaseManager::instance();
        const QList<QStringList> books = {
            {u"978-9966-01-200-1"_s, u"Biology Form One"_s, u"Longhorn"_s, u"Science"_s},
            {u"978-9966-25-114-7"_s, u"Blossoms of the Savannah"_s, u"Henry R. Ole Kulet"_s, u"Literature"_s},
            {u"978-9966-56-012-3"_s, u"Mathematics Grade 8"_s, u"KLB"_s, u"Mathematics"_s}};
        for (const QStringList &b0 : books) {
            LibraryBookRecord book;
            book.isbn = b0.at(0);
            book.title = b0.at(1);
            book.author = b0.at(2);
            book.category = b0.at(3);
            book.total_copies = book.available_copies = 5;
            QVERIFY(dbm->saveLibraryBook(book));
        }
        QVERIFY(dbm->borrowBook(dbm->findLibraryBookByIsbn(books.at(0).at(0)).id, a, u"2026-03-15"_s));
        QVERIFY(dbm->borrowBook(dbm->findLibraryBookByIsbn(books.at(1).at(0)).id, b, u"2026-03-15"_s));
        QVERIFY(dbm->returnBook(dbm->fetchActiveLoans(false).last().id));
        LibraryPage page;
        page.resize(1100, 560);
        QVERIFY(keepBothThemes(&page, u"library-page"_s, [&page] { page.refreshLibraryTables(); }));
    }
};

QTEST_MAIN(LibraryPageTest)
#include "tst_librarypage.moc"
