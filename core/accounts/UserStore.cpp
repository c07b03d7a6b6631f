#include "core/accounts/UserStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Crypto.h"
#include "core/security/PasswordHash.h"
#include "core/staff/StaffStore.h"
#include "core/util/Clock.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QStringList>

namespace quellora {

namespace {

constexpr int kMaxFailedAttempts = 5;
constexpr int kLockSeconds = 900;
// Bounds the search for a free username when the derived one belongs to someone else.
constexpr int kMaxUsernameSuffix = 999;
constexpr int kMinPasswordLength = 8;

const QLatin1String kDefaultStaffPassword("plimbow804");

// A well-formed hash of the current strength that no password matches. Checking a typed
// password against it costs what checking a real account costs, so a refusal takes as long
// for a name that does not exist, is disabled or is locked as for a wrong password, and the
// time of a reply does not tell which account names exist.
const QString &decoyHash() {
    static const QString hash =
        QStringLiteral("pbkdf2_sha256$%1$%2$%3")
            .arg(QString::number(kPasswordHashIterations), QString(32, u'0'), QString(64, u'0'));
    return hash;
}

// How often each account's role or state was changed in this run. A role set and set back
// leaves the row as it was, yet the sessions made before the first change must stay ended;
// sessions do not outlive the run, so a count kept in memory is enough.
QMutex g_accountChangesLock;
QHash<int, quint64> g_accountChanges;

quint64 accountChanges(int id) {
    const QMutexLocker locker(&g_accountChangesLock);
    return g_accountChanges.value(id);
}

void countAccountChange(int id) {
    const QMutexLocker locker(&g_accountChangesLock);
    ++g_accountChanges[id];
}

void spendOneDerivation(const QString &password) {
    verifyPasswordHash(password, decoyHash(), QString());
}

int remainingLockMinutes(qint64 seconds) {
    if (seconds <= 60) return 1;
    return int((seconds + 59) / 60);
}

QString staffDisplayName(const StaffRecord &staff) {
    if (staff.assigned_class.isEmpty()) return staff.full_name;
    return QStringLiteral("%1 (%2)").arg(staff.full_name, staff.assigned_class);
}

// An account is this staff member's own when its full name is theirs, with or without the
// class that was appended when the account was made.
bool accountBelongsTo(const QString &accountFullName, const StaffRecord &staff) {
    const QString account = accountFullName.trimmed();
    const QString name = staff.full_name.trimmed();
    if (account.compare(name, Qt::CaseInsensitive) == 0) return true;
    return account.endsWith(QLatin1Char(')')) &&
           account.startsWith(name + QStringLiteral(" ("), Qt::CaseInsensitive);
}

struct StaffLogin {
    bool readable = false;
    QString own;  // the member's existing account, when there is one
    QString free; // else the first name nobody holds
};

// Walks the derived name and its numbered forms up to the first that is free or the member's
// own, so making a login and switching it off later reach the same account.
StaffLogin resolveStaffLogin(const QSqlDatabase &db, const StaffRecord &staff) {
    StaffLogin login;
    const QString base = StaffStore::loginNameFor(staff);
    if (base.isEmpty()) return login;
    SqlQuery existing(db, QStringLiteral("SELECT id, full_name FROM users WHERE username = ?"));
    for (int suffix = 1; suffix <= kMaxUsernameSuffix; ++suffix) {
        const QString candidate = suffix == 1 ? base : base + QString::number(suffix);
        existing.add(candidate);
        if (!existing.exec()) return login;
        if (!existing.next()) {
            login.free = candidate;
            break;
        }
        if (accountBelongsTo(existing.text("full_name"), staff)) {
            login.own = candidate;
            break;
        }
        // Otherwise the name is someone else's login: never hand it to this person.
    }
    login.readable = true;
    return login;
}

} // namespace

QString UserStore::defaultStaffPassword() const {
    const QString stored =
        settings().secretValue(QStringLiteral("default_staff_password"), kDefaultStaffPassword);
    // An emptied setting, or one encrypted on another workstation, must never hand out
    // accounts without a password.
    return stored.isEmpty() ? QString(kDefaultStaffPassword) : stored;
}

bool UserStore::signIn(const QString &username, const QString &password, UserRecord *user, QString *error) {
    return checkPassword(username, password, Place::Desk, 0, user, error);
}

bool UserStore::signInFromPortal(const QString &username, const QString &password, int attempt,
                                 UserRecord *user, QString *error) {
    return checkPassword(username, password, Place::Portal, attempt, user, error);
}

QString UserStore::accountsUnreadText() {
    return QStringLiteral("The user accounts could not be read. Please try again.");
}

bool UserStore::checkPassword(const QString &username, const QString &password, Place place,
                              int portalAttempt, UserRecord *user, QString *error) {
    const QString unknown = QStringLiteral("Invalid username or password.");
    SqlQuery lookup(m_db,
                    QStringLiteral("SELECT id, username, full_name, role, password_salt, password_hash, "
                                   "active, COALESCE(failed_attempts, 0) AS failed_attempts, "
                                   "COALESCE(locked_until, '') AS locked_until FROM users "
                                   "WHERE username = ?"));
    lookup.add(username.trimmed());
    const bool ran = lookup.exec();
    if (!ran || !lookup.next()) {
        spendOneDerivation(password);
        return refuse(error, ran && !lookup.failed() ? unknown : accountsUnreadText());
    }
    const int id = lookup.integer("id");
    const QString storedUsername = lookup.text("username");
    const QString fullName = lookup.text("full_name");
    const QString role = lookup.text("role");
    const QString salt = lookup.text("password_salt");
    const QString hash = lookup.text("password_hash");
    const int active = lookup.integer("active");
    const int failedAttempts = lookup.integer("failed_attempts");
    const QString lockText = lookup.text("locked_until");
    lookup.finish();

    if (active == 0) {
        spendOneDerivation(password);
        return refuse(error, QStringLiteral("This user account has been disabled."));
    }

    const QDateTime now = Clock::currentDateTimeUtc();
    if (!lockText.isEmpty()) {
        const QDateTime lockEnd = QDateTime::fromString(lockText, Qt::ISODate);
        if (lockEnd.isValid() && lockEnd > now) {
            spendOneDerivation(password);
            audit().append(
                QStringLiteral("AUTH_LOCKED_ATTEMPT"),
                QStringLiteral("Blocked login attempt while locked for user %1").arg(storedUsername));
            if (place == Place::Portal) return refuse(error, unknown);
            return refuse(error, QStringLiteral("Account temporarily locked after repeated failed attempts. "
                                                "Try again in %1 minute(s).")
                                     .arg(remainingLockMinutes(now.secsTo(lockEnd))));
        }
    }

    bool needsRewrite = false;
    const bool verified = verifyPasswordHash(password, hash, salt, &needsRewrite);
    // The password just matched the stored hash, so comparing it with the default staff
    // password tells whether the hash is still the default's, without a second derivation.
    const bool onDefaultPassword =
        verified && constantTimeEquals(password.toUtf8(), defaultStaffPassword().toUtf8());
    if (onDefaultPassword && place == Place::Portal) {
        // Everybody who has read the default can type it: such an account gets no session until
        // its owner has chosen a password at the desk. The password was right, so this is no
        // failed attempt either.
        if (user) {
            UserRecord waiting;
            waiting.id = id;
            waiting.username = storedUsername;
            waiting.fullName = fullName;
            waiting.role = role;
            waiting.mustChoosePassword = true;
            *user = waiting;
        }
        return refuse(error, QStringLiteral("Choose your own password at the school's computer first."));
    }
    // The counter and its audit entry are one change: a file too busy for the entry must not
    // count the attempt either, or the lockout would run ahead of its own trail.
    TransactionGuard transaction(m_db);
    if (verified) {
        const QString upgraded =
            needsRewrite ? formatPasswordHash(password, QByteArray(), kPasswordHashIterations) : QString();
        SqlQuery reset(m_db,
                       upgraded.isEmpty()
                           ? QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = '' "
                                            "WHERE id = ?")
                           : QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = '', "
                                            "password_salt = 'pbkdf2_v1', password_hash = ? WHERE id = ?"));
        if (!upgraded.isEmpty()) reset.add(upgraded);
        reset.add(id);
        // An account row that refuses the reset still signs in: the password was right.
        reset.exec();

