#include "core/accounts/PortalLocks.h"

#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/util/Clock.h"

#include <QDateTime>

#include <algorithm>

namespace quellora {

namespace {

// A row of portal_sign_in_failures: the count of an address, a target, or (address and target
// set) what one address tried against one target. An address's count is always the sum of its
// pairs, so what it tried against one target can be taken back exactly.
struct Count {
    int failures = 0;
    QString lastFailure;
    QString refusedUntil;
    QString enteredAt;
};

QString instantText(const QDateTime &instant) {
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime instantOf(const QString &text) {
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

bool refusing(const Count &count, const QDateTime &now) {
    const QDateTime until = instantOf(count.refusedUntil);
    return until.isValid() && now < until;
}

QString pairKey(const QString &address, const QString &target) {
    return QStringLiteral("pair:") + address + QLatin1Char('\n') + target;
}

Fetched<Count> readCount(const QSqlDatabase &db, const QString &key) {
    SqlQuery row(db, QStringLiteral("SELECT failures, last_failure, refused_until, entered_at FROM "
                                    "portal_sign_in_failures WHERE counted = ?"));
    row.add(key);
    const Fetched<std::optional<Count>> read = fetchOneRow(row, [](const SqlQuery &found) {
        return Count{found.integer("failures"), found.text("last_failure"), found.text("refused_until"),
                     found.text("entered_at")};
    });
    if (!read.ok()) return failedAs<Count>(read);
    return Fetched<Count>::rows(read.value().value_or(Count()));
}

bool writeCount(const QSqlDatabase &db, const QString &key, const Count &count,
                const QString &address = QString(), const QString &target = QString()) {
    SqlQuery write(db,
                   QStringLiteral("INSERT INTO portal_sign_in_failures (counted, address, target, failures, "
                                  "last_failure, refused_until, entered_at) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                  "ON CONFLICT(counted) DO UPDATE SET failures = excluded.failures, "
                                  "last_failure = excluded.last_failure, refused_until = "
                                  "excluded.refused_until, entered_at = excluded.entered_at"));
    write.add(key)
        .add(textOrEmpty(address))
        .add(textOrEmpty(target))
        .add(count.failures)
        .add(textOrEmpty(count.lastFailure))
        .add(textOrEmpty(count.refusedUntil))
        .add(textOrEmpty(count.enteredAt));
    return write.exec();
}

bool removeCount(const QSqlDatabase &db, const QString &key) {
    SqlQuery remove(db, QStringLiteral("DELETE FROM portal_sign_in_failures WHERE counted = ?"));
    remove.add(key);
    return remove.exec();
}

// The address starts counting afresh: what it tried against each target is forgotten with it.
// When each try was entered is kept, so a fresh count enters no second try within the minute.
bool forgetPairsOf(const QSqlDatabase &db, const QString &address) {
    SqlQuery forget(db, QStringLiteral("UPDATE portal_sign_in_failures SET failures = 0, last_failure = '' "
                                       "WHERE address = ?"));
    forget.add(address);
    return forget.exec();
}

// Takes failures back from the address's count; below the limit it is no longer refused.
bool takeBack(const QSqlDatabase &db, const QString &address, int failures) {
    const Fetched<Count> read = readCount(db, address);
    if (!read.ok()) return false;
    Count count = read.value();
    count.failures = std::max(0, count.failures - failures);
    if (count.failures < PortalLocks::kMaxFailures) count.refusedUntil.clear();
    return writeCount(db, address, count);
}

// One more failure on the count, unless it is refused; a refusal that has run out starts it
// afresh. Whether it was counted.
bool countOne(Count &count, const QDateTime &now) {
    if (refusing(count, now)) return false;
    if (!count.refusedUntil.isEmpty()) count = Count();
    ++count.failures;
    count.lastFailure = instantText(now);
    if (count.failures >= PortalLocks::kMaxFailures)
        count.refusedUntil = instantText(now.addSecs(PortalLocks::kRefusalSeconds));
    return true;
}

// Keeps the table as small as the failures of the last quarter hour, whatever names phones
// send. An address's pairs stay while the address is refused: lifting a target's lock must
// still find what the address tried against it.
bool dropStale(const QSqlDatabase &db, const QDateTime &now) {
    SqlQuery counts(db, QStringLiteral("SELECT counted, failures, last_failure, refused_until FROM "
                                       "portal_sign_in_failures WHERE address = ''"));
    if (!counts.exec()) return false;
    QStringList stale;
    while (counts.next()) {
        const Count count{counts.integer("failures"), counts.text("last_failure"),
                          counts.text("refused_until"), QString()};
        const QDateTime last = instantOf(count.lastFailure);
        if (!refusing(count, now) && (!last.isValid() || last.secsTo(now) >= PortalLocks::kRefusalSeconds))
            stale << counts.text("counted");
    }
    if (counts.failed()) return false;
    for (const QString &key : std::as_const(stale))
        if (!removeCount(db, key) || !forgetPairsOf(db, key)) return false;
    SqlQuery spent(db,
                   QStringLiteral("DELETE FROM portal_sign_in_failures WHERE address <> '' AND failures = 0 "
                                  "AND (entered_at = '' OR entered_at <= ?)"));
    spent.add(instantText(now.addSecs(-PortalLocks::kLockedAttemptEntrySeconds)));
    return spent.exec();
}

} // namespace

QString PortalLocks::addressKey(const QString &address) {
    return QStringLiteral("address:") + address;
}

QString PortalLocks::accountKey(const QString &username) {
    return QStringLiteral("account:") + username.trimmed().toCaseFolded();
}

QString PortalLocks::admissionKey(const QString &admissionNo) {
    return QStringLiteral("admission:") + admissionNo.trimmed().toCaseFolded();
}

Fetched<bool> PortalLocks::refuses(const QStringList &keys) const {
    const QDateTime now = Clock::currentDateTimeUtc();
    for (const QString &key : keys) {
        const Fetched<Count> count = readCount(m_db, key);
        if (!count.ok()) return failedAs<bool>(count);
        if (refusing(count.value(), now)) return Fetched<bool>::rows(true);
    }
    return Fetched<bool>::rows(false);
}

Fetched<int> PortalLocks::failures(const QString &key) const {
    const Fetched<Count> count = readCount(m_db, key);
    if (!count.ok()) return failedAs<int>(count);
    // A refusal that has run out leaves nothing counted.
    return Fetched<int>::rows(count.value().refusedUntil.isEmpty() ? count.value().failures : 0);
}

bool PortalLocks::recordFailure(const QString &address, const QString &target) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return false;
    const QDateTime now = Clock::currentDateTimeUtc();
    if (!dropStale(m_db, now)) return false;
    const Fetched<Count> addressRead = readCount(m_db, address);
    if (!addressRead.ok()) return false;
    Count addressCount = addressRead.value();
    const bool afresh = !addressCount.refusedUntil.isEmpty() && !refusing(addressCount, now);
    if (!countOne(addressCount, now)) return transaction.commit();
    if ((afresh && !forgetPairsOf(m_db, address)) || !writeCount(m_db, address, addressCount)) return false;
    if (!target.isEmpty()) {
        const Fetched<Count> targetRead = readCount(m_db, target);
        if (!targetRead.ok()) return false;
        Count targetCount = targetRead.value();
        if (countOne(targetCount, now) && !writeCount(m_db, target, targetCount)) return false;
    }
    const QString pair = pairKey(address, target);
    const Fetched<Count> pairRead = readCount(m_db, pair);
    if (!pairRead.ok()) return false;
    Count pairCount = pairRead.value();
    ++pairCount.failures;
    pairCount.lastFailure = instantText(now);
    return writeCount(m_db, pair, pairCount, address, target) && transaction.commit();
}

bool PortalLocks::recordSuccess(const QString &address, const QString &target) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return false;
    if (!target.isEmpty() && !removeCount(m_db, target)) return false;
    const QString pair = pairKey(address, target);
    const Fetched<Count> pairRead = readCount(m_db, pair);
    if (!pairRead.ok()) return false;
    Count pairCount = pairRead.value();
    if (pairCount.failures > 0) {
        if (!takeBack(m_db, address, pairCount.failures)) return false;
        pairCount.failures = 0;
        if (!writeCount(m_db, pair, pairCount, address, target)) return false;
    }
    return transaction.commit();
}

bool PortalLocks::lift(const QString &target) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen() || !removeCount(m_db, target)) return false;
    SqlQuery pairs(m_db,
                   QStringLiteral("SELECT address, failures FROM portal_sign_in_failures WHERE target = ? "
                                  "AND address <> '' AND failures > 0"));
    pairs.add(target);
    if (!pairs.exec()) return false;
    QList<std::pair<QString, int>> tried;
    while (pairs.next())
        tried.append({pairs.text("address"), pairs.integer("failures")});
    if (pairs.failed()) return false;
    for (const auto &[address, failures] : std::as_const(tried))
        if (!takeBack(m_db, address, failures)) return false;
    SqlQuery forget(m_db, QStringLiteral("UPDATE portal_sign_in_failures SET failures = 0, last_failure = '' "
                                         "WHERE target = ? AND address <> ''"));
    forget.add(target);
    return forget.exec() && transaction.commit();
}

