#include "ui/pages/settings/InstitutionalSetupWizard.h"

#include "ui/widgets/PageFrame.h"
#include "ui/widgets/StyleKit.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quellora {

InstitutionalSetupWizard::InstitutionalSetupWizard(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("School Setup & Curricula Wizard"));
    fitWindowToScreen(this, 560, 380, 420, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeModalHeader(QStringLiteral("School Setup & Curricula Wizard"),
                                      QStringLiteral("The school's profile, curricula and classes."), 0xF19D,
                                      this));
    layout->addWidget(makeUnavailableNotice(QStringLiteral("School Setup & Curricula Wizard"), this), 1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(makeModalFooter(close, nullptr, this));
}

} // namespace quellora
