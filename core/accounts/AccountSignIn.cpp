#include "core/accounts/UserStore.h"

#include "core/accounts/UserStoreRows.h"

#include "core/accounts/ActingUser.h"
#include "core/accounts/PortalLocks.h"
#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/demo/DemoSeed.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Crypto.h"
#include "core/security/PasswordHash.h"
#include "core/security/PasswordQuality.h"
#include "core/staff/StaffStore.h"
#include "core/util/Clock.h"

#include <QCryptographicHash>
#include <QSet>
#include <QStringList>

namespace quellora {

namespace {

constexpr int kMaxFailedAttempts = 5;
constexpr int kLockSeconds = 900;
constexpr int kMinPasswordLength = 8;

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

// The entries of a lock, the desk's and the portal's alike.
bool enterLockout(const QSqlDatabase &db, const QString &username) {
    return AuditTrail(db, username)
        .append(QStringLiteral("USER_LOCKOUT"),
                QStringLiteral("Locked account %1 for 15 minutes after 5 failed attempts").arg(username));
}

bool enterLockedAttempt(const QSqlDatabase &db, const QString &username) {
    return AuditTrail(db, username)
        .append(QStringLiteral("AUTH_LOCKED_ATTEMPT"),
                QStringLiteral("Blocked login attempt while locked for user %1").arg(username));
}

void spendOneDerivation(const QString &password) {
    verifyPasswordHash(password, decoyHash(), QString());
}

// How many accounts a typed name names but for case and the way an accent was typed.
Fetched<int> accountsNamedAlike(const QSqlDatabase &db, const QString &username) {
    SqlQuery rows(db, QStringLiteral("SELECT username FROM users WHERE %1")
                          .arg(alikeRows(QStringLiteral("users"), QStringLiteral("username"))));
    rows.add(canonicalUsername(username));
    if (!rows.exec()) return Fetched<int>::failed(rows.failure());
    int alike = 0;
    while (rows.next())
        if (sameUsername(rows.text("username"), username)) ++alike;
    if (rows.failed()) return Fetched<int>::failed(rows.failure());
    return Fetched<int>::rows(alike);
}

} // namespace

Fetched<std::optional<UserRecord>> UserStore::signInAccount(const QString &username,
                                                            QString *credentialStamp) const {
    using Read = Fetched<std::optional<UserRecord>>;
    // The account typed is found as every account is, whatever the case it was typed in.
    const Read found = findAccount(username, credentialStamp);
    if (!found.ok() || !found.value() || found.value()->username == canonicalUsername(username)) return found;
    // Typed in a case neither of two accounts alike but for case is spelt in, it names neither:
    // a password tried on the older would count against a person who never typed it.
    const Fetched<int> alike = accountsNamedAlike(m_db, username);
    if (!alike.ok()) return Read::failed(alike.failure());
    return alike.value() > 1 ? Read::rows(std::nullopt) : found;
}

void UserStore::spendPasswordCheck(const QString &password) {
    spendOneDerivation(password);
}

bool UserStore::signIn(const QString &username, const QString &password, UserRecord *user, QString *error) {
    return checkPassword(username, password, Place::Desk, 0, user, error);
}

bool UserStore::signInFromPortal(const QString &username, const QString &password, int attempt,
                                 UserRecord *user, QString *error) {
    return checkPassword(username, password, Place::Portal, attempt, user, error);
}

QString UserStore::noOwnPasswordText() {
    return QStringLiteral(
        "This account has no password of its own yet. Ask the principal or an administrator "
        "to set its first password (File \u2192 User Accounts\u2026); nothing was counted "
        "against it.");
}

QString UserStore::signInUnrecordedText() {
    return QStringLiteral("The sign-in could not be entered in the audit trail, so nobody was signed in. "
                          "Please try again.");
}

Fetched<std::optional<UserStore::Credentials>> UserStore::readCredentials(const QString &username) const {
    using Read = Fetched<std::optional<Credentials>>;
    const Fetched<std::optional<UserRecord>> found = signInAccount(username);
    if (!found.ok()) return Read::failed(found.failure());
    if (!found.value()) return Read::rows(std::nullopt);
    SqlQuery lookup(
        m_db, QStringLiteral("SELECT id, username, full_name, role, password_salt, password_hash, active, "
                             "must_choose_password, COALESCE(failed_attempts, 0) AS failed_attempts, "
                             "COALESCE(locked_until, '') AS locked_until, lock_stamped_by FROM users "
                             "WHERE id = ?"));
    lookup.add(found.value()->id);
    if (!lookup.exec()) return Read::failed(lookup.failure());
    if (!lookup.next()) return lookup.failed() ? Read::failed(lookup.failure()) : Read::rows(std::nullopt);
    Credentials account;
    account.id = lookup.integer("id");
    account.username = lookup.text("username");
    account.fullName = lookup.text("full_name");
    account.role = lookup.text("role");
    account.salt = lookup.text("password_salt");
    account.hash = lookup.text("password_hash");
    account.active = lookup.flag("active");
    account.mustChoosePassword = lookup.flag("must_choose_password");
    account.failedAttempts = lookup.integer("failed_attempts");
    account.lockedUntil = lookup.text("locked_until");
    account.lockStampedBy = lookup.text("lock_stamped_by");
    return Read::rows(std::move(account));
}

QString UserStore::lockRefusal(const Credentials &account, Place place) {
    if (account.lockedUntil.isEmpty()) return {};
    // Judged as the portal's locks are: a desk whose clock runs ahead neither lifts nor wipes
    // what another desk locked, and one whose clock runs behind holds it no longer than its time.
    const qint64 left =
        PortalLocks::lockLeft(deskLockKey(account.id), account.lockedUntil, account.lockStampedBy);
    if (left <= 0) return {};
    enterLockedAttempt(m_db, account.username);
    if (place == Place::Portal) return QStringLiteral("Invalid username or password.");
    return QStringLiteral(
               "Account temporarily locked after repeated failed attempts. Try again in %1 minute(s).")
        .arg(PortalLocks::minutesOf(left));
}

bool UserStore::passwordMatches(const Credentials &account, const QString &password,
                                const QString &defaultPassword, bool *needsRewrite, bool *onDefault) const {
    *needsRewrite = false;
    *onDefault = false;
    // An account not yet given a password costs what any other check costs.
    if (account.hash.isEmpty()) {
        spendOneDerivation(password);
        return false;
    }
    if (!verifyPasswordHash(password, account.hash, account.salt, needsRewrite)) return false;
    // The default staff password is in the program and the same in every school: an account
    // still on it (a login made before it stopped signing anyone in) was never given a
    // password of its own, and whoever typed it first would own it.
    *onDefault = constantTimeEquals(password.toUtf8(), defaultPassword.toUtf8());
    // A head still on it (a school registered before registration refused it) is the one
    // account that can give every other its first password: refused, the school would have
    // nobody left who can sign in. It is let in at the desk to choose its own first.
    return !*onDefault || AccessPolicy::isPrincipalOrAdmin(account.role);
}

int UserStore::countWrongPassword(const Credentials &account, Place place, int portalAttempt) {
    // Whoever is signed in at the desk, the attempt was made on the account typed.
    AuditTrail trail(m_db, account.username);
    // The counter and its audit entry are one change: a file too busy for the entry must not
    // count the attempt either, or the lockout would run ahead of its own trail.
    TransactionGuard transaction(m_db);
    if (place == Place::Portal) {
        // The portal counts its own failures: a phone on the LAN must never lock anyone out at
        // the desk, nor learn from the reply that the name exists.
        if (trail.append(QStringLiteral("AUTH_FAILED"),
                         QStringLiteral("Failed password attempt #%1 for user %2")
                             .arg(QString::number(portalAttempt), account.username)))
            transaction.commit();
        return kMaxFailedAttempts;
    }
    const QDateTime now = Clock::currentDateTimeUtc();
    const int newCount = account.failedAttempts + 1;
    const bool lockNow = newCount >= kMaxFailedAttempts;
    SqlQuery count(m_db, lockNow ? QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = ?, "
                                                  "lock_stamped_by = ? WHERE id = ?")
                                 : QStringLiteral("UPDATE users SET failed_attempts = ?, locked_until = '' "
                                                  "WHERE id = ?"));
    if (lockNow)
        count.add(now.addSecs(kLockSeconds).toString(Qt::ISODate)).add(PortalLocks::thisDesk());
    else
        count.add(newCount);
    count.add(account.id);
    if (count.exec()) {
        const bool entered = lockNow ? enterLockout(m_db, account.username)
                                     : trail.append(QStringLiteral("AUTH_FAILED"),
                                                    QStringLiteral("Failed password attempt #%1 for user %2")
                                                        .arg(QString::number(newCount), account.username));
        if (entered) transaction.commit();
    }
    return lockNow ? 0 : kMaxFailedAttempts - newCount;
}

