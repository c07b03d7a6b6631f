#include "ui/pages/staff/StaffPage.h"

#include "ui/widgets/PageFrame.h"

#include <QTabWidget>

namespace quellora {

StaffPage::StaffPage(QWidget *parent) : Page(parent) {
    tabs = makeUnavailableTabbedPage(
        this, QStringLiteral("Staff & Classes"),
        QStringLiteral("Class streams, the subject catalogue, the staff registry and the monthly "
                       "payroll."),
        {QStringLiteral("Classes && Streams Hub"), QStringLiteral("Subjects && Curriculum"),
         QStringLiteral("Staff && Faculty Registry"), QStringLiteral("Payroll && Payslips")});
}

void StaffPage::showClassesTab() {
    tabs->setCurrentIndex(0);
}

void StaffPage::showSubjectsTab() {
    tabs->setCurrentIndex(1);
}

void StaffPage::showStaffRegistryTab() {
    tabs->setCurrentIndex(2);
}

void StaffPage::showPayrollTab() {
    tabs->setCurrentIndex(3);
}

void StaffPage::refreshAll() {}

void StaffPage::selectTab(int tabIndex) {
    if (tabIndex == 0)
        showClassesTab();
    else if (tabIndex == 1)
        showSubjectsTab();
    else if (tabIndex == 2)
        showStaffRegistryTab();
    else if (tabIndex > 2)
        showPayrollTab();
}

} // namespace quellora
