#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace quellora {

// Failed portal sign-ins, counted per client address and per account, admission number or
// code: the fifth failure against any of them refuses that key for 15 minutes, the right
// answer included. Held in memory only; a count goes stale 15 minutes after its last failure.
class SignInLimiter {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kRefusalSeconds = 15 * 60;

    bool refuses(const QStringList &keys) const;
    // The failures counted against the key towards its next refusal.
    int failures(const QString &key) const;
    // A wrong answer from address for target (an account or admission number; empty for what is
    // counted per address only): counted against both.
    void recordFailure(const QString &address, const QString &target);
    // The right answer for target from address: target's own count goes, and so do the failures
    // address made against target; those it made against any other stay counted.
    void recordSuccess(const QString &address, const QString &target);
    // A head lifted target's lock: its count goes, and every address that failed against it is
    // let in again, so its owner gets in from the phone they mistyped on.
    void lift(const QString &target);
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        int failures = 0;
        QDateTime lastFailure;
        QDateTime refusedUntil;
        // Set on the count of one address's failures against one target: it refuses nothing.
        QString address;
        QString target;
    };
    static QString pairKey(const QString &address, const QString &target);
    void count(const QString &key, const QDateTime &now);
    void dropStale(const QDateTime &now);

    QHash<QString, Entry> m_entries;
};

} // namespace quellora
