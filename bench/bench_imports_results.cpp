// Times the bulk academic paths on generated data: the learner import into an empty register,
// the marks import, and class results with the school-based assessment return for a large
// grade in a school-sized marks table.

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <vector>

using namespace quellora;
using namespace quellora::bench;

namespace {

// 2,000 learners (300 of them in Grade 1), 12 subjects x 3 exam types x 3 terms x 2 years each.
int fillSchool(DatabaseManager *dbm, int learners, int classSize) {
    SchoolSeeder seeder(dbm->database());
    const QStringList examTypes = {QStringLiteral("Opener Exam"), QStringLiteral("Mid-Term CAT"),
                                   QStringLiteral("End-Term Exam")};
    int marks = 0;
    for (int id = 1; id <= learners; ++id) {
        seeder.addLearner({.id = id,
                           .admissionNo = QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')),
                           .fullName = QStringLiteral("Learner %1").arg(id),
                           .grade = id <= classSize ? QStringLiteral("Grade 1")
                                                    : QStringLiteral("Grade %1").arg(2 + id % 8),
                           .stream = id % 2 ? QStringLiteral("East") : QStringLiteral("West"),
                           .gender = QStringLiteral("Male")});
        for (int year = 2025; year <= 2026; ++year)
            for (int term = 1; term <= 3; ++term)
                for (const QString &type : examTypes)
                    for (int subject = 0; subject < 12; ++subject) {
                        seeder.addMark(
                            {.studentId = id,
                             .subject = QStringLiteral("Subject %1").arg(subject, 2, 10, QLatin1Char('0')),
                             .term = QStringLiteral("Term %1").arg(term),
                             .year = QString::number(year),
                             .examType = type,
                             .score = double((id * 7 + subject * 13 + term) % 101)});
                        ++marks;
                    }
    }
    seeder.commit();
    seeder.analyze();
    return marks;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    const int learnerRows = intArgument(argc, argv, 1, 2000);
    const int markRows = intArgument(argc, argv, 2, 30000);
    QTextStream out(stdout);
    auto *dbm = DatabaseManager::instance();
    QTemporaryDir dir;
    QElapsedTimer timer;

    if (learnerRows < 1 || !dbm->openDatabase(dir.filePath(QStringLiteral("imports.sqlite3")))) {
        out << "cannot create the bench database" << Qt::endl;
        return 1;
    }
    QString learnersCsv = QStringLiteral("AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream\n");
    for (int i = 1; i <= learnerRows; ++i)
        learnersCsv +=
            QStringLiteral("L-%1,Learner %1,Female,2014-01-01,UPI%1,Grade %2,East\n").arg(i).arg(1 + i % 9);
    timer.start();
    const CsvImportResult learners = dbm->importStudentsCsv(learnersCsv);
    const double learnerSeconds = timer.nsecsElapsed() / 1e9;

    QString marksCsv = QStringLiteral("AdmissionNo,Subject,Score,Remarks\n");
    for (int i = 0; i < markRows; ++i)
        marksCsv +=
            QStringLiteral("L-%1,Subject %2,%3,ok\n").arg(1 + i % learnerRows).arg(i % 15).arg(i % 101);
    timer.start();
    const CsvImportResult marks =
        dbm->importAssessmentsCsv(marksCsv, QStringLiteral("Term 1"), QStringLiteral("2026"), QString());
    const double markSeconds = timer.nsecsElapsed() / 1e9;
    dbm->closeDatabase();

    if (!dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3")))) {
        out << "cannot create the school database" << Qt::endl;
        return 1;
    }
    const int classSize = 300;
    const int stored = fillSchool(dbm, 2000, classSize);
    std::vector<double> resultRuns;
    std::vector<double> returnRuns;
    int rows = 0;
    for (int run = 0; run < 5; ++run) {
        timer.start();
        rows = int(dbm->buildClassResults(QStringLiteral("Grade 1"), QString(), QStringLiteral("Term 2"),
                                          QStringLiteral("2026"), QString(), QString())
                       .rows.size());
        resultRuns.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        dbm->exportSbaCsv(QStringLiteral("Grade 1"), QStringLiteral("Term 2"), QStringLiteral("2026"),
                          QString());
        returnRuns.push_back(timer.nsecsElapsed() / 1e6);
    }

    out << "importStudentsCsv: " << learners.imported << " of " << learnerRows << " rows in "
        << QString::number(learnerSeconds, 'f', 2) << " s, "
        << QString::number(learners.imported / learnerSeconds, 'f', 0) << " rows/s (target at least 300)"
        << Qt::endl;
    out << "importAssessmentsCsv: " << marks.imported << " of " << markRows << " marks in "
        << QString::number(markSeconds, 'f', 2) << " s, "
        << QString::number(marks.imported / markSeconds, 'f', 0) << " marks/s (target at least 500)"
        << Qt::endl;
    out << "buildClassResults: " << rows << "-learner grade among " << stored << " marks, median "
        << QString::number(medianMs(resultRuns), 'f', 1) << " ms (target under 150 ms)" << Qt::endl;
    out << "exportSbaCsv: same grade, median " << QString::number(medianMs(returnRuns), 'f', 1)
        << " ms (target under 300 ms)" << Qt::endl;
    dbm->closeDatabase();
    return 0;
}
