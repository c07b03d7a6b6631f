#pragma once

#include <QString>
#include <QStringList>

namespace quellora {

// The signed-in user. id 0 means nobody is signed in.
struct UserRecord {
    int id = 0;
    QString username;
    QString fullName;
    QString role;
    bool active = true;
    // Set by a sign-in with a password that someone other than its owner set (a head in User
    // Accounts): its owner chooses their own before any page opens, and the portal gives it no
    // session until then.
    bool mustChoosePassword = false;
};

// One row of the user accounts list a principal or administrator manages.
struct AccountRecord {
    QString username;
    QString fullName;
    QString role;
    bool active = true;
    // A lock from repeated wrong passwords is in force now, at the desk or on the portal.
    bool locked = false;
    // False until a head has given the account its first password: until then nothing signs
    // it in.
    bool passwordGiven = true;
};

// What a member of staff leaving the registry does to the login their row names: their own
// (switchedOff) goes; a principal's or administrator's (keptAsHeads) stays active, as a head
// leaves by making another account a head first; one another row names too (keptShared, from a
// file of before logins were kept apart) stays with that row's person. All empty: the member
// has no active login.
struct StaffLoginFate {
    QStringList switchedOff;
    QStringList keptAsHeads;
    QStringList keptShared;
};

// What a save of a member of staff did with the login their row names.
struct StaffLoginSaved {
    QString username;
    // The login was there before the save, its password kept.
    bool existed = false;
    // The login's former name, when the save gave it the one typed.
    QString renamedFrom;
};

} // namespace quellora
