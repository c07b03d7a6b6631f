#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace quellora {

// Decides when a widget that shows records reads them. A page or tab that is not on screen
// does not read when the school's data changes: it is marked stale and reads when it is next
// shown, so one change costs the read of what is on screen, not of every page built.
class FreshRead : public QObject {
public:
    // Reads through the callback; kept by the widget and gone with it. While waits() answers
    // true, a read due on show is left to whoever will read the widget anyway (a tab's page
    // that is itself about to read).
    FreshRead(QWidget *widget, std::function<void()> read, std::function<bool()> waits = nullptr);

    // The widget has never read: it reads when first shown.
    void readWhenShown() { m_stale = true; }
    // What the widget shows is out of date: it reads at once when on screen, else when next
    // shown.
    void markStale();
    // The widget has just read.
    void noteRead() { m_stale = false; }
    bool isStale() const { return m_stale; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Queued, so that whoever shows the widget and reads it at once (the main window switching
    // pages) reads only once.
    void readSoon();
    void readIfStale();
    // Shown with a window that has not been drawn yet, the widget reads as the window is first
    // exposed, before its first frame: a frame drawn before the read would show placeholders and
    // empty states for records that exist. Whoever reads it at once after showing it (before
    // the event loop runs) spares that read.
    void readBeforeDrawn(QWindow *window);

    QWidget *m_widget;
    QPointer<QWindow> m_undrawn;
    std::function<void()> m_read;
    std::function<bool()> m_waits;
    bool m_stale = false;
    bool m_queued = false;
};

} // namespace quellora
