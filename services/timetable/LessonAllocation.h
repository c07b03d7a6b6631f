#pragma once

#include "core/staff/StaffRecords.h"
#include "core/timetable/TimetableRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quellora {

// The rules the timetable engine schedules by, kept apart from the database so that the
// cases the data cannot easily reach (an empty subject pool, a refused save) can be tried.

// Finance staff keep the school's books, not its classes.
bool isFinanceStaff(const StaffRecord &member);
// Who is given lessons, duties and relief cover: status exactly "Active", outside Finance.
bool isTeacher(const StaffRecord &member);
QList<StaffRecord> teachersAmong(const QList<StaffRecord> &staff);

// The subjects one curriculum's lessons rotate over: the core subjects before tea, the others
// after it. Neither list is empty unless there are no subjects at all.
struct SubjectPools {
    QStringList core;
    QStringList other;

    QStringList combined() const { return core + other; }
};
SubjectPools subjectPoolsFrom(const QStringList &subjectNames);

// Where a lesson of the subject is held for the grade.
QString lessonRoom(const QString &subject, const QString &gradeLevel);

// Fills every period of the week for every grade, in order (day, period, grade), choosing the
// subject by rotation over the grade's pools (gradePools runs parallel to gradeLevels) and the
// teacher by score; a teacher is booked once per period. save stores one lesson and says
// whether it was stored; a refused lesson leaves its cell empty and its teacher free. Returns
// the number of lessons stored.
int allocateLessons(const QList<StaffRecord> &teachers, const QStringList &gradeLevels,
                    const QList<SubjectPools> &gradePools,
                    const std::function<bool(const TimetableEntryRecord &)> &save);

} // namespace quellora
