/*
 * Finds printers, serial ports, USB devices, cameras, fingerprint sensors and Bluetooth adapters
 * and turns each into a HardwareDeviceRecord. probeHardware only collects; registerScanned saves
 * the records, reads the register back and announces the count, and scanHardware does both in
 * turn. The bus scans append to one shared list, and several of them check it for the uid before
 * adding. System paths go through hardwareSources(), so the scan follows whatever root that gives.
 * USB and serial devices are sorted into categories by classifyUsbDevice, which works from vendor
 * id, label and interface class.
 */
#include "devices/discovery/HardwareDiscoveryManager.h"

#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "devices/discovery/HardwareSources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <initializer_list>

namespace quellora {

namespace {

// Attribute files are a few bytes; anything longer is not one.
constexpr qint64 kMaxAttributeBytes = 64 * 1024;

QString scanTimestamp() {
    return Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Looks for the words anywhere in the text and minds case, so callers change the text to the case
// of their word list first.
bool containsAny(const QString &text, std::initializer_list<const char *> words) {
    for (const char *word : words)
        if (text.contains(QLatin1String(word))) return true;
    return false;
}

// Compares whole strings, unlike containsAny: a vendor id must equal an entry, and an empty id
// matches none of the listed ones.
bool isAnyOf(const QString &text, std::initializer_list<const char *> words) {
    for (const char *word : words)
        if (text == QLatin1String(word)) return true;
    return false;
}

// The bytes of a regular attribute file, at most the cap: a FIFO or a folder where a file
// should be would otherwise block the scan or read as nonsense.
bool readAttribute(const QString &path, QByteArray *bytes) {
    // The type is checked before the open, because opening a FIFO that has no writer would hang.
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    *bytes = file.read(kMaxAttributeBytes);
    return true;
}

// Entries of a folder under the system root, sorted as a person reads them; none when the
// folder is missing or unreadable.
QStringList listEntries(const QString &absolute, const QStringList &patterns, QDir::Filters filters,
                        bool requireExisting = true) {
    // The folder is given as an absolute system path and mapped by the hardware sources; callers
    // map the same path again themselves when they read files inside it.
    const QDir dir(hardwareSources().path(absolute));
    if (requireExisting && !dir.exists()) return {};
    return dir.entryList(patterns, filters | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// Pads to four lower-case digits, so 0x4B8 becomes "04b8", the form in which classifyUsbDevice
// lists its vendor ids.
QString hex4(quint16 value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

// Takes lower-case digits only, so the caller must lower the text first.
bool isUsbId(const QString &id) {
    if (id.size() != 4) return false;
    for (const QChar c : id)
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))) return false;
    return true;
}

HardwareDeviceRecord device(const QString &uid, const QString &name, const QString &category,
                            const QString &transport, const QString &endpoint, const QString &vendorProduct,
                            const QString &role, bool isDefault, const QString &status,
                            const QString &timestamp) {
    HardwareDeviceRecord record;
    record.device_uid = uid;
    record.name = name;
    record.category = category;
    record.transport = transport;
    record.endpoint = endpoint;
    record.vendor_product_id = vendorProduct;
    record.role_assignment = role;
    record.is_default = isDefault;
    record.status = status;
    record.last_seen = timestamp;
    return record;
}

// The uid is the key against listing a device twice; the search is linear, which is enough for the
// few devices of one computer.
bool holdsUid(const QList<HardwareDeviceRecord> &devices, const QString &uid) {
    for (const HardwareDeviceRecord &d : devices)
        if (d.device_uid == uid) return true;
    return false;
}

// Lists the serial ports the system reports, including those without a USB id, which keep a
// general category.
void appendSerialPorts(QList<HardwareDeviceRecord> &devices, const QString &timestamp) {
    const QList<SerialPortEntry> ports = hardwareSources().serialPorts();
    for (const SerialPortEntry &port : ports) {
        const QString label = QString(port.manufacturer + QLatin1Char(' ') + port.description).trimmed();
        // A bare ttyS port, with neither vendor id nor label, is listed only when its number is 0
        // or 1, so ttyS4 is left out. A suffix that is not a number counts as 0 and the port
        // stays.
        if (!port.hasVendorId && label.isEmpty() && port.portName.startsWith(QLatin1String("ttyS"))) {
            bool ok = false;
            const int number = port.portName.mid(4).toInt(&ok);
            if ((ok ? number : 0) > 1) continue;
        }
        const QString vendor = port.hasVendorId ? hex4(port.vendorId) : QString();
        const QString product = port.hasProductId ? hex4(port.productId) : QString();
        // These defaults hold when classifyUsbDevice recognises nothing: it leaves both values
        // alone and returns false, and the port is listed all the same.
        QString category = QStringLiteral("SERIAL_BRIDGE");
        QString role = QStringLiteral("BURSAR_POS");
        // No interface class is known for a serial port, so the empty text keeps the rule for
        // class "ff" from applying.
        classifyUsbDevice(vendor, label, QString(), category, role);
        devices << device(QStringLiteral("SERIAL:%1").arg(port.portName),
                          label.isEmpty() ? QStringLiteral("Serial Peripheral (%1)").arg(port.portName)
                                          : QStringLiteral("%1 (%2)").arg(label, port.portName),
                          category, QStringLiteral("SERIAL_COM"),
                          port.systemLocation.isEmpty() ? port.portName : port.systemLocation,
                          !vendor.isEmpty() && !product.isEmpty() ? vendor + QLatin1Char(':') + product
                                                                  : QStringLiteral("RS232-UART"),
                          role, false, QStringLiteral("Online"), timestamp);
    }
}

// Each lp node becomes a receipt printer without further checks. The System filter is needed
// because these nodes are character devices, which QDir::Files alone leaves out.
void appendUsbLinePrinters(QList<HardwareDeviceRecord> &devices, const QString &timestamp) {
    const QStringList entries =
        listEntries(QStringLiteral("/dev/usb"), {QStringLiteral("lp*")}, QDir::Files | QDir::System);
    for (const QString &entry : entries)
        devices << device(QStringLiteral("USB_LP:%1").arg(entry),
                          QStringLiteral("USB Direct Receipt/Label Printer (/dev/usb/%1)").arg(entry),
                          QStringLiteral("RECEIPT_PRINTER"), QStringLiteral("USB_DIRECT"),
                          QStringLiteral("/dev/usb/%1").arg(entry), QString(), QStringLiteral("BURSAR_POS"),
                          false, QStringLiteral("Online"), timestamp);
}

void appendUsbDevices(QList<HardwareDeviceRecord> &devices, const QString &timestamp) {
    const QString base = hardwareSources().path(QStringLiteral("/sys/bus/usb/devices"));
    const QStringList entries = listEntries(QStringLiteral("/sys/bus/usb/devices"), {}, QDir::Dirs);
    for (const QString &entry : entries) {
        // Names with a colon, such as "1-2:1.0", are interfaces of a device that has an entry of
        // its own ("1-2").
        if (entry.contains(QLatin1Char(':'))) continue;
        const QString folder = base + QLatin1Char('/') + entry;
        QByteArray vendorBytes;
        QByteArray productBytes;
        if (!readAttribute(folder + QStringLiteral("/idVendor"), &vendorBytes) ||
            !readAttribute(folder + QStringLiteral("/idProduct"), &productBytes))
            continue;
        // The files end in a line feed and may use capitals; trimming and lowering come before the
        // strict test below and the comparison with the vendor lists.
        const QString vendor = QString::fromLatin1(vendorBytes).trimmed().toLower();
        const QString product = QString::fromLatin1(productBytes).trimmed().toLower();
        // A damaged id file would give the device a uid nobody can match again.
        if (!isUsbId(vendor) || !isUsbId(product)) continue;
        // This is the vendor id Linux gives its own root hubs, which are not devices anyone
        // plugged in.
        if (vendor == QLatin1String("1d6b")) continue;
        const QString label = QString(readSysfsText(folder + QStringLiteral("/manufacturer")) +
                                      QLatin1Char(' ') + readSysfsText(folder + QStringLiteral("/product")))
                                  .trimmed();
        // Reads the class of the first interface in configuration 1: for entry "1-2" that is the
        // file 1-2/1-2:1.0/bInterfaceClass. When it is missing or empty, the class of the device
        // as a whole is used.
        QString interfaceClass =
            readSysfsText(folder + QStringLiteral("/%1:1.0/bInterfaceClass").arg(entry)).toLower();
        if (interfaceClass.isEmpty())
            interfaceClass = readSysfsText(folder + QStringLiteral("/bDeviceClass")).toLower();
        QString category;
        QString role;
        // Unlike a serial port, a USB device that fits no category is not listed, which keeps
        // hubs, keyboards and the like out unless a rule matches them.
        if (!classifyUsbDevice(vendor, label, interfaceClass, category, role)) continue;
        // The uid ends in the bus entry, so two devices of the same model stay apart. The price is
        // that a device moved to another socket gets a new uid.
        devices << device(
            QStringLiteral("USB_SYS:%1:%2:%3").arg(vendor, product, entry),
            label.isEmpty() ? QStringLiteral("USB Device %1:%2").arg(vendor, product) : label, category,
            QStringLiteral("USB_DIRECT"), QStringLiteral("usb://%1/%2:%3").arg(entry, vendor, product),
            vendor + QLatin1Char(':') + product, role, false, QStringLiteral("Online"), timestamp);
    }
}

} // namespace

HardwareDiscoveryManager *HardwareDiscoveryManager::instance() {
    // Made on the first call and never deleted, so it stays usable while other static objects are
    // torn down. The thread that makes the first call becomes the one the manager belongs to,
    // which registerScanned checks.
    static HardwareDiscoveryManager *manager = new HardwareDiscoveryManager;
    return manager;
}

bool demoHardwareEnabled() {
    // Only the presence of the variable counts; its value is not looked at, so setting it to "0"
    // also turns the demo on.
    return qEnvironmentVariableIsSet("QUELLORA_DEMO_HARDWARE");
}

// Probing and registering in one call, for callers that need no split between the slow probe and
// the database work.
QList<HardwareDeviceRecord> HardwareDiscoveryManager::scanHardware(bool includeNetwork) {
    return registerScanned(probeHardware(includeNetwork));
}

// Touches no database, so a result can be looked at before anything is stored. The network is
// searched only if the caller asks for it and the manager also allows it.
QList<HardwareDeviceRecord> HardwareDiscoveryManager::probeHardware(bool includeNetwork) {
    QList<HardwareDeviceRecord> found = scanOsPrinters();
    found += scanLocalBuses();
    if (includeNetwork && m_networkProbeAllowed) found += probeLanDevices({});
    return found;
}

// Saves first and reads back afterwards, so the list returned is the register's and may differ
// from what was found. On another thread the signal is queued to the manager's thread, with the
// count copied into the call, since the local list is gone by the time it runs.
QList<HardwareDeviceRecord>
HardwareDiscoveryManager::registerScanned(const QList<HardwareDeviceRecord> &found) {
    DatabaseManager *database = DatabaseManager::instance();
    for (const HardwareDeviceRecord &record : std::as_const(found))
        database->saveHardwareDevice(record);
    // A register that could not be read after the scan reports the devices the scan found.
    const Fetched<QList<HardwareDeviceRecord>> registered = database->fetchHardwareDevices(QString());
    const QList<HardwareDeviceRecord> devices = registered.ok() ? registered.value() : found;
    // Told on the manager's own thread, where the pages that listen live.
    if (QThread::currentThread() == thread())
        emit hardwareScanCompleted(int(devices.size()));
    else
        QMetaObject::invokeMethod(
            this, [this, count = int(devices.size())] { emit hardwareScanCompleted(count); },
            Qt::QueuedConnection);
    return devices;
}

QList<HardwareDeviceRecord> HardwareDiscoveryManager::scanOsPrinters() {
    const QString timestamp = scanTimestamp();
    QList<HardwareDeviceRecord> devices;
    const QList<PrintQueueInfo> queues = hardwareSources().printQueues();
    for (const PrintQueueInfo &queue : queues) {
        // Name, model and description are joined and lowered, so a keyword counts in whichever of
        // them it stands.
        const QString signature =
            (queue.name + QLatin1Char(' ') + queue.makeAndModel + QLatin1Char(' ') + queue.description)
                .toLower();
        QString category = QStringLiteral("REPORT_PRINTER");
        QString role = QStringLiteral("GENERAL_OFFICE");
        // The receipt words are tested before the card words, so a queue described as "thermal
        // card" becomes a receipt printer. A queue that matches neither list stays an office
        // report printer.
        if (containsAny(signature, {"tm-t", "tsp", "pos", "receipt", "thermal", "80mm", "58mm", "xprinter",
                                    "bixolon"})) {
            category = QStringLiteral("RECEIPT_PRINTER");
            role = QStringLiteral("BURSAR_POS");
        } else if (containsAny(signature, {"zebra", "zxp", "zc100", "zc300", "evolis", "primacy", "fargo",
                                           "magicard", "card"})) {
            category = QStringLiteral("CARD_PRINTER");
            role = QStringLiteral("ID_CARD_PRESS");
        }
        // The uid rests on the queue's name alone, so renaming a queue makes it a new device,
        // while a changed model or location updates the same one.
        devices << device(
            QStringLiteral("OS_PRINTER:%1").arg(queue.name),
            queue.makeAndModel.isEmpty() ? queue.name
                                         : QStringLiteral("%1 (%2)").arg(queue.name, queue.makeAndModel),
            category, QStringLiteral("OS_SPOOLER"),
            queue.location.isEmpty() ? QStringLiteral("Spooler://%1").arg(queue.name) : queue.location,
            QString(), role, queue.isDefault,
            queue.inError ? QStringLiteral("Error") : QStringLiteral("Online"), timestamp);
    }
    const bool noQueues = queues.isEmpty();
    // This entry and the card press below are added on every scan, whatever queues exist, so both
    // roles have a default target even on a computer with no printer.
    devices << device(QStringLiteral("VIRTUAL:BURSAR_ESCPOS_80MM"),
                      QStringLiteral("Receipt Counter Printer (80mm Thermal / PDF)"),
                      QStringLiteral("RECEIPT_PRINTER"), QStringLiteral("OS_SPOOLER"),
                      QStringLiteral("80mm Counter Printer Queue"), QString(), QStringLiteral("BURSAR_POS"),
                      true, QStringLiteral("Ready"), timestamp);
    devices << device(QStringLiteral("VIRTUAL:CR80_CARD_PRESS"),
                      QStringLiteral("CR-80 Student & Staff ID Card Printer Queue"),
                      QStringLiteral("CARD_PRINTER"), QStringLiteral("OS_SPOOLER"),
                      QStringLiteral("CR-80 Card Print Queue"), QString(), QStringLiteral("ID_CARD_PRESS"),
                      true, QStringLiteral("Ready"), timestamp);
    // The A4 entry is added only when the system has no print queue at all, since any real queue
    // can take the office documents.
    if (noQueues)
        devices << device(QStringLiteral("VIRTUAL:VECTOR_1200DPI_A4"),
                          QStringLiteral("Standard A4 PDF & Document Printer"),
                          QStringLiteral("REPORT_PRINTER"), QStringLiteral("OS_SPOOLER"),
                          QStringLiteral("System A4 Print / PDF Export"), QString(),
                          QStringLiteral("GENERAL_OFFICE"), true, QStringLiteral("Ready"), timestamp);
    return devices;
}

QList<HardwareDeviceRecord> HardwareDiscoveryManager::scanLocalBuses() {
    const QString timestamp = scanTimestamp();
    QList<HardwareDeviceRecord> devices;
    appendSerialPorts(devices, timestamp);
    appendUsbLinePrinters(devices, timestamp);
    appendUsbDevices(devices, timestamp);
    // Runs on the same list after the port and USB scans, so that its uid checks and the search
    // for a reader below see what was found before.
    scanSysfsPeripherals(devices, timestamp);
    // A scanner that types like a keyboard cannot be told from one by these scans, so this entry
    // is listed whether or not one is plugged in.
    devices << device(QStringLiteral("USB_HID:BARCODE_QR_WEDGE"),
                      QStringLiteral("USB Barcode & QR Code Scanner"), QStringLiteral("BARCODE_SCANNER"),
                      QStringLiteral("USB_HID"), QStringLiteral("USB Keyboard Scanner Ready"),
                      QStringLiteral("USB-SCANNER"), QStringLiteral("BURSAR_POS"), true,
                      QStringLiteral("Ready"), timestamp);
    // The demo reader steps in only when no fingerprint scanner was found. Built-in sensors count
    // too, because the scan of them has already run.
    if (demoHardwareEnabled()) {
        bool haveReader = false;
        for (const HardwareDeviceRecord &d : std::as_const(devices))
            haveReader = haveReader || d.category == QLatin1String("FINGERPRINT_SCANNER");
        if (!haveReader)
            devices << device(QStringLiteral("USB_BIO:ZK4500_OPTICAL"),
                              QStringLiteral("USB Fingerprint Reader (Demo Mode)"),
                              QStringLiteral("FINGERPRINT_SCANNER"), QStringLiteral("USB_DIRECT"),
                              QStringLiteral("usb://demo-scanner"), QStringLiteral("1b55:8500"),
                              QStringLiteral("ATTENDANCE_GATE"), true, QStringLiteral("Ready"), timestamp);
    }
    return devices;
}

// Each block walks one system folder and appends what it finds; a folder that is missing gives an
// empty list, so that block adds nothing. The list passed in may already hold devices, and an
// entry whose uid is in it is skipped.
void scanSysfsPeripherals(QList<HardwareDeviceRecord> &devices, const QString &timestamp) {
    const HardwareSources &sources = hardwareSources();
    const QString online = QStringLiteral("Online");

    const QString video = sources.path(QStringLiteral("/sys/class/video4linux"));
    const QStringList cameras = listEntries(QStringLiteral("/sys/class/video4linux"),
                                            {QStringLiteral("video*")}, QDir::Dirs | QDir::System);
    for (const QString &entry : cameras) {
        const QString folder = video + QLatin1Char('/') + entry;
        const QString index = readSysfsText(folder + QStringLiteral("/index"));
        // One camera can own several video nodes, and only the one with index 0 is listed. A node
        // without an index file is kept, since nothing tells it apart.
        if (!index.isEmpty() && index != QLatin1String("0")) continue;
        const QString cameraName = readSysfsText(folder + QStringLiteral("/name"));
        const QString deviceFile = QStringLiteral("/dev/%1").arg(entry);
        // Whether the camera is built in is guessed from words in its name. The guess changes only
        // the transport and the product id; the category and role stay the same.
        const bool builtIn = containsAny(cameraName.toLower(), {"integrated", "built", "laptop", "hp ",
                                                                "chicony", "bison", "webcam", "facetime"});
        const QString uid = QStringLiteral("V4L2:%1").arg(entry);
        if (holdsUid(devices, uid)) continue;
        devices << device(uid,
                          cameraName.isEmpty() ? QStringLiteral("PC Camera / QR Scanner (%1)").arg(deviceFile)
                                               : QStringLiteral("%1 (%2)").arg(cameraName, deviceFile),
                          QStringLiteral("CAMERA_SCANNER"),
                          builtIn ? QStringLiteral("INBUILT_PC_CAMERA") : QStringLiteral("USB_V4L2_CAMERA"),
                          deviceFile, builtIn ? QStringLiteral("PC-CAM") : QStringLiteral("V4L2-CAM"),
                          QStringLiteral("ATTENDANCE_GATE"), false, online, timestamp);
    }

    const QString spi = sources.path(QStringLiteral("/sys/bus/spi/devices"));
    // Only the modalias text can identify an SPI device here, so entries without a known sensor
    // name in it are passed over inside addInbuiltFingerprintSensor.
    for (const QString &entry :
         listEntries(QStringLiteral("/sys/bus/spi/devices"), {}, QDir::Dirs | QDir::System))
        addInbuiltFingerprintSensor(
            devices, QStringLiteral("SPI"), entry,
            readSysfsText(spi + QLatin1Char('/') + entry + QStringLiteral("/modalias")), timestamp);

    const QString acpi = sources.path(QStringLiteral("/sys/bus/acpi/devices"));
    for (const QString &entry :
         listEntries(QStringLiteral("/sys/bus/acpi/devices"), {}, QDir::Dirs | QDir::System)) {
        const QString folder = acpi + QLatin1Char('/') + entry;
        // The hardware id and the ACPI path are joined by a space, so a sensor name in either one
        // is enough and no match can run across the two.
        addInbuiltFingerprintSensor(devices, QStringLiteral("ACPI"), entry,
                                    readSysfsText(folder + QStringLiteral("/hid")) + QLatin1Char(' ') +
                                        readSysfsText(folder + QStringLiteral("/path")),
                                    timestamp);
    }

    // The existence check is switched off for this folder; entryList gives an empty list for a
    // missing one anyway. The System filter lets the rfcomm device nodes through.
    for (const QString &entry : listEntries(QStringLiteral("/dev"), {QStringLiteral("rfcomm*")},
                                            QDir::Files | QDir::System, false)) {
        const QString uid = QStringLiteral("BT_RFCOMM:%1").arg(entry);
        if (holdsUid(devices, uid)) continue;
        devices << device(uid, QStringLiteral("Bluetooth Serial POS Printer / Scanner (/dev/%1)").arg(entry),
                          QStringLiteral("RECEIPT_PRINTER"), QStringLiteral("BLUETOOTH_SPP"),
                          QStringLiteral("/dev/%1").arg(entry), QStringLiteral("BT-SPP"),
                          QStringLiteral("BURSAR_POS"), false, online, timestamp);
    }

    const QString bluetooth = sources.path(QStringLiteral("/sys/class/bluetooth"));
    for (const QString &entry : listEntries(QStringLiteral("/sys/class/bluetooth"), {QStringLiteral("hci*")},
                                            QDir::Dirs | QDir::System)) {
        const QString folder = bluetooth + QLatin1Char('/') + entry;
        // The address goes only into the name shown, in the form "hci0 - address", and is left out
        // when it cannot be read. The uid uses the entry, so an adapter is known by its hci
        // number.
        const QString address = readSysfsText(folder + QStringLiteral("/address"));
        const QString type = readSysfsText(folder + QStringLiteral("/type"));
        const QString uid = QStringLiteral("INBUILT_BT:%1").arg(entry);
        if (holdsUid(devices, uid)) continue;
        devices << device(uid,
                          QStringLiteral("PC Bluetooth Controller (%1%2)")
                              .arg(entry, address.isEmpty() ? QString() : QStringLiteral(" - ") + address),
                          QStringLiteral("BLUETOOTH_ADAPTER"), QStringLiteral("INBUILT_BLUETOOTH"),
                          QStringLiteral("bluetooth://%1").arg(entry),
                          type.isEmpty() ? QStringLiteral("BT-HCI") : type, QStringLiteral("GENERAL_OFFICE"),
                          false, online, timestamp);
    }
}

// Adds a record only when the identification text names a known sensor, so callers can pass every
// entry of a bus without sorting them first.
void addInbuiltFingerprintSensor(QList<HardwareDeviceRecord> &devices, const QString &bus,
                                 const QString &entry, const QString &identification,
                                 const QString &timestamp) {
    // The text is changed to capitals to fit the list: a modalias of "spi:gxfp3200" becomes
    // "SPI:GXFP3200" and matches "GXFP".
    if (!containsAny(identification.toUpper(), {"GXFP", "GF32", "GF52", "GF95", "ELAN7", "ELAN8", "FPC1",
                                                "FP_", "EGIS", "SYNA8", "FT93", "FINGERPRINT"}))
        return;
    // The bus is part of the uid, so a sensor that shows up under both SPI and ACPI yields two
    // records.
    const QString uid = QStringLiteral("INBUILT_%1:%2").arg(bus, entry);
    if (holdsUid(devices, uid)) return;
    devices << device(uid, QStringLiteral("Inbuilt PC Fingerprint Sensor (%1)").arg(entry),
                      QStringLiteral("FINGERPRINT_SCANNER"), QStringLiteral("INBUILT_SENSOR"),
                      QStringLiteral("%1://%2").arg(bus.toLower(), entry),
                      QStringLiteral("PC-%1-BIO").arg(bus), QStringLiteral("ATTENDANCE_GATE"), false,
                      QStringLiteral("Online"), timestamp);
}

// Tries the rules from top to bottom and takes the first that fits, so their order is part of the
// result. On false, category and role are untouched, which appendSerialPorts relies on for its
// defaults. The interface class is compared as it stands and must come in lower case.
bool classifyUsbDevice(const QString &vendorId, const QString &label, const QString &interfaceClass,
                       QString &category, QString &role) {
    const QString v = vendorId.toLower();
    const QString n = label.toLower();
    const QString &c = interfaceClass;
    // Some vendors in the fingerprint rules also make pointing devices, so a label that says so
    // blocks both rules that go by vendor id.
    const bool pointer = containsAny(n, {"touchpad", "trackpad", "mouse", "touchscreen", "digitizer"});
    const auto set = [&](const char *newCategory, const char *newRole) {
        category = QLatin1String(newCategory);
        role = QLatin1String(newRole);
        return true;
    };
    // For these vendors the id alone is not enough: the label must hint at a sensor, or the class
    // must be "ff", which USB reserves for vendor-specific interfaces. A "06cb" device labelled
    // "touchpad" therefore falls through and stays unclassified.
    if (isAnyOf(v, {"06cb", "27c6", "04f3"}) && !pointer &&
        (containsAny(n, {"finger", "bio", "wbdi", "match", "sensor"}) || c == QLatin1String("ff")))
        return set("FINGERPRINT_SCANNER", "ATTENDANCE_GATE");
    // For these vendors the id is enough, even with an empty label, as long as the label does not
    // name a pointing device.
    if (isAnyOf(v, {"1b55", "05ba", "1162", "1491", "2c0f", "0a86", "138a", "08ff", "1c7a", "147e", "2808",
                    "10a5"}) &&
        !pointer)
        return set("FINGERPRINT_SCANNER", "ATTENDANCE_GATE");
    // Goes by the label alone, so a reader from an unlisted vendor, or one behind a serial adapter
    // chip, is still recognised.
    if (containsAny(n, {"fingerprint", "zk4500", "zk9500", "slk20", "biometric", "u.are.u", "wbdi"}))
        return set("FINGERPRINT_SCANNER", "ATTENDANCE_GATE");
    if (isAnyOf(v, {"0c2e", "05e0", "05f9", "1eab", "2dd6"}) || containsAny(n, {"barcode", "scanner", "qr"}))
        return set("BARCODE_SCANNER", "BURSAR_POS");
    if (isAnyOf(v, {"04b8", "0519", "1504", "0416", "0fe6"}) ||
        containsAny(n, {"receipt", "thermal", "pos", "printer", "xprinter"}))
        return set("RECEIPT_PRINTER", "BURSAR_POS");
    if (containsAny(n, {"zebra", "evolis", "fargo", "card"})) return set("CARD_PRINTER", "ID_CARD_PRESS");
    // The serial adapter chips come last because many devices hide behind one. Vendor "1a86" with
    // the label "QR Scanner" has already become a barcode scanner above; with the label "USB
    // Serial" it ends here as a plain bridge.
    if (isAnyOf(v, {"1a86", "0403", "10c4", "067b"}) || containsAny(n, {"uart", "serial", "ch340", "cp210"}))
        return set("SERIAL_BRIDGE", "BURSAR_POS");
    return false;
}

// Takes a path that is already mapped to the system root. A missing, unreadable or blank file
// gives an empty string, and callers treat these cases alike as "not known". Trimming removes the
// line feed that ends such files.
QString readSysfsText(const QString &path) {
    QByteArray bytes;
    if (!readAttribute(path, &bytes)) return QString();
    return QString::fromUtf8(bytes).trimmed();
}

} // namespace quellora
