// Two desks on one school file: what one desk changes, the other's operations see. A head
// demoted and disabled at the other desk still has a session that remembers the head's role;
// every head's operation asks the file instead, inside its own transaction. An owner choosing
// their own password checks the current one in the transaction that stores the new one, so a
// head's password set at the other desk meanwhile is never silently replaced.

#include "core/accounts/ActingUser.h"
#include "core/accounts/UserStore.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/learners/LearnerRecords.h"
#include "core/security/AccessPolicy.h"
#include "core/security/PasswordHash.h"
#include "core/staff/StaffStore.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "services/timetable/SmartTimetableEngine.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <functional>
#include <memory>

#include <sqlite3.h>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"Correct#Pass1"_s;

using Operation = std::function<bool(QString *error)>;

bool addAccount(const QString &username, const QString &role, const QString &hash) {
    QSqlQuery insert(DatabaseManager::instance()->database());
    insert.prepare(u"INSERT INTO users (username, full_name, role, password_salt, password_hash, active, "
                   "failed_attempts, locked_until, created_at) VALUES (?, ?, ?, 'pbkdf2_v1', ?, 1, 0, '', "
                   "'2026-01-01T08:00:00')"_s);
    insert.addBindValue(username);
    insert.addBindValue(username.toUpper());
    insert.addBindValue(role);
    insert.addBindValue(hash.isNull() ? u""_s : hash);
    return insert.exec();
}

UserRecord account(const QString &username) {
    UserRecord user;
    user.id = scalar(DatabaseManager::instance()->database(),
                     u"SELECT id FROM users WHERE username = '%1'"_s.arg(username))
                  .toInt();
    user.username = username;
    user.role = scalar(DatabaseManager::instance()->database(),
                       u"SELECT role FROM users WHERE username = '%1'"_s.arg(username))
                    .toString();
    return user;
}

// The other desk: its own connection to the school file, acting as user, for one change.
class OtherDesk {
public:
    OtherDesk(const QString &path, const UserRecord &user) : m_user(user) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        m_ok = db.open();
    }
    ~OtherDesk() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            releaseStatements(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    OtherDesk(const OtherDesk &) = delete;
    OtherDesk &operator=(const OtherDesk &) = delete;

    bool ok() const { return m_ok; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    UserStore accounts() const { return UserStore(db(), m_user); }

private:
    const QString m_name = u"other_desk"_s;
    UserRecord m_user;
    bool m_ok = false;
};

// Runs then() once, when the connection first starts a statement whose text holds the marker:
// the moment between two statements of an operation, where another desk may act.
class BetweenStatements {
public:
    BetweenStatements(const QSqlDatabase &db, QByteArray marker, std::function<void()> then)
        : m_connection(sqliteConnection(db)), m_marker(std::move(marker)), m_then(std::move(then)) {
        if (m_connection)
            sqlite3_trace_v2(m_connection, SQLITE_TRACE_STMT, &BetweenStatements::started, this);
    }
    ~BetweenStatements() {
        if (m_connection) sqlite3_trace_v2(m_connection, 0, nullptr, nullptr);
    }
    BetweenStatements(const BetweenStatements &) = delete;
    BetweenStatements &operator=(const BetweenStatements &) = delete;

    bool ok() const { return m_connection != nullptr; }
    bool ran() const { return m_ran; }

private:
    static int started(unsigned, void *self, void *, void *sql) {
        auto *between = static_cast<BetweenStatements *>(self);
        if (between->m_ran || !sql) return 0;
        if (!QByteArray(static_cast<const char *>(sql)).contains(between->m_marker)) return 0;
        between->m_ran = true;
        between->m_then();
        return 0;
    }

    sqlite3 *m_connection = nullptr;
    QByteArray m_marker;
    std::function<void()> m_then;
    bool m_ran = false;
};

// What a head's operation may change: compared whole before and after a refusal.
QString schoolDump() {
    return dumpTables(
               DatabaseManager::instance()->database(),
               {u"users"_s, u"staff"_s, u"timetable_entries"_s, u"teacher_duties"_s, u"audit_logs"_s}) +
           queryRows(DatabaseManager::instance()->database(),
                     u"SELECT key, value FROM school_settings ORDER BY key"_s)
               .join(u'\n');
}

// The head's and the secretary's accounts, the secretary signed in at this desk; what the desk
// is told when it is signed out is gathered in told.
bool secretaryAtTheDesk(QStringList *told) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const QString hash = formatPasswordHash(kPassword, QByteArray(), kPasswordHashIterations);
    if (!addAccount(u"head"_s, u"Principal"_s, hash) || !addAccount(u"secretary"_s, u"Secretary"_s, hash))
        return false;
    dbm->setDeskSignOutHandler([told](const QString &why) { *told << why; });
    return dbm->authenticateUser(u"secretary"_s, kPassword);
}

