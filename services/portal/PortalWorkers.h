#pragma once

#include "core/accounts/PortalLocks.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <QWaitCondition>

#include <chrono>
#include <functional>
#include <optional>

class QThread;

namespace quellora {

// The threads that answer the phones, so that no request holds the window: each thread opens
// its own connection to the school file (DatabaseManager::database() on it) when it needs one,
// and hands it back whenever the program needs the file alone (hold). Requests go in lanes (a session's, or
// for a sign-in the address's): one lane's requests run one at a time and in the order they came, so a
// phone's write is answered before the poll it sent after it and an address's wrong passwords are counted one
// by one; the lanes take turns, an address's first sign-in first, then any other sign-in, then the one with
// fewest run and waiting, so an address sending a crowd of requests makes no other wait behind it. Sign-ins
// and other requests each leave threads to the other kind: a flood of wrong passwords cannot keep the phones'
// polls out, nor a crowd of long status feeds a sign-in.
class PortalWorkers {
public:
    // A first sign-in (SignInTries) takes the next free thread of the sign-ins ahead of every other.
    enum class Kind { FirstSignIn, SignIn, Request };
    // How far the worker threads stand back from the window's thread for the processors (Linux
    // keeps a niceness per thread).
    static constexpr int kNiceness = 5;

    explicit PortalWorkers(int threads);
    ~PortalWorkers();
    PortalWorkers(const PortalWorkers &) = delete;
    PortalWorkers &operator=(const PortalWorkers &) = delete;

    // Runs the job on a worker thread once its lane's earlier jobs are done.
    void run(const QString &lane, Kind kind, std::function<void()> job);
    // Called by a running job: its lane's next job waits, after the job has returned, until the
    // function given back is called (once, from any thread). A job handing part of its work to
    // the window keeps its session's later requests behind that part.
    static std::function<void()> keepLane();
    // Starts no job, waits for those running and has every thread close its connection to the
    // school file: a restore switching the file out of WAL mode, or a sandbox swap, needs it
    // alone. Jobs that come meanwhile wait. Holds nest.
    void hold();
    // Ends a hold: jobs start again, each thread opening its connection again when it needs one.
    void resume();
    // Whether jobs are held now.
    bool held() const;
    // Jobs queued or running now.
    int pending() const;
    // Lets the running jobs finish, drops those not begun and ends the threads.
    void stop();

private:
    struct Job {
        Kind kind;
        std::function<void()> work;
    };
    void serve();
    // Back in its turn, or gone when it holds no job: the lane's running job is over.
    void freeLane(const QString &lane);
    // The next lane whose first job may run now, taken out of the turns; empty when none.
    QString nextLane() const;
    // The threads a kind shares: a first sign-in's are the sign-ins'.
    static int pool(Kind kind) { return kind == Kind::Request ? 1 : 0; }

    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QHash<QString, QQueue<Job>> m_lanes;
    // Lanes with a job waiting and none running, in the order they get their turn.
    QList<QString> m_turns;
    QHash<QString, bool> m_busy;
    // The requests each lane has had run while it held any.
    QHash<QString, int> m_served;
    int m_running[2] = {0, 0};
    int m_queued = 0;
    int m_capacity[2] = {1, 1};
    bool m_stopping = false;
    int m_holds = 0;
    // Which hold the threads hand their connections back for, and how many have.
    quint64 m_holdSerial = 0;
    int m_released = 0;
    QList<QThread *> m_threads;
    int m_threadCount = 0;
};

// Which sign-ins are an address's first: none of its tries is under way and none was refused
// lately. Each answer of a sign-in costs a password derivation, and under a flood of wrong passwords
// the derivations are what everyone waits for: an address's first try takes the next free one ahead
// of every address's second and later tries, so fifty addresses guessing keep nobody at the door
// long. Judged by the address alone, never by the name typed: the order tells nothing of which
// names exist.
class SignInTries {
public:
    using Moment = std::chrono::steady_clock::time_point;
    // How long a refusal makes an address's tries later ones: as long as a lock it earns lasts.
    static constexpr std::chrono::seconds kRecent{PortalLocks::kRefusalSeconds};
    // Beyond this many addresses remembered, those with nothing under way and no recent refusal
    // are forgotten; the bound doubles while the rest are all still recent, so the window never
    // walks them at every try.
    static constexpr qsizetype kPruneAt = 1024;

    // A try from the address begins; whether it is the address's first.
    bool begin(const QString &address, Moment now = std::chrono::steady_clock::now());
    // The try ended, answered with that HTTP status: a refusal (401) makes the address's next
    // tries later ones, a sign-in makes them first ones again.
    void end(const QString &address, int status, Moment now = std::chrono::steady_clock::now());

private:
    struct Tries {
        int underWay = 0;
        std::optional<Moment> refusedAt;
    };
    static bool refusedLately(const Tries &tries, Moment now);

    QMutex m_mutex;
    QHash<QString, Tries> m_addresses;
    qsizetype m_pruneAt = kPruneAt;
};

} // namespace quellora
