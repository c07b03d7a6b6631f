#include "ui/pages/backup/BackupAndPeriodPage.h"

#include "ui/shell/PageFrame.h"
#include "ui/shell/Prompts.h"

#include <QVBoxLayout>

namespace quellora {

BackupAndPeriodPage::BackupAndPeriodPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout = makePageLayout(
        this, QStringLiteral("Backup & Period Closing"),
        QStringLiteral(
            "Encrypted backups (.qlabackup), restores, consultant sandboxes and the closing of terms "
            "and academic years."));
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Backup & Period Closing"), this), 1);
}

void BackupAndPeriodPage::openBackupOrPackageFile(const QString &path) {
    Q_UNUSED(path);
    Prompts::instance()->information(
        this, QStringLiteral("Backup & Period Closing"),
        QStringLiteral("Opening backups and period-closing packages is not available yet."));
}

void BackupAndPeriodPage::refreshBackupPage() {}

} // namespace quellora
