#include "ui/pages/backup/BackupAndPeriodPage.h"

#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Prompts.h"

namespace quellora {

BackupAndPeriodPage::BackupAndPeriodPage(QWidget *parent) : Page(parent) {
    makeUnavailablePage(
        this, QStringLiteral("Backup & Period Closing"),
        QStringLiteral(
            "Encrypted backups (.qlabackup), restores, consultant sandboxes and the closing of terms "
            "and academic years."));
    connect(this, &BackupAndPeriodPage::dataRestoredOrChanged, this, &Page::schoolDataChanged);
}

void BackupAndPeriodPage::openBackupOrPackageFile(const QString &path) {
    Q_UNUSED(path);
    Prompts::instance()->information(
        this, QStringLiteral("Backup & Period Closing"),
        QStringLiteral("Opening backups and period-closing packages is not available yet."));
}

void BackupAndPeriodPage::refreshBackupPage() {}

bool BackupAndPeriodPage::runAction(const QString &action, const QString &argument) {
    if (action != QLatin1String(PageAction::kOpenFile)) return false;
    openBackupOrPackageFile(argument);
    return true;
}

} // namespace quellora
