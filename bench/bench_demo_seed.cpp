// The demonstration school on a new file: the seed apart from its logins' key derivations,
// against raw SQLite writing the very same rows one prepared statement per table in one
// transaction; and the derivations against bare PKCS5_PBKDF2_HMAC at the same count, as the
// ratio of the minimums of seven rounds: both sides are the same arithmetic on one core, and
// half a second of it shifted with the machine's speed by up to a sixth between whole runs.

#include "bench/BenchSupport.h"
#include "bench/DemoSeedRows.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/demo/DemoSeed.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

int run(Report &report, const QTemporaryDir &dir) {
    DatabaseManager *dbm = DatabaseManager::instance();
    FreshSchoolFiles files(dir);
    if (!files.open()) return 1;
    const QList<DemoAccountHash> hashes = dbm->demoSeed().hashDemoAccounts();
    if (hashes.size() != 9) return 1;
    const auto seed = [&] {
        UserRecord administrator;
        if (dbm->demoSeed().seedSchool(hashes, &administrator)) dbm->setCurrentUser(administrator);
        dbm->seedDemoOperations();
    };
    SeedComparison seeding;
    if (!compareSeedWithRawRows(files, 9, seed, {}, &seeding)) return 1;
    report.compare(
        QStringLiteral("demo school and operations seed without key derivations (%1 rows)").arg(seeding.rows),
        QStringLiteral("raw SQLite writing the same rows in one transaction"), seeding.timings,
        Goal::underMs(500));

    const Paired hashing = interleave(7, bareLoginDerivations, [&] { dbm->demoSeed().hashDemoAccounts(); });
    report.compare(QStringLiteral("the nine demonstration logins' hashes"),
                   QStringLiteral("nine bare PKCS5_PBKDF2_HMAC at the same count"), hashing,
                   Goal::ratioAtMost(1.1).onMinimums());
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("demo_seed"));
    QTemporaryDir dir;
    const int failed = run(report, dir);
    DatabaseManager::instance()->closeDatabase();
    if (failed) report.note(QStringLiteral("the demonstration school could not be seeded in ") + dir.path());
    return failed ? failed : report.exitCode();
}
