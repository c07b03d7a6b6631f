#include "ui/widgets/LongWorkRunner.h"

#include "core/accounts/ActingUser.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "ui/widgets/Prompts.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>

namespace quellora {

namespace {

// The long parts running now, and what waits for them to end; the window's thread's own.
int g_partsRunning = 0;
QList<std::pair<QPointer<QObject>, std::function<void()>>> &waitingForNoLongWork() {
    static QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    return waiting;
}

void runWhatWaited() {
    const auto waiting = std::exchange(waitingForNoLongWork(), {});
    for (const auto &[context, then] : waiting)
        if (context) QMetaObject::invokeMethod(context, then, Qt::QueuedConnection);
}

// Often enough for the bar to move smoothly, seldom enough to cost nothing.
constexpr int kProgressTickMs = 100;

// While a part runs the window's events go on, but what a person does reaches only the progress
// window: a second restore started, or a record changed, under a file about to be replaced would
// be lost with it. The progress window shows itself only after a moment, so its own modality
// cannot be what holds the rest.
class OnlyTheProgressWindow : public QObject {
public:
    OnlyTheProgressWindow() { qApp->installEventFilter(this); }
    ~OnlyTheProgressWindow() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut: {
            // Held where it reaches a widget: the window system's own windows pass it on to them.
            const auto *widget = qobject_cast<const QWidget *>(watched);
            return widget && !qobject_cast<const QProgressDialog *>(widget->window());
        }
        default:
            return false;
        }
    }
};

} // namespace

LongWorkRunner::LongWorkRunner(QWidget *parent, const QString &title, const QString &label) {
    QPointer<QWidget> owner(parent);
    // One progress window for all the parts: it lives until the runner is gone.
    const auto tell = std::make_shared<std::function<bool(int, int)>>();
    m_work.progress = &m_progress;
    m_work.runner = [owner, title, label, tell](const std::function<void()> &part, WorkProgress &progress) {
        if (!*tell) *tell = Prompts::instance()->progress(owner, title, label);
        const auto show = [&] {
            if (!(*tell)(progress.percent(), 100)) progress.cancel();
        };
        show();
        ++g_partsRunning;
        {
            const OnlyTheProgressWindow inputHeld;
            std::unique_ptr<QThread> worker(QThread::create(part));
            QEventLoop loop;
            QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
            QTimer tick;
            tick.setInterval(kProgressTickMs);
            QObject::connect(&tick, &QTimer::timeout, &loop, show);
            worker->start();
            tick.start();
            // The window's events go on (painting, the Cancel, the portal's phones) until the part is done.
            loop.exec();
            worker->wait();
        }
        // The last word to the progress window runs the window's events too: what waited for the
        // part (the sign-in after a sign-out) is let go only once nothing holds the input any more,
        // or it would open taking no key and no click.
        show();
        if (--g_partsRunning == 0) runWhatWaited();
    };
}

bool readShowingProgress(QWidget *parent, const QString &title, const QString &label,
                         const std::function<void()> &read) {
    const DeskSessionMark desk;
    const ActingSession session = DatabaseManager::instance()->actingSession();
    bool ran = false;
    const bool done = runShowingProgress(parent, title, label, [&](const LongWork *work) {
        work->run([&] {
            const ActingUserScope acting(session);
            read();
            ran = true;
        });
        return !work->cancelled();
    });
    return done && ran && desk.live();
}

bool longWorkUnderway() {
    return g_partsRunning > 0;
}

void whenNoLongWork(QObject *context, std::function<void()> then) {
    waitingForNoLongWork().append({QPointer<QObject>(context), std::move(then)});
    if (!longWorkUnderway()) runWhatWaited();
}

} // namespace quellora
