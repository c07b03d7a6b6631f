#pragma once

// A school for the timetable engine written straight into a scratch database: staff rows with
// (or without) their logins, subjects and lessons, and the user acting.

#include "core/accounts/UserRecord.h"
#include "core/database/DatabaseManager.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace quellora::test {

struct StaffRow {
    QString staffNo;
    QString name;
    QString department = QStringLiteral("Teaching");
    QString qualification = QStringLiteral("B.Ed");
    QString status = QStringLiteral("Active");
    QString homeroom = QStringLiteral("");
    QString username = QStringLiteral("");
    // A login of their own already exists, so a run finds it instead of deriving a password
    // hash for every member of a large fixture.
    bool withLogin = true;
};

// The staff row's id, or 0 when it could not be written.
inline int addStaffRow(const StaffRow &row) {
    const QSqlDatabase db = DatabaseManager::instance()->database();
    QSqlQuery staff(db);
    staff.prepare(
        QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                       "email, qualification, status, assigned_class, network_username) "
                       "VALUES (?, ?, '', ?, '', '', ?, ?, ?, ?)"));
    for (const QString &value :
         {row.staffNo, row.name, row.department, row.qualification, row.status, row.homeroom, row.username})
        staff.addBindValue(value);
    if (!staff.exec()) return 0;
    const int id = staff.lastInsertId().toInt();
    if (row.withLogin) {
        const QString login =
            row.username.isEmpty() ? row.name.split(QLatin1Char(' ')).last().toLower() : row.username;
        QSqlQuery user(db);
        user.prepare(
            QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                           "active, created_at) VALUES (?, ?, 'Teacher', 'pbkdf2_v1', 'x', 1, "
                           "'2026-01-01T08:00:00')"));
        user.addBindValue(login);
        user.addBindValue(row.name);
        if (!user.exec()) return 0;
    }
    return id;
}

inline bool addSubjectRow(const QString &name, const QString &status = QStringLiteral("Active"),
                          int sortOrder = 0, const QString &curriculum = QStringLiteral("")) {
    QSqlQuery subject(DatabaseManager::instance()->database());
    subject.prepare(
        QStringLiteral("INSERT INTO school_subjects (curriculum_id, code, name, department, category, "
                       "applicable_grades, weekly_lessons, status, sort_order, created_at) VALUES "
                       "(?, ?, ?, 'General', 'Compulsory', 'All Grades', 5, ?, ?, "
                       "'2026-01-01T08:00:00')"));
    subject.addBindValue(curriculum);
    // Codes are unique; names need not be.
    static int serial = 0;
    subject.addBindValue(QStringLiteral("SUB-%1").arg(++serial));
    subject.addBindValue(name);
    subject.addBindValue(status);
    subject.addBindValue(sortOrder);
    return subject.exec();
}

// Written directly: the store would refuse some of the lessons a test needs (a clash).
inline bool addLessonRow(const QString &grade, const QString &day, const QString &slot,
                         const QString &subject, int teacherId,
                         const QString &room = QStringLiteral("Room 1")) {
    QSqlQuery lesson(DatabaseManager::instance()->database());
    lesson.prepare(
        QStringLiteral("INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, subject, "
                       "teacher_id, room) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const QVariant &value : {QVariant(grade), QVariant(day), QVariant(slot), QVariant(subject),
                                  QVariant(teacherId), QVariant(room)})
        lesson.addBindValue(value);
    return lesson.exec();
}

inline UserRecord userWithRole(const QString &role, const QString &username = QStringLiteral("head"),
                               const QString &fullName = QStringLiteral("Head of School")) {
    UserRecord user;
    user.id = 1;
    user.username = username;
    user.fullName = fullName;
    user.role = role;
    user.active = true;
    return user;
}

// The user of that role as the school's accounts hold them, for an operation that asks the
// file who is acting.
inline UserRecord accountWithRole(const QString &role, const QString &username = QStringLiteral("head")) {
    return onTheAccounts(userWithRole(role, username));
}

inline void signInAs(const QString &role) {
    DatabaseManager::instance()->setCurrentUser(role.isEmpty() ? UserRecord() : accountWithRole(role));
}

// Audit entries of one action, oldest first, as "details".
inline QStringList auditDetails(const QString &action) {
    return queryRows(
        DatabaseManager::instance()->database(),
        QStringLiteral("SELECT details FROM audit_logs WHERE action = '%1' ORDER BY id").arg(action));
}

} // namespace quellora::test
