#pragma once

#include "ui/pages/Page.h"

namespace quellora {

// The school's profile, curricula, messaging gateways and system settings.
class SettingsPage : public Page {
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshSettings(); }

public slots:
    // Reloads every control; the main window calls it each time the page is shown.
    void refreshSettings();

signals:
    // Asks the main window for the backup and period-closing page.
    void openBackupAndPeriodRequested();
};

} // namespace quellora
