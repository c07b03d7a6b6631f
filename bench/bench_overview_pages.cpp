// The two overview pages on the generated five-year school: the staff attendance page and the
// academic summary page each read the dashboard summary and a little more on every refresh, and
// rebuild their cards and tables. Each refresh is timed against the summary alone, sample by
// sample in turn, and must stay within 1.5 times of it: what a page adds to the summary is its
// extra reads and its widgets, and that must not come to half the summary again. The pages read
// on a thread of their own and show the figures when they come: a refresh is timed to its
// figures shown.

#include "bench/BenchSupport.h"
#include "bench/PageSchool.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "ui/pages/dashboards/AcademicDiagnosticsPage.h"
#include "ui/pages/dashboards/FacultyTelemetryPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    Report report(QStringLiteral("overview pages"));
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!openLargePageSchool(report, dir.filePath(QStringLiteral("large.sqlite3")))) return 1;
    Clock::pin(QDateTime(kToday, kNow));
    // The school's head, shown its money: the summary reads the ledger only for such a role.
    dbm->setCurrentUser(benchPrincipal());

    FacultyTelemetryPage faculty;
    AcademicDiagnosticsPage academic;
    for (QWidget *page : {static_cast<QWidget *>(&faculty), static_cast<QWidget *>(&academic)}) {
        page->resize(1122, 640);
        page->show();
    }
    QApplication::processEvents();

    Paired staffPage;
    Paired summaryPage;
    int staffSeen = 0;
    // A figure asked of a failed read stops the bench with its reason.
    const auto summaryAlone = [&] { staffSeen += dbm->fetchDashboardSummary().activeStaff.value(); };
    // A file just opened starts cold; every side is timed warm.
    summaryAlone();
    const auto shownFaculty = [&] {
        faculty.refreshFacultyTelemetry();
        while (faculty.readingFigures())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    const auto shownAcademic = [&] {
        academic.refreshDiagnostics();
        while (academic.readingFigures())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    shownFaculty();
    shownAcademic();
    const int rounds = intArgument(argc, argv, 1, 15);
    for (int round = 0; round < rounds; ++round) {
        sampleInTurn(round, staffPage, summaryAlone, shownFaculty);
        sampleInTurn(round, summaryPage, summaryAlone, shownAcademic);
    }
    Clock::unpin();
    dbm->closeDatabase();

    const QString anchor = QStringLiteral("fetchDashboardSummary alone");
    report.compare(QStringLiteral("refreshFacultyTelemetry, %1").arg(kLarge.name), anchor, staffPage,
                   Goal::ratioAtMost(1.5));
    report.compare(QStringLiteral("refreshDiagnostics, %1").arg(kLarge.name), anchor, summaryPage,
                   Goal::ratioAtMost(1.5));
    if (staffSeen == 0) {
        report.note(QStringLiteral("the summary counted no staff"));
        return 1;
    }
    return report.exitCode();
}
