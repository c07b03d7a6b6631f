#pragma once

#include <QWidget>

class QTabWidget;

namespace quellora {

// Printers, scanners and attendance terminals.
class HardwareBiometricsPage : public QWidget {
    Q_OBJECT

public:
    explicit HardwareBiometricsPage(QWidget *parent = nullptr);

    // The page's main tabs, selected directly by the main window.
    QTabWidget *tabWidget() const { return tabs; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshHardwarePage();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
