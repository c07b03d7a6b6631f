#include "ui/pages/dashboards/DashboardPage.h"

#include "ui/shell/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

DashboardPage::DashboardPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout = makePageLayout(
        this, QStringLiteral("School Overview"),
        QStringLiteral("Enrolment, fees, attendance and staff figures of the school at a glance."));
    layout->addWidget(makeUnavailableNotice(QStringLiteral("School Overview"), this), 1);
}

void DashboardPage::refreshData() {}

} // namespace quellora
