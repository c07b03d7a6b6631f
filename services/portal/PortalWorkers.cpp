#include "services/portal/PortalWorkers.h"

#include "core/database/FileAlone.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include <sys/resource.h>

namespace quellora {

namespace {

// The job running on this thread: whether it kept its lane past its return.
struct RunningJob {
    PortalWorkers *workers = nullptr;
    QString lane;
    bool kept = false;
};
thread_local RunningJob *t_running = nullptr;

} // namespace

PortalWorkers::PortalWorkers(int threads) {
    const int count = std::max(2, threads);
    m_threadCount = count;
    // Requests (the status feeds the pages poll among them) hold at most half the threads, and
    // sign-ins all but one: a crowd of polls leaves half the threads to the sign-ins, whose
    // derivations each take a tenth of a second or more, and a flood of wrong passwords leaves a
    // thread to the polls.
    m_capacity[pool(Kind::SignIn)] = count - 1;
    m_capacity[pool(Kind::Request)] = count - count / 2;
    for (int i = 0; i < count; ++i) {
        QThread *thread = QThread::create([this] { serve(); });
        thread->setObjectName(QStringLiteral("PortalWorker%1").arg(i + 1));
        m_threads.append(thread);
        thread->start();
    }
}

PortalWorkers::~PortalWorkers() {
    stop();
}

void PortalWorkers::run(const QString &lane, Kind kind, std::function<void()> job) {
    const QMutexLocker lock(&m_mutex);
    if (m_stopping) return;
    QQueue<Job> &queue = m_lanes[lane];
    queue.enqueue({kind, std::move(job)});
    ++m_queued;
    if (queue.size() == 1 && !m_busy.value(lane)) m_turns.append(lane);
    m_changed.wakeAll();
}

std::function<void()> PortalWorkers::keepLane() {
    if (!t_running) return [] {};
    t_running->kept = true;
    auto freed = std::make_shared<std::atomic<bool>>(false);
    return [workers = t_running->workers, lane = t_running->lane, freed] {
        if (freed->exchange(true)) return;
        const QMutexLocker lock(&workers->m_mutex);
        workers->freeLane(lane);
    };
}

void PortalWorkers::hold() {
    QMutexLocker lock(&m_mutex);
    if (m_holds++ > 0) return;
    ++m_holdSerial;
    m_released = 0;
    m_changed.wakeAll();
    while (!m_stopping && m_released < m_threadCount)
        m_changed.wait(&m_mutex);
}

void PortalWorkers::resume() {
    const QMutexLocker lock(&m_mutex);
    if (m_holds > 0 && --m_holds == 0) m_changed.wakeAll();
}

bool PortalWorkers::held() const {
    const QMutexLocker lock(&m_mutex);
    return m_holds > 0;
}

int PortalWorkers::pending() const {
    const QMutexLocker lock(&m_mutex);
    return m_queued + m_running[0] + m_running[1];
}

void PortalWorkers::stop() {
    {
        const QMutexLocker lock(&m_mutex);
        if (m_stopping && m_threads.isEmpty()) return;
        m_stopping = true;
        m_changed.wakeAll();
    }
    for (QThread *thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
    m_threads.clear();
}

QString PortalWorkers::nextLane() const {
    // Of the lanes whose turn it may be, an address's first sign-in goes first (someone waits at
    // the door, where a second try is most likely a guess), then any other sign-in (a poll is a
    // page refreshing), then the lane with fewest requests run and waiting, then the longest
    // waiting: an address that sent a crowd of sign-ins at once has them run after a newcomer's
    // one.
    QString next;
    std::pair<int, int> best;
    for (const QString &lane : m_turns) {
        const Kind kind = m_lanes.value(lane).head().kind;
        if (m_running[pool(kind)] >= m_capacity[pool(kind)]) continue;
        const std::pair<int, int> rank{int(kind), m_served.value(lane) + int(m_lanes.value(lane).size())};
        if (next.isNull() || rank < best) {
            next = lane;
            best = rank;
        }
    }
    return next;
}

void PortalWorkers::freeLane(const QString &lane) {
    m_busy.remove(lane);
    // Its next job waits behind every lane that was waiting meanwhile.
    if (m_lanes.value(lane).isEmpty()) {
        m_lanes.remove(lane);
        m_served.remove(lane);
    } else
        m_turns.append(lane);
    m_changed.wakeAll();
}

void PortalWorkers::serve() {
    // The phones' work gives way to the window's thread when the processors are busy: a crowd of
    // password derivations and status feeds must not make the desk's window wait for a turn.
    ::setpriority(PRIO_PROCESS, 0, kNiceness);
    // The hold this thread last handed its connection back for.
    quint64 released = 0;
    QMutexLocker lock(&m_mutex);
    for (;;) {
        QString lane;
        for (;;) {
            if (m_stopping) return;
            if (m_holds == 0) {
                if (!(lane = nextLane()).isNull()) break;
            } else if (released != m_holdSerial) {
                // Between two jobs, the thread holds no statement of its connection: it can go.
                released = m_holdSerial;
                lock.unlock();
                releaseThreadConnection();
                lock.relock();
                ++m_released;
                m_changed.wakeAll();
                continue;
            }
            m_changed.wait(&m_mutex);
        }
        m_turns.removeOne(lane);
        m_busy.insert(lane, true);
        ++m_served[lane];
        Job job = m_lanes[lane].dequeue();
        --m_queued;
        ++m_running[pool(job.kind)];
        lock.unlock();
        RunningJob running{this, lane, false};
        t_running = &running;
        job.work();
        job.work = nullptr;
        t_running = nullptr;
        lock.relock();
        --m_running[pool(job.kind)];
        if (!running.kept) freeLane(lane);
        m_changed.wakeAll();
    }
}

bool SignInTries::refusedLately(const Tries &tries, Moment now) {
    return tries.refusedAt && now - *tries.refusedAt < kRecent;
}

bool SignInTries::begin(const QString &address, Moment now) {
    const QMutexLocker lock(&m_mutex);
    if (m_addresses.size() >= m_pruneAt) {
        m_addresses.removeIf([now](const QHash<QString, Tries>::iterator it) {
            return it->underWay == 0 && !refusedLately(it.value(), now);
        });
        m_pruneAt = std::max(kPruneAt, 2 * m_addresses.size());
    }
    Tries &tries = m_addresses[address];
    const bool first = tries.underWay == 0 && !refusedLately(tries, now);
    ++tries.underWay;
    return first;
}

void SignInTries::end(const QString &address, int status, Moment now) {
    const QMutexLocker lock(&m_mutex);
    const auto found = m_addresses.find(address);
    if (found == m_addresses.end()) return;
    if (found->underWay > 0) --found->underWay;
    if (status == 401)
        found->refusedAt = now;
    else if (status == 200)
        found->refusedAt.reset();
    if (found->underWay == 0 && !found->refusedAt) m_addresses.erase(found);
}

} // namespace quellora