        UserRecord signedIn;
        signedIn.id = id;
        signedIn.username = storedUsername;
        signedIn.fullName = fullName;
        signedIn.role = role;
        signedIn.active = true;
        signedIn.mustChoosePassword = onDefaultPassword;
        if (user) *user = signedIn;

        // The sign-in entry names the user who signed in, whoever else is at the desk.
        AuditTrail(m_db, storedUsername)
            .append(QStringLiteral("USER_LOGIN"),
                    QStringLiteral("Authenticated user %1 (%2)").arg(storedUsername, role));
        transaction.commit();
        return true;
    }

    if (place == Place::Portal) {
        // The portal counts its own failures: a phone on the LAN must never lock anyone out at
        // the desk, nor learn from the reply that the name exists.
        if (audit().append(QStringLiteral("AUTH_FAILED"),
                           QStringLiteral("Failed password attempt #%1 for user %2")
                               .arg(QString::number(portalAttempt), storedUsername)))
            transaction.commit();
        return refuse(error, unknown);
    }

    const int newCount = failedAttempts + 1;
    const bool lockNow = newCount >= kMaxFailedAttempts;
    SqlQuery count(m_db, lockNow ? QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = ? "
                                                  "WHERE id = ?")
                                 : QStringLiteral("UPDATE users SET failed_attempts = ?, locked_until = '' "
                                                  "WHERE id = ?"));
    count.add(lockNow ? QVariant(now.addSecs(kLockSeconds).toString(Qt::ISODate)) : QVariant(newCount))
        .add(id);
    if (count.exec()) {
        if (lockNow)
            audit().append(QStringLiteral("USER_LOCKOUT"),
                           QStringLiteral("Locked account %1 for 15 minutes after 5 failed attempts")
                               .arg(storedUsername));
        else
            audit().append(QStringLiteral("AUTH_FAILED"),
                           QStringLiteral("Failed password attempt #%1 for user %2")
                               .arg(QString::number(newCount), storedUsername));
        transaction.commit();
    }
    if (lockNow)
        return refuse(error,
                      QStringLiteral("Too many failed login attempts. Account locked for 15 minutes."));
    return refuse(error,
                  QStringLiteral("Invalid username or password (%1 attempt(s) remaining before lockout).")
                      .arg(kMaxFailedAttempts - newCount));
}

