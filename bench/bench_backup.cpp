// Backup and restore of a generated 20 MB school and of a school of 20,000 learners with a
// term's work (its ledger, marks and activity log), time and peak memory, against what they are
// made of done bare: a backup against SQLite's own VACUUM INTO of the same file, a restore
// against the same work in bare OpenSSL, SQLite and system calls (the two key derivations,
// AES-256-GCM over the backup into a new image and over the live file into the safety backup,
// each output flushed to the disk, and SQLite's integrity check of a file of the image's size),
// and against the plain way of putting such an image in place: a durable copy of the school's
// file and SQLite's own integrity check of the copy. The restore runs as the window runs it,
// its long parts on a worker thread while the window's thread turns its event loop; the longest
// the window's thread waits for its next turn is bounded. Each sample runs in a child process of
// its own, so that its peak resident size is its own; the measures and the two schools take
// turns in every round. A copy to the disk swings threefold from sample to sample here, so every
// ratio is taken of the minimums of eleven rounds: with five, the large restore's bare anchor
// had its best sample at 1.1 s in one run and 1.9 s in the next, the disk busy through all five
// of them. A backup and a restore stream their payload, so the peak memory must not grow with
// the school.

#include "bench/BenchSupport.h"
#include "bench/RawBackup.h"
#include "core/database/DatabaseManager.h"
#include "core/security/Vault.h"
#include "ui/widgets/LongWorkRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <array>
#include <functional>

#include <sqlite3.h>

using namespace quellora;
using namespace quellora::bench;

namespace {

const QString kPassword = QStringLiteral("bench password");

// A school of about megabytes MB: its schema as the program makes it, the one account a
// restore asks of a school image (an active head with a password), and an activity log long
// enough to fill it with text that does not compress.
bool generateSchool(const QString &path, int megabytes) {
    auto *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(path)) return false;
    QSqlQuery fill(dbm->database());
    const bool filled =
        fill.exec(QStringLiteral("BEGIN")) && addBenchHead(dbm->database()) &&
        fill.exec(QStringLiteral(
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT %1) "
                      "INSERT INTO audit_logs (created_at, actor, action, details, prev_hash, entry_hash) "
                      "SELECT '2026-03-01 10:15:00', 'bench', 'BENCH_ENTRY', hex(randomblob(240)), '', '' "
                      "FROM n")
                      .arg(megabytes * 1024 * 1024 / 560)) &&
        fill.exec(QStringLiteral("COMMIT"));
    dbm->closeDatabase();
    return filled;
}

// A school of the given size with a term's work: its learners, a ledger of fifteen rows each,
// eight subjects' marks of two exams each, the term's activity log and its head.
bool seedSchool(const QString &path, int learners) {
    auto *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(path)) return false;
    bool seeded = false;
    {
        SchoolSeeder seeder(dbm->database());
        static const QStringList subjects = {
            QStringLiteral("Mathematics"),    QStringLiteral("English"),
            QStringLiteral("Kiswahili"),      QStringLiteral("Integrated Science"),
            QStringLiteral("Social Studies"), QStringLiteral("Agriculture"),
            QStringLiteral("Creative Arts"),  QStringLiteral("Religious Education")};
        seeded = true;
        for (int id = 1; id <= learners && seeded; ++id) {
            seeded = seeder.addLearner(schoolLearner(id));
            for (int s = 0; s < subjects.size() && seeded; ++s)
                for (const char *exam : {"Opener", "Mid-Term"})
                    seeded = seeded && seeder.addMark({.studentId = id,
                                                       .subject = subjects.at(s),
                                                       .examType = QString::fromLatin1(exam),
                                                       .score = double(30 + (id * 7 + s * 13) % 70)});
        }
        QSqlQuery fill(dbm->database());
        seeded = seeded && seeder.addFeeLedger(learners * 15, learners) && addBenchHead(dbm->database()) &&
                 fill.exec(QStringLiteral(
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT %1) "
                               "INSERT INTO audit_logs (created_at, actor, action, details, prev_hash, "
                               "entry_hash) SELECT '2026-03-01 10:15:00', 'bursar', 'FINANCE_PAYMENT', "
                               "'Payment of KES 2,500.00 recorded for ADM-' || i || ' under RCT-2026-' || i, "
                               "hex(randomblob(32)), hex(randomblob(32)) FROM n")
                               .arg(learners * 5)) &&
                 seeder.commit();
    }
    seeded = seeded && analyzeSchool(dbm->database());
    dbm->closeDatabase();
    return seeded;
}

// The restore as the window runs it: its long parts on a worker thread while this thread turns
// its event loop. The longest time between two of its turns, from the call to its return, is the
// longest the window waited.
bool restoreAsTheWindowDoes(const QString &backup, double *longestWaitMs, QString *error) {
    WindowTurns turns;
    const LongWorkRunner running(nullptr, QStringLiteral("Restoring School Backup"),
                                 QStringLiteral("Restoring"));
    const bool ok = DatabaseManager::instance()->restoreEncryptedBackup(backup, kPassword, error, nullptr,
                                                                        &running.work());
    *longestWaitMs = double(turns.longest());
    return ok;
}

