#include "ui/pages/staff/PayrollTab.h"

#include "ui/widgets/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

PayrollTab::PayrollTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Payroll & Payslips"), this), 1);
}

} // namespace quellora
