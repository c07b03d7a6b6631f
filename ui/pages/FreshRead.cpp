#include "ui/pages/FreshRead.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quellora {

FreshRead::FreshRead(QWidget *widget, std::function<void()> read, std::function<bool()> waits)
    : QObject(widget), m_widget(widget), m_read(std::move(read)), m_waits(std::move(waits)) {
    widget->installEventFilter(this);
}

void FreshRead::markStale() {
    m_stale = true;
    if (m_widget->isVisible()) readSoon();
}

bool FreshRead::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show && watched == m_widget && m_stale) {
        QWindow *window = m_widget->window()->windowHandle();
        if (window && !window->isExposed())
            readBeforeDrawn(window);
        else
            readSoon();
    } else if (event->type() == QEvent::Expose && m_undrawn && watched == m_undrawn.data() &&
               m_undrawn->isExposed()) {
        // The window draws itself right after this event's filters: the read goes first, and the
        // layouts it changed (rows, hidden buttons) are settled before that frame, not after.
        m_undrawn->removeEventFilter(this);
        m_undrawn = nullptr;
        readIfStale();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return false;
}

void FreshRead::readBeforeDrawn(QWindow *window) {
    if (m_undrawn == window) return;
    if (m_undrawn) m_undrawn->removeEventFilter(this);
    m_undrawn = window;
    window->installEventFilter(this);
}

void FreshRead::readSoon() {
    if (m_queued) return;
    m_queued = true;
    QMetaObject::invokeMethod(this, &FreshRead::readIfStale, Qt::QueuedConnection);
}

void FreshRead::readIfStale() {
    m_queued = false;
    // Hidden again before the read came round: it waits for the next show.
    if (!m_stale || !m_widget->isVisible() || (m_waits && m_waits())) return;
    m_read();
    m_stale = false;
}

} // namespace quellora
