/*
 * Checks the accounts of a school database through DatabaseManager: sign-in at the desk and on the
 * portal, lockout, password changes, the making of logins and the operations kept for heads. A
 * test opens a ScratchDatabase, writes users rows by raw SQL, calls the manager, then reads the
 * row and the audit trail back, so a result is judged by what was stored as well as by what was
 * returned. The tests share one PBKDF2 hash made in initTestCase, the pinned Clock and the
 * manager's current user; cleanup puts the last two back. Where a test has a slot ending in _data,
 * that slot supplies the rows and the test fetches their columns by name.
 */
#include "core/accounts/ActingUser.h"
#include "core/accounts/UserStore.h"
#include "core/audit/AuditLogRecord.h"
#include "core/database/SqlQuery.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Crypto.h"
#include "core/security/MachineKey.h"
#include "core/security/PasswordHash.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Clock.h"
#include "support/AuditChain.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The plain text behind m_hash: an account inserted with that hash signs in with this password.
// Where a test needs accounts with two different passwords, as in
// namesAlikeButForCaseSignInAsSpelt, the second hash is made in the test itself.
const QString kPassword = QStringLiteral("Correct#Pass1");
// Kept in UTC because locks are stored and compared as ISO text: fifteen minutes after this
// instant reads "2026-03-01T07:15:00Z", with the Z, whatever time zone the test machine runs in.
const QDateTime kNow(QDate(2026, 3, 1), QTime(7, 0, 0), Qt::UTC);

// A legacy digest of "Karibu#2019" under the salt text "f3a9-07c1", computed independently.
const QString kLegacyHash =
    QStringLiteral("73bf584811e3068f10f562d8c74bfc08ac15122d3e60edece6f68d23cef50b36");

// The columns of a users row that a sign-in or a password change can alter, read straight from the
// table so that a check does not rest on the account code that wrote them.
struct StoredUser {
    int failedAttempts = 0;
    QString lockedUntil;
    QString passwordSalt;
    QString passwordHash;
    int active = 1;
};

// Writes an account by plain SQL, past the checks of the account code, so a test can start from
// states that code might not produce, such as a count of 7 or a lock that is no date. The result
// is false when the insert fails, which is why callers wrap it in QVERIFY. The optional arguments
// run in the order active, failed count, lock, full name, role.
bool insertUser(const QSqlDatabase &db, const QString &username, const QString &hash, const QString &salt,
                int active = 1, int failed = 0, const QString &lockedUntil = QString(),
                const QString &fullName = QStringLiteral("Amina Njeri"),
                const QString &role = QStringLiteral("Bursar")) {
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, active, "
                       "failed_attempts, locked_until, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Values are bound by position, so these calls must keep the order of the column list above:
    // username, full name, role, salt, hash, active, count, lock, creation time.
    insert.addBindValue(username);
    insert.addBindValue(fullName);
    insert.addBindValue(role);
    insert.addBindValue(salt);
    insert.addBindValue(hash);
    insert.addBindValue(active);
    insert.addBindValue(failed);
    // A null QString would be bound as SQL NULL. Storing empty text instead gives "no lock" one
    // form in the table, the same that a cleared lock is compared with later.
    insert.addBindValue(lockedUntil.isNull() ? QStringLiteral("") : lockedUntil);
    insert.addBindValue(QStringLiteral("2026-01-01T08:00:00"));
    return insert.exec();
}

// Looks the row up by the name given and fills the fields by their position in the SELECT. If the
// query fails or finds no row, the defaults come back: no failures, no lock, active and an empty
// hash. Those look like a fresh account, so the checks on the hash are the ones that also prove
// the row is there.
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

// Builds a session user in memory and writes no row. Tests pass it to setCurrentUser to act as
// somebody without signing in, which would add a USER_LOGIN entry to the trail they are about to
// count.
UserRecord person(int id, const QString &username, const QString &role) {
    UserRecord user;
    user.id = id;
    user.username = username;
    user.role = role;
    return user;
}

// Turns the offsets of the signIn rows into stored lock text, counted from kNow: "+900" gives
// 2026-03-01T07:15:00Z and "-1" gives 2026-03-01T06:59:59Z. The sign is what marks an offset, so
// "+0" means a lock that ends at this very moment, while "" and "tomorrow" are stored as they
// stand.
QString lockText(const QString &stored) {
    if (stored.startsWith(QLatin1Char('+')) || stored.startsWith(QLatin1Char('-')))
        return kNow.addSecs(stored.toInt()).toString(Qt::ISODate);
    return stored;
}

} // namespace

