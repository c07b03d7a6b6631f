#pragma once

#include "ui/pages/Page.h"

class QTabWidget;

namespace quellora {

// The school's structure and people: classes and streams, subjects, staff and payroll.
class StaffPage : public Page {
    Q_OBJECT

public:
    explicit StaffPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshAll(); }
    void selectTab(int tabIndex) override;

    QTabWidget *tabWidget() const { return tabs; }

    void showClassesTab();
    void showSubjectsTab();
    void showStaffRegistryTab();
    void showPayrollTab();

public slots:
    // Reloads the four tabs; the main window calls it each time the page is shown.
    void refreshAll();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
