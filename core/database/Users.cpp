/*
 * Signs users in against stored password hashes, locks an account after repeated failures, and
 * creates logins for staff. Desk and portal sign-ins share signIn and differ only in whether the
 * user stays in m_currentUser. The failure count and the lock end are kept in the users row, so
 * they outlast a restart. Each new hash comes from formatPasswordHash and is stored with
 * 'pbkdf2_v1' in password_salt. Once an account is found to be active, every sign-in outcome is
 * written to the audit log.
 */
#include "core/database/Clock.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/OperationsRecords.h"
#include "core/security/PasswordHash.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace quellora {

namespace {

// The USER_LOCKOUT audit text spells out this 5, so change both together.
constexpr int kMaxFailedAttempts = 5;
// 900 seconds is the 15 minutes spelled out in the lockout error and audit texts.
constexpr int kLockSeconds = 900;
// Bounds the search for a free username when the derived one belongs to someone else.
constexpr int kMaxUsernameSuffix = 999;

const QLatin1String kDefaultStaffPassword("plimbow804");

// Rounds up so the message never promises too short a wait or zero minutes: 60 seconds or less
// gives 1, 61 gives (61 + 59) / 60 = 2, and 900 gives 15.
int remainingLockMinutes(qint64 seconds) {
    if (seconds <= 60) return 1;
    return int((seconds + 59) / 60);
}

// accountBelongsTo recognises this "name (class)" form, so a change of format here must be made
// there too.
QString staffDisplayName(const StaffRecord &staff) {
    if (staff.assigned_class.isEmpty()) return staff.full_name;
    return QStringLiteral("%1 (%2)").arg(staff.full_name, staff.assigned_class);
}

// An account is this staff member's own when its full name is theirs, with or without the
// class that was appended when the account was made.
bool accountBelongsTo(const QString &accountFullName, const StaffRecord &staff) {
    // The class inside the brackets is not compared, so an account made for "Jane Doe (Grade 4)"
    // still belongs to Jane Doe after a change of class. Requiring " (" right after the name keeps
    // "Jane Doering (Grade 4)" from matching.
    const QString account = accountFullName.trimmed();
    const QString name = staff.full_name.trimmed();
    if (account.compare(name, Qt::CaseInsensitive) == 0) return true;
    return account.endsWith(QLatin1Char(')')) &&
           account.startsWith(name + QStringLiteral(" ("), Qt::CaseInsensitive);
}

} // namespace

QString DatabaseManager::defaultStaffPassword() const {
    const QString stored = getSecretSetting(QStringLiteral("default_staff_password"), kDefaultStaffPassword);
    // An emptied setting, or one encrypted on another workstation, must never hand out
    // accounts without a password.
    return stored.isEmpty() ? QString(kDefaultStaffPassword) : stored;
}

bool DatabaseManager::authenticateUser(const QString &username, const QString &password, UserRecord *user,
                                       QString *error) {
    return signIn(username, password, user, error, true);
}

// Failures here and at the desk add to the same count, and a lock set by one also blocks the
// other.
bool DatabaseManager::authenticatePortalUser(const QString &username, const QString &password,
                                             UserRecord *user, QString *error) {
    return signIn(username, password, user, error, false);
}

