// The timetable page's duty tab and its printed week on a school of 60 staff, 20,000 relief
// lessons and a duty roster, drawn offscreen on a laptop's page size, each against its anchor,
// sampled in turn:
// - refreshReliefAndDutyTables (the duties and the newest page of relief lessons read, both
//   tables filled and drawn) against raw SQLite running the same reads, values made into Qt's,
//   and the tables drawn once as they stand: a table on screen is drawn whatever fills it;
// - a class's full week painted on a 1200 dpi landscape PDF page against a bare QPdfWriter page
//   holding the same texts drawn one by one.

#include "bench/BarePdf.h"
#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "bench/RawSqlite.h"
#include "bench/TimetableReads.h"
#include "core/database/DatabaseManager.h"
#include "core/timetable/TimetableRecords.h"
#include "core/util/Clock.h"
#include "documents/timetable/MasterTimetablePrint.h"
#include "services/timetable/SmartTimetableEngine.h"
#include "tests/support/ScriptedPrompts.h"
#include "ui/pages/timetable/DutyRosterTab.h"
#include "ui/pages/timetable/TimetablePage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kStaff = 60;
constexpr int kGrades = 8;
constexpr int kReliefRows = 20000;

bool addReliefLessons(const QSqlDatabase &db, const QList<int> &staff) {
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral(
            "INSERT INTO relief_assignments (date_iso, grade_level, day_of_week, slot_label, subject, "
            "absent_teacher_id, relief_teacher_id, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    const QStringList days = SmartTimetableEngine::weekDays();
    const QStringList periods = SmartTimetableEngine::periodSlots();
    const QStringList grades = schoolGradeNames(kGrades);
    const QStringList &subjects = schoolSubjects();
    for (int i = 0; i < kReliefRows; ++i) {
        const QList<QVariant> values = {
            QDate(2020, 1, 6).addDays(i / 12).toString(QStringLiteral("yyyy-MM-dd")),
            grades.at(i % grades.size()),
            days.at(i % days.size()),
            periods.at(i % periods.size()),
            subjects.at(i % subjects.size()),
            staff.at(i % staff.size()),
            staff.at((i + 7) % staff.size()),
            i % 3 ? QStringLiteral("Official KNEC / TSC Seminar") : QStringLiteral("Sick leave"),
        };
        for (int v = 0; v < values.size(); ++v)
            insert.bindValue(v, values.at(v));
        if (!insert.exec()) return false;
    }
    return true;
}

bool seedSchool(DatabaseManager *dbm, QList<int> &staff) {
    SchoolSeeder seeder(dbm->database());
    for (int i = 0; i < kStaff; ++i) {
        staff << seeder.addStaff(schoolStaffMember(i));
        if (staff.last() <= 0) return false;
    }
    const QStringList grades = schoolGradeNames(kGrades);
    for (const QString &grade : grades)
        if (!seeder.addClass(grade, QStringLiteral("East"))) return false;
    if (!seeder.addFullWeek(grades, SmartTimetableEngine::weekDays(), SmartTimetableEngine::periodSlots(),
                            staff) ||
        !addReliefLessons(dbm->database(), staff) || !seeder.commit())
        return false;
    const Fetched<TimetableRun> roster =
        SmartTimetableEngine::instance()->generateDutyRoster(QStringLiteral("Week 9 (Term 1)"));
    if (!roster.ok() || roster.value().written != 5) {
        // A refusal answers rows with its sentence; a failed read its reason.
        qWarning("the duty roster was not rotated: %s",
                 qPrintable(roster.ok() ? roster.value().summary : roster.why()));
        return false;
    }
    return true;
}

const QString kReliefPage = QStringLiteral(
    "SELECT r.id, r.date_iso, r.grade_level, r.day_of_week, r.slot_label, r.subject, r.absent_teacher_id, "
    "COALESCE(s1.full_name, 'Absent Teacher') AS absent_teacher_name, r.relief_teacher_id, "
    "COALESCE(s2.full_name, 'Relief Teacher') AS relief_teacher_name, r.reason FROM relief_assignments r "
    "LEFT JOIN staff s1 ON s1.id = r.absent_teacher_id LEFT JOIN staff s2 ON s2.id = r.relief_teacher_id "
    "ORDER BY r.id DESC LIMIT 100 OFFSET 0");

// The timetable's page, with no margins.
std::unique_ptr<QPdfWriter> pdfAt(const QString &path) {
    auto writer = landscapeA4PdfAt(path);
    writer->setPageMargins(QMarginsF());
    return writer;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    applyLightTheme(&app);
    // More samples than most benches: a laptop-sized table is drawn in a few milliseconds, which a
    // busy machine shakes.
    const int samples = intArgument(argc, argv, 1, 25);
    Report report(QStringLiteral("bench_timetable_relief"));

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    QList<int> staff;
    if (!dir.isValid() || !dbm->openDatabase(dir.filePath(QStringLiteral("relief.sqlite3")))) {
        qWarning("could not open a school in %s", qPrintable(dir.path()));
        return 1;
    }
    // The duty roster is rotated by a head the school's accounts hold, as it is at the desk.
    dbm->setCurrentUser(benchPrincipalOnTheAccounts(dbm->database()));
    if (!seedSchool(dbm, staff)) {
        qWarning("could not seed a school of %d staff and %d relief lessons", kStaff, kReliefRows);
        return 1;
    }
    Clock::pin(kTimetableMorning);
    quellora::test::ScriptedPrompts prompts;
    sqlite3 *raw = sqliteHandle(dbm->database());
    RawStatement duties(raw, kTeacherDutiesRead);
    RawStatement reliefCount(raw, QStringLiteral("SELECT COUNT(*) AS total FROM relief_assignments"));
    RawStatement reliefPage(raw, kReliefPage);
    if (!duties.ok() || !reliefCount.ok() || !reliefPage.ok()) return 1;

    TimetablePage page;
    page.resize(kLaptopPage);
    page.selectTab(1);
    page.show();
    QApplication::processEvents();
    DutyRosterTab *tab = page.dutyTab();

    const Paired tables = interleave(
        samples,
        [&] {
            duties.run(RawValues::QtValues);
            reliefCount.run(RawValues::QtValues);
            reliefPage.run(RawValues::QtValues);
            tab->dutyTable()->viewport()->repaint();
            tab->reliefTable()->viewport()->repaint();
        },
        [&] {
            page.refreshReliefAndDutyTables();
            QApplication::processEvents();
        });
    const bool read = tab->duties().size() == 5 && tab->reliefLessons().size() == 100;
    report.compare(QStringLiteral("refreshReliefAndDutyTables, %1 relief lessons").arg(kReliefRows),
                   QStringLiteral("raw reads of the duties and the relief page with its count, the tables "
                                  "drawn again as they stand"),
                   tables, Goal::ratioAtMost(3.0));

    // A full week of the first grade, on one page.
    MasterTimetableSheet sheet = masterTimetableSheet(schoolGradeNames(kGrades).first()).value();
    sheet.days = SmartTimetableEngine::weekDays();
    sheet.periods = SmartTimetableEngine::periodSlots();
    QStringList texts = {sheet.schoolName.toUpper(), sheet.grade, sheet.term, QStringLiteral("DAY")};
    texts << sheet.periods << sheet.days;
    for (const TimetableEntryRecord &lesson : std::as_const(sheet.lessons))
        texts << lesson.subject << lesson.teacher_name << lesson.room;
    const Paired prints = interleave(
        samples,
        [&] {
            auto writer = pdfAt(dir.filePath(QStringLiteral("bare.pdf")));
            QPainter painter(writer.get());
            const QRect area = painter.viewport();
            for (int i = 0; i < texts.size(); ++i)
                painter.drawText(area.x() + (i % 9) * area.width() / 9, area.y() + 400 + (i / 9) * 600,
                                 texts.at(i));
        },
        [&] {
            auto writer = pdfAt(dir.filePath(QStringLiteral("timetable.pdf")));
            QPainter painter(writer.get());
            paintMasterTimetable(&painter, QRectF(painter.viewport()), sheet);
        });
    report.compare(QStringLiteral("a class's week of %1 lessons painted on a 1200 dpi landscape page")
                       .arg(sheet.lessons.size()),
                   QStringLiteral("a bare QPdfWriter page with the same texts"), prints,
                   Goal::ratioAtMost(3.0));

    Clock::unpin();
    if (!read || sheet.lessons.size() != 30 || !prompts.messages.isEmpty()) {
        qWarning("the duty tab or the printed week did not show the school's timetable");
        return 1;
    }
    return report.exitCode();
}
