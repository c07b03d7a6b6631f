#include "ui/pages/FreshRead.h"

#include <QEvent>
#include <QWidget>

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
    if (event->type() == QEvent::Show && watched == m_widget && m_stale) readSoon();
    return false;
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