// The checks run in a fixed order: account found, active, not locked, password right. *user is
// written only on success, and each refusal sets *error when the caller gave one.
bool DatabaseManager::signIn(const QString &username, const QString &password, UserRecord *user,
                             QString *error, bool makeCurrent) {
    QSqlDatabase db = database();
    QSqlQuery lookup(db);
    lookup.prepare(
        QStringLiteral("SELECT id, username, full_name, role, password_salt, password_hash, active, "
                       "COALESCE(failed_attempts, 0), COALESCE(locked_until, '') FROM users "
                       "WHERE username = ?"));
    lookup.addBindValue(username.trimmed());
    if (!lookup.exec() || !lookup.next()) {
        if (error) *error = QStringLiteral("Invalid username or password.");
        return false;
    }
    const int id = lookup.value(0).toInt();
    const QString storedUsername = lookup.value(1).toString();
    const QString fullName = lookup.value(2).toString();
    const QString role = lookup.value(3).toString();
    const QString salt = lookup.value(4).toString();
    const QString hash = lookup.value(5).toString();
    const int active = lookup.value(6).toInt();
    const int failedAttempts = lookup.value(7).toInt();
    const QString lockText = lookup.value(8).toString();
    // The row's values are copied out first because finish() discards them. It ends the read
    // before the same row is updated below.
    lookup.finish();

    // A NULL active column reads as 0 and so counts as disabled.
    if (active == 0) {
        if (error) *error = QStringLiteral("This user account has been disabled.");
        return false;
    }

    const QDateTime now = Clock::currentDateTimeUtc();
    if (!lockText.isEmpty()) {
        // The lockout branch below writes this text in the same ISO format. A lock that has run
        // out falls through to the password check, whose outcome then rewrites locked_until.
        const QDateTime lockEnd = QDateTime::fromString(lockText, Qt::ISODate);
        if (lockEnd.isValid() && lockEnd > now) {
            if (error)
                *error = QStringLiteral("Account temporarily locked after repeated failed attempts. "
                                        "Try again in %1 minute(s).")
                             .arg(remainingLockMinutes(now.secsTo(lockEnd)));
            // An attempt during the lock is logged but neither counted nor allowed to extend the
            // lock, and even the right password is refused.
            logAudit(QStringLiteral("AUTH_LOCKED_ATTEMPT"),
                     QStringLiteral("Blocked login attempt while locked for user %1").arg(storedUsername));
            return false;
        }
    }

    bool needsRewrite = false;
    // The plain password is at hand only during a sign-in, so this is where a hash flagged by
    // verifyPasswordHash can be replaced. If no new hash comes back, the old one stays and the
    // sign-in still succeeds.
    if (verifyPasswordHash(password, hash, salt, &needsRewrite)) {
        const QString upgraded =
            needsRewrite ? formatPasswordHash(password, QByteArray(), kPasswordHashIterations) : QString();
        QSqlQuery reset(db);
        if (!upgraded.isEmpty()) {
            reset.prepare(QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = '', "
                                         "password_salt = 'pbkdf2_v1', password_hash = ? WHERE id = ?"));
            reset.addBindValue(upgraded);
        } else {
            reset.prepare(
                QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = '' WHERE id = ?"));
        }
        reset.addBindValue(id);
        reset.exec();

        UserRecord signedIn;
        signedIn.id = id;
        signedIn.username = storedUsername;
        signedIn.fullName = fullName;
        signedIn.role = role;
        signedIn.active = true;
        if (user) *user = signedIn;

        // The sign-in entry names the user who signed in; a portal sign-in leaves the
        // desktop's own user in place afterwards.
        const UserRecord desktopUser = m_currentUser;
        m_currentUser = signedIn;
        logAudit(QStringLiteral("USER_LOGIN"),
                 QStringLiteral("Authenticated user %1 (%2)").arg(storedUsername, role));
        if (!makeCurrent) m_currentUser = desktopUser;
        return true;
    }

    // A stored count of 2 becomes 3 and the message offers 5 - 3 = 2 more attempts. A stored count
    // of 4 becomes 5 and locks the account, setting the count back to 0 so that five new attempts
    // are open once the lock ends.
    const int newCount = failedAttempts + 1;
    QSqlQuery count(db);
    if (newCount >= kMaxFailedAttempts) {
        const QString lockEnd = now.addSecs(kLockSeconds).toString(Qt::ISODate);
        count.prepare(QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = ? WHERE id = ?"));
        count.addBindValue(lockEnd);
        count.addBindValue(id);
        count.exec();
        if (error) *error = QStringLiteral("Too many failed login attempts. Account locked for 15 minutes.");
        logAudit(
            QStringLiteral("USER_LOCKOUT"),
            QStringLiteral("Locked account %1 for 15 minutes after 5 failed attempts").arg(storedUsername));
    } else {
        count.prepare(QStringLiteral("UPDATE users SET failed_attempts = ?, locked_until = '' WHERE id = ?"));
        count.addBindValue(newCount);
        count.addBindValue(id);
        count.exec();
        if (error)
            *error = QStringLiteral("Invalid username or password (%1 attempt(s) remaining before lockout).")
                         .arg(kMaxFailedAttempts - newCount);
        logAudit(QStringLiteral("AUTH_FAILED"), QStringLiteral("Failed password attempt #%1 for user %2")
                                                    .arg(QString::number(newCount), storedUsername));
    }
    return false;
}

// Also clears the failure count and any lock, so a locked-out user can sign in with the new
// password at once. Returns false when no row has this username.
bool DatabaseManager::changePassword(const QString &username, const QString &newPassword) {
    const QString hash = formatPasswordHash(newPassword, QByteArray(), kPasswordHashIterations);
    if (hash.isEmpty()) return false;
    QSqlQuery update(database());
    update.prepare(QStringLiteral("UPDATE users SET password_salt = 'pbkdf2_v1', password_hash = ?, "
                                  "failed_attempts = 0, locked_until = '' WHERE username = ?"));
    update.addBindValue(hash);
    update.addBindValue(textOrEmpty(username));
    if (!update.exec() || update.numRowsAffected() < 1) return false;
    logAudit(QStringLiteral("PASSWORD_CHANGED"),
             QStringLiteral("Password updated securely for user %1").arg(username));
    return true;
}

// Also returns true when this person already has an account. That account keeps its password,
// initialPassword goes unused, and accountUsername receives the existing login.
bool DatabaseManager::createUserAccount(const StaffRecord &staff, const QString &initialPassword,
                                        QString *accountUsername) {
    QString base = staff.network_username.trimmed().toLower();
    if (base.isEmpty()) {
        // Without a network username the login comes from the last word of the full name, so "Jane
        // Doe" gives "doe"; with no name at all it is the staff number.
        const QStringList words = staff.full_name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        base = words.isEmpty() ? staff.staff_no.toLower() : words.last().toLower();
    }
    if (base.isEmpty()) return false;

    QSqlDatabase db = database();
    QString username;
    {
        QSqlQuery existing(db);
        existing.prepare(QStringLiteral("SELECT id, full_name FROM users WHERE username = ?"));
        // The first pass tries the bare name and later ones append 2 to 999: "doe", "doe2",
        // "doe3". The search ends at the first name that is free or already this person's.
        for (int suffix = 1; suffix <= kMaxUsernameSuffix && username.isEmpty(); ++suffix) {
            const QString candidate = suffix == 1 ? base : base + QString::number(suffix);
            // exec() resets the positional bind index, so each pass binds the single placeholder
            // afresh on the one prepared statement.
            existing.addBindValue(candidate);
            if (!existing.exec()) return false;
            if (!existing.next()) {
                username = candidate;
            } else if (accountBelongsTo(existing.value(1).toString(), staff)) {
                if (accountUsername) *accountUsername = candidate;
                return true;
            }
            // Otherwise the name is someone else's login: never hand it to this person.
        }
    }
    // Reached with an empty name only when all 999 candidates belong to other people.
    if (username.isEmpty()) return false;

    const QString hash = formatPasswordHash(initialPassword, QByteArray(), kPasswordHashIterations);
    if (hash.isEmpty()) return false;

    QSqlQuery insert(db);
    // The role is fixed to Teacher, which resolveTeacherScope treats as restricted, so such a
    // login sees only learners within its scope.
    insert.prepare(
        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                       "active, failed_attempts, locked_until, created_at) "
                       "VALUES (?, ?, 'Teacher', 'pbkdf2_v1', ?, 1, 0, '', ?)"));
    insert.addBindValue(username);
    insert.addBindValue(textOrEmpty(staffDisplayName(staff)));
    insert.addBindValue(hash);
    insert.addBindValue(Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    if (!insert.exec()) return false;
    if (accountUsername) *accountUsername = username;
    return true;
}

// Disabled accounts count too. A closed database or a failed query also gives false, so false
// alone does not prove that the table is empty.
bool DatabaseManager::hasUsers() const {
    QSqlDatabase db = database();
    if (!db.isOpen()) return false;
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM users")) && query.next() &&
           query.value(0).toInt() > 0;
}

} // namespace quellora
