#include "ui/widgets/LongWorkRunner.h"

#include "ui/widgets/Prompts.h"

#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace quellora {

namespace {

// Often enough for the bar to move smoothly, seldom enough to cost nothing.
constexpr int kProgressTickMs = 100;

} // namespace

LongWorkRunner::LongWorkRunner(QWidget *parent, const QString &title, const QString &label) {
    QPointer<QWidget> owner(parent);
    // One progress window for all the parts: it lives as long as the runner's work is asked of.
    auto tell = std::make_shared<std::function<bool(int, int)>>();
    m_work.progress = &m_progress;
    m_work.runner = [owner, title, label, tell](const std::function<void()> &part, WorkProgress &progress) {
        if (!*tell) *tell = Prompts::instance()->progress(owner, title, label);
        const auto show = [&] {
            if (!(*tell)(progress.percent(), 100)) progress.cancel();
        };
        show();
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
        show();
    };
}

} // namespace quellora
