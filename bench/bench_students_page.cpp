// Times what one keystroke in the students page's search box costs on a school-sized register:
// the register read with balances, the teacher scope, the model reset and the table's column
// sizing, drawn offscreen. Also a typed word, letter by letter, and the clearing of the box.

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace quellora;
using namespace quellora::bench;

namespace {

bool seed(QSqlDatabase db, int learners, int feeRows) {
    SchoolSeeder seeder(db);
    const QStringList streams = {QStringLiteral("East"), QStringLiteral("West"), QStringLiteral("North")};
    const QStringList names = {QStringLiteral("Achieng"), QStringLiteral("Wanjiru"),
                               QStringLiteral("Kiprono"), QStringLiteral("Mwangi"),
                               QStringLiteral("Otieno"),  QStringLiteral("Kamau")};
    for (int id = 1; id <= learners; ++id) {
        if (!seeder.addLearner(
                {.id = id,
                 .admissionNo = QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')),
                 .fullName = QStringLiteral("%1 %2 %3").arg(names.at(id % 6), names.at((id / 6) % 6)).arg(id),
                 .grade = QStringLiteral("Grade %1").arg(1 + id % 9),
                 .stream = streams.at(id % 3),
                 .upi = QStringLiteral("UPI-%1").arg(id),
                 .boarding = QStringLiteral("Day Scholar"),
                 .guardian = QStringLiteral("Guardian %1").arg(id),
                 .guardianPhone = QStringLiteral("+2547%1").arg(10000000 + id)}))
            return false;
    }
    return seeder.addFeeLedger(feeRows, learners) && seeder.commit() && seeder.analyze();
}

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 2000);
    const int feeRows = intArgument(argc, argv, 2, 60000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (learners < 1 || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) ||
        !seed(dbm->database(), learners, feeRows)) {
        out << "cannot create the bench database" << Qt::endl;
        return 1;
    }
    const UserRecord principal = benchPrincipal();
    dbm->setCurrentUser(principal);

    applyLightTheme(&app);
    StudentsPage page;
    page.resize(1366, 760);
    page.show();
    QApplication::processEvents();
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("studentSearch"));

    QElapsedTimer timer;
    std::vector<double> reads;
    for (int run = 0; run < 9; ++run) {
        timer.start();
        dbm->fetchStudentsForUser(principal, QString(), QStringLiteral("All Grades"),
                                  QStringLiteral("All Streams"), QStringLiteral("All Statuses"));
        reads.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::vector<double> full;
    for (int run = 0; run < 9; ++run) {
        timer.start();
        page.refreshTable();
        QApplication::processEvents();
        full.push_back(timer.nsecsElapsed() / 1e6);
    }

    // A word typed letter by letter: each keystroke refreshes, and the list narrows as it goes.
    const QString word = QStringLiteral("Wanjiru");
    std::vector<double> keys;
    for (int run = 0; run < 3; ++run) {
        search->clear();
        QApplication::processEvents();
        for (qsizetype n = 1; n <= word.size(); ++n) {
            timer.start();
            search->setText(word.left(n));
            QApplication::processEvents();
            keys.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    const double worstKey = *std::max_element(keys.begin(), keys.end());

    std::vector<double> cleared;
    for (int run = 0; run < 5; ++run) {
        search->setText(QStringLiteral("W"));
        QApplication::processEvents();
        timer.start();
        search->clear();
        QApplication::processEvents();
        cleared.push_back(timer.nsecsElapsed() / 1e6);
    }

    out << "school: " << learners << " learners, " << feeRows << " fee rows; page lists "
        << page.displayedStudents().size() << Qt::endl;
    out << "register read alone (fetchStudentsForUser): median " << QString::number(medianMs(reads), 'f', 2)
        << " ms" << Qt::endl;
    out << "refreshTable, whole register drawn: median " << QString::number(medianMs(full), 'f', 2)
        << " ms over 9 runs" << Qt::endl;
    out << "one keystroke of \"" << word << "\": median " << QString::number(medianMs(keys), 'f', 2)
        << " ms, worst " << QString::number(worstKey, 'f', 2) << " ms over " << keys.size() << " keystrokes"
        << Qt::endl;
    out << "clearing the search (back to the whole register): median "
        << QString::number(medianMs(cleared), 'f', 2)
        << " ms (a keystroke under about 100 ms feels immediate)" << Qt::endl;
    dbm->closeDatabase();
    return 0;
}
