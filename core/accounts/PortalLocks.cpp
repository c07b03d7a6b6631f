#include "core/accounts/PortalLocks.h"

#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/security/MachineKey.h"
#include "core/util/Clock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <limits>

namespace quellora {

namespace {

// A row of portal_sign_in_failures: the count of an address, a target, or (address and target
// set) what one address tried against one target. An address's count is always the sum of its
// pairs, so what it tried against one target can be taken back exactly. Its times were written
// by the clock of the desk it names.
struct Count {
    QString key;
    int failures = 0;
    QString lastFailure;
    QString refusedUntil;
    QString enteredAt;
    QString stampedBy;
};

// How many stale counts one sign-in clears: a flood's leftovers go over the following sign-ins,
// never in one long write that holds the desk.
constexpr int kStaleRowsPerSweep = 16;

QString instantText(const QDateTime &instant) {
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime instantOf(const QString &text) {
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// A short fixed-size key of whatever was typed: a phone sending a megabyte of name stores as
// many bytes as one sending a word.
QString typedKey(const char *kind, const QString &typed) {
    const QByteArray folded =
        typed.trimmed().normalized(QString::NormalizationForm_C).toCaseFolded().toUtf8();
    return QLatin1String(kind) +
           QLatin1String(QCryptographicHash::hash(folded, QCryptographicHash::Sha256).toHex());
}

QString thisDesk() {
    return QString::fromLatin1(
        QCryptographicHash::hash(workstationKey(), QCryptographicHash::Sha256).toHex().left(16));
}

// When this desk first saw a time another desk's clock wrote, on this desk's own clock. Kept in
// the program's memory: a desk that starts again sees the time afresh, which only makes what
// the time holds last longer, never shorter.
class FirstSights {
public:
    QDateTime sight(const QString &row, const QString &stamp, const QDateTime &now) {
        const QMutexLocker lock(&m_mutex);
        const QString key = thisDesk() + QLatin1Char('\n') + row + QLatin1Char('\n') + stamp;
        if (const auto seen = m_sights.constFind(key); seen != m_sights.constEnd()) return seen.value();
        if (m_sights.size() >= kMaxSights) forgetOld(now);
        m_sights.insert(key, now);
        return now;
    }

private:
    static constexpr qsizetype kMaxSights = 4096;
    // Sights older than any time a count holds are no longer needed; what is left when phones
    // keep the table full is cleared whole, a desk then holding those counts a little longer.
    void forgetOld(const QDateTime &now) {
        for (auto it = m_sights.begin(); it != m_sights.end();)
            it = it.value().secsTo(now) > 2 * PortalLocks::kRefusalSeconds || now < it.value()
                     ? m_sights.erase(it)
                     : std::next(it);
        if (m_sights.size() >= kMaxSights) m_sights.clear();
    }
    QMutex m_mutex;
    QHash<QString, QDateTime> m_sights;
};

FirstSights &firstSights() {
    static FirstSights sights;
    return sights;
}

// A time another desk's clock puts this long before this desk's is taken as it reads: a lock left
// from days before is no lock, whichever desk starts again, though desks' clocks may differ by
// far more than a lock lasts.
constexpr qint64 kClocksApartAtMostSeconds = 24 * 60 * 60;

// How long ago, on this desk's clock, the row's time was written. Desks' clocks differ: a time
// another desk wrote may read as long past on a desk whose clock runs ahead, though it was just
// written, or as not yet come on one whose clock runs behind. So such a time is aged from when
// this desk first saw it, whatever either clock says: no desk's clock ends what another desk
// wrote before the time has passed here, nor makes it last longer than its time after this desk
// first saw it.
qint64 secondsSince(const Count &count, const QString &stamp, const QDateTime &now) {
    const QDateTime written = instantOf(stamp);
    if (!written.isValid()) return std::numeric_limits<qint64>::max();
    const qint64 byTheStamp = written.secsTo(now);
    // A time no desk is named for was written by an earlier version, which counted by the clock.
    if (count.stampedBy.isEmpty() || count.stampedBy == thisDesk() || count.key.isEmpty() ||
        byTheStamp > kClocksApartAtMostSeconds)
        return byTheStamp;
    return firstSights().sight(count.key, stamp, now).secsTo(now);
}

// What is left of a refusal, in seconds: it lasts kRefusalSeconds from its start, which is kept
// as the time it ends on the clock of the desk that made it.
qint64 refusalLeft(const Count &count, const QDateTime &now) {
    const QDateTime until = instantOf(count.refusedUntil);
    if (!until.isValid()) return 0;
    const QString start = instantText(until.addSecs(-PortalLocks::kRefusalSeconds));
    return std::max<qint64>(0, PortalLocks::kRefusalSeconds - secondsSince(count, start, now));
}

bool refusing(const Count &count, const QDateTime &now) {
    return refusalLeft(count, now) > 0;
}

bool stale(const Count &count, const QDateTime &now) {
    return !refusing(count, now) &&
           secondsSince(count, count.lastFailure, now) >= PortalLocks::kRefusalSeconds;
}

QString pairKey(const QString &address, const QString &target) {
    return QStringLiteral("pair:") + address + QLatin1Char('\n') + target;
}

Count countFrom(const SqlQuery &found) {
    return Count{found.text("counted"),       found.integer("failures"), found.text("last_failure"),
                 found.text("refused_until"), found.text("entered_at"),  found.text("stamped_by")};
}

Fetched<Count> readCount(const QSqlDatabase &db, const QString &key) {
    SqlQuery row(db, QStringLiteral("SELECT counted, failures, last_failure, refused_until, entered_at, "
                                    "stamped_by FROM portal_sign_in_failures WHERE counted = ?"));
    row.add(key);
    const Fetched<std::optional<Count>> read = fetchOneRow(row, countFrom);
    if (!read.ok()) return failedAs<Count>(read);
    Count count = read.value().value_or(Count());
    count.key = key;
    return Fetched<Count>::rows(count);
}

bool writeCount(const QSqlDatabase &db, const Count &count, const QString &address = QString(),
                const QString &target = QString()) {
    SqlQuery write(
        db, QStringLiteral("INSERT INTO portal_sign_in_failures (counted, address, target, failures, "
                           "last_failure, refused_until, entered_at, stamped_by) VALUES (?, ?, ?, ?, ?, "
                           "?, ?, ?) ON CONFLICT(counted) DO UPDATE SET failures = excluded.failures, "
                           "last_failure = excluded.last_failure, refused_until = "
                           "excluded.refused_until, entered_at = excluded.entered_at, stamped_by = "
                           "excluded.stamped_by"));
    write.add(count.key)
        .add(textOrEmpty(address))
        .add(textOrEmpty(target))
        .add(count.failures)
        .add(textOrEmpty(count.lastFailure))
        .add(textOrEmpty(count.refusedUntil))
        .add(textOrEmpty(count.enteredAt))
        .add(textOrEmpty(count.stampedBy));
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

// A count back at nothing is no row: a try taken back leaves the table as it found it.
bool writeOrDrop(const QSqlDatabase &db, const Count &count, const QString &address = QString(),
                 const QString &target = QString()) {
    if (count.failures == 0 && count.refusedUntil.isEmpty() && count.enteredAt.isEmpty())
        return removeCount(db, count.key);
    return writeCount(db, count, address, target);
}

// Takes failures back from the address's count; below the limit it is no longer refused.
bool takeBack(const QSqlDatabase &db, const QString &address, int failures) {
    const Fetched<Count> read = readCount(db, address);
    if (!read.ok()) return false;
    Count count = read.value();
    count.failures = std::max(0, count.failures - failures);
    if (count.failures < PortalLocks::kMaxFailures) count.refusedUntil.clear();
    return writeOrDrop(db, count);
}

// One more failure on the count, unless it is refused; a refusal that has run out starts it
// afresh. Whether it was counted.
bool countOne(Count &count, const QDateTime &now) {
    if (refusing(count, now)) return false;
    if (!count.refusedUntil.isEmpty()) count = Count{count.key, 0, {}, {}, count.enteredAt, {}};
    ++count.failures;
    count.lastFailure = instantText(now);
    count.stampedBy = thisDesk();
    if (count.failures >= PortalLocks::kMaxFailures)
        count.refusedUntil = instantText(now.addSecs(PortalLocks::kRefusalSeconds));
    return true;
}

// Keeps the table as small as the failures of the last quarter hour, whatever names phones
// send. An address's pairs stay while the address is refused: lifting a target's lock must
// still find what the address tried against it. Only counts old on this desk's clock are
// looked at, the oldest first and a bounded number at a time.
bool dropStale(const QSqlDatabase &db, const QDateTime &now) {
    const QString quarterHourAgo = instantText(now.addSecs(-PortalLocks::kRefusalSeconds));
    SqlQuery counts(db,
                    QStringLiteral("SELECT counted, failures, last_failure, refused_until, entered_at, "
                                   "stamped_by FROM portal_sign_in_failures WHERE address = '' AND "
                                   "last_failure <= ? AND refused_until <= ? ORDER BY last_failure LIMIT ?"));
    counts.add(quarterHourAgo).add(instantText(now)).add(kStaleRowsPerSweep);
    if (!counts.exec()) return false;
    QStringList gone;
    while (counts.next())
        if (const Count count = countFrom(counts); stale(count, now)) gone << count.key;
    if (counts.failed()) return false;
    for (const QString &key : std::as_const(gone))
        if (!removeCount(db, key) || !forgetPairsOf(db, key)) return false;
    SqlQuery spent(db, QStringLiteral("DELETE FROM portal_sign_in_failures WHERE counted IN (SELECT counted "
                                      "FROM portal_sign_in_failures WHERE address <> '' AND failures = 0 AND "
                                      "(entered_at = '' OR entered_at <= ?) LIMIT ?)"));
    spent.add(instantText(now.addSecs(-PortalLocks::kLockedAttemptEntrySeconds))).add(kStaleRowsPerSweep);
    return spent.exec();
}

} // namespace

QString PortalLocks::thisDesk() {
    return quellora::thisDesk();
}

qint64 PortalLocks::lockLeft(const QString &lock, const QString &until, const QString &stampedBy) {
    Count count;
    count.key = lock;
    count.refusedUntil = until;
    count.stampedBy = stampedBy;
    return refusalLeft(count, Clock::currentDateTimeUtc());
}

QString PortalLocks::addressKey(const QString &address) {
    return QStringLiteral("address:") + address;
}

QString PortalLocks::accountKey(const QString &username) {
    // Case kept: two accounts alike but for case each have their own lock.
    const QByteArray stored = username.trimmed().normalized(QString::NormalizationForm_C).toUtf8();
    return QStringLiteral("account:") +
           QLatin1String(QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex());
}

QString PortalLocks::admissionKey(const QString &admissionNo) {
    return typedKey("admission:", admissionNo);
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

Fetched<qint64> PortalLocks::secondsRefused(const QString &key) const {
    const Fetched<Count> count = readCount(m_db, key);
    if (!count.ok()) return failedAs<qint64>(count);
    return Fetched<qint64>::rows(refusalLeft(count.value(), Clock::currentDateTimeUtc()));
}

int PortalLocks::minutesOf(qint64 seconds) {
    return seconds <= 60 ? 1 : int((seconds + 59) / 60);
}

QString PortalLocks::waitText(qint64 seconds) {
    return QStringLiteral("Too many failed sign-in attempts from this device. Try again in %1 minute(s).")
        .arg(minutesOf(seconds));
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
    if ((afresh && !forgetPairsOf(m_db, address)) || !writeCount(m_db, addressCount)) return false;
    if (!target.isEmpty()) {
        const Fetched<Count> targetRead = readCount(m_db, target);
        if (!targetRead.ok()) return false;
        Count targetCount = targetRead.value();
        if (countOne(targetCount, now) && !writeCount(m_db, targetCount)) return false;
    }
    const QString pair = pairKey(address, target);
    const Fetched<Count> pairRead = readCount(m_db, pair);
    if (!pairRead.ok()) return false;
    Count pairCount = pairRead.value();
    ++pairCount.failures;
    pairCount.lastFailure = instantText(now);
    pairCount.stampedBy = thisDesk();
    return writeCount(m_db, pairCount, address, target) && transaction.commit();
}

bool PortalLocks::withdrawFailure(const QString &address, const QString &target) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return false;
    const QString pair = pairKey(address, target);
    const Fetched<Count> pairRead = readCount(m_db, pair);
    if (!pairRead.ok()) return false;
    Count pairCount = pairRead.value();
    if (pairCount.failures < 1) return transaction.commit();
    --pairCount.failures;
    if (!writeOrDrop(m_db, pairCount, address, target) || !takeBack(m_db, address, 1)) return false;
    if (!target.isEmpty()) {
        const Fetched<Count> targetRead = readCount(m_db, target);
        if (!targetRead.ok()) return false;
        Count targetCount = targetRead.value();
        if (targetCount.failures > 0) {
            --targetCount.failures;
            if (targetCount.failures < kMaxFailures) targetCount.refusedUntil.clear();
            if (!writeOrDrop(m_db, targetCount)) return false;
        }
    }
    return transaction.commit();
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
        if (!writeCount(m_db, pairCount, address, target)) return false;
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
    if (!writeCount(m_db, count, address, target) || !transaction.commit()) return Enters::failed(unwritten);
    return Enters::rows(true);
}

Fetched<QSet<QString>> PortalLocks::lockedAccounts() const {
    SqlQuery locks(m_db, QStringLiteral("SELECT counted, failures, last_failure, refused_until, entered_at, "
                                        "stamped_by FROM portal_sign_in_failures WHERE address = '' AND "
                                        "refused_until <> '' AND counted LIKE 'account:%'"));
    if (!locks.exec()) return Fetched<QSet<QString>>::failed(locks.failure());
    const QDateTime now = Clock::currentDateTimeUtc();
    QSet<QString> locked;
    while (locks.next())
        if (const Count count = countFrom(locks); refusing(count, now)) locked.insert(count.key);
    if (locks.failed()) return Fetched<QSet<QString>>::failed(locks.failure());
    return Fetched<QSet<QString>>::rows(std::move(locked));
}

} // namespace quellora
