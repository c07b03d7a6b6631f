#include "ui/widgets/TypedSearch.h"

#include <QLineEdit>
#include <QTimer>

namespace quellora {

namespace {

// Long enough to take a word typed at any pace as one search, short enough to feel immediate.
constexpr int kTypingPauseMs = 250;

} // namespace

QTimer *searchWhenTypingPauses(QLineEdit *edit, QObject *context, const std::function<void()> &search) {
    auto *pause = new QTimer(context);
    pause->setSingleShot(true);
    pause->setInterval(kTypingPauseMs);
    QObject::connect(pause, &QTimer::timeout, context, search);
    // A keystroke reports textEdited before textChanged: the running pause marks the change as
    // typed, and only a change made by the program finds none running.
    QObject::connect(edit, &QLineEdit::textEdited, pause, qOverload<>(&QTimer::start));
    QObject::connect(edit, &QLineEdit::textChanged, context, [pause, search] {
        if (!pause->isActive()) search();
    });
    return pause;
}

} // namespace quellora