Fetched<bool> PortalLocks::entersLockedAttempt(const QString &address, const QString &target) {
    using Enters = Fetched<bool>;
    const QString unwritten = QStringLiteral("The portal's sign-in counts could not be written.");
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return Enters::failed(transaction.openError());
    const QString pair = pairKey(address, target);
    const Fetched<Count> read = readCount(m_db, pair);
    if (!read.ok()) return failedAs<bool>(read);
    Count count = read.value();
    const QDateTime now = Clock::currentDateTimeUtc();
    const QDateTime entered = instantOf(count.enteredAt);
    if (entered.isValid() && entered.secsTo(now) < kLockedAttemptEntrySeconds) return Enters::rows(false);
    count.enteredAt = instantText(now);
    if (!writeCount(m_db, pair, count, address, target) || !transaction.commit())
        return Enters::failed(unwritten);
    return Enters::rows(true);
}

Fetched<QSet<QString>> PortalLocks::lockedAccounts() const {
    SqlQuery locks(m_db, QStringLiteral("SELECT counted, refused_until FROM portal_sign_in_failures WHERE "
                                        "address = '' AND refused_until <> '' AND counted LIKE 'account:%'"));
    if (!locks.exec()) return Fetched<QSet<QString>>::failed(locks.errorText());
    const QDateTime now = Clock::currentDateTimeUtc();
    QSet<QString> locked;
    while (locks.next())
        if (refusing(Count{0, QString(), locks.text("refused_until"), QString()}, now))
            locked.insert(locks.text("counted"));
    if (locks.failed()) return Fetched<QSet<QString>>::failed(locks.errorText());
    return Fetched<QSet<QString>>::rows(std::move(locked));
}

} // namespace quellora
