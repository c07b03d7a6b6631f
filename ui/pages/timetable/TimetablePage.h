#pragma once

#include "ui/pages/Page.h"

class QTabWidget;

namespace quellora {

// The timetable grid, the duty roster and the occurrence book.
class TimetablePage : public Page {
    Q_OBJECT

public:
    explicit TimetablePage(QWidget *parent = nullptr);

    void refreshPage() override { refreshFilters(); }
    void selectTab(int tabIndex) override;

    // The page's main tabs, selected directly by the main window.
    QTabWidget *tabWidget() const { return tabs; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshFilters();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
