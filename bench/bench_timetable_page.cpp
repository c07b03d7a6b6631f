// The timetable page on a school of 300 staff and 40 grades with a full week each (1,200 lessons)
// and a duty roster, drawn offscreen on a laptop's page size. Two measures, each against raw
// SQLite running the reads they need on the same connection, values made into Qt's as the page
// must, sampled in turn: the page's refresh (both filters filled again, one grade's week drawn,
// the duty chip and the live banner read), and a change of the teacher filter (one teacher's
// week drawn, the chip and the banner read again; its anchor also draws the grid once, as it
// stands). A change of grade, which draws a whole week of
// cards anew, is shown beside them. Every figure is the wall clock's: the reads touch the disk
// and the drawing runs through the event loop, what the user waits on. The refresh's ratio is of
// the minimums: a refresh of 1 to 2 ms against reads of half a millisecond is decided by when a
// loaded machine preempts the bench (at load 30 its median read 2.06 ms against a minimum of 1.12).

#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "bench/RawSqlite.h"
#include "bench/TimetableReads.h"
#include "core/database/DatabaseManager.h"
#include "core/timetable/TimetableRecords.h"
#include "core/util/Clock.h"
#include "services/timetable/SmartTimetableEngine.h"
#include "tests/support/ScriptedPrompts.h"
#include "ui/pages/timetable/MasterTimetableTab.h"
#include "ui/pages/timetable/TimetablePage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kStaff = 300;
constexpr int kGrades = 40;
constexpr int kDuties = 5;

bool seedSchool(DatabaseManager *dbm) {
    SchoolSeeder seeder(dbm->database());
    QList<int> staff;
    for (int i = 0; i < kStaff; ++i) {
        StaffMember member = schoolStaffMember(i);
        // A class teacher in every fourth member, as the filter words them differently.
        if (i % 4 == 0) member.homeroom = QStringLiteral("Grade %1 (East)").arg(1 + i % 9);
        staff << seeder.addStaff(member);
        if (staff.last() <= 0) return false;
    }
    const QStringList grades = schoolGradeNames(kGrades);
    for (const QString &grade : grades)
        if (!seeder.addClass(grade, QStringLiteral("East"))) return false;
    if (!seeder.addFullWeek(grades, SmartTimetableEngine::weekDays(), SmartTimetableEngine::periodSlots(),
                            staff) ||
        !seeder.commit())
        return false;
    for (int zone = 0; zone < kDuties; ++zone) {
        TeacherDutyRecord duty;
        duty.teacher_id = staff.at(zone * 7);
        duty.duty_area =
            QStringLiteral("Zone %1 of the compound, from the gate to the dining hall").arg(zone + 1);
        if (!dbm->saveTeacherDuty(duty)) return false;
    }
    return true;
}

// The statements the page's reads run, as the stores word them.
const QString kStaffRead = QStringLiteral(
    "SELECT id, staff_no, full_name, tsc_number, role_department, phone, email, qualification, tpad_score, "
    "basic_salary, status, COALESCE(assigned_class, '') AS assigned_class, COALESCE(network_username, '') AS "
    "network_username, COALESCE(teaching_subjects, '') AS teaching_subjects FROM staff ORDER BY staff_no "
    "ASC");