// The school file of the test running, for the other desk's changes made in a table's row.
QString s_otherDeskPath;

// The other desk, its head signed in.
class OtherDeskHead {
public:
    explicit OtherDeskHead(const QString &path)
        : m_desk(std::make_shared<OtherDesk>(path, account(u"head"_s))) {}
    UserStore accounts() const { return m_desk->accounts(); }
    QSqlDatabase db() const { return m_desk->db(); }

private:
    std::shared_ptr<OtherDesk> m_desk;
};

OtherDeskHead otherHead() {
    return OtherDeskHead(s_otherDeskPath);
}

StaffRecord newMember() {
    StaffRecord member;
    member.staff_no = u"S9"_s;
    member.full_name = u"Faith Kariuki"_s;
    member.role_department = u"Languages"_s;
    return member;
}

} // namespace

Q_DECLARE_METATYPE(Operation)

class TwoDesksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }
    void cleanup() {
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        DatabaseManager::instance()->setDeskSignOutHandler({});
    }

    // Every operation that writes an account, saves, removes or retires staff, rearranges the
    // school's week or applies school-wide settings refuses a head demoted and disabled at the
    // other desk, and changes nothing.
    void staleHeadIsRefusedEverywhere_data() {
        QTest::addColumn<Operation>("operation");
        DatabaseManager *dbm = DatabaseManager::instance();
        const auto memberId = [] {
            return scalar(DatabaseManager::instance()->database(),
                          u"SELECT id FROM staff WHERE staff_no = 'S1'"_s)
                .toInt();
        };
        QTest::newRow("add a member of staff")
            << Operation([dbm](QString *error) { return dbm->saveStaff(newMember(), error); });
        QTest::newRow("edit a member of staff") << Operation([dbm, memberId](QString *error) {
            StaffRecord member = dbm->fetchStaff(QString()).value().value(0);
            member.id = memberId();
            member.full_name = u"Amina Wanjiru Otieno"_s;
            return dbm->saveStaff(member, error);
        });
        QTest::newRow("remove a member of staff") << Operation(
            [dbm, memberId](QString *error) { return dbm->staff().deleteStaff(memberId(), error); });
        QTest::newRow("mark a member as left") << Operation(
            [dbm, memberId](QString *error) { return dbm->staff().markStaffLeft(memberId(), error); });
        QTest::newRow("regenerate the timetable") << Operation([](QString *error) {
            // A refusal is a run that wrote nothing, its sentence the summary.
            const Fetched<TimetableRun> run =
                SmartTimetableEngine::instance()->generateMasterTimetable({u"Grade 7 (JSS)"_s});
            if (!run.ok()) {
                *error = run.why();
                return false;
            }
            *error = run.value().summary;
            return run.value().written > 0;
        });
        QTest::newRow("rotate the duty roster") << Operation([](QString *error) {
            // A refusal is a run that wrote nothing, its sentence the summary.
            const Fetched<TimetableRun> run =
                SmartTimetableEngine::instance()->generateDutyRoster(u"Week 3"_s);
            if (!run.ok()) {
                *error = run.why();
                return false;
            }
            *error = run.value().summary;
            return run.value().written > 0;
        });
        QTest::newRow("apply the set-up wizard") << Operation([dbm](QString *error) {
            return dbm->applySchoolSetup(
                [dbm] { return dbm->setSetting(u"school_name"_s, u"Taken Over Academy"_s); }, error);
        });
        QTest::newRow("the school-wide AI key") << Operation([](QString *error) {
            return ExamAnalyzerEngine::instance()->saveSchoolAiSettings(
                u"OpenAI"_s, u"sk-taken-over-0123456789"_s, u"gpt-4o"_s, true, error);
        });
        QTest::newRow("a teacher's AI key") << Operation([](QString *error) {
            return ExamAnalyzerEngine::instance()->savePersonalAiSettings(
                u"otieno"_s, u"OpenAI"_s, u"pk-0123"_s, u"gpt-4o"_s, true, error);
        });
        QTest::newRow("an account's password") << Operation(
            [dbm](QString *error) { return dbm->setUserPassword(u"otieno"_s, u"Mwanzo#2026"_s, error); });
        QTest::newRow("an account's state")
            << Operation([dbm](QString *error) { return dbm->setUserActive(u"otieno"_s, false, error); });
    }
    void staleHeadIsRefusedEverywhere() {
        QFETCH(Operation, operation);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(addAccount(u"head"_s, u"Principal"_s, QString()));
        QVERIFY(addAccount(u"deputy"_s, u"Principal"_s, QString()));
        QVERIFY(addAccount(u"otieno"_s, u"Teacher"_s, QString()));
        QVERIFY(exec(scratch.db(),
                     u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                     "email, qualification, network_username) VALUES ('S1', 'Amina Otieno', '', "
                     "'Teaching', '', '', 'B.Ed', 'otieno')"_s));
        dbm->setCurrentUser(account(u"head"_s));

        {
            // The deputy, at the other desk, demotes the head and switches the account off.
            OtherDesk desk(scratch.path(), account(u"deputy"_s));
            QVERIFY(desk.ok());
            QString error;
            QVERIFY2(desk.accounts().setAccountRole(u"head"_s, u"Teacher"_s, &error), qPrintable(error));
            QVERIFY2(desk.accounts().setAccountActive(u"head"_s, false, &error), qPrintable(error));
        }
        QCOMPARE(dbm->currentUser().role, u"Principal"_s);

        const QString before = schoolDump();
        QString error;
        {
            // What is asked here is each operation's own check, as a portal request for the head
            // would meet it: at the desk, the desk's watch refuses first (see below).
            const ActingUserScope acting(dbm->currentUser());
            QVERIFY(!operation(&error));
        }
        QCOMPARE(error, u"This user account has been disabled."_s);
        QCOMPARE(schoolDump(), before);
    }

    // A desk whose account is disabled, removed or given another role at the other desk writes
    // nothing more under it: its next write (a learner enrolled) is refused with the reason and
    // stores nothing, and the desk is told once to sign out. What the desk writes for someone
    // else goes on (a portal request, the next person's sign-in), and once someone has signed in
    // again the desk writes as them.
    void changedDeskAccountWritesNothingMore_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disabled")
            << u"UPDATE users SET active = 0 WHERE username = 'secretary'"_s
            << u"Your user account was disabled at another desk, so nothing more is saved "
               "under it: you have been signed out."_s;
        QTest::newRow("removed")
            << u"DELETE FROM users WHERE username = 'secretary'"_s
            << u"Your user account is no longer among this school's accounts, so nothing "
               "more is saved under it: you have been signed out."_s;
        QTest::newRow("given another role")
            << u"UPDATE users SET role = 'Teacher' WHERE username = 'secretary'"_s
            << u"Your role was changed from Secretary to Teacher at another desk, so nothing more is saved "
               "under the role you signed in with: you have been signed out. Sign in again to go on as "
               "Teacher."_s;
    }
    void changedDeskAccountWritesNothingMore() {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QStringList told;
        QVERIFY(secretaryAtTheDesk(&told));
        const auto enrol = [dbm](const QString &admission, QString *error) {
            StudentRecord learner;
            learner.admission_no = admission;
            learner.full_name = u"Faith Njeri"_s;
            learner.grade_level = u"Grade 7"_s;
            learner.stream = u"East"_s;
            return dbm->saveStudent(learner, error);
        };
        QString error;
        QVERIFY2(enrol(u"ADM-1"_s, &error), qPrintable(error));
        {
            OtherDesk desk(scratch.path(), account(u"head"_s));
            QVERIFY(desk.ok());
            QVERIFY(exec(desk.db(), change));
        }

        const auto dump = []() -> QString {
            return dumpTables(DatabaseManager::instance()->database(), {u"students"_s, u"audit_logs"_s}) +
                   queryRows(DatabaseManager::instance()->database(),
                             u"SELECT key, value FROM school_settings ORDER BY key"_s)
                       .join(u'\n');
        };
        const QString before = dump();
        QVERIFY(!enrol(u"ADM-2"_s, &error));
        QCOMPARE(error, reason);
        QCOMPARE(told, QStringList{reason});
        QCOMPARE(dbm->deskSignOutReason(), reason);
        QVERIFY(!dbm->setSetting(u"school_motto"_s, u"Written anyway"_s));
        QCOMPARE(dump(), before);
        QCOMPARE(told.size(), 1);

        {
            const ActingUserScope portal(account(u"head"_s));
            QVERIFY(dbm->setSetting(u"school_motto"_s, u"From the portal"_s));
        }
        QVERIFY(dbm->authenticateUser(u"head"_s, kPassword));
        QCOMPARE(dbm->deskSignOutReason(), QString());
        QVERIFY2(enrol(u"ADM-3"_s, &error), qPrintable(error));
        QCOMPARE(queryRows(scratch.db(), u"SELECT admission_no FROM students ORDER BY id"_s),
                 (QStringList{u"ADM-1"_s, u"ADM-3"_s}));
        dbm->setDeskSignOutHandler({});
    }

    // A desk's session ends by the account's session counter, as a phone's does: a disable, a
    // role change, a password a head set or a rename at the other desk ends it, changed back or
    // not. The desk's next action of any kind, a read as much as a write, is refused with why,
    // the desk is told once, and nothing more is read or stored under the account.
    void deskSessionFollowsItsAccount_data() {
        QTest::addColumn<Operation>("change");
        QTest::addColumn<QString>("reason");
        // Changed and set back, each says what was done and that it stands as it did.
        const QString signedOut =
            u", so nothing more is saved under that session: you have been signed out. Sign in again."_s;
        QTest::newRow("disabled")
            << Operation([](QString *error) {
                   return otherHead().accounts().setAccountActive(u"secretary"_s, false, error);
               })
            << u"Your user account was disabled at another desk, so nothing more is saved under it: you have "
               "been signed out."_s;
        QTest::newRow("disabled and enabled again")
            << Operation([](QString *error) {
                   const OtherDeskHead desk = otherHead();
                   return desk.accounts().setAccountActive(u"secretary"_s, false, error) &&
                          desk.accounts().setAccountActive(u"secretary"_s, true, error);
               })
            << u"Your user account was switched off at another desk since you signed in and switched on again"_s +
                   signedOut;
        QTest::newRow("role changed and back")
            << Operation([](QString *error) {
                   const OtherDeskHead desk = otherHead();
                   return desk.accounts().setAccountRole(u"secretary"_s, u"Bursar"_s, error) &&
                          desk.accounts().setAccountRole(u"secretary"_s, u"Secretary"_s, error);
               })
            << u"Your role was changed at another desk since you signed in and is Secretary again, as it was"_s +
                   signedOut;
        QTest::newRow("renamed and back")
            << Operation([](QString *) {
                   const OtherDeskHead desk = otherHead();
                   return exec(desk.db(),
                               u"UPDATE users SET username = 'wanjiku' WHERE username = 'secretary'"_s) &&
                          exec(desk.db(),
                               u"UPDATE users SET username = 'secretary' WHERE username = 'wanjiku'"_s);
               })
            << u"Your user account was renamed at another desk since you signed in and renamed back to secretary"_s +
                   signedOut;
        // Two kinds of change: told without naming one.
        QTest::newRow("role changed and back, switched off and on")
            << Operation([](QString *error) {
                   const OtherDeskHead desk = otherHead();
                   return desk.accounts().setAccountRole(u"secretary"_s, u"Bursar"_s, error) &&
                          desk.accounts().setAccountRole(u"secretary"_s, u"Secretary"_s, error) &&
                          desk.accounts().setAccountActive(u"secretary"_s, false, error) &&
                          desk.accounts().setAccountActive(u"secretary"_s, true, error);
               })
            << u"Your user account was changed at another desk since you signed in (switched off, renamed or "
               "given another role, then back)"_s +
                   signedOut;
        QTest::newRow("new password by a head")
            << Operation([](QString *error) {
                   return otherHead().accounts().setAccountPassword(u"secretary"_s, u"Mkuu#Wetu2026"_s,
                                                                    error);
               })
            << u"Your password was set by someone else at another desk, so nothing more is saved under the "
               "session it ended: you have been signed out. Sign in with the new password and choose your own."_s;
        // The old name given to another at once: the open desk must not lend it the name.
        QTest::newRow("renamed, old name given to another")
            << Operation([](QString *) {
                   const OtherDeskHead desk = otherHead();
                   return exec(desk.db(),
                               u"UPDATE users SET username = 'wanjiku' WHERE username = 'secretary'"_s) &&
                          exec(desk.db(),
                               u"INSERT INTO users (username, full_name, role, password_salt, "
                               "password_hash, active, created_at) VALUES ('secretary', 'A Namesake', "
                               "'Secretary', 'pbkdf2_v1', '', 1, '2026-01-01T08:00:00')"_s);
               })
            << u"Your username was changed from secretary to wanjiku at another desk, so nothing more is "
               "saved under the old one: you have been signed out. Sign in again as wanjiku."_s;
    }
    void deskSessionFollowsItsAccount() {
        QFETCH(Operation, change);
        QFETCH(QString, reason);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QStringList told;
        QVERIFY(secretaryAtTheDesk(&told));
        QString error;
        // A text of the report studio, the secretary's to keep.
        QVERIFY(dbm->setSetting(u"report_circular_msg"_s, u"Ours"_s));
        QVERIFY(dbm->getSetting(u"report_circular_msg"_s).ok());

        s_otherDeskPath = scratch.path();
        QVERIFY2(change(&error), qPrintable(error));
        const QString before =
            dumpTables(scratch.db(), {u"students"_s, u"audit_logs"_s, u"school_settings"_s});

        // A read first: the desk learns it before it shows anything more.
        const Fetched<QString> motto = dbm->getSetting(u"report_circular_msg"_s);
        QVERIFY(!motto.ok());
        QCOMPARE(motto.why(), reason);
        QCOMPARE(told, QStringList{reason});
        const Fetched<QList<StudentRecord>> learners = dbm->fetchStudents(QString(), QString(), QString());
        QVERIFY(!learners.ok());
        QCOMPARE(learners.why(), reason);
        // A report card's term and year: refused because the desk was signed out, and saying so.
        const Fetched<SchoolPeriod> period =
            dbm->settings().readPeriod(QString(), QString(), u"Term 1"_s, u"no report card was made"_s);
        QVERIFY(!period.ok());
        QCOMPARE(period.why(), reason);
        QVERIFY(!dbm->setSetting(u"report_circular_msg"_s, u"Written anyway"_s));
        QCOMPARE(dbm->checkDeskSession(), reason);
        QCOMPARE(told.size(), 1);
        QCOMPARE(dumpTables(scratch.db(), {u"students"_s, u"audit_logs"_s, u"school_settings"_s}), before);

        // Signed in again (the head), the desk reads and writes as the new account.
        QVERIFY(dbm->authenticateUser(u"head"_s, kPassword));
        QCOMPARE(dbm->checkDeskSession(), QString());
        QVERIFY(dbm->getSetting(u"report_circular_msg"_s).ok());
        dbm->setDeskSignOutHandler({});
    }

    // Unchanged, the account's own work does not end its session: its own password, a wrong
    // guess at it, another account's change, the desk's own writes.
    void deskSessionOutlivesOtherChanges() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const QString hash = formatPasswordHash(kPassword, QByteArray(), kPasswordHashIterations);
        QVERIFY(addAccount(u"head"_s, u"Principal"_s, hash));
        QVERIFY(addAccount(u"secretary"_s, u"Secretary"_s, hash));
        QVERIFY(addAccount(u"otieno"_s, u"Teacher"_s, hash));
        QVERIFY(dbm->authenticateUser(u"secretary"_s, kPassword));
        QString error;
        QVERIFY2(dbm->changeOwnPassword(kPassword, u"Yangu#Mwenyewe9"_s, &error), qPrintable(error));
        s_otherDeskPath = scratch.path();
        {
            const OtherDeskHead desk = otherHead();
            QVERIFY2(desk.accounts().setAccountActive(u"otieno"_s, false, &error), qPrintable(error));
            QVERIFY(!desk.accounts().signIn(u"secretary"_s, u"Wrong#Guess12"_s, nullptr, nullptr));
        }
        // A text of the report studio, the secretary's to keep.
        QVERIFY(dbm->setSetting(u"report_circular_msg"_s, u"Still ours"_s));
        QCOMPARE(dbm->getSetting(u"report_circular_msg"_s).value(), u"Still ours"_s);
        QCOMPARE(dbm->checkDeskSession(), QString());
        QCOMPARE(dbm->deskSignOutReason(), QString());
    }

    // The owner checks their current password and stores the new one in one transaction: a head
    // setting a new password at the other desk while the owner's check runs either goes first,
    // and the owner's current password is then wrong, or waits and is refused; it is never
    // reported as set and then overwritten.
    void ownPasswordAgainstAHeadsAtTheOtherDesk() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const QString hash = formatPasswordHash(kPassword, QByteArray(), kPasswordHashIterations);
        QVERIFY(addAccount(u"head"_s, u"Principal"_s, hash));
        QVERIFY(addAccount(u"amina"_s, u"Teacher"_s, hash));
        // The other program waits for the write lock no longer than a moment.
        OtherDesk desk(scratch.path(), account(u"head"_s));
        QVERIFY(desk.ok());
        QVERIFY(exec(desk.db(), u"PRAGMA busy_timeout = 0"_s));

        dbm->setCurrentUser(account(u"amina"_s));
        bool headSet = false;
        QString headError;
        // The owner's check reads the default staff password, to refuse it, once it has read the
        // account: the head's change is made right then.
        BetweenStatements between(scratch.db(), "school_settings", [&] {
            headSet = desk.accounts().setAccountPassword(u"amina"_s, u"Mkuu#Wetu2026"_s, &headError);
        });
        QVERIFY(between.ok());
        QString error;
        const bool ownSet = dbm->changeOwnPassword(kPassword, u"Yangu#Mwenyewe9"_s, &error);
        QVERIFY(between.ran());

        // Exactly one of the two stands, and the one that stands is the one stored.
        QVERIFY2(headSet != ownSet, qPrintable(u"head: %1 / owner: %2"_s.arg(headError, error)));
        QVERIFY(dbm->verifyDeskUser(u"amina"_s, headSet ? u"Mkuu#Wetu2026"_s : u"Yangu#Mwenyewe9"_s));
    }
};

QTEST_GUILESS_MAIN(TwoDesksTest)
#include "tst_two_desks.moc"
