#pragma once

#include <QWidget>

class QTabWidget;

namespace quellora {

// The daily class register and the boarding gate passes.
class AttendancePage : public QWidget {
    Q_OBJECT

public:
    explicit AttendancePage(QWidget *parent = nullptr);

    // The page's main tabs, selected directly by the main window.
    QTabWidget *tabWidget() const { return tabs; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshRegister();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
