#pragma once

#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"

namespace quellora {

class ClassStreamsTab;
class PayrollTab;
class StaffRegistryTab;
class SubjectsTab;

// The school's structure and people: classes and streams, the subject catalogue, the staff
// registry and the monthly payroll, a tab each. A refresh reads the tab on screen; the others
// read when next shown.
class StaffPage : public Page {
    Q_OBJECT

public:
    explicit StaffPage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshAll(); }
    void selectTab(int tabIndex) override;

    PageTabs *tabWidget() const { return m_tabs; }
    ClassStreamsTab *classesTab() const { return m_classes; }
    SubjectsTab *subjectsTab() const { return m_subjects; }
    StaffRegistryTab *staffRegistryTab() const { return m_registry; }
    PayrollTab *payrollTab() const { return m_payroll; }

    // Bring a tab on screen and nothing else; a tab out of date reads as it comes on screen.
    void showClassesTab();
    void showSubjectsTab();
    void showStaffRegistryTab();
    void showPayrollTab();

public slots:
    // Brings the page up to date; the main window calls it each time the page is shown.
    void refreshAll();

private:
    PageTabs *m_tabs = nullptr;
    ClassStreamsTab *m_classes = nullptr;
    SubjectsTab *m_subjects = nullptr;
    StaffRegistryTab *m_registry = nullptr;
    PayrollTab *m_payroll = nullptr;
};

} // namespace quellora
