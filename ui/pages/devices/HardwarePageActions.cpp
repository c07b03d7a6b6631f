// The hardware page's actions: the device scan, registering a device by hand, the default role,
// the test print, the barcode test, the terminal sync, the manual check-in and enrolment.

#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "core/devices/DeviceStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "ui/pages/devices/HardwareBiometricsPage.h"
#include "ui/widgets/CounterReceipt.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimeEdit>
#include <QUrl>

namespace quellora {

namespace {

struct ManualTransport {
    const char *text;
    const char *code;
    const char *category;
    quint16 defaultPort;
};

const QList<ManualTransport> &manualTransports() {
    static const QList<ManualTransport> table = {
        {"LAN Thermal POS (TCP :9100)", "NETWORK_RAW_9100", "RECEIPT_PRINTER", 9100},
        {"LAN ZKTeco Terminal (TCP :4370)", "ZKTECO_TCP_4370", "ZKTECO_TERMINAL", 4370},
        {"LAN IPP / CUPS Printer (TCP :631)", "NETWORK_IPP_631", "REPORT_PRINTER", 631},
        {"Serial / COM Port (/dev/ttyUSB0, COM3)", "SERIAL_COM", "RECEIPT_PRINTER", 0},
        {"Bluetooth POS (/dev/rfcomm0)", "BLUETOOTH_SPP", "RECEIPT_PRINTER", 0},
    };
    return table;
}

bool isNetworkTransport(const QString &code) {
    return code.startsWith(QLatin1String("NETWORK_")) || code == QLatin1String("ZKTECO_TCP_4370");
}

} // namespace

const QStringList &deviceRoles() {
    static const QStringList roles = {QStringLiteral("BURSAR_POS"), QStringLiteral("ATTENDANCE_GATE"),
                                      QStringLiteral("ID_CARD_PRESS"), QStringLiteral("GENERAL_OFFICE")};
    return roles;
}

ManualDeviceTarget manualDeviceTarget(const QString &transport, const QString &endpoint) {
    if (!isNetworkTransport(transport)) return {endpoint, 0};
    const QStringList parts = endpoint.split(QLatin1Char(':'));
    ManualDeviceTarget target;
    target.host = parts.isEmpty() ? QString() : parts.first().trimmed();
    bool ok = false;
    const uint port = parts.size() > 1 ? parts.at(1).toUInt(&ok) : 0;
    if (ok && port >= 1 && port <= 65535) {
        target.port = quint16(port);
    } else {
        target.port = transport == QLatin1String("ZKTECO_TCP_4370")   ? 4370
                      : transport == QLatin1String("NETWORK_IPP_631") ? 631
                                                                      : 9100;
    }
    return target;
}

void HardwareBiometricsPage::onRunFullHardwareScan() {
    QPointer<HardwareBiometricsPage> self(this);
    const QList<HardwareDeviceRecord> devices = HardwareDiscoveryManager::instance()->scanHardware(true);
    // The network probe waits in loops that still run timers; the window may be gone.
    if (!self) return;
    refreshDeviceTable();
    Prompts::instance()->information(
        this, QStringLiteral("Device Scan Complete"),
        devices.isEmpty()
            ? QStringLiteral(
                  "No connected printers, barcode scanners, or attendance terminals were detected.")
            : QStringLiteral("Detected and updated %1 connected device(s).").arg(devices.size()));
}

void HardwareBiometricsPage::onAddManualHardwareDevice() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Register LAN, Serial, or Bluetooth Peripheral"));
    fitWindowToScreen(&dialog, 480, 320, 400, 260);
    auto *form = new QFormLayout(&dialog);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(10);
    auto *label = new QLineEdit(&dialog);
    label->setObjectName(QStringLiteral("deviceLabel"));
    label->setPlaceholderText(QStringLiteral("e.g. Bursar Office Thermal POS / Main Gate Terminal"));
    auto *transport = new QComboBox(&dialog);
    transport->setObjectName(QStringLiteral("deviceTransport"));
    for (const ManualTransport &t : manualTransports())
        transport->addItem(QString::fromUtf8(t.text), QString::fromLatin1(t.code));
    auto *endpoint = new QLineEdit(&dialog);
    endpoint->setObjectName(QStringLiteral("deviceEndpoint"));
    endpoint->setPlaceholderText(QStringLiteral("e.g. 192.168.1.90:9100 or /dev/ttyUSB0 or COM3"));
    auto *role = new QComboBox(&dialog);
    role->setObjectName(QStringLiteral("deviceRole"));
    role->addItems(deviceRoles());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    form->addRow(QStringLiteral("Device Label *:"), label);
    form->addRow(QStringLiteral("Transport *:"), transport);
    form->addRow(QStringLiteral("IP:Port / Device Path *:"), endpoint);
    form->addRow(QStringLiteral("Role Assignment:"), role);
    form->addRow(buttons);
    // Checked before the dialog closes, so that what was typed is still there to correct.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (label->text().trimmed().isEmpty() || endpoint->text().trimmed().isEmpty()) {
            Prompts::instance()->warning(&dialog, QStringLiteral("Validation"),
                                         QStringLiteral("Device label and endpoint are required."));
            return;
        }
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (Prompts::instance()->exec(&dialog) != QDialog::Accepted) return;

    const QString name = label->text().trimmed();
    const QString where = endpoint->text().trimmed();
    const QString code = transport->currentData().toString();
    const ManualDeviceTarget target = manualDeviceTarget(code, where);
    const bool reachable = isNetworkTransport(code)
                               ? tcpReachable(target.host, target.port, 350)
                               : where.startsWith(QLatin1String("/dev/")) && QFileInfo::exists(where);

    HardwareDeviceRecord device;
    device.device_uid = QStringLiteral("MANUAL:%1:%2").arg(code, where);
    device.name = name;
    for (const ManualTransport &t : manualTransports())
        if (code == QLatin1String(t.code)) device.category = QLatin1String(t.category);
    device.transport = code;
    device.endpoint = where;
    device.vendor_product_id = QStringLiteral("MANUAL");
    device.role_assignment = role->currentText();
    device.status = reachable ? QStringLiteral("Online") : QStringLiteral("Configured (Offline)");
    device.last_seen = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    DatabaseManager::instance()->saveHardwareDevice(device);
    refreshDeviceTable();
    Prompts::instance()->information(
        this, QStringLiteral("Device Registered"),
        QStringLiteral("Saved '%1' (%2) — Status: %3.").arg(name, where, device.status));
}

