#pragma once

#include "core/database/Fetched.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace quellora {

// Failed sign-ins on the LAN portal, counted per client address and per account, admission
// number or code typed: the fifth failure against any of them refuses it for 15 minutes, the
// right answer included. The counts are kept in the school file, not in the memory of the
// program that serves the phones, so every desk on the file sees an account's portal lock in its
// accounts list and lifts it, and the phones' count of an address holds whichever desk they
// reach. They are the portal's own: a phone never locks anyone out at the desk. A count goes
// stale 15 minutes after its last failure. Desks' clocks may differ: a count or lock another
// desk wrote holds here for its full time on this desk's clock as well, from when this desk
// first saw it, so no desk's clock ends or wipes what another desk wrote early.
class PortalLocks {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kRefusalSeconds = 15 * 60;
    // One address's tries at one locked account are entered in the trail once in this time.
    static constexpr qint64 kLockedAttemptEntrySeconds = 60;

    explicit PortalLocks(QSqlDatabase db) : m_db(std::move(db)) {}

    // What is counted: a client address, an account (its username as stored, in any Unicode
    // form: two accounts alike but for case are two), a learner's admission number (in any
    // case). What was typed is kept as a short digest of one size, so a phone sending a
    // megabyte of name stores no more than a word.
    static QString addressKey(const QString &address);
    static QString accountKey(const QString &username);
    static QString admissionKey(const QString &admissionNo);

    // Whether any of the keys is refused now; a failure when the counts could not be read.
    Fetched<bool> refuses(const QStringList &keys) const;
    // The seconds the key stays refused, 0 when it is not; a failure when its count could not be
    // read.
    Fetched<qint64> secondsRefused(const QString &key) const;
    // What a try refused for its address's failures is told: to wait, and how long, in whole
    // minutes rounded up as the desk's own lock says it. It names no account, learner or code,
    // so it reads the same whatever was typed.
    static QString waitText(qint64 seconds);
    // Whole minutes of a wait, rounded up, at least one.
    static int minutesOf(qint64 seconds);
    // The failures counted against the key towards its next refusal.
    Fetched<int> failures(const QString &key) const;
    // A wrong answer from the address for the target (an account or admission number; empty for
    // what is counted per address only), counted against each of them that is not refused. A
    // try at a refused target is so counted against the address: hammering a locked account
    // stops the phone as any five wrong answers do. Nothing is counted for a refused address.
    // The portal counts a sign-in as a failure before its answer is checked, so a phone learns
    // no answer the file could not count; a target no account or learner holds is given as
    // empty, counted per address only. Stale counts are cleared a bounded number at a time.
    bool recordFailure(const QString &address, const QString &target);
    // Takes back the one failure recordFailure counted for a sign-in that came to no verdict
    // (the account or the register could not be read, the right password of an account that
    // must first choose its own).
    bool withdrawFailure(const QString &address, const QString &target);
    // The right answer for the target from the address: the target's own count goes, and so do
    // the failures the address made against it; those it made against any other stay counted.
    bool recordSuccess(const QString &address, const QString &target);
    // A head lifted the target's lock: its count goes, and every address loses the failures it
    // made against it, so its owner gets in from the phone they mistyped on; what an address
    // tried against any other stays counted, and refuses it still when that alone is enough.
    // Composes with the caller's transaction (the lifting of the desk's lock and its entry).
    bool lift(const QString &target);
    // Whether the address's try at the locked target is to be entered in the audit trail now:
    // the first in kLockedAttemptEntrySeconds is, and is remembered as entered.
    Fetched<bool> entersLockedAttempt(const QString &address, const QString &target);
    // This desk, as the rows it writes name it.
    static QString thisDesk();
    // The seconds left, on this desk's clock, of a lock of kRefusalSeconds that the desk
    // stampedBy wrote to end at until on its own clock (lock names it among the locks this desk
    // has seen): judged as the portal's own, so the desk's lock of an account holds as they do.
    static qint64 lockLeft(const QString &lock, const QString &until, const QString &stampedBy);
    // The keys (accountKey) of the accounts whose portal sign-in is refused now.
    Fetched<QSet<QString>> lockedAccounts() const;

private:
    QSqlDatabase m_db;
};

} // namespace quellora
