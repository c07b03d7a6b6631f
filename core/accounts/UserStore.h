#pragma once

#include "core/accounts/UserRecord.h"
#include "core/database/DataStore.h"
#include "core/staff/StaffRecords.h"

#include <optional>

namespace quellora {

// Accounts: password sign-in with its lockout and audit entries, password changes and the
// staff logins the staff registry makes.
class UserStore : public DataStore {
public:
    UserStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Checks the password, the account's state and its lockout; on success user receives the
    // account and the "USER_LOGIN" entry names it as actor. Refusals are audited under the
    // acting user. Nobody is made the signed-in user here: that is the desktop's own step.
    bool signIn(const QString &username, const QString &password, UserRecord *user, QString *error);
    // The same check for a password typed on the LAN portal, which counts its own failures
    // (attempt is the portal's number for this one, named in the audit entry): a wrong
    // password changes nothing of the account's lock at the desk, and every refusal of a
    // wrong password or a lock reads as for a name that does not exist. An account still on
    // the default staff password is refused without a sign-in or a failure: user then receives
    // it with mustChoosePassword set, so the portal does not count the refusal.
    bool signInFromPortal(const QString &username, const QString &password, int attempt, UserRecord *user,
                          QString *error);
    // The refusal of either sign-in when the account could not be read at all: no verdict on
    // the password, so no caller counts it as a wrong one.
    static QString accountsUnreadText();
    // The plain change, unchecked: the operations below decide who may make it.
    bool changePassword(const QString &username, const QString &newPassword);
    // The acting user's own password: the current one must be right and the new one must pass
    // passwordRuleBreach.
    bool changeOwnPassword(const QString &currentPassword, const QString &newPassword, QString *error);
    // Why a new password cannot be used, or empty when it can.
    QString passwordRuleBreach(const QString &newPassword) const;

    // What a principal or administrator does with the accounts. Each change writes its audit
    // entry in the same transaction; nobody changes their own account here (their password
    // goes through changeOwnPassword), and the last active principal or administrator is
    // never disabled or given another role.
    std::optional<QList<AccountRecord>> fetchAccounts(QString *error) const;
    bool setAccountPassword(const QString &username, const QString &newPassword, QString *error);
    bool setAccountRole(const QString &username, const QString &role, QString *error);
    bool setAccountActive(const QString &username, bool active, QString *error);
    bool unlockAccount(const QString &username, QString *error);
    // Makes the member's login unless they have one, and writes the login's name onto a stored
    // member's row, so the row names the account it stands for however the name was found.
    bool createUserAccount(const StaffRecord &staff, const QString &initialPassword,
                           QString *accountUsername = nullptr);
    // What leaving the registry does to a member's logins. Their own are the active accounts
    // that carry the member's name (with or without a class appended) and are the row's
    // network_username or bound to the row by the teacher binding; another person's account is
    // never theirs. A principal's or administrator's stays active, so leaving the registry
    // cannot lock the school out of its accounts. Empty when the accounts could not be read.
    std::optional<StaffLoginFate> staffLoginFate(const StaffRecord &member, QString *error) const;
    // Switches those logins off, each through the one account operation with its entry, before
    // the member's row changes; fate, when given, receives what became of each.
    bool deactivateStaffLogin(const StaffRecord &member, StaffLoginFate *fate, QString *error);
    // Whether any account exists; empty when the accounts could not be read at all.
    std::optional<bool> hasUsers() const;
    // The account under exactly this username, as stored; empty when there is none or it
    // could not be read.
    // credentialStamp receives a short digest that changes with every password change and every
    // change of the account's role or state made in this run: a session made before can tell
    // it is stale, even when the role was set back since.
    // readError, when given, is set when the account could not be read, which is no answer that
    // it is not there.
    std::optional<UserRecord> findAccount(const QString &username, QString *credentialStamp = nullptr,
                                          QString *readError = nullptr) const;
    QString defaultStaffPassword() const;

private:
    // Refuses unless the acting user may manage accounts and the target is another's account
    // that exists; target receives it.
    bool admitAccountChange(const QString &username, UserRecord *target, QString *error) const;
    std::optional<QList<UserRecord>> staffLogins(const StaffRecord &member, QString *error) const;
    // The one writer of an account's active flag: the last active principal or administrator
    // is never switched off, and the change writes its entry in the same transaction (a
    // savepoint inside the caller's).
    bool writeAccountActive(const UserRecord &target, bool active, QString *error);
    // Whether another active principal or administrator than the given account exists; error
    // says why not, or that the accounts could not be read.
    bool anotherHeadRemains(int exceptId, QString *error) const;
    enum class Place { Desk, Portal };
    bool checkPassword(const QString &username, const QString &password, Place place, int portalAttempt,
                       UserRecord *user, QString *error);
};

} // namespace quellora
