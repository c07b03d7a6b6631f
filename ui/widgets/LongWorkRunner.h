#pragma once

#include "core/backup/LongWork.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QWidget;

namespace quellora {

// The long parts of an operation on the school's file (a restore) run on a worker thread while
// the window's own thread goes on answering: a progress window (through Prompts) shows how far
// it got, and its Cancel reaches the work. Each part returns only once it is done.
class LongWorkRunner {
public:
    LongWorkRunner(QWidget *parent, const QString &title, const QString &label);

    const LongWork &work() const { return m_work; }

private:
    template <typename Operation>
    friend auto runShowingProgress(QWidget *, const QString &, const QString &, Operation &&);
    // The work is over: its progress window closes, so what the person is told next is the
    // outcome alone, not over a bar still short of its end with a Cancel that reaches nothing.
    void done();

    WorkProgress m_progress;
    LongWork m_work;
    // The progress window, from the first part on; empty once done.
    std::shared_ptr<std::function<bool(int, int)>> m_tell = std::make_shared<std::function<bool(int, int)>>();
};

// Runs an operation whose long parts (see LongWork) show one progress window, closed before the
// operation's outcome is returned, so that whatever the caller tells next is not shown over it.
template <typename Operation>
auto runShowingProgress(QWidget *parent, const QString &title, const QString &label, Operation &&operation) {
    LongWorkRunner running(parent, title, label);
    auto outcome = std::forward<Operation>(operation)(&running.work());
    running.done();
    return outcome;
}

} // namespace quellora
