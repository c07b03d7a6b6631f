// The audit entry of an anchor, written the straightforward way with raw prepared statements:
// the chain's newest hash read, the SHA-256 of the previous hash and the entry's four values,
// and the row inserted. An anchor that leaves the entry out, or writes a row with no chain,
// times less work than the program does and makes any writer of audited rows look slow.
#pragma once

#include "bench/RawSqlite.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QString>

#include <sqlite3.h>

namespace quellora::bench {

class RawAuditChain {
public:
    RawAuditChain(sqlite3 *db, const QString &actor)
        : m_actor(actor),
          m_newest(db, QStringLiteral("SELECT COALESCE(entry_hash, '') FROM audit_logs ORDER BY id DESC "
                                      "LIMIT 1")),
          m_insert(db, QStringLiteral("INSERT INTO audit_logs (actor, action, details, created_at, "
                                      "prev_hash, entry_hash) VALUES (?, ?, ?, ?, ?, ?)")) {}

    bool ok() const { return m_newest.ok() && m_insert.ok(); }

    // One entry chained to the newest; the caller holds the transaction.
    bool append(const QString &action, const QString &details) {
        QString previous = QStringLiteral("GENESIS");
        if (sqlite3_step(m_newest.handle()) == SQLITE_ROW) {
            const QString stored =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_newest.handle(), 0)),
                                  sqlite3_column_bytes(m_newest.handle(), 0));
            if (!stored.isEmpty()) previous = stored;
        }
        sqlite3_reset(m_newest.handle());
        const QString createdAt =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString input = previous + QLatin1Char('|') + createdAt + QLatin1Char('|') + m_actor +
                              QLatin1Char('|') + action + QLatin1Char('|') + details;
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256).toHex());
        return m_insert.bind(1, m_actor)
                   .bind(2, action)
                   .bind(3, details)
                   .bind(4, createdAt)
                   .bind(5, previous)
                   .bind(6, hash)
                   .run() >= 0;
    }

private:
    QString m_actor;
    RawStatement m_newest;
    RawStatement m_insert;
};

} // namespace quellora::bench
