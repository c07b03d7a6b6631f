#include "ui/widgets/ReadOffTheWindow.h"

#include "core/database/DatabaseManager.h"
#include "core/database/SqlQuery.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace quellora::offthewindow {

namespace {

QMutex g_mutex;
QSet<QThread *> g_running;
bool g_waitsAtExit = false;
std::function<void()> g_hook;

// A read still running when the program closes would outlive the connections and the objects
// it reads through: the application's end waits for it.
void waitForEveryRead() {
    QSet<QThread *> threads;
    {
        const QMutexLocker lock(&g_mutex);
        threads.swap(g_running);
    }
    for (QThread *thread : std::as_const(threads)) {
        thread->wait();
        delete thread;
    }
}

} // namespace

void start(QObject *receiver, std::function<void()> work, std::function<void()> answered) {
    std::function<void()> hook;
    {
        const QMutexLocker lock(&g_mutex);
        hook = g_hook;
    }
    QThread *thread = QThread::create([hook = std::move(hook), work = std::move(work)] {
        if (hook) hook();
        work();
    });
    {
        const QMutexLocker lock(&g_mutex);
        if (!g_waitsAtExit) {
            qAddPostRoutine(waitForEveryRead);
            g_waitsAtExit = true;
        }
        g_running.insert(thread);
    }
    // Both run on the window's thread once the read has ended; the answer is dropped with its
    // receiver.
    QObject::connect(thread, &QThread::finished, receiver, std::move(answered));
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        bool ours = false;
        {
            const QMutexLocker lock(&g_mutex);
            ours = g_running.remove(thread);
        }
        if (ours) thread->deleteLater();
    });
    thread->start();
}

void setReadHook(std::function<void()> hook) {
    const QMutexLocker lock(&g_mutex);
    g_hook = std::move(hook);
}

bool shown(const QWidget *widget) {
    return widget->isVisible();
}

quint64 deskSignIns() {
    return DatabaseManager::instance()->deskSignIns();
}

int running() {
    const QMutexLocker lock(&g_mutex);
    return int(g_running.size());
}

} // namespace quellora::offthewindow

namespace quellora {

void followSchoolFile(QWidget *widget, int intervalMs, std::function<ChangeMark()> lastRead,
                      std::function<void()> read) {
    auto *follow = new QTimer(widget);
    follow->setInterval(intervalMs);
    QObject::connect(follow, &QTimer::timeout, widget,
                     [widget, lastRead = std::move(lastRead), read = std::move(read)] {
                         if (!widget->isVisible()) return;
                         DatabaseManager *db = DatabaseManager::instance();
                         if (!db->isOpen()) return;
                         const ChangeMark now = changeMarkOf(db->database());
                         if (now.fileVersion >= 0 && now != lastRead()) read();
                     });
    follow->start();
}

} // namespace quellora
