// The marks workspace on a school-sized marks table (100,000 marks, 2,000 learners), drawn
// offscreen, against raw SQLite running the page's own paged statements (the count and a block
// of rows) on the same connection: a principal's refresh on "All" filters, a search as the page
// runs it once typing pauses, a word typed in one burst (one read, not one per letter), turning
// to the last page and back, and the statements one refresh runs. Then the class broadsheet of
// 300 learners by 15 subjects, built against a raw read of the class's marks and printed to a
// 1200 dpi PDF against a bare QPrinter page holding as many numbers.

#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/pages/assessments/BroadsheetDialog.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

// `learners` learners, the first `classSize` of them in Grade 7 (JSS); `marksEach` marks each,
// spread over 15 subjects, three terms and three exam types.
int seedMarks(int learners, int classSize, int marksEach) {
    SchoolSeeder seeder(DatabaseManager::instance()->database());
    const QStringList examTypes = {QStringLiteral("Opener Exam"), QStringLiteral("Mid-Term CAT"),
                                   QStringLiteral("End-Term Exam")};
    int marks = 0;
    for (int id = 1; id <= learners; ++id) {
        if (!seeder.addLearner({.id = id,
                                .admissionNo = QStringLiteral("ADM-2026-%1").arg(id, 5, 10, QLatin1Char('0')),
                                .fullName = QStringLiteral("Learner %1").arg(id),
                                .grade = id <= classSize ? QStringLiteral("Grade 7 (JSS)")
                                                         : QStringLiteral("Grade %1").arg(1 + id % 6),
                                .stream = id % 2 ? QStringLiteral("East") : QStringLiteral("West"),
                                .dob = QStringLiteral("2013-01-01")}))
            return -1;
        for (int n = 0; n < marksEach; ++n) {
            if (!seeder.addMark(
                    {.studentId = id,
                     .subject = QStringLiteral("Subject %1").arg(n % 15 + 1, 2, 10, QLatin1Char('0')),
                     .term = QStringLiteral("Term %1").arg(n / 15 % 3 + 1),
                     .examType = examTypes.at(n / 45 % 3),
                     .score = double((id * 7 + n * 13) % 101),
                     .competency = QStringLiteral("Communication"),
                     .remarks = QStringLiteral("Remark %1").arg(n % 9)}))
                return -1;
            ++marks;
        }
    }
    if (!seeder.commit()) return -1;
    analyzeSchool(DatabaseManager::instance()->database());
    return marks;
}

// The page's statements: the count of the marks that pass and one block of them.
const QString kFrom = QStringLiteral(" FROM assessments a JOIN students s ON s.id = a.student_id WHERE 1=1");
const QString kSearch =
    QStringLiteral(" AND (a.student_id IN (SELECT id FROM students WHERE quellora_contains("
                   ":needle, admission_no, full_name, grade_level)) OR quellora_contains(:needle, "
                   "a.subject, a.teacher_remarks))");
const QString kBlock = QStringLiteral(
    "SELECT a.id, a.student_id, a.subject, a.term, a.academic_year, a.exam_type, a.score, a.rubric_level, "
    "a.points, a.competency_summary, a.teacher_remarks, a.assessed_at, a.curriculum_id, "
    "COALESCE(NULLIF(a.points_real, 0.0), CAST(a.points AS REAL)) AS points_real, s.full_name, "
    "s.admission_no, "
    "s.grade_level, COALESCE(s.curriculum_id, '') AS learner_curriculum_id");
const QString kOrder =
    QStringLiteral(" ORDER BY s.admission_no ASC, a.subject ASC, a.id ASC LIMIT 100 OFFSET :offset");

