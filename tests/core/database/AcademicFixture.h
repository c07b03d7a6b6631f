/*
 * Puts a learner, a fee, a staff member or a lesson into the database that
 * DatabaseManager::instance() holds, and reads audit rows back from it, so a test must have opened
 * its database first. The ids returned tie the rows together: a learner's id goes into addFee and
 * assessmentMark, a staff id into addLesson. The helpers assert nothing themselves; a failure
 * comes back as 0, false, -1 or a null string for the caller to check.
 */
#pragma once

// Small builders for academic fixtures. Learners go in through the production writer;
// fee rows, staff and lessons belong to other parts of the system and go in as plain rows.

#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QVariant>

namespace quellora::test {

// saveStudent tells only whether it succeeded, so the id is read back by admission number. A
// failed save, a failed query and a missing row all give 0, which callers test for.
inline int addLearner(const QString &admission, const QString &name,
                      const QString &grade = QStringLiteral("Grade 7"),
                      const QString &stream = QStringLiteral("North"),
                      const QString &status = QStringLiteral("Active"),
                      const QString &curriculumId = QStringLiteral("kenyan_cbc")) {
    StudentRecord learner;
    learner.admission_no = admission;
    learner.full_name = name;
    learner.grade_level = grade;
    learner.stream = stream;
    learner.status = status;
    learner.curriculum_id = curriculumId;
    // The curriculum's name is emptied so that curriculum_id is the one statement of the
    // curriculum handed to saveStudent.
    learner.curriculum.clear();
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->saveStudent(learner)) return 0;
    QSqlQuery query(dbm->database());
    query.prepare(QStringLiteral("SELECT id FROM students WHERE admission_no = ?"));
    query.addBindValue(admission);
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

inline bool addFee(int studentId, const QString &type, double amount) {
    // The counter lasts as long as the process and grows before each insert, so receipts run T-1,
    // T-2 and so on, across scratch databases too.
    static int receipt = 0;
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(QStringLiteral(
        "INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
        "reference_code, amount, term, academic_year, tx_date, recorded_by) "
        "VALUES (?, ?, ?, 'Tuition', 'Cash', '', ?, 'Term 1', '2026', '2026-01-10', 'Bursar')"));
    query.addBindValue(QStringLiteral("T-%1").arg(++receipt));
    query.addBindValue(studentId);
    query.addBindValue(type);
    query.addBindValue(amount);
    return query.exec();
}

inline int addStaff(const QString &staffNo, const QString &name, const QString &username = QString(),
                    const QString &homeroom = QString()) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(QStringLiteral(
        "INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, qualification, "
        "assigned_class, network_username) VALUES (?, ?, '', 'Teaching', '', '', '', ?, ?)"));
    query.addBindValue(staffNo);
    query.addBindValue(name);
    // A null QString would be bound as SQL NULL, so the default arguments are turned into empty
    // text. The homeroom is bound before the username because assigned_class precedes
    // network_username in the statement.
    query.addBindValue(homeroom.isNull() ? QStringLiteral("") : homeroom);
    query.addBindValue(username.isNull() ? QStringLiteral("") : username);
    if (!query.exec()) return 0;
    return query.lastInsertId().toInt();
}

inline bool addLesson(const QString &grade, const QString &day, const QString &slot, const QString &subject,
                      int teacherId) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(
        QStringLiteral("INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, subject, "
                       "teacher_id, room) VALUES (?, ?, ?, ?, ?, '')"));
    query.addBindValue(grade);
    query.addBindValue(day);
    query.addBindValue(slot);
    query.addBindValue(subject);
    query.addBindValue(teacherId);
    return query.exec();
}

inline int auditCount(const QString &action) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = ?"));
    query.addBindValue(action);
    // A failed query gives -1, so a test expecting 0 entries cannot pass on a read that failed.
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

inline QString lastAuditDetails(const QString &action) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(QStringLiteral("SELECT details FROM audit_logs WHERE action = ? ORDER BY id DESC LIMIT 1"));
    query.addBindValue(action);
    // A null string means either that no such entry exists or that the query failed; ordering by
    // id makes the newest entry the one returned.
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// A term, exam type or year left out stays null in the record, which leaves the writer to choose
// it. No id is set here; a test that corrects a stored mark sets the id itself.
inline AssessmentRecord assessmentMark(int studentId, const QString &subject, double score,
                                       const QString &term = QString(), const QString &examType = QString(),
                                       const QString &year = QString()) {
    AssessmentRecord mark;
    mark.student_id = studentId;
    mark.subject = subject;
    mark.score = score;
    mark.term = term;
    mark.exam_type = examType;
    mark.academic_year = year;
    return mark;
}

// Keeps the order of the list, so a comparison checks the order as well as the members.
inline QStringList admissionNumbers(const QList<StudentRecord> &learners) {
    QStringList numbers;
    for (const StudentRecord &learner : learners)
        numbers << learner.admission_no;
    return numbers;
}

inline UserRecord userWith(const QString &role, const QString &username = QString(),
                           const QString &fullName = QString()) {
    UserRecord user;
    // The user is built in memory with a fixed id and stored nowhere, so two users made here
    // differ by role and names but not by id.
    user.id = 1;
    user.role = role;
    user.username = username;
    user.fullName = fullName;
    return user;
}

} // namespace quellora::test