QString UserStore::admitPassword(const Credentials &account, const QString &password, Place place,
                                 int portalAttempt, bool *needsRewrite, bool *onDefault,
                                 const std::function<QString(int remaining)> &wrongText) {
    const QString locked = lockRefusal(account, place);
    if (!locked.isEmpty()) {
        spendOneDerivation(password);
        return locked;
    }
    // Without the default staff password no password can be told apart from it: nothing is
    // counted against the account.
    const Fetched<QString> defaultPassword = defaultStaffPassword();
    if (!defaultPassword.ok()) {
        spendOneDerivation(password);
        return defaultPassword.why();
    }
    if (passwordMatches(account, password, defaultPassword.value(), needsRewrite, onDefault)) return {};
    // A login an earlier version made on the default staff password, typed with it: its person
    // did nothing wrong, so nothing is counted and the account stays as it is, waiting for the
    // first password a head gives it. Only the desk says so; to a phone it reads as any refusal,
    // so the portal does not tell which names are still on the published password.
    if (*onDefault && place == Place::Desk) return noOwnPasswordText();
    const int remaining = countWrongPassword(account, place, portalAttempt);
    if (remaining == 0 && place == Place::Desk)
        return QStringLiteral("Too many failed login attempts. Account locked for 15 minutes.");
    return wrongText(remaining);
}

