#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace quellora {

// Failed portal sign-ins, counted per client address and per account, admission number or
// code: the fifth failure against any of them refuses that key for 15 minutes, the right
// answer included. A success clears the keys it was tried under. Held in memory only; a
// count goes stale 15 minutes after its last failure.
class SignInLimiter {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kRefusalSeconds = 15 * 60;

    bool refuses(const QStringList &keys) const;
    // The failures counted against the key towards its next refusal.
    int failures(const QString &key) const;
    void recordFailure(const QStringList &keys);
    void recordSuccess(const QStringList &keys);
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        int failures = 0;
        QDateTime lastFailure;
        QDateTime refusedUntil;
    };
    void dropStale(const QDateTime &now);

    QHash<QString, Entry> m_entries;
};

} // namespace quellora
