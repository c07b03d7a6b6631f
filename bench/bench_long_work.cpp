// The window's longest wait while the long work of the backup page runs at a school of 20,000
// learners with a term's records (the term's bill and two payments, twelve marks and a register
// of the term for each learner): "Create Encrypted Backup", "Close Period Now" (its safety
// backup, the promotion, the new term's invoices) and "Import & Apply Period-Closing Package"
// (its safety backup, the package's rows and the closing), each run as the window runs it, its
// long work on a worker thread while the window's thread turns its event loop, and each against
// the same operation run in place, which is what the window waited for before: the longest time
// between two turns of the window's loop, from the call to its return, is held under 250 ms, and
// so while the count the closing's question shows first is read. Each sample runs in a
// child process of its own on a fresh copy of the school; the way and its anchor take turns.

#include "bench/BenchSupport.h"
#include "bench/ClosingSchool.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "ui/widgets/LongWorkRunner.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <optional>

using namespace quellora;
using namespace quellora::bench;

namespace {

// Learners over the whole ladder in two streams a grade, each grade's classes and fee lines, and
// for each learner the term's bill, two payments, twelve marks and the register of 65 days.
bool seedSchool(const QString &path, int learners) {
    auto *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(path)) return false;
    const QStringList ladder = CurriculumRegistry::instance()->gradeLevelsFor(QStringLiteral("kenyan_cbc"));
    bool seeded = true;
    {
        QSqlDatabase db = dbm->database();
        SchoolSeeder seeder(db);
        const QStringList streams = {QStringLiteral("East"), QStringLiteral("West")};
        for (int id = 1; id <= learners && seeded; ++id) {
            Learner learner = schoolLearner(id);
            learner.grade = ladder.at(id % ladder.size());
            learner.stream = streams.at((id / ladder.size()) % 2);
            seeded = seeder.addLearner(learner);
        }
        for (const QString &grade : ladder)
            for (const QString &stream : streams)
                seeded = seeded && seeder.addClass(grade, stream);
        QSqlQuery line(db);
        seeded =
            seeded && line.prepare(QStringLiteral("INSERT INTO fee_structures (grade_level, term, "
                                                  "academic_year, votehead, amount) VALUES (?, ?, ?, ?, ?)"));
        for (const QString &grade : ladder)
            for (const QString &term : {kSourceTerm, kTargetTerm}) {
                const QString year = term == kSourceTerm ? kSourceYear : kTargetYear;
                for (const QVariant &value :
                     QVariantList{grade, term, year, QStringLiteral("Tuition"), 18000.0})
                    line.addBindValue(value);
                seeded = seeded && line.exec();
            }
        for (int id = 1; id <= learners && seeded; ++id)
            seeded = addClosedTermWork(seeder, id, 18000.0);
        QSqlQuery bulk(db);
        seeded =
            seeded &&
            bulk.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 64) INSERT INTO "
                "attendance (student_id, att_date, status, remarks) SELECT s.id, date('2026-11-27', '-' || "
                "n.i || ' days'), CASE (s.id * 7 + n.i) % 20 WHEN 0 THEN 'Absent' ELSE 'Present' END, '' "
                "FROM n CROSS JOIN students s")) &&
            addBenchHead(db);
        seeded = seeded && seeder.commit();
    }
    seeded = seeded && dbm->setSetting(QStringLiteral("academic_year"), kSourceYear) &&
             dbm->setSetting(QStringLiteral("current_term"), kSourceTerm) && analyzeSchool(dbm->database());
    dbm->closeDatabase();
    return seeded;
}

// One sample: "<ms> <longest wait of the window's thread, ms>" on standard output. The way is
// "<operation>-window" (as the window runs it) or "<operation>-in-place" (its anchor).
int runOne(const QString &measure, const QString &database, const QString &file) {
    auto *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(database)) return 1;
    dbm->setCurrentUser(benchHead());
    const bool windowWay = measure.endsWith(QLatin1String("-window"));
    const QString operation = measure.section(u'-', 0, 0);
    bool ok = false;
    QString error;
    double waitedMs = 0;
    const double ms = elapsedMs([&] {
        WindowTurns turns;
        std::optional<LongWorkRunner> running;
        if (windowWay) running.emplace(nullptr, QStringLiteral("Long Work"), QStringLiteral("Working"));
        const LongWork *work = running ? &running->work() : nullptr;
        if (operation == QLatin1String("backup")) {
            ok = dbm->createEncryptedBackup(file, QStringLiteral("bench password"), &error, work);
        } else if (operation == QLatin1String("preview")) {
            // The question's count, where the page counts it.
            std::optional<Fetched<PeriodClosePreview>> preview;
            const auto count = [&] { preview = dbm->previewPeriodClose(termClosingOptions(file)); };
            if (work)
                work->run(count);
            else
                count();
            ok = preview && preview->ok() && preview->value().to_promote > 0;
            if (preview && !preview->ok()) error = preview->why();
        } else if (operation == QLatin1String("closing")) {
            PeriodCloseResult result;
            ok = dbm->closeAcademicPeriod(termClosingOptions(file), &result, &error, work) &&
                 result.promoted > 0;
        } else if (operation == QLatin1String("apply")) {
            const QString package = QFileInfo(database).absolutePath() + QStringLiteral("/close.qlaclose");
            PeriodCloseResult result;
            ok = dbm->applyPeriodClosingPackage(package, QString(), &result, &error, work) &&
                 result.promoted > 0;
        }
        waitedMs = double(turns.longest());
    });
    dbm->closeDatabase();
    if (!ok) {
        QTextStream(stderr) << measure << " failed: " << error << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << ms << ' ' << waitedMs << Qt::endl;
    return 0;
}

