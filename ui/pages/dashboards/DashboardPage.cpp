#include "ui/pages/dashboards/DashboardPage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

DashboardPage::DashboardPage(QWidget *parent) : Page(parent) {
    makeUnavailablePage(
        this, QStringLiteral("School Overview"),
        QStringLiteral("Enrolment, fees, attendance and staff figures of the school at a glance."));
}

void DashboardPage::refreshData() {}

} // namespace quellora
