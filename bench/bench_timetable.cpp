// The master timetable generated for 40 grades and 150 staff whose logins exist, against raw
// SQLite inserting the same 1,200 lessons one autocommit each with the run's audit entry; and
// the teachers' live statuses the status bar asks for every two seconds, at 50, 150 and 300
// staff, against one raw read of the day's lessons. The three staff sizes are sampled in turn,
// so the ratio between them measures the code, not the minutes between them.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/timetable/TimetableRecords.h"
#include "core/util/Clock.h"
#include "services/timetable/SmartTimetableEngine.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <array>
#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kGrades = 40;
constexpr int kDuties = 5;

// Staff with their logins and the subject catalogue; with lessons, a full week for every grade
// (no teacher twice in a period) and a duty roster.
bool seedSchool(int staffCount, bool withLessons) {
    DatabaseManager *dbm = DatabaseManager::instance();
    SchoolSeeder seeder(dbm->database());
    QList<int> staff;
    for (int i = 0; i < staffCount; ++i) {
        StaffMember member = schoolStaffMember(i);
        member.withLogin = true;
        staff << seeder.addStaff(member);
        if (staff.last() <= 0) return false;
    }
    for (int i = 0; i < schoolSubjects().size(); ++i)
        if (!seeder.addSubject(schoolSubjects().at(i), i)) return false;
    if (withLessons && !seeder.addFullWeek(schoolGradeNames(kGrades), SmartTimetableEngine::weekDays(),
                                           SmartTimetableEngine::periodSlots(), staff))
        return false;
    if (!seeder.commit()) return false;
    for (int zone = 0; zone < kDuties && withLessons; ++zone) {
        TeacherDutyRecord duty;
        duty.teacher_id = staff.at(zone * 7 % staffCount);
        duty.duty_area =
            QStringLiteral("Zone %1 of the compound, from the gate to the dining hall").arg(zone + 1);
        if (!dbm->saveTeacherDuty(duty)) return false;
    }
    return true;
}

int benchGeneration(Report &report, const QString &folder, int staffCount) {
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(folder + QStringLiteral("/generation.sqlite3")) ||
        !seedSchool(staffCount, false)) {
        report.note(QStringLiteral("cannot seed the generation school"));
        return 1;
    }
    dbm->setCurrentUser(benchPrincipalOnTheAccounts(dbm->database()));
    SmartTimetableEngine *engine = SmartTimetableEngine::instance();
    const QStringList grades = schoolGradeNames(kGrades);
    const Fetched<TimetableRun> first = engine->generateMasterTimetable(grades);
    const QString summary = first.ok() ? first.value().summary : first.why();
    const int expected = first.ok() ? first.value().written : 0;
    if (expected != kGrades * 30) {
        report.note(QStringLiteral("generation wrote %1 lessons, not %2: %3")
                        .arg(expected)
                        .arg(kGrades * 30)
                        .arg(summary));
        return 1;
    }

    // The rows the run writes, as the anchor inserts them.
    struct Lesson {
        QString grade, day, slot, subject, room;
        qint64 teacher = 0;
    };
    QList<Lesson> lessons;
    {
        QSqlQuery rows(dbm->database());
        rows.exec(
            QStringLiteral("SELECT grade_level, day_of_week, slot_label, subject, teacher_id, room FROM "
                           "timetable_entries ORDER BY id"));
        while (rows.next())
            lessons.append({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                            rows.value(3).toString(), rows.value(5).toString(), rows.value(4).toLongLong()});
    }
    sqlite3 *raw = sqliteHandle(dbm->database());
    RawStatement clear(raw, QStringLiteral("DELETE FROM timetable_entries"));
    RawStatement insert(raw,
                        QStringLiteral("INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, "
                                       "subject, teacher_id, room) VALUES (?, ?, ?, ?, ?, ?)"));
    RawStatement audit(
        raw, QStringLiteral("INSERT INTO audit_logs (actor, action, details, created_at, prev_hash, "
                            "entry_hash) VALUES ('principal', 'SMART_TIMETABLE', ?, "
                            "'2026-03-02 09:00:00', 'GENESIS', 'x')"));
    if (!clear.ok() || !insert.ok() || !audit.ok()) return 1;

    int written = 0;
    int anchorFailures = 0;
    const Paired generation = interleave(
        9,
        [&] {
            // Folding the log as seldom as the run does, so both pay the same for it.
            rawExec(raw, "PRAGMA wal_autocheckpoint = 10000");
            anchorFailures += clear.run() < 0;
            for (const Lesson &lesson : std::as_const(lessons))
                anchorFailures += insert.bind(1, lesson.grade)
                                      .bind(2, lesson.day)
                                      .bind(3, lesson.slot)
                                      .bind(4, lesson.subject)
                                      .bind(5, lesson.teacher)
                                      .bind(6, lesson.room)
                                      .run() < 0;
            // As the run's audit entry, this commit folds the log the lessons left.
            rawExec(raw, "PRAGMA wal_autocheckpoint = 1000");
            anchorFailures += audit.bind(1, summary).run() < 0;
        },
        [&] { written = engine->generateMasterTimetable(grades).value().written; });
    report.compare(
        QStringLiteral("generateMasterTimetable, %1 grades, %2 staff").arg(kGrades).arg(staffCount),
        QStringLiteral("raw autocommit inserts of the same lessons and the audit entry"), generation,
        Goal::ratioAtMost(2.0));
    dbm->closeDatabase();
    if (anchorFailures > 0)
        report.note(QStringLiteral("the raw anchor failed %1 statements").arg(anchorFailures));
    return written == expected && anchorFailures == 0 ? 0 : 1;
}