void HardwareBiometricsPage::onAssignSelectedDeviceRole() {
    const int row = deviceTable->currentRow();
    QTableWidgetItem *cell = row >= 0 ? deviceTable->item(row, 0) : nullptr;
    if (!cell) {
        Prompts::instance()->warning(this, QStringLiteral("Select Device"),
                                     QStringLiteral("Please select a device row first."));
        return;
    }
    DatabaseManager::instance()->assignDeviceRole(cell->data(Qt::UserRole).toString(), roleBox->currentText(),
                                                  true);
    refreshDeviceTable();
}

void HardwareBiometricsPage::onTestBursarReceiptPrinter() {
    DatabaseManager *database = DatabaseManager::instance();
    // The first learner by admission number, read whole only once it is known: the register
    // with every balance is more than one sample needs.
    const QList<LearnerCode> learners = database->devices().fetchLearnerCodes();
    const QList<FeeTransactionRecord> payments =
        database->fetchFeeTransactions(QString(), QStringLiteral("PAYMENT"));
    const StudentRecord learner =
        learners.isEmpty() ? StudentRecord() : database->fetchStudentById(learners.first().id);
    if (learner.id <= 0 || payments.isEmpty()) {
        Prompts::instance()->information(
            this, QStringLiteral("Sample Receipt"),
            QStringLiteral("Record at least one learner fee payment first to test receipt printing."));
        return;
    }
    const std::optional<CounterReceipt> printed = printCounterReceipt(
        this, {testPrintButton}, payments.first(), learner, QStringLiteral("Receipt_Test_%1.pdf"));
    if (!printed) return;
    if (printed->pdfWritten) QDesktopServices::openUrl(QUrl::fromLocalFile(printed->pdfPath));
    Prompts::instance()->information(
        this, QStringLiteral("Test Receipt Printed"),
        QStringLiteral("%1\n\nReceipt PDF opened: %2").arg(printed->message, printed->pdfPath));
}

void HardwareBiometricsPage::onSimulateBarcodeScan() {
    const QString value = barcodeBox->currentText().trimmed();
    if (value.isEmpty()) {
        Prompts::instance()->information(this, QStringLiteral("Barcode / QR Test"),
                                         QStringLiteral("Enter a barcode or QR value to look up."));
        return;
    }
    const QString description = BarcodeScannerService::instance()->processScan(value, true);
    refreshPunchLogTable();
    Prompts::instance()->information(this, QStringLiteral("Barcode / QR Scan Result"), description);
}

