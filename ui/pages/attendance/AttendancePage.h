#pragma once

#include "ui/pages/Page.h"

class QTabWidget;

namespace quellora {

// The daily class register and the boarding gate passes.
class AttendancePage : public Page {
    Q_OBJECT

public:
    explicit AttendancePage(QWidget *parent = nullptr);

    void refreshPage() override { refreshRegister(); }
    void selectTab(int tabIndex) override;

    // The page's main tabs, selected directly by the main window.
    QTabWidget *tabWidget() const { return tabs; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshRegister();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
