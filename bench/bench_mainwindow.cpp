// The main window on a generated school of 2,000 learners (each with fee rows) and 100,000
// marks, and on one ten times the size: built and shown to its first frame, which shows the
// dashboard's figures (the page reads them as it is first shown, before the window is drawn),
// the pages refreshed as after a currency, curriculum or user change (the page on screen reads,
// the others when next shown), and one tick of the status line. The start to the figures shown
// holds its absolute goal on the 20,000-learner school: the dashboard's read grows with the
// school, so a slowdown that grows with it would pass unseen on the smaller one. Beside it the
// same start on both schools in turn, taken of the minimums of fifteen rounds, printed without
// a goal. The first two hold absolute goals only: the window (its side menu, its seventeen page
// slots, the dashboard built and read) is work no bare program does, so the figures set beside
// them (a bare QMainWindow holding one table; raw SQLite reading the register and a block of
// marks) are there for scale, and their ratios are not judged.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "tests/support/FirstPaint.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

bool seedSchool(int learners, int marksEach) {
    SchoolSeeder seeder(DatabaseManager::instance()->database());
    int receipt = 0;
    for (int n = 1; n <= learners; ++n) {
        if (!seeder.addLearner({.id = n,
                                .admissionNo = QStringLiteral("ADM-2026-%1").arg(n, 4, 10, QLatin1Char('0')),
                                .fullName = QStringLiteral("Learner %1").arg(n),
                                .grade = QStringLiteral("Grade %1").arg(1 + n % 9),
                                .stream = QStringLiteral("East"),
                                .gender = QStringLiteral("Male"),
                                .dob = QStringLiteral("2013-05-01"),
                                .boarding = QStringLiteral("Boarding"),
                                .guardian = QStringLiteral("Parent"),
                                .guardianPhone = QStringLiteral("0711000000"),
                                .createdAt = QStringLiteral("2026-01-05T08:00:00")}))
            return false;
        for (const char *type : {"INVOICE", "PAYMENT", "PAYMENT"}) {
            if (!seeder.addFee(
                    {.receiptNo = QStringLiteral("RCT-2026-%1").arg(++receipt, 5, 10, QLatin1Char('0')),
                     .studentId = n,
                     .type = QLatin1String(type),
                     .amount = 4500,
                     .votehead = QStringLiteral("Boarding"),
                     .method = QStringLiteral("Mobile Money"),
                     .date = QStringLiteral("2026-01-12")}))
                return false;
        }
        for (int m = 0; m < marksEach; ++m) {
            if (!seeder.addMark(
                    {.studentId = n,
                     .subject = QStringLiteral("Subject %1").arg(m % 15 + 1, 2, 10, QLatin1Char('0')),
                     .term = QStringLiteral("Term %1").arg(m / 15 % 3 + 1),
                     .examType = QStringLiteral("End-Term Exam"),
                     .score = double((n * 7 + m * 13) % 101)}))
                return false;
        }
    }
    return seeder.commit() && seeder.analyze() &&
           DatabaseManager::instance()->setSetting(QStringLiteral("setup_completed"), QStringLiteral("1"));
}

