#include "core/accounts/UserStore.h"

#include "core/accounts/ActingUser.h"
#include "core/accounts/PortalLocks.h"
#include "core/accounts/SessionChanges.h"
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

// The account a row of users names: its id, names, role and state.
UserRecord accountOf(const SqlQuery &row) {
    UserRecord account;
    account.id = row.integer("id");
    account.username = row.text("username");
    account.fullName = row.text("full_name");
    account.role = row.text("role");
    account.active = row.integer("active") != 0;
    return account;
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

int remainingLockMinutes(qint64 seconds) {
    if (seconds <= 60) return 1;
    return int((seconds + 59) / 60);
}

QString staffDisplayName(const StaffRecord &staff) {
    if (staff.assigned_class.isEmpty()) return staff.full_name;
    return QStringLiteral("%1 (%2)").arg(staff.full_name, staff.assigned_class);
}

// Whether two typed or stored usernames name one account: case, surrounding blanks and the way
// an accented letter was typed (one character or a letter and its mark) aside.
bool sameUsername(const QString &a, const QString &b) {
    return canonicalUsername(a).compare(canonicalUsername(b), Qt::CaseInsensitive) == 0;
}

// One key for every spelling sameUsername takes as one.
QString usernameKey(const QString &name) {
    return canonicalUsername(name).toCaseFolded();
}

// The rows whose text SQLite itself finds equal without regard to case (COLLATE NOCASE folds
// ASCII letters only), and every row whose text holds a letter beyond ASCII, which QString
// compares: what a statement finds by a username is narrowed by this and decided by
// sameUsername. Written as two look-ups, each answered by an index of its own (see the schema),
// where one condition joining them with OR read every account and every staff row.
QString alikeRows(const QString &table, const QString &column) {
    return QStringLiteral("id IN (SELECT id FROM %1 WHERE %2 = ? COLLATE NOCASE UNION ALL SELECT id FROM %1 "
                          "WHERE %2 GLOB '*[^ -~]*')")
        .arg(table, column);
}

// The first staff row other than exceptId whose login is that username, in any case: a row names
// its login, and a login another row names is that row's person's, whatever the names say.
Fetched<std::optional<StaffRecord>> rowNamingLogin(const QSqlDatabase &db, const QString &username,
                                                   int exceptId) {
    using Read = Fetched<std::optional<StaffRecord>>;
    SqlQuery rows(db,
                  QStringLiteral("SELECT id, full_name, staff_no, trim(network_username) AS login FROM staff "
                                 "WHERE %1 AND id <> ? ORDER BY id")
                      .arg(alikeRows(QStringLiteral("staff"), QStringLiteral("trim(network_username)"))));
    rows.add(username.trimmed()).add(exceptId);
    if (!rows.exec()) return Read::failed(rows.failure());
    while (rows.next()) {
        if (!sameUsername(rows.text("login"), username)) continue;
        StaffRecord member;
        member.id = rows.integer("id");
        member.full_name = rows.text("full_name");
        member.staff_no = rows.text("staff_no");
        return Read::rows(member);
    }
    if (rows.failed()) return Read::failed(rows.failure());
    return Read::rows(std::nullopt);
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

QString loginTakenText(const QString &username, const std::optional<StaffRecord> &byRow) {
    if (byRow)
        return QStringLiteral("The portal username \"%1\" is already the login of %2 (Staff No: %3). Type "
                              "another portal username, or leave it empty to make one from the name.")
            .arg(username, byRow->full_name, byRow->staff_no);
    return QStringLiteral("The portal username \"%1\" already belongs to another user account. Type another "
                          "portal username, or leave it empty to make one from the name.")
        .arg(username);
}

} // namespace

QString canonicalUsername(const QString &typed) {
    return typed.trimmed().normalized(QString::NormalizationForm_C);
}

Fetched<QString> UserStore::defaultStaffPassword() const {
    const Fetched<QString> stored =
        settings().secretValue(QStringLiteral("default_staff_password"), kDefaultStaffPassword);
    // One that could not be read is not the built-in one: a school's own would then pass for a
    // password of the account's own.
    if (!stored.ok()) return Fetched<QString>::failed(accountsUnreadText());
    // An emptied setting, or one encrypted on another workstation, must never hand out
    // accounts without a password.
    return Fetched<QString>::rows(stored.value().isEmpty() ? QString(kDefaultStaffPassword) : stored.value());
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

QString UserStore::accountsUnreadText() {
    return QStringLiteral("The user accounts could not be read. Please try again.");
}

QString UserStore::signInUnrecordedText() {
    return QStringLiteral("The sign-in could not be entered in the audit trail, so nobody was signed in. "
                          "Please try again.");
}

Fetched<std::optional<UserStore::Credentials>> UserStore::readCredentials(const QString &username) const {
    using Read = Fetched<std::optional<Credentials>>;
    // The account typed is found as every account is, whatever the case it was typed in.
    const Fetched<std::optional<UserRecord>> found = findAccount(username);
    if (!found.ok()) return Read::failed(found.failure());
    if (!found.value()) return Read::rows(std::nullopt);
    // Typed in a case neither of two accounts alike but for case is spelt in, it names neither:
    // a password tried on the older would count against a person who never typed it.
    if (found.value()->username != canonicalUsername(username)) {
        const Fetched<int> alike = accountsNamedAlike(m_db, username);
        if (!alike.ok()) return Read::failed(alike.failure());
        if (alike.value() > 1) return Read::rows(std::nullopt);
    }
    SqlQuery lookup(
        m_db, QStringLiteral("SELECT id, username, full_name, role, password_salt, password_hash, active, "
                             "must_choose_password, COALESCE(failed_attempts, 0) AS failed_attempts, "
                             "COALESCE(locked_until, '') AS locked_until FROM users WHERE id = ?"));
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
    return Read::rows(std::move(account));
}

QString UserStore::lockRefusal(const Credentials &account, Place place) {
    if (account.lockedUntil.isEmpty()) return {};
    const QDateTime now = Clock::currentDateTimeUtc();
    const QDateTime lockEnd = QDateTime::fromString(account.lockedUntil, Qt::ISODate);
    if (!lockEnd.isValid() || lockEnd <= now) return {};
    enterLockedAttempt(m_db, account.username);
    if (place == Place::Portal) return QStringLiteral("Invalid username or password.");
    return QStringLiteral(
               "Account temporarily locked after repeated failed attempts. Try again in %1 minute(s).")
        .arg(remainingLockMinutes(now.secsTo(lockEnd)));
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
    SqlQuery count(m_db, lockNow ? QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = ? "
                                                  "WHERE id = ?")
                                 : QStringLiteral("UPDATE users SET failed_attempts = ?, locked_until = '' "
                                                  "WHERE id = ?"));
    count.add(lockNow ? QVariant(now.addSecs(kLockSeconds).toString(Qt::ISODate)) : QVariant(newCount))
        .add(account.id);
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
    // Only the right password may learn that the account is switched off.
    if (!account->active) return refuse(error, QStringLiteral("This user account has been disabled."));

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

bool UserStore::checkActingHead(QString *error,
                                const std::function<QString(const QString &role)> &notHead) const {
    const auto notHeadText = [&notHead](const QString &role) {
        return notHead ? notHead(role) : AccessPolicy::accountsRefusal(role);
    };
    if (m_actor.username.isEmpty()) return refuse(error, notHeadText(m_actor.role));
    SqlQuery actor(m_db, QStringLiteral("SELECT role, active FROM users WHERE username = ?"));
    actor.add(m_actor.username);
    if (!actor.exec()) return refuse(error, QStringLiteral("The user accounts could not be read."));
    if (!actor.next()) {
        if (actor.failed()) return refuse(error, QStringLiteral("The user accounts could not be read."));
        return refuse(error, QStringLiteral("Your user account is not among this school's accounts. Sign in "
                                            "again."));
    }
    if (!actor.flag("active")) return refuse(error, QStringLiteral("This user account has been disabled."));
    const QString role = actor.text("role");
    if (!AccessPolicy::isPrincipalOrAdmin(role)) return refuse(error, notHeadText(role));
    return true;
}

Fetched<std::optional<qint64>> UserStore::sessionChanges() const {
    using Read = Fetched<std::optional<qint64>>;
    SqlQuery account(m_db, QStringLiteral("SELECT session_changes FROM users WHERE id = ? AND username = ?"));
    account.add(m_actor.id).add(m_actor.username);
    if (!account.exec()) return Read::failed(accountsUnreadText());
    if (!account.next())
        return account.failed() ? Read::failed(accountsUnreadText()) : Read::rows(std::nullopt);
    return Read::rows(account.int64("session_changes"));
}

Fetched<QString> UserStore::deskAccountChange(qint64 sessionChangesAtSignIn) const {
    using Read = Fetched<QString>;
    SqlQuery account(m_db,
                     QStringLiteral("SELECT username, role, active, must_choose_password, session_changes, "
                                    "session_change_kinds FROM users WHERE id = ?"));
    account.add(m_actor.id);
    if (!account.exec()) return Read::failed(accountsUnreadText());
    if (!account.next()) {
        if (account.failed()) return Read::failed(accountsUnreadText());
        return Read::rows(QStringLiteral("Your user account is no longer among this school's accounts, so "
                                         "nothing more is saved under it: you have been signed out."));
    }
    if (!account.flag("active"))
        return Read::rows(QStringLiteral("Your user account was disabled at another desk, so nothing more is "
                                         "saved under it: you have been signed out."));
    const QString role = account.text("role");
    if (role != m_actor.role)
        return Read::rows(
            QStringLiteral("Your role was changed from %1 to %2 at another desk, so nothing more "
                           "is saved under the role you signed in with: you have been signed "
                           "out. Sign in again to go on as %2.")
                .arg(m_actor.role, role));
    // Another account may be given the old name next: the desk must not go on under a name
    // that no longer is its account's.
    const QString username = account.text("username");
    if (username != m_actor.username)
        return Read::rows(
            QStringLiteral("Your username was changed from %1 to %2 at another desk, so nothing "
                           "more is saved under the old one: you have been signed out. Sign in "
                           "again as %2.")
                .arg(m_actor.username, username));
    if (account.int64("session_changes") == sessionChangesAtSignIn) return Read::rows(QString());
    if (account.flag("must_choose_password"))
        return Read::rows(QStringLiteral("Your password was set by someone else at another desk, so nothing "
                                         "more is saved under the session it ended: you have been signed "
                                         "out. Sign in with the new password and choose your own."));
    return Read::rows(changedBackSentence(account.text("session_change_kinds"), sessionChangesAtSignIn,
                                          account.int64("session_changes"), role, username));
}

bool UserStore::admitAccountChange(const QString &username, UserRecord *target, QString *error) const {
    if (!checkActingHead(error)) return false;
    const Fetched<std::optional<UserRecord>> read = findAccount(username);
    if (!read.ok()) return refuse(error, accountsUnreadText());
    const std::optional<UserRecord> &account = read.value();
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
    // Accounts past the failing row were never looked at: one of them may well be a head.
    if (heads.failed()) return refuse(error, QStringLiteral("The user accounts could not be read."));
    return refuse(error,
                  QStringLiteral("The school must keep at least one active principal or administrator: "
                                 "this account is the last one."));
}

Fetched<QList<AccountRecord>> UserStore::fetchAccounts() const {
    using Read = Fetched<QList<AccountRecord>>;
    QString refusal;
    if (!checkActingHead(&refusal)) return Read::failed(refusal);
    SqlQuery query(m_db, QStringLiteral("SELECT username, full_name, role, active, "
                                        "COALESCE(locked_until, '') AS locked_until, "
                                        "password_hash <> '' AS password_given FROM users "
                                        "ORDER BY username"));
    if (!query.exec()) return Read::failed(QStringLiteral("The user accounts could not be read."));
    const QDateTime now = Clock::currentDateTimeUtc();
    // The phones' locks are the file's, whichever desk serves the portal.
    const Fetched<QSet<QString>> portalLocked = PortalLocks(m_db).lockedAccounts();
    if (!portalLocked.ok()) return Read::failed(QStringLiteral("The user accounts could not be read."));
    QList<AccountRecord> accounts;
    while (query.next()) {
        AccountRecord account;
        account.username = query.text("username");
        account.fullName = query.text("full_name");
        account.role = query.text("role");
        account.active = query.flag("active");
        account.passwordGiven = query.flag("password_given");
        const QDateTime lockEnd = QDateTime::fromString(query.text("locked_until"), Qt::ISODate);
        account.locked = (lockEnd.isValid() && lockEnd > now) ||
                         portalLocked.value().contains(PortalLocks::accountKey(account.username));
        accounts.append(account);
    }
    // A read that stopped part-way is no shorter list of accounts.
    if (query.failed()) return Read::failed(QStringLiteral("The user accounts could not be read."));
    return Read::rows(std::move(accounts));
}

bool UserStore::setAccountPassword(const QString &username, const QString &newPassword, QString *error) {
    const QString unsaved = QStringLiteral("The new password could not be saved.");
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, unsaved);
    UserRecord target;
    if (!admitAccountChange(username, &target, error)) return false;
    const QString breach = passwordRuleBreach(newPassword, target.username);
    if (!breach.isEmpty()) return refuse(error, breach);
    // The head who set it knows it: its owner replaces it at the next sign-in at the desk.
    if (!storePassword(target.username, newPassword, false) || !transaction.commit())
        return refuse(error, unsaved);
    return true;
}

bool UserStore::setAccountRole(const QString &username, const QString &role, QString *error) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, QStringLiteral("The role could not be saved."));
    UserRecord target;
    if (!admitAccountChange(username, &target, error)) return false;
    if (!AccessPolicy::isAssignableRole(role))
        return refuse(error, QStringLiteral("Choose one of the roles: %1.")
                                 .arg(AccessPolicy::assignableRoles().join(QStringLiteral(", "))));
    if (target.role == role) return true;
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
    return true;
}

