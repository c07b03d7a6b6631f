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
    // Set by a sign-in whose password is still the default staff password: such an account
    // chooses its own before it is let in anywhere.
    bool mustChoosePassword = false;
};

// One row of the user accounts list a principal or administrator manages.
struct AccountRecord {
    QString username;
    QString fullName;
    QString role;
    bool active = true;
    // A lock from repeated wrong passwords is in force now.
    bool locked = false;
};

// What a member of staff leaving the registry does to their logins: their own (switchedOff)
// go, a principal's or administrator's (keptAsHeads) stays active, as a head leaves by making
// another account a head first. Both empty: the member has no active login.
struct StaffLoginFate {
    QStringList switchedOff;
    QStringList keptAsHeads;
};

} // namespace quellora
