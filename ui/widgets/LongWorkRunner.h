#pragma once

#include "core/backup/LongWork.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QObject;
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
    WorkProgress m_progress;
    // Holds the progress window, from the first part on, until the runner is gone.
    LongWork m_work;
};

// Whether a long part runs now, its progress window holding what a person does everywhere else.
bool longWorkUnderway();

// Runs then on context's thread once no long part runs: queued at once when none does, else
// when the part under way has ended. What would open a window that waits for a person (a
// sign-in after the desk was signed out) waits so, since the part would hold its keys.
void whenNoLongWork(QObject *context, std::function<void()> then);

// Runs an operation whose long parts (see LongWork) show one progress window. The runner, and
// its window with it, is gone before the outcome reaches the caller, so that whatever the caller
// tells next is not shown over a bar still short of its end with a Cancel that reaches nothing.
template <typename Operation>
auto runShowingProgress(QWidget *parent, const QString &title, const QString &label, Operation &&operation) {
    LongWorkRunner running(parent, title, label);
    return std::forward<Operation>(operation)(&running.work());
}

// A read that grows with the school (a grade's results, the whole register, a return of every
// grade) run on a worker of its own, on that thread's own connection, for the session that asked,
// with a progress window and its Cancel, while the window goes on answering. False when the person
// cancelled, or when the desk's session that asked ended meanwhile: what was read for one user is
// then shown to nobody.
bool readShowingProgress(QWidget *parent, const QString &title, const QString &label,
                         const std::function<void()> &read);

// The same for a read that answers a value: nothing in the cases above.
template <typename T>
std::optional<T> readShowingProgress(QWidget *parent, const QString &title, const QString &label,
                                     const std::function<T()> &read) {
    std::optional<T> answer;
    if (!readShowingProgress(parent, title, label, [&] { answer.emplace(read()); })) return std::nullopt;
    return answer;
}

} // namespace quellora
