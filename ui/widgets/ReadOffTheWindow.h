#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quellora {

namespace offthewindow {
// Runs work on a thread of its own and then answered on receiver's thread, unless receiver is
// gone by then.
void start(QObject *receiver, std::function<void()> work, std::function<void()> answered);
// How many reads are running; for tests.
int running();
// For tests: runs on each read's own thread before the read, so that a test can hold a read
// while it watches the window answer. Empty for none.
void setReadHook(std::function<void()> hook);
} // namespace offthewindow

// A read that grows with the school (a search of every ledger row) runs on a thread of its own,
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

} // namespace quellora