bool UserStore::checkPassword(const QString &username, const QString &password, Place place,
                              int portalAttempt, UserRecord *user, QString *error) {
    // What a password check writes is the account's typed, not the desk's signed-in user's: a
    // desk whose own account was switched off still lets the next person sign in.
    const ActingUserScope forTheAccountTyped{UserRecord()};
    const QString unknown = QStringLiteral("Invalid username or password.");
    const Fetched<std::optional<Credentials>> read = readCredentials(username.trimmed());
    // Accounts that could not be read are no wrong answer: nothing is counted against anyone.
    const std::optional<Credentials> account = read.ok() ? read.value() : std::nullopt;
    if (!account) {
        spendOneDerivation(password);
        return refuse(error, read.ok() ? unknown : accountsUnreadText());
    }
    bool needsRewrite = false;
    bool onDefault = false;
    const QString refusal = admitPassword(*account, password, place, portalAttempt, &needsRewrite, &onDefault,
                                          [place, &unknown](int remaining) {
                                              if (place == Place::Portal) return unknown;
                                              return QStringLiteral("Invalid username or password (%1 "
                                                                    "attempt(s) remaining before lockout).")
                                                  .arg(remaining);
                                          });
    if (!refusal.isEmpty()) return refuse(error, refusal);
    // Only the right password may learn that the account is switched off, and at the desk the
    // owner of a login joined to another learns which login is theirs.
    if (!account->active) {
        const Fetched<QString> joined =
            place == Place::Desk ? loginJoinedTo(account->id) : Fetched<QString>::rows(QString());
        if (joined.ok() && !joined.value().isEmpty()) return refuse(error, joinedLoginText(joined.value()));
        return refuse(error, QStringLiteral("This user account has been disabled."));
    }

    UserRecord signedIn;
    signedIn.id = account->id;
    signedIn.username = account->username;
    signedIn.fullName = account->fullName;
    signedIn.role = account->role;
    signedIn.active = true;
    // A head on the default staff password has none of its own yet, as one a head set.
    signedIn.mustChoosePassword = account->mustChoosePassword || onDefault;
    if (signedIn.mustChoosePassword && place == Place::Portal) {
        // Whoever set the password knows it: the account gets no session until its owner has
        // chosen their own at the desk. The password was right, so this is no failed attempt.
        if (user) *user = signedIn;
        return refuse(error, QStringLiteral("Choose your own password at the school's computer first."));
    }

    TransactionGuard transaction(m_db);
    const QString upgraded =
        needsRewrite ? formatPasswordHash(password, QByteArray(), kPasswordHashIterations) : QString();
    SqlQuery reset(m_db, upgraded.isEmpty()
                             ? QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = '' "
                                              "WHERE id = ?")
                             : QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = '', "
                                              "password_salt = 'pbkdf2_v1', password_hash = ? WHERE id = ?"));
    if (!upgraded.isEmpty()) reset.add(upgraded);
    reset.add(account->id);
    // An account row that refuses the reset still signs in: the password was right.
    reset.exec();
    // At the desk the password is only the first step: the sign-in is entered once someone is
    // signed in (recordSignIn), not for a consent asked or a password change left unfinished.
    // A phone's sign-in that cannot be entered is no sign-in, as no write of its is.
    if (place == Place::Portal && (!recordSignIn(signedIn) || !transaction.commit()))
        return refuse(error, signInUnrecordedText());
    if (user) *user = signedIn;
    transaction.commit();
    return true;
}

