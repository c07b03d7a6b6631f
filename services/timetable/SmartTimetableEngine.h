#pragma once

#include "core/staff/StaffRecords.h"
#include "core/database/Fetched.h"
#include "core/timetable/TimetableRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quellora {

// Where one teacher is headed next: the current or next lesson of the day, the duty zone
// and a one-line status built from them.
struct TeacherLiveStatus {
    int teacher_id = 0;
    QString name;
    QString homeroom;
    QString next_subject;
    QString next_grade;
    QString next_slot;
    QString next_room;
    QString day;
    int minutes_until = 0;
    QString duty_area;
    QString banner;

    bool operator==(const TeacherLiveStatus &) const = default;
};

// What a run of the engine wrote, and the sentence that says so, or why nothing was written when
// it was refused (the acting user may not rearrange the timetable) or there were no teachers.
struct TimetableRun {
    int written = 0;
    QString summary;
};
// The lessons a relief run covered and the sentence that says so.
struct ReliefCover {
    QList<ReliefAssignmentRecord> assigned;
    QString summary;
};

// Whether a member of staff may teach a subject, judged from keywords of the subject and of the
// member's department and qualification; the same test for generation and relief cover.
bool teacherQualifiesForSubject(const StaffRecord &teacher, const QString &subject);

// The timetable and duty engine. One per process, on the GUI thread; it keeps nothing between
// calls. The runs write row by row, so a failure part-way keeps the rows already written.
class SmartTimetableEngine : public QObject {
    Q_OBJECT

public:
    static SmartTimetableEngine *instance();

    static QStringList weekDays();
    static QStringList periodSlots();
    // The selected curricula's grade levels, else five fixed ones.
    static QStringList defaultGradeLevels();

    // Replaces the whole master timetable and makes sure every teacher has a login; the lessons
    // written. Refused, with the timetable untouched and the reason as the summary, unless the
    // acting user is a principal or an administrator, or when there is no staff at all. A
    // failure of the database leaves the earlier timetable whole and is the run's failure,
    // saying so.
    Fetched<TimetableRun> generateMasterTimetable(const QStringList &gradeLevels);
    // Replaces the duty roster with the five zones handed out by a rotation the week label
    // decides, in one transaction; the duty rows written. Refused like generation; with no
    // teachers nothing changes and the summary is empty. A failure of the database leaves the
    // earlier roster whole and is the run's failure, saying so.
    Fetched<TimetableRun> generateDutyRoster(const QString &weekLabel);
    // Hands the absent teacher's lessons of the day to free colleagues (one already relieved as
    // away on that date and day is not free) and moves the timetable cells to them, each
    // lesson's relief row and cell together: a lesson whose cover could not be stored stays with
    // the absent teacher and is not counted. The cover and its audit entry are one transaction: a
    // read, the entry or the commit that fails assigns nothing and is the run's failure, saying
    // so. The assignments made are in lesson order.
    Fetched<ReliefCover> autoAssignReliefTeachers(int absentTeacherId, const QString &dayOfWeek,
                                                  const QString &dateIso, const QString &reason);

    // A staff id of 0 (or one not on record) describes the signed-in user's own staff row,
    // else the first member of staff.
    // Staff, roster or lessons that could not be read give no status: a free period or another
    // next lesson would be a guess.
    Fetched<TeacherLiveStatus> teacherLiveStatus(int staffId) const;
    // One status per member of staff outside Finance, in staff-number order; the same values
    // teacherLiveStatus gives, read in three statements whatever the size of the staff.
    Fetched<QList<TeacherLiveStatus>> liveTeacherStatuses() const;

signals:
    void masterTimetableGenerated(int totalSlotsScheduled, QString summary);
    void dutyRosterUpdated();

private:
    SmartTimetableEngine() = default;
};

} // namespace quellora