bool UserStore::changePassword(const QString &username, const QString &newPassword) {
    const QString hash = formatPasswordHash(newPassword, QByteArray(), kPasswordHashIterations);
    if (hash.isEmpty()) return false;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return false;
    SqlQuery update(m_db, QStringLiteral("UPDATE users SET password_salt = 'pbkdf2_v1', password_hash = ?, "
                                         "failed_attempts = 0, locked_until = '' WHERE username = ?"));
    update.add(hash).add(textOrEmpty(username));
    if (!update.exec() || update.rowsAffected() < 1) return false;
    return audit().append(QStringLiteral("PASSWORD_CHANGED"),
                          QStringLiteral("Password updated securely for user %1").arg(username)) &&
           transaction.commit();
}

QString UserStore::passwordRuleBreach(const QString &newPassword) const {
    if (newPassword.size() < kMinPasswordLength)
        return QStringLiteral("The new password must be at least %1 characters long.")
            .arg(kMinPasswordLength);
    if (newPassword == defaultStaffPassword())
        return QStringLiteral("The new password cannot be the default staff password.");
    return {};
}

bool UserStore::changeOwnPassword(const QString &currentPassword, const QString &newPassword,
                                  QString *error) {
    if (m_actor.id <= 0 || m_actor.username.isEmpty())
        return refuse(error, QStringLiteral("Sign in first to change your password."));
    SqlQuery lookup(m_db, QStringLiteral("SELECT password_salt, password_hash, active FROM users "
                                         "WHERE username = ?"));
    lookup.add(m_actor.username);
    if (!lookup.exec() || !lookup.next())
        return refuse(error, QStringLiteral("Your user account could not be read."));
    const QString salt = lookup.text("password_salt");
    const QString hash = lookup.text("password_hash");
    const bool active = lookup.integer("active") != 0;
    lookup.finish();
    if (!active) return refuse(error, QStringLiteral("This user account has been disabled."));
    if (!verifyPasswordHash(currentPassword, hash, salt))
        return refuse(error, QStringLiteral("The current password is not correct."));
    const QString breach = passwordRuleBreach(newPassword);
    if (!breach.isEmpty()) return refuse(error, breach);
    if (!changePassword(m_actor.username, newPassword))
        return refuse(error, QStringLiteral("The new password could not be saved."));
    return true;
}

