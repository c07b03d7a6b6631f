#include "ui/pages/settings/SettingsPage.h"

#include "ui/shell/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout = makePageLayout(
        this, QStringLiteral("Settings & System"),
        QStringLiteral(
            "School profile and curricula, SMS, e-mail and WhatsApp gateways, and desktop shortcuts."));
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Settings & System"), this), 1);
}

void SettingsPage::refreshSettings() {}

} // namespace quellora
