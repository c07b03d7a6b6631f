// The one rule that binds a signed-in account to its staff row, as the desktop meets it: the
// row chosen, and the learners the teacher is then shown.

#include "core/database/DatabaseManager.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/TeacherScopes.h"
#include "support/TeacherBindingTable.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

// One seeded database, held by m_scratch, serves each data row of both tests. bindsOneRow only
// reads it, and smallStaffRooms changes it inside a transaction that is never committed, so the
// rows do not depend on the order they run in. A new test here must likewise leave the staff room
// as it found it.
class TeacherBindingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_scratch;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        m_scratch = std::make_unique<ScratchDatabase>();
        // A check that fails in initTestCase makes Qt Test skip the test functions, so none of
        // them runs on a database that did not open or was seeded by half.
        QVERIFY(m_scratch->ok());
        const QString error = seedBindingStaffRoom(m_scratch->db());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void cleanupTestCase() { m_scratch.reset(); }

    void bindsOneRow_data() { addTeacherBindingRows(); }
    void bindsOneRow() {
        QFETCH(QString, username);
        QFETCH(QString, fullName);
        QFETCH(QString, staffName);
        QFETCH(QStringList, learners);
        UserRecord account;
        account.username = username;
        account.fullName = fullName;
        account.role = QStringLiteral("Teacher");
        account.active = true;
        DatabaseManager *db = DatabaseManager::instance();

        // The row is resolved twice, first by the resolver alone and then through DatabaseManager,
        // and the two ids are compared below. A change that reaches only one of the two roads
        // shows up here.
        const Fetched<int> bound = TeacherScopeResolver(m_scratch->db()).boundStaffId(account);
        QVERIFY2(bound.ok(), qPrintable(bound.why()));
        // An id of 0 stands for nobody, so an empty staffName in the data row expects 0 and a name
        // expects a real row.
        QCOMPARE(bound.value() > 0, !staffName.isEmpty());
        const Fetched<TeacherScope> read = db->resolveTeacherScope(account);
        QVERIFY2(read.ok(), qPrintable(read.why()));
        const TeacherScope &scope = read.value();
        // This holds for the data rows that bind nobody too: a teacher without a staff row is
        // still restricted and does not get the whole register.
        QVERIFY(scope.restricted);
        QCOMPARE(scope.staff_id, bound.value());
        QCOMPARE(scope.staff_name, staffName);
        QStringList shown;
        for (const StudentRecord &learner :
             db->fetchStudentsForUser(account, QString(), QString(), QString(), QString()).value())
            shown << learner.admission_no;
        // The lists are compared in order, so the data row must name the admission numbers as the
        // fetch sorts them.
        QCOMPARE(shown, learners);
    }

    // One rule at a time, each case on a staff room of its own: a staff name inside a word of
    // the account's name binds nobody, and two rows that meet the first rule any row meets bind
    // nobody, whichever rule that is. Staff are given as "name@network username".
    void smallStaffRooms_data() {
        QTest::addColumn<QStringList>("staffRoom");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<int>("boundRow"); // the staff room's row bound, -1 for nobody
        QTest::newRow("\"Ann\" inside \"Joanne\"")
            << QStringList{QStringLiteral("Ann@")} << QString() << QStringLiteral("Joanne Otieno") << -1;
        QTest::newRow("\"Ali\" inside \"Alice\"")
            << QStringList{QStringLiteral("Ali@")} << QString() << QStringLiteral("Alice Wanjiku") << -1;
        QTest::newRow("\"Mary Ann\" across \"Rosemary Anne\"")
            << QStringList{QStringLiteral("Mary Ann@")} << QString() << QStringLiteral("Rosemary Anne Otieno")
            << -1;
        QTest::newRow("whole first words") << QStringList{QStringLiteral("Mary Ann@")} << QString()
                                           << QStringLiteral("Mary Ann Atieno (Games)") << 0;
        QTest::newRow("whole word in another letter case") << QStringList{QStringLiteral("Ann@")} << QString()
                                                           << QStringLiteral("Deputy ANN (Boarding)") << 0;
        // The account's full name equals that of the first row alone, yet nobody is bound: the tie
        // on "potieno" ends the search, and the name is not used to break it.
        QTest::newRow("two rows of the network username")
            << QStringList{QStringLiteral("Peter Otieno@potieno"), QStringLiteral("Paul Otieno@potieno")}
            << QStringLiteral("potieno") << QStringLiteral("Peter Otieno") << -1;
        QTest::newRow("two rows of the exact name")
            << QStringList{QStringLiteral("Peter Otieno@"), QStringLiteral("Peter Otieno@")} << QString()
            << QStringLiteral("Peter Otieno") << -1;
        // Here the account's name is the shorter one: "Grace" is found in both staff names, so the
        // two rows tie and neither is taken.
        QTest::newRow("two names contain the account's")
            << QStringList{QStringLiteral("Grace Akinyi@"), QStringLiteral("Grace Wanjiru@")} << QString()
            << QStringLiteral("Grace") << -1;
        // Only the second row has the username "gwanjiru", so it is bound at index 1 before the
        // names, which would tie on "Grace", are looked at.
        QTest::newRow("the network username before two names that contain the account's")
            << QStringList{QStringLiteral("Grace Akinyi@"), QStringLiteral("Grace Wanjiru@gwanjiru")}
            << QStringLiteral("gwanjiru") << QStringLiteral("Grace") << 1;
    }
    void smallStaffRooms() {
        QFETCH(QStringList, staffRoom);
        QFETCH(QString, username);
        QFETCH(QString, fullName);
        QFETCH(int, boundRow);
        QSqlDatabase db = m_scratch->db();
        // Never committed: the shared staff room is back when the guard goes.
        const TransactionGuard scratch(db);
        // Without an open transaction the DELETE below would empty the shared staff room for good,
        // so the test stops here if the guard has none.
        QVERIFY(scratch.isOpen());
        QSqlQuery staff(db);
        QVERIFY(staff.exec(QStringLiteral("DELETE FROM staff")));
        // Keeps the database id of each member by its place in staffRoom, since boundRow is such a
        // place and the ids the database hands out need not start at 1.
        QList<int> ids;
        for (const QString &member : staffRoom) {
            QVERIFY(staff.prepare(QStringLiteral("INSERT INTO staff (staff_no, full_name, network_username, "
                                                 "tsc_number, role_department, phone, email, qualification) "
                                                 "VALUES (?, ?, ?, '', 'Teaching', '', '', '')")));
            staff.addBindValue(QStringLiteral("W-%1").arg(ids.size()));
            // "Peter Otieno@potieno" splits into the name before the @ and the username after it;
            // "Ann@" gives the name "Ann" and an empty username.
            staff.addBindValue(member.section(QLatin1Char('@'), 0, 0));
            // An empty username is stored empty, not null.
            staff.addBindValue(QString(QStringLiteral("") + member.section(QLatin1Char('@'), 1)));
            QVERIFY2(staff.exec(), qPrintable(staff.lastError().text()));
            ids << staff.lastInsertId().toInt();
        }
        UserRecord account;
        account.username = username;
        account.fullName = fullName;
        account.role = QStringLiteral("Teacher");
        // The resolver is given the connection that holds the open transaction; another connection
        // would not see these uncommitted rows.
        const Fetched<int> bound = TeacherScopeResolver(db).boundStaffId(account);
        QVERIFY2(bound.ok(), qPrintable(bound.why()));
        // A boundRow of -1 becomes 0, the resolver's answer for nobody, and is never used as an
        // index into ids.
        QCOMPARE(bound.value(), boundRow < 0 ? 0 : ids.at(boundRow));
    }
};

QTEST_GUILESS_MAIN(TeacherBindingTest)
#include "tst_teacher_binding.moc"
