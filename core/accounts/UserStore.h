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
    // wrong password or a lock reads as for a name that does not exist.
    bool signInFromPortal(const QString &username, const QString &password, int attempt, UserRecord *user,
                          QString *error);
    // The refusal of either sign-in when the account could not be read at all: no verdict on
    // the password, so no caller counts it as a wrong one.
    static QString accountsUnreadText();
    bool changePassword(const QString &username, const QString &newPassword);
    // Makes the member's login unless they have one, and writes the login's name onto a stored
    // member's row, so the row names the account it stands for however the name was found.
    bool createUserAccount(const StaffRecord &staff, const QString &initialPassword,
                           QString *accountUsername = nullptr);
    // Switches off the logins of a member of staff who leaves, before their row goes: every
    // active account bound to the row (the teacher binding) whose name is the member's own,
    // with or without a class appended; another person's account is never touched.
    bool deactivateStaffLogin(const StaffRecord &staff);
    // Whether any account exists; empty when the accounts could not be read at all.
    std::optional<bool> hasUsers() const;
    // The account under exactly this username, as stored; empty when there is none or it
    // could not be read.
    std::optional<UserRecord> findAccount(const QString &username) const;
    QString defaultStaffPassword() const;

private:
    enum class Place { Desk, Portal };
    bool checkPassword(const QString &username, const QString &password, Place place, int portalAttempt,
                       UserRecord *user, QString *error);
};

} // namespace quellora
