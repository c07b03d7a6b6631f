// The dashboard page's refresh in each of its three views (a teacher's, a bursar's, the
// school's) on the generated five-year school of 2,000 learners, each against the dashboard
// summary read alone, sample by sample: the summary is the refresh's one large read, and what
// the page adds to it (the teacher's lessons and duty, the invoice count, the printer, the cards
// and the chart panel's data) must stay within 30 % of it. The page reads on a thread of its own
// and shows the figures when they come: a refresh is timed to its figures shown.

#include "bench/BenchSupport.h"
#include "bench/DashboardSchool.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/dashboards/DashboardPage.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

UserRecord signedIn(const QString &role, const QString &fullName) {
    UserRecord user;
    user.id = 1;
    user.username = QStringLiteral("bench");
    user.fullName = fullName;
    user.role = role;
    return user;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int rounds = intArgument(argc, argv, 1, 15);
    Report report(QStringLiteral("dashboard_page"));
    applyLightTheme(&app);

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) || !seedSchool(kLarge)) {
        report.note(QStringLiteral("cannot seed the five-year school"));
        return 1;
    }
    QSqlQuery teacherName(dbm->database());
    if (!teacherName.exec(QStringLiteral("SELECT full_name FROM staff ORDER BY id LIMIT 1")) ||
        !teacherName.next()) {
        report.note(QStringLiteral("the school has no staff"));
        return 1;
    }
    const QString teacher = teacherName.value(0).toString();

    dbm->setCurrentUser(benchPrincipal());
    DashboardPage page;
    page.resize(1366 - 244, 700);
    const QList<std::pair<QString, UserRecord>> views = {
        {QStringLiteral("teacher"), signedIn(QStringLiteral("Teacher"), teacher)},
        {QStringLiteral("bursar"), signedIn(QStringLiteral("Bursar"), QStringLiteral("Bench Bursar"))},
        {QStringLiteral("school"), signedIn(QStringLiteral("Principal"), QStringLiteral("Bench Principal"))}};
    for (const auto &[name, user] : views) {
        dbm->setCurrentUser(user);
        // What reading off the window costs by itself: the summary alone, read on a thread and
        // connection of its own as the page reads it.
        const Paired offTheWindow = interleave(
            rounds, [dbm] { dbm->fetchDashboardSummary(); },
            [&page] {
                bool done = false;
                readOffTheWindow<int>(
                    &page,
                    [] { return DatabaseManager::instance()->fetchDashboardSummary().learners.ok() ? 1 : 0; },
                    [&done](int) { done = true; });
                while (!done)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            });
        report.compare(QStringLiteral("the summary read off the window, %1 view, five-year school").arg(name),
                       QStringLiteral("fetchDashboardSummary alone"), offTheWindow, Goal::none());
        const Paired paired = interleave(
            rounds, [dbm] { dbm->fetchDashboardSummary(); },
            [&page] {
                page.refreshData();
                while (page.readingFigures())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            });
        report.compare(QStringLiteral("dashboard refresh, %1 view, five-year school").arg(name),
                       QStringLiteral("fetchDashboardSummary alone"), paired, Goal::ratioAtMost(1.3));
    }
    dbm->closeDatabase();
    return report.exitCode();
}
