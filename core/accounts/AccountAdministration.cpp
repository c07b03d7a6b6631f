/*
 * Lets a principal or administrator list the school's accounts and change their password, role,
 * active state or sign-in lock, and tells a signed-in desk when its own account has changed under
 * it. The changing methods open a transaction, have the acting user and the target admitted inside
 * it, then write and commit, so what was checked still holds when the row is written. The acting
 * user's rights come from the stored row, not from the role held since sign-in. Demoting or
 * disabling an active head also requires that another active head remains.
 */
#include "core/accounts/UserStore.h"

#include "core/accounts/UserStoreRows.h"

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

// Only the username is taken from the signed-in user; the role and the active flag are read from
// the table. Someone demoted or disabled since signing in is therefore refused at the next action,
// whatever role the session still holds. A caller may pass notHead to word the refusal of a role
// in its own way, and otherwise the general accounts refusal is used.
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
        // A broken read must not be told as a missing account, which would send the user off to
        // sign in again for nothing.
        if (actor.failed()) return refuse(error, QStringLiteral("The user accounts could not be read."));
        return refuse(error, QStringLiteral("Your user account is not among this school's accounts. Sign in "
                                            "again."));
    }
    if (!actor.flag("active")) return refuse(error, QStringLiteral("This user account has been disabled."));
    const QString role = actor.text("role");
    if (!AccessPolicy::isPrincipalOrAdmin(role)) return refuse(error, notHeadText(role));
    return true;
}

// Both the id and the username must match, so an account that was renamed or removed since sign-in
// gives no value, which is neither a count of 0 nor a failure. The count is what deskAccountChange
// later compares with.
Fetched<std::optional<qint64>> UserStore::sessionChanges() const {
    using Read = Fetched<std::optional<qint64>>;
    SqlQuery account(m_db, QStringLiteral("SELECT session_changes FROM users WHERE id = ? AND username = ?"));
    account.add(m_actor.id).add(m_actor.username);
    if (!account.exec()) return Read::failed(accountsUnreadText());
    if (!account.next())
        return account.failed() ? Read::failed(accountsUnreadText()) : Read::rows(std::nullopt);
    return Read::rows(account.int64("session_changes"));
}

// An empty text means that nothing ended the session; any other text is the sentence to show the
// user. The checks run from the most to the least telling, and the first that applies is returned:
// account gone, disabled, role changed, username changed, and only then the count of session
// changes.
Fetched<QString> UserStore::deskAccountChange(qint64 sessionChangesAtSignIn) const {
    using Read = Fetched<QString>;
    SqlQuery account(m_db,
                     QStringLiteral("SELECT username, role, active, must_choose_password, session_changes, "
                                    "session_change_kinds FROM users WHERE id = ?"));
    // Looked up by id alone, unlike sessionChanges, so that a renamed account is still found and
    // can be reported as renamed and not as gone.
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
    // The role, the name and the active flag already match here, so an unchanged count means the
    // session stands.
    if (account.int64("session_changes") == sessionChangesAtSignIn) return Read::rows(QString());
    if (account.flag("must_choose_password"))
        return Read::rows(QStringLiteral("Your password was set by someone else at another desk, so nothing "
                                         "more is saved under the session it ended: you have been signed "
                                         "out. Sign in with the new password and choose your own."));
    // Reached when the count has moved although the account reads as it did at sign-in and no new
    // password has to be chosen. With 4 at sign-in and 6 now, something changed in between, so
    // both counts and the stored kinds of change go into the sentence.
    return Read::rows(changedBackSentence(account.text("session_change_kinds"), sessionChangesAtSignIn,
                                          account.int64("session_changes"), role, username));
}

// Shared entry check of the methods that change an account. Call it inside the open transaction,
// and use target only after true, as it is filled in last. It refuses the acting user's own
// account, so no head can demote, disable or unlock themselves through these methods.
bool UserStore::admitAccountChange(const QString &username, UserRecord *target, QString *error) const {
    if (!checkActingHead(error)) return false;
    const Fetched<std::optional<UserRecord>> read = findAccount(username);
    if (!read.ok()) return refuse(error, accountsUnreadText());
    const std::optional<UserRecord> &account = read.value();
    if (!account) return refuse(error, QStringLiteral("No user account named %1 was found.").arg(username));
    // Compares the username as stored, not as typed, so the spelling the caller passed in does not
    // matter here.
    if (account->username == m_actor.username)
        return refuse(error, QStringLiteral("You cannot change your own account here: use File → Change "
                                            "Password… for your password."));
    *target = *account;
    return true;
}