bool UserStore::setAccountActive(const QString &username, bool active, QString *error) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, QStringLiteral("The account could not be changed."));
    UserRecord target;
    if (!admitAccountChange(username, &target, error)) return false;
    return writeAccountActive(target, active, error) &&
           (transaction.commit() || refuse(error, QStringLiteral("The account could not be changed.")));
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
    return true;
}

bool UserStore::unlockAccount(const QString &username, QString *error) {
    const QString unlifted = QStringLiteral("The lock could not be lifted.");
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, unlifted);
    UserRecord target;
    if (!admitAccountChange(username, &target, error)) return false;
    SqlQuery update(m_db,
                    QStringLiteral("UPDATE users SET failed_attempts = 0, locked_until = '' WHERE id = ?"));
    update.add(target.id);
    // The phones' count of the account goes with the desk's: the principal lifts one lock.
    if (!update.exec() || update.rowsAffected() < 1 ||
        !PortalLocks(m_db).lift(PortalLocks::accountKey(target.username)) ||
        !audit().append(QStringLiteral("USER_UNLOCKED"),
                        QStringLiteral("Lifted the sign-in lock of user %1").arg(target.username)) ||
        !transaction.commit())
        return refuse(error, unlifted);
    return true;
}

bool UserStore::makeStaffLogin(const QString &username, const StaffRecord &staff,
                               const QString &initialPassword) {
    // The default staff password is the same in every school: a login made with it has no
    // password until a head gives it one.
    const Fetched<QString> defaultPassword = defaultStaffPassword();
    if (!defaultPassword.ok()) return false;
    const bool given = !initialPassword.isEmpty() && initialPassword != defaultPassword.value();
    const QString hash =
        given ? formatPasswordHash(initialPassword, QByteArray(), kPasswordHashIterations) : QString();
    if (given && hash.isEmpty()) return false;
    SqlQuery insert(m_db, QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                         "password_hash, active, failed_attempts, locked_until, created_at) "
                                         "VALUES (?, ?, 'Teacher', 'pbkdf2_v1', ?, 1, 0, '', ?)"));
    insert.add(username).add(textOrEmpty(staffDisplayName(staff))).add(textOrEmpty(hash));
    insert.add(Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    return insert.exec();
}

