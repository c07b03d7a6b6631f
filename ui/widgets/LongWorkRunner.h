#pragma once

#include "core/backup/LongWork.h"

#include <QString>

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
    LongWork m_work;
};

} // namespace quellora