// False covers both "no other head" and "could not tell", with the reason in error, so a caller
// has only to stop on false. Call it in the transaction that takes the head away, or the answer
// may be out of date by the time of the write. Disabled heads do not count, as they cannot manage
// accounts.
bool UserStore::anotherHeadRemains(int exceptId, QString *error) const {
    SqlQuery heads(m_db, QStringLiteral("SELECT id, role FROM users WHERE active <> 0 AND id <> ?"));
    heads.add(exceptId);
    if (!heads.exec()) return refuse(error, QStringLiteral("The user accounts could not be read."));
    // The role is judged here and not in the SQL, so that AccessPolicy remains the one place that
    // says which roles are heads.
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
    // The list is under the same rule as the changes: a user who is not an active head gets a
    // failed read with the refusal as its reason, not an empty list.
    if (!checkActingHead(&refusal)) return Read::failed(refusal);
    // Whether a password was given is worked out in the query, so the hash itself is not read into
    // the program. COALESCE turns a missing lock time into an empty text for lockLeft.
    SqlQuery query(m_db, QStringLiteral("SELECT id, username, full_name, role, active, "
                                        "COALESCE(locked_until, '') AS locked_until, lock_stamped_by, "
                                        "password_hash <> '' AS password_given FROM users "
                                        "ORDER BY username"));
    if (!query.exec()) return Read::failed(QStringLiteral("The user accounts could not be read."));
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
        // An account shows as locked if either lock stands. The desk's lock is keyed by the
        // account's id and counts while time is left on it; the portal's is keyed by the username
        // and looked up in the set read above.
        account.locked = PortalLocks::lockLeft(deskLockKey(query.integer("id")), query.text("locked_until"),
                                               query.text("lock_stamped_by")) > 0 ||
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
    // Tested against the stored username rather than the typed one. An empty text means that no
    // rule is broken; otherwise the text is itself the refusal.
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
    // Nothing to write, so the method succeeds without an audit entry. This comes after the
    // admission and the role check, so a user without the right is refused even when the role
    // would stay the same.
    if (target.role == role) return true;
    // Checked inside the transaction, so two principals demoting each other at once cannot
    // both pass the check.
    if (target.active && AccessPolicy::isPrincipalOrAdmin(target.role) &&
        !AccessPolicy::isPrincipalOrAdmin(role)) {
        if (!anotherHeadRemains(target.id, error)) return false;
    }
    SqlQuery update(m_db, QStringLiteral("UPDATE users SET role = ? WHERE id = ?"));
    update.add(role).add(target.id);
    // The steps run in this order and the first failure ends them, so the commit is reached only
    // with the row changed and the audit entry written. Fewer than one row affected means the
    // account is no longer there, which counts as a failure too.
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
    // writeAccountActive opens a guard of its own inside this one, so this commit is still needed
    // after it returns true. When the account was already in the wanted state nothing was written,
    // and the commit closes an empty change.
    return writeAccountActive(target, active, error) &&
           (transaction.commit() || refuse(error, QStringLiteral("The account could not be changed.")));
}

// Does not check who is acting: callers must have had the target admitted first, as
// setAccountActive does. It relies on target.active being fresh, since an account already in the
// wanted state returns true with no write and no audit entry.
bool UserStore::writeAccountActive(const UserRecord &target, bool active, QString *error) {
    if (target.active == active) return true;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, QStringLiteral("The account could not be changed."));
    // Only switching a head off can leave the school without one. The active state needs no test
    // here, as a target that was already disabled has returned above.
    if (!active && AccessPolicy::isPrincipalOrAdmin(target.role) && !anotherHeadRemains(target.id, error))
        return false;
    SqlQuery update(m_db, QStringLiteral("UPDATE users SET active = ? WHERE id = ?"));
    update.add(active ? 1 : 0).add(target.id);
    // A login switched on again is no longer one the gathering joined to another.
    SqlQuery unjoin(m_db, QStringLiteral("DELETE FROM school_settings WHERE key = ?"));
    unjoin.add(joinedLoginKey(target.id));
    // The joined-login mark is removed only when switching on; a disabled account keeps it. It
    // runs before the update and in the same change, so a failure here leaves the account as it
    // was.
    if (active && !unjoin.exec()) return refuse(error, QStringLiteral("The account could not be changed."));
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
    // The attempt count is cleared with the lock time. If it were left standing, the earlier wrong
    // passwords would still be on the account after the lock was lifted. Whether a lock stands at
    // all is not looked at, so lifting none is logged like any other.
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

} // namespace quellora
