// Sign-in against the bare OpenSSL key derivation it is built on (everything else a sign-in does
// should be noise), a lockout sequence against one sign-in, an audit append against the same
// chained entry written raw in its own transaction, and the audit verification walk at 100k
// entries against a bare read and hash of the same rows, then at 200k against 100k (it runs on
// the GUI thread, so it must stay linear).

#include "bench/BenchSupport.h"
#include "bench/RawAudit.h"
#include "bench/RawSqlite.h"
#include "core/audit/AuditTrail.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqlQuery.h"
#include "core/security/PasswordHash.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <openssl/evp.h>

using namespace quellora;
using namespace quellora::bench;

namespace {

// Appends through the production writer inside one transaction, which the writer joins.
void fillAudit(QSqlDatabase db, int count) {
    AuditTrail trail(db, QStringLiteral("bench"));
    db.transaction();
    for (int i = 0; i < count; ++i)
        trail.append(QStringLiteral("BENCH_ENTRY"),
                     QStringLiteral("Benchmark entry %1 with some detail text").arg(i));
    db.commit();
}

// A second school file with its own connection, for the walk at twice the entries.
QSqlDatabase openSecondFile(const QString &path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_second"));
    db.setDatabaseName(path);
    if (db.open()) {
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -%1").arg(DatabaseManager::kPageCacheKiB));
    }
    return db;
}

int run(Report &report, const QString &secondPath) {
    auto *dbm = DatabaseManager::instance();
    QSqlDatabase db = dbm->database();
    sqlite3 *raw = sqliteHandle(db);

    const QString password = QStringLiteral("Bench#Pass2026");
    const QString hash = formatPasswordHash(password, QByteArray(), kPasswordHashIterations);
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                       "created_at) VALUES ('bench', 'Bench User', 'Principal', 'pbkdf2_v1', ?, "
                       "'2026-01-01T00:00:00')"));
    insert.addBindValue(hash);
    if (!insert.exec()) return 1;
    const QByteArray salt = QByteArray::fromHex(hash.section(QLatin1Char('$'), 2, 2).toLatin1());
    const QByteArray secret = password.toUtf8();

    const Paired signIn = interleave(
        15,
        [&] {
            unsigned char key[32];
            PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                              reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                              kPasswordHashIterations, EVP_sha256(), sizeof key, key);
        },
        [&] { dbm->authenticateUser(QStringLiteral("bench"), password); });
    report.compare(QStringLiteral("authenticateUser, success"),
                   QStringLiteral("bare PKCS5_PBKDF2_HMAC, same salt and iterations"), signIn,
                   Goal::ratioAtMost(1.1));

    const Paired lockout = interleave(
        5, [&] { dbm->authenticateUser(QStringLiteral("bench"), password); },
        [&] {
            for (int i = 0; i < 5; ++i)
                dbm->authenticateUser(QStringLiteral("bench"), QStringLiteral("wrong"));
            db.exec(QStringLiteral(
                "UPDATE users SET failed_attempts = 0, locked_until = '' WHERE username = 'bench'"));
        });
    report.compare(QStringLiteral("five failures up to the lock"), QStringLiteral("one successful sign-in"),
                   lockout, Goal::ratioAtMost(5.5));

    // A thousand appends a sample, each in its own transaction as a single append is.
    const int batch = 1000;
    int serial = 0;
    RawAuditChain rawAppend(raw, QStringLiteral("bench"));
    const Paired appends =
        perItem(interleave(
                    5,
                    [&] {
                        for (int i = 0; i < batch; ++i) {
                            rawExec(raw, "BEGIN IMMEDIATE");
                            rawAppend.append(QStringLiteral("RAW_APPEND"),
                                             QStringLiteral("single append %1").arg(++serial));
                            rawExec(raw, "COMMIT");
                        }
                    },
                    [&] {
                        for (int i = 0; i < batch; ++i)
                            dbm->logAudit(QStringLiteral("BENCH_APPEND"),
                                          QStringLiteral("single append %1").arg(++serial));
                    }),
                batch);
    report.compare(QStringLiteral("logAudit, one append"),
                   QStringLiteral("raw SQLite: the chain's newest hash read, the SHA-256, the row, one "
                                  "transaction"),
                   appends, Goal::underMs(1.0));

    db.exec(QStringLiteral("DELETE FROM audit_logs"));
    fillAudit(db, 100000);
    QSqlDatabase second = openSecondFile(secondPath);
    fillAudit(second, 200000);
    RawStatement rows(raw,
                      QStringLiteral("SELECT id, created_at, actor, action, details, prev_hash, entry_hash "
                                     "FROM audit_logs ORDER BY id"));
    bool valid = true;
    const auto verify = [&](QSqlDatabase on) {
        const Fetched<ChainCheck> check = AuditTrail(on, QString()).verifyChain();
        valid = check.ok() && check.value().intact && valid;
    };
    const Paired at100k = interleave(
        5,
        [&] {
            // The bare walk: every row read and its SHA-256 taken.
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(
                raw, "SELECT created_at, actor, action, details, prev_hash FROM audit_logs ORDER BY id", -1,
                &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QByteArray input;
                for (int c = 0; c < 5; ++c)
                    input.append(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)))
                        .append('|');
                QCryptographicHash::hash(input, QCryptographicHash::Sha256);
            }
            sqlite3_finalize(statement);
        },
        [&] { verify(db); });
    report.compare(QStringLiteral("verifyAuditChain, 100000 entries"),
                   QStringLiteral("bare read and SHA-256 of the rows"), at100k, Goal::underMs(1000.0));
    const Paired doubled = interleave(
        5, [&] { verify(db); }, [&] { verify(second); });
    report.compare(QStringLiteral("verifyAuditChain, 200000 entries"), QStringLiteral("the walk at 100000"),
                   doubled, Goal::ratioBetween(1.8, 2.2));
    if (!valid) report.note(QStringLiteral("the audit chain did not verify"));
    // Its statements stay prepared for reuse until let go: SQLite would not close it otherwise.
    releaseStatements(second);
    second.close();
    return valid ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("security"));
    QTemporaryDir dir;
    if (!DatabaseManager::instance()->openDatabase(dir.filePath(QStringLiteral("bench.sqlite3")))) {
        report.note(QStringLiteral("cannot open a database in ") + dir.path());
        return 1;
    }
    // The second file gets the same schema from the production open, then the first is reopened.
    const QString second = dir.filePath(QStringLiteral("second.sqlite3"));
    DatabaseManager::instance()->openDatabase(second);
    DatabaseManager::instance()->openDatabase(dir.filePath(QStringLiteral("bench.sqlite3")));
    const int failed = run(report, second);
    QSqlDatabase::removeDatabase(QStringLiteral("bench_second"));
    DatabaseManager::instance()->closeDatabase();
    return failed ? failed : report.exitCode();
}