void HardwareBiometricsPage::onSyncZkTecoTerminal() {
    const QString host = terminalHostField->text().trimmed();
    if (host.isEmpty()) {
        Prompts::instance()->information(
            this, QStringLiteral("Attendance Terminal"),
            QStringLiteral("Enter the IP address or hostname of your attendance terminal first."));
        return;
    }
    bool ok = false;
    const uint typed = terminalPortField->text().toUInt(&ok);
    const quint16 port = ok && typed >= 1 && typed <= 65535 ? quint16(typed) : quint16(4370);
    DatabaseManager *database = DatabaseManager::instance();
    database->setSetting(QStringLiteral("biometric_terminal_host"), host);
    database->setSetting(QStringLiteral("biometric_terminal_port"), QString::number(port));
    QString message;
    BiometricDeviceManager::instance()->syncAttendanceTerminal(host, port, &message);
    // The sync's punches asked for a refresh each; this one serves them all.
    punchRefresh.stop();
    refreshPunchLogTable();
    refreshEnrollmentTable();
    Prompts::instance()->information(this, QStringLiteral("Attendance Terminal Sync"), message);
}

void HardwareBiometricsPage::onSimulateBiometricPunch() {
    const QString userId = checkInBox->currentText().trimmed();
    if (userId.isEmpty()) {
        Prompts::instance()->information(
            this, QStringLiteral("Record Check-In"),
            QStringLiteral("Enter a terminal PIN, card number, or admission number."));
        return;
    }
    const QDateTime when(Clock::currentDate(),
                         QTime(checkInTimeField->time().hour(), checkInTimeField->time().minute()));
    const QString endpoint =
        QStringLiteral("%1:%2").arg(terminalHostField->text().trimmed(), terminalPortField->text().trimmed());
    const BiometricPunchLogRecord record = BiometricDeviceManager::instance()->processBiometricPunch(
        QStringLiteral("Attendance Terminal"), endpoint, userId, verificationBox->currentText(), when,
        QString());
    punchRefresh.stop();
    refreshPunchLogTable();
    refreshEnrollmentTable();
    Prompts::instance()->information(
        this, QStringLiteral("Check-In Recorded"),
        QStringLiteral("Learner: %1 (%2)\nMatch Method: %3 (%4%)\nAction: %5\nNotes: %6")
            .arg(record.mapped_name, record.mapped_code, record.match_strategy)
            .arg(record.confidence_pct)
            .arg(record.attendance_action, record.notes));
}

void HardwareBiometricsPage::onEnrollStudentBiometric() {
    const int learnerId = learnerBox->currentData(Qt::UserRole).toInt();
    if (learnerId <= 0) return;
    DatabaseManager *database = DatabaseManager::instance();
    const StudentRecord learner = database->fetchStudentById(learnerId);
    if (learner.id <= 0) return;

    BiometricEnrollmentRecord enrolment;
    enrolment.person_type = QStringLiteral("STUDENT");
    enrolment.person_id = learner.id;
    enrolment.person_code = learner.admission_no;
    enrolment.person_name = learner.full_name;
    enrolment.device_user_id = terminalPinField->text().trimmed();
    if (enrolment.device_user_id.isEmpty()) enrolment.device_user_id = QString::number(learner.id + 1000);
    enrolment.card_uid = cardField->text().trimmed();
    if (enrolment.card_uid.isEmpty()) enrolment.card_uid = QStringLiteral("CARD-%1").arg(learner.id + 9000);
    enrolment.finger_index = 6;
    enrolment.template_hash = QStringLiteral("FP-%1").arg(learner.id, 4, 10, QLatin1Char('0'));
    QString error;
    if (!database->saveBiometricEnrollment(enrolment, &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Enrollment Failed"), error);
        return;
    }
    terminalPinField->clear();
    cardField->clear();
    refreshEnrollmentTable();
    Prompts::instance()->information(
        this, QStringLiteral("Biometric Enrollment Saved"),
        QStringLiteral("Enrolled %1 (%2) -> PIN %3 / Card %4.")
            .arg(learner.full_name, learner.admission_no, enrolment.device_user_id, enrolment.card_uid));
}

} // namespace quellora
