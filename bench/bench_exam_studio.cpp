// The exam studio's first showing on the generated five-year school (2,000 active and 3,000
// former learners, 360,000 marks): the page the window built at start-up reads nothing until it
// is shown, and then analyses the whole school for the current term. That first showing (the
// show, its queued read and the analyzer's cards and registers filled) is timed against the
// cohort analysis alone, sample by sample in turn; each sample builds a fresh page, untimed. It
// must stay under 500 ms and within 1.5 times of the analysis: the page adds its widgets, never
// a read of its own.

#include "bench/BenchSupport.h"
#include "bench/PageSchool.h"
#include "core/database/DatabaseManager.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "ui/pages/exams/ExamAnalyzerTab.h"
#include "ui/pages/exams/ExamStudioPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

using namespace quellora;
using namespace quellora::bench;

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    Report report(QStringLiteral("exam studio"));
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!openLargePageSchool(report, dir.filePath(QStringLiteral("large.sqlite3"))) ||
        !dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026")))
        return 1;

    int entries = 0;
    const auto analysisAlone = [&] {
        entries += ExamAnalyzerEngine::instance()
                       ->analyzeExamResults(QString(), QStringLiteral("Term 1"), 75.0)
                       .entryCount;
    };
    std::unique_ptr<ExamStudioPage> page;
    const auto buildPage = [&] {
        page = std::make_unique<ExamStudioPage>(nullptr, Page::FirstRead::WhenShown);
        page->resize(1122, 640);
    };
    int shownEntries = 0;
    const auto firstShowing = [&] {
        page->show();
        // Twice: the rows on screen are sized to their text once the view has laid itself out.
        QApplication::processEvents();
        QApplication::processEvents();
        shownEntries += page->analyzer()->analysis().entryCount;
    };
    // A file just opened starts cold; every side is timed warm.
    analysisAlone();
    buildPage();
    firstShowing();

    Paired paired;
    const int rounds = intArgument(argc, argv, 1, 12);
    for (int round = 0; round < rounds; ++round) {
        buildPage();
        sampleInTurn(round, paired, analysisAlone, firstShowing);
    }
    page.reset();
    dbm->closeDatabase();

    report.compare(QStringLiteral("first showing of the exam studio, %1").arg(kLarge.name),
                   QStringLiteral("analyzeExamResults alone"), paired,
                   Goal::underMs(500).andRatioAtMost(1.5));
    if (entries == 0 || shownEntries == 0) {
        report.note(QStringLiteral("the analysis found no marks"));
        return 1;
    }
    return report.exitCode();
}