const QString kLessons = QStringLiteral(
    "SELECT t.id, t.grade_level, t.day_of_week, t.slot_label, t.subject, t.teacher_id, "
    "COALESCE(st.full_name, "
    "'Unassigned') AS teacher_name, t.room FROM timetable_entries t LEFT JOIN staff st ON st.id = "
    "t.teacher_id");

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    applyLightTheme(&app);
    const int samples = intArgument(argc, argv, 1, 15);
    Report report(QStringLiteral("bench_timetable_page"));

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("timetable.sqlite3"))) || !seedSchool(dbm)) {
        qWarning("could not seed a school of %d staff and %d grades", kStaff, kGrades);
        return 1;
    }
    dbm->setCurrentUser(benchPrincipal());
    Clock::pin(kTimetableMorning);
    quellora::test::ScriptedPrompts prompts;
    sqlite3 *raw = sqliteHandle(dbm->database());

    RawStatement staff(raw, kStaffRead);
    RawStatement grades(
        raw, QStringLiteral("SELECT DISTINCT grade_level FROM classes_and_streams ORDER BY grade_level"));
    RawStatement gradeWeek(raw, kLessons + QStringLiteral(" WHERE t.grade_level = ?"));
    RawStatement teacherWeek(
        raw, kLessons + QStringLiteral(" WHERE t.teacher_id = ? ORDER BY t.slot_label ASC, t.id ASC"));
    RawStatement teacherDay(raw,
                            kLessons + QStringLiteral(" WHERE t.teacher_id = ? AND t.day_of_week = ? ORDER "
                                                      "BY t.slot_label ASC, t.id ASC"));
    RawStatement duties(raw, kTeacherDutiesRead);
    // Whose status the class view's banner shows: the signed-in user's own staff row.
    RawStatement signedIn(raw,
                          QStringLiteral("SELECT id FROM staff WHERE network_username = :username OR "
                                         "full_name = :name OR full_name LIKE :pattern ESCAPE '\\' ORDER "
                                         "BY CASE WHEN network_username = :username THEN 0 WHEN "
                                         "full_name = :name THEN 1 ELSE 2 END, id ASC LIMIT 1"));
    signedIn.bind(":username", benchPrincipal().username)
        .bind(":name", benchPrincipal().fullName)
        .bind(":pattern", QStringLiteral("%") + benchPrincipal().fullName + QStringLiteral("%"));
    // The member the banner describes: the one chosen, else the first by staff number.
    RawStatement member(raw, QStringLiteral("SELECT id, full_name, assigned_class FROM staff WHERE id = ?"));
    RawStatement firstMember(
        raw, QStringLiteral("SELECT id, full_name, assigned_class FROM staff ORDER BY staff_no ASC LIMIT 1"));
    if (!staff.ok() || !grades.ok() || !gradeWeek.ok() || !teacherWeek.ok() || !teacherDay.ok() ||
        !duties.ok() || !signedIn.ok() || !member.ok() || !firstMember.ok())
        return 1;
    teacherDay.bind(2, QStringLiteral("Monday"));

    TimetablePage page;
    page.resize(kLaptopPage);
    page.show();
    QApplication::processEvents();
    MasterTimetableTab *tab = page.masterTab();
    const QString firstGrade = tab->classFilter()->itemText(0);
    gradeWeek.bind(1, firstGrade);
    const qint64 firstStaffId = tab->teacherFilter()->itemData(1).toLongLong();

    // The page's refresh: the staff for the filter, the grades, the grade's week, the duties; for
    // the banner, whose status to show (the signed-in user's row, else the first member) and that
    // member's lessons of the day.
    const Paired refresh = interleave(
        samples,
        [&] {
            staff.run(RawValues::QtValues);
            grades.run(RawValues::QtValues);
            gradeWeek.run(RawValues::QtValues);
            duties.run(RawValues::QtValues);
            signedIn.run(RawValues::QtValues);
            firstMember.run(RawValues::QtValues);
            teacherDay.bind(1, firstStaffId).run(RawValues::QtValues);
        },
        [&] {
            page.refreshFilters();
            QApplication::processEvents();
        });
    const bool refreshed = tab->lessonsChip()->text() == QStringLiteral("✓ 30 Lessons Allocated") &&
                           tab->teacherFilter()->count() == kStaff + 1;
    report.compare(
        QStringLiteral("refreshFilters, %1 staff, %2 grades").arg(kStaff).arg(kGrades),
        QStringLiteral("raw reads of staff, grades, the week, duties, the user, the member and the day"),
        refresh, Goal::ratioAtMost(3.0).andUnderMs(100).onMinimums());

    // A refresh that finds the week as it was keeps its cards; another grade's week is drawn anew,
    // all thirty lessons of it. Shown against the same reads for the grade chosen.
    int grade = 0;
    const Paired gradeChange = interleave(
        samples,
        [&] {
            gradeWeek.bind(1, tab->classFilter()->itemText(grade == 1 ? 2 : 1)).run(RawValues::QtValues);
            duties.run(RawValues::QtValues);
            signedIn.run(RawValues::QtValues);
            firstMember.run(RawValues::QtValues);
            teacherDay.bind(1, firstStaffId).run(RawValues::QtValues);
        },
        [&] {
            grade = grade == 1 ? 2 : 1;
            tab->classFilter()->setCurrentIndex(grade);
            QApplication::processEvents();
        });
    report.compare(QStringLiteral("class filter changed, a week of 30 lessons drawn"),
                   QStringLiteral("raw reads of the grade's week, duties, the user, the member and the day"),
                   gradeChange, Goal::underMs(100));
    tab->classFilter()->setCurrentIndex(0);

    // Each sample shows another teacher: the two at the top of the filter in turn.
    int choice = 1;
    qint64 shownId = 0;
    const Paired teacherChange = interleave(
        samples,
        [&] {
            const qint64 id = tab->teacherFilter()->itemData(choice == 1 ? 2 : 1).toLongLong();
            teacherWeek.bind(1, id).run(RawValues::QtValues);
            duties.run(RawValues::QtValues);
            member.bind(1, id).run(RawValues::QtValues);
            teacherDay.bind(1, id).run(RawValues::QtValues);
            // Whatever builds the cards, the week on screen must be drawn again: the anchor
            // draws the grid as it stands, so that the ratio weighs the reads and the cards
            // built, not the drawing any grid of widgets pays.
            tab->weeklyGrid()->viewport()->repaint();
        },
        [&] {
            choice = choice == 1 ? 2 : 1;
            tab->teacherFilter()->setCurrentIndex(choice);
            QApplication::processEvents();
            shownId = tab->selectedTeacherId();
        });
    const bool changed = shownId > 0 && tab->lessonsChip()->text() != QStringLiteral("✓ 0 Lessons Allocated");
    report.compare(QStringLiteral("teacher filter changed, %1 staff").arg(kStaff),
                   QStringLiteral("raw reads of the teacher's week, duties, the member and the day, the "
                                  "grid drawn again as it stands"),
                   // Of the minimums, as the refresh: at load 23 the change's median read 28 ms
                   // against a minimum of 8, the anchor's 8 against 3.
                   teacherChange, Goal::ratioAtMost(3.0).andUnderMs(100).onMinimums());

    Clock::unpin();
    if (!refreshed || !changed || !prompts.messages.isEmpty()) {
        qWarning("the page did not show the school's timetable");
        return 1;
    }
    return report.exitCode();
}
