#pragma once

#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"

#include <QString>
#include <QTimer>

namespace quellora {

class AttendanceTerminalTab;
class BiometricEnrolmentTab;
class DeviceRegisterTab;

// Where the manual registration dialog checks that a device answers: a host and TCP port for
// the network transports, else a device path (port 0).
struct ManualDeviceTarget {
    QString host;
    quint16 port = 0;
};
ManualDeviceTarget manualDeviceTarget(const QString &transport, const QString &endpoint);

// The school's peripherals: the device register with role assignment, test print and barcode
// test; the attendance terminal with its sync, a manual check-in and the punch log; learner
// enrolment on the terminal and the card that pairs phones and laptops with the LAN portal.
// Each is a tab of its own; the page holds the frame, the actions of its header and what keeps
// the punch log and the enrolments current while punches arrive.
class HardwareBiometricsPage : public Page {
    Q_OBJECT

public:
    explicit HardwareBiometricsPage(QWidget *parent = nullptr,
                                    FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshHardwarePage(); }
    void selectTab(int tabIndex) override;

    // The page's main tabs, selected directly by the main window.
    PageTabs *tabWidget() const { return m_tabs; }
    DeviceRegisterTab *deviceTab() const { return m_deviceTab; }
    AttendanceTerminalTab *terminalTab() const { return m_terminalTab; }
    BiometricEnrolmentTab *enrolmentTab() const { return m_enrolmentTab; }

public slots:
    // Reads the tab on screen; the others read when next shown. The main window calls it each
    // time the page is shown.
    void refreshHardwarePage();

    void onRunFullHardwareScan();
    void onAddManualHardwareDevice();

private:
    void refreshDeviceTable();
    void showPunches();

    PageTabs *m_tabs = nullptr;
    DeviceRegisterTab *m_deviceTab = nullptr;
    AttendanceTerminalTab *m_terminalTab = nullptr;
    BiometricEnrolmentTab *m_enrolmentTab = nullptr;

    // A terminal sync processes thousands of punches in one call; the tables that show them
    // are read once after it, not once a punch.
    QTimer m_punchRefresh;
};

} // namespace quellora
