#pragma once

// Work the program runs on another thread (a read, a long part) held at a hook the program calls
// there, while the window's event loop is watched: each hold is let go once the loop has turned a
// few times during it, which happens only when the thread held is not the window's. A test that
// finds the work held on the window's own thread fails; it never hangs, since a hold lasts two
// minutes at most.

#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <functional>

namespace quellora::test {

class HeldWork {
public:
    // The turns of the window's loop a hold lasts.
    static constexpr int kTurnsHeld = 3;

    // Called by the hook, on the work's thread.
    void hold() {
        ++m_held;
        m_letGo.tryAcquire(1, 120000);
    }

    // Watches the window's loop from now on; atLetGo, when given, runs on the window's thread just
    // before each hold is let go, while the work is still held.
    void watchWindow(std::function<void()> atLetGo = {}) {
        m_atLetGo = std::move(atLetGo);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] {
            if (m_held.load() <= m_released) return;
            if (++m_turns % kTurnsHeld != 0) return;
            if (m_atLetGo) m_atLetGo();
            ++m_released;
            m_letGo.release();
        });
        m_tick.start();
    }
    // Stops watching: the holds to come are let go by hand.
    void stopWatching() { m_tick.stop(); }
    // Lets the next hold go (or the one under way) by hand.
    void letGo() {
        ++m_released;
        m_letGo.release();
    }

    // The holds so far.
    int held() const { return m_held.load(); }
    // The turns the window's loop took while work was held.
    int turnsWhileHeld() const { return m_turns; }

private:
    QTimer m_tick;
    QSemaphore m_letGo;
    std::atomic<int> m_held{0};
    int m_released = 0;
    int m_turns = 0;
    std::function<void()> m_atLetGo;
};

} // namespace quellora::test
