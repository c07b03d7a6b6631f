#pragma once

#include "ui/pages/Page.h"

class QTabWidget;

namespace quellora {

// Printers, scanners and attendance terminals.
class HardwareBiometricsPage : public Page {
    Q_OBJECT

public:
    explicit HardwareBiometricsPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshHardwarePage(); }
    void selectTab(int tabIndex) override;

    // The page's main tabs, selected directly by the main window.
    QTabWidget *tabWidget() const { return tabs; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshHardwarePage();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
