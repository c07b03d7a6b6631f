// The first openDatabase in a fresh process on a large school file (50,000 learners, 1,000,000
// marks), against a bare sqlite3_open_v2 of the same file in a fresh process that sets the same
// pragmas and reads the schema. The schema procedure runs at every start-up, so its cost on a
// full-sized file is what every start-up pays. Each sample is a child process of its own (a
// repeat open in one process finds everything cached and says little); the two kinds take turns.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

using namespace quellora;
using namespace quellora::bench;

namespace {

// One sample in this process: the milliseconds on standard output.
int openOnce(const QString &kind, const QString &path) {
    double ms = 0;
    bool ok = false;
    if (kind == QLatin1String("--raw")) {
        ms = elapsedMs([&] {
            sqlite3 *db = nullptr;
            const QByteArray file = path.toUtf8();
            ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                 rawExec(db,
                         QStringLiteral("PRAGMA busy_timeout = 5000; PRAGMA synchronous = NORMAL; PRAGMA "
                                        "foreign_keys = ON; PRAGMA temp_store = MEMORY; PRAGMA cache_size = "
                                        "-%1; PRAGMA journal_mode = WAL")
                             .arg(DatabaseManager::kPageCacheKiB)
                             .toUtf8()
                             .constData());
            if (ok) {
                RawStatement schema(db, QStringLiteral("SELECT name, sql FROM sqlite_master"));
                RawStatement settings(db, QStringLiteral("SELECT key, value FROM school_settings"));
                ok = schema.run() > 0 && settings.run() > 0;
            }
            sqlite3_close(db);
        });
    } else {
        ms = elapsedMs([&] { ok = DatabaseManager::instance()->openDatabase(path); });
        DatabaseManager::instance()->closeDatabase();
    }
    QTextStream(stdout) << ms << Qt::endl;
    return ok ? 0 : 1;
}

double sample(const QString &kind, const QString &path) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {kind, path});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) return -1;
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    if (argc == 3) return openOnce(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));

    Report report(QStringLiteral("open_database"));
    const int learners = intArgument(argc, argv, 1, 50000);
    const int marksPerLearner = 20;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.sqlite3"));
    auto *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(path)) {
        report.note(QStringLiteral("cannot create ") + path);
        return 1;
    }
    const double fillMs = elapsedMs([&] {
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
    });
    dbm->closeDatabase();
    // The seeder wrote behind the program's back; one open takes the file in, as the first
    // start after an upgrade would, and the samples time the starts after it.
    if (!dbm->openDatabase(path)) return 1;
    dbm->closeDatabase();
    report.note(QStringLiteral("filled %1 learners and %2 marks in %3 ms")
                    .arg(learners)
                    .arg(learners * marksPerLearner)
                    .arg(fillMs, 0, 'f', 0));

    Paired opens;
    for (int round = 0; round < 7; ++round) {
        inTurn(
            round, [&] { opens.anchor.ms.push_back(sample(QStringLiteral("--raw"), path)); },
            [&] { opens.path.ms.push_back(sample(QStringLiteral("--open"), path)); });
    }
    const bool failed = *std::min_element(opens.anchor.ms.begin(), opens.anchor.ms.end()) < 0 ||
                        *std::min_element(opens.path.ms.begin(), opens.path.ms.end()) < 0;
    if (failed) {
        report.note(QStringLiteral("an open failed"));
        return 1;
    }
    report.compare(QStringLiteral("openDatabase, first open in a fresh process"),
                   QStringLiteral("bare sqlite3_open_v2, pragmas and schema read"), opens,
                   Goal::underMs(200.0));
    return report.exitCode();
}
