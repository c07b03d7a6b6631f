#include "ui/pages/settings/SettingsPage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

SettingsPage::SettingsPage(QWidget *parent) : Page(parent) {
    makeUnavailablePage(
        this, QStringLiteral("Settings & System"),
        QStringLiteral(
            "School profile and curricula, SMS, e-mail and WhatsApp gateways, and desktop shortcuts."));
    connect(this, &SettingsPage::openBackupAndPeriodRequested, this,
            [this] { emit navigateRequested(BackupPageIndex); });
}

void SettingsPage::refreshSettings() {}

} // namespace quellora