bool UserStore::settleStaffLogin(const StaffRecord &row, const QString &former,
                                 const QString &initialPassword, StaffLoginSaved *saved, QString *error) {
    const QString unread = accountsUnreadText();
    const QString unsaved = QStringLiteral("The staff member's login could not be saved.");
    const QString typed = canonicalUsername(row.network_username).toLower();
    const QString held = canonicalUsername(former);
    StaffLoginSaved done;

    if (typed.isEmpty() && held.isEmpty()) {
        // Nothing named: a name made from the member's own, with a digit added while it is
        // taken, since a login under that name (or a row naming it) is another person's.
        StaffRecord unnamed = row;
        unnamed.network_username.clear();
        const QString base = canonicalUsername(StaffStore::loginNameFor(unnamed));
        if (base.isEmpty()) return refuse(error, unsaved);
        for (int suffix = 1; suffix <= kMaxUsernameSuffix && done.username.isEmpty(); ++suffix) {
            const QString candidate = suffix == 1 ? base : base + QString::number(suffix);
            const Fetched<std::optional<UserRecord>> account = findAccount(candidate);
            const Fetched<std::optional<StaffRecord>> named = rowNamingLogin(m_db, candidate, row.id);
            if (!account.ok() || !named.ok()) return refuse(error, unread);
            if (!account.value() && !named.value()) done.username = candidate;
        }
        if (done.username.isEmpty() || !makeStaffLogin(done.username, row, initialPassword))
            return refuse(error, unsaved);
        if (saved) *saved = done;
        return true;
    }

    const bool keepsHeld = typed.isEmpty() || sameUsername(typed, held);
    const QString wanted = keepsHeld ? held : typed;
    const Fetched<std::optional<UserRecord>> account = findAccount(wanted);
    const Fetched<std::optional<StaffRecord>> named = rowNamingLogin(m_db, wanted, row.id);
    if (!account.ok() || !named.ok()) return refuse(error, unread);
    // The row names the account as it is stored, so every comparison finds it again.
    done.username = account.value() ? account.value()->username : wanted;
    // The account's full name follows the stored row it is the login of; not a head's, whose
    // account is theirs to keep, nor one another row names too (a file from before logins were
    // kept apart), where neither row may rename it.
    const auto followRow = [&](const UserRecord &login) {
        if (row.id <= 0 || named.value() || AccessPolicy::isPrincipalOrAdmin(login.role)) return true;
        const QString fullName = staffDisplayName(row);
        if (login.fullName == fullName) return true;
        SqlQuery rename(m_db, QStringLiteral("UPDATE users SET full_name = ? WHERE id = ?"));
        rename.add(textOrEmpty(fullName)).add(login.id);
        return rename.exec() || refuse(error, unsaved);
    };

    if (keepsHeld) {
        // The row keeps the login it names, whatever became of the member's name.
        if (account.value()) {
            done.existed = true;
            if (!followRow(*account.value())) return false;
        } else if (!makeStaffLogin(wanted, row, initialPassword)) {
            return refuse(error, unsaved);
        }
        if (saved) *saved = done;
        return true;
    }

    // A login chosen for the row: never one another row names or another person holds. The one
    // account that is known to be the member's without a row naming it is the acting head's own,
    // and only on the head's own row: the row the school's binding of accounts to staff rows
    // gives that account, as it tells a teacher's classes. On a colleague's row, or on a record
    // with no row behind it, the head's login is another person's like any other.
    if (named.value()) return refuse(error, loginTakenText(wanted, named.value()));
    if (account.value()) {
        if (account.value()->id != m_actor.id || m_actor.id <= 0 || row.id <= 0)
            return refuse(error, loginTakenText(wanted, std::nullopt));
        const Fetched<int> ownRow = TeacherScopeResolver(m_db).boundStaffId(*account.value());
        if (!ownRow.ok()) return refuse(error, unread);
        if (ownRow.value() != row.id) return refuse(error, loginTakenText(wanted, std::nullopt));
        done.existed = true;
        if (!followRow(*account.value())) return false;
        if (saved) *saved = done;
        return true;
    }

    // A new name for a login the row already has: the login is renamed, so its person keeps
    // their password and no login of theirs is left signing in for a row that no longer names
    // it. A head's login, or one another row names too, stays as it is.
    if (!held.isEmpty()) {
        const Fetched<std::optional<UserRecord>> own = findAccount(held);
        const Fetched<std::optional<StaffRecord>> sharing = rowNamingLogin(m_db, held, row.id);
        if (!own.ok() || !sharing.ok()) return refuse(error, unread);
        if (own.value() && !sharing.value() && !AccessPolicy::isPrincipalOrAdmin(own.value()->role)) {
            SqlQuery rename(m_db,
                            QStringLiteral("UPDATE users SET username = ?, full_name = ? WHERE id = ?"));
            rename.add(wanted).add(textOrEmpty(staffDisplayName(row))).add(own.value()->id);
            if (!rename.exec() || rename.rowsAffected() < 1 ||
                !audit().append(
                    QStringLiteral("USER_RENAMED"),
                    QStringLiteral("Renamed user account %1 to %2 with the staff record of %3 (%4)")
                        .arg(own.value()->username, wanted, row.full_name.trimmed(), row.staff_no.trimmed())))
                return refuse(error, unsaved);
            done.existed = true;
            done.renamedFrom = own.value()->username;
            if (saved) *saved = done;
            return true;
        }
    }
    if (!makeStaffLogin(wanted, row, initialPassword)) return refuse(error, unsaved);
    if (saved) *saved = done;
    return true;
}

