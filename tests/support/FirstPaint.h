#pragma once

// Notes the first paint of any widget of one window: the frame the user first sees is drawn in
// that pass of the event loop. A test checks what that frame held; a benchmark times the start
// to it.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

namespace quellora::test {

class FirstPaint : public QObject {
public:
    // atFirstPaint, when given, runs as the first widget of the window is about to draw.
    explicit FirstPaint(QWidget *window, std::function<void()> atFirstPaint = {})
        : m_window(window), m_atFirstPaint(std::move(atFirstPaint)) {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    FirstPaint(const FirstPaint &) = delete;
    FirstPaint &operator=(const FirstPaint &) = delete;

    // Runs the event loop one pass at a time until the window has been drawn once. The paint seen
    // is the start of the frame; the rest of it is drawn in the same pass, which this lets finish.
    bool wait(int limitMs = 10000) {
        QElapsedTimer limit;
        limit.start();
        while (!m_painted && limit.elapsed() < limitMs)
            QApplication::processEvents();
        return m_painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window) {
            m_painted = true;
            if (m_atFirstPaint) m_atFirstPaint();
        }
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_atFirstPaint;
    bool m_painted = false;
};

} // namespace quellora::test
