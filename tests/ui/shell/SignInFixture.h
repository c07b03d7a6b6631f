#pragma once

// A fresh school database with nobody signed in, and one teacher login made through the
// staff-login writer to sign in with.

#include "core/staff/StaffRecords.h"
#include "support/TestDatabase.h"

#include <memory>

namespace quellora::test {

class SignInFixture {
public:
    static inline const QString kUsername = QStringLiteral("aotieno");
    static inline const QString kFullName = QStringLiteral("Amina Otieno");
    static inline const QString kPassword = QStringLiteral("Mvua-2026 pass");

    SignInFixture() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }

    bool ok() const { return m_scratch.ok(); }
    QSqlDatabase db() const { return m_scratch.db(); }

    // The new login's id; 0 when it could not be made under the expected name.
    int createTeacherLogin() const {
        StaffRecord staff;
        staff.full_name = kFullName;
        staff.network_username = kUsername;
        QString username;
        if (!makeLoginAsHead(staff, kPassword, &username) || username != kUsername) return 0;
        return scalar(db(), QStringLiteral("SELECT id FROM users WHERE username = 'aotieno'")).toInt();
    }

private:
    ScratchDatabase m_scratch;
};

} // namespace quellora::test
