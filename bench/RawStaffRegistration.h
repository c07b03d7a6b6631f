// The anchor of a staff registration: the statements the program's registration runs, raw on the
// same connection. A new member's login is made with no password (a head gives it one; the
// default staff password signs nobody in), so a registration costs its statements and their
// commit: under the write lock, the acting head's account read, the login name looked up among
// the accounts and among the rows naming a login, the logins that may look like it read and
// compared (every name beyond ASCII, each ASCII spelling alike), the login inserted, the row
// inserted.
#pragma once

#include "bench/RawSqlite.h"
#include "core/accounts/LookAlikeUsernames.h"

#include <QDateTime>
#include <QString>

namespace quellora::bench {

class RawStaffRegistration {
public:
    RawStaffRegistration(sqlite3 *db, const QString &actingHead)
        : m_db(db), m_head(db, QStringLiteral("SELECT role, active FROM users WHERE username = ?")),
          m_account(db, QStringLiteral("SELECT id, username, full_name, role, active, password_hash, "
                                       "session_changes FROM users WHERE username = ?")),
          m_naming(db, QStringLiteral("SELECT id, full_name, staff_no FROM staff WHERE "
                                      "lower(trim(network_username)) = ? AND id <> ? ORDER BY id LIMIT 1")),
          m_beyondAscii(db, QStringLiteral("SELECT id, username FROM users WHERE username GLOB '*[^ -~]*'")),
          m_spelt(db, QStringLiteral("SELECT id, username FROM users WHERE username = ? COLLATE NOCASE")),
          m_login(db, QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                     "password_hash, active, failed_attempts, locked_until, created_at) "
                                     "VALUES (?, ?, 'Teacher', 'pbkdf2_v1', '', 1, 0, '', ?)")),
          m_member(db,
                   QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, "
                                  "phone, email, qualification, tpad_score, basic_salary, status, "
                                  "assigned_class, network_username, teaching_subjects) VALUES (?, ?, '', "
                                  "'', '', '', 'B.Ed', 85.0, 0.0, 'Active', '', ?, '')")) {
        m_head.bind(1, actingHead);
        m_naming.bind(2, qint64(0));
    }

    bool ok() const {
        return m_head.ok() && m_account.ok() && m_naming.ok() && m_beyondAscii.ok() && m_spelt.ok() &&
               m_login.ok() && m_member.ok();
    }

    // One new member under a login name nobody holds; whether all of it was stored.
    bool registerMember(const QString &staffNo, const QString &fullName, const QString &login) {
        if (!rawExec(m_db, "BEGIN IMMEDIATE")) return false;
        bool done = m_head.run() == 1;
        done = m_account.bind(1, login).run() == 0 && done;
        done = m_naming.bind(1, login).run() == 0 && done;
        done = lookAlike(login) && done;
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        done = m_login.bind(1, login).bind(2, fullName).bind(3, now).run() == 0 && done;
        done = m_member.bind(1, staffNo).bind(2, fullName).bind(3, login).run() == 0 && done;
        return rawExec(m_db, done ? "COMMIT" : "ROLLBACK") && done;
    }

private:
    // Whether no login in use looks like this one, compared as the program compares them.
    bool lookAlike(const QString &login) {
        const std::optional<QStringList> forms = lookAlikeForms(login);
        const std::optional<QStringList> spellings = asciiSpellingsAlike(login, 256);
        if (!forms || !spellings) return false;
        bool none = true;
        const auto compare = [&](sqlite3_stmt *row) {
            const QString other =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 1)));
            const std::optional<QStringList> otherForms = lookAlikeForms(other);
            for (const QString &form : otherForms.value_or(QStringList()))
                none = none && !forms->contains(form);
        };
        bool read = m_beyondAscii.each(compare) >= 0;
        for (const QString &spelling : *spellings)
            read = m_spelt.bind(1, spelling).each(compare) >= 0 && read;
        return read && none;
    }

    sqlite3 *m_db;
    RawStatement m_head;
    RawStatement m_account;
    RawStatement m_naming;
    RawStatement m_beyondAscii;
    RawStatement m_spelt;
    RawStatement m_login;
    RawStatement m_member;
};

} // namespace quellora::bench
