#pragma once

#include <QWidget>

class QTabWidget;

namespace quellora {

// Boarding and welfare: dormitories, transport, sickbay, discipline, clubs and assets,
// pocket money.
class CampusWelfarePage : public QWidget {
    Q_OBJECT

public:
    explicit CampusWelfarePage(QWidget *parent = nullptr);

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
