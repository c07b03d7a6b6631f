// Sign-in cost against the bare key derivation it is built on (everything else a sign-in
// does should be noise), the cost of a lockout sequence, audit appends, and the audit
// verification walk at 100k and 200k entries (it runs on the GUI thread, so it must stay linear).

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"
#include "core/security/Crypto.h"
#include "core/security/PasswordHash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

using namespace quellora;

namespace {

double medianMs(int runs, const std::function<void()> &work) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return bench::medianMs(std::move(samples));
}

// Appends through the production writer inside one transaction, which the writer joins.
void fillAudit(QSqlDatabase db, int count) {
    db.transaction();
    for (int i = 0; i < count; ++i)
        DatabaseManager::instance()->logAudit(
            QStringLiteral("BENCH_ENTRY"), QStringLiteral("Benchmark entry %1 with some detail text").arg(i));
    db.commit();
}

void run(QTextStream &out) {
    auto *dbm = DatabaseManager::instance();
    QSqlDatabase db = dbm->database();

    const QString password = QStringLiteral("Bench#Pass2026");
    const QString hash = formatPasswordHash(password, QByteArray(), kPasswordHashIterations);
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                       "created_at) VALUES ('bench', 'Bench User', 'Principal', 'pbkdf2_v1', ?, "
                       "'2026-01-01T00:00:00')"));
    insert.addBindValue(hash);
    insert.exec();
    const QByteArray salt = QByteArray::fromHex(hash.section(QLatin1Char('$'), 2, 2).toLatin1());

    const int runs = 9;
    const double bare = medianMs(runs, [&] {
        QByteArray key;
        pbkdf2Sha256(password.toUtf8(), salt, kPasswordHashIterations, 32, &key);
    });
    const double signIn = medianMs(runs, [&] { dbm->authenticateUser(QStringLiteral("bench"), password); });
    out << "pbkdf2Sha256, 210000 iterations:  " << QString::number(bare, 'f', 1) << " ms (median of " << runs
        << ")\n";
    out << "authenticateUser, success:        " << QString::number(signIn, 'f', 1) << " ms\n";
    out << "ratio sign-in / bare derivation:  " << QString::number(signIn / bare, 'f', 3)
        << " (target <= 1.1)\n";

    const double lockout = medianMs(3, [&] {
        for (int i = 0; i < 5; ++i)
            dbm->authenticateUser(QStringLiteral("bench"), QStringLiteral("wrong"));
        db.exec(QStringLiteral(
            "UPDATE users SET failed_attempts = 0, locked_until = '' WHERE username = 'bench'"));
    });
    out << "five failures up to the lock:     " << QString::number(lockout, 'f', 1) << " ms ("
        << QString::number(lockout / signIn, 'f', 2) << " x one sign-in, target <= 5.5)\n";

    db.exec(QStringLiteral("DELETE FROM audit_logs"));
    const int appends = 20000;
    QElapsedTimer appendTimer;
    appendTimer.start();
    for (int i = 0; i < appends; ++i)
        dbm->logAudit(QStringLiteral("BENCH_APPEND"), QStringLiteral("single append %1").arg(i));
    const double appendMs = appendTimer.nsecsElapsed() / 1e6;
    out << "logAudit, " << appends
        << " single appends: " << QString::number(appendMs / appends * 1000.0, 'f', 1)
        << " us each (target <= 1000)\n";

    db.exec(QStringLiteral("DELETE FROM audit_logs"));
    fillAudit(db, 100000);
    int examined = 0;
    bool valid = false;
    const double at100k = medianMs(3, [&] { valid = dbm->verifyAuditChain(&examined); });
    out << "verifyAuditChain at " << examined << " entries: " << QString::number(at100k, 'f', 1) << " ms"
        << (valid ? "" : " (CHAIN BROKEN)") << " (target < 1000)\n";
    fillAudit(db, 100000);
    const double at200k = medianMs(3, [&] { valid = dbm->verifyAuditChain(&examined); });
    out << "verifyAuditChain at " << examined << " entries: " << QString::number(at200k, 'f', 1) << " ms"
        << (valid ? "" : " (CHAIN BROKEN)") << "\n";
    out << "ratio 200k / 100k:                " << QString::number(at200k / at100k, 'f', 2)
        << " (linear: about 2)" << Qt::endl;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    if (!DatabaseManager::instance()->openDatabase(dir.filePath(QStringLiteral("bench.sqlite3")))) {
        out << "cannot open a database in " << dir.path() << Qt::endl;
        return 1;
    }
    run(out);
    DatabaseManager::instance()->closeDatabase();
    return 0;
}
