#pragma once

#include <QString>
#include <QStringList>

namespace quellora {

// What is registered with the desktop for the current user.
struct DesktopIntegrationStatus {
    QString platform;
    QString executablePath;
    QString registrationTarget;
    bool appMenuRegistered = false;
    bool urlSchemeRegistered = false;
    bool fileTypeRegistered = false;
    bool autostartEnabled = false;
    QStringList details;
};

QString desktopEntryText(const QString &executablePath);
QString userDesktopEntryPath();
QString userMimePackagePath();
QString userAutostartEntryPath();
bool registerDesktopIntegration(QString *message = nullptr);
bool unregisterDesktopIntegration(QString *message = nullptr);
DesktopIntegrationStatus desktopIntegrationStatus();
bool setAutostart(bool enabled, QString *message = nullptr);

// Each desktop tool that registering or unregistering runs is stopped after this long
// (30 s unless changed); tests shorten it to check that a stuck tool cannot hold the caller.
void setDesktopToolTimeout(int milliseconds);

} // namespace quellora
