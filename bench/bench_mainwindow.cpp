// Times the main window on a generated school of 2,000 learners: building it, refreshing all
// seventeen pages (after a currency, curriculum or user change) and one tick of the status
// line. Refreshing every page must stay well under a second.

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <vector>

using namespace quellora;
using namespace quellora::bench;

namespace {

bool seedSchool(int learners) {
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
    }
    return seeder.commit() &&
           DatabaseManager::instance()->setSetting(QStringLiteral("setup_completed"), QStringLiteral("1"));
}

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 2000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    DatabaseManager *db = DatabaseManager::instance();
    if (learners < 1 || !db->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) ||
        !seedSchool(learners)) {
        out << "cannot create the bench database" << Qt::endl;
        return 1;
    }
    db->setCurrentUser(benchPrincipal());
    applyLightTheme(&app);

    QElapsedTimer timer;
    timer.start();
    MainWindow window;
    const double buildMs = timer.nsecsElapsed() / 1e6;

    std::vector<double> refreshes, ticks;
    for (int run = 0; run < 9; ++run) {
        timer.restart();
        window.refreshAllPages();
        refreshes.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        QMetaObject::invokeMethod(&window, "updateResourceTelemetry");
        ticks.push_back(timer.nsecsElapsed() / 1e6);
    }

    const double refreshMs = medianMs(refreshes);
    out << "learners: " << learners << Qt::endl;
    out << "main window built: " << QString::number(buildMs, 'f', 1) << " ms" << Qt::endl;
    out << "refresh all 17 pages (median of 9): " << QString::number(refreshMs, 'f', 3)
        << " ms (target under 1000 ms)" << Qt::endl;
    out << "status line tick (median of 9): " << QString::number(medianMs(ticks), 'f', 3) << " ms"
        << Qt::endl;
    db->closeDatabase();
    return refreshMs < 1000.0 ? 0 : 2;
}