bool UserStore::admitAccountChange(const QString &username, UserRecord *target, QString *error) const {
    if (!AccessPolicy::isPrincipalOrAdmin(m_actor.role))
        return refuse(error, AccessPolicy::accountsRefusal(m_actor.role));
    const std::optional<UserRecord> account = findAccount(username);
    if (!account) return refuse(error, QStringLiteral("No user account named %1 was found.").arg(username));
    if (account->username == m_actor.username)
        return refuse(error, QStringLiteral("You cannot change your own account here: use File → Change "
                                            "Password… for your password."));
    *target = *account;
    return true;
}

bool UserStore::anotherHeadRemains(int exceptId, QString *error) const {
    SqlQuery heads(m_db, QStringLiteral("SELECT id, role FROM users WHERE active <> 0 AND id <> ?"));
    heads.add(exceptId);
    if (!heads.exec()) return refuse(error, QStringLiteral("The user accounts could not be read."));
    while (heads.next())
        if (AccessPolicy::isPrincipalOrAdmin(heads.text("role"))) return true;
    return refuse(error,
                  QStringLiteral("The school must keep at least one active principal or administrator: "
                                 "this account is the last one."));
}

std::optional<QList<AccountRecord>> UserStore::fetchAccounts(QString *error) const {
    if (!AccessPolicy::isPrincipalOrAdmin(m_actor.role)) {
        refuse(error, AccessPolicy::accountsRefusal(m_actor.role));
        return std::nullopt;
    }
    SqlQuery query(m_db, QStringLiteral("SELECT username, full_name, role, active, "
                                        "COALESCE(locked_until, '') AS locked_until FROM users "
                                        "ORDER BY username"));
    if (!query.exec()) {
        refuse(error, QStringLiteral("The user accounts could not be read."));
        return std::nullopt;
    }
    const QDateTime now = Clock::currentDateTimeUtc();
    QList<AccountRecord> accounts;
    while (query.next()) {
        AccountRecord account;
        account.username = query.text("username");
        account.fullName = query.text("full_name");
        account.role = query.text("role");
        account.active = query.integer("active") != 0;
        const QDateTime lockEnd = QDateTime::fromString(query.text("locked_until"), Qt::ISODate);
        account.locked = lockEnd.isValid() && lockEnd > now;
        accounts.append(account);
    }
    // A read that stopped part-way is no shorter list of accounts.
    if (query.failed()) {
        refuse(error, QStringLiteral("The user accounts could not be read."));
        return std::nullopt;
    }
    return accounts;
}

bool UserStore::setAccountPassword(const QString &username, const QString &newPassword, QString *error) {
    UserRecord target;
    if (!admitAccountChange(username, &target, error)) return false;
    const QString breach = passwordRuleBreach(newPassword);
    if (!breach.isEmpty()) return refuse(error, breach);
    if (!changePassword(target.username, newPassword))
        return refuse(error, QStringLiteral("The new password could not be saved."));
    return true;
}

