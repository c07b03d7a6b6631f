// The actions of the hardware page's header: the device scan and registering a device by hand.

#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "core/util/Clock.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "ui/pages/devices/HardwareBiometricsPage.h"
#include "ui/pages/devices/HardwareTabParts.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>

namespace quellora {

namespace {

// One row feeds both the combo box and the saved record: text is what the user reads, code is the
// item data stored as the device's transport, and category is copied into the record for the
// chosen code.
struct ManualTransport {
    const char *text;
    const char *code;
    const char *category;
    quint16 defaultPort;
};

// Built once on first use and returned by reference; the order of the rows is the order of the
// combo box.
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

// Decides both how an endpoint is parsed and how it is probed. The ZKTeco code is reached over TCP
// too but lacks the NETWORK_ prefix, so it is matched by its whole name.
bool isNetworkTransport(const QString &code) {
    return code.startsWith(QLatin1String("NETWORK_")) || code == QLatin1String("ZKTECO_TCP_4370");
}

} // namespace

// A serial or Bluetooth endpoint comes back whole with port 0, before any splitting, so a path is
// never cut at a colon.
ManualDeviceTarget manualDeviceTarget(const QString &transport, const QString &endpoint) {
    if (!isNetworkTransport(transport)) return {endpoint, 0};
    const QStringList parts = endpoint.split(QLatin1Char(':'));
    ManualDeviceTarget target;
    target.host = parts.isEmpty() ? QString() : parts.first().trimmed();
    bool ok = false;
    // With no colon in the endpoint, ok stays false and the transport's default port is used; text
    // that is not a number also leaves it false.
    const uint port = parts.size() > 1 ? parts.at(1).toUInt(&ok) : 0;
    // The range is checked on the wide value, before narrowing: 70000 would wrap to 4464 as a
    // quint16, but here it falls through to the default instead.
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
    // The register is read again even when nothing was found; if its tab is out of sight it is
    // only marked stale.
    refreshDeviceTable();
    Prompts::instance()->information(
        this, QStringLiteral("Device Scan Complete"),
        devices.isEmpty()
            ? QStringLiteral(
                  "No connected printers, barcode scanners, or attendance terminals were detected.")
            : QStringLiteral("Detected and updated %1 connected device(s).").arg(devices.size()));
}

// The save runs inside the form's own call, so its lambda can capture the fields and the record by
// reference; the record then outlives the form for the closing message.
void HardwareBiometricsPage::onAddManualHardwareDevice() {
    const FormDialog form = makeFormDialog(
        this, QStringLiteral("Register LAN, Serial, or Bluetooth Peripheral"), 480, 320, 400, 260);
    spaceFormOut(form);
    QLineEdit *label =
        makeFormLine(QStringLiteral("deviceLabel"),
                     QStringLiteral("e.g. Bursar Office Thermal POS / Main Gate Terminal"), form.dialog);
    auto *transport = new QComboBox(form.dialog);
    transport->setObjectName(QStringLiteral("deviceTransport"));
    for (const ManualTransport &t : manualTransports())
        transport->addItem(QString::fromUtf8(t.text), QString::fromLatin1(t.code));
    QLineEdit *endpoint =
        makeFormLine(QStringLiteral("deviceEndpoint"),
                     QStringLiteral("e.g. 192.168.1.90:9100 or /dev/ttyUSB0 or COM3"), form.dialog);
    auto *role = new QComboBox(form.dialog);
    role->setObjectName(QStringLiteral("deviceRole"));
    role->addItems(deviceRoles());
    form.form->addRow(QStringLiteral("Device Label *:"), label);
    form.form->addRow(QStringLiteral("Transport *:"), transport);
    form.form->addRow(QStringLiteral("IP:Port / Device Path *:"), endpoint);
    form.form->addRow(QStringLiteral("Role Assignment:"), role);
    addSaveCancel(form);

    // Checked and stored before the form closes, so that what was typed is still there to
    // correct when either is refused.
    HardwareDeviceRecord device;
    const bool saved = runFormDialog(form, [&] {
        const QString name = label->text().trimmed();
        const QString where = endpoint->text().trimmed();
        if (name.isEmpty() || where.isEmpty()) {
            Prompts::instance()->warning(form.dialog, QStringLiteral("Validation"),
                                         QStringLiteral("Device label and endpoint are required."));
            return false;
        }
        const QString code = transport->currentData().toString();
        const ManualDeviceTarget target = manualDeviceTarget(code, where);
        // The probe only chooses the status text; a device that does not answer is saved all the
        // same. Without a network, only an existing path under /dev/ counts as reachable, so COM3
        // is stored as "Configured (Offline)".
        const bool reachable = isNetworkTransport(code)
                                   ? tcpReachable(target.host, target.port, 350)
                                   : where.startsWith(QLatin1String("/dev/")) && QFileInfo::exists(where);
        // Started afresh on each attempt, so nothing from a refused save carries over into the
        // next one.
        device = HardwareDeviceRecord();
        // Built from transport and endpoint, not the label: the same pair under another label
        // gives the same uid, such as "MANUAL:SERIAL_COM:COM3".
        device.device_uid = QStringLiteral("MANUAL:%1:%2").arg(code, where);
        device.name = name;
        for (const ManualTransport &t : manualTransports())
            if (code == QLatin1String(t.code)) device.category = QLatin1String(t.category);
        device.transport = code;
        // Kept as typed after trimming; a default port filled in for the probe is not written
        // back.
        device.endpoint = where;
        device.vendor_product_id = QStringLiteral("MANUAL");
        device.role_assignment = role->currentText();
        device.status = reachable ? QStringLiteral("Online") : QStringLiteral("Configured (Offline)");
        device.last_seen = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QString error;
        if (!DatabaseManager::instance()->saveHardwareDevice(device, &error)) {
            Prompts::instance()->warning(form.dialog, QStringLiteral("Save Failed"), error);
            return false;
        }
        return true;
    });
    if (!saved) return;
    refreshDeviceTable();
    // The three values are filled in one pass, so a label containing "%2" is shown as typed.
    Prompts::instance()->information(
        this, QStringLiteral("Device Registered"),
        QStringLiteral("Saved '%1' (%2) — Status: %3.").arg(device.name, device.endpoint, device.status));
}

} // namespace quellora
