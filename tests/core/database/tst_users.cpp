#include "core/audit/AuditLogRecord.h"
#include "core/security/Crypto.h"
#include "core/security/PasswordHash.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Clock.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

using namespace quellora;
using namespace quellora::test;

namespace {

const QString kPassword = QStringLiteral("Correct#Pass1");
const QDateTime kNow(QDate(2026, 3, 1), QTime(7, 0, 0), Qt::UTC);

// A legacy digest of "Karibu#2019" under the salt text "f3a9-07c1", computed independently.
const QString kLegacyHash =
    QStringLiteral("73bf584811e3068f10f562d8c74bfc08ac15122d3e60edece6f68d23cef50b36");

struct StoredUser {
    int failedAttempts = 0;
    QString lockedUntil;
    QString passwordSalt;
    QString passwordHash;
    int active = 1;
};

bool insertUser(const QSqlDatabase &db, const QString &username, const QString &hash, const QString &salt,
                int active = 1, int failed = 0, const QString &lockedUntil = QString(),
                const QString &fullName = QStringLiteral("Amina Njeri"),
                const QString &role = QStringLiteral("Bursar")) {
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, active, "
                       "failed_attempts, locked_until, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(username);
    insert.addBindValue(fullName);
    insert.addBindValue(role);
    insert.addBindValue(salt);
    insert.addBindValue(hash);
    insert.addBindValue(active);
    insert.addBindValue(failed);
    insert.addBindValue(lockedUntil.isNull() ? QStringLiteral("") : lockedUntil);
    insert.addBindValue(QStringLiteral("2026-01-01T08:00:00"));
    return insert.exec();
}

StoredUser storedUser(const QSqlDatabase &db, const QString &username) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT failed_attempts, locked_until, password_salt, password_hash, active "
                                 "FROM users WHERE username = ?"));
    query.addBindValue(username);
    StoredUser user;
    if (query.exec() && query.next()) {
        user.failedAttempts = query.value(0).toInt();
        user.lockedUntil = query.value(1).toString();
        user.passwordSalt = query.value(2).toString();
        user.passwordHash = query.value(3).toString();
        user.active = query.value(4).toInt();
    }
    return user;
}

QString lockText(const QString &stored) {
    if (stored.startsWith(QLatin1Char('+')) || stored.startsWith(QLatin1Char('-')))
        return kNow.addSecs(stored.toInt()).toString(Qt::ISODate);
    return stored;
}

} // namespace

class UsersTest : public QObject {
    Q_OBJECT

private:
    QString m_hash; // one PBKDF2 hash of kPassword shared by the fixtures

private slots:
    void initTestCase() {
        setApplicationIdentity();
        m_hash = formatPasswordHash(kPassword, QByteArray(), kPasswordHashIterations);
        QVERIFY(!m_hash.isEmpty());
    }

