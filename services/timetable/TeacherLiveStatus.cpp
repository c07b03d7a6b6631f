#include "core/database/DatabaseManager.h"
#include "core/learners/TeacherScopes.h"
#include "core/timetable/TimetableStore.h"
#include "core/util/Clock.h"
#include "services/timetable/LessonAllocation.h"
#include "services/timetable/SmartTimetableEngine.h"

#include <QHash>
#include <QTime>

namespace quellora {

namespace {

// A lesson that began less than this long ago is still the one a teacher is in.
constexpr int kLessonStillCurrentSeconds = 2160;
// The banner shares the status bar with other texts.
constexpr int kBannerDutyLength = 42;

// At the weekend the week ahead is what matters.
QString schoolDayToday() {
    const QStringList days = SmartTimetableEngine::weekDays();
    const int weekday = Clock::currentDate().dayOfWeek();
    return weekday <= days.size() ? days.at(weekday - 1) : days.first();
}

// The first active duty of each teacher, in roster order.
QHash<int, QString> activeDutyAreas(const QList<TeacherDutyRecord> &duties) {
    QHash<int, QString> areas;
    for (const TeacherDutyRecord &duty : duties)
        if (duty.status == QLatin1String("Active") && !areas.contains(duty.teacher_id))
            areas.insert(duty.teacher_id, duty.duty_area);
    return areas;
}

// lessons: the member's lessons of the day, in slot order.
TeacherLiveStatus describe(const StaffRecord &member, const QString &day,
                           const QList<TimetableEntryRecord> &lessons, const QString &dutyArea,
                           const QTime &now) {
    TeacherLiveStatus status;
    status.teacher_id = member.id;
    status.name = member.full_name;
    status.homeroom = member.assigned_class;
    status.day = day;
    status.duty_area = dutyArea;

    const TimetableEntryRecord *lesson = nullptr;
    int minutes = 14;
    for (const TimetableEntryRecord &candidate : lessons) {
        const QTime start = QTime::fromString(candidate.slot_label.left(5), QStringLiteral("HH:mm"));
        if (!start.isValid()) continue;
        const int seconds = now.secsTo(start);
        if (seconds > -kLessonStillCurrentSeconds) {
            lesson = &candidate;
            minutes = seconds >= 60 ? seconds / 60 : 0;
            break;
        }
    }
    // Past the day's last lesson (or at one without a subject) the status shows tomorrow's
    // shape of the day: its first lesson.
    if ((!lesson || lesson->subject.isEmpty()) && !lessons.isEmpty()) {
        lesson = &lessons.first();
        minutes = 12;
    }
    status.minutes_until = minutes;

    const auto orElse = [](const QString &text, const QString &fallback) {
        return text.isEmpty() ? fallback : text;
    };
    status.next_subject =
        orElse(lesson ? lesson->subject : QString(), QStringLiteral("Free Preparation & CBC Marking Period"));
    status.next_grade = orElse(lesson ? lesson->grade_level : QString(), status.homeroom);
    status.next_slot = orElse(lesson ? lesson->slot_label : QString(), QStringLiteral("08:00 - 08:40"));
    status.next_room = orElse(lesson ? lesson->room : QString(), QStringLiteral("Staffroom"));

    const QString role = status.homeroom.isEmpty() ? QStringLiteral("Subject Teacher")
                                                   : QStringLiteral("Class Teacher: %1").arg(status.homeroom);
    const QString duty = dutyArea.isEmpty()
                             ? QString()
                             : QStringLiteral("  |  ON DUTY: %1").arg(dutyArea.left(kBannerDutyLength));
    status.banner = QStringLiteral("%1 (%2) — Next: %3 (%4 at %5 in %6)%7")
                        .arg(status.name, role, status.next_subject, status.next_grade, status.next_slot,
                             status.next_room, duty);
    return status;
}

// The member of staff asked for, else the signed-in user's own row, else the first member.
Fetched<StaffRecord> chooseMember(const TimetableStore &timetable, int staffId) {
    if (staffId > 0) {
        const Fetched<StaffRecord> member = timetable.fetchStatusMember(staffId);
        if (!member.ok() || member.value().id > 0) return member;
    }
    DatabaseManager *db = DatabaseManager::instance();
    // Whose row the user's is, unread, is no reason to describe the first member instead.
    const Fetched<int> bound = TeacherScopeResolver(db->database()).boundStaffId(db->actingUser());
    if (!bound.ok()) return failedAs<StaffRecord>(bound);
    if (bound.value() > 0) {
        const Fetched<StaffRecord> member = timetable.fetchStatusMember(bound.value());
        if (!member.ok() || member.value().id > 0) return member;
    }
    return timetable.fetchStatusMember(0);
}

} // namespace

Fetched<TeacherLiveStatus> SmartTimetableEngine::teacherLiveStatus(int staffId) const {
    DatabaseManager *db = DatabaseManager::instance();
    // One member is described: the page asks each time it is shown, so the whole staff room is not
    // read for them.
    const Fetched<StaffRecord> member = chooseMember(db->timetable(), staffId);
    if (!member.ok()) return failedAs<TeacherLiveStatus>(member);
    const QString day = schoolDayToday();
    const Fetched<QList<TeacherDutyRecord>> duties = db->fetchTeacherDuties(QString());
    if (!duties.ok()) return failedAs<TeacherLiveStatus>(duties);
    const Fetched<QList<TimetableEntryRecord>> lessons = db->fetchTimetableForTeacher(member.value().id, day);
    if (!lessons.ok()) return failedAs<TeacherLiveStatus>(lessons);
    const QString duty = activeDutyAreas(duties.value()).value(member.value().id);
    return Fetched<TeacherLiveStatus>::rows(
        describe(member.value(), day, lessons.value(), duty, Clock::currentDateTime().time()));
}

Fetched<QList<TeacherLiveStatus>> SmartTimetableEngine::liveTeacherStatuses() const {
    using Read = Fetched<QList<TeacherLiveStatus>>;
    // Asked every two seconds by the status bar: the staff, the roster and the day's lessons
    // are each read once, not once per teacher.
    DatabaseManager *db = DatabaseManager::instance();
    const Fetched<QList<StaffRecord>> staff = db->fetchStaff(QString());
    if (!staff.ok()) return failedAs<QList<TeacherLiveStatus>>(staff);
    const QString day = schoolDayToday();
    const Fetched<QList<TeacherDutyRecord>> roster = db->fetchTeacherDuties(QString());
    if (!roster.ok()) return failedAs<QList<TeacherLiveStatus>>(roster);
    const QHash<int, QString> duties = activeDutyAreas(roster.value());
    const Fetched<QList<TimetableEntryRecord>> lessons = db->timetable().fetchTimetableForDay(day);
    if (!lessons.ok()) return failedAs<QList<TeacherLiveStatus>>(lessons);
    QHash<int, QList<TimetableEntryRecord>> lessonsOf;
    for (const TimetableEntryRecord &lesson : lessons.value())
        lessonsOf[lesson.teacher_id].append(lesson);

    const QTime now = Clock::currentDateTime().time();
    QList<TeacherLiveStatus> statuses;
    for (const StaffRecord &member : staff.value()) {
        if (isFinanceStaff(member)) continue;
        statuses.append(describe(member, day, lessonsOf.value(member.id), duties.value(member.id), now));
    }
    return Read::rows(std::move(statuses));
}

} // namespace quellora
