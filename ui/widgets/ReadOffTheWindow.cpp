#include "ui/widgets/ReadOffTheWindow.h"

#include "core/database/DatabaseManager.h"
#include "core/database/SqlQuery.h"

#include "core/database/FileAlone.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace quellora::offthewindow {

namespace {

QMutex g_mutex;
// Reads started and not yet answered on the window's thread.
int g_running = 0;
bool g_held = false;
bool g_kept = false;
// Reads started while the program needs the file alone; they run once it is given back.
QList<std::function<void()>> g_waiting;
std::function<void()> g_hook;

// The reads' threads live on, and with them each one's connection and the pages it has read: a
// page read again every few seconds finds them warm, where a thread of its own each time would
// open the file and read it cold. They are the program's own to close while it needs the file
// alone, and when it ends.
QThreadPool &readers() {
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

// Waits for the reads that run and ends their threads, which closes their connections.
void endReaders() {
    readers().waitForDone();
}

void holdReads() {
    {
        const QMutexLocker lock(&g_mutex);
        g_held = true;
    }
    endReaders();
}

void resumeReads() {
    QList<std::function<void()>> waiting;
    {
        const QMutexLocker lock(&g_mutex);
        g_held = false;
        waiting.swap(g_waiting);
    }
    for (std::function<void()> &read : waiting)
        readers().start(std::move(read));
}

} // namespace

void start(QObject *receiver, std::function<void()> work, std::function<void()> answered) {
    std::function<void()> read;
    bool now = false;
    {
        const QMutexLocker lock(&g_mutex);
        if (!g_kept) {
            // A read still running when the program closes would outlive the connections and
            // the objects it reads through: the application's end waits for it.
            qAddPostRoutine(endReaders);
            FileAlone::keepThreads(holdReads, resumeReads, "reads off the window");
            g_kept = true;
        }
        ++g_running;
        // The answer goes to the window's thread, and is dropped with its receiver.
        read = [hook = g_hook, work = std::move(work), receiver = QPointer<QObject>(receiver),
                answered = std::move(answered)] {
            if (hook) hook();
            work();
            QMetaObject::invokeMethod(
                qApp,
                [receiver, answered] {
                    if (receiver) answered();
                    const QMutexLocker done(&g_mutex);
                    --g_running;
                },
                Qt::QueuedConnection);
        };
        now = !g_held;
        if (!now) g_waiting.append(std::move(read));
    }
    if (now) readers().start(std::move(read));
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
    return g_running;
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