// A copy of the school as seeded, for a sample to change.
bool freshCopy(const QString &pristine, const QString &copy) {
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(copy + suffix);
    return QFile::copy(pristine, copy);
}

struct Measured {
    QString operation;
    Paired time;
    double longestWaitMs = 0;
};

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    if (const QStringList sample = childSampleArguments(argc, argv); sample.size() == 3)
        return runOne(sample[0], sample[1], sample[2]);

    Report report(QStringLiteral("long work"));
    QTemporaryDir dir;
    const int learners = intArgument(argc, argv, 1, 20000);
    const int rounds = intArgument(argc, argv, 2, 3);
    const QString pristine = dir.filePath(QStringLiteral("pristine.sqlite3"));
    const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
    const QString scratch = dir.filePath(QStringLiteral("scratch.qlabackup"));
    QElapsedTimer seeding;
    seeding.start();
    bool made = seedSchool(pristine, learners) && DatabaseManager::instance()->openDatabase(pristine);
    made =
        made && DatabaseManager::instance()->exportPeriodClosingPackage(
                    dir.filePath(QStringLiteral("close.qlaclose")), termClosingOptions(QString()), QString());
    DatabaseManager::instance()->closeDatabase();
    if (!made) {
        report.note(QStringLiteral("the school could not be made"));
        return 1;
    }
    const QString schoolName =
        QStringLiteral("%1-learner school").arg(QLocale(QLocale::English).toString(learners));
    report.note(QStringLiteral("the %1 made in %2 s, %3 MB")
                    .arg(schoolName)
                    .arg(seeding.elapsed() / 1000.0, 0, 'f', 1)
                    .arg(QFileInfo(pristine).size() / (1024.0 * 1024.0), 0, 'f', 0));

    Measured measured[] = {{QStringLiteral("backup"), {}, 0},
                           {QStringLiteral("closing"), {}, 0},
                           {QStringLiteral("apply"), {}, 0}};
    double previewWaitMs = 0;
    bool ok = true;
    const auto sample = [&](const QString &measure, Samples &samples, double *waitedMs) {
        if (!ok) return;
        // What the last sample wrote goes, so that the school's copies never pile up on the disk.
        QFile::remove(scratch);
        for (const QString &left : QDir(dir.path()).entryList({QStringLiteral("PreClose_*")}, QDir::Files))
            QFile::remove(dir.filePath(left));
        ok = freshCopy(pristine, school);
        const QStringList fields =
            ok ? childSampleFields({QStringLiteral("--sample"), measure, school, scratch}, 2) : QStringList();
        ok = !fields.isEmpty();
        if (!ok) return;
        samples.ms.push_back(fields[0].toDouble());
        if (waitedMs) *waitedMs = std::max(*waitedMs, fields[1].toDouble());
    };
    for (int round = 0; round < rounds && ok; ++round) {
        Samples previews;
        sample(QStringLiteral("preview-window"), previews, &previewWaitMs);
        for (Measured &each : measured)
            inTurn(
                round,
                [&] { sample(each.operation + QStringLiteral("-in-place"), each.time.anchor, nullptr); },
                [&] {
                    sample(each.operation + QStringLiteral("-window"), each.time.path, &each.longestWaitMs);
                });
    }
    if (!ok) {
        report.note(QStringLiteral("a sample failed"));
        return 1;
    }
    const QHash<QString, QString> names = {
        {QStringLiteral("backup"), QStringLiteral("Create Encrypted Backup")},
        {QStringLiteral("closing"), QStringLiteral("Close Period Now")},
        {QStringLiteral("apply"), QStringLiteral("Import & Apply Period-Closing Package")}};
    for (const Measured &each : measured) {
        // Run off the window, the work takes what it took on it; shown, not held: the disk swings.
        report.compare(
            QStringLiteral("%1 as the window runs it, %2").arg(names.value(each.operation), schoolName),
            QStringLiteral("the same run on the window's thread"), each.time, Goal::none().onMinimums());
        report.value(QStringLiteral("longest wait of the window's thread during %1, %2, worst")
                         .arg(names.value(each.operation), schoolName),
                     each.longestWaitMs, QStringLiteral("ms"), 250);
    }
    report.value(QStringLiteral(
                     "longest wait of the window's thread while the closing's question is counted, %1, worst")
                     .arg(schoolName),
                 previewWaitMs, QStringLiteral("ms"), 250);
    return report.exitCode();
}
