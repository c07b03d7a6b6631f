#pragma once

#include "core/database/DataStore.h"
#include "core/database/RecordPage.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/staff/StaffRecords.h"
#include "core/timetable/TimetableRecords.h"

#include <QList>

namespace quellora {

// Saves lessons as saveTimetableEntry does, each in its own transaction with its clash check,
// but with the statements prepared once: a whole timetable written lesson by lesson otherwise
// prepares them again for every lesson, which costs more than the lesson's own writes.
class LessonWriter {
public:
    explicit LessonWriter(const QSqlDatabase &db);
    // Refused with the clash named when the teacher already teaches another grade in that slot.
    bool save(const TimetableEntryRecord &entry, QString *error = nullptr);

private:
    QSqlDatabase m_db;
    TransactionStatements m_transaction;
    SqlQuery m_clash;
    SqlQuery m_upsert;
};

// The weekly timetable, the teachers' duty roster and the relief lessons covering absent
// teachers.
class TimetableStore : public DataStore {
public:
    TimetableStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // An empty weekday gives the teacher's whole week.
    Fetched<QList<TimetableEntryRecord>> fetchTimetableForTeacher(int teacherId, const QString &weekday) const;
    Fetched<QList<TimetableEntryRecord>> fetchAllTimetableEntries() const;
    // Every lesson of one weekday, each teacher's in slot order: a whole staff room's day in one
    // read, as the teachers' live statuses need it.
    Fetched<QList<TimetableEntryRecord>> fetchTimetableForDay(const QString &weekday) const;
    Fetched<QList<TimetableEntryRecord>> fetchTimetableForGrade(const QString &grade) const;
    // The member of staff a teacher's live status describes, with only the id, name and homeroom
    // read; with a staff id of 0 or less the first member by staff number. Id 0 when there is none.
    Fetched<StaffRecord> fetchStatusMember(int staffId) const;
    // Refused with the clash named when the teacher already teaches another grade in that slot.
    bool saveTimetableEntry(const TimetableEntryRecord &entry, QString *error = nullptr);
    bool deleteTimetableSlot(const QString &grade, const QString &weekday, const QString &slot);
    bool clearTimetable();

    // An empty week gives every duty; otherwise the week labels containing it.
    Fetched<QList<TeacherDutyRecord>> fetchTeacherDuties(const QString &week) const;
    bool saveTeacherDuty(const TeacherDutyRecord &duty, QString *error = nullptr);
    bool clearTeacherDuties(QString *error);

    // Newest first; an empty date gives every relief lesson.
    Fetched<QList<ReliefAssignmentRecord>> fetchReliefAssignments(const QString &date) const;
    // One page of every relief lesson, newest first: a school's years of cover are read a page
    // at a time.
    Fetched<RecordPage<ReliefAssignmentRecord>> fetchReliefAssignmentPage(const PageWindow &window) const;
    bool addReliefAssignment(const ReliefAssignmentRecord &relief, QString *error = nullptr);
};

} // namespace quellora