    void cleanup() {
        Clock::unpin();
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    void signIn_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("lock"); // "+n"/"-n": seconds from now; anything else stored as is
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("failedAfter");
        QTest::addColumn<QString>("lockAfter"); // "=" unchanged
        QTest::addColumn<QString>("audit");     // action written, "" none

        const QString wrong = QStringLiteral("wrong");
        const QString remaining =
            QStringLiteral("Invalid username or password (%1 attempt(s) remaining before lockout).");
        const QString locked = QStringLiteral(
            "Account temporarily locked after repeated failed attempts. Try again in %1 minute(s).");
        const QString invalid = QStringLiteral("Invalid username or password.");
        const QString disabled = QStringLiteral("This user account has been disabled.");

        QTest::newRow("right password") << "amina" << kPassword << 1 << 0 << "" << true << "" << 0 << ""
                                        << "USER_LOGIN";
        QTest::newRow("first wrong") << "amina" << wrong << 1 << 0 << "" << false << remaining.arg(4) << 1
                                     << ""
                                     << "AUTH_FAILED";
        QTest::newRow("third wrong") << "amina" << wrong << 1 << 2 << "" << false << remaining.arg(2) << 3
                                     << ""
                                     << "AUTH_FAILED";
        QTest::newRow("fourth wrong")
            << "amina" << wrong << 1 << 3 << "" << false << remaining.arg(1) << 4 << ""
            << "AUTH_FAILED";
        QTest::newRow("fifth wrong locks")
            << "amina" << wrong << 1 << 4 << "" << false
            << "Too many failed login attempts. Account locked for 15 minutes." << 0 << "+900"
            << "USER_LOCKOUT";
        QTest::newRow("count above limit also locks")
            << "amina" << wrong << 1 << 7 << "" << false
            << "Too many failed login attempts. Account locked for 15 minutes." << 0 << "+900"
            << "USER_LOCKOUT";
        QTest::newRow("right password while locked")
            << "amina" << kPassword << 1 << 0 << "+900" << false << locked.arg(15) << 0 << "="
            << "AUTH_LOCKED_ATTEMPT";
        QTest::newRow("wrong password while locked")
            << "amina" << wrong << 1 << 0 << "+900" << false << locked.arg(15) << 0 << "="
            << "AUTH_LOCKED_ATTEMPT";
        QTest::newRow("841 s left: 15 minutes")
            << "amina" << wrong << 1 << 0 << "+841" << false << locked.arg(15) << 0 << "="
            << "AUTH_LOCKED_ATTEMPT";
        QTest::newRow("840 s left: 14 minutes")
            << "amina" << wrong << 1 << 0 << "+840" << false << locked.arg(14) << 0 << "="
            << "AUTH_LOCKED_ATTEMPT";
        QTest::newRow("61 s left: 2 minutes")
            << "amina" << wrong << 1 << 0 << "+61" << false << locked.arg(2) << 0 << "="
            << "AUTH_LOCKED_ATTEMPT";
        QTest::newRow("60 s left: 1 minute")
            << "amina" << wrong << 1 << 0 << "+60" << false << locked.arg(1) << 0 << "="
            << "AUTH_LOCKED_ATTEMPT";
        QTest::newRow("1 s left: 1 minute")
            << "amina" << kPassword << 1 << 0 << "+1" << false << locked.arg(1) << 0 << "="
            << "AUTH_LOCKED_ATTEMPT";
        QTest::newRow("lock ends now: counts again")
            << "amina" << wrong << 1 << 0 << "+0" << false << remaining.arg(4) << 1 << ""
            << "AUTH_FAILED";
        QTest::newRow("expired lock, right password")
            << "amina" << kPassword << 1 << 0 << "-1" << true << "" << 0 << ""
            << "USER_LOGIN";
        QTest::newRow("unparsable lock is no lock")
            << "amina" << wrong << 1 << 2 << "tomorrow" << false << remaining.arg(2) << 3 << ""
            << "AUTH_FAILED";
        QTest::newRow("right after three wrong resets")
            << "amina" << kPassword << 1 << 3 << "" << true << "" << 0 << ""
            << "USER_LOGIN";
        QTest::newRow("username typed with blanks")
            << "  amina\t" << kPassword << 1 << 0 << "" << true << "" << 0 << ""
            << "USER_LOGIN";
        QTest::newRow("username in another case")
            << "Amina" << kPassword << 1 << 2 << "" << false << invalid << 2 << "="
            << "";
        QTest::newRow("unknown username")
            << "nobody" << kPassword << 1 << 0 << "" << false << invalid << 0 << "="
            << "";
        QTest::newRow("password is not trimmed")
            << "amina" << kPassword + QLatin1Char(' ') << 1 << 0 << "" << false << remaining.arg(4) << 1 << ""
            << "AUTH_FAILED";
        QTest::newRow("disabled") << "amina" << kPassword << 0 << 2 << "" << false << disabled << 2 << "="
                                  << "";
        QTest::newRow("disabled and locked")
            << "amina" << kPassword << 0 << 0 << "+900" << false << disabled << 0 << "="
            << "";
    }

