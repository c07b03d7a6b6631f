#pragma once

#include <QString>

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

} // namespace quellora
