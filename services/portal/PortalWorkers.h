#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <QWaitCondition>

#include <functional>

class QThread;

namespace quellora {

// The threads that answer the phones, so that no request holds the window: each thread keeps
// its own connection to the school file (DatabaseManager::database() on it) for as long as it
// lives. Requests go in lanes (a session's, or for a sign-in the address's): one lane's requests
// run one at a time and in the order they came, so a phone's write is answered before the poll
// it sent after it and an address's wrong passwords are counted one by one; the lanes take turns,
// a sign-in first, then the one with fewest run and waiting, so an address sending a crowd of
// requests makes no other wait behind it. Sign-ins and other requests each leave threads to the other kind: a
// flood of wrong passwords cannot keep the phones' polls out, nor a crowd of long status feeds a
// sign-in.
class PortalWorkers {
public:
    enum class Kind { SignIn, Request };
    // How far the worker threads stand back from the window's thread for the processors (Linux
    // keeps a niceness per thread).
    static constexpr int kNiceness = 5;

    explicit PortalWorkers(int threads);
    ~PortalWorkers();
    PortalWorkers(const PortalWorkers &) = delete;
    PortalWorkers &operator=(const PortalWorkers &) = delete;

    // Runs the job on a worker thread once its lane's earlier jobs are done.
    void run(const QString &lane, Kind kind, std::function<void()> job);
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
    // The next lane whose first job may run now, taken out of the turns; empty when none.
    QString nextLane() const;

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
    QList<QThread *> m_threads;
};

} // namespace quellora
