/*
 * Keeps audit_logs as a hash chain: an entry stores the hash of the entry before it, together with
 * a SHA-256 over that hash and its own texts. AuditTrail::append opens a transaction and hands the
 * writing to an AuditAppender, which reads the newest hash, derives the next and inserts the row.
 * verifyChain walks the rows in id order and recomputes with the same function, so writer and
 * checker must change together. Listing and counting share one search condition, so a total fits
 * the pages shown under it.
 */
#include "core/audit/AuditTrail.h"

#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/security/Crypto.h"
#include "core/util/Clock.h"

#include <QCryptographicHash>

#include <algorithm>

namespace quellora {

namespace {

// Stands in for the previous hash when the table is empty or its newest row carries no hash.
// verifyChain starts from the same word, so another value here would make it report the first
// hashed row of a stored chain as broken.
const QLatin1String kGenesis("GENESIS");

// The five values go in by plain concatenation: a "%1" inside details must be hashed as it
// stands, which chained QString::arg() calls would not guarantee.
QString auditEntryHash(const QString &prevHash, const QString &createdAt, const QString &actor,
                       const QString &action, const QString &details) {
    // The order of the values and the separators are part of what stored hashes were made from: a
    // first entry hashes "GENESIS|time|actor|action|details". Any change here breaks the check of
    // rows already written.
    const QString input = prevHash + QLatin1Char('|') + createdAt + QLatin1Char('|') + actor +
                          QLatin1Char('|') + action + QLatin1Char('|') + details;
    return QString::fromLatin1(QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A NULL hash reads as empty text, so verifyChain has a single test for a row without one.
const QLatin1String kColumns("SELECT id, created_at, actor, action, details, COALESCE(prev_hash, '') AS "
                             "prev_hash, COALESCE(entry_hash, '') AS entry_hash FROM audit_logs");

// Logs why an entry was not written and hands the reason on.
bool refuseEntry(const QString &action, const QString &why, bool fault, QString *error, bool *databaseFault) {
    qCWarning(lcSql).noquote() << "Audit entry" << action << "not written:" << why;
    if (error) *error = why;
    if (databaseFault) *databaseFault = fault;
    return false;
}

} // namespace

// The newest row is the one with the highest id, not the latest created_at, so a clock set back
// cannot reorder the chain. verifyChain relies on the same order.
AuditAppender::AuditAppender(const QSqlDatabase &db, const AuditTrail &trail)
    : m_db(db), m_actor(trail.actor()),
      m_newest(db, QStringLiteral("SELECT COALESCE(entry_hash, '') AS entry_hash FROM audit_logs "
                                  "ORDER BY id DESC LIMIT 1")),
      m_insert(db, QStringLiteral("INSERT INTO audit_logs (actor, action, details, created_at, prev_hash, "
                                  "entry_hash) VALUES (?, ?, ?, ?, ?, ?)")) {}

// Adds one entry but leaves the commit to the caller, so the entry stands or falls with the
// caller's other writes.
bool AuditAppender::append(const QString &action, const QString &details, QString *error,
                           bool *databaseFault) {
    if (databaseFault) *databaseFault = false;
    // The newest entry stays the newest only under the caller's write lock.
    if (!TransactionGuard::inTransaction(m_db))
        return refuseEntry(action, QStringLiteral("No transaction is open."), false, error, databaseFault);
    QString reason;
    QString prevHash = kGenesis;
    if (!m_newest.exec(&reason))
        return refuseEntry(action, reason, m_newest.databaseFault(), error, databaseFault);
    if (m_newest.next()) {
        const QString stored = m_newest.text("entry_hash").trimmed();
        if (!stored.isEmpty()) prevHash = stored;
    }
    // Left running, the read would hold its statement open into the caller's commit.
    m_newest.finish();

    // Taken once, because the text hashed and the text stored must be the same for verifyChain to
    // arrive at the same hash.
    const QString createdAt = timestampText(Clock::currentDateTime());
    const QString entryHash = auditEntryHash(prevHash, createdAt, m_actor, action, details);
    // Bound by position in the order of the INSERT's columns, which is not the order in which the
    // values are hashed.
    m_insert.add(m_actor).add(textOrEmpty(action)).add(textOrEmpty(details)).add(createdAt);
    m_insert.add(prevHash).add(entryHash);
    if (!m_insert.exec(&reason))
        return refuseEntry(action, reason, m_insert.databaseFault(), error, databaseFault);
    return true;
}

AuditTrail::AuditTrail(QSqlDatabase db, const QString &actor)
    : m_db(std::move(db)), m_actor(actor.isEmpty() ? QStringLiteral("system") : actor) {}

bool AuditTrail::append(const QString &action, const QString &details, QString *error, bool *databaseFault) {
    if (databaseFault) *databaseFault = false;
    if (!m_db.isOpen())
        return refuseEntry(action, QStringLiteral("The database is not open."), true, error, databaseFault);

    TransactionGuard transaction(m_db);
    if (!transaction.isOpen())
        return refuseEntry(action, transaction.openError(), transaction.databaseFault(), error,
                           databaseFault);
    // The appender has already logged and reported its reason, so a failure is only passed on,
    // before any commit.
    if (!AuditAppender(m_db, *this).append(action, details, error, databaseFault)) return false;
    QString reason;
    if (!transaction.commit(&reason))
        return refuseEntry(action, reason, transaction.databaseFault(), error, databaseFault);
    return true;
}

// A broken chain is still a successful read; only a database failure gives a failed result. With
// rows 1 and 2 unhashed and the details of row 4 altered, row 3 passes and the verdict is brokenId
// 4, examined 2. A table without hashed rows is intact with examined 0.
Fetched<ChainCheck> AuditTrail::verifyChain() const {
    SqlQuery query(m_db, kColumns + QLatin1String(" ORDER BY id ASC"));
    if (!query.exec()) return Fetched<ChainCheck>::failed(query.failure());

    ChainCheck check;
    QString expected = kGenesis;
    bool seenHashed = false;
    while (query.next()) {
        const int id = query.integer("id");
        const QString prevHash = query.text("prev_hash");
        const QString entryHash = query.text("entry_hash");
        bool broken = false;
        if (entryHash.isEmpty()) {
            // Rows from before the chain existed may only stand at the start of the table.
            if (!seenHashed) continue;
            // Such a row is reported as the broken one but not counted in examined, which grows
            // for hashed rows only.
            broken = true;
        } else {
            ++check.examined;
            if (prevHash != expected) {
                broken = true;
            } else {
                const QString recomputed =
                    auditEntryHash(prevHash, query.text("created_at"), query.text("actor"),
                                   query.text("action"), query.text("details"));
                broken = !constantTimeEquals(entryHash.toLatin1(), recomputed.toLatin1());
            }
        }
        if (broken) {
            check.brokenId = id;
            return Fetched<ChainCheck>::rows(check);
        }
        expected = entryHash;
        seenHashed = true;
    }
    // A walk cut short found nothing broken in what it read, which says nothing of the rest.
    if (query.failed()) return Fetched<ChainCheck>::failed(query.failure());
    check.intact = true;
    return Fetched<ChainCheck>::rows(check);
}

Fetched<QList<AuditLogRecord>> AuditTrail::newest(int limit) const {
    return newestMatching(QString(), 0, limit);
}

namespace {

// An entry as its one line reads, "[time] actor — ACTION: details", so that a search matches
// what the user sees, across the whole trail. Case is folded as the program folds it everywhere
// else: SQLite's lower() folds ASCII only, so "ÜMIT" never found "Ümit".
QString lineMatches(const QString &needle) {
    if (needle.isEmpty()) return {};
    // Joining with NULL gives NULL in SQL, so without COALESCE one missing column would keep the
    // whole entry from being found. The placeholder exists only for a needle that is not empty,
    // and callers bind it under the same condition.
    return QStringLiteral(
        " WHERE quellora_contains(?, '[' || COALESCE(created_at, '') || '] ' || COALESCE(actor, '') || "
        "' \u2014 ' || COALESCE(action, '') || ': ' || COALESCE(details, ''))");
}

} // namespace

Fetched<int> AuditTrail::countMatching(const QString &needle) const {
    const QString trimmed = needle.trimmed();
    SqlQuery query(m_db, QLatin1String("SELECT COUNT(*) AS entries FROM audit_logs") + lineMatches(trimmed));
    if (!trimmed.isEmpty()) query.add(trimmed);
    const Fetched<QList<int>> counted =
        fetchRows(query, [](const SqlQuery &q) { return q.integer("entries"); });
    if (!counted.ok()) return failedAs<int>(counted);
    // COUNT(*) yields a row even when nothing matches, so an empty list is a failed read, not a
    // zero.
    if (counted.value().isEmpty()) return Fetched<int>::failed(QString());
    return Fetched<int>::rows(counted.value().first());
}

Fetched<QList<AuditLogRecord>> AuditTrail::newestMatching(const QString &needle, int offset,
                                                          int limit) const {
    const QString trimmed = needle.trimmed();
    SqlQuery query(m_db,
                   kColumns + lineMatches(trimmed) + QLatin1String(" ORDER BY id DESC LIMIT ? OFFSET ?"));
    if (!trimmed.isEmpty()) query.add(trimmed);
    // SQLite takes a negative LIMIT as no limit at all; the floor of one prevents reading the
    // whole trail. Limit 20 with offset 40 gives the 41st to 60th newest matches.
    query.add(std::max(limit, 1));
    query.add(std::max(offset, 0));
    return fetchRows(query, [](const SqlQuery &q) {
        AuditLogRecord record;
        record.id = q.integer("id");
        record.created_at = q.text("created_at");
        record.actor = q.text("actor");
        record.action = q.text("action");
        record.details = q.text("details");
        record.prev_hash = q.text("prev_hash");
        record.entry_hash = q.text("entry_hash");
        return record;
    });
}

} // namespace quellora