// Whether the list read in one go says what asking teacher by teacher says.
bool statusesUnchanged() {
    SmartTimetableEngine *engine = SmartTimetableEngine::instance();
    const QList<TeacherLiveStatus> all = engine->liveTeacherStatuses().value();
    for (const TeacherLiveStatus &status : all)
        if (!(engine->teacherLiveStatus(status.teacher_id).value() == status)) return false;
    return !all.isEmpty();
}

int benchLiveStatuses(Report &report, const QString &folder) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const std::array<int, 3> sizes = {50, 150, 300};
    QStringList files;
    for (int size : sizes) {
        files << folder + QStringLiteral("/live-%1.sqlite3").arg(size);
        if (!dbm->openDatabase(files.last()) || !seedSchool(size, true)) {
            report.note(QStringLiteral("cannot seed the school of %1 staff").arg(size));
            return 1;
        }
        if (!statusesUnchanged()) {
            report.note(QStringLiteral("live statuses at %1 staff differ from the teacher-by-teacher ones")
                            .arg(size));
            return 1;
        }
    }

    SmartTimetableEngine *engine = SmartTimetableEngine::instance();
    std::array<Paired, 3> paired;
    int listed = 0;
    for (int round = 0; round < 9; ++round) {
        for (int step = 0; step < 3; ++step) {
            const int k = (round + step) % 3;
            dbm->openDatabase(files.at(k));
            RawStatement day(
                sqliteHandle(dbm->database()),
                QStringLiteral("SELECT t.id, t.grade_level, t.day_of_week, t.slot_label, t.subject, "
                               "t.teacher_id, COALESCE(st.full_name, 'Unassigned') AS teacher_name, "
                               "t.room FROM timetable_entries t LEFT JOIN staff st ON st.id = "
                               "t.teacher_id WHERE t.day_of_week = 'Monday' ORDER BY t.teacher_id, "
                               "t.slot_label, t.id"));
            // A file just opened starts cold; both sides are served warm.
            day.run();
            engine->liveTeacherStatuses().value();
            sampleInTurn(
                round, paired.at(k), [&] { day.run(); },
                [&] { listed += int(engine->liveTeacherStatuses().value().size()); });
        }
    }
    for (std::size_t k = 0; k < sizes.size(); ++k)
        report.compare(QStringLiteral("liveTeacherStatuses, %1 staff").arg(sizes.at(k)),
                       QStringLiteral("one raw read of the day's lessons"), paired.at(k),
                       sizes.at(k) == 150 ? Goal::underMs(50) : Goal::none());
    report.compare(QStringLiteral("liveTeacherStatuses, 150 staff against 50"),
                   QStringLiteral("liveTeacherStatuses, 50 staff"),
                   Paired{paired.at(0).path, paired.at(1).path}, Goal::ratioAtMost(3.5));
    dbm->closeDatabase();
    return listed > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("timetable"));
    QTemporaryDir dir;
    DatabaseManager::instance()->setCurrentUser(benchPrincipal());
    // A Monday at nine: every teacher's day has lessons before and after now.
    Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    const int failed = benchGeneration(report, dir.path(), intArgument(argc, argv, 1, 150)) ||
                       benchLiveStatuses(report, dir.path());
    return failed ? 1 : report.exitCode();
}