bool UserStore::setAccountRole(const QString &username, const QString &role, QString *error) {
    UserRecord target;
    if (!admitAccountChange(username, &target, error)) return false;
    if (!AccessPolicy::isAssignableRole(role))
        return refuse(error, QStringLiteral("Choose one of the roles: %1.")
                                 .arg(AccessPolicy::assignableRoles().join(QStringLiteral(", "))));
    if (target.role == role) return true;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, QStringLiteral("The role could not be saved."));
    // Checked inside the transaction, so two principals demoting each other at once cannot
    // both pass the check.
    if (target.active && AccessPolicy::isPrincipalOrAdmin(target.role) &&
        !AccessPolicy::isPrincipalOrAdmin(role)) {
        if (!anotherHeadRemains(target.id, error)) return false;
    }
    SqlQuery update(m_db, QStringLiteral("UPDATE users SET role = ? WHERE id = ?"));
    update.add(role).add(target.id);
    if (!update.exec() || update.rowsAffected() < 1 ||
        !audit().append(QStringLiteral("USER_ROLE_CHANGED"),
                        QStringLiteral("Role of user %1 changed from %2 to %3")
                            .arg(target.username, target.role, role)) ||
        !transaction.commit())
        return refuse(error, QStringLiteral("The role could not be saved."));
    countAccountChange(target.id);
    return true;
}

bool UserStore::setAccountActive(const QString &username, bool active, QString *error) {
    UserRecord target;
    if (!admitAccountChange(username, &target, error)) return false;
    return writeAccountActive(target, active, error);
}

bool UserStore::writeAccountActive(const UserRecord &target, bool active, QString *error) {
    if (target.active == active) return true;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, QStringLiteral("The account could not be changed."));
    if (!active && AccessPolicy::isPrincipalOrAdmin(target.role) && !anotherHeadRemains(target.id, error))
        return false;
    SqlQuery update(m_db, QStringLiteral("UPDATE users SET active = ? WHERE id = ?"));
    update.add(active ? 1 : 0).add(target.id);
    if (!update.exec() || update.rowsAffected() < 1 ||
        !audit().append(
            active ? QStringLiteral("USER_ENABLED") : QStringLiteral("USER_DISABLED"),
            (active ? QStringLiteral("Enabled user account %1") : QStringLiteral("Disabled user account %1"))
                .arg(target.username)) ||
        !transaction.commit())
        return refuse(error, QStringLiteral("The account could not be changed."));
    countAccountChange(target.id);
    return true;
}

