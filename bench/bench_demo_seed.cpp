// The demonstration school on a new file: the seed apart from its logins' key derivations,
// against raw SQLite writing the very same rows one prepared statement per table in one
// transaction; and the derivations against bare PKCS5_PBKDF2_HMAC at the same count.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/demo/DemoSeed.h"
#include "core/security/PasswordHash.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

// Every row the seed left in one table, ready to be written again as it stands.
struct TableRows {
    QString insert;
    QList<QVariantList> rows;
};

QList<TableRows> seededRows(const QSqlDatabase &db) {
    QList<TableRows> tables;
    QSqlQuery names(db);
    names.exec(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    QStringList tableNames;
    while (names.next())
        tableNames << names.value(0).toString();
    for (const QString &table : tableNames) {
        QSqlQuery rows(db);
        if (!rows.exec(QStringLiteral("SELECT * FROM ") + table)) continue;
        TableRows copy;
        const QSqlRecord record = rows.record();
        QStringList columns, marks;
        for (int i = 0; i < record.count(); ++i) {
            columns << record.fieldName(i);
            marks << QStringLiteral("?");
        }
        copy.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        while (rows.next()) {
            QVariantList values;
            for (int i = 0; i < record.count(); ++i)
                values << rows.value(i);
            copy.rows << values;
        }
        if (!copy.rows.isEmpty()) tables << copy;
    }
    return tables;
}

void writeRaw(sqlite3 *raw, const QList<TableRows> &tables) {
    rawExec(raw, "BEGIN IMMEDIATE");
    for (const TableRows &table : tables) {
        sqlite3_stmt *statement = nullptr;
        const QByteArray sql = table.insert.toUtf8();
        sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &statement, nullptr);
        for (const QVariantList &row : table.rows) {
            for (int i = 0; i < row.size(); ++i) {
                const QVariant &value = row.at(i);
                if (value.typeId() == QMetaType::Double)
                    sqlite3_bind_double(statement, i + 1, value.toDouble());
                else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
                    sqlite3_bind_int64(statement, i + 1, value.toLongLong());
                else {
                    const QByteArray text = value.toString().toUtf8();
                    sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    }
    rawExec(raw, "COMMIT");
}

int run(Report &report, const QTemporaryDir &dir) {
    DatabaseManager *dbm = DatabaseManager::instance();
    int files = 0;
    const auto freshFile = [&] {
        dbm->setCurrentUser(UserRecord());
        return dbm->openDatabase(dir.filePath(QStringLiteral("seed-%1.sqlite3").arg(++files)));
    };
    if (!freshFile()) return 1;
    const QList<DemoAccountHash> hashes = dbm->demoSeed().hashDemoAccounts();
    if (hashes.size() != 9) return 1;
    const auto seed = [&] {
        UserRecord administrator;
        if (dbm->demoSeed().seedSchool(hashes, &administrator)) dbm->setCurrentUser(administrator);
        dbm->seedDemoOperations();
    };
    seed();
    const QList<TableRows> rows = seededRows(dbm->database());
    int rowCount = 0;
    for (const TableRows &table : rows)
        rowCount += int(table.rows.size());

    Paired seeding;
    for (int round = -1; round < 9; ++round) {
        Paired *sink = round < 0 ? nullptr : &seeding;
        inTurn(
            round < 0 ? 0 : round,
            [&] {
                freshFile();
                sqlite3 *raw = sqliteHandle(dbm->database());
                const double ms = elapsedMs([&] { writeRaw(raw, rows); });
                if (sink) sink->anchor.ms.push_back(ms);
            },
            [&] {
                freshFile();
                const double ms = elapsedMs(seed);
                if (sink) sink->path.ms.push_back(ms);
            });
    }
    report.compare(
        QStringLiteral("demo school and operations seed without key derivations (%1 rows)").arg(rowCount),
        QStringLiteral("raw SQLite writing the same rows in one transaction"), seeding, Goal::underMs(500));

    const QByteArray password("teacher123");
    const QByteArray salt = QByteArray("00000000-0000-0000-0000-000000000000");
    const Paired hashing = interleave(
        5,
        [&] {
            for (int i = 0; i < 9; ++i) {
                unsigned char key[32];
                PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                  reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                  kPasswordHashIterations, EVP_sha256(), sizeof key, key);
            }
        },
        [&] { dbm->demoSeed().hashDemoAccounts(); });
    report.compare(QStringLiteral("the nine demonstration logins' hashes"),
                   QStringLiteral("nine bare PKCS5_PBKDF2_HMAC at the same count"), hashing,
                   Goal::ratioAtMost(1.1));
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
