#pragma once

#include "ui/pages/Page.h"

class QTabWidget;

namespace quellora {

// Boarding and welfare: dormitories, transport, sickbay, discipline, clubs and assets,
// pocket money.
class CampusWelfarePage : public Page {
    Q_OBJECT

public:
    explicit CampusWelfarePage(QWidget *parent = nullptr);

    void refreshPage() override { refreshAllTabs(); }
    void selectTab(int tabIndex) override;

    QTabWidget *tabWidget() const { return tabs; }

    // Selects the tab when it exists, then reloads every tab.
    void openTab(int index);

public slots:
    // Reloads the six tabs; the main window calls it each time the page is shown.
    void refreshAllTabs();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
