// Times the main window on a generated school of 2,000 learners: building it, refreshing all
// seventeen pages (after a currency, curriculum or user change) and one tick of the status
// line. Refreshing every page must stay well under a second.

#include "core/database/DatabaseManager.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/StyleKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <algorithm>
#include <vector>

using namespace quellora;

namespace {

double medianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

bool seedSchool(int learners) {
    QSqlDatabase db = DatabaseManager::instance()->database();
    db.transaction();
    QSqlQuery learner(db);
    learner.prepare(QStringLiteral(
        "INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
        "pathway, "
        "boarding_status, guardian_name, guardian_phone, guardian_email, created_at) "
        "VALUES (?, ?, 'Male', '2013-05-01', '', ?, 'East', '', 'Boarding', 'Parent', '0711000000', '', "
        "'2026-01-05T08:00:00')"));
    QSqlQuery fee(db);
    fee.prepare(QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                               "payment_method, reference_code, "
                               "amount, term, academic_year, tx_date, recorded_by) "
                               "VALUES (?, ?, ?, 'Boarding', 'Mobile Money', '', 4500, "
                               "'Term 1', '2026', '2026-01-12', "
                               "'Bursar')"));
    int receipt = 0;
    for (int n = 1; n <= learners; ++n) {
        learner.addBindValue(QStringLiteral("ADM-2026-%1").arg(n, 4, 10, QLatin1Char('0')));
        learner.addBindValue(QStringLiteral("Learner %1").arg(n));
        learner.addBindValue(QStringLiteral("Grade %1").arg(1 + n % 9));
        if (!learner.exec()) return false;
        const QVariant learnerId = learner.lastInsertId();
        for (const char *type : {"INVOICE", "PAYMENT", "PAYMENT"}) {
            fee.addBindValue(QStringLiteral("RCT-2026-%1").arg(++receipt, 5, 10, QLatin1Char('0')));
            fee.addBindValue(learnerId);
            fee.addBindValue(QLatin1String(type));
            if (!fee.exec()) return false;
        }
    }
    return db.commit() &&
           DatabaseManager::instance()->setSetting(QStringLiteral("setup_completed"), QStringLiteral("1"));
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuelloraBench"));
    const int learners = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    DatabaseManager *db = DatabaseManager::instance();
    if (learners < 1 || !db->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) ||
        !seedSchool(learners)) {
        out << "cannot create the bench database" << Qt::endl;
        return 1;
    }
    UserRecord principal;
    principal.id = 1;
    principal.username = QStringLiteral("principal");
    principal.fullName = QStringLiteral("Bench Principal");
    principal.role = QStringLiteral("Principal");
    db->setCurrentUser(principal);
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
