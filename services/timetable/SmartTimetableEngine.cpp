#include "services/timetable/SmartTimetableEngine.h"

#include "core/academics/AcademicRecords.h"
#include "core/accounts/UserStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/TransactionGuard.h"
#include "core/security/AccessPolicy.h"
#include "core/timetable/TimetableStore.h"
#include "core/util/Clock.h"
#include "services/timetable/LessonAllocation.h"

#include <QHash>
#include <QSet>

namespace quellora {

namespace {

// Generation and rotation change the whole school's week, from the desktop and the portal
// alike, so the operation itself asks who is acting: a head as the file holds them now, asked
// inside the operation's transaction, so one demoted or disabled at another desk is refused.
// Why not, or empty when they may.
QString rearrangeRefusal() {
    QString why;
    if (DatabaseManager::instance()->accounts().checkActingHead(
            &why, [](const QString &) { return AccessPolicy::timetableRefusal(); }))
        return QString();
    return why;
}

// A curriculum's active subjects in catalogue order, each name once; its learning areas when
// the school has recorded none.
Fetched<QStringList> subjectNamesOf(const QString &curriculumId) {
    QStringList names;
    const Fetched<QList<SubjectRecord>> subjects =
        DatabaseManager::instance()->fetchSubjects(QString(), QString(), QString(), curriculumId);
    if (!subjects.ok()) return failedAs<QStringList>(subjects);
    for (const SubjectRecord &subject : subjects.value())
        if (subject.status == QLatin1String("Active") && !names.contains(subject.name))
            names.append(subject.name);
    if (names.isEmpty()) names = CurriculumRegistry::instance()->findCurriculum(curriculumId).learningAreas;
    return Fetched<QStringList>::rows(names);
}

const QStringList &dutyZones() {
    static const QStringList zones = {
        QStringLiteral(
            "1. Morning Assembly, Flag Raising & Main Gate Punctuality/Biometric Check (07:15 - 08:00)"),
        QStringLiteral("2. Dining Hall, School Meals Tasting/Quality & Tea/Lunch Supervision"),
        QStringLiteral("3. Games, Clubs, Societies & Co-Curricular Field Supervision (15:30 - 16:45)"),
        QStringLiteral("4. Sanitation, Class Cleanliness, Parade & Compound Safety Inspection"),
        QStringLiteral("5. Evening Prep, Boarding Dormitory Roll-Call & Learner Welfare"),
    };
    return zones;
}

} // namespace

SmartTimetableEngine *SmartTimetableEngine::instance() {
    static SmartTimetableEngine *engine = new SmartTimetableEngine;
    return engine;
}

QStringList SmartTimetableEngine::weekDays() {
    return {QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
            QStringLiteral("Thursday"), QStringLiteral("Friday")};
}

QStringList SmartTimetableEngine::periodSlots() {
    return {QStringLiteral("08:00 - 08:40"), QStringLiteral("08:40 - 09:20"),
            QStringLiteral("09:20 - 10:00"), QStringLiteral("10:30 - 11:10"),
            QStringLiteral("11:10 - 11:50"), QStringLiteral("14:00 - 14:40")};
}

QStringList SmartTimetableEngine::defaultGradeLevels() {
    const QStringList merged = CurriculumRegistry::instance()->mergedGradeLevels();
    if (!merged.isEmpty()) return merged;
    return {QStringLiteral("Grade 9 (KJSEA)"), QStringLiteral("Grade 8 (JSS)"),
            QStringLiteral("Grade 7 (JSS)"), QStringLiteral("Grade 6 (KPSEA)"), QStringLiteral("Grade 5")};
}

Fetched<TimetableRun> SmartTimetableEngine::generateMasterTimetable(const QStringList &gradeLevels) {
    using Run = Fetched<TimetableRun>;
    DatabaseManager *db = DatabaseManager::instance();
    // What stopped the run is told by the trouble of the statement that failed within it.
    const FailureWatch watch;
    const auto notGenerated = [&watch](const QString &error) {
        return Run::failed(QStringLiteral("The timetable could not be generated (%1); the earlier timetable "
                                          "is unchanged.")
                               .arg(failureReason(watch.failure(error))));
    };
    // The old week goes and the new one comes in one transaction: a failure anywhere leaves the
    // earlier timetable whole, never a part of the new one. Taking the write lock once also means
    // a file held by another program is waited for once, for the busy limit, rather than once
    // for every lesson and login while the desk and the phones wait.
    TransactionGuard transaction(db->database());
    if (!transaction.isOpen()) return notGenerated(transaction.openError());
    if (const QString refusal = rearrangeRefusal(); !refusal.isEmpty()) return Run::rows({0, refusal});

    const Fetched<QList<StaffRecord>> registry = db->fetchStaff(QString());
    if (!registry.ok()) return notGenerated(registry.why());
    const QList<StaffRecord> &staff = registry.value();
    QList<StaffRecord> teachers = teachersAmong(staff);
    if (teachers.isEmpty() && staff.isEmpty())
        return Run::rows({0, QStringLiteral("No active teachers found in Staff registry.")});

    if (!teachers.isEmpty()) {
        // Read once: the setting is a secret, decrypted on every read.
        const Fetched<QString> password = db->defaultStaffPassword();
        if (!password.ok()) return notGenerated(password.why());
        for (const StaffRecord &teacher : std::as_const(teachers))
            db->createUserAccount(teacher, password.value());
    } else {
        teachers = staff;
    }

    if (!db->clearTimetable()) return notGenerated(QString());

    QStringList grades = gradeLevels;
    if (grades.isEmpty()) {
        const Fetched<QStringList> held = db->fetchGradeLevels();
        if (!held.ok()) return notGenerated(held.why());
        grades = held.value();
    }
    if (grades.isEmpty()) grades = CurriculumRegistry::instance()->mergedGradeLevels();

    const CurriculumRegistry *curricula = CurriculumRegistry::instance();
    QHash<QString, SubjectPools> poolsOfCurriculum;
    QList<SubjectPools> gradePools;
    gradePools.reserve(grades.size());
    for (const QString &grade : std::as_const(grades)) {
        const QString curriculumId = curricula->normalizeCurriculumId(QString(), grade);
        auto pools = poolsOfCurriculum.constFind(curriculumId);
        if (pools == poolsOfCurriculum.cend()) {
            const Fetched<QStringList> names = subjectNamesOf(curriculumId);
            if (!names.ok()) return notGenerated(names.why());
            pools = poolsOfCurriculum.insert(curriculumId, subjectPoolsFrom(names.value()));
        }
        gradePools.append(*pools);
    }

    // The table was emptied above, so no lesson can clash with another: a lesson that is not
    // written is a failure of the database, and the run stops there.
    QString failure;
    int scheduled = 0;
    {
        LessonWriter writer(db->database());
        scheduled = allocateLessons(teachers, grades, gradePools, [&](const TimetableEntryRecord &lesson) {
            if (!failure.isEmpty()) return false;
            if (writer.save(lesson, &failure)) return true;
            if (failure.isEmpty()) failure = QStringLiteral("A lesson could not be written.");
            return false;
        });
    }
    if (!failure.isEmpty()) return notGenerated(failure);

    const QString text =
        QStringLiteral(
            "Auto-generated %1 conflict-free lessons across %2 grades and %3 teachers (0 double-bookings).")
            .arg(scheduled)
            .arg(grades.size())
            .arg(teachers.size());
    if (!db->logAudit(QStringLiteral("SMART_TIMETABLE"), text)) return notGenerated(QString());
    if (!transaction.commit(&failure)) return notGenerated(failure);
    emit masterTimetableGenerated(scheduled, text);
    return Run::rows({scheduled, text});
}

Fetched<TimetableRun> SmartTimetableEngine::generateDutyRoster(const QString &weekLabel) {
    using Run = Fetched<TimetableRun>;
    DatabaseManager *db = DatabaseManager::instance();
    const FailureWatch watch;
    const auto notRotated = [&watch](const QString &error) {
        return Run::failed(QStringLiteral("The duty roster could not be rotated (%1); the earlier roster is "
                                          "unchanged.")
                               .arg(failureReason(watch.failure(error))));
    };

    // The old roster goes and the new one comes in one transaction, taken before the staff are
    // read: a clear or a duty that fails leaves the earlier roster whole, never both or half.
    TransactionGuard transaction(db->database());
    if (!transaction.isOpen()) return notRotated(transaction.openError());
    if (const QString refusal = rearrangeRefusal(); !refusal.isEmpty()) return Run::rows({0, refusal});
    const Fetched<QList<StaffRecord>> staff = db->fetchStaff(QString());
    if (!staff.ok()) return notRotated(staff.why());
    const QList<StaffRecord> teachers = teachersAmong(staff.value());
    if (teachers.isEmpty()) return Run::rows({});

    QString error;
    if (!db->clearTeacherDuties(&error)) return notRotated(error);
    // The label decides where the rotation starts, so the same week always gets the same roster.
    const quint32 start = quint32(qHash(QStringView(weekLabel), 0));
    const quint32 teacherCount = quint32(teachers.size());
    int assigned = 0;
    for (qsizetype zone = 0; zone < dutyZones().size(); ++zone) {
        const StaffRecord &teacher = teachers.at(qsizetype((start + quint32(zone)) % teacherCount));
        TeacherDutyRecord duty;
        duty.teacher_id = teacher.id;
        duty.week_label = weekLabel.isEmpty() ? QStringLiteral("Current Week (Term 3)") : weekLabel;
        duty.duty_area = dutyZones().at(zone);
        duty.duty_days = QStringLiteral("Monday - Friday");
        duty.occurrence_report =
            QStringLiteral("Duty active — Morning roll call verified; meals & learner safety inspected.");
        duty.status = QStringLiteral("Active");
        if (!db->saveTeacherDuty(duty, &error)) return notRotated(error);
        ++assigned;
    }

    const QString text =
        QStringLiteral("Generated statutory Teacher-on-Duty (TOD) roster for '%1' (%2 duty zones assigned).")
            .arg(weekLabel, QString::number(assigned));
    if (!db->logAudit(QStringLiteral("DUTY_ROSTER_GEN"), text)) return notRotated(QString());
    if (!transaction.commit(&error)) return notRotated(error);
    emit dutyRosterUpdated();
    return Run::rows({assigned, text});
}

Fetched<ReliefCover> SmartTimetableEngine::autoAssignReliefTeachers(int absentTeacherId,
                                                                    const QString &dayOfWeek,
                                                                    const QString &dateIso,
                                                                    const QString &reason) {
    using Cover = Fetched<ReliefCover>;
    DatabaseManager *db = DatabaseManager::instance();
    // Staff, relief or lessons that could not be read would hand lessons to a colleague who is
    // busy or away, or leave the absent teacher's lessons uncovered without a word.
    const FailureWatch watch;
    const auto unread = [&watch](const QString &why) {
        return Cover::failed(
            QStringLiteral("No relief was assigned: %1.").arg(failureReason(watch.failure(why))));
    };
    // The cover and its audit entry stand or fall together, taken before the reads so that a
    // colleague found free stays free until the cover is stored.
    TransactionGuard transaction(db->database());
    if (!transaction.isOpen()) return unread(transaction.openError());
    const Fetched<QList<StaffRecord>> staff = db->fetchStaff(QString());
    if (!staff.ok()) return unread(staff.why());
    QString absentName = QStringLiteral("Teacher #%1").arg(absentTeacherId);
    QList<StaffRecord> candidates;
    for (const StaffRecord &member : staff.value()) {
        if (member.id == absentTeacherId)
            absentName = member.full_name;
        else if (isTeacher(member))
            candidates.append(member);
    }
    if (candidates.isEmpty()) return Cover::rows({});

    const QString date =
        dateIso.isEmpty() ? Clock::currentDate().toString(QStringLiteral("yyyy-MM-dd")) : dateIso;
    // A colleague already recorded as away that day has had their lessons moved off, so the
    // timetable alone would show them free in every period.
    QSet<int> awayThatDay;
    const Fetched<QList<ReliefAssignmentRecord>> earlierRelief = db->fetchReliefAssignments(date);
    if (!earlierRelief.ok()) return unread(earlierRelief.why());
    for (const ReliefAssignmentRecord &earlier : earlierRelief.value())
        if (earlier.day_of_week.compare(dayOfWeek, Qt::CaseInsensitive) == 0)
            awayThatDay.insert(earlier.absent_teacher_id);

    QHash<QString, QSet<int>> busyInSlot;
    QList<TimetableEntryRecord> toCover;
    const Fetched<QList<TimetableEntryRecord>> lessons = db->fetchAllTimetableEntries();
    if (!lessons.ok()) return unread(lessons.why());
    for (const TimetableEntryRecord &lesson : lessons.value()) {
        if (lesson.day_of_week.compare(dayOfWeek, Qt::CaseInsensitive) != 0) continue;
        busyInSlot[lesson.slot_label].insert(lesson.teacher_id);
        if (lesson.teacher_id == absentTeacherId) toCover.append(lesson);
    }

    const QString why = reason.isEmpty() ? QStringLiteral("Official TSC / School Duty") : reason;
    QList<ReliefAssignmentRecord> assigned;
    for (const TimetableEntryRecord &lesson : std::as_const(toCover)) {
        QSet<int> &busy = busyInSlot[lesson.slot_label];
        // The first free colleague qualified for the subject, else the last free one.
        const StaffRecord *choice = nullptr;
        for (const StaffRecord &candidate : std::as_const(candidates)) {
            if (busy.contains(candidate.id) || awayThatDay.contains(candidate.id)) continue;
            choice = &candidate;
            if (teacherQualifiesForSubject(candidate, lesson.subject)) break;
        }
        if (!choice || choice->id <= 0) continue;

        ReliefAssignmentRecord relief;
        relief.date_iso = date;
        relief.grade_level = lesson.grade_level;
        relief.day_of_week = dayOfWeek;
        relief.slot_label = lesson.slot_label;
        relief.subject = lesson.subject;
        relief.absent_teacher_id = absentTeacherId;
        relief.absent_teacher_name = absentName;
        relief.relief_teacher_id = choice->id;
        relief.relief_teacher_name = choice->full_name;
        relief.reason = why;
        TimetableEntryRecord covered = lesson;
        covered.teacher_id = choice->id;
        // The relief row and the cell it moves stand or fall together: a lesson recorded as
        // covered must be in the cover teacher's timetable, and one that failed is not counted.
        TransactionGuard lessonCover(db->database());
        if (!lessonCover.isOpen() || !db->addReliefAssignment(relief) || !db->saveTimetableEntry(covered) ||
            !lessonCover.commit())
            continue;
        busy.insert(choice->id);
        assigned.append(relief);
    }

    const QString text = QStringLiteral("Auto-assigned %1 stand-in relief lessons for %2 on %3.")
                             .arg(QString::number(assigned.size()), absentName, dayOfWeek);
    if (!db->logAudit(QStringLiteral("RELIEF_AUTO_ASSIGN"), text)) return unread(QString());
    QString error;
    if (!transaction.commit(&error)) return unread(error);
    return Cover::rows({assigned, text});
}

} // namespace quellora
