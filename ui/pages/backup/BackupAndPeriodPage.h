#pragma once

#include "ui/pages/Page.h"

namespace quellora {

// Encrypted backups, restores, sandboxes and the closing of terms and years.
class BackupAndPeriodPage : public Page {
    Q_OBJECT

public:
    explicit BackupAndPeriodPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshBackupPage(); }
    bool runAction(const QString &action, const QString &argument = QString()) override;

    // Applies a period-closing package (".qlaclose") or inspects a backup.
    void openBackupOrPackageFile(const QString &path);

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshBackupPage();

signals:
    // After a restore, an applied package, a period closing, or entering or leaving a sandbox.
    void dataRestoredOrChanged();
};

} // namespace quellora