bool UserStore::createUserAccount(const StaffRecord &staff, const QString &initialPassword,
                                  QString *accountUsername) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return false;
    StaffLoginSaved login;
    // A stored row keeps the login it names; a record with no row behind it chooses one, as a
    // new row does.
    QString former;
    if (staff.id > 0) {
        const Fetched<QString> named = loginNamedBy(staff);
        if (!named.ok()) return false;
        former = named.value();
    }
    if (!settleStaffLogin(staff, former, initialPassword, &login, nullptr)) return false;
    // A row that named no login names the one made or found for it, so its removal finds it.
    if (staff.id > 0 && login.username != staff.network_username.trimmed()) {
        SqlQuery name(m_db, QStringLiteral("UPDATE staff SET network_username = ? WHERE id = ?"));
        name.add(login.username).add(staff.id);
        if (!name.exec()) return false;
    }
    if (!transaction.commit()) return false;
    if (accountUsername) *accountUsername = login.username;
    return true;
}

Fetched<StaffLoginFate> UserStore::staffLoginFate(const StaffRecord &member) const {
    using Read = Fetched<StaffLoginFate>;
    StaffLoginFate fate;
    const Fetched<QString> named =
        member.id > 0 ? loginNamedBy(member) : Fetched<QString>::rows(member.network_username.trimmed());
    if (!named.ok()) return Read::failed(named.failure());
    if (!named.value().isEmpty()) {
        const Fetched<std::optional<UserRecord>> account = findAccount(named.value());
        if (!account.ok()) return Read::failed(accountsUnreadText());
        if (account.value() && account.value()->active) {
            const QString &username = account.value()->username;
            const Fetched<std::optional<StaffRecord>> sharing = rowNamingLogin(m_db, username, member.id);
            if (!sharing.ok()) return Read::failed(accountsUnreadText());
            if (AccessPolicy::isPrincipalOrAdmin(account.value()->role))
                fate.keptAsHeads.append(username);
            else if (sharing.value())
                fate.keptShared.append(username);
            else
                fate.switchedOff.append(username);
        }
    }
    // Every other login the person holds goes with them: one an earlier version made beside
    // theirs, or one the binding gives their row though no row names it. Never a head's.
    if (member.id <= 0) return Read::rows(std::move(fate));
    const Fetched<QHash<int, QList<UserRecord>>> bound = accountsBoundToRows(true);
    if (!bound.ok()) return Read::failed(bound.failure());
    for (const UserRecord &account : bound.value().value(member.id))
        if (!fate.switchedOff.contains(account.username)) fate.switchedOff.append(account.username);
    return Read::rows(std::move(fate));
}