bool UserStore::recordPortalLock(const QString &username, bool lockedNow) {
    const ActingUserScope forTheAccountTyped{UserRecord()};
    // A name no account has locks nothing anyone could lift: it is not entered.
    const Fetched<std::optional<Credentials>> read = readCredentials(username.trimmed());
    if (!read.ok() || !read.value()) return false;
    const QString &name = read.value()->username;
    return lockedNow ? enterLockout(m_db, name) : enterLockedAttempt(m_db, name);
}

bool UserStore::recordSignIn(const UserRecord &user) {
    // The sign-in entry names the user who signed in, whoever else is at the desk.
    const ActingUserScope signingIn(user);
    return AuditTrail(m_db, user.username)
        .append(QStringLiteral("USER_LOGIN"),
                QStringLiteral("Authenticated user %1 (%2)").arg(user.username, user.role));
}

bool UserStore::storePassword(const QString &username, const QString &newPassword, bool ownersOwn) {
    const QString hash = formatPasswordHash(newPassword, QByteArray(), kPasswordHashIterations);
    if (hash.isEmpty()) return false;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return false;
    SqlQuery update(m_db, QStringLiteral("UPDATE users SET password_salt = 'pbkdf2_v1', password_hash = ?, "
                                         "must_choose_password = ?, failed_attempts = 0, locked_until = '' "
                                         "WHERE username = ?"));
    update.add(hash).add(ownersOwn ? 0 : 1).add(textOrEmpty(username));
    if (!update.exec() || update.rowsAffected() < 1) return false;
    return audit().append(QStringLiteral("PASSWORD_CHANGED"),
                          QStringLiteral("Password updated securely for user %1").arg(username)) &&
           transaction.commit();
}

bool UserStore::changePassword(const QString &username, const QString &newPassword) {
    // Anyone's password: a head's change, as the file holds the head now.
    TransactionGuard transaction(m_db);
    return transaction.isOpen() && checkActingHead(nullptr) && storePassword(username, newPassword, false) &&
           transaction.commit();
}

