// Times openDatabase on a large existing school file: the schema procedure runs at every
// open, so its cost on a full-sized file is what every start-up pays.

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace quellora;
using namespace quellora::bench;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 50000);
    const int marksPerLearner = 20;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.sqlite3"));
    auto *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(path)) {
        out << "cannot create " << path << Qt::endl;
        return 1;
    }

    QElapsedTimer fill;
    fill.start();
    {
        SchoolSeeder seeder(dbm->database());
        for (int id = 1; id <= learners; ++id) {
            seeder.addLearner({.id = id,
                               .admissionNo = QStringLiteral("ADM-%1").arg(id, 6, 10, QLatin1Char('0')),
                               .fullName = QStringLiteral("Learner %1").arg(id),
                               .grade = QStringLiteral("Grade %1").arg(1 + id % 9),
                               .stream = QStringLiteral("East"),
                               .gender = QStringLiteral("F"),
                               .createdAt = QStringLiteral("2026-01-01")});
            for (int m = 0; m < marksPerLearner; ++m)
                seeder.addMark({.studentId = id,
                                .subject = QStringLiteral("Subject %1").arg(m),
                                .examType = QStringLiteral("End Term"),
                                .score = double((id * 7 + m * 13) % 101)});
        }
        seeder.commit();
    }
    out << "filled " << learners << " learners and " << learners * marksPerLearner << " marks in "
        << fill.elapsed() << " ms" << Qt::endl;
    dbm->closeDatabase();

    // Whole microseconds: a start-up figure needs no finer grain than a thousandth of a millisecond.
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!dbm->openDatabase(path)) return 1;
        times.push_back(timer.nsecsElapsed() / 1000 / 1000.0);
        dbm->closeDatabase();
    }
    const auto [best, worst] = std::minmax_element(times.begin(), times.end());
    out << "openDatabase on the large file: median " << medianMs(times) << " ms, best " << *best
        << " ms, worst " << *worst << " ms (target: well under 200 ms)" << Qt::endl;
    return 0;
}
