#include "ui/pages/staff/StaffRegistryTab.h"

#include "ui/widgets/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

StaffRegistryTab::StaffRegistryTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Staff & Faculty Registry"), this), 1);
}

} // namespace quellora
