#pragma once

#include <QString>

class QSystemTrayIcon;

namespace quellora {

// The desktop's system tray behind one process-wide seam: whether the desktop offers a tray,
// and the pop-up messages shown from the tray icon. Tests stand in for a tray the offscreen
// platform lacks and read what would have popped up.
class SystemTray {
public:
    virtual ~SystemTray() = default;

    // The installed tray, else the desktop's.
    static SystemTray *instance();
    // Replaces the tray for the whole process (not owned); nullptr brings back the desktop's.
    static void install(SystemTray *tray);

    virtual bool isAvailable() const = 0;
    // An information message from the icon, shown for the given milliseconds.
    virtual void showMessage(QSystemTrayIcon *icon, const QString &title, const QString &body, int ms) = 0;
};

class DesktopSystemTray : public SystemTray {
public:
    bool isAvailable() const override;
    void showMessage(QSystemTrayIcon *icon, const QString &title, const QString &body, int ms) override;
};

} // namespace quellora