template <typename Window> void showToFirstPaint(Window *window) {
    test::FirstPaint paint(window);
    window->resize(1366, 850);
    window->show();
    paint.wait();
}

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 2000);
    const int marks = intArgument(argc, argv, 2, 100000);
    Report report(QStringLiteral("mainwindow"));

    QTemporaryDir dir;
    DatabaseManager *db = DatabaseManager::instance();
    const QString largeSchool = dir.filePath(QStringLiteral("large.sqlite3"));
    const int largeLearners = 10 * learners;
    if (learners < 1 || !db->openDatabase(largeSchool) ||
        !seedSchool(largeLearners, std::max(1, marks / largeLearners))) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
    if (!db->openDatabase(school) || !seedSchool(learners, std::max(1, marks / learners))) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    report.note(QStringLiteral("school: %1 learners, %2 marks").arg(learners).arg(marks));
    db->setCurrentUser(benchPrincipal());
    applyLightTheme(&app);

    // Each side opens its school untimed, then builds and shows the window to its first frame,
    // the dashboard's figures in it.
    Paired growth;
    const auto firstPaintOn = [&](const QString &path, Samples &samples) {
        return [&, path] {
            if (!db->openDatabase(path)) return;
            db->setCurrentUser(benchPrincipal());
            samples.ms.push_back(elapsedMs([] {
                auto window = std::make_unique<MainWindow>();
                showToFirstPaint(window.get());
            }));
        };
    };
    firstPaintOn(school, growth.anchor)();
    firstPaintOn(largeSchool, growth.path)();
    growth = Paired{};
    for (int round = 0; round < 15; ++round)
        inTurn(round, firstPaintOn(school, growth.anchor), firstPaintOn(largeSchool, growth.path));
    report.compare(QStringLiteral("main window to its figures shown, %1 learners").arg(largeLearners),
                   QStringLiteral("%1 learners").arg(learners), growth, Goal::none());
    if (!db->openDatabase(largeSchool)) return 1;
    db->setCurrentUser(benchPrincipal());
    // Nine rounds, not five: a sample is a fifth of a second, so the median may stand on more
    // of them for under a second more.
    const Paired build = interleave(
        9,
        [&] {
            QStandardItemModel model(20, 8);
            auto window = std::make_unique<QMainWindow>();
            auto *table = new QTableView(window.get());
            table->setModel(&model);
            window->setCentralWidget(table);
            window->statusBar()->showMessage(QStringLiteral("Ready"));
            showToFirstPaint(window.get());
        },
        [&] {
            auto window = std::make_unique<MainWindow>();
            showToFirstPaint(window.get());
        });
    report.compare(
        QStringLiteral("main window to its figures shown, %1 learners, absolute goal").arg(largeLearners),
        QStringLiteral("for scale only: a bare QMainWindow with one table"), build, Goal::underMs(300.0));
    if (!db->openDatabase(school)) return 1;
    db->setCurrentUser(benchPrincipal());
    sqlite3 *raw = sqliteHandle(db->database());

    MainWindow window;
    showToFirstPaint(&window);
    RawStatement roster(raw, registerStatement() + QStringLiteral(" ORDER BY s.admission_no ASC"));
    RawStatement marksCount(raw,
                            QStringLiteral("SELECT COUNT(*) FROM assessments a JOIN students s ON s.id = "
                                           "a.student_id"));
    RawStatement marksBlock(raw,
                            QStringLiteral("SELECT a.*, s.full_name, s.admission_no, s.grade_level FROM "
                                           "assessments a JOIN students s ON s.id = a.student_id ORDER BY "
                                           "s.admission_no, a.subject, a.id LIMIT 100"));
    const Paired refresh = interleave(
        9,
        [&] {
            roster.run();
            marksCount.run();
            marksBlock.run();
        },
        [&] { window.refreshAllPages(); });
    // The window reads only the page on screen and marks the others to read when next shown.
    report.compare(QStringLiteral("refreshAllPages (the page on screen), absolute goal"),
                   QStringLiteral("for scale only: raw SQLite reading the register with balances, the "
                                  "count and a block of marks"),
                   refresh, Goal::underMs(1000.0));

    RawStatement setting(raw,
                         QStringLiteral("SELECT value FROM school_settings WHERE key = 'academic_year'"));
    const Paired ticks = interleave(
        9, [&] { setting.run(); }, [&] { QMetaObject::invokeMethod(&window, "updateResourceTelemetry"); });
    report.compare(QStringLiteral("status line tick"), QStringLiteral("raw SQLite, one setting read"), ticks,
                   Goal::none());
    db->closeDatabase();
    return report.exitCode();
}
