#pragma once

// Accounts and learners for the portal tests, written straight into the test's database.

#include "core/accounts/ActingUser.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/security/Crypto.h"
#include "core/security/PasswordHash.h"
#include "core/staff/StaffRecords.h"
#include "support/TestDatabase.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace quellora::test {

// An active account with the role; an account of that name already there (a staff member's
// login) takes the role. The error text, empty on success.
inline QString addPortalAccount(const QSqlDatabase &db, const QString &username, const QString &role,
                                const QString &password = QStringLiteral("unused")) {
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                       "active, created_at) VALUES (?, ?, ?, 'pbkdf2_v1', ?, 1, '2026-01-01T00:00:00') "
                       "ON CONFLICT(username) DO UPDATE SET role = excluded.role, active = 1"));
    insert.addBindValue(username);
    insert.addBindValue(QString(username + QStringLiteral(" Full")));
    insert.addBindValue(role);
    insert.addBindValue(formatPasswordHash(password, QByteArray(), kPbkdf2MinIterations));
    return insert.exec() ? QString() : insert.lastError().text();
}

// A learner named "Learner <admission no>" through the register's own writer; its id.
inline int addPortalLearner(const QSqlDatabase &db, const QString &admissionNo, const QString &grade,
                            const QString &stream, const QString &phone,
                            const QString &guardian = QStringLiteral("Guardian"),
                            const QString &status = QStringLiteral("Active")) {
    StudentRecord learner;
    learner.admission_no = admissionNo;
    learner.full_name = QStringLiteral("Learner ") + admissionNo;
    learner.gender = QStringLiteral("Female");
    learner.grade_level = grade;
    learner.stream = stream;
    learner.guardian_name = guardian;
    learner.status = status;
    QString error;
    if (!DatabaseManager::instance()->saveStudent(learner, &error)) qWarning() << error;
    // The phone as it stands in the file, in whatever form: files kept from earlier versions hold
    // phones as they were typed, which the writers no longer store.
    QSqlQuery stored(db);
    stored.prepare(QStringLiteral("UPDATE students SET guardian_phone = ? WHERE admission_no = ?"));
    stored.addBindValue(phone);
    stored.addBindValue(admissionNo);
    if (!stored.exec()) qWarning() << stored.lastError().text();
    QSqlQuery id(db);
    id.prepare(QStringLiteral("SELECT id FROM students WHERE admission_no = ?"));
    id.addBindValue(admissionNo);
    return id.exec() && id.next() ? id.value(0).toInt() : 0;
}

// An active teacher who keeps the class and signs in under the username; the error text,
// empty on success.
inline QString addPortalTeacher(const QString &staffNo, const QString &fullName, const QString &username,
                                const QString &assignedClass) {
    StaffRecord teacher;
    teacher.staff_no = staffNo;
    teacher.full_name = fullName;
    teacher.network_username = username;
    teacher.assigned_class = assignedClass;
    teacher.status = QStringLiteral("Active");
    // Saved by a head of the school's accounts, who is gone again once the row is stored: the
    // registry asks the file who is acting, and the portal tests keep the accounts they make.
    UserRecord registrar;
    registrar.username = QStringLiteral("fixture-registrar");
    registrar.role = QStringLiteral("Principal");
    registrar = onTheAccounts(registrar);
    QString error;
    {
        const ActingUserScope acting(registrar);
        DatabaseManager::instance()->saveStaff(teacher, &error);
    }
    QSqlQuery gone(DatabaseManager::instance()->database());
    gone.exec(QStringLiteral("DELETE FROM users WHERE username = 'fixture-registrar'"));
    return error;
}

} // namespace quellora::test