    void signIn() {
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(int, active);
        QFETCH(int, failed);
        QFETCH(QString, lock);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(int, failedAfter);
        QFETCH(QString, lockAfter);
        QFETCH(QString, audit);

        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("pbkdf2_v1"), active,
                           failed, lockText(lock)));
        Clock::pin(kNow);

        UserRecord user;
        user.id = -1;
        QString message = QStringLiteral("untouched");
        const quint64 derivationsBefore = pbkdf2DerivationCount();
        QCOMPARE(dbm->authenticateUser(typed, password, &user, &message), ok);
        QCOMPARE(message, ok ? QStringLiteral("untouched") : error);
        // Every answer costs one password derivation, so its time does not tell an unknown,
        // disabled or locked name from a wrong password.
        QCOMPARE(pbkdf2DerivationCount() - derivationsBefore, quint64(1));
        if (ok) {
            QCOMPARE(user.username, QStringLiteral("amina"));
            QCOMPARE(user.fullName, QStringLiteral("Amina Njeri"));
            QCOMPARE(user.role, QStringLiteral("Bursar"));
            QVERIFY(user.active);
            QCOMPARE(dbm->currentUser().id, user.id);
        } else {
            QCOMPARE(user.id, -1);
            QCOMPARE(dbm->currentUser().id, 0);
        }

        const StoredUser after = storedUser(scratch.db(), QStringLiteral("amina"));
        QCOMPARE(after.failedAttempts, failedAfter);
        QCOMPARE(after.lockedUntil, lockAfter == QLatin1String("=") ? lockText(lock) : lockText(lockAfter));
        QCOMPARE(after.passwordHash, m_hash);

        const QList<AuditLogRecord> entries = dbm->fetchAuditLogs(10);
        if (audit.isEmpty()) {
            QVERIFY(entries.isEmpty());
        } else {
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries[0].action, audit);
            QCOMPARE(entries[0].actor, ok ? QStringLiteral("amina") : QStringLiteral("system"));
        }
    }

    void auditDetails() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 3));
        Clock::pin(kNow);
        dbm->authenticateUser(QStringLiteral("amina"), QStringLiteral("x"));
        dbm->authenticateUser(QStringLiteral("amina"), QStringLiteral("x"));
        dbm->authenticateUser(QStringLiteral("amina"), kPassword);
        Clock::pin(kNow.addSecs(900));
        dbm->authenticateUser(QStringLiteral("amina"), kPassword);

        QStringList details;
        const QList<AuditLogRecord> entries = dbm->fetchAuditLogs(10);
        for (const AuditLogRecord &entry : entries)
            details.prepend(entry.action + QLatin1Char(':') + entry.details);
        QCOMPARE(
            details,
            QStringList({
                QStringLiteral("AUTH_FAILED:Failed password attempt #4 for user amina"),
                QStringLiteral("USER_LOCKOUT:Locked account amina for 15 minutes after 5 failed attempts"),
                QStringLiteral("AUTH_LOCKED_ATTEMPT:Blocked login attempt while locked for user amina"),
                QStringLiteral("USER_LOGIN:Authenticated user amina (Bursar)"),
            }));
        QVERIFY(dbm->verifyAuditChain());
    }

    // The whole cycle through the stored state: four warnings, the lock, its last minute,
    // and counting from the start once it has passed.
    void lockoutCycle() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("pbkdf2_v1")));
        Clock::pin(kNow);
        QStringList messages;
        for (int i = 0; i < 5; ++i) {
            QString error;
            QVERIFY(
                !dbm->authenticateUser(QStringLiteral("amina"), QStringLiteral("guess"), nullptr, &error));
            messages << error.mid(error.indexOf(QLatin1Char('(')) + 1, 1);
        }
        QCOMPARE(messages.join(QLatin1Char(',')), QStringLiteral("4,3,2,1,T"));
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("amina")).lockedUntil,
                 QStringLiteral("2026-03-01T07:15:00Z"));

        QString error;
        Clock::pin(kNow.addSecs(899));
        QVERIFY(!dbm->authenticateUser(QStringLiteral("amina"), kPassword, nullptr, &error));
        QVERIFY(error.contains(QStringLiteral("in 1 minute(s)")));
        Clock::pin(kNow.addSecs(901));
        QVERIFY(!dbm->authenticateUser(QStringLiteral("amina"), QStringLiteral("guess"), nullptr, &error));
        QCOMPARE(error,
                 QStringLiteral("Invalid username or password (4 attempt(s) remaining before lockout)."));
        QVERIFY(dbm->authenticateUser(QStringLiteral("amina"), kPassword, nullptr, &error));
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("amina")).failedAttempts, 0);
    }

    void oldHashesAreUpgraded_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("salt");
        QTest::newRow("legacy digest") << "Karibu#2019" << kLegacyHash << "f3a9-07c1";
        QTest::newRow("1000 iterations")
            << "Karibu#2019"
            << formatPasswordHash(QStringLiteral("Karibu#2019"), QByteArray::fromHex("0a0b0c0d"), 1000)
            << "pbkdf2_v1";
    }

    void oldHashesAreUpgraded() {
        QFETCH(QString, password);
        QFETCH(QString, hash);
        QFETCH(QString, salt);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("otieno"), hash, salt, 1, 2));

        // A wrong password leaves the old hash alone.
        QVERIFY(!dbm->authenticateUser(QStringLiteral("otieno"), QStringLiteral("karibu#2019")));
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("otieno")).passwordHash, hash);

        QVERIFY(dbm->authenticateUser(QStringLiteral("otieno"), password));
        const StoredUser after = storedUser(scratch.db(), QStringLiteral("otieno"));
        QCOMPARE(after.passwordSalt, QStringLiteral("pbkdf2_v1"));
        QVERIFY(QRegularExpression(QStringLiteral("^pbkdf2_sha256\\$210000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"))
                    .match(after.passwordHash)
                    .hasMatch());
        QCOMPARE(after.failedAttempts, 0);
        bool rewrite = true;
        QVERIFY(verifyPasswordHash(password, after.passwordHash, after.passwordSalt, &rewrite));
        QVERIFY(!rewrite);
        QVERIFY(dbm->authenticateUser(QStringLiteral("otieno"), password));
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("otieno")).passwordHash, after.passwordHash);
    }

    // The bookkeeping after the password check may fail (a file that refuses writes); the
    // answer still rests on the password alone, and nothing half-changed is left behind.
    void signInWhenTheAccountRowCannotBeUpdated() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("otieno"), kLegacyHash, QStringLiteral("f3a9-07c1"),
                           1, 2));
        QVERIFY(exec(scratch.db(), QStringLiteral("CREATE TRIGGER users_frozen BEFORE UPDATE ON users "
                                                  "BEGIN SELECT RAISE(ABORT, 'frozen'); END")));
        Clock::pin(kNow);

        QString error;
        QVERIFY(!dbm->authenticateUser(QStringLiteral("otieno"), QStringLiteral("guess"), nullptr, &error));
        QCOMPARE(error,
                 QStringLiteral("Invalid username or password (2 attempt(s) remaining before lockout)."));
        QCOMPARE(dbm->currentUser().id, 0);

        UserRecord user;
        QVERIFY(
            dbm->authenticateUser(QStringLiteral("otieno"), QStringLiteral("Karibu#2019"), &user, &error));
        QCOMPARE(dbm->currentUser().username, QStringLiteral("otieno"));
        const StoredUser after = storedUser(scratch.db(), QStringLiteral("otieno"));
        QCOMPARE(after.passwordHash, kLegacyHash);
        QCOMPARE(after.passwordSalt, QStringLiteral("f3a9-07c1"));
        QCOMPARE(after.failedAttempts, 2);
        QCOMPARE(dbm->fetchAuditLogs(1).first().action, QStringLiteral("USER_LOGIN"));
    }

    void portalSignInKeepsTheDesktopUser() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("pbkdf2_v1")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("head"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           QString(), QStringLiteral("Head Teacher"), QStringLiteral("Principal")));
        QVERIFY(dbm->authenticateUser(QStringLiteral("head"), kPassword));

        UserRecord portalUser;
        QVERIFY(dbm->authenticatePortalUser(QStringLiteral("amina"), kPassword, &portalUser));
        QCOMPARE(portalUser.username, QStringLiteral("amina"));
        QCOMPARE(dbm->currentUser().username, QStringLiteral("head"));
        QCOMPARE(dbm->fetchAuditLogs(1).first().actor, QStringLiteral("amina"));
        QCOMPARE(dbm->fetchAuditLogs(1).first().action, QStringLiteral("USER_LOGIN"));

        // Wrong portal passwords never count towards the lock at the desk, and read as an
        // unknown name does; the portal keeps its own count.
        QString error;
        for (int i = 0; i < 6; ++i) {
            QVERIFY(!dbm->authenticatePortalUser(QStringLiteral("amina"), QStringLiteral("guess"), nullptr,
                                                 &error, i + 1));
            QCOMPARE(error, QStringLiteral("Invalid username or password."));
        }
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("amina")).lockedUntil, QString());
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("amina")).failedAttempts, 0);
        QCOMPARE(dbm->fetchAuditLogs(1).first().details,
                 QStringLiteral("Failed password attempt #6 for user amina"));
        QVERIFY(dbm->authenticateUser(QStringLiteral("amina"), kPassword));
        QCOMPARE(dbm->currentUser().username, QStringLiteral("amina"));

        // A lock made at the desk holds on the portal too, without naming itself there.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!dbm->authenticateUser(QStringLiteral("amina"), QStringLiteral("guess")));
        QVERIFY(!dbm->authenticatePortalUser(QStringLiteral("amina"), kPassword, nullptr, &error));
        QCOMPARE(error, QStringLiteral("Invalid username or password."));
        QVERIFY(!dbm->authenticateUser(QStringLiteral("amina"), kPassword, nullptr, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Account temporarily locked")), qPrintable(error));
    }

    void changePasswordClearsTheLock() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("legacy-salt"), 1, 3,
                           QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate)));
        QVERIFY(!dbm->changePassword(QStringLiteral("nobody"), QStringLiteral("New#Pass2")));
        QVERIFY(!dbm->changePassword(QStringLiteral(" amina"), QStringLiteral("New#Pass2")));
        QVERIFY(dbm->fetchAuditLogs(10).isEmpty());

        QVERIFY(dbm->changePassword(QStringLiteral("amina"), QStringLiteral("New#Pass2")));
        const StoredUser after = storedUser(scratch.db(), QStringLiteral("amina"));
        QCOMPARE(after.lockedUntil, QString());
        QCOMPARE(after.failedAttempts, 0);
        QCOMPARE(after.passwordSalt, QStringLiteral("pbkdf2_v1"));
        QCOMPARE(dbm->fetchAuditLogs(1).first().details,
                 QStringLiteral("Password updated securely for user amina"));
        QVERIFY(!dbm->authenticateUser(QStringLiteral("amina"), kPassword));
        QVERIFY(dbm->authenticateUser(QStringLiteral("amina"), QStringLiteral("New#Pass2")));
    }

    void createUserAccount_data() {
        QTest::addColumn<QString>("networkUsername");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("staffNo");
        QTest::addColumn<QString>("assignedClass");
        QTest::addColumn<QString>("username"); // "" = nothing created
        QTest::addColumn<QString>("storedName");
        QTest::newRow("last word of the name, class appended") << ""
                                                               << " Mary  Wanjiku Otieno "
                                                               << "STF-001"
                                                               << "Grade 4 (East)"
                                                               << "otieno"
                                                               << " Mary  Wanjiku Otieno  (Grade 4 (East))";
        QTest::newRow("network username trimmed and lowered") << "  JKamau "
                                                              << "John Kamau"
                                                              << "STF-002"
                                                              << ""
                                                              << "jkamau"
                                                              << "John Kamau";
        QTest::newRow("staff number when there is no name") << ""
                                                            << "   "
                                                            << "STF-007"
                                                            << ""
                                                            << "stf-007"
                                                            << "   ";
        QTest::newRow("nothing to name the login after") << ""
                                                         << " "
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "";
    }

    void createUserAccount() {
        QFETCH(QString, networkUsername);
        QFETCH(QString, fullName);
        QFETCH(QString, staffNo);
        QFETCH(QString, assignedClass);
        QFETCH(QString, username);
        QFETCH(QString, storedName);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        Clock::pin(QDateTime(QDate(2026, 2, 3), QTime(9, 4, 5)));

        StaffRecord staff;
        staff.network_username = networkUsername;
        staff.full_name = fullName;
        staff.staff_no = staffNo;
        staff.assigned_class = assignedClass;
        QString account;
        QCOMPARE(dbm->createUserAccount(staff, dbm->defaultStaffPassword(), &account), !username.isEmpty());
        QCOMPARE(account, username);
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM users")).toInt(),
                 username.isEmpty() ? 0 : 1);
        if (username.isEmpty()) return;

        QSqlQuery row(scratch.db());
        QVERIFY(row.exec(QStringLiteral(
                    "SELECT username, full_name, role, password_salt, active, failed_attempts, "
                    "locked_until, created_at FROM users")) &&
                row.next());
        QCOMPARE(row.value(0).toString(), username);
        QCOMPARE(row.value(1).toString(), storedName);
        QCOMPARE(row.value(2).toString(), QStringLiteral("Teacher"));
        QCOMPARE(row.value(3).toString(), QStringLiteral("pbkdf2_v1"));
        QCOMPARE(row.value(4).toInt(), 1);
        QCOMPARE(row.value(5).toInt(), 0);
        QCOMPARE(row.value(6).toString(), QString());
        QCOMPARE(row.value(7).toString(), QStringLiteral("2026-02-03T09:04:05"));
        QVERIFY(dbm->authenticateUser(username, QStringLiteral("plimbow804")));
        // Account creation itself writes no audit entry; only the sign-in above did.
        QCOMPARE(dbm->fetchAuditLogs(10).size(), 1);
    }

    // A staff login never lands on an account that belongs to another person.
    void createUserAccountNeverTakesAnotherPersonsLogin() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("otieno"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           QString(), QStringLiteral("Peter Otieno (Grade 7 (West))"),
                           QStringLiteral("Teacher")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("admin"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           QString(), QStringLiteral("School Principal"), QStringLiteral("Principal")));

        StaffRecord mary;
        mary.full_name = QStringLiteral("Mary Otieno");
        mary.staff_no = QStringLiteral("STF-010");
        QString account;
        QVERIFY(dbm->createUserAccount(mary, dbm->defaultStaffPassword(), &account));
        QCOMPARE(account, QStringLiteral("otieno2"));
        // Saving her again finds her own login, whatever class she has now.
        mary.assigned_class = QStringLiteral("Grade 5 (North)");
        mary.network_username = QStringLiteral("otieno");
        QVERIFY(dbm->createUserAccount(mary, dbm->defaultStaffPassword(), &account));
        QCOMPARE(account, QStringLiteral("otieno2"));

        // Peter's own login is his, untouched.
        StaffRecord peter;
        peter.full_name = QStringLiteral("Peter Otieno");
        peter.assigned_class = QStringLiteral("Grade 8 (West)");
        QVERIFY(dbm->createUserAccount(peter, QStringLiteral("other123"), &account));
        QCOMPARE(account, QStringLiteral("otieno"));
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("otieno")).passwordHash, m_hash);

        StaffRecord claimsAdmin;
        claimsAdmin.full_name = QStringLiteral("Eve Wambui");
        claimsAdmin.network_username = QStringLiteral("Admin");
        QVERIFY(dbm->createUserAccount(claimsAdmin, dbm->defaultStaffPassword(), &account));
        QCOMPARE(account, QStringLiteral("admin2"));
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("admin")).passwordHash, m_hash);
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 4);
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT role FROM users WHERE username = 'admin'"))
                     .toString(),
                 QStringLiteral("Principal"));
    }

    void hasUsers() {
        auto *dbm = DatabaseManager::instance();
        {
            ScratchDatabase scratch;
            QVERIFY(scratch.ok());
            QVERIFY(!dbm->hasUsers());
            QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("pbkdf2_v1")));
            QVERIFY(dbm->hasUsers());
        }
        QVERIFY(!dbm->hasUsers());
    }

    void defaultStaffPassword() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        const QString initial = dbm->defaultStaffPassword();
        QVERIFY(QRegularExpression(QStringLiteral("^[a-z]{7}[0-9]{3}$")).match(initial).hasMatch());
        QCOMPARE(initial, QStringLiteral("plimbow804"));
        QVERIFY(dbm->setSetting(QStringLiteral("default_staff_password"), QStringLiteral("karibuu321")));
        QCOMPARE(dbm->defaultStaffPassword(), QStringLiteral("karibuu321"));
        QVERIFY(dbm->setSetting(QStringLiteral("default_staff_password"), QStringLiteral("")));
        QCOMPARE(dbm->defaultStaffPassword(), QStringLiteral("plimbow804"));
    }
};

QTEST_GUILESS_MAIN(UsersTest)
#include "tst_users.moc"