bool UserStore::unlockAccount(const QString &username, QString *error) {
    UserRecord target;
    if (!admitAccountChange(username, &target, error)) return false;
    TransactionGuard transaction(m_db);
    SqlQuery update(m_db,
                    QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = '' WHERE id = ?"));
    update.add(target.id);
    if (!transaction.isOpen() || !update.exec() || update.rowsAffected() < 1 ||
        !audit().append(QStringLiteral("USER_UNLOCKED"),
                        QStringLiteral("Lifted the sign-in lock of user %1").arg(target.username)) ||
        !transaction.commit())
        return refuse(error, QStringLiteral("The lock could not be lifted."));
    return true;
}

bool UserStore::createUserAccount(const StaffRecord &staff, const QString &initialPassword,
                                  QString *accountUsername) {
    const StaffLogin login = resolveStaffLogin(m_db, staff);
    if (!login.readable) return false;
    QString username = login.own;
    if (username.isEmpty()) {
        username = login.free;
        if (username.isEmpty()) return false;

        const QString hash = formatPasswordHash(initialPassword, QByteArray(), kPasswordHashIterations);
        if (hash.isEmpty()) return false;

        SqlQuery insert(m_db,
                        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                       "password_hash, active, failed_attempts, locked_until, created_at) "
                                       "VALUES (?, ?, 'Teacher', 'pbkdf2_v1', ?, 1, 0, '', ?)"));
        insert.add(username).add(textOrEmpty(staffDisplayName(staff))).add(hash);
        insert.add(Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        if (!insert.exec()) return false;
    }
    if (accountUsername) *accountUsername = username;
    // A login found under another name than the row's (a number added because the name was
    // taken, or a row that named none) is written back: left alone, the row and the account
    // drift apart and the member's removal could not find the account to switch off.
    if (staff.id > 0 && username != staff.network_username.trimmed().toLower()) {
        SqlQuery name(m_db, QStringLiteral("UPDATE staff SET network_username = ? WHERE id = ?"));
        name.add(username).add(staff.id);
        name.exec();
    }
    return true;
}

std::optional<QList<UserRecord>> UserStore::staffLogins(const StaffRecord &member, QString *error) const {
    if (member.id <= 0) return QList<UserRecord>{};
    const QString ownName = member.network_username.trimmed().toLower();
    QList<UserRecord> named;
    {
        // A school has few accounts; each that carries the member's name is then checked
        // against the binding, which needs the row still stored.
        SqlQuery accounts(m_db, QStringLiteral("SELECT id, username, full_name, role, active FROM users "
                                               "WHERE active <> 0 ORDER BY username"));
        if (!accounts.exec()) {
            refuse(error, accountsUnreadText());
            return std::nullopt;
        }
        while (accounts.next()) {
            UserRecord account;
            account.id = accounts.integer("id");
            account.username = accounts.text("username");
            account.fullName = accounts.text("full_name");
            account.role = accounts.text("role");
            account.active = true;
            // Another person's account is never the member's, whatever an older row names.
            if (accountBelongsTo(account.fullName, member)) named.append(account);
        }
        if (accounts.failed()) {
            refuse(error, accountsUnreadText());
            return std::nullopt;
        }
    }
    const TeacherScopeResolver binding(m_db);
    QList<UserRecord> own;
    for (const UserRecord &account : std::as_const(named))
        if (account.username == ownName || binding.boundStaffId(account) == member.id) own.append(account);
    return own;
}

std::optional<StaffLoginFate> UserStore::staffLoginFate(const StaffRecord &member, QString *error) const {
    const std::optional<QList<UserRecord>> logins = staffLogins(member, error);
    if (!logins) return std::nullopt;
    StaffLoginFate fate;
    for (const UserRecord &account : *logins)
        (AccessPolicy::isPrincipalOrAdmin(account.role) ? fate.keptAsHeads : fate.switchedOff)
            .append(account.username);
    return fate;
}

bool UserStore::deactivateStaffLogin(const StaffRecord &member, StaffLoginFate *fate, QString *error) {
    const std::optional<QList<UserRecord>> logins = staffLogins(member, error);
    if (!logins) return false;
    StaffLoginFate done;
    for (const UserRecord &account : *logins) {
        if (AccessPolicy::isPrincipalOrAdmin(account.role)) {
            done.keptAsHeads.append(account.username);
            continue;
        }
        if (!writeAccountActive(account, false, error)) return false;
        done.switchedOff.append(account.username);
    }
    if (fate) *fate = done;
    return true;
}

std::optional<bool> UserStore::hasUsers() const {
    if (!m_db.isOpen()) return std::nullopt;
    SqlQuery query(m_db, QStringLiteral("SELECT COUNT(*) AS accounts FROM users"));
    if (!query.exec() || !query.next()) return std::nullopt;
    return query.integer("accounts") > 0;
}

std::optional<UserRecord> UserStore::findAccount(const QString &username, QString *credentialStamp,
                                                 QString *readError) const {
    SqlQuery query(m_db, QStringLiteral("SELECT id, username, full_name, role, active, password_hash "
                                        "FROM users WHERE username = ?"));
    query.add(username);
    if (!query.exec(readError)) return std::nullopt;
    if (!query.next()) {
        if (query.failed() && readError && readError->isEmpty()) *readError = accountsUnreadText();
        return std::nullopt;
    }
    UserRecord account;
    account.id = query.integer("id");
    account.username = query.text("username");
    account.fullName = query.text("full_name");
    account.role = query.text("role");
    account.active = query.integer("active") != 0;
    if (credentialStamp) {
        const QByteArray changes = query.text("password_hash").toUtf8() + QByteArrayLiteral("|") +
                                   QByteArray::number(accountChanges(account.id));
        *credentialStamp = QString::fromLatin1(
            QCryptographicHash::hash(changes, QCryptographicHash::Sha256).toHex().left(16));
    }
    return account;
}

} // namespace quellora
