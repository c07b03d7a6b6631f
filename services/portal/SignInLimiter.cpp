#include "services/portal/SignInLimiter.h"

#include "core/util/Clock.h"

#include <algorithm>

namespace quellora {

namespace {

bool refusing(const QDateTime &refusedUntil, const QDateTime &now) {
    return refusedUntil.isValid() && now < refusedUntil;
}

} // namespace

QString SignInLimiter::pairKey(const QString &address, const QString &target) {
    return QStringLiteral("pair:") + address + QLatin1Char('\n') + target;
}

bool SignInLimiter::refuses(const QStringList &keys) const {
    const QDateTime now = Clock::currentDateTimeUtc();
    for (const QString &key : keys) {
        const auto entry = m_entries.constFind(key);
        if (entry != m_entries.cend() && refusing(entry->refusedUntil, now)) return true;
    }
    return false;
}

int SignInLimiter::failures(const QString &key) const {
    const auto entry = m_entries.constFind(key);
    return entry == m_entries.cend() ? 0 : entry->failures;
}

void SignInLimiter::count(const QString &key, const QDateTime &now) {
    Entry &entry = m_entries[key];
    if (refusing(entry.refusedUntil, now)) return;
    entry.refusedUntil = QDateTime();
    entry.lastFailure = now;
    if (++entry.failures >= kMaxFailures) {
        entry.failures = 0;
        entry.refusedUntil = now.addSecs(kRefusalSeconds);
    }
}

void SignInLimiter::recordFailure(const QString &address, const QString &target) {
    const QDateTime now = Clock::currentDateTimeUtc();
    dropStale(now);
    count(address, now);
    if (!target.isEmpty()) count(target, now);
    // What this address tried against this target, so that the target's own success or lifted
    // lock takes back exactly these failures from the address's count.
    Entry &pair = m_entries[pairKey(address, target)];
    pair.address = address;
    pair.target = target;
    pair.lastFailure = now;
    ++pair.failures;
}

void SignInLimiter::recordSuccess(const QString &address, const QString &target) {
    if (!target.isEmpty()) m_entries.remove(target);
    const auto pair = m_entries.constFind(pairKey(address, target));
    if (pair == m_entries.cend()) return;
    const int own = pair->failures;
    m_entries.erase(pair);
    const auto entry = m_entries.find(address);
    if (entry != m_entries.end()) entry->failures = std::max(0, entry->failures - own);
}

void SignInLimiter::lift(const QString &target) {
    m_entries.remove(target);
    QStringList addresses;
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (!entry->address.isEmpty() && entry->target == target) {
            addresses << entry->address;
            entry = m_entries.erase(entry);
        } else {
            ++entry;
        }
    }
    for (const QString &address : std::as_const(addresses))
        m_entries.remove(address);
}

void SignInLimiter::dropStale(const QDateTime &now) {
    // Keeps the table as small as the failures of the last quarter hour, whatever a client
    // sends as names. An address's failures against one target stay while the address is
    // refused: lifting that target's lock must still find the address.
    const auto stale = [&](const Entry &entry) {
        if (refusing(entry.refusedUntil, now)) return false;
        return !entry.lastFailure.isValid() || entry.lastFailure.secsTo(now) >= kRefusalSeconds;
    };
    QHash<QString, bool> addressRefused;
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry)
        if (entry->address.isEmpty()) addressRefused.insert(entry.key(), refusing(entry->refusedUntil, now));
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        const bool kept = !entry->address.isEmpty() && addressRefused.value(entry->address);
        if (!kept && stale(*entry))
            entry = m_entries.erase(entry);
        else
            ++entry;
    }
}

} // namespace quellora
