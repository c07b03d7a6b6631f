/*
 * Runs the library calls of DatabaseManager against a scratch database that each test makes
 * afresh, from lending and returning copies to searching, paging and deleting titles. Changes go
 * in through the same calls the program uses, and many results are then read back with plain SQL,
 * so stored counts and loan rows are checked apart from what a call reports. Raw SQL also sets up
 * states those calls do not produce, such as a loan whose title is gone. Loan ids in the expected
 * rows rely on the fresh database, and loan dates on the clock pinned for the whole run.
 */
#include "../database/AcademicFixture.h"
#include "core/database/TransactionGuard.h"
#include "core/library/LibraryRecords.h"
#include "core/library/LibraryStore.h"
#include "core/util/Clock.h"
#include "support/AuditChain.h"
#include "support/CatalogueBook.h"
#include "support/EngineSentence.h"
#include "support/OtherConnection.h"
#include "support/TestDatabase.h"
#include "support/UnreadableColumn.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <optional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// refusedChangeLeavesNothing also uses this text as a switch: it is the one refusal there for
// which no logged warning is expected.
const QString kNoCopies = u"No available copies remaining for this book."_s;
// One sentence covers both a loan that was returned before and an id that no loan has.
const QString kNotReturnable = u"Loan record is already returned or invalid."_s;
// Must stay the day that initTestCase pins the clock to. Some SQL checks below spell the same day
// out, so a new date has to be changed there too.
const QString kToday = u"2026-03-02"_s;

// The record claims that every copy is on the shelf, even when it re-saves a title with loans out.
// The store therefore has to work out the available count itself: with two of three copies lent, a
// re-save sends 3 available and 1 is expected.
LibraryBookRecord book(const QString &isbn, const QString &title, int copies,
                       const QString &category = u"General"_s, const QString &author = u"Longhorn"_s) {
    LibraryBookRecord r;
    r.isbn = isbn;
    r.title = title;
    r.author = author;
    r.category = category;
    r.total_copies = copies;
    r.available_copies = copies; // as the add-book form sends them
    return r;
}

// Gives 0 when the save is refused, so callers check for an id above 0. The save reports only
// success or failure, which is why the id is looked up by ISBN afterwards.
int addBook(const QString &isbn, const QString &title, int copies, const QString &category = u"General"_s) {
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->saveLibraryBook(book(isbn, title, copies, category))) return 0;
    return catalogueBookId(isbn);
}

int column(const QString &sql) {
    return scalar(DatabaseManager::instance()->database(), sql).toInt();
}

int availableCopies(int bookId) {
    return column(u"SELECT available_copies FROM library_books WHERE id = %1"_s.arg(bookId));
}

// Gives the loan just made only when called straight after a successful borrowBook, before another
// loan is added. On an empty table MAX(id) is null, which toInt() turns into 0.
int newestLoan() {
    return column(u"SELECT MAX(id) FROM book_loans"_s);
}

// The audit table is among them so that a refused change which still left a trail entry counts as
// a difference.
const QStringList kLibraryTables = {u"library_books"_s, u"book_loans"_s, u"audit_logs"_s};

using LibraryWrite = std::function<bool(DatabaseManager *, int bookId, int loanId, int learner, QString *)>;

} // namespace

// Lets a data row carry the very call it tries, as a column of its own. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(LibraryWrite)

class LibraryStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }
    // Qt Test runs this after each data row, also after one that failed, so the short timeout set
    // by refusedChangeLeavesNothing does not leak into the tests that follow.
    void cleanup() { DatabaseManager::setBusyTimeout(5000); }

    // Steps: "lend", "return N" (the Nth loan made, or an unknown one past them), "resave T"
    // (the add-book form again with T copies), "shelf full" (the count reset to the total, as
    // an older program's re-save left it); "refused" at the end expects the step to fail.
    void copyCountsFollowIssueAndReturn_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("onLoan");
        QTest::addColumn<QStringList>("errors");
        // One copy lent leaves 0 on the shelf; the second loan is refused and must not push the
        // count to -1 or add a loan.
        QTest::newRow("the last copy, then none")
            << 1 << QStringList{u"lend"_s, u"lend refused"_s} << 0 << 1 << QStringList{kNoCopies};
        QTest::newRow("a second return") << 2 << QStringList{u"lend"_s, u"return 1"_s, u"return 1 refused"_s}
                                         << 2 << 0 << QStringList{kNotReturnable};
        QTest::newRow("an unknown loan")
            << 1 << QStringList{u"return 9 refused"_s} << 1 << 0 << QStringList{kNotReturnable};
        // After the loan 1 of 2 is left, the reset makes it 2, and the return would make it 3; the
        // expected 2 shows that a return stops at the total.
        QTest::newRow("return onto a full shelf")
            << 2 << QStringList{u"lend"_s, u"shelf full"_s, u"return 1"_s} << 2 << 0 << QStringList{};
        // Two of three copies are out, so the re-save must store 3 - 2 = 1 and not the 3 that the
        // form sends.
        QTest::newRow("re-save keeps loans off the shelf")
            << 3 << QStringList{u"lend"_s, u"lend"_s, u"resave 3"_s} << 1 << 2 << QStringList{};
        // One copy is out when the total rises to 5, which leaves 5 - 1 = 4 available.
        QTest::newRow("re-save with more copies")
            << 2 << QStringList{u"lend"_s, u"resave 5"_s} << 4 << 1 << QStringList{};
        // Three copies are out when the total drops to 2. The difference of -1 is held at 0, so
        // the next loan is refused, and the return then lifts the count to 1; from -1 it would
        // only have reached 0.
        QTest::newRow("re-save below the copies out")
            << 3
            << QStringList{u"lend"_s, u"lend"_s, u"lend"_s, u"resave 2"_s, u"lend refused"_s, u"return 1"_s}
            << 1 << 2 << QStringList{kNoCopies};
        // Only open loans are taken off: of two loans one came back, so the re-save stores 2 - 1 =
        // 1. Counting every loan ever made would give 0.
        QTest::newRow("returned copies count at re-save")
            << 2 << QStringList{u"lend"_s, u"lend"_s, u"return 2"_s, u"resave 2"_s} << 1 << 1
            << QStringList{};
    }
    void copyCountsFollowIssueAndReturn() {
        QFETCH(int, copies);
        QFETCH(QStringList, steps);
        QFETCH(int, available);
        QFETCH(int, onLoan);
        QFETCH(QStringList, errors);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s);
        const int id = addBook(u"978-9966-10-001-1"_s, u"Kiswahili Mufti"_s, copies);
        QVERIFY(learner > 0 && id > 0);

        // Holds the ids of the loans that went through, in order, so "return 1" means the first
        // successful loan whatever its id is.
        QList<int> loans;
        QStringList seen;
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            // "refused" is recognised only as the last word of a step; the step's own word is read
            // from the front, so "lend" and "lend refused" take the same branch.
            const bool refused = words.last() == u"refused"_s;
            QString error;
            bool done = false;
            if (words.first() == u"lend"_s) {
                done = dbm->borrowBook(id, learner, u"2026-03-16"_s, &error);
                if (done) loans << newestLoan();
            } else if (words.first() == u"return"_s) {
                const int n = words.at(1).toInt();
                // A number past the loans made becomes an id that no loan here has: "return 9"
                // with no loans asks for 9009.
                done = dbm->returnBook(n <= loans.size() ? loans.at(n - 1) : 9000 + n, &error);
            } else if (words.first() == u"resave"_s) {
                done = dbm->saveLibraryBook(
                    book(u"978-9966-10-001-1"_s, u"Kiswahili Mufti"_s, words.at(1).toInt()), &error);
            } else {
                // Every step with an unknown first word ends up in this branch as well, so a
                // misspelt step resets the shelf instead of failing.
                done = exec(scratch.db(), u"UPDATE library_books SET available_copies = total_copies"_s);
            }
            QVERIFY2(done != refused, qPrintable(step + u": "_s + error));
            // Collects messages from the refused steps alone, in step order, to be compared as one
            // list with the errors of the data row.
            if (refused) seen << error;
        }
        QCOMPARE(seen, errors);
        QCOMPARE(availableCopies(id), available);
        QCOMPARE(column(u"SELECT COUNT(*) FROM book_loans WHERE status = 'Borrowed'"_s), onLoan);
        // Every loan closed carries the day it came back; open ones carry none.
        QCOMPARE(column(u"SELECT COUNT(*) FROM book_loans WHERE (status = 'Returned') != "
                        "(return_date = '2026-03-02')"_s),
                 0);
        // The borrow date must come from the pinned clock and the due date from the call, as no
        // step passes the day of the loan.
        QCOMPARE(column(u"SELECT COUNT(*) FROM book_loans WHERE borrow_date != '2026-03-02' "
                        "OR due_date != '2026-03-16'"_s),
                 0);
    }

    // A refused change leaves the counts, the loans and the trail exactly as they were: a
    // refused loan, one refused only at its commit, and every writer while another program
    // holds the write lock; once the lock is gone the same call works.
    void refusedChangeLeavesNothing_data() {
        QTest::addColumn<LibraryWrite>("write");
        // Says what is put in the way before the call: nothing, "deferred" for foreign keys
        // checked at the commit, "lock" for a write lock held elsewhere, "unread T" for table T
        // renamed away, or "unreadable T.C" for column C of table T made unreadable.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("error");
        // All the writes share one signature so that the test can call them alike; each leaves the
        // parameters it does not need unnamed.
        const LibraryWrite lend = [](DatabaseManager *dbm, int id, int, int learner, QString *error) {
            return dbm->borrowBook(id, learner, u"2026-03-20"_s, error);
        };
        const LibraryWrite lendToStranger = [](DatabaseManager *dbm, int id, int, int, QString *error) {
            return dbm->borrowBook(id, 9999, u"2026-03-20"_s, error);
        };
        const LibraryWrite lendUnknownBook = [](DatabaseManager *dbm, int, int, int learner, QString *error) {
            return dbm->borrowBook(9999, learner, u"2026-03-20"_s, error);
        };
        // The engine's own words serve twice: as the pattern for the logged warning, and, turned
        // into the program's sentence, as the reason the caller must get.
        const QString locked = u"database is locked"_s;
        QTest::newRow("lend to an unknown learner")
            << lendToStranger << u""_s << u"FOREIGN KEY constraint failed"_s;
        // A book that does not exist has no copy to lend, so it gets the same answer as an empty
        // shelf and no foreign key error.
        QTest::newRow("lend an unknown book") << lendUnknownBook << u""_s << kNoCopies;
        // The learner is then checked only when the transaction commits.
        QTest::newRow("lend, refused at the commit")
            << lendToStranger << u"deferred"_s << u"FOREIGN KEY constraint failed"_s;
        // The ISBN 978-2 is not in the catalogue yet, so this covers the insert; the next row
        // saves 978-1, which is, and covers the update.
        QTest::newRow("add a book, locked")
            << LibraryWrite([](DatabaseManager *dbm, int, int, int, QString *error) {
                   return dbm->saveLibraryBook(book(u"978-2"_s, u"The River and the Source"_s, 4), error);
               })
            << u"lock"_s << locked;
        QTest::newRow("re-save a book, locked")
            << LibraryWrite([](DatabaseManager *dbm, int, int, int, QString *error) {
                   return dbm->saveLibraryBook(book(u"978-1"_s, u"Blossoms of the Savannah"_s, 6), error);
               })
            << u"lock"_s << locked;
        QTest::newRow("delete a book, locked")
            << LibraryWrite([](DatabaseManager *dbm, int id, int, int, QString *error) {
                   return dbm->deleteLibraryBook(id, error);
               })
            << u"lock"_s << locked;
        QTest::newRow("lend, locked") << lend << u"lock"_s << locked;
        QTest::newRow("return, locked")
            << LibraryWrite([](DatabaseManager *dbm, int, int loan, int, QString *error) {
                   return dbm->returnBook(loan, error);
               })
            << u"lock"_s << locked;
        // A count or a loan that could not be read is said as such: no empty shelf, no loan
        // already returned.
        QTest::newRow("lend, the shelf unread") << lend << u"unread library_books"_s << u"no such table"_s;
        QTest::newRow("return, the loan unread")
            << LibraryWrite([](DatabaseManager *dbm, int, int loan, int, QString *error) {
                   return dbm->returnBook(loan, error);
               })
            << u"unread book_loans"_s << u"no such table"_s;
        // A title whose ISBN could not be looked up is neither added a second time nor put back
        // on the shelf whole, its loans forgotten.
        QTest::newRow("re-save a book, the ISBN look-up unread")
            << LibraryWrite([](DatabaseManager *dbm, int, int, int, QString *error) {
                   return dbm->saveLibraryBook(book(u"978-1"_s, u"Blossoms of the Savannah"_s, 6), error);
               })
            << u"unreadable library_books.isbn"_s << u"malformed JSON"_s;
    }
    void refusedChangeLeavesNothing() {
        QFETCH(LibraryWrite, write);
        QFETCH(QString, cause);
        QFETCH(QString, error);
        // The locked rows have to wait until this timeout runs out, so it is kept short.
        DatabaseManager::setBusyTimeout(50);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s);
        const int id = addBook(u"978-1"_s, u"Blossoms of the Savannah"_s, 2);
        // Two copies with one lent leave both a copy to lend and a loan to return, so an ordinary
        // lend or return can fail only through the cause laid on it.
        QVERIFY(dbm->borrowBook(id, learner, u"2026-03-16"_s));
        const int loan = newestLoan();
        // Taken after the setup and before any obstacle is in place, so it holds the state that a
        // refused call has to leave behind.
        const QString before = dumpTables(scratch.db(), kLibraryTables);

        OtherConnection other(scratch.path());
        QVERIFY(other.ok());
        // SQLite drops this setting at the next commit or rollback, so it is made after the
        // setup's own writes and just before the call it is meant for.
        if (cause == u"deferred"_s) QVERIFY(exec(scratch.db(), u"PRAGMA defer_foreign_keys = ON"_s));
        // BEGIN IMMEDIATE takes the write lock at once without changing a row, so the other
        // connection blocks writers and has nothing to undo but the lock.
        if (cause == u"lock"_s) QVERIFY(other.exec(u"BEGIN IMMEDIATE"_s));
        // The blank after "unread" matters: without it "unreadable library_books.isbn" would match
        // too, and the test would try to rename a table that does not exist.
        const QString unread = cause.startsWith(u"unread "_s) ? cause.mid(7) : QString();
        if (!unread.isEmpty()) QVERIFY(exec(scratch.db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(unread)));
        // Splits "library_books.isbn" into table and column. Inside this function the name hides
        // the column() helper above.
        const QStringList column =
            cause.startsWith(u"unreadable "_s) ? cause.mid(11).split(u'.') : QStringList();
        // Stays empty for the other causes, so that the column is tampered with only in the row
        // that asks for it.
        std::optional<UnreadableColumn> unreadable;
        if (!column.isEmpty()) QVERIFY(unreadable.emplace(scratch.db(), column.at(0), column.at(1)).ok());
        // Qt Test fails a row whose announced message never comes, so this also demands that the
        // refusal is logged and not just keeps the output quiet.
        if (error != kNoCopies) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(error));
        QString reason;
        const bool wrote = write(dbm, id, loan, learner, &reason);
        // The table gets its name back before any check, because the dump below reads it by that
        // name.
        if (!unread.isEmpty()) QVERIFY(exec(scratch.db(), u"ALTER TABLE away RENAME TO %1"_s.arg(unread)));
        if (unreadable) QVERIFY(unreadable->putBack());
        QVERIFY(!wrote);
        QVERIFY2(reason.contains(sentenceForEngineWords(error)), qPrintable(reason));
        // SQLite keeps a transaction open when its commit fails on a deferred foreign key, so the
        // store has to roll back itself; otherwise later writes would land in the leftover
        // transaction.
        QVERIFY(!TransactionGuard::inTransaction(scratch.db()));
        if (cause != u"lock"_s) {
            QCOMPARE(dumpTables(scratch.db(), kLibraryTables), before);
            return;
        }
        // Gives up the write lock, so the dump below still has to match the first one and the
        // retry meets no obstacle.
        QVERIFY(other.exec(u"ROLLBACK"_s));
        QCOMPARE(dumpTables(scratch.db(), kLibraryTables), before);
        QVERIFY2(write(dbm, id, loan, learner, &reason), qPrintable(reason));
        // A retry that reports success without writing anything would leave the dump equal to the
        // first one and fail here.
        QVERIFY(dumpTables(scratch.db(), kLibraryTables) != before);
    }

    // The catalogue is keyed by the ISBN as a whole token: blanks, invisible characters and
    // letter case do not make a second title, and neither half of a number finds the other.
    void isbnKeysTheCatalogueWhole_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("surrounding blanks")
            << u"  978-0-7432-7356-5 "_s << u"978-0-7432-7356-5"_s << QStringList{u"978-0-7432-7356-5"_s};
        QTest::newRow("check digit case")
            << u"0-19-852663-X"_s << u"0-19-852663-x"_s << QStringList{u"0-19-852663-X"_s};
        QTest::newRow("invisible characters")
            << u"978-1"_s << u"\u200B978-1\uFEFF"_s << QStringList{u"978-1"_s};
        // 978-1 is the start of 978-12, and in the next row 2345 is the end of 12345; a look-up by
        // part of the number would merge either pair into one title.
        QTest::newRow("a longer number") << u"978-1"_s << u"978-12"_s << QStringList{u"978-1"_s, u"978-12"_s};
        QTest::newRow("a shorter number") << u"12345"_s << u"2345"_s << QStringList{u"12345"_s, u"2345"_s};
    }
    void isbnKeysTheCatalogueWhole() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, stored);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveLibraryBook(book(first, u"First Title"_s, 1)));
        QVERIFY(dbm->saveLibraryBook(book(second, u"Second Title"_s, 3, u"Science"_s)));
        QStringList isbns;
        QStringList titles;
        for (const LibraryBookRecord &r : dbm->fetchLibraryBooks(QString()).value()) {
            isbns << r.isbn;
            titles << r.title;
        }
        // The fetch does not promise ISBN order, while the expected list is written in it.
        isbns.sort();
        QCOMPARE(isbns, stored);
        // A single ISBN means that the second save updated the first title, so title and copies
        // must both be those of the second.
        if (stored.size() == 1) {
            QCOMPARE(titles, QStringList{u"Second Title"_s});
            QCOMPARE(dbm->fetchLibraryBooks(QString()).value().first().total_copies, 3);
        }
    }

    void emptyIsbnIsRefused_data() {
        QTest::addColumn<QString>("isbn");
        QTest::newRow("empty") << u""_s;
        QTest::newRow("blanks") << u"   "_s;
        // Neither character counts as white space in Qt, so trimming alone would leave this ISBN
        // looking filled in.
        QTest::newRow("only invisible characters") << u"\u200B\uFEFF"_s;
    }
    void emptyIsbnIsRefused() {
        QFETCH(QString, isbn);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // A title already in the catalogue makes the final count of 1 mean that the refused save
        // added nothing.
        QVERIFY(dbm->saveLibraryBook(book(u"978-5"_s, u"Kept"_s, 1)));
        QString error;
        QVERIFY(!dbm->saveLibraryBook(book(isbn, u"Overwriter"_s, 1), &error));
        QCOMPARE(error, u"An ISBN is required to save a book."_s);
        QCOMPARE(column(u"SELECT COUNT(*) FROM library_books"_s), 1);
    }

    // The scanner's look-up finds a title only by its whole ISBN; a part of one, or nothing
    // at all, finds no title.
    void scannedIsbnFindsOnlyTheWholeNumber_data() {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("title");
        QTest::newRow("exact") << u"978-3-16-148410-0"_s << u"Physics Form 1"_s;
        QTest::newRow("lower-case check digit") << u"0-19-852663-x"_s << u"Oxford Atlas"_s;
        QTest::newRow("with blanks and a byte-order mark")
            << u"\uFEFF 978-3-16-148410-0 "_s << u"Physics Form 1"_s;
        QTest::newRow("a part of a number") << u"148410"_s << u""_s;
        QTest::newRow("the start of a number") << u"978-3-16"_s << u""_s;
        QTest::newRow("empty") << u""_s << u""_s;
        QTest::newRow("blanks") << u"  "_s << u""_s;
    }
    void scannedIsbnFindsOnlyTheWholeNumber() {
        QFETCH(QString, scanned);
        QFETCH(QString, title);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(addBook(u"978-3-16-148410-0"_s, u"Physics Form 1"_s, 5) > 0);
        QVERIFY(addBook(u"0-19-852663-X"_s, u"Oxford Atlas"_s, 2) > 0);
        // Two answers are kept apart here: a read that failed, which ok() reports, and a read that
        // went well but found no title, which is the empty optional.
        const Fetched<std::optional<LibraryBookRecord>> found =
            DatabaseManager::instance()->findLibraryBookByIsbn(scanned);
        QVERIFY2(found.ok(), qPrintable(found.why()));
        QCOMPARE(found.value().has_value(), !title.isEmpty());
        // With no title found the default record stands in, and its empty title equals the empty
        // one expected.
        QCOMPARE(found.value().value_or(LibraryBookRecord()).title, title);
    }

    void catalogueSearch_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("no search, by title")
            << u""_s << QStringList{u"Atlas"_s, u"Integrated Science"_s, u"Poems"_s};
        QTest::newRow("blanks only") << u"   "_s
                                     << QStringList{u"Atlas"_s, u"Integrated Science"_s, u"Poems"_s};
        // Integrated Science matches by its title, and Atlas only through its category, Geography
        // Science.
        QTest::newRow("title or category, any case")
            << u"sci"_s << QStringList{u"Atlas"_s, u"Integrated Science"_s};
        QTest::newRow("part of an ISBN") << u"-77"_s << QStringList{u"Poems"_s};
        QTest::newRow("author") << u"oxford"_s << QStringList{u"Poems"_s};
        QTest::newRow("nothing") << u"zoology"_s << QStringList{};
    }
    void catalogueSearch() {
        QFETCH(QString, search);
        QFETCH(QStringList, titles);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveLibraryBook(book(u"111"_s, u"Poems"_s, 1, u"Literature"_s, u"Oxford"_s)));
        QVERIFY(dbm->saveLibraryBook(book(u"222"_s, u"Integrated Science"_s, 1, u"Sciences"_s)));
        QVERIFY(dbm->saveLibraryBook(book(u"333"_s, u"Atlas"_s, 1, u"Geography Science"_s)));
        // Puts a number with a dash straight into the table, so that the search for "-77" has just
        // this one title to find.
        QVERIFY(exec(scratch.db(), u"UPDATE library_books SET isbn = '978-77' WHERE isbn = '111'"_s));
        QStringList found;
        for (const LibraryBookRecord &r : dbm->fetchLibraryBooks(search).value())
            found << r.title;
        QCOMPARE(found, titles);
    }

    // Every loan or only those out, newest first, with the title and the learner joined in.
    void loanList_data() {
        QTest::addColumn<bool>("onlyBorrowed");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("every loan") << false
                                    << QStringList{u"3|Atlas|Brian Otieno|ADM-002|Borrowed|"_s,
                                                   u"2|Poems|Amina Wanjiru|ADM-001|Returned|2026-03-02"_s,
                                                   u"1|Atlas|Amina Wanjiru|ADM-001|Borrowed|"_s};
        QTest::newRow("only those out") << true
                                        << QStringList{u"3|Atlas|Brian Otieno|ADM-002|Borrowed|"_s,
                                                       u"1|Atlas|Amina Wanjiru|ADM-001|Borrowed|"_s};
    }
    void loanList() {
        QFETCH(bool, onlyBorrowed);
        QFETCH(QStringList, rows);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int amina = addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s);
        const int brian = addLearner(u"ADM-002"_s, u"Brian Otieno"_s);
        const int atlas = addBook(u"1"_s, u"Atlas"_s, 3);
        const int poems = addBook(u"2"_s, u"Poems"_s, 3);
        QVERIFY(dbm->borrowBook(atlas, amina, u"2026-03-16"_s));
        QVERIFY(dbm->borrowBook(poems, amina, u"2026-03-16"_s));
        // At this point the newest loan is the one for Poems. The return has to come before the
        // third loan, or that one would be closed instead.
        QVERIFY(dbm->returnBook(newestLoan()));
        QVERIFY(dbm->borrowBook(atlas, brian, u"2026-03-16"_s));
        QStringList found;
        for (const BookLoanRecord &r : dbm->fetchActiveLoans(onlyBorrowed).value()) {
            QCOMPARE(r.borrow_date, kToday);
            // The ids must belong to the same book and learner as the joined names, so a join that
            // mixes up rows is caught even where the text looks right.
            QCOMPARE(r.book_id, r.title == u"Atlas"_s ? atlas : poems);
            QCOMPARE(r.student_id, r.admission_no == u"ADM-001"_s ? amina : brian);
            // An open loan has an empty return date, so its expected row ends in a bare bar.
            found << QStringList{QString::number(r.id), r.title,  r.student_name,
                                 r.admission_no,        r.status, r.return_date}
                         .join(u'|');
        }
        QCOMPARE(found, rows);
    }

    // The desk's ledger a window at a time: every loan, returned ones too, newest first, with
    // the total of loans whatever the window; a loan whose title went while the keys were off
    // is still counted and shown, with no title.
    void loanLedgerPages_data() {
        QTest::addColumn<int>("loans");
        QTest::addColumn<bool>("orphan");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("total");
        const QString loan1 = u"1|Poems|Amina Wanjiru|ADM-001|Borrowed"_s;
        const QString loan2 = u"2|Atlas|Brian Otieno|ADM-002|Returned"_s;
        const QString loan3 = u"3|Poems|Amina Wanjiru|ADM-001|Borrowed"_s;
        const QString loan4 = u"4|Atlas|Amina Wanjiru|ADM-001|Returned"_s;
        const QString loan5 = u"5|Poems|Brian Otieno|ADM-002|Borrowed"_s;
        QTest::newRow("first page") << 5 << false << 0 << 2 << QStringList{loan5, loan4} << 5;
        QTest::newRow("middle page") << 5 << false << 2 << 2 << QStringList{loan3, loan2} << 5;
        QTest::newRow("short last page") << 5 << false << 4 << 2 << QStringList{loan1} << 5;
        // A window that starts after the last loan is no error: it gives no rows and still the
        // full total of 5.
        QTest::newRow("past the end") << 5 << false << 6 << 2 << QStringList{} << 5;
        QTest::newRow("an empty ledger") << 0 << false << 0 << 100 << QStringList{} << 0;
        // With three loans only loan 2 is for Atlas. Once that title is gone the loan keeps its
        // learner and shows an empty title, and the total stays 3; an inner join on the books
        // would drop it.
        QTest::newRow("a loan without its title")
            << 3 << true << 0 << 100 << QStringList{loan3, u"2||Brian Otieno|ADM-002|Returned"_s, loan1} << 3;
    }
    void loanLedgerPages() {
        QFETCH(int, loans);
        QFETCH(bool, orphan);
        QFETCH(int, offset);
        QFETCH(int, limit);
        QFETCH(QStringList, rows);
        QFETCH(int, total);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const QList<int> learners = {addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s),
                                     addLearner(u"ADM-002"_s, u"Brian Otieno"_s)};
        const QList<int> books = {addBook(u"1"_s, u"Atlas"_s, 9), addBook(u"2"_s, u"Poems"_s, 9)};
        QVERIFY(!learners.contains(0) && !books.contains(0));
        // Loan n lends Poems when n is odd, to Brian when n is 2 or 5; the even ones came back.
        for (int n = 1; n <= loans; ++n) {
            // For n = 2, books.at(0) is Atlas and 2 % 3 picks Brian; for n = 3, books.at(1) is
            // Poems and the remainder 0 picks Amina. Nine copies of each title are more than any
            // row lends.
            QVERIFY(dbm->borrowBook(books.at(n % 2), learners.at(n % 3 == 2 ? 1 : 0), u"2026-03-16"_s));
            if (n % 2 == 0) QVERIFY(dbm->returnBook(newestLoan()));
        }
        if (orphan) {
            QVERIFY(exec(scratch.db(), u"PRAGMA foreign_keys = OFF"_s));
            QVERIFY(exec(scratch.db(), u"DELETE FROM library_books WHERE title = 'Atlas'"_s));
            QVERIFY(exec(scratch.db(), u"PRAGMA foreign_keys = ON"_s));
        }
        const RecordPage<BookLoanRecord> page = dbm->fetchLoanPage({offset, limit}).value();
        QStringList found;
        for (const BookLoanRecord &r : page.rows)
            found << QStringList{QString::number(r.id), r.title, r.student_name, r.admission_no, r.status}
                         .join(u'|');
        QCOMPARE(found, rows);
        QCOMPARE(page.total, total);
    }

    // The catalogue a window at a time, by title; titles that tie keep the order they were
    // catalogued in, so no title shows on two pages or on none.
    void cataloguePages() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        for (const auto &[isbn, title] :
             {std::pair{u"1"_s, u"Physics"_s}, std::pair{u"2"_s, u"Atlas"_s}, std::pair{u"3"_s, u"Biology"_s},
              std::pair{u"4"_s, u"Atlas"_s}, std::pair{u"5"_s, u"Atlas"_s}})
            QVERIFY(addBook(isbn, title, 1) > 0);
        QStringList seen;
        // Five titles in windows of two give pages of 2, 2 and 1. The three Atlas copies span the
        // first two pages, so an unstable order among them would show one twice or lose one.
        for (int offset = 0; offset < 6; offset += 2) {
            const RecordPage<LibraryBookRecord> page =
                DatabaseManager::instance()->fetchLibraryBookPage({offset, 2}).value();
            // The total counts the whole catalogue on every page, also on the last one, which
            // holds a single row.
            QCOMPARE(page.total, 5);
            for (const LibraryBookRecord &r : page.rows)
                seen << r.title + u'#' + r.isbn;
        }
        QCOMPARE(seen,
                 (QStringList{u"Atlas#2"_s, u"Atlas#4"_s, u"Atlas#5"_s, u"Biology#3"_s, u"Physics#1"_s}));
        QCOMPARE(DatabaseManager::instance()->fetchLibraryBookPage({0, 100}).value().rows.size(), 5);
    }

    // Deleting a title takes its loans with it and is the one library change on the trail,
    // whether or not a row had that id.
    void deletingATitleTakesItsLoansAndIsAudited() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s);
        const int id = addBook(u"978-1"_s, u"Atlas"_s, 2);
        QVERIFY(dbm->borrowBook(id, learner, u"2026-03-16"_s));
        QVERIFY(dbm->returnBook(newestLoan()));
        // One loan is closed and one is still open when the title is deleted, so the empty loan
        // table below proves that both kinds go with it.
        QVERIFY(dbm->borrowBook(id, learner, u"2026-03-16"_s));
        // Adding, lending and returning have all happened by now, and none of them may have left a
        // BOOK entry.
        QCOMPARE(column(u"SELECT COUNT(*) FROM audit_logs WHERE action LIKE 'BOOK%'"_s), 0);

        QVERIFY(dbm->deleteLibraryBook(id));
        QCOMPARE(column(u"SELECT COUNT(*) FROM book_loans"_s), 0);
        QCOMPARE(column(u"SELECT COUNT(*) FROM library_books"_s), 0);
        QCOMPARE(lastAuditDetails(u"BOOK_DELETED"_s), u"Removed library catalog book #%1"_s.arg(id));

        // No title has this id, yet the call succeeds and writes its own entry, which brings the
        // count below to 2.
        QVERIFY(dbm->deleteLibraryBook(4242));
        QCOMPARE(auditCount(u"BOOK_DELETED"_s), 2);
        QCOMPARE(lastAuditDetails(u"BOOK_DELETED"_s), u"Removed library catalog book #4242"_s);
        QVERIFY(auditChainIntact());
    }
};

// Builds an application object without a GUI, which is enough since the tests touch only the
// database. The moc file is included after the class because Q_OBJECT stands in a .cpp file.
QTEST_GUILESS_MAIN(LibraryStoreTest)
#include "tst_library_store.moc"
