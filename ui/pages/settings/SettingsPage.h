#pragma once

#include <QWidget>

namespace quellora {

// The school's profile, curricula, messaging gateways and system settings.
class SettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

public slots:
    // Reloads every control; the main window calls it each time the page is shown.
    void refreshSettings();

signals:
    // Asks the main window for the backup and period-closing page.
    void openBackupAndPeriodRequested();
};

} // namespace quellora
