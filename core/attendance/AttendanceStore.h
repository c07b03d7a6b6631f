#pragma once

#include "core/attendance/AttendanceRecords.h"
#include "core/database/DataStore.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Words.h"

#include <QHash>
#include <QList>

#include <optional>

namespace quellora {

// Why attendance cannot be recorded for the date (a "yyyy-MM-dd" text), or empty when it can: the
// date must be a real day written that way, and neither after today, since a day that has not
// come has no register to take (a date typed a year ahead would otherwise stand as taken), nor
// more than a year before it.
QString attendanceDateRefusal(const QString &date);
// A day's mark, as stored and as the register counts it.
const WordTable &attendanceMarkStatuses();

// The daily register: a grade's learners with the day's marks, one learner's history, single
// marks and the whole register saved at once, and the present-today count of a class.
class AttendanceStore : public DataStore {
public:
    AttendanceStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Every active learner of the grade ("All Grades" for the school); a learner with nothing
    // stored on the date comes with an empty status and taken false, never as present.
    Fetched<QList<AttendanceRecord>> fetchAttendanceRegister(const QString &grade, const QString &date) const;
    // The same register as the user may see it: a teacher only the learners of the classes they
    // teach, nobody when bound to no staff row; anyone else the whole grade.
    Fetched<QList<AttendanceRecord>>
    fetchAttendanceRegisterForUser(const UserRecord &user, const QString &grade, const QString &date) const;
    // Newest first; a limit below one still returns the newest mark.
    Fetched<QList<AttendanceRecord>> fetchStudentAttendanceHistory(int studentId, int limit) const;
    // The learner's mark on that date; none when nothing is stored for the day.
    Fetched<std::optional<AttendanceRecord>> fetchAttendanceEntry(int studentId, const QString &date) const;

    // For every learner listed: the newest `limit` entries counted and the status on the date,
    // read in one statement however long the list. Learners without entries are left out.
    Fetched<QHash<int, AttendanceSummary>> fetchAttendanceSummaries(const QList<int> &studentIds, int limit,
                                                                    const QString &date) const;

    // Both writers refuse a date attendanceDateRefusal refuses, and a status that is none of
    // attendanceMarkStatuses (in any case, trimmed), which no register would show or count; the
    // status is stored in the table's own spelling.
    bool saveAttendanceMark(int studentId, const QString &date, const QString &status, const QString &remarks,
                            QString *error = nullptr);
    // All rows and their audit entry, or nothing. A teacher acting is refused the whole register
    // when it marks a learner outside the classes they teach.
    bool saveAttendanceRegister(const QList<AttendanceRecord> &records, QString *error = nullptr);

    // Present and late learners of the class today; an empty or "All Streams" stream counts the grade.
    Fetched<int> countPresentToday(const QString &grade, const QString &stream) const;

private:
    // An unrestricted scope reads the whole grade.
    Fetched<QList<AttendanceRecord>> readRegister(const QString &grade, const QString &date,
                                                  const TeacherScope &scope) const;
    bool mayMarkAll(const QList<AttendanceRecord> &records, QString *error) const;
};

} // namespace quellora
