#pragma once

#include <QWidget>

class QTabWidget;

namespace quellora {

// The school's structure and people: classes and streams, subjects, staff and payroll.
class StaffPage : public QWidget {
    Q_OBJECT

public:
    explicit StaffPage(QWidget *parent = nullptr);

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