QString UserStore::passwordRuleBreach(const QString &newPassword, const QString &username) const {
    const QString breach = lengthOrDefaultBreach(newPassword);
    if (!breach.isEmpty()) return breach;
    // The passwords tried first by anyone guessing, whoever chose it.
    return commonPasswordBreach(newPassword, username);
}

QString UserStore::lengthOrDefaultBreach(const QString &newPassword) const {
    if (newPassword.size() < kMinPasswordLength)
        return QStringLiteral("The new password must be at least %1 characters long.")
            .arg(kMinPasswordLength);
    const Fetched<QString> defaultPassword = defaultStaffPassword();
    if (!defaultPassword.ok()) return defaultPassword.why();
    if (newPassword == defaultPassword.value())
        return QStringLiteral("The new password cannot be the default staff password.");
    return {};
}

QString UserStore::registrationPasswordBreach(const QString &password, const QString &username) const {
    const QString breach = lengthOrDefaultBreach(password);
    if (!breach.isEmpty()) return breach;
    if (password.trimmed().isEmpty())
        return QStringLiteral("The principal's password cannot be made of blanks only.");
    const auto same = [&password](const QString &other) {
        return password.trimmed().compare(other.trimmed(), Qt::CaseInsensitive) == 0;
    };
    if (same(username)) return QStringLiteral("The principal's password cannot be the username.");
    // Written in the program's guide and the same in every school: whoever read it would own
    // the principal's account.
    const Fetched<QString> configured = defaultStaffPassword();
    if (!configured.ok()) return configured.why();
    QStringList published = publishedDemoPasswords();
    published << QString(kDefaultStaffPassword) << configured.value();
    for (const QString &known : std::as_const(published))
        if (same(known))
            return QStringLiteral("The principal's password cannot be a demonstration or default password: "
                                  "those are published. Choose a password of your own.");
    return commonPasswordBreach(password, username);
}

bool UserStore::changeOwnPassword(const QString &currentPassword, const QString &newPassword,
                                  QString *error) {
    if (m_actor.id <= 0 || m_actor.username.isEmpty())
        return refuse(error, QStringLiteral("Sign in first to change your password."));
    const QString unsaved = QStringLiteral("The new password could not be saved.");
    // The current password is checked against the one stored when the new one is stored: a
    // head setting a new password at another desk meanwhile is never silently overwritten by a
    // check made against the password before.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, unsaved);
    const Fetched<std::optional<Credentials>> read = readCredentials(m_actor.username);
    if (!read.ok() || !read.value())
        return refuse(error, QStringLiteral("Your user account could not be read."));
    const std::optional<Credentials> &account = read.value();
    // A wrong current password is a guess like a wrong sign-in: it is counted, locks and is
    // audited the same way, so an unattended desk is no unlimited guess at its user's password.
    bool needsRewrite = false;
    bool onDefault = false;
    const QString refusal =
        admitPassword(*account, currentPassword, Place::Desk, 0, &needsRewrite, &onDefault,
                      [](int) { return QStringLiteral("The current password is not correct."); });
    if (!refusal.isEmpty()) {
        // The count and its entry stand, though the change does not.
        transaction.commit();
        return refuse(error, refusal);
    }
    if (!account->active) return refuse(error, QStringLiteral("This user account has been disabled."));
    const QString breach = passwordRuleBreach(newPassword, account->username);
    if (!breach.isEmpty()) return refuse(error, breach);
    // Kept, the password a head set would stay known to the head, yet the account would no
    // longer be marked as one its owner must still replace.
    if (newPassword == currentPassword)
        return refuse(error, QStringLiteral("The new password must differ from the current one."));
    if (!storePassword(account->username, newPassword, true) || !transaction.commit())
        return refuse(error, unsaved);
    return true;
}

} // namespace quellora