bool UserStore::deactivateStaffLogin(const StaffRecord &member, StaffLoginFate *fate, QString *error) {
    const Fetched<StaffLoginFate> leaving = staffLoginFate(member);
    if (!leaving.ok()) return refuse(error, leaving.why());
    for (const QString &username : leaving.value().switchedOff) {
        const Fetched<std::optional<UserRecord>> account = findAccount(username);
        if (!account.ok() || !account.value()) return refuse(error, accountsUnreadText());
        if (!writeAccountActive(*account.value(), false, error)) return false;
    }
    if (fate) *fate = leaving.value();
    return true;
}

Fetched<QHash<int, QList<UserRecord>>> UserStore::accountsBoundToRows(bool activeOthersOnly) const {
    using Read = Fetched<QHash<int, QList<UserRecord>>>;
    QSet<QString> named;
    {
        SqlQuery rows(m_db, QStringLiteral("SELECT trim(network_username) AS login FROM staff "
                                           "WHERE trim(network_username) <> ''"));
        if (!rows.exec()) return Read::failed(accountsUnreadText());
        while (rows.next())
            named.insert(usernameKey(rows.text("login")));
        if (rows.failed()) return Read::failed(accountsUnreadText());
    }
    QList<UserRecord> accounts;
    {
        SqlQuery read(m_db,
                      QStringLiteral("SELECT id, username, full_name, role, active FROM users ORDER BY id"));
        if (!read.exec()) return Read::failed(accountsUnreadText());
        while (read.next()) {
            const UserRecord account = accountOf(read);
            if (named.contains(usernameKey(account.username))) continue;
            if (activeOthersOnly && (!account.active || AccessPolicy::isPrincipalOrAdmin(account.role)))
                continue;
            accounts.append(account);
        }
        if (read.failed()) return Read::failed(accountsUnreadText());
    }
    // Each account's row as the one binding gives it; an account a row names is that row's.
    QHash<int, QList<UserRecord>> byRow;
    const TeacherScopeResolver binding(m_db);
    for (const UserRecord &account : std::as_const(accounts)) {
        const Fetched<int> row = binding.boundStaffId(account);
        if (!row.ok()) return Read::failed(accountsUnreadText());
        if (row.value() > 0) byRow[row.value()].append(account);
    }
    return Read::rows(std::move(byRow));
}