struct RawPage {
    RawPage(sqlite3 *db, const QString &condition)
        : count(db, QStringLiteral("SELECT COUNT(*)") +
                        (condition.isEmpty()
                             ? kFrom
                             : QStringLiteral(" FROM assessments a CROSS JOIN students s ON s.id = "
                                              "a.student_id WHERE 1=1")) +
                        condition),
          rows(db, kBlock + kFrom + condition + kOrder) {}
    void run(qint64 offset) {
        count.run();
        rows.bind(":offset", offset).run();
    }
    RawStatement count, rows;
};

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int markRows = intArgument(argc, argv, 1, 100000);
    Report report(QStringLiteral("assessments_page"));

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    const int learners = 2000;
    const int marksEach = std::max(1, markRows / learners);
    int marks = 0;
    if (!dir.isValid() || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) ||
        (marks = seedMarks(learners, 300, marksEach)) < 0 ||
        !dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026"))) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    report.note(QStringLiteral("marks: %1 over %2 learners").arg(marks).arg(learners));
    dbm->setCurrentUser(benchPrincipal());
    applyLightTheme(&app);
    sqlite3 *raw = sqliteHandle(dbm->database());

    AssessmentsPage page;
    page.resize(1366, 760);
    page.show();
    QApplication::processEvents();
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("assessmentSearch"));

    // A refresh also reads the learner chooser's list, which the raw anchor reads too; the
    // repaint that follows is timed on its own line.
    RawPage all(raw, QString());
    RawStatement chooser(
        raw, QStringLiteral("SELECT id, admission_no, full_name, grade_level, stream, status FROM "
                            "students ORDER BY admission_no ASC"));
    const Paired refresh = interleave(
        9,
        [&] {
            chooser.run();
            all.run(0);
        },
        [&] { page.refreshTable(); });
    report.compare(QStringLiteral("refresh, principal, All filters"),
                   QStringLiteral("raw SQLite, the learner list, the count and a block"), refresh,
                   Goal::underMs(50.0).andRatioAtMost(3.0));
    const Paired drawn = interleave(
        9,
        [&] {
            chooser.run();
            all.run(0);
        },
        [&] {
            page.refreshTable();
            QApplication::processEvents();
        });
    report.compare(QStringLiteral("refresh and repaint"),
                   QStringLiteral("raw SQLite, the learner list, the count and a block"), drawn,
                   Goal::underMs(50.0));

    RawPage searched(raw, kSearch);
    Paired keys;
    for (int round = 0; round < 9; ++round) {
        const QString text = round % 2 ? QStringLiteral("learner 19") : QStringLiteral("remark 3");
        searched.count.bind(":needle", text);
        searched.rows.bind(":needle", text);
        sampleInTurn(
            round, keys, [&] { searched.run(0); }, [&] { search->setText(text); });
        search->clear();
        QApplication::processEvents();
    }
    report.compare(QStringLiteral("search, as run when typing pauses"),
                   QStringLiteral("raw SQLite, the count and a block with the search"), keys,
                   Goal::underMs(50.0).andRatioAtMost(3.0));

    const qint64 lastBlock = (marks - 1) / 100 * 100;
    const Paired turns = interleave(
        9,
        [&] {
            all.run(lastBlock);
            all.run(0);
        },
        [&] {
            page.onLastPage();
            QApplication::processEvents();
            page.onFirstPage();
            QApplication::processEvents();
        });
    report.compare(QStringLiteral("to the last page and back"), QStringLiteral("raw SQLite, the two blocks"),
                   turns, Goal::none());

    // A word typed key by key in one burst must read once, not once a key.
    const QString word = QStringLiteral("remark 7");
    const double reads =
        readsForTypedBurst(search, dbm->database(), word, [&] { return page.totalRows() < marks; });
    report.value(QStringLiteral("reads for \"%1\" typed in one burst").arg(word), reads,
                 QStringLiteral("reads"), 1.0);
    search->clear();

    // The number of statements must not grow with the marks: one per mark or learner would run thousands.
    int statements = 0;
    {
        const SqliteStatementCounter counter(dbm->database());
        page.refreshTable();
        statements = counter.statements();
    }
    report.value(QStringLiteral("statements one refresh runs (%1 marks)").arg(marks), statements,
                 QStringLiteral("statements"), 50);

    // The broadsheet of the 300-learner class for one term: every subject, every exam type.
    BroadsheetDialog dialog;
    dialog.findChild<QComboBox *>(QStringLiteral("gradeBox"))
        ->setCurrentText(QStringLiteral("Grade 7 (JSS)"));
    RawStatement classMarks(
        raw, QStringLiteral("SELECT s.id, s.admission_no, s.full_name, s.stream, a.subject, "
                            "a.score, a.exam_type FROM assessments a JOIN students s ON s.id = "
                            "a.student_id WHERE s.grade_level = 'Grade 7 (JSS)' AND "
                            "s.status = 'Active' AND a.term = 'Term 1' AND "
                            "a.academic_year = '2026'"));
    const Paired builds = interleave(
        5, [&] { classMarks.run(); }, [&] { dialog.refresh(); });
    report.compare(QStringLiteral("class broadsheet, %1 learners x %2 subjects built")
                       .arg(dialog.results().rows.size())
                       .arg(dialog.results().subjects.size()),
                   QStringLiteral("raw SQLite, the class's marks for the term"), builds, Goal::none());

    const auto printer = [&](const QString &name) {
        auto target = std::make_unique<QPrinter>(QPrinter::HighResolution);
        target->setPageSize(QPageSize(QPageSize::A4));
        target->setPageOrientation(QPageLayout::Landscape);
        target->setOutputFormat(QPrinter::PdfFormat);
        target->setOutputFileName(dir.filePath(name));
        return target;
    };
    const int cells = int(dialog.results().rows.size() * dialog.results().subjects.size());
    const Paired prints = interleave(
        3,
        [&] {
            auto target = printer(QStringLiteral("bare.pdf"));
            QPainter painter(target.get());
            const QRect area = painter.viewport();
            for (int i = 0; i < cells; ++i)
                painter.drawText(area.x() + (i % 20) * area.width() / 20, area.y() + 80 + (i / 20) * 40,
                                 QString::number(i % 101));
        },
        [&] {
            auto target = printer(QStringLiteral("broadsheet.pdf"));
            dialog.renderBroadsheet(target.get());
        });
    report.compare(QStringLiteral("broadsheet printed to a 1200 dpi PDF"),
                   QStringLiteral("bare QPrinter page with as many numbers"), prints, Goal::none());
    dbm->closeDatabase();
    return report.exitCode();
}
