#include "core/accounts/UserStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/PasswordHash.h"
#include "core/staff/StaffStore.h"
#include "core/util/Clock.h"

#include <QStringList>

namespace quellora {

namespace {

constexpr int kMaxFailedAttempts = 5;
constexpr int kLockSeconds = 900;
// Bounds the search for a free username when the derived one belongs to someone else.
constexpr int kMaxUsernameSuffix = 999;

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

bool UserStore::deactivateStaffLogin(const StaffRecord &staff) {
    if (staff.id <= 0) return true;
    struct Account {
        QString username, fullName;
    };
    QList<Account> named;
    {
        // A school has few accounts; each that carries the member's name is then checked
        // against the binding, which needs the row still stored.
        SqlQuery accounts(m_db, QStringLiteral("SELECT username, full_name FROM users WHERE active <> 0"));
        if (!accounts.exec()) return false;
        while (accounts.next()) {
            const QString fullName = accounts.text("full_name");
            if (accountBelongsTo(fullName, staff)) named.append({accounts.text("username"), fullName});
        }
    }
    const TeacherScopeResolver binding(m_db);
    SqlQuery deactivate(m_db, QStringLiteral("UPDATE users SET active = 0 WHERE username = ?"));
    for (const Account &account : std::as_const(named)) {
        UserRecord user;
        user.username = account.username;
        user.fullName = account.fullName;
        if (binding.boundStaffId(user) != staff.id) continue;
        deactivate.add(account.username);
        if (!deactivate.exec()) return false;
    }
    return true;
}

std::optional<bool> UserStore::hasUsers() const {
    if (!m_db.isOpen()) return std::nullopt;
    SqlQuery query(m_db, QStringLiteral("SELECT COUNT(*) AS accounts FROM users"));
    if (!query.exec() || !query.next()) return std::nullopt;
    return query.integer("accounts") > 0;
}

std::optional<UserRecord> UserStore::findAccount(const QString &username) const {
    SqlQuery query(m_db, QStringLiteral("SELECT id, username, full_name, role, active FROM users "
                                        "WHERE username = ?"));
    query.add(username);
    if (!query.exec() || !query.next()) return std::nullopt;
    UserRecord account;
    account.id = query.integer("id");
    account.username = query.text("username");
    account.fullName = query.text("full_name");
    account.role = query.text("role");
    account.active = query.integer("active") != 0;
    return account;
}

} // namespace quellora
