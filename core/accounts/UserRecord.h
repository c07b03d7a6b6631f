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
};

} // namespace quellora
