/*
 * Reads and writes daily attendance marks, one row per learner and day. Both save methods go
 * through the same upsert text, so marking a day again replaces the earlier mark, and the three
 * methods that return marks share one row reader that expects the same seven columns in the same
 * order. The register shows an unmarked active learner as Present, while countPresentToday counts
 * stored marks only, so the two can differ until the day is saved. The fetches answer a failed
 * query with an empty list, and the count answers it with 0.
 */
#include "core/database/Clock.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/TransactionGuard.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace quellora {

namespace {

// The conflict target needs a unique key on student_id and att_date. Marking learner 7 Absent and
// then Late on the same day leaves one row, Late, and the second remarks replace the first even
// when they are empty.
const QLatin1String
    kUpsertMark("INSERT INTO attendance (student_id, att_date, status, remarks) VALUES (?, ?, ?, ?) "
                "ON CONFLICT(student_id, att_date) DO UPDATE SET status = excluded.status, "
                "remarks = excluded.remarks");

// Columns are read by position: a SELECT that feeds this reader must list id, admission number,
// name, grade, day, status and remarks in that order, or values land in the wrong fields.
AttendanceRecord readMark(const QSqlQuery &q) {
    AttendanceRecord r;
    r.student_id = q.value(0).toInt();
    r.admission_no = columnText(q, 1);
    r.full_name = columnText(q, 2);
    r.grade_level = columnText(q, 3);
    r.att_date = columnText(q, 4);
    r.status = columnText(q, 5);
    r.remarks = columnText(q, 6);
    return r;
}

} // namespace

// The day is matched in the join condition, not in WHERE, which keeps active learners who have no
// mark for it. The text 'All Grades' switches the grade filter off; an empty grade does not.
QList<AttendanceRecord> DatabaseManager::fetchAttendanceRegister(const QString &grade,
                                                                 const QString &date) const {
    QList<AttendanceRecord> register_;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // The day is selected as a column so that unmarked learners read through the same reader.
    query.prepare(QStringLiteral(
        "SELECT s.id, s.admission_no, s.full_name, s.grade_level, ?, COALESCE(a.status, 'Present'), "
        "COALESCE(a.remarks, '') FROM students s LEFT JOIN attendance a ON a.student_id = s.id AND "
        "a.att_date = ? "
        "WHERE s.status = 'Active' AND (? = 'All Grades' OR s.grade_level = ?) ORDER BY s.admission_no ASC"));
    // Four positional values in the order of the placeholders: the day shown, the day joined on,
    // then the grade for each of its two comparisons.
    query.addBindValue(textOrEmpty(date));
    query.addBindValue(textOrEmpty(date));
    query.addBindValue(textOrEmpty(grade));
    query.addBindValue(textOrEmpty(grade));
    if (!query.exec()) return register_;
    while (query.next())
        register_.append(readMark(query));
    return register_;
}

QList<AttendanceRecord> DatabaseManager::fetchStudentAttendanceHistory(int studentId, int limit) const {
    QList<AttendanceRecord> history;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT s.id, s.admission_no, s.full_name, s.grade_level, a.att_date, a.status, "
                       "a.remarks FROM attendance a JOIN students s ON s.id = a.student_id "
                       "WHERE a.student_id = ? ORDER BY a.att_date DESC LIMIT ?"));
    query.addBindValue(studentId);
    // A limit of 0 or less becomes 1; SQLite would take a negative LIMIT as no limit at all.
    query.addBindValue(std::max(limit, 1));
    if (!query.exec()) return history;
    while (query.next())
        history.append(readMark(query));
    return history;
}

// False covers both a failed query and a day without a mark, and the record is then left
// untouched. A null record turns the call into a plain test for a mark.
bool DatabaseManager::fetchAttendanceEntry(int studentId, const QString &date,
                                           AttendanceRecord *record) const {
    QSqlQuery query(database());
    query.prepare(
        QStringLiteral("SELECT s.id, s.admission_no, s.full_name, s.grade_level, a.att_date, a.status, "
                       "a.remarks FROM attendance a JOIN students s ON s.id = a.student_id "
                       "WHERE a.student_id = ? AND a.att_date = ?"));
    query.addBindValue(studentId);
    query.addBindValue(textOrEmpty(date));
    if (!query.exec() || !query.next()) return false;
    if (record) *record = readMark(query);
    return true;
}

bool DatabaseManager::saveAttendanceMark(int studentId, const QString &date, const QString &status,
                                         const QString &remarks, QString *error) {
    QSqlQuery query(database());
    query.prepare(kUpsertMark);
    query.addBindValue(studentId);
    query.addBindValue(textOrEmpty(date));
    query.addBindValue(textOrEmpty(status));
    query.addBindValue(textOrEmpty(remarks));
    if (!runStatement(query, error)) return false;
    return true;
}

// Saves the whole register or none of it: a row that fails returns before the commit, so the marks
// written ahead of it are not committed either.
bool DatabaseManager::saveAttendanceRegister(const QList<AttendanceRecord> &records, QString *error) {
    QSqlDatabase db = database();
    TransactionGuard transaction(db);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return false;
    }
    QSqlQuery query(db);
    query.prepare(kUpsertMark);
    for (const AttendanceRecord &r : records) {
        // Positional binding starts over after each execution, so the statement prepared once
        // serves every row.
        query.addBindValue(r.student_id);
        query.addBindValue(textOrEmpty(r.att_date));
        query.addBindValue(textOrEmpty(r.status));
        query.addBindValue(textOrEmpty(r.remarks));
        if (!runStatement(query, error)) return false;
    }
    if (!transaction.commit(error)) return false;
    // Logged after the commit, so a register that failed to save leaves no entry, and logAudit no
    // longer runs inside this method's transaction.
    logAudit(QStringLiteral("ATTENDANCE_SAVE"),
             QStringLiteral("Saved attendance for %1 learners").arg(records.size()));
    return true;
}

int DatabaseManager::countPresentToday(const QString &grade, const QString &stream) const {
    // One statement for the whole class: the learners of the class list joined with today's marks.
    QString sql =
        QStringLiteral("SELECT s.stream, a.status FROM students s JOIN attendance a ON a.student_id = s.id "
                       "AND a.att_date = :today WHERE s.status = 'Active'");
    // The same flag decides both the added condition and its binding further down; the two must
    // stay together, since the placeholder exists only when the condition was added.
    const bool byGrade = gradeFilterSet(grade);
    if (byGrade) sql += QLatin1String(" AND s.grade_level = :grade");
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) return 0;
    query.bindValue(QStringLiteral(":today"), Clock::currentDate().toString(Qt::ISODate));
    if (byGrade) query.bindValue(QStringLiteral(":grade"), grade);
    if (!query.exec()) return 0;

    const bool byStream = streamFilterSet(stream);
    int present = 0;
    while (query.next()) {
        // The stream is compared here rather than in the SQL, ignoring case, so "east" matches a
        // learner stored under "East".
        if (byStream && query.value(0).toString().compare(stream, Qt::CaseInsensitive) != 0) continue;
        const QString status = query.value(1).toString();
        // A late learner is in school and counts: marks of Present, Late and Absent give 2.
        if (status == QLatin1String("Present") || status == QLatin1String("Late")) ++present;
    }
    return present;
}

} // namespace quellora
