#include "ui/shell/SystemTray.h"

#include <QSystemTrayIcon>

namespace quellora {

namespace {

SystemTray *g_installed = nullptr;

} // namespace

SystemTray *SystemTray::instance() {
    static DesktopSystemTray desktop;
    return g_installed ? g_installed : &desktop;
}

void SystemTray::install(SystemTray *tray) {
    g_installed = tray;
}

bool DesktopSystemTray::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void DesktopSystemTray::showMessage(QSystemTrayIcon *icon, const QString &title, const QString &body,
                                    int ms) {
    if (icon) icon->showMessage(title, body, QSystemTrayIcon::Information, ms);
}

} // namespace quellora
