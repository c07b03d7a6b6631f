/*
 * Answers every desktop integration call without doing anything: texts and paths are empty,
 * registering and setting autostart report false, unregistering reports true, and no message is
 * written.
 */
#include "ui/shell/DesktopIntegration.h"

namespace quellora {

QString desktopEntryText(const QString &) { return {}; }
QString userDesktopEntryPath() { return {}; }
QString userMimePackagePath() { return {}; }
QString userAutostartEntryPath() { return {}; }
bool registerDesktopIntegration(QString *) { return false; }
bool unregisterDesktopIntegration(QString *) { return true; }
DesktopIntegrationStatus desktopIntegrationStatus() { return {}; }
bool setAutostart(bool, QString *) { return false; }

} // namespace quellora
