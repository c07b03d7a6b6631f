#pragma once

#include "core/database/ChangeMark.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace quellora {

namespace offthewindow {
// Runs work on one of the reading threads and then answered on receiver's thread, unless receiver is
// gone by then.
void start(QObject *receiver, std::function<void()> work, std::function<void()> answered);
// How many reads are running; for tests.
int running();
// Whether widget is on screen.
bool shown(const QWidget *widget);
// For tests: runs on each read's own thread before the read, so that a test can hold a read
// while it watches the window answer. Empty for none.
void setReadHook(std::function<void()> hook);
} // namespace offthewindow

// A read that grows with the school (a search of every ledger row) runs on a reading thread,
// where DatabaseManager::database() is that thread's own connection, and its answer is handed to
// answered on receiver's thread: the window's thread goes on drawing and taking keys meanwhile.
// The read is given everything it needs (the acting user too) by value, never the window's state.
// A program closing waits for the reads still running.
template <typename T>
void readOffTheWindow(QObject *receiver, std::function<T()> read, std::function<void(T)> answered) {
    auto answer = std::make_shared<std::optional<T>>();
    offthewindow::start(
        receiver, [answer, read = std::move(read)] { answer->emplace(read()); },
        [answer, answered = std::move(answered)] {
            if (*answer) answered(std::move(**answer));
        });
}

// A read off the window asked again whenever what it shows may have changed (a refresh, a change
// to the school's file, a burst of a phone's writes): asked while one runs, it runs once more
// after it, however often it was asked meanwhile.
class RepeatedRead {
public:
    // Whether to start the read now; when one runs, false, and one more follows it.
    bool start() {
        if (m_underway) {
            m_again = true;
            return false;
        }
        m_underway = true;
        return true;
    }
    // The read answered; whether one more was asked meanwhile.
    bool answered() {
        m_underway = false;
        return std::exchange(m_again, false);
    }
    bool underway() const { return m_underway; }

private:
    bool m_underway = false;
    bool m_again = false;
};

namespace offthewindow {
// The desk's sign-ins so far (DatabaseManager::deskSignIns).
quint64 deskSignIns();
} // namespace offthewindow

// A read of reads, started (reads.start() answered true), run off the window for the desk's
// sign-in now: its answer goes to show on widget's thread unless another sign-in came meanwhile.
// Then, or when the read was asked again while it ran, again runs while widget is shown, else
// stale marks the widget to read when it is next shown.
template <typename T>
void readInTurn(QWidget *widget, RepeatedRead &reads, std::function<T()> read, std::function<void(T)> show,
                std::function<void()> again, std::function<void()> stale) {
    const quint64 signIn = offthewindow::deskSignIns();
    readOffTheWindow<T>(widget, std::move(read),
                        [widget, &reads, signIn, show = std::move(show), again = std::move(again),
                         stale = std::move(stale)](T answer) {
                            const bool more = reads.answered();
                            const bool current = signIn == offthewindow::deskSignIns();
                            if (current) show(std::move(answer));
                            if (!more && current) return;
                            if (offthewindow::shown(widget))
                                again();
                            else
                                stale();
                        });
}

// While widget is shown, asks every intervalMs whether the school's file changed since the mark
// lastRead gives (one pragma a tick, no read while nothing changed), and runs read when it did:
// what another desk or a phone wrote shows within a few seconds.
void followSchoolFile(QWidget *widget, int intervalMs, std::function<ChangeMark()> lastRead,
                      std::function<void()> read);

} // namespace quellora
