#include "services/portal/SignInLimiter.h"

#include "core/util/Clock.h"

namespace quellora {

bool SignInLimiter::refuses(const QStringList &keys) const {
    const QDateTime now = Clock::currentDateTimeUtc();
    for (const QString &key : keys) {
        const auto entry = m_entries.constFind(key);
        if (entry != m_entries.cend() && entry->refusedUntil.isValid() && now < entry->refusedUntil)
            return true;
    }
    return false;
}

int SignInLimiter::failures(const QString &key) const {
    const auto entry = m_entries.constFind(key);
    return entry == m_entries.cend() ? 0 : entry->failures;
}

void SignInLimiter::recordFailure(const QStringList &keys) {
    const QDateTime now = Clock::currentDateTimeUtc();
    dropStale(now);
    for (const QString &key : keys) {
        Entry &entry = m_entries[key];
        if (entry.refusedUntil.isValid() && now < entry.refusedUntil) continue;
        entry.refusedUntil = QDateTime();
        entry.lastFailure = now;
        if (++entry.failures >= kMaxFailures) {
            entry.failures = 0;
            entry.refusedUntil = now.addSecs(kRefusalSeconds);
        }
    }
}

void SignInLimiter::recordSuccess(const QStringList &keys) {
    for (const QString &key : keys)
        m_entries.remove(key);
}

void SignInLimiter::dropStale(const QDateTime &now) {
    // Keeps the table as small as the failures of the last quarter hour, whatever a client
    // sends as names.
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        const bool refusing = entry->refusedUntil.isValid() && now < entry->refusedUntil;
        const bool recent = entry->lastFailure.isValid() && entry->lastFailure.secsTo(now) < kRefusalSeconds;
        if (!refusing && !recent)
            entry = m_entries.erase(entry);
        else
            ++entry;
    }
}

} // namespace quellora
