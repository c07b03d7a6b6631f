// Backup and restore of a generated 20 MB and 200 MB school, time and peak memory, against what
// they are made of done bare: a backup against SQLite's own VACUUM INTO of the same file, a
// restore against the same work in bare OpenSSL, SQLite and system calls (the two key
// derivations, AES-256-GCM over the backup into a new image and over the live file into the safety
// backup, each output flushed to the disk, and SQLite's integrity check of a file of the image's
// size). A durable copy of a file of the backup's size is shown
// beside it without a goal. Each sample runs in a child process of its own, so that its peak
// resident size is its own; the measures and the two sizes take turns in every round. A copy
// to the disk swings threefold from sample to sample here, so every ratio is taken of the
// minimums of eleven rounds: with five, the 200 MB restore's bare anchor had its best sample at
// 1.1 s in one run and 1.9 s in the next, the disk busy through all five of them, and the
// restore's ratio read 1.25 and 0.48; with seven, four quiet whole runs read 1.04 to 1.16 and
// a fifth 1.32, the anchor having met a quick disk once and the restore never. A backup and a restore stream
// their payload, so the peak memory must not grow with the school.

#include "bench/BenchSupport.h"
#include "bench/RawBackup.h"
#include "core/database/DatabaseManager.h"
#include "core/security/Vault.h"

#include <QCoreApplication>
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
        fill.exec(QStringLiteral("BEGIN")) &&
        fill.exec(QStringLiteral(
            "INSERT INTO users (username, full_name, role, password_salt, password_hash, "
            "created_at) VALUES ('head', 'Bench Head', 'Principal', 'pbkdf2_v1', 'no-password-matches', "
            "'2026-03-01 10:15:00')")) &&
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

// One sample: "<ms> <peak kB>" on standard output.
int runOne(const QString &measure, const QString &database, const QString &file) {
    auto *dbm = DatabaseManager::instance();
    bool ok = false;
    double ms = 0;
    QString error;
    if (measure == QLatin1String("backup")) {
        if (!dbm->openDatabase(database)) return 1;
        ms = elapsedMs([&] { ok = dbm->createEncryptedBackup(file, kPassword, &error); });
    } else if (measure == QLatin1String("restore")) {
        if (!dbm->openDatabase(database)) return 1;
        // Restoring replaces every account: the school's head restores.
        UserRecord head;
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        dbm->setCurrentUser(head);
        ms = elapsedMs([&] { ok = dbm->restoreEncryptedBackup(file, kPassword, &error); });
    } else if (measure == QLatin1String("vacuum")) {
        ms = elapsedMs([&] { ok = bareVacuumInto(database, file); });
    } else if (measure == QLatin1String("copy")) {
        ms = elapsedMs([&] { ok = bareCopy(database, file); });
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
    QTextStream(stdout) << ms << ' ' << peakRssKb() << Qt::endl;
    return 0;
}

struct School {
    int megabytes = 0;
    QString database, backup, scratch;
    Paired backupTime, restoreTime, copyTime;
    long backupPeakKb = 0, restorePeakKb = 0;
};

bool sample(const QString &measure, const QString &database, const QString &file, double *ms, long *peakKb) {
    const QStringList fields = childSampleFields({QStringLiteral("--sample"), measure, database, file}, 2);
    if (fields.isEmpty()) return false;
    *ms = fields[0].toDouble();
    if (peakKb) *peakKb = std::max(*peakKb, fields[1].toLong());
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
        [&] { take(QStringLiteral("copy"), school.backup, school.copyTime.anchor, nullptr); },
        [&] {
            ok = ok && sample(QStringLiteral("restore"), school.database, school.backup, &ms,
                              &school.restorePeakKb);
            if (ok) school.restoreTime.path.ms.push_back(ms);
        }};
    for (std::size_t n = 0; n < restoreTurns.size(); ++n)
        restoreTurns.at((std::size_t(round) + n) % restoreTurns.size())();
    return ok;
}

// The restore's samples against the durable copy's.
Paired restoreAgainstCopy(const School &school) {
    return {school.copyTime.anchor, school.restoreTime.path};
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    if (argc == 5 && qstrcmp(argv[1], "--sample") == 0)
        return runOne(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                      QString::fromLocal8Bit(argv[4]));

    Report report(QStringLiteral("backup"));
    QTemporaryDir dir;
    School schools[2];
    const int sizes[2] = {intArgument(argc, argv, 1, 20), intArgument(argc, argv, 2, 200)};
    for (int i = 0; i < 2; ++i) {
        School &school = schools[i];
        school.megabytes = sizes[i];
        const QString folder = dir.filePath(QString::number(i));
        school.database = folder + QStringLiteral("/school.sqlite3");
        school.backup = folder + QStringLiteral("/school.qlabackup");
        school.scratch = folder + QStringLiteral("/scratch.out");
        if (!generateSchool(school.database, school.megabytes) ||
            !DatabaseManager::instance()->openDatabase(school.database) ||
            !DatabaseManager::instance()->createEncryptedBackup(school.backup, kPassword)) {
            report.note(QStringLiteral("the %1 MB school could not be made").arg(school.megabytes));
            return 1;
        }
        DatabaseManager::instance()->closeDatabase();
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
        report.compare(QStringLiteral("encrypted backup, %1 MB school").arg(school.megabytes),
                       QStringLiteral("bare VACUUM INTO"), school.backupTime,
                       large ? Goal::ratioAtMost(3.0).onMinimums() : Goal::none().onMinimums());
        report.compare(
            QStringLiteral("restore with its safety backup, %1 MB school").arg(school.megabytes),
            QStringLiteral("bare: two key derivations, AES-GCM over both files, an integrity check, two "
                           "flushed writes"),
            school.restoreTime, large ? Goal::ratioAtMost(1.3).onMinimums() : Goal::none().onMinimums());
        report.compare(QStringLiteral("restore with its safety backup, %1 MB school").arg(school.megabytes),
                       QStringLiteral("durable copy of the backup's size"), restoreAgainstCopy(school),
                       Goal::none().onMinimums());
        report.value(QStringLiteral("backup peak memory, %1 MB school, worst").arg(school.megabytes),
                     school.backupPeakKb / 1024.0, QStringLiteral("MB"), 0);
        report.value(QStringLiteral("restore peak memory, %1 MB school, worst").arg(school.megabytes),
                     school.restorePeakKb / 1024.0, QStringLiteral("MB"), 0);
    }
    const double growth = std::max(schools[1].backupPeakKb - schools[0].backupPeakKb,
                                   schools[1].restorePeakKb - schools[0].restorePeakKb) /
                          1024.0;
    report.value(QStringLiteral("peak memory growth from %1 to %2 MB, worst of backup and restore")
                     .arg(sizes[0])
                     .arg(sizes[1]),
                 growth, QStringLiteral("MB"), 32);
    return report.exitCode();
}