Fetched<UserRecord> UserStore::loginItsOwnerUses(const QList<UserRecord> &held) const {
    using Read = Fetched<UserRecord>;
    if (held.size() == 1) return Read::rows(held.first());
    const Fetched<QString> defaultPassword = defaultStaffPassword();
    if (!defaultPassword.ok()) return Read::failed(defaultPassword.failure());
    // A password of the person's own tells the login they sign in with; a passwordless one (a
    // second login an earlier version made) or one still on the default staff password was never
    // theirs to use. Among equals, the oldest: the login they had first.
    std::optional<UserRecord> best;
    int bestRank = -1;
    SqlQuery read(m_db, QStringLiteral("SELECT password_salt, password_hash, must_choose_password FROM users "
                                       "WHERE id = ?"));
    for (const UserRecord &account : held) {
        read.add(account.id);
        if (!read.exec()) return Read::failed(accountsUnreadText());
        if (!read.next()) {
            if (read.failed()) return Read::failed(accountsUnreadText());
            continue;
        }
        const QString hash = read.text("password_hash");
        const bool own = !hash.isEmpty() && !read.flag("must_choose_password") &&
                         !verifyPasswordHash(defaultPassword.value(), hash, read.text("password_salt"));
        const int rank = (account.active ? 4 : 0) + (own ? 2 : 0) + (hash.isEmpty() ? 0 : 1);
        if (!best || rank > bestRank || (rank == bestRank && account.id < best->id)) {
            best = account;
            bestRank = rank;
        }
    }
    if (!best) return Read::failed(accountsUnreadText());
    return Read::rows(*best);
}

