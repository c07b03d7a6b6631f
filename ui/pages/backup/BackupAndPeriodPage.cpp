#include "ui/pages/backup/BackupAndPeriodPage.h"

#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Prompts.h"

namespace quellora {

BackupAndPeriodPage::BackupAndPeriodPage(QWidget *parent) : QWidget(parent) {
    makeUnavailablePage(
        this, QStringLiteral("Backup & Period Closing"),
        QStringLiteral(
            "Encrypted backups (.qlabackup), restores, consultant sandboxes and the closing of terms "
            "and academic years."));
}

void BackupAndPeriodPage::openBackupOrPackageFile(const QString &path) {
    Q_UNUSED(path);
    Prompts::instance()->information(
        this, QStringLiteral("Backup & Period Closing"),
        QStringLiteral("Opening backups and period-closing packages is not available yet."));
}

void BackupAndPeriodPage::refreshBackupPage() {}

} // namespace quellora