// Qt Test runs the private slots as tests, apart from initTestCase, which runs once before them,
// cleanup, which runs after each test and each data row, and the _data slots, which supply rows.
// Tests must not rely on the accounts of one another, since each opens its own database.
class UsersTest : public QObject {
    Q_OBJECT

private:
    QString m_hash; // one PBKDF2 hash of kPassword shared by the fixtures

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // What is checked here is who signs in and what is counted and written, not what a
        // derivation costs: each runs the least work, while every hash keeps naming the full count.
        setPasswordHashWorkCeiling(kPbkdf2MinIterations);
        // The hash names the current iteration count, so a right password gives no cause to
        // rewrite it and signIn can demand that the stored hash stays equal to m_hash. A hash
        // naming 1000 iterations is replaced instead, as oldHashesAreUpgraded shows.
        m_hash = formatPasswordHash(kPassword, QByteArray(), kPasswordHashIterations);
        // A failure here makes Qt Test skip the tests, instead of letting them fail one by one on
        // accounts that were stored without a usable hash.
        QVERIFY(!m_hash.isEmpty());
    }

    // Runs after a failed check too. DatabaseManager is one object for the whole program, so a
    // user left signed in, or a clock left pinned, could otherwise reach the next test and change
    // who acts there or when a lock ends.
    void cleanup() {
        Clock::unpin();
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    // A row is one attempt against a database that holds a single account, "amina". The columns
    // active, failed and lock describe that account before the attempt; failedAfter, lockAfter and
    // audit say what the attempt must leave behind. The error column is compared in full, so the
    // wording and the number in it count.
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
        // The number is five less the count after this attempt. With two failures stored, a wrong
        // password makes three and leaves 5 - 3 = 2; with none stored it leaves 4.
        const QString remaining =
            QStringLiteral("Invalid username or password (%1 attempt(s) remaining before lockout).");
        // Minutes are rounded up, so the text does not promise an end that comes too early: 841
        // seconds are 14 minutes and 1 second and read as 15, 840 read as 14, 61 as 2, and a
        // single second still reads as 1.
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
        // The failure that locks also puts the counter back to 0. From then on the lock alone
        // holds the account, and once it has passed the user has five tries again. The lock is 900
        // seconds from now, the fifteen minutes named in the message.
        QTest::newRow("fifth wrong locks")
            << "amina" << wrong << 1 << 4 << "" << false
            << "Too many failed login attempts. Account locked for 15 minutes." << 0 << "+900"
            << "USER_LOCKOUT";
        // The limit is tested as "five or more", not as "exactly five": a stored 7 becomes 8 and
        // locks. A count that is already past the limit must not let guessing go on without end.
        QTest::newRow("count above limit also locks")
            << "amina" << wrong << 1 << 7 << "" << false
            << "Too many failed login attempts. Account locked for 15 minutes." << 0 << "+900"
            << "USER_LOCKOUT";
        // While a lock runs, the right password and a wrong one get the same answer. Neither moves
        // the counter nor the end of the lock, so further tries do not prolong it; each is still
        // entered in the trail.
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
        // The end of a lock is already outside it. With the end equal to the present moment the
        // attempt is judged as usual, counts as the first failure, and the spent lock text is
        // cleared from the row.
        QTest::newRow("lock ends now: counts again")
            << "amina" << wrong << 1 << 0 << "+0" << false << remaining.arg(4) << 1 << ""
            << "AUTH_FAILED";
        // One second past the end the right password signs in, and the sign-in wipes the expired
        // text, so the row does not keep a lock that no longer means anything.
        QTest::newRow("expired lock, right password")
            << "amina" << kPassword << 1 << 0 << "-1" << true << "" << 0 << ""
            << "USER_LOGIN";
        // Text that is no date does not shut the account. The earlier count of 2 still stands and
        // goes on to 3, and the unreadable text is cleared with that update.
        QTest::newRow("unparsable lock is no lock")
            << "amina" << wrong << 1 << 2 << "tomorrow" << false << remaining.arg(2) << 3 << ""
            << "AUTH_FAILED";
        QTest::newRow("right after three wrong resets")
            << "amina" << kPassword << 1 << 3 << "" << true << "" << 0 << ""
            << "USER_LOGIN";
        // Spaces and tabs around the typed name are dropped before the lookup. The trail must
        // still say "amina" and not the text as typed, which signIn checks for each row that
        // writes an entry.
        QTest::newRow("username typed with blanks")
            << "  amina\t" << kPassword << 1 << 0 << "" << true << "" << 0 << ""
            << "USER_LOGIN";
        // An account is found whatever the case its name is typed in, as everywhere else.
        QTest::newRow("username in another case")
            << "AMINA" << kPassword << 1 << 2 << "" << true << "" << 0 << ""
            << "USER_LOGIN";
        QTest::newRow("username in another case, wrong password")
            << " Amina" << wrong << 1 << 2 << "" << false << remaining.arg(2) << 3 << ""
            << "AUTH_FAILED";
        // There is no account to count against, so the answer names no remaining tries, nothing is
        // entered, and the one account that exists must stay as it was.
        QTest::newRow("unknown username")
            << "nobody" << kPassword << 1 << 0 << "" << false << invalid << 0 << "="
            << "";
        // Blanks are trimmed from the name but not from the password, where they may be meant: one
        // trailing space makes it a wrong password, and it counts as one.
        QTest::newRow("password is not trimmed")
            << "amina" << kPassword + QLatin1Char(' ') << 1 << 0 << "" << false << remaining.arg(4) << 1 << ""
            << "AUTH_FAILED";
        // With the right password for a disabled account nothing is written at all: the count
        // stays at 2, where a successful sign-in would have put it back to 0.
        QTest::newRow("disabled") << "amina" << kPassword << 0 << 2 << "" << false << disabled << 2 << "="
                                  << "";
        // Only the right password learns that the account is disabled; a wrong one reads, counts
        // and locks as for any account.
        QTest::newRow("disabled, wrong password")
            << "amina" << wrong << 0 << 2 << "" << false << remaining.arg(2) << 3 << ""
            << "AUTH_FAILED";
        QTest::newRow("disabled, fifth wrong locks")
            << "amina" << wrong << 0 << 4 << "" << false
            << "Too many failed login attempts. Account locked for 15 minutes." << 0 << "+900"
            << "USER_LOCKOUT";
        // The lock is looked at before the disabled flag, so even the right password learns of the
        // lock alone while it lasts.
        QTest::newRow("disabled and locked")
            << "amina" << kPassword << 0 << 0 << "+900" << false << locked.arg(15) << 0 << "="
            << "AUTH_LOCKED_ATTEMPT";
    }

    // Runs one row: stores the account, pins the clock, makes the attempt, then checks in turn the
    // answer, the record handed back, the stored row and the audit entry.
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
        // The lock text above is counted from kNow, so the clock has to stand at kNow before the
        // attempt; on the real clock the "+1" and "+0" rows would not be decided to the second.
        Clock::pin(kNow);

        // The id of -1 and the text "untouched" are marks. A refusal must leave the record alone
        // and a success must leave the message alone, and a default value could not tell "not
        // written" from "written as empty".
        UserRecord user;
        user.id = -1;
        QString message = QStringLiteral("untouched");
        // The counter belongs to the whole process and has already moved when m_hash was made, so
        // the test takes the difference across the call rather than its value.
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
            // Nobody may be signed in after a refusal. This holds because cleanup cleared the
            // current user of the row before; an id of 0 stands for nobody.
            QCOMPARE(dbm->currentUser().id, 0);
        }

        // The row read back is that of "amina" even when "nobody" was typed, which shows that a
        // try on an unknown name leaves the account that does exist alone.
        const StoredUser after = storedUser(scratch.db(), QStringLiteral("amina"));
        QCOMPARE(after.failedAttempts, failedAfter);
        // "=" stands for the lock as it was inserted, so that case is expanded from the lock
        // column. For "+900" in the fifth-wrong row the expected text is 2026-03-01T07:15:00Z.
        QCOMPARE(after.lockedUntil, lockAfter == QLatin1String("=") ? lockText(lock) : lockText(lockAfter));
        QCOMPARE(after.passwordHash, m_hash);

        const QList<AuditLogRecord> entries = dbm->fetchAuditLogs(10).value();
        if (audit.isEmpty()) {
            QVERIFY(entries.isEmpty());
        } else {
            // Up to ten entries were asked for, so a size of one proves that an attempt writes a
            // single entry: a lockout is entered as USER_LOCKOUT alone, without an AUTH_FAILED
            // beside it.
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries[0].action, audit);
            // A refusal is recorded under the account typed, as the sign-in is.
            QCOMPARE(entries[0].actor, QStringLiteral("amina"));
        }
    }

    // Starts from three stored failures so that four attempts pass through four outcomes: the
    // first wrong password is failure 4, the second is failure 5 and locks, the right one is then
    // blocked, and 900 seconds later, exactly when the lock ends, it signs in.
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
        const QList<AuditLogRecord> entries = dbm->fetchAuditLogs(10).value();
        // The entries come newest first; putting each in front of the list restores the order in
        // which they were written, so the expected list reads as the story ran.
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
        // The texts alone would not show whether the entries are still linked correctly, so the
        // chain is checked after refusals and a sign-in have both added to it.
        QVERIFY(auditChainIntact());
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
            // Takes the character after the first bracket, which is the number of tries left: 4,
            // 3, 2, 1. The fifth message has no bracket, so indexOf gives -1, the start becomes 0,
            // and the letter taken is the T of "Too many failed login attempts".
            messages << error.mid(error.indexOf(QLatin1Char('(')) + 1, 1);
        }
        QCOMPARE(messages.join(QLatin1Char(',')), QStringLiteral("4,3,2,1,T"));
        // The clock was pinned at 07:00 for the five tries, so the stored end is 07:15 in UTC. The
        // text is compared whole, which fixes the stored format as well as the length of the lock.
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("amina")).lockedUntil,
                 QStringLiteral("2026-03-01T07:15:00Z"));

        QString error;
        // One second before the end the right password is still refused, and that one second is
        // told as one minute.
        Clock::pin(kNow.addSecs(899));
        QVERIFY(!dbm->authenticateUser(QStringLiteral("amina"), kPassword, nullptr, &error));
        QVERIFY(error.contains(QStringLiteral("in 1 minute(s)")));
        Clock::pin(kNow.addSecs(901));
        QVERIFY(!dbm->authenticateUser(QStringLiteral("amina"), QStringLiteral("guess"), nullptr, &error));
        // Four tries left, not none: the lock had put the counter back to 0, so this wrong
        // password is the first of a new series. The sign-in after it clears that one as well.
        QCOMPARE(error,
                 QStringLiteral("Invalid username or password (4 attempt(s) remaining before lockout)."));
        QVERIFY(dbm->authenticateUser(QStringLiteral("amina"), kPassword, nullptr, &error));
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("amina")).failedAttempts, 0);
    }

    // The desk's own lock holds whatever the desks' clocks say: five wrong passwords at another
    // desk lock the account here, whether this desk's clock runs twenty minutes ahead or behind.
    // Neither the right password nor a wrong one lifts or wipes it until a quarter hour of this
    // desk's clock has passed since it first saw it, and then it ends, not twenty minutes later.
    void deskLockHoldsWhateverTheDesksClocks_data() {
        // The first column is how far this desk's clock runs ahead of the one that set the lock,
        // in minutes. The second moves the moment of the lock: in the row where this desk is
        // behind, the lock is made at 08:00, and this desk then reads 07:40.
        QTest::addColumn<int>("apartMinutes");
        QTest::addColumn<int>("lockedAtHour");
        QTest::newRow("this desk ahead") << 20 << 0;
        QTest::newRow("this desk behind") << -20 << 1;
    }
    void deskLockHoldsWhateverTheDesksClocks() {
        QFETCH(int, apartMinutes);
        QFETCH(int, lockedAtHour);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), u"amina"_s, m_hash, u"pbkdf2_v1"_s));
        QTemporaryDir otherKeys;
        QVERIFY(otherKeys.isValid());
        // A failed QVERIFY leaves the function at once, and the key source is shared by the whole
        // program, so the guard puts it back on each way out. It is declared after the temporary
        // directory and therefore runs before that directory is removed.
        const auto restoreKey = qScopeGuard([] { resetWorkstationKeySource(); });
        // The five wrong passwords are entered under another workstation's key, so the lock they
        // cause is, for the desk used afterwards, one that was made elsewhere.
        setWorkstationKeySource(otherKeys.path(), QByteArrayLiteral("other-desk"));
        const QDateTime lockedAt = kNow.addSecs(lockedAtHour * 3600);
        Clock::pin(lockedAt);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!dbm->authenticateUser(u"amina"_s, u"guess"_s, nullptr, nullptr));
        // From here on the test acts as this desk again. The guard repeats the reset at the end,
        // which matters for the ways out before this line.
        resetWorkstationKeySource();
        // Kept to prove that the tries at this desk do not rewrite the stored lock, neither to
        // prolong it nor to wipe it.
        const QString lock = storedUser(scratch.db(), u"amina"_s).lockedUntil;
        QVERIFY(!lock.isEmpty());

        // The two clocks disagree with a lock that lasts a quarter hour. This desk ahead reads
        // 07:20 when the lock is made at 07:00, already past its end at 07:15. This desk behind
        // reads 07:40 when the lock is made at 08:00, so the end at 08:15 looks 35 minutes away.
        // Comparing the end with this desk's clock alone would let go at once in the first case
        // and hold too long in the second.
        const QDateTime here = lockedAt.addSecs(apartMinutes * 60);
        QString error;
        // The order matters: the try at minute 0 is when this desk first sees the lock, and its
        // quarter hour is counted from there. Minute 14 is still inside it.
        for (const int minutes : {0, 14}) {
            Clock::pin(here.addSecs(minutes * 60));
            for (const QString &password : {u"guess"_s, kPassword}) {
                QVERIFY(!dbm->authenticateUser(u"amina"_s, password, nullptr, &error));
                QVERIFY2(error.startsWith(u"Account temporarily locked"_s), qPrintable(error));
            }
            QCOMPARE(storedUser(scratch.db(), u"amina"_s).lockedUntil, lock);
        }
        // One second past the quarter hour by this desk's clock, 07:35:01 in the first row and
        // 07:55:01 in the second, the right password signs in. In the second row that is before
        // the 08:15 at which the other desk's lock would end.
        Clock::pin(here.addSecs(15 * 60 + 1));
        QVERIFY2(dbm->authenticateUser(u"amina"_s, kPassword, nullptr, &error), qPrintable(error));
    }

    // The two kinds of stored password that a sign-in replaces: a bare digest whose salt stands in
    // the salt column, and a PBKDF2 hash that names fewer iterations than the current count. For
    // the second, the salt column holds the marker "pbkdf2_v1" and no salt.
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

    // An old hash can be renewed just when its owner signs in, because that is the moment the
    // plain password is at hand. The test follows one account through a wrong try, the sign-in
    // that renews the hash, and one more that must leave it as it is.
    void oldHashesAreUpgraded() {
        QFETCH(QString, password);
        QFETCH(QString, hash);
        QFETCH(QString, salt);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        // Two failures are stored beforehand, so the zero checked after the sign-in is a real
        // reset and not the value the row began with.
        QVERIFY(insertUser(scratch.db(), QStringLiteral("otieno"), hash, salt, 1, 2));

        // A wrong password leaves the old hash alone.
        QVERIFY(!dbm->authenticateUser(QStringLiteral("otieno"), QStringLiteral("karibu#2019")));
        // The try before this differs from the password in the case of its first letter alone.
        // Renewing the hash on a failed check would give the account a password its owner never
        // chose.
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("otieno")).passwordHash, hash);

        QVERIFY(dbm->authenticateUser(QStringLiteral("otieno"), password));
        const StoredUser after = storedUser(scratch.db(), QStringLiteral("otieno"));
        QCOMPARE(after.passwordSalt, QStringLiteral("pbkdf2_v1"));
        // The stored text must name the full 210000 iterations although initTestCase caps the work
        // that is really done; a hash naming the capped figure would be due for renewal again.
        QVERIFY(QRegularExpression(QStringLiteral("^pbkdf2_sha256\\$210000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"))
                    .match(after.passwordHash)
                    .hasMatch());
        QCOMPARE(after.failedAttempts, 0);
        // Starts as true so that the check below passes just when verifyPasswordHash itself clears
        // it, that is, when it finds nothing left to renew.
        bool rewrite = true;
        QVERIFY(verifyPasswordHash(password, after.passwordHash, after.passwordSalt, &rewrite));
        QVERIFY(!rewrite);
        // The second sign-in uses the new hash and must leave it byte for byte the same. A renewal
        // at each sign-in would show here as a changed text.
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
        // The trigger makes each UPDATE of users fail while reads, and inserts into other tables,
        // go on working. It comes after the account is inserted, and it is why the sign-in can
        // still be entered in the trail although the row stays frozen.
        QVERIFY(exec(scratch.db(), QStringLiteral("CREATE TRIGGER users_frozen BEFORE UPDATE ON users "
                                                  "BEGIN SELECT RAISE(ABORT, 'frozen'); END")));
        Clock::pin(kNow);

        QString error;
        QVERIFY(!dbm->authenticateUser(QStringLiteral("otieno"), QStringLiteral("guess"), nullptr, &error));
        // The number comes from the attempt itself, 5 - (2 + 1) = 2, even though the new count of
        // 3 could not be stored.
        QCOMPARE(error,
                 QStringLiteral("Invalid username or password (2 attempt(s) remaining before lockout)."));
        QCOMPARE(dbm->currentUser().id, 0);

        UserRecord user;
        QVERIFY(
            dbm->authenticateUser(QStringLiteral("otieno"), QStringLiteral("Karibu#2019"), &user, &error));
        QCOMPARE(dbm->currentUser().username, QStringLiteral("otieno"));
        // The sign-in would have renewed the old digest, swapped the salt for the marker and
        // cleared the count. As the update fails, none of these may have happened: a new hash
        // beside the old salt text would shut the owner out.
        const StoredUser after = storedUser(scratch.db(), QStringLiteral("otieno"));
        QCOMPARE(after.passwordHash, kLegacyHash);
        QCOMPARE(after.passwordSalt, QStringLiteral("f3a9-07c1"));
        QCOMPARE(after.failedAttempts, 2);
        QCOMPARE(dbm->fetchAuditLogs(1).value().first().action, QStringLiteral("USER_LOGIN"));
    }

    // Follows the two ways in side by side. Both check the same stored password and both respect a
    // lock, but the portal neither changes who sits at the desk nor adds to the count that locks
    // the desk.
    void portalSignInKeepsTheDesktopUser() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("pbkdf2_v1")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("head"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           QString(), QStringLiteral("Head Teacher"), QStringLiteral("Principal")));
        // A head is signed in at the desk first, so there is a current user that the portal
        // sign-in could wrongly replace.
        QVERIFY(dbm->authenticateUser(QStringLiteral("head"), kPassword));

        UserRecord portalUser;
        QVERIFY(dbm->authenticatePortalUser(QStringLiteral("amina"), kPassword, &portalUser));
        QCOMPARE(portalUser.username, QStringLiteral("amina"));
        QCOMPARE(dbm->currentUser().username, QStringLiteral("head"));
        // The entry names the portal's user, although the head is the current user of the program
        // at that moment.
        QCOMPARE(dbm->fetchAuditLogs(1).value().first().actor, QStringLiteral("amina"));
        QCOMPARE(dbm->fetchAuditLogs(1).value().first().action, QStringLiteral("USER_LOGIN"));

        // Wrong portal passwords never count towards the lock at the desk, and read as an
        // unknown name does; the portal keeps its own count.
        QString error;
        // Six tries are one more than would lock the account at the desk. The last argument is the
        // portal's own running number; it reaches the trail as "#6" while the count in the account
        // row stays at 0.
        for (int i = 0; i < 6; ++i) {
            QVERIFY(!dbm->authenticatePortalUser(QStringLiteral("amina"), QStringLiteral("guess"), nullptr,
                                                 &error, i + 1));
            QCOMPARE(error, QStringLiteral("Invalid username or password."));
        }
        // No lock and no count after six wrong portal passwords: somebody on the network cannot
        // shut a user out of the desk by guessing. The sign-in at the desk below confirms it.
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("amina")).lockedUntil, QString());
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("amina")).failedAttempts, 0);
        QCOMPARE(dbm->fetchAuditLogs(1).value().first().details,
                 QStringLiteral("Failed password attempt #6 for user amina"));
        QVERIFY(dbm->authenticateUser(QStringLiteral("amina"), kPassword));
        QCOMPARE(dbm->currentUser().username, QStringLiteral("amina"));

        // A lock made at the desk holds on the portal too, without naming itself there.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!dbm->authenticateUser(QStringLiteral("amina"), QStringLiteral("guess")));
        // Even the right password is refused on the portal while the desk's lock runs, and in the
        // words used for an unknown name. The same password at the desk, tried next, does name the
        // lock.
        QVERIFY(!dbm->authenticatePortalUser(QStringLiteral("amina"), kPassword, nullptr, &error));
        QCOMPARE(error, QStringLiteral("Invalid username or password."));
        QVERIFY(!dbm->authenticateUser(QStringLiteral("amina"), kPassword, nullptr, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Account temporarily locked")), qPrintable(error));
    }

    void changePasswordClearsTheLock() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        // The clock is not pinned in this test, so the lock is set ten minutes ahead of the real
        // time; with a fixed date it would sooner or later have expired before the test began.
        QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("legacy-salt"), 1, 3,
                           QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate)));
        // Anyone's password is a head's to change, nobody's else.
        QVERIFY(!dbm->changePassword(QStringLiteral("amina"), QStringLiteral("New#Pass2")));
        signInHead();
        QVERIFY(!dbm->changePassword(QStringLiteral("nobody"), QStringLiteral("New#Pass2")));
        // changePassword wants the name as it is stored: a leading blank is refused here, where a
        // sign-in would have trimmed it.
        QVERIFY(!dbm->changePassword(QStringLiteral(" amina"), QStringLiteral("New#Pass2")));
        // Three changes have been refused by now, one with nobody signed in and two by a head for
        // names that match no account, and none of them leaves an entry.
        QVERIFY(dbm->fetchAuditLogs(10).value().isEmpty());

        QVERIFY(dbm->changePassword(QStringLiteral("amina"), QStringLiteral("New#Pass2")));
        const StoredUser after = storedUser(scratch.db(), QStringLiteral("amina"));
        QCOMPARE(after.lockedUntil, QString());
        QCOMPARE(after.failedAttempts, 0);
        QCOMPARE(after.passwordSalt, QStringLiteral("pbkdf2_v1"));
        QCOMPARE(dbm->fetchAuditLogs(1).value().first().details,
                 QStringLiteral("Password updated securely for user amina"));
        // The account had a running lock when its password was changed. The old password must fail
        // because it is wrong, and the new one, tried next, shows that the lock is gone.
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("amina"), kPassword));
        // The plain change is nobody's own: the owner replaces it at the next sign-in.
        UserRecord signedIn;
        QVERIFY(dbm->verifyDeskUser(QStringLiteral("amina"), QStringLiteral("New#Pass2"), &signedIn));
        QVERIFY(signedIn.mustChoosePassword);
    }

    // The login is named after the network username if there is one, otherwise after the last word
    // of the full name, otherwise after the staff number, in small letters each time. With none of
    // the three, no account is made and the username column is empty.
    void createUserAccount_data() {
        QTest::addColumn<QString>("networkUsername");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("staffNo");
        QTest::addColumn<QString>("assignedClass");
        QTest::addColumn<QString>("username"); // "" = nothing created
        QTest::addColumn<QString>("storedName");
        // The class is appended to the name as it was entered, blanks included: the trailing blank
        // of the name and the one before the bracket together give the two blanks in the stored
        // text.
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
        // A name made of blanks has no last word, so "STF-007" becomes the login "stf-007"; the
        // blanks are still stored as the full name.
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

    // Makes the login through a head, then reads the whole row to fix what a new account starts
    // with: the role Teacher, active, nothing counted, no lock, and the creation time.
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
        // Given without a time zone, so this is local time, and the stored creation time is
        // expected without the trailing Z that the UTC locks carry.
        Clock::pin(QDateTime(QDate(2026, 2, 3), QTime(9, 4, 5)));

        StaffRecord staff;
        staff.network_username = networkUsername;
        staff.full_name = fullName;
        staff.staff_no = staffNo;
        staff.assigned_class = assignedClass;
        QString account;
        // A head makes it.
        QCOMPARE(makeLoginAsHead(staff, dbm->defaultStaffPassword().value(), &account), !username.isEmpty());
        // The name that was really used comes back through the last argument, since the caller
        // cannot know which of the three sources supplied it. In the row where nothing is made it
        // must stay empty.
        QCOMPARE(account, username);
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM users")).toInt(),
                 username.isEmpty() ? 0 : 1);
        // With no row in the table there is nothing more to read; the count above has already
        // shown that.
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
        // Made with the default staff password, the login has none: nothing signs it in.
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT password_hash FROM users")).toString(),
                 QString());
        // The text typed here is the default staff password itself, the value that
        // defaultStaffPassword checks. It must not open the new login even though it was passed in
        // when the login was made.
        QVERIFY(!dbm->authenticateUser(username, QStringLiteral("plimbow804")));
        // Account creation itself writes no audit entry; only the refused sign-in above did.
        QCOMPARE(dbm->fetchAuditLogs(10).value().size(), 1);
        QCOMPARE(dbm->fetchAuditLogs(10).value().first().action, QStringLiteral("AUTH_FAILED"));
    }

    // A login signs its holder in, so only a head makes one, as the file holds the head now: a
    // teacher, a secretary or a bursar (signed in, or a role changed at another desk) and nobody
    // signed in make none, with a password of their choosing least of all.
    void createUserAccountIsAHeads_data() {
        // The first column is the role the session carries, the second the role stored in the
        // users table. They differ in one row, a session that still says Principal over a row that
        // says Teacher, and it must be refused: the table decides.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("roleInTheFile");
        QTest::addColumn<bool>("made");
        QTest::newRow("teacher") << u"Teacher"_s << u"Teacher"_s << false;
        QTest::newRow("secretary") << u"Secretary"_s << u"Secretary"_s << false;
        QTest::newRow("bursar") << u"Bursar"_s << u"Bursar"_s << false;
        QTest::newRow("nobody") << QString() << QString() << false;
        QTest::newRow("principal demoted at another desk") << u"Principal"_s << u"Teacher"_s << false;
        QTest::newRow("principal") << u"Principal"_s << u"Principal"_s << true;
        QTest::newRow("administrator") << u"Administrator"_s << u"Administrator"_s << true;
    }
    void createUserAccountIsAHeads() {
        QFETCH(QString, role);
        QFETCH(QString, roleInTheFile);
        QFETCH(bool, made);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        // Declared after the database, so it signs out while that database still exists, also when
        // a check fails halfway.
        const auto signOut = qScopeGuard([dbm] { dbm->setCurrentUser(UserRecord()); });
        UserRecord acting;
        // With an empty role no row is inserted and acting stays a default UserRecord, the value
        // that cleanup also uses for nobody signed in.
        if (!role.isEmpty()) {
            QVERIFY(insertUser(scratch.db(), u"grace"_s, m_hash, u"pbkdf2_v1"_s, 1, 0, QString(),
                               u"Grace Wanjiru"_s, roleInTheFile));
            // The session gets the real id and name of the row, so in the demoted case the role is
            // the one thing in which session and table disagree.
            acting.id = scalar(scratch.db(), u"SELECT id FROM users WHERE username = 'grace'"_s).toInt();
            acting.username = u"grace"_s;
            acting.fullName = u"Grace Wanjiru"_s;
            acting.role = role;
        }
        dbm->setCurrentUser(acting);
        // All columns of all rows are kept as text. A refused call must leave the table exactly
        // like this, which also rules out a change to the caller's own row.
        const QStringList before = queryRows(scratch.db(), u"SELECT * FROM users ORDER BY id"_s);

        StaffRecord colleague;
        colleague.full_name = u"Peter Kiptoo"_s;
        colleague.network_username = u"pkiptoo"_s;
        QString account;
        QCOMPARE(dbm->createUserAccount(colleague, u"Kilima-2026!"_s, &account), made);
        if (made) {
            QCOMPARE(account, u"pkiptoo"_s);
            // A password of its own, given when the login is made, signs in at once. This differs
            // from the default staff password, which leaves the new login with none.
            QVERIFY(dbm->authenticateUser(u"pkiptoo"_s, u"Kilima-2026!"_s));
            return;
        }
        QCOMPARE(account, QString());
        QCOMPARE(queryRows(scratch.db(), u"SELECT * FROM users ORDER BY id"_s), before);
        // Tried on a name that must not exist: even if a row had slipped past the comparison
        // above, a working login would show here.
        QVERIFY(!dbm->authenticateUser(u"pkiptoo"_s, u"Kilima-2026!"_s));
    }

    // A staff login never lands on an account that belongs to another person.
    void createUserAccountNeverTakesAnotherPersonsLogin() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        // Peter's stored name carries his class in brackets, the form in which createUserAccount
        // writes it, so his row looks like one made for a member of staff.
        QVERIFY(insertUser(scratch.db(), QStringLiteral("otieno"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           QString(), QStringLiteral("Peter Otieno (Grade 7 (West))"),
                           QStringLiteral("Teacher")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("admin"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           QString(), QStringLiteral("School Principal"), QStringLiteral("Principal")));
        // Only a head makes a login: the principal acts.
        UserRecord principal;
        principal.username = QStringLiteral("admin");
        principal.role = QStringLiteral("Principal");
        // Holds until the end of the test, so the calls to createUserAccount below are made as the
        // principal without signing anybody in.
        const ActingUserScope asHead(principal);

        StaffRecord mary;
        mary.full_name = QStringLiteral("Mary Otieno");
        mary.staff_no = QStringLiteral("STF-010");
        QString account;
        QVERIFY(dbm->createUserAccount(mary, dbm->defaultStaffPassword().value(), &account));
        // A login derived from the name moves on to the next free number: "otieno" is taken by
        // Peter, so Mary becomes "otieno2".
        QCOMPARE(account, QStringLiteral("otieno2"));
        // Naming Peter's login takes nothing of his, whatever the names say: no name ties a login
        // to a person.
        mary.assigned_class = QStringLiteral("Grade 5 (North)");
        mary.network_username = QStringLiteral("otieno");
        // The variable still holds "otieno2" from the call before. Cleared first, it shows that
        // the refused call hands back no name. A login that is named outright and already taken is
        // refused, not numbered.
        account.clear();
        QVERIFY(!dbm->createUserAccount(mary, dbm->defaultStaffPassword().value(), &account));
        QCOMPARE(account, QString());

        // Peter, with no login named, gets one of his own; his old account is untouched.
        StaffRecord peter;
        peter.full_name = QStringLiteral("Peter Otieno");
        peter.assigned_class = QStringLiteral("Grade 8 (West)");
        QVERIFY(dbm->createUserAccount(peter, QStringLiteral("other123"), &account));
        // Both "otieno" and "otieno2" exist by now, so the next number is 3. That Peter's full
        // name matches the older row does not tie him to it.
        QCOMPARE(account, QStringLiteral("otieno3"));
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("otieno")).passwordHash, m_hash);

        StaffRecord claimsAdmin;
        claimsAdmin.full_name = QStringLiteral("Eve Wambui");
        claimsAdmin.network_username = QStringLiteral("Admin");
        QVERIFY(!dbm->createUserAccount(claimsAdmin, dbm->defaultStaffPassword().value(), &account));
        // "Admin" was asked for and "admin" exists: a difference in case does not make the name
        // free. The principal keeps the password, and below also the role.
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("admin")).passwordHash, m_hash);
        // The two accounts inserted at the start plus "otieno2" and "otieno3"; the two refused
        // calls have added nothing.
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 4);
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT role FROM users WHERE username = 'admin'"))
                     .toString(),
                 QStringLiteral("Principal"));
    }

    // Tells three answers apart: no accounts, some accounts, and a read that failed. If a failed
    // read passed for "no accounts", a caller could take a damaged school for a new one.
    void hasUsers() {
        auto *dbm = DatabaseManager::instance();
        {
            ScratchDatabase scratch;
            QVERIFY(scratch.ok());
            // In an empty database "no accounts" is a proper answer, so value() is read here,
            // unlike the failed reads below, where ok() is false.
            QCOMPARE(dbm->checkHasUsers().value(), false);
            QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("pbkdf2_v1")));
            QCOMPARE(dbm->checkHasUsers().value(), true);
            // Accounts that cannot be read are no school without accounts.
            QVERIFY(exec(scratch.db(), QStringLiteral("ALTER TABLE users RENAME TO away")));
            QVERIFY(!dbm->checkHasUsers().ok());
            // The table gets its name back while the scratch database is still open, so that it
            // closes with its normal tables.
            QVERIFY(exec(scratch.db(), QStringLiteral("ALTER TABLE away RENAME TO users")));
        }
        // The scratch database went with the block above, so this asks when no database is there
        // to answer; it must be a failure and not a "no".
        QVERIFY(!dbm->checkHasUsers().ok());
    }

    // Fixes the shape of the first default password, seven small letters and three digits, and its
    // exact value in a fresh scratch database. Other tests type that value out, so a change to it
    // shows up here first.
    void defaultStaffPassword() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        const QString initial = dbm->defaultStaffPassword().value();
        QVERIFY(QRegularExpression(QStringLiteral("^[a-z]{7}[0-9]{3}$")).match(initial).hasMatch());
        QCOMPARE(initial, QStringLiteral("plimbow804"));
        QVERIFY(dbm->setSetting(QStringLiteral("default_staff_password"), QStringLiteral("karibuu321")));
        QCOMPARE(dbm->defaultStaffPassword().value(), QStringLiteral("karibuu321"));
        // Storing an empty text does not make the empty password the default; the initial one
        // comes back.
        QVERIFY(dbm->setSetting(QStringLiteral("default_staff_password"), QStringLiteral("")));
        QCOMPARE(dbm->defaultStaffPassword().value(), QStringLiteral("plimbow804"));
    }

    // The operations a principal or administrator has over the accounts, and who they refuse.
    // The school: a principal, a deputy principal, two teachers, a disabled account and a
    // locked one. "lan_paired_admin" acts as a principal without an account of its own, as the
    // portal's paired workstation does, so it can try to remove the last head.
    void accountOperations_data() {
        // What the argument means depends on the operation: a role name, a new password, or "1"
        // and "0" for active; lifting a lock takes none. The refusal needs to be just a part of
        // the message. An empty auditAction means that no entry may be added.
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("actorRole");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("refusal"); // empty: done
        QTest::addColumn<QString>("auditAction");
        QTest::addColumn<QString>("after"); // the target's role|active|locked afterwards

        // The expected text is taken from AccessPolicy, so the test demands the right refusal for
        // the role without repeating its wording.
        const QString roleRefusal = AccessPolicy::accountsRefusal(QStringLiteral("Teacher"));
        const QString noAccount = QStringLiteral("Your user account is not among this school's accounts");
        const QString own = QStringLiteral("You cannot change your own account");
        // clang-format off
        QTest::newRow("principal makes a teacher the bursar")
            << "head" << "Principal" << "role" << "bella" << "Bursar" << "" << "USER_ROLE_CHANGED"
            << "Bursar|1|0";
        QTest::newRow("principal sets a teacher's password")
            << "head" << "Principal" << "password" << "tom" << "Kilima-2026!" << "" << "PASSWORD_CHANGED"
            << "Teacher|1|0";
        QTest::newRow("principal disables a teacher")
            << "head" << "Principal" << "active" << "tom" << "0" << "" << "USER_DISABLED" << "Teacher|0|0";
        QTest::newRow("principal enables a disabled account")
            << "head" << "Principal" << "active" << "gone" << "1" << "" << "USER_ENABLED" << "Teacher|1|0";
        QTest::newRow("principal lifts a lock")
            << "head" << "Principal" << "unlock" << "cook" << "" << "" << "USER_UNLOCKED" << "Teacher|1|0";
        // The head may switch off another principal because one head, the one acting, is left. The
        // after column shows that the role stays and just the active flag changes.
        QTest::newRow("principal disables the deputy, one head stays")
            << "head" << "Principal" << "active" << "deputy" << "0" << "" << "USER_DISABLED"
            << "Principal|0|0";
        QTest::newRow("administrator demotes a principal, one head stays")
            << "ada" << "Administrator" << "role" << "deputy" << "Teacher" << ""
            << "USER_ROLE_CHANGED" << "Teacher|1|0";
        QTest::newRow("teacher sets a role") << "tom" << "Teacher" << "role" << "bella" << "Bursar"
                                             << roleRefusal << "" << "Teacher|1|0";
        QTest::newRow("teacher sets a password") << "tom" << "Teacher" << "password" << "bella"
                                                 << "Kilima-2026!" << roleRefusal << "" << "Teacher|1|0";
        // After the refusal the last figure is still 1: the cook's lock has to survive a teacher's
        // attempt to lift it.
        QTest::newRow("teacher lifts a lock")
            << "tom" << "Teacher" << "unlock" << "cook" << "" << roleRefusal << "" << "Teacher|1|1";
        QTest::newRow("nobody signed in disables") << "" << "" << "active" << "tom" << "0"
                                                   << AccessPolicy::accountsRefusal(QString()) << ""
                                                   << "Teacher|1|0";
        QTest::newRow("a role the program does not write")
            << "head" << "Principal" << "role" << "bella" << "Cook" << "Choose one of the roles" << ""
            << "Teacher|1|0";
        // Role names are compared with their exact case. Were "bursar" stored as typed, later
        // checks that look for "Bursar" might not recognise it.
        QTest::newRow("a role in another letter case")
            << "head" << "Principal" << "role" << "bella" << "bursar" << "Choose one of the roles" << ""
            << "Teacher|1|0";
        // "Short#1" has seven characters, one fewer than the rule asks for, so it tests the edge
        // of the limit.
        QTest::newRow("a short password") << "head" << "Principal" << "password" << "tom" << "Short#1"
                                          << "at least 8 characters" << "" << "Teacher|1|0";
        QTest::newRow("the default staff password")
            << "head" << "Principal" << "password" << "tom" << "plimbow804"
            << "cannot be the default staff password" << "" << "Teacher|1|0";
        QTest::newRow("a commonly used first password")
            << "head" << "Principal" << "password" << "tom" << "qwerty123"
            << "fails the dictionary check - it is based on a dictionary word" << "" << "Teacher|1|0";
        // Nobody may switch off or demote the account they act with, and this is refused even
        // though a deputy principal stands by in this row.
        QTest::newRow("principal disables themselves")
            << "head" << "Principal" << "active" << "head" << "0" << own << "" << "Principal|1|0";
        QTest::newRow("principal demotes themselves")
            << "head" << "Principal" << "role" << "head" << "Teacher" << own << "" << "Principal|1|0";
        // A session that names no account of the file (the portal's paired workstation, a
        // school restored under it) is no head, whatever role it carries.
        QTest::newRow("a session without an account demotes the last head")
            << "lan_paired_admin" << "Principal" << "role" << "head" << "Bursar" << noAccount << ""
            << "Principal|1|0";
        QTest::newRow("a session without an account disables the last head")
            << "lan_paired_admin" << "Principal" << "active" << "head" << "0" << noAccount << ""
            << "Principal|1|0";
        // There is no target to look at afterwards, so the last column is empty and the test stops
        // before reading the account list.
        QTest::newRow("an account that does not exist")
            << "head" << "Principal" << "role" << "nobody" << "Bursar" << "No user account named nobody"
            << "" << "";
        // clang-format on
    }

    // Sets up the school, carries out one operation as the actor, checks the answer and the trail,
    // and then reads the target through the account list as the head. Password rows also try both
    // passwords.
    void accountOperations() {
        QFETCH(QString, actor);
        QFETCH(QString, actorRole);
        QFETCH(QString, operation);
        QFETCH(QString, target);
        QFETCH(QString, argument);
        QFETCH(QString, refusal);
        QFETCH(QString, auditAction);
        QFETCH(QString, after);

        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Counted from the real time because the clock is not pinned here. Ten minutes are ample
        // for the lock to be still running when the account list reports it.
        const QString lock = QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate);
        const QString salt = QStringLiteral("pbkdf2_v1");
        QVERIFY(insertUser(scratch.db(), QStringLiteral("head"), m_hash, salt, 1, 0, {},
                           QStringLiteral("Head"), QStringLiteral("Principal")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("tom"), m_hash, salt, 1, 0, {}, QStringLiteral("Tom"),
                           QStringLiteral("Teacher")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("bella"), m_hash, salt, 1, 0, {},
                           QStringLiteral("Bella"), QStringLiteral("Teacher")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("gone"), m_hash, salt, 0, 0, {},
                           QStringLiteral("Gone"), QStringLiteral("Teacher")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("cook"), m_hash, salt, 1, 0, lock,
                           QStringLiteral("Cook"), QStringLiteral("Teacher")));
        // The deputy stands only where a row needs a second head; else the principal is alone.
        const bool deputyNeeded = target == QLatin1String("deputy") || actor == QLatin1String("head");
        // In the rows for "lan_paired_admin" and for the teacher, "head" is the one active
        // principal. The session without an account therefore aims at the last head of the school.
        if (deputyNeeded)
            QVERIFY(insertUser(scratch.db(), QStringLiteral("deputy"), m_hash, salt, 1, 0, {},
                               QStringLiteral("Deputy"), QStringLiteral("Principal")));
        if (actor == QLatin1String("ada"))
            QVERIFY(insertUser(scratch.db(), QStringLiteral("ada"), m_hash, salt, 1, 0, {},
                               QStringLiteral("Ada"), QStringLiteral("Administrator")));

        auto *dbm = DatabaseManager::instance();
        // The id 1000 belongs to none of the rows just inserted, and yet the head's operations
        // succeed while those of "lan_paired_admin", with the same id and role, are refused. The
        // acting account is thus found by its name.
        dbm->setCurrentUser(person(actor.isEmpty() ? 0 : 1000, actor, actorRole));
        // Counted just before the operation, so the checks below speak of what this operation adds
        // and of nothing else.
        const int auditBefore = int(dbm->fetchAuditLogs(100).value().size());

        QString error;
        bool done = false;
        if (operation == QLatin1String("role"))
            done = dbm->setUserRole(target, argument, &error);
        else if (operation == QLatin1String("password"))
            done = dbm->setUserPassword(target, argument, &error);
        else if (operation == QLatin1String("active"))
            done = dbm->setUserActive(target, argument == QLatin1String("1"), &error);
        else
            done = dbm->unlockUser(target, &error);

        // An empty refusal column means that the operation must succeed. In the other rows the
        // message has to contain the expected text, which shows that the refusal came for the
        // right reason.
        QCOMPARE(done, refusal.isEmpty());
        if (!refusal.isEmpty()) QVERIFY2(error.contains(refusal), qPrintable(error));
        const QList<AuditLogRecord> entries = dbm->fetchAuditLogs(100).value();
        if (auditAction.isEmpty()) {
            QCOMPARE(int(entries.size()), auditBefore);
        } else {
            QCOMPARE(int(entries.size()), auditBefore + 1);
            QCOMPARE(entries.first().action, auditAction);
            QCOMPARE(entries.first().actor, actor.isEmpty() ? QStringLiteral("system") : actor);
            QVERIFY2(entries.first().details.contains(target), qPrintable(entries.first().details));
        }
        if (after.isEmpty()) return;
        // The list is open to heads alone, so the session changes to the head before the target is
        // read. No row of the table succeeds in changing "head", so that account can still do so.
        dbm->setCurrentUser(person(1, QStringLiteral("head"), QStringLiteral("Principal")));
        const Fetched<QList<AccountRecord>> accounts = dbm->fetchUserAccounts();
        QVERIFY2(accounts.ok(), qPrintable(accounts.why()));
        // Stays empty if the target is not in the list, and the comparison below then fails
        // instead of passing unnoticed. A teacher whose account was switched off reads
        // "Teacher|0|0".
        QString found;
        for (const AccountRecord &account : accounts.value())
            if (account.username == target)
                found = QStringLiteral("%1|%2|%3")
                            .arg(account.role, QString::number(int(account.active)),
                                 QString::number(int(account.locked)));
        QCOMPARE(found, after);
        if (operation == QLatin1String("password")) {
            // The new password signs in and the old one no longer does, wherever it is typed; the
            // head who set it knows it, so its owner must replace it first.
            UserRecord signedIn;
            // In the refused rows the expectations turn round: the new password must fail, the
            // record must carry no demand for a new one, and the old password must go on working.
            QCOMPARE(dbm->verifyDeskUser(target, argument, &signedIn), refusal.isEmpty());
            QCOMPARE(signedIn.mustChoosePassword, refusal.isEmpty());
            QCOMPARE(dbm->verifyDeskUser(target, kPassword), !refusal.isEmpty());
        }
    }

    // A teacher is refused the whole list rather than shown a shortened one, and the reason is the
    // same text that the other account operations give.
    void accountListIsForHeadsOnly() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("tom"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0, {},
                           QStringLiteral("Amina Njeri"), QStringLiteral("Teacher")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("ada"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0, {},
                           QStringLiteral("Ada Wambui"), QStringLiteral("Administrator")));
        dbm->setCurrentUser(person(7, QStringLiteral("tom"), QStringLiteral("Teacher")));
        const Fetched<QList<AccountRecord>> refused = dbm->fetchUserAccounts();
        QVERIFY(!refused.ok());
        QCOMPARE(refused.why(), AccessPolicy::accountsRefusal(QStringLiteral("Teacher")));
        dbm->setCurrentUser(person(8, QStringLiteral("ada"), QStringLiteral("Administrator")));
        const Fetched<QList<AccountRecord>> accounts = dbm->fetchUserAccounts();
        QVERIFY2(accounts.ok(), qPrintable(accounts.why()));
        QCOMPARE(accounts.value().size(), 2);
        // "tom" was inserted first and comes last, so the list has an order of its own and does
        // not follow the order in which the accounts were made.
        QCOMPARE(accounts.value().last().fullName, QStringLiteral("Amina Njeri"));
    }

    // A user's own change: the current password must be right, the new one must pass the rules.
    void changeOwnPassword_data() {
        // Here the refusal is compared in full with the message, and an empty one means both that
        // the change succeeds and that no message is set.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("changed") << true << kPassword << "Msitu#Mpya7"
                                 << "";
        // Counted as a wrong sign-in, with its entry: see wrongCurrentPasswordsLockLikeSignIns.
        QTest::newRow("wrong current password") << true << "Wrong#Pass1"
                                                << "Msitu#Mpya7"
                                                << "The current password is not correct.";
        // "Msitu#7" has seven characters and so falls just short of the eight that are asked for.
        QTest::newRow("seven characters") << true << kPassword << "Msitu#7"
                                          << "The new password must be at least 8 characters long.";
        QTest::newRow("the default staff password")
            << true << kPassword << "plimbow804"
            << "The new password cannot be the default staff password.";
        QTest::newRow("nobody signed in") << false << kPassword << "Msitu#Mpya7"
                                          << "Sign in first to change your password.";
        QTest::newRow("a commonly used password")
            << true << kPassword << "12345678"
            << "The password fails the dictionary check - it is too simplistic/systematic. Choose a password "
               "that is not among the commonly used ones.";
        QTest::newRow("the username inside it")
            << true << kPassword << "amina-2027!"
            << "The password contains the user name in some form. Choose a password that is not among the "
               "commonly used ones.";
        QTest::newRow("the current one again")
            << true << kPassword << kPassword << "The new password must differ from the current one.";
    }

    // Each refusal must leave the old password working; the change itself must end the old one and
    // start the new one.
    void changeOwnPassword() {
        QFETCH(bool, signedIn);
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, refusal);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("pbkdf2_v1")));
        if (signedIn) QVERIFY(dbm->authenticateUser(QStringLiteral("amina"), kPassword));
        // Taken after the sign-in, which writes an entry of its own, so the difference below
        // belongs to the change alone.
        const int entries = int(dbm->fetchAuditLogs(100).value().size());
        QString error;
        QCOMPARE(dbm->changeOwnPassword(current, fresh, &error), refusal.isEmpty());
        QCOMPARE(error, refusal);
        if (!refusal.isEmpty()) {
            // A refusal for the wrong current password is the one kind that adds an entry. A new
            // password that breaks a rule, or having nobody signed in, tells nothing about
            // guessing and is not entered.
            const bool wrongCurrent = current != kPassword;
            QCOMPARE(int(dbm->fetchAuditLogs(100).value().size()), entries + (wrongCurrent ? 1 : 0));
            if (wrongCurrent)
                QCOMPARE(dbm->fetchAuditLogs(1).value().first().action, QStringLiteral("AUTH_FAILED"));
            // Also holds after a wrong current password: that was one counted failure, well short
            // of the five that would lock the account.
            QVERIFY(dbm->verifyDeskUser(QStringLiteral("amina"), kPassword));
            return;
        }
        const AuditLogRecord entry = dbm->fetchAuditLogs(1).value().first();
        QCOMPARE(entry.action, QStringLiteral("PASSWORD_CHANGED"));
        QCOMPARE(entry.actor, QStringLiteral("amina"));
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("amina"), kPassword));
        QVERIFY(dbm->verifyDeskUser(QStringLiteral("amina"), fresh));
    }

    // Accounts that could not be read are said so, and no read that failed stands for an answer:
    // a sign-in is not a wrong password (nothing counted, nothing locked), a password change is
    // refused, and a login whose other rows could not be read is no proof it is someone else's
    // (left out, it would stay active after the member left).
    void accountReadsThatFail_data() {
        // The table column names what is put out of reach for the operation. The last row takes
        // away staff and not users, as deciding what a leaver loses needs the other members of
        // staff too.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("said");
        QTest::newRow("desk sign-in") << u"sign in"_s << u"users"_s << UserStore::accountsUnreadText();
        QTest::newRow("switching user") << u"verify"_s << u"users"_s << UserStore::accountsUnreadText();
        QTest::newRow("own password")
            << u"own password"_s << u"users"_s << u"Your user account could not be read."_s;
        QTest::newRow("logins a leaver loses")
            << u"login fate"_s << u"staff"_s << UserStore::accountsUnreadText();
    }
    void accountReadsThatFail() {
        QFETCH(QString, operation);
        QFETCH(QString, table);
        QFETCH(QString, said);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), u"amina"_s, m_hash, u"pbkdf2_v1"_s));
        QVERIFY(exec(scratch.db(),
                     u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                     "email, qualification, network_username) VALUES ('S1', 'Amina Njeri', '', "
                     "'Bursary', '', '', '', 'amina')"_s));
        StaffRecord member;
        member.id = scalar(scratch.db(), u"SELECT id FROM staff"_s).toInt();
        member.full_name = u"Amina Njeri"_s;
        member.network_username = u"amina"_s;
        // Asked once while the tables are whole. It proves that "amina" would be switched off with
        // this member, so the failure later comes from the missing table and not from the fixture.
        const Fetched<StaffLoginFate> before = dbm->accounts().staffLoginFate(member);
        QVERIFY2(before.ok(), qPrintable(before.why()));
        QCOMPARE(before.value().switchedOff, QStringList{u"amina"_s});
        QVERIFY(dbm->authenticateUser(u"amina"_s, kPassword));
        // Taken after the sign-in, so its entry is included and any later difference would come
        // from the attempts made while the table is away.
        const QString entries = dumpTables(scratch.db(), {u"audit_logs"_s});

        // With the table under another name, reads of it fail while the rest of the database
        // works. The audit table stays within reach, so an entry written by mistake would show.
        QVERIFY(exec(scratch.db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        QString error;
        // Six tries are one more than would lock an account. If an unreadable table were taken for
        // a wrong password, the trail or the lock would give it away.
        for (int attempt = 0; attempt < 6; ++attempt) {
            bool done = false;
            if (operation == u"sign in"_s) {
                done = dbm->authenticateUser(u"amina"_s, u"Wrong#Pass1"_s, nullptr, &error);
            } else if (operation == u"verify"_s) {
                done = dbm->verifyDeskUser(u"amina"_s, u"Wrong#Pass1"_s, nullptr, &error);
            } else if (operation == u"own password"_s) {
                done = dbm->changeOwnPassword(u"Wrong#Pass1"_s, u"Msitu#Mpya7"_s, &error);
            } else {
                const Fetched<StaffLoginFate> fate = dbm->accounts().staffLoginFate(member);
                done = fate.ok();
                error = fate.why();
            }
            QVERIFY(!done);
            QCOMPARE(error, said);
        }
        // The name has to be back before the checks below, which read the users table themselves.
        QVERIFY(exec(scratch.db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));

        QCOMPARE(dumpTables(scratch.db(), {u"audit_logs"_s}), entries);
        QCOMPARE(storedUser(scratch.db(), u"amina"_s).failedAttempts, 0);
        QCOMPARE(storedUser(scratch.db(), u"amina"_s).lockedUntil, QString());
        QVERIFY(dbm->verifyDeskUser(u"amina"_s, kPassword));
    }

    // The default staff password signs nobody in: a new login has no password until a head gives
    // it one, and an account still on the default (made before) is told at the desk that a head
    // sets its first password, counting nothing (on the portal it reads as any refusal). The
    // password a head gives is replaced by its owner at the desk
    // before the desk is theirs; the portal gives it no session until then, and that refusal
    // is neither a sign-in nor a failed attempt.
    void noPasswordUntilAHeadGivesOne_data() {
        // The two accounts look alike to a user who types the default password, but one has no
        // password stored and the other still holds a hash of the default.
        QTest::addColumn<bool>("legacyDefault");
        QTest::newRow("a new login") << false;
        QTest::newRow("a login still on the default from before") << true;
    }

    void noPasswordUntilAHeadGivesOne() {
        QFETCH(bool, legacyDefault);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        const QString fallback = QStringLiteral("Kilima-2026!");
        // Sets a default of this test's own instead of the initial one, before either kind of
        // login is made, so that both refer to the same text.
        QVERIFY(dbm->setSecretSetting(QStringLiteral("default_staff_password"), fallback));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("head"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           {}, QStringLiteral("Head"), QStringLiteral("Principal")));
        if (legacyDefault) {
            QVERIFY(insertUser(scratch.db(), QStringLiteral("jmutua"),
                               formatPasswordHash(fallback, QByteArray(), kPasswordHashIterations),
                               QStringLiteral("pbkdf2_v1"), 1, 0, {}, QStringLiteral("Joseph Mutua"),
                               QStringLiteral("Teacher")));
        } else {
            StaffRecord cook;
            cook.full_name = QStringLiteral("Joseph Mutua");
            cook.network_username = QStringLiteral("jmutua");
            QVERIFY(makeLoginAsHead(cook, dbm->defaultStaffPassword().value()));
        }
        const auto count = [&](const char *action) {
            return scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = '%1'")
                                            .arg(QLatin1String(action)))
                .toInt();
        };
        // Answers true when the list cannot be read or lacks the login, so that the check for "no
        // password given yet" cannot pass by accident. The list needs a head as the current user.
        const auto passwordGiven = [&] {
            const Fetched<QList<AccountRecord>> accounts = dbm->fetchUserAccounts();
            for (const AccountRecord &account : accounts.ok() ? accounts.value() : QList<AccountRecord>())
                if (account.username == QLatin1String("jmutua")) return account.passwordGiven;
            return true;
        };

        UserRecord portal;
        QString error;
        // On the portal both kinds of login read as an unknown name, and the record does not
        // reveal that a password is still to be chosen.
        QVERIFY(!dbm->authenticatePortalUser(QStringLiteral("jmutua"), fallback, &portal, &error));
        QCOMPARE(error, QStringLiteral("Invalid username or password."));
        QVERIFY(!portal.mustChoosePassword);
        UserRecord desk;
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("jmutua"), fallback, &desk, &error));
        // The new login has no password, so the try counts as the first wrong one; the portal's
        // failure before it did not count at the desk, hence 4 remaining. The login on the default
        // is told to ask a head instead.
        QCOMPARE(error, legacyDefault
                            ? UserStore::noOwnPasswordText()
                            : QStringLiteral(
                                  "Invalid username or password (4 attempt(s) remaining before lockout)."));
        QCOMPARE(count("USER_LOGIN"), 0);
        // The portal's refusal writes one AUTH_FAILED for either login. The try at the desk adds a
        // second for the new login, but none for the one still on the default.
        const int failures = legacyDefault ? 1 : 2;
        QCOMPARE(count("AUTH_FAILED"), failures);
        dbm->setCurrentUser(person(1, QStringLiteral("head"), QStringLiteral("Principal")));
        // A login on the default keeps its stored hash: nothing of it changes until a head acts.
        if (!legacyDefault) QVERIFY(!passwordGiven());

        // The principal gives its first password; its owner replaces it before anything else.
        QVERIFY2(dbm->setUserPassword(QStringLiteral("jmutua"), QStringLiteral("Mwanzo#2026"), &error),
                 qPrintable(error));
        QVERIFY(passwordGiven());
        // The head signs out again, so that the check below for nobody signed in is about the try
        // of "jmutua" and not about the head.
        dbm->setCurrentUser(UserRecord());
        QVERIFY(!dbm->authenticatePortalUser(QStringLiteral("jmutua"), QStringLiteral("Mwanzo#2026"), &portal,
                                             &error));
        // The password is right, so the user is told what to do next, and the flag in the record
        // says why. Neither a sign-in nor a failure is entered for it, as the two counts below
        // show.
        QCOMPARE(error, QStringLiteral("Choose your own password at the school's computer first."));
        QVERIFY(portal.mustChoosePassword);
        QCOMPARE(count("USER_LOGIN"), 0);
        QCOMPARE(count("AUTH_FAILED"), failures);
        // authenticateUser would make the user current at once, so it refuses while a password of
        // their own is still owed. verifyDeskUser just checks the password: it accepts it and
        // passes the demand on in the record, which is how a desk can go on to ask for a new one.
        QVERIFY(
            !dbm->authenticateUser(QStringLiteral("jmutua"), QStringLiteral("Mwanzo#2026"), &desk, &error));
        QCOMPARE(error, QStringLiteral("Choose a password of your own to sign in."));
        QCOMPARE(dbm->currentUser().id, 0);
        QVERIFY(dbm->verifyDeskUser(QStringLiteral("jmutua"), QStringLiteral("Mwanzo#2026"), &desk));
        QVERIFY(desk.mustChoosePassword);
        {
            // Within these braces the calls act for the checked user, so changeOwnPassword knows
            // whose password it changes although nobody is signed in at the desk.
            ActingUserScope acting(desk);
            QVERIFY2(
                dbm->changeOwnPassword(QStringLiteral("Mwanzo#2026"), QStringLiteral("Jiko#Langu9"), &error),
                qPrintable(error));
        }
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("jmutua"), QStringLiteral("Mwanzo#2026")));
        QVERIFY(dbm->verifyDeskUser(QStringLiteral("jmutua"), QStringLiteral("Jiko#Langu9"), &desk));
        QVERIFY(!desk.mustChoosePassword);
        QVERIFY(
            dbm->authenticatePortalUser(QStringLiteral("jmutua"), QStringLiteral("Jiko#Langu9"), &portal));
        // The same record carried the flag as true after the portal's earlier refusal, so false
        // here shows that a successful sign-in fills it in afresh.
        QVERIFY(!portal.mustChoosePassword);
        QVERIFY(dbm->authenticateUser(QStringLiteral("jmutua"), QStringLiteral("Jiko#Langu9")));
    }

    // A school whose only principal is still on the default staff password (registration took
    // it before it was refused) keeps its way in: the default signs that head in at the desk,
    // to choose their own before anything else, is never emptied and counts as no failure. The
    // portal gives it no session. A teacher on it keeps today's rule: it signs in nowhere.
    void headOnTheDefaultPasswordChoosesItsOwn() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        const QString fallback = dbm->defaultStaffPassword().value();
        // The hash is kept in a variable because it must later be found unchanged, and because the
        // teacher at the end of the test is given the very same one.
        const QString onDefault = formatPasswordHash(fallback, QByteArray(), kPasswordHashIterations);
        QVERIFY(insertUser(scratch.db(), QStringLiteral("head"), onDefault, QStringLiteral("pbkdf2_v1"), 1, 0,
                           {}, QStringLiteral("Head"), QStringLiteral("Principal")));
        const auto stored = [&] {
            return scalar(scratch.db(),
                          QStringLiteral("SELECT password_hash FROM users WHERE username = 'head'"))
                .toString();
        };
        const auto count = [&](const char *action) {
            return scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = '%1'")
                                            .arg(QLatin1String(action)))
                .toInt();
        };
        QString error;
        UserRecord portal;
        // Six tries with the right default are one more than would lock the account if they
        // counted as failures. Each must give the same answer and leave the way in at the desk
        // open.
        for (int attempt = 0; attempt < 6; ++attempt) {
            QVERIFY(!dbm->authenticatePortalUser(QStringLiteral("head"), fallback, &portal, &error));
            QCOMPARE(error, QStringLiteral("Choose your own password at the school's computer first."));
            QVERIFY(portal.mustChoosePassword);
        }
        QVERIFY(!dbm->authenticateUser(QStringLiteral("head"), fallback, nullptr, &error));
        QCOMPARE(error, QStringLiteral("Choose a password of your own to sign in."));
        QCOMPARE(dbm->currentUser().id, 0);
        UserRecord desk;
        // The same hash would be refused for a teacher. For a principal the check succeeds, with
        // the demand to choose a new password, since there may be no other head who could set one.
        QVERIFY2(dbm->verifyDeskUser(QStringLiteral("head"), fallback, &desk, &error), qPrintable(error));
        QVERIFY(desk.mustChoosePassword);
        QCOMPARE(stored(), onDefault);
        QCOMPARE(count("AUTH_FAILED"), 0);
        QCOMPARE(count("USER_LOGIN"), 0);
        {
            ActingUserScope acting(desk);
            // The default is refused as the head's own new password, so this step cannot be passed
            // by typing the old one again. The next line makes a real change.
            QVERIFY(!dbm->changeOwnPassword(fallback, fallback, &error));
            QVERIFY2(dbm->changeOwnPassword(fallback, QStringLiteral("Mwalimu#Mkuu1"), &error),
                     qPrintable(error));
        }
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("head"), fallback));
        QVERIFY(dbm->authenticateUser(QStringLiteral("head"), QStringLiteral("Mwalimu#Mkuu1"), &desk));
        QVERIFY(!desk.mustChoosePassword);
        // One entry for the whole test so far: the refusals, the password checks and the change of
        // password have not been entered as sign-ins.
        QCOMPARE(count("USER_LOGIN"), 1);

        // Made a teacher, the same password is nobody's own again: the head sets its first one.
        QVERIFY(insertUser(scratch.db(), QStringLiteral("tom"), onDefault, QStringLiteral("pbkdf2_v1"), 1, 0,
                           {}, QStringLiteral("Tom"), QStringLiteral("Teacher")));
        // The stored hash is the one that let the head in, so the role alone decides this answer.
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("tom"), fallback, nullptr, &error));
        QCOMPARE(error, UserStore::noOwnPasswordText());
    }

    // An accented letter typed as a letter and its mark is the one character: "jose" + U+0301
    // finds "jos\u00e9" at the desk, on the portal and in User Accounts, in any case, and a name
    // stored with the mark apart is found by the one typed whole.
    void namesAreComparedInTheirComposedForm_data() {
        // The first column is how the name stands in the table, the second how it is typed. The
        // row in capitals also has blanks around the name, so trimming, case and composed form
        // must work together.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("typed apart, stored whole") << u"jos\u00e9"_s << u"jose\u0301"_s;
        QTest::newRow("typed apart in capitals") << u"jos\u00e9"_s << u" JOSE\u0301 "_s;
        QTest::newRow("stored apart, typed whole") << u"zoe\u0308"_s << u"zo\u00eb"_s;
    }
    void namesAreComparedInTheirComposedForm() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("head"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           {}, QStringLiteral("Head"), QStringLiteral("Principal")));
        QVERIFY(insertUser(scratch.db(), stored, m_hash, QStringLiteral("pbkdf2_v1"), 1, 0, {},
                           QStringLiteral("Jos\u00e9 Mwangi"), QStringLiteral("Teacher")));
        UserRecord user;
        QString error;
        QVERIFY2(dbm->verifyDeskUser(typed, kPassword, &user, &error), qPrintable(error));
        // The record carries the name as it is stored, in whatever form it was typed, so that
        // later lookups and entries speak of the same account.
        QCOMPARE(user.username, stored);
        QVERIFY2(dbm->authenticatePortalUser(typed, kPassword, &user, &error), qPrintable(error));
        QCOMPARE(user.username, stored);
        dbm->setCurrentUser(person(1, QStringLiteral("head"), QStringLiteral("Principal")));
        // The account operations accept the typed form as well. The query below looks for the
        // stored spelling, so it shows that the right row was changed and its name was not
        // rewritten.
        QVERIFY2(dbm->setUserActive(typed, false, &error), qPrintable(error));
        QCOMPARE(
            scalar(scratch.db(), QStringLiteral("SELECT active FROM users WHERE username = '%1'").arg(stored))
                .toInt(),
            0);
        dbm->setCurrentUser(UserRecord());
    }

    // A head "AOtieno" and a teacher "aotieno" are two accounts: each signs in as spelt, and a
    // name typed in a third case names neither, so no password is tried, or counted, on a person
    // who never typed it.
    void namesAlikeButForCaseSignInAsSpelt() {
        // The names differ in case alone and the two passwords differ, so each successful check
        // proves which account was met. An exact spelling comes first; ignoring case helps just
        // when it leaves a single account.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        const QString teacherPassword = QStringLiteral("Mwanzo#2026");
        QVERIFY(insertUser(scratch.db(), QStringLiteral("AOtieno"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           {}, QStringLiteral("Agnes Otieno"), QStringLiteral("Principal")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("aotieno"),
                           formatPasswordHash(teacherPassword, QByteArray(), kPasswordHashIterations),
                           QStringLiteral("pbkdf2_v1"), 1, 0, {}, QStringLiteral("Alice Otieno"),
                           QStringLiteral("Teacher")));
        UserRecord user;
        QString error;
        QVERIFY2(dbm->verifyDeskUser(QStringLiteral("AOtieno"), kPassword, &user, &error), qPrintable(error));
        QCOMPARE(user.role, QStringLiteral("Principal"));
        // The blanks go before the spelling is compared, so this is an exact match for the teacher
        // and does not run into the head's account.
        QVERIFY2(dbm->verifyDeskUser(QStringLiteral(" aotieno "), teacherPassword, &user, &error),
                 qPrintable(error));
        QCOMPARE(user.role, QStringLiteral("Teacher"));
        // The password is the head's own and is still refused, in the words for an unknown name:
        // "AOTIENO" fits both accounts equally, and choosing one would be a guess.
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("AOTIENO"), kPassword, &user, &error));
        QCOMPARE(error, QStringLiteral("Invalid username or password."));
        QVERIFY(!dbm->authenticatePortalUser(QStringLiteral("aOtieno"), teacherPassword, &user, &error));
        // Zero over both accounts shows that the refused tries were charged to neither. The empty
        // trail covers the two successful checks too, which are no sign-ins.
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT SUM(failed_attempts) FROM users")).toInt(), 0);
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM audit_logs")).toInt(), 0);
    }

    // A teacher of a school an earlier version made is still on the default staff password.
    // At the desk, however often it is typed, it is told that a head sets its first password:
    // no try is counted, no lock is set, no entry is written and the account keeps what it holds.
    // A wrong password for it still counts as any other.
    void upgradedTeacherOnTheDefaultIsToldToAskTheHead() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        const QString fallback = dbm->defaultStaffPassword().value();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("achieng"),
                           formatPasswordHash(fallback, QByteArray(), kPasswordHashIterations),
                           QStringLiteral("pbkdf2_v1"), 1, 0, {}, QStringLiteral("Mary Achieng"),
                           QStringLiteral("Teacher")));
        // Reads the whole row on each call, so the comparison after the tries covers count, lock,
        // hash and the demand for a new password at once.
        const auto account = [&] {
            return queryRows(scratch.db(), QStringLiteral("SELECT * FROM users WHERE username = 'achieng'"));
        };
        const QStringList before = account();
        QString error;
        // Seven tries go well past the limit of five, and the name is typed with a capital and a
        // trailing blank, so the special answer must also hold for a name that is not spelt as
        // stored.
        for (int attempt = 0; attempt < 7; ++attempt) {
            QVERIFY(!dbm->verifyDeskUser(QStringLiteral("Achieng "), fallback, nullptr, &error));
            QCOMPARE(error, UserStore::noOwnPasswordText());
        }
        QCOMPARE(account(), before);
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM audit_logs")).toInt(), 0);
        QVERIFY(
            !dbm->verifyDeskUser(QStringLiteral("achieng"), QStringLiteral("Mwanzo#2026"), nullptr, &error));
        // The first failure on the count: the seven tries with the default before it left no
        // trace, so four remain.
        QCOMPARE(error,
                 QStringLiteral("Invalid username or password (4 attempt(s) remaining before lockout)."));
    }

    // The desk's password check is no sign-in: a consent asked for, or a sign-in left before the
    // owner chose their own password, writes no "USER_LOGIN"; the sign-in itself writes one.
    void onlyASignInIsEnteredAsOne() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("head"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           {}, QStringLiteral("Head"), QStringLiteral("Principal")));
        UserRecord desk;
        QVERIFY(dbm->verifyDeskUser(QStringLiteral("head"), kPassword, &desk));
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM audit_logs")).toInt(), 0);
        // The second half of a desk sign-in: it takes the record that verifyDeskUser filled in,
        // makes that user the current one and writes the entry. Between the two calls the desk can
        // still ask for a new password or turn back.
        dbm->completeDeskSignIn(desk);
        QCOMPARE(dbm->currentUser().username, QStringLiteral("head"));
        // The full list is compared, so there is one entry and no more, under the name of the user
        // who has just signed in.
        QCOMPARE(queryRows(scratch.db(), QStringLiteral("SELECT actor, action, details FROM audit_logs")),
                 QStringList{QStringLiteral("head|USER_LOGIN|Authenticated user head (Principal)")});
        dbm->setCurrentUser(UserRecord());
    }

    // A wrong current password in Change Password is a guess like a wrong sign-in: counted with
    // its entry, and the fifth locks the account.
    void wrongCurrentPasswordsLockLikeSignIns() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("pbkdf2_v1")));
        // Pinned, so that no time passes between the lock and the sixth try; the message then says
        // exactly 15 minutes.
        Clock::pin(kNow);
        QVERIFY(dbm->authenticateUser(QStringLiteral("amina"), kPassword));
        QStringList refusals;
        // Six wrong guesses: four are refused plainly, the fifth locks, and the sixth runs into
        // the lock.
        for (int i = 0; i < 6; ++i) {
            QString error;
            QVERIFY(!dbm->changeOwnPassword(QStringLiteral("guess-%1").arg(i), QStringLiteral("Msitu#Mpya7"),
                                            &error));
            refusals << error;
        }
        const QString wrong = QStringLiteral("The current password is not correct.");
        // The first four answers do not say how many tries are left, unlike those at sign-in; the
        // fifth and sixth use the same words as a sign-in does.
        QCOMPARE(refusals,
                 (QStringList{wrong, wrong, wrong, wrong,
                              QStringLiteral("Too many failed login attempts. Account locked for 15 "
                                             "minutes."),
                              QStringLiteral("Account temporarily locked after repeated failed "
                                             "attempts. Try again in 15 minute(s).")}));
        QStringList trail;
        for (const AuditLogRecord &entry : dbm->fetchAuditLogs(10).value())
            trail.prepend(entry.action + QLatin1Char(':') + entry.actor);
        // Oldest first: the sign-in, four failures, the lockout and the blocked try. The sign-in
        // began the count at 0, so the fifth wrong guess is the one that locks.
        QCOMPARE(trail, (QStringList{u"USER_LOGIN:amina"_s, u"AUTH_FAILED:amina"_s, u"AUTH_FAILED:amina"_s,
                                     u"AUTH_FAILED:amina"_s, u"AUTH_FAILED:amina"_s, u"USER_LOCKOUT:amina"_s,
                                     u"AUTH_LOCKED_ATTEMPT:amina"_s}));
        // The right current password is locked out too, and so is the desk's sign-in.
        QString error;
        QVERIFY(!dbm->changeOwnPassword(kPassword, QStringLiteral("Msitu#Mpya7"), &error));
        QVERIFY2(error.startsWith(QStringLiteral("Account temporarily locked")), qPrintable(error));
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("amina"), kPassword, nullptr, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Account temporarily locked")), qPrintable(error));
        QCOMPARE(storedUser(scratch.db(), QStringLiteral("amina")).passwordHash, m_hash);
    }

    // Wrong passwords typed to switch the signed-in user are recorded under the account they
    // were typed for, not under the user still signed in.
    void refusalsNameTheAccountTyped() {
        // The head stays signed in at the desk while somebody else's password is tried six times.
        // Both the entries and the lock must fall on the account that was named.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(insertUser(scratch.db(), QStringLiteral("amina"), m_hash, QStringLiteral("pbkdf2_v1")));
        QVERIFY(insertUser(scratch.db(), QStringLiteral("head"), m_hash, QStringLiteral("pbkdf2_v1"), 1, 0,
                           {}, QStringLiteral("Head"), QStringLiteral("Principal")));
        Clock::pin(kNow);
        QVERIFY(dbm->authenticateUser(QStringLiteral("head"), kPassword));
        for (int i = 0; i < 6; ++i)
            QVERIFY(!dbm->verifyDeskUser(QStringLiteral("amina"), QStringLiteral("guess")));
        QStringList trail;
        for (const AuditLogRecord &entry : dbm->fetchAuditLogs(6).value())
            trail.prepend(entry.action + QLatin1Char(':') + entry.actor);
        // The six newest entries leave out the head's own sign-in, so the list holds the tries for
        // "amina" alone: four failures, the lock, and one try against it.
        QCOMPARE(trail, (QStringList{u"AUTH_FAILED:amina"_s, u"AUTH_FAILED:amina"_s, u"AUTH_FAILED:amina"_s,
                                     u"AUTH_FAILED:amina"_s, u"USER_LOCKOUT:amina"_s,
                                     u"AUTH_LOCKED_ATTEMPT:amina"_s}));
        QCOMPARE(dbm->currentUser().username, QStringLiteral("head"));
    }

    // Two desks on one school file: a principal demoted or disabled from the other desk keeps a
    // session that remembers the head's role, yet no account operation takes it.
    void staleHeadSessionIsRefused_data() {
        // The text in the first column is not run as SQL. The words "role", "active" and "Bursar"
        // in it choose which changes the other desk makes through UserStore.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("demoted") << "UPDATE users SET role = 'Teacher' WHERE username = 'head'"
                                 << AccessPolicy::accountsRefusal(QStringLiteral("Teacher"));
        QTest::newRow("disabled") << "UPDATE users SET active = 0 WHERE username = 'head'"
                                  << "This user account has been disabled.";
        // Where both reasons apply, being disabled is named before the missing role.
        QTest::newRow("demoted and disabled")
            << "UPDATE users SET role = 'Bursar', active = 0 WHERE username = 'head'"
            << "This user account has been disabled.";
    }

    void staleHeadSessionIsRefused() {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        const QString salt = QStringLiteral("pbkdf2_v1");
        const QString lock = QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate);
        QVERIFY(insertUser(scratch.db(), QStringLiteral("head"), m_hash, salt, 1, 0, {},
                           QStringLiteral("Head"), QStringLiteral("Principal")));
        // The deputy serves three ends: it acts at the other desk, it is the second principal
        // without whom the head could not be demoted or disabled, and its running lock gives
        // unlockUser something to lift.
        QVERIFY(insertUser(scratch.db(), QStringLiteral("deputy"), m_hash, salt, 1, 0, lock,
                           QStringLiteral("Deputy"), QStringLiteral("Principal")));
        // The head signs in before the change, so the session takes the role Principal from the
        // table and goes on remembering it.
        QVERIFY(dbm->authenticateUser(QStringLiteral("head"), kPassword));

        // The other desk: its own connection to the file, acting as the deputy.
        const QString otherDesk = QStringLiteral("other_desk");
        {
            // A connection under its own name to the same file stands for the second desk. It is
            // used inside braces because Qt wants no QSqlDatabase object left for a connection
            // when removeDatabase is called on it.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), otherDesk);
            other.setDatabaseName(scratch.path());
            QVERIFY(other.open());
            UserRecord deputy = person(2, QStringLiteral("deputy"), QStringLiteral("Principal"));
            UserStore desk(other, deputy);
            QString error;
            if (change.contains(QLatin1String("role")))
                QVERIFY2(desk.setAccountRole(QStringLiteral("head"),
                                             change.contains(QLatin1String("Bursar"))
                                                 ? QStringLiteral("Bursar")
                                                 : QStringLiteral("Teacher"),
                                             &error),
                         qPrintable(error));
            if (change.contains(QLatin1String("active")))
                QVERIFY2(desk.setAccountActive(QStringLiteral("head"), false, &error), qPrintable(error));
            // Statements still open on the connection would keep it from closing properly, so they
            // are released first.
            releaseStatements(other);
            other.close();
        }
        QSqlDatabase::removeDatabase(otherDesk);
        // The session has not noticed the change and still says Principal. Without this, the
        // refusals below could come from a session that was simply brought up to date.
        QCOMPARE(dbm->currentUser().role, QStringLiteral("Principal"));
        // What is asked here is each operation's own check of the acting account, as a portal
        // request for the head would meet it: at the desk, the desk's watch refuses first.
        const ActingUserScope acting(dbm->currentUser());

        // Taken after the other desk's change, so these two hold the state that the five refused
        // calls must leave exactly as it is.
        const QStringList before = tableRows(scratch.db(), QStringLiteral("users"));
        const int entries = int(dbm->fetchAuditLogs(100).value().size());
        const Fetched<QList<AccountRecord>> refused = dbm->fetchUserAccounts();
        QVERIFY(!refused.ok());
        QCOMPARE(refused.why(), refusal);
        QString error;
        QVERIFY(!dbm->setUserPassword(QStringLiteral("deputy"), QStringLiteral("Mwanzo#2026"), &error));
        QCOMPARE(error, refusal);
        // Emptied before each further call: the expected text is the same each time, so a call
        // that set no message would otherwise pass on the one before.
        error.clear();
        QVERIFY(!dbm->setUserRole(QStringLiteral("deputy"), QStringLiteral("Teacher"), &error));
        QCOMPARE(error, refusal);
        error.clear();
        QVERIFY(!dbm->setUserActive(QStringLiteral("deputy"), false, &error));
        QCOMPARE(error, refusal);
        error.clear();
        QVERIFY(!dbm->unlockUser(QStringLiteral("deputy"), &error));
        QCOMPARE(error, refusal);
        // None of the refused calls may have touched a row: the deputy keeps password, role,
        // active flag and lock.
        QCOMPARE(tableRows(scratch.db(), QStringLiteral("users")), before);
        QCOMPARE(int(dbm->fetchAuditLogs(100).value().size()), entries);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// after it because the class with Q_OBJECT is declared in this .cpp file and not in a header.
QTEST_GUILESS_MAIN(UsersTest)
#include "tst_users.moc"
