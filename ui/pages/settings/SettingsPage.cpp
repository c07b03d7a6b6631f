#include "ui/pages/settings/SettingsPage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent) {
    makeUnavailablePage(
        this, QStringLiteral("Settings & System"),
        QStringLiteral(
            "School profile and curricula, SMS, e-mail and WhatsApp gateways, and desktop shortcuts."));
}

void SettingsPage::refreshSettings() {}

} // namespace quellora
