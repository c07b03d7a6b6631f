#pragma once

// The anchors of the demonstration seed: its rows written again through raw SQLite (one
// prepared statement per table, in one transaction) and its logins' key derivations, bare.

#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/security/PasswordHash.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <openssl/evp.h>

#include <functional>

namespace quellora::bench {

// Every row the seed left in one table, ready to be written again as it stands.
struct TableRows {
    QString insert;
    QList<QVariantList> rows;
};

inline QList<TableRows> seededRows(const QSqlDatabase &db) {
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

inline void writeRaw(sqlite3 *raw, const QList<TableRows> &tables) {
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

// The demonstration logins' nine key derivations, bare: what the seed's hashing is held to.
inline void bareLoginDerivations() {
    const QByteArray password("teacher123");
    const QByteArray salt("00000000-0000-0000-0000-000000000000");
    for (int i = 0; i < 9; ++i) {
        unsigned char key[32];
        PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          kPasswordHashIterations, EVP_sha256(), sizeof key, key);
    }
}

// New school files in the folder, one after another, opened with nobody signed in.
class FreshSchoolFiles {
public:
    explicit FreshSchoolFiles(const QTemporaryDir &dir) : m_dir(dir) {}
    bool open() {
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        return DatabaseManager::instance()->openDatabase(
            m_dir.filePath(QStringLiteral("school-%1.sqlite3").arg(++m_count)));
    }
    int count() const { return m_count; }

private:
    const QTemporaryDir &m_dir;
    int m_count = 0;
};

struct SeedComparison {
    Paired timings;
    int rows = 0;
};

// Seeds a new file once to learn its rows, then times seed against its anchor in turn, each
// on a new file, over rounds samples after an untimed round: the anchor does extra (bare work
// the seed also does) and writes the same rows through raw SQLite. False when no file opened.
inline bool compareSeedWithRawRows(FreshSchoolFiles &files, int rounds, const std::function<void()> &seed,
                                   const std::function<void()> &extra, SeedComparison *comparison) {
    if (!files.open()) return false;
    seed();
    const QList<TableRows> rows = seededRows(DatabaseManager::instance()->database());
    comparison->rows = 0;
    for (const TableRows &table : rows)
        comparison->rows += int(table.rows.size());
    bool opened = true;
    for (int round = -1; round < rounds; ++round) {
        Paired *sink = round < 0 ? nullptr : &comparison->timings;
        inTurn(
            round < 0 ? 0 : round,
            [&] {
                opened = files.open() && opened;
                sqlite3 *raw = sqliteHandle(DatabaseManager::instance()->database());
                const double ms = elapsedMs([&] {
                    if (extra) extra();
                    writeRaw(raw, rows);
                });
                if (sink) sink->anchor.ms.push_back(ms);
            },
            [&] {
                opened = files.open() && opened;
                const double ms = elapsedMs(seed);
                if (sink) sink->path.ms.push_back(ms);
            });
    }
    return opened;
}

} // namespace quellora::bench
