#pragma once

#include "core/attendance/AttendanceRecords.h"
#include "core/database/DataStore.h"

#include <QList>

namespace quellora {

// The daily register: a grade's learners with the day's marks, one learner's history, single
// marks and the whole register saved at once, and the present-today count of a class.
class AttendanceStore : public DataStore {
public:
    AttendanceStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Every active learner of the grade ("All Grades" for the school), unmarked ones as Present.
    QList<AttendanceRecord> fetchAttendanceRegister(const QString &grade, const QString &date) const;
    // Newest first; a limit below one still returns the newest mark.
    QList<AttendanceRecord> fetchStudentAttendanceHistory(int studentId, int limit) const;
    // False, with record untouched, when the learner has no mark on that date.
    bool fetchAttendanceEntry(int studentId, const QString &date, AttendanceRecord *record = nullptr) const;

    bool saveAttendanceMark(int studentId, const QString &date, const QString &status, const QString &remarks,
                            QString *error = nullptr);
    // All rows and their audit entry, or nothing.
    bool saveAttendanceRegister(const QList<AttendanceRecord> &records, QString *error = nullptr);

    // Present and late learners of the class today; an empty or "All Streams" stream counts the grade.
    int countPresentToday(const QString &grade, const QString &stream) const;
};

} // namespace quellora
