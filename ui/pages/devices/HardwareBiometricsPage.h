#pragma once

#include "core/devices/DeviceRecords.h"

#include "ui/pages/Page.h"

#include <QStringList>
#include <QTimer>

class QComboBox;
class QPushButton;
class QLabel;
class QLineEdit;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimeEdit;

namespace quellora {

// Where the manual registration dialog checks that a device answers: a host and TCP port for
// the network transports, else a device path (port 0).
struct ManualDeviceTarget {
    QString host;
    quint16 port = 0;
};
ManualDeviceTarget manualDeviceTarget(const QString &transport, const QString &endpoint);

// The roles a device can be given, as the role boxes list them.
const QStringList &deviceRoles();

// The school's peripherals: the device register with role assignment, test print and barcode
// test; the attendance terminal with its sync, a manual check-in and the punch log; learner
// enrolment on the terminal and the card that pairs phones and laptops with the LAN portal.
class HardwareBiometricsPage : public Page {
    Q_OBJECT

public:
    explicit HardwareBiometricsPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshHardwarePage(); }
    void selectTab(int tabIndex) override;

    void refreshDeviceTable();
    void refreshPunchLogTable();
    void refreshEnrollmentTable();

    // The page's main tabs, selected directly by the main window.
    QTabWidget *tabWidget() const { return tabs; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshHardwarePage();

    void onRunFullHardwareScan();
    void onAddManualHardwareDevice();
    void onAssignSelectedDeviceRole();
    void onTestBursarReceiptPrinter();
    void onSimulateBarcodeScan();
    void onSyncZkTecoTerminal();
    void onSimulateBiometricPunch();
    void onEnrollStudentBiometric();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildDevicesTab();
    QWidget *buildTerminalTab();
    QWidget *buildEnrolmentTab();
    QWidget *buildCompanionCard();
    void showDevices(const QList<HardwareDeviceRecord> &devices);
    void showEnrollments(const QList<BiometricEnrollmentRecord> &enrolments);

    QLabel *summaryBanner = nullptr;
    QTableWidget *deviceTable = nullptr;
    QComboBox *roleBox = nullptr;
    QComboBox *barcodeBox = nullptr;
    QLineEdit *terminalHostField = nullptr;
    QLineEdit *terminalPortField = nullptr;
    QComboBox *checkInBox = nullptr;
    QComboBox *verificationBox = nullptr;
    QTimeEdit *checkInTimeField = nullptr;
    QTableWidget *punchTable = nullptr;
    QTableWidget *enrollmentTable = nullptr;
    QComboBox *learnerBox = nullptr;
    QLineEdit *terminalPinField = nullptr;
    QLineEdit *cardField = nullptr;
    QLabel *portalQrLabel = nullptr;
    QLabel *portalAddressLabel = nullptr;
    QSplitter *enrollmentSplitter = nullptr;
    QTabWidget *tabs = nullptr;
    QPushButton *testPrintButton = nullptr;

    // A terminal sync processes thousands of punches in one call; the tables that show them
    // are read once after it, not once a punch.
    QTimer punchRefresh;
};

} // namespace quellora