Fetched<QList<PersonsLogins>> UserStore::personsWithSeveralLogins() const {
    using Read = Fetched<QList<PersonsLogins>>;
    const Fetched<QHash<int, QList<UserRecord>>> bound = accountsBoundToRows(true);
    if (!bound.ok()) return Read::failed(bound.failure());
    QList<PersonsLogins> people;
    if (bound.value().isEmpty()) return Read::rows(people);
    // Each row with its login named, and how many rows name that login.
    struct Row {
        StaffRecord member;
        QString key;
    };
    QList<Row> rows;
    QHash<QString, int> namings;
    {
        SqlQuery read(m_db, QStringLiteral("SELECT id, full_name, staff_no, trim(network_username) AS login "
                                           "FROM staff ORDER BY id"));
        if (!read.exec()) return Read::failed(accountsUnreadText());
        while (read.next()) {
            Row row;
            row.member.id = read.integer("id");
            row.member.full_name = read.text("full_name");
            row.member.staff_no = read.text("staff_no");
            row.member.network_username = read.text("login");
            row.key =
                row.member.network_username.isEmpty() ? QString() : usernameKey(row.member.network_username);
            if (!row.key.isEmpty()) ++namings[row.key];
            if (bound.value().contains(row.member.id)) rows.append(row);
        }
        if (read.failed()) return Read::failed(accountsUnreadText());
    }
    for (const Row &row : std::as_const(rows)) {
        QList<UserRecord> held = bound.value().value(row.member.id);
        if (!row.key.isEmpty()) {
            // A login two rows name is neither person's alone to keep or lose.
            if (namings.value(row.key) > 1) continue;
            const Fetched<std::optional<UserRecord>> named = findAccount(row.member.network_username);
            if (!named.ok()) return Read::failed(named.failure());
            if (named.value() && named.value()->active &&
                !AccessPolicy::isPrincipalOrAdmin(named.value()->role))
                held.prepend(*named.value());
        }
        if (held.size() < 2) continue;
        const Fetched<UserRecord> kept = loginItsOwnerUses(held);
        if (!kept.ok()) return Read::failed(kept.failure());
        PersonsLogins person;
        person.member = row.member;
        person.kept = kept.value();
        for (const UserRecord &account : std::as_const(held))
            if (account.id != person.kept.id) person.others.append(account);
        people.append(person);
    }
    return Read::rows(std::move(people));
}

bool UserStore::gatherPersonsLogins(QString *error) {
    const Fetched<QList<PersonsLogins>> people = personsWithSeveralLogins();
    if (!people.ok()) return refuse(error, people.why());
    if (people.value().isEmpty()) return true;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SqlQuery off(m_db, QStringLiteral("UPDATE users SET active = 0 WHERE id = ? AND active <> 0"));
    SqlQuery name(m_db, QStringLiteral("UPDATE staff SET network_username = ? WHERE id = ?"));
    for (const PersonsLogins &person : people.value()) {
        for (const UserRecord &other : person.others) {
            off.add(other.id);
            if (!off.exec(error)) return false;
            if (!audit().append(
                    QStringLiteral("USER_DISABLED"),
                    QStringLiteral("Disabled user account %1: a second login of %2 (%3), who signs "
                                   "in as %4")
                        .arg(other.username, person.member.full_name.trimmed(),
                             person.member.staff_no.trimmed(), person.kept.username),
                    error))
                return false;
        }
        // The row names the login its person keeps, so a removal or departure finds it.
        if (person.member.network_username != person.kept.username) {
            name.add(person.kept.username).add(person.member.id);
            if (!name.exec(error)) return false;
        }
    }
    return transaction.commit(error);
}

Fetched<QHash<int, UserRecord>> UserStore::loginsOfUnnamedRows() const {
    using Read = Fetched<QHash<int, UserRecord>>;
    QSet<int> unnamed;
    {
        SqlQuery rows(m_db, QStringLiteral("SELECT id FROM staff WHERE trim(network_username) = ''"));
        if (!rows.exec()) return Read::failed(accountsUnreadText());
        while (rows.next())
            unnamed.insert(rows.integer("id"));
        if (rows.failed()) return Read::failed(accountsUnreadText());
    }
    QHash<int, UserRecord> logins;
    if (unnamed.isEmpty()) return Read::rows(logins);
    const Fetched<QHash<int, QList<UserRecord>>> bound = accountsBoundToRows(false);
    if (!bound.ok()) return Read::failed(bound.failure());
    // Several accounts bound to one row are one person's logins: the row's is the one they use,
    // so no save or timetable makes them another.
    for (auto entry = bound.value().cbegin(); entry != bound.value().cend(); ++entry) {
        if (!unnamed.contains(entry.key())) continue;
        const Fetched<UserRecord> login = loginItsOwnerUses(entry.value());
        if (!login.ok()) return Read::failed(login.failure());
        logins.insert(entry.key(), login.value());
    }
    return Read::rows(std::move(logins));
}

