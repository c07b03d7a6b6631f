/*
 * Keeps an audit trail in which each entry's hash also covers the hash of the entry before it.
 * logAudit appends at the end of that chain, and verifyAuditChain walks it from the oldest row,
 * recomputing every hash until one does not fit. Both depend on the same starting value, field
 * order and stored text, so a change to any of these on one side makes sound entries look broken.
 * fetchAuditLogs lists the newest entries for display and does not check the chain.
 */
#include "core/database/Clock.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/security/Crypto.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace quellora {

namespace {

// Stands in as the previous hash of the first hashed entry. Existing trails were chained to this
// text, so changing it would make verification stop at their first hashed row.
const QLatin1String kGenesis("GENESIS");

// The five values go in by plain concatenation: a "%1" inside details must be hashed as it
// stands, which chained QString::arg() calls would not guarantee.
QString auditEntryHash(const QString &prevHash, const QString &createdAt, const QString &actor,
                       const QString &action, const QString &details) {
    // The first entry of a trail hashes text such as
    // "GENESIS|<created_at>|system|ATTENDANCE_SAVE|Saved attendance for 3 learners", and the
    // result is 64 lowercase hex digits. Order and separator are part of the stored format.
    const QString input = prevHash + QLatin1Char('|') + createdAt + QLatin1Char('|') + actor +
                          QLatin1Char('|') + action + QLatin1Char('|') + details;
    return QString::fromLatin1(QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

void DatabaseManager::logAudit(const QString &action, const QString &details) {
    QSqlDatabase db = database();
    if (!db.isOpen()) return;

    // Reading the newest hash and inserting the entry chained to it must happen under one
    // write lock; otherwise another process appending to the same file at the same moment
    // chains to the same predecessor and the trail forks. Inside a caller's transaction the
    // caller's commit decides instead.
    bool ownTransaction = false;
    {
        QSqlQuery begin(db);
        if (begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            ownTransaction = true;
        } else if (!begin.lastError().databaseText().contains(QLatin1String("within a transaction"))) {
            // The file stayed locked past the busy timeout: losing this entry is better than forking.
            return;
        }
    }
    // Does nothing inside a caller's transaction, because a rollback here would also discard the
    // caller's own work.
    auto rollback = [&db, ownTransaction] {
        if (ownTransaction) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    };

    // Stays at the starting value when the table is empty or its newest row has no hash, which is
    // where verifyAuditChain also expects the chain to begin.
    QString prevHash = kGenesis;
    {
        QSqlQuery last(db);
        if (last.exec(
                QStringLiteral("SELECT COALESCE(entry_hash, '') FROM audit_logs ORDER BY id DESC LIMIT 1")) &&
            last.next()) {
            const QString stored = last.value(0).toString().trimmed();
            if (!stored.isEmpty()) prevHash = stored;
        }
    }

    // With no user signed in, the entry is written under "system".
    const QString actor =
        m_currentUser.username.isEmpty() ? QStringLiteral("system") : m_currentUser.username;
    // Made into text once, then both hashed and stored, since verification recomputes the hash
    // from the stored column and a second formatting could differ.
    const QString createdAt = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString entryHash = auditEntryHash(prevHash, createdAt, actor, action, details);

    {
        QSqlQuery insert(db);
        insert.prepare(
            QStringLiteral("INSERT INTO audit_logs (actor, action, details, created_at, prev_hash, "
                           "entry_hash) VALUES (?, ?, ?, ?, ?, ?)"));
        insert.addBindValue(actor);
        insert.addBindValue(textOrEmpty(action));
        insert.addBindValue(textOrEmpty(details));
        insert.addBindValue(createdAt);
        insert.addBindValue(prevHash);
        insert.addBindValue(entryHash);
        // The method returns nothing, so a caller does not learn that its entry was not written.
        if (!insert.exec()) {
            rollback();
            return;
        }
    }
    // A failed commit can leave the transaction open on the connection; the rollback closes it so
    // that later statements do not run inside it.
    if (ownTransaction && !QSqlQuery(db).exec(QStringLiteral("COMMIT"))) rollback();
}

// Returns false with brokenId 0 when the table could not be read, and with the row's id when an
// entry does not fit. With rows 1 and 2 unhashed, 3 and 4 intact and 5 edited, examinedCount is 3
// and brokenId is 5. A table without hashed rows passes with a count of 0.
bool DatabaseManager::verifyAuditChain(int *examinedCount, int *brokenId) const {
    if (examinedCount) *examinedCount = 0;
    if (brokenId) *brokenId = 0;

    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, created_at, actor, action, details, COALESCE(prev_hash, ''), "
                                   "COALESCE(entry_hash, '') FROM audit_logs ORDER BY id ASC")))
        return false;

    QString expected = kGenesis;
    bool seenHashed = false;
    int examined = 0;
    while (query.next()) {
        const int id = query.value(0).toInt();
        const QString prevHash = query.value(5).toString();
        const QString entryHash = query.value(6).toString();
        bool broken = false;
        if (entryHash.isEmpty()) {
            // Rows from before the chain existed may only stand at the start of the table.
            if (!seenHashed) continue;
            // Such a row is reported as the broken one but not counted as examined.
            broken = true;
        } else {
            ++examined;
            // The link is tested before the content: an entry removed from the middle or moved
            // shows here, because the next row still names the old predecessor. An edit within a
            // row passes this test and is caught by the recomputed hash.
            if (prevHash != expected) {
                broken = true;
            } else {
                const QString recomputed =
                    auditEntryHash(prevHash, query.value(1).toString(), query.value(2).toString(),
                                   query.value(3).toString(), query.value(4).toString());
                broken = !constantTimeEquals(entryHash.toLatin1(), recomputed.toLatin1());
            }
        }
        if (broken) {
            if (examinedCount) *examinedCount = examined;
            if (brokenId) *brokenId = id;
            return false;
        }
        // Reached only by an entry whose stored hash matched, so that hash becomes what the next
        // row must name.
        expected = entryHash;
        seenHashed = true;
    }
    if (examinedCount) *examinedCount = examined;
    return true;
}

// Newest first, with at least one row requested. An empty list can mean an empty trail or a failed
// query.
QList<AuditLogRecord> DatabaseManager::fetchAuditLogs(int limit) const {
    QList<AuditLogRecord> records;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, created_at, actor, action, details, COALESCE(prev_hash, ''), "
                                 "COALESCE(entry_hash, '') FROM audit_logs ORDER BY id DESC LIMIT ?"));
    query.addBindValue(std::max(limit, 1));
    if (!query.exec()) return records;
    while (query.next()) {
        AuditLogRecord record;
        record.id = query.value(0).toInt();
        record.created_at = query.value(1).toString();
        record.actor = query.value(2).toString();
        record.action = query.value(3).toString();
        record.details = query.value(4).toString();
        record.prev_hash = query.value(5).toString();
        record.entry_hash = query.value(6).toString();
        records.append(record);
    }
    return records;
}

} // namespace quellora