// The restore reads every page of the image through SQLite's integrity check before it takes the
// school's place; done bare on a file of the same size.
bool bareIntegrityCheck(const QString &database) {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
              SQLITE_OK;
    sqlite3_stmt *statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
         sqlite3_step(statement) == SQLITE_ROW &&
         qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "ok") == 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

// One sample: "<ms> <peak kB> <longest wait of the window's thread, ms>" on standard output.
int runOne(const QString &measure, const QString &database, const QString &file) {
    auto *dbm = DatabaseManager::instance();
    bool ok = false;
    double ms = 0;
    double waitedMs = 0;
    QString error;
    if (measure == QLatin1String("backup")) {
        if (!dbm->openDatabase(database)) return 1;
        ms = elapsedMs([&] { ok = dbm->createEncryptedBackup(file, kPassword, &error); });
    } else if (measure == QLatin1String("restore")) {
        if (!dbm->openDatabase(database)) return 1;
        // Restoring replaces every account: the school's head restores.
        dbm->setCurrentUser(benchHead());
        ms = elapsedMs([&] { ok = restoreAsTheWindowDoes(file, &waitedMs, &error); });
    } else if (measure == QLatin1String("vacuum")) {
        ms = elapsedMs([&] { ok = bareVacuumInto(database, file); });
    } else if (measure == QLatin1String("copy")) {
        ms = elapsedMs([&] { ok = bareCopy(database, file); });
    } else if (measure == QLatin1String("copy-check")) {
        // The plain way of putting an image in place: a durable copy, and SQLite's own check of it.
        ms = elapsedMs([&] { ok = bareCopy(database, file) && bareIntegrityCheck(file); });
    } else if (measure == QLatin1String("bare-restore")) {
        // database is the backup here: it is opened into a new image, and the live file beside
        // it sealed into the safety backup.
        const QString live = QFileInfo(database).absolutePath() + QStringLiteral("/school.sqlite3");
        const QString safety = file + QStringLiteral(".safety");
        ms = elapsedMs([&] {
            ok = bareSeal(database, file, false, kPassword) && bareIntegrityCheck(live) &&
                 bareSeal(live, safety, true, kPassword);
        });
        QFile::remove(safety);
    }
    dbm->closeDatabase();
    if (!ok) {
        QTextStream(stderr) << measure << " failed: " << error << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << ms << ' ' << peakRssKb() << ' ' << waitedMs << Qt::endl;
    return 0;
}

struct School {
    QString name;
    QString database, backup, scratch;
    Paired backupTime, restoreTime, copyTime;
    long backupPeakKb = 0, restorePeakKb = 0;
    double longestWaitMs = 0;
};

bool sample(const QString &measure, const QString &database, const QString &file, double *ms, long *peakKb,
            double *waitedMs = nullptr) {
    const QStringList fields = childSampleFields({QStringLiteral("--sample"), measure, database, file}, 3);
    if (fields.isEmpty()) return false;
    *ms = fields[0].toDouble();
    if (peakKb) *peakKb = std::max(*peakKb, fields[1].toLong());
    if (waitedMs) *waitedMs = std::max(*waitedMs, fields[2].toDouble());
    // What a sample wrote goes at once, so that two large schools' files are never all on the disk.
    if (measure != QLatin1String("restore")) QFile::remove(file);
    return true;
}

// One round for a school: the backup and its anchor in turn, then the restore and its anchor.
bool sampleSchool(int round, School &school) {
    bool ok = true;
    double ms = 0;
    const auto take = [&](const QString &measure, const QString &database, Samples &samples, long *peakKb) {
        ok = ok && sample(measure, database, school.scratch, &ms, peakKb);
        if (ok) samples.ms.push_back(ms);
    };
    inTurn(
        round, [&] { take(QStringLiteral("vacuum"), school.database, school.backupTime.anchor, nullptr); },
        [&] {
            take(QStringLiteral("backup"), school.database, school.backupTime.path, &school.backupPeakKb);
        });
    // The restore puts the same school back, so every sample restores over a file of the same size.
    const std::array<std::function<void()>, 3> restoreTurns = {
        [&] { take(QStringLiteral("bare-restore"), school.backup, school.restoreTime.anchor, nullptr); },
        // The plain way's image is the school's own file, of the size the restore's image has.
        [&] { take(QStringLiteral("copy-check"), school.database, school.copyTime.anchor, nullptr); },
        [&] {
            ok = ok && sample(QStringLiteral("restore"), school.database, school.backup, &ms,
                              &school.restorePeakKb, &school.longestWaitMs);
            if (ok) school.restoreTime.path.ms.push_back(ms);
        }};
    for (std::size_t n = 0; n < restoreTurns.size(); ++n)
        restoreTurns.at((std::size_t(round) + n) % restoreTurns.size())();
    return ok;
}

// The restore's samples against the plain way's: a durable copy and SQLite's own check.
Paired restoreAgainstCopy(const School &school) {
    return {school.copyTime.anchor, school.restoreTime.path};
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    if (const QStringList sample = childSampleArguments(argc, argv); sample.size() == 3)
        return runOne(sample[0], sample[1], sample[2]);

    Report report(QStringLiteral("backup"));
    QTemporaryDir dir;
    School schools[2];
    const int megabytes = intArgument(argc, argv, 1, 20);
    const int learners = intArgument(argc, argv, 2, 20000);
    schools[0].name = QStringLiteral("%1 MB school").arg(megabytes);
    schools[1].name = QStringLiteral("%1-learner school").arg(QLocale(QLocale::English).toString(learners));
    for (int i = 0; i < 2; ++i) {
        School &school = schools[i];
        const QString folder = dir.filePath(QString::number(i));
        school.database = folder + QStringLiteral("/school.sqlite3");
        school.backup = folder + QStringLiteral("/school.qlabackup");
        school.scratch = folder + QStringLiteral("/scratch.out");
        QElapsedTimer seeding;
        seeding.start();
        const bool made =
            i == 0 ? generateSchool(school.database, megabytes) : seedSchool(school.database, learners);
        if (!made || !DatabaseManager::instance()->openDatabase(school.database) ||
            !DatabaseManager::instance()->createEncryptedBackup(school.backup, kPassword)) {
            report.note(QStringLiteral("the %1 could not be made").arg(school.name));
            return 1;
        }
        DatabaseManager::instance()->closeDatabase();
        report.note(QStringLiteral("the %1 made in %2 s, %3 MB")
                        .arg(school.name)
                        .arg(seeding.elapsed() / 1000.0, 0, 'f', 1)
                        .arg(QFileInfo(school.database).size() / (1024.0 * 1024.0), 0, 'f', 0));
    }

    // An untimed round first, then the sizes take turns going first.
    School warmSmall = schools[0], warmLarge = schools[1];
    bool ok = sampleSchool(0, warmSmall) && sampleSchool(0, warmLarge);
    for (int round = 0; round < 11 && ok; ++round)
        inTurn(
            round, [&] { ok = ok && sampleSchool(round, schools[0]); },
            [&] { ok = ok && sampleSchool(round, schools[1]); });
    if (!ok) {
        report.note(QStringLiteral("a sample failed"));
        return 1;
    }

    // The times are held to their goals on the large school. On the small one the format's fixed
    // cost, one key derivation per vault written or opened (a restore does both), outweighs
    // the copying the anchors measure; it is shown there, not held.
    for (const School &school : schools) {
        const bool large = &school == &schools[1];
        report.compare(QStringLiteral("encrypted backup, %1").arg(school.name),
                       QStringLiteral("bare VACUUM INTO"), school.backupTime,
                       large ? Goal::ratioAtMost(3.0).onMinimums() : Goal::none().onMinimums());
        report.compare(
            QStringLiteral("restore with its safety backup, %1").arg(school.name),
            QStringLiteral("bare: two key derivations, AES-GCM over both files, an integrity check, two "
                           "flushed writes"),
            school.restoreTime, large ? Goal::ratioAtMost(1.3).onMinimums() : Goal::none().onMinimums());
        // The restore decrypts the backup and seals the school into its safety backup besides: both
        // passes over the school's size are beyond what the plain way does.
        report.compare(
            QStringLiteral("restore with its safety backup, %1").arg(school.name),
            QStringLiteral("a durable copy of the school's file and SQLite's integrity check of it"),
            restoreAgainstCopy(school),
            large ? Goal::ratioAtMost(3.0).onMinimums() : Goal::none().onMinimums());
        // While it runs, the window answers: its thread is never held long.
        report.value(QStringLiteral("longest wait of the window's thread during a restore, %1, worst")
                         .arg(school.name),
                     school.longestWaitMs, QStringLiteral("ms"), large ? 250 : 0);
        report.value(QStringLiteral("backup peak memory, %1, worst").arg(school.name),
                     school.backupPeakKb / 1024.0, QStringLiteral("MB"), 0);
        report.value(QStringLiteral("restore peak memory, %1, worst").arg(school.name),
                     school.restorePeakKb / 1024.0, QStringLiteral("MB"), 0);
    }
    const double growth = std::max(schools[1].backupPeakKb - schools[0].backupPeakKb,
                                   schools[1].restorePeakKb - schools[0].restorePeakKb) /
                          1024.0;
    report.value(QStringLiteral("peak memory growth from the %1 to the %2, worst of backup and restore")
                     .arg(schools[0].name, schools[1].name),
                 growth, QStringLiteral("MB"), 32);
    return report.exitCode();
}
