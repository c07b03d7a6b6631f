// Times the learner register and mark saving on a generated school: the full register read
// with every balance computed, the one-learner read that pages use per action, and the
// rate at which marks are stored (each with its graded row and audit entry).

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <vector>

using namespace quellora;
using namespace quellora::bench;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 2000);
    const int feeRows = intArgument(argc, argv, 2, 60000);
    const int marks = intArgument(argc, argv, 3, 10000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (learners < 1 || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3")))) {
        out << "cannot create the bench database" << Qt::endl;
        return 1;
    }

    {
        SchoolSeeder seeder(dbm->database());
        const QStringList streams = {QStringLiteral("East"), QStringLiteral("West"), QStringLiteral("North")};
        for (int id = 1; id <= learners; ++id)
            seeder.addLearner({.id = id,
                               .admissionNo = QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')),
                               .fullName = QStringLiteral("Learner %1").arg(id),
                               .grade = QStringLiteral("Grade %1").arg(1 + id % 9),
                               .stream = streams.at(id % 3)});
        seeder.addFeeLedger(feeRows, learners);
        seeder.commit();
        seeder.analyze();
    }

    QElapsedTimer timer;
    int listed = 0;
    std::vector<double> fullReads;
    for (int run = 0; run < 9; ++run) {
        timer.start();
        listed = int(dbm->fetchStudents(QString(), QString(), QString()).size());
        fullReads.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double fullMs = medianMs(fullReads);

    const int lookups = 2000;
    timer.start();
    int found = 0;
    for (int i = 0; i < lookups; ++i)
        found += dbm->fetchStudentById(1 + (i * 37) % learners).id > 0 ? 1 : 0;
    const double oneMs = timer.nsecsElapsed() / 1e6 / lookups;

    timer.start();
    int saved = 0;
    for (int i = 0; i < marks; ++i) {
        AssessmentRecord mark;
        mark.student_id = 1 + i % learners;
        mark.subject = QStringLiteral("Subject %1").arg(i % 12);
        mark.score = double((i * 13) % 101);
        mark.term = QStringLiteral("Term 1");
        saved += dbm->saveAssessment(mark) ? 1 : 0;
    }
    const double saveSeconds = timer.nsecsElapsed() / 1e9;

    out << "school: " << learners << " learners, " << feeRows << " fee rows" << Qt::endl;
    out << "fetchStudents (no filter, " << listed << " rows): median " << QString::number(fullMs, 'f', 2)
        << " ms over 9 runs (target under 60 ms)" << Qt::endl;
    out << "fetchStudentById: " << QString::number(oneMs, 'f', 3) << " ms each over " << found << " reads, "
        << QString::number(fullMs / oneMs, 'f', 1) << "x faster than the full read (target at least 20x)"
        << Qt::endl;
    out << "saveAssessment: " << saved << " marks in " << QString::number(saveSeconds, 'f', 2) << " s, "
        << QString::number(saved / saveSeconds, 'f', 0) << " marks/s" << Qt::endl;
    dbm->closeDatabase();
    return 0;
}