Fetched<QString> UserStore::loginNamedBy(const StaffRecord &stored) const {
    const QString named = stored.network_username.trimmed();
    if (!named.isEmpty()) return Fetched<QString>::rows(named);
    const Fetched<QHash<int, UserRecord>> logins = loginsOfUnnamedRows();
    if (!logins.ok()) return Fetched<QString>::failed(logins.failure());
    return Fetched<QString>::rows(logins.value().value(stored.id).username);
}

Fetched<QList<QStringList>> UserStore::namesAlikeButForCase() const {
    using Read = Fetched<QList<QStringList>>;
    QHash<QString, QStringList> byKey;
    QStringList order;
    SqlQuery read(m_db, QStringLiteral("SELECT username FROM users ORDER BY id"));
    if (!read.exec()) return Read::failed(accountsUnreadText());
    while (read.next()) {
        const QString name = read.text("username");
        const QString key = usernameKey(name);
        if (!byKey.contains(key)) order.append(key);
        byKey[key].append(name);
    }
    if (read.failed()) return Read::failed(accountsUnreadText());
    QList<QStringList> alike;
    for (const QString &key : std::as_const(order))
        if (byKey.value(key).size() > 1) alike.append(byKey.value(key));
    return Read::rows(std::move(alike));
}

Fetched<QString> UserStore::accountsNoticeAtOpen() const {
    const Fetched<QList<QStringList>> alike = namesAlikeButForCase();
    if (!alike.ok()) return Fetched<QString>::failed(alike.failure());
    if (alike.value().isEmpty()) return Fetched<QString>::rows(QString());
    QStringList lines;
    lines << QStringLiteral("Some user accounts have names that differ only in capital letters (or in how an "
                            "accented letter was typed). Each is a separate account with its own password, "
                            "role and AI key; nothing of one was given to the other:");
    SqlQuery leftover(m_db, QStringLiteral("SELECT COUNT(*) AS kept FROM school_settings WHERE key = ?"));
    for (const QStringList &names : alike.value()) {
        QStringList quoted;
        for (const QString &name : names)
            quoted << QStringLiteral("\u201c%1\u201d").arg(name);
        QString line = QStringLiteral("\u2022 %1").arg(quoted.join(QStringLiteral(" and ")));
        // An earlier version kept a personal AI key under the name in lower case, which both
        // accounts shared: whose it was cannot be told, so it went to neither.
        leftover.add(
            QString(QStringLiteral("ai_personal_key_") + canonicalUsername(names.first()).toLower()));
        if (!leftover.exec() || !leftover.next()) return Fetched<QString>::failed(accountsUnreadText());
        if (leftover.integer("kept") > 0)
            line +=
                QStringLiteral(": the personal AI key an earlier version kept for these names was given to "
                               "neither; its owner saves it again");
        leftover.finish();
        lines << line;
    }
    lines << QStringLiteral("Where one of them is nobody's, disable it in File \u2192 User Accounts\u2026 so "
                            "nobody signs in to it by mistake.");
    return Fetched<QString>::rows(lines.join(QLatin1Char('\n')));
}

Fetched<bool> UserStore::hasUsers() const {
    if (!m_db.isOpen()) return Fetched<bool>::failed(QStringLiteral("The database is not open."));
    SqlQuery query(m_db, QStringLiteral("SELECT COUNT(*) AS accounts FROM users"));
    if (!query.exec()) return Fetched<bool>::failed(query.failure());
    if (!query.next()) return Fetched<bool>::failed(query.failure());
    return Fetched<bool>::rows(query.integer("accounts") > 0);
}

Fetched<std::optional<UserRecord>> UserStore::findAccount(const QString &username,
                                                          QString *credentialStamp) const {
    using Found = Fetched<std::optional<UserRecord>>;
    const QString name = canonicalUsername(username);
    // Found without regard to case or to how an accented letter was typed, as typed names are:
    // the account spelt exactly so first, then the oldest of those spelt otherwise.
    SqlQuery query(m_db, QStringLiteral("SELECT id, username, full_name, role, active, password_hash, "
                                        "session_changes FROM users WHERE %1 ORDER BY id")
                             .arg(alikeRows(QStringLiteral("users"), QStringLiteral("username"))));
    query.add(name);
    if (!query.exec()) return Found::failed(query.failure());
    std::optional<UserRecord> found;
    QByteArray changes;
    while (query.next()) {
        const QString stored = query.text("username");
        const bool exact = stored == name;
        if (!exact && (found || !sameUsername(stored, name))) continue;
        found = accountOf(query);
        changes = query.text("password_hash").toUtf8() + QByteArrayLiteral("|") +
                  QByteArray::number(query.int64("session_changes"));
        if (exact) break;
    }
    if (query.failed()) return Found::failed(accountsUnreadText());
    if (found && credentialStamp)
        *credentialStamp = QString::fromLatin1(
            QCryptographicHash::hash(changes, QCryptographicHash::Sha256).toHex().left(16));
    return Found::rows(found);
}

} // namespace quellora
