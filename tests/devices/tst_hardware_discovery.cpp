/*
 * Checks hardware discovery against made-up systems: print queues, USB classification, scans of
 * the local buses, and the merge of a scan into the registered devices. A SystemTree supplies the
 * queues, serial ports and files that the scans read, although it is not passed to them, so it has
 * to be alive while a scan runs. Small helpers build the entries and flatten the resulting records
 * into text lines, which makes both content and order part of each comparison. The demo flag in
 * the environment is shared by the whole process, so a case that sets it must clear it again.
 */
#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "devices/SystemTree.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/discovery/HardwareSources.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace quellora;
using namespace Qt::StringLiterals;
using namespace quellora::test;

namespace {

// One line a record, the fields that the scan decides.
QStringList describe(const QList<HardwareDeviceRecord> &devices) {
    // Empty fields still get their separator, so a record without a vendor id shows "||" and the
    // later fields keep their places.
    QStringList lines;
    for (const HardwareDeviceRecord &d : devices)
        lines
            << QStringList{d.device_uid,      d.name,
                           d.category,        d.transport,
                           d.endpoint,        d.vendor_product_id,
                           d.role_assignment, d.is_default ? QStringLiteral("default") : QStringLiteral("-"),
                           d.status}
                   .join(QLatin1Char('|'));
    return lines;
}

// The third member stays empty, so a test controls a queue only through its name, model, location
// and the two flags.
PrintQueueInfo queue(const QString &name, const QString &model, const QString &location = {},
                     bool isDefault = false, bool error = false) {
    return {name, model, QString(), location, isDefault, error};
}

// An id of -1 stands for "not reported". The number is then stored as 0 with its has-flag false,
// because casting -1 to quint16 would give 65535, which looks like a real id.
SerialPortEntry port(const QString &name, const QString &location, const QString &manufacturer,
                     const QString &description, int vendor = -1, int product = -1) {
    // The entry takes the description before the manufacturer, the reverse of this function's
    // parameters; swapping them would turn "FTDI FT232R" round in the expected names.
    SerialPortEntry p{name, location, description, manufacturer};
    p.hasVendorId = vendor >= 0;
    p.vendorId = quint16(qMax(vendor, 0));
    p.hasProductId = product >= 0;
    p.productId = quint16(qMax(product, 0));
    return p;
}

} // namespace

class TestHardwareDiscovery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // A flag inherited from the shell would add a demo reader to the scans and break the exact
        // lists below.
        qunsetenv("QUELLORA_DEMO_HARDWARE");
    }

    void printQueuesAndVirtualQueues() {
        {
            // With no queue at all the scan offers three virtual ones, each the default for its
            // own role.
            SystemTree none;
            QCOMPARE(
                describe(HardwareDiscoveryManager::scanOsPrinters()),
                QStringList(
                    {u"VIRTUAL:BURSAR_ESCPOS_80MM|Receipt Counter Printer (80mm Thermal / "
                     "PDF)|RECEIPT_PRINTER|OS_SPOOLER|80mm Counter Printer Queue||BURSAR_POS|default|Ready"_s,
                     u"VIRTUAL:CR80_CARD_PRESS|CR-80 Student & Staff ID Card Printer "
                     "Queue|CARD_PRINTER|OS_SPOOLER|CR-80 Card Print Queue||ID_CARD_PRESS|default|Ready"_s,
                     u"VIRTUAL:VECTOR_1200DPI_A4|Standard A4 PDF & Document "
                     "Printer|REPORT_PRINTER|OS_SPOOLER|System A4 Print / PDF "
                     "Export||GENERAL_OFFICE|default|Ready"_s}));
        }
        // The three queues cover the fallbacks: Gate has no location and reports an error, and
        // Plain has no model either.
        SystemTree some({queue(u"Office"_s, u"HP LaserJet PostScript"_s, u"Staff room"_s, true),
                         queue(u"Gate"_s, u"Thermal Zebra"_s, QString(), false, true),
                         queue(u"Plain"_s, QString())});
        const QStringList lines = describe(HardwareDiscoveryManager::scanOsPrinters());
        QCOMPARE(lines.size(), 5);
        // "PostScript" holds "pos"; the receipt keywords are tested before the card ones.
        QCOMPARE(lines.at(0),
                 QStringLiteral("OS_PRINTER:Office|Office (HP LaserJet PostScript)|RECEIPT_PRINTER|"
                                "OS_SPOOLER|Staff room||BURSAR_POS|default|Online"));
        // Without a location the endpoint is built from the queue name, and the error flag turns
        // the status from Online to Error.
        QCOMPARE(lines.at(1),
                 QStringLiteral("OS_PRINTER:Gate|Gate (Thermal Zebra)|RECEIPT_PRINTER|OS_SPOOLER|"
                                "Spooler://Gate||BURSAR_POS|-|Error"));
        // A queue without a model shows its bare name, with no empty brackets, and falls through
        // the keywords to the report printer.
        QCOMPARE(lines.at(2),
                 QStringLiteral("OS_PRINTER:Plain|Plain|REPORT_PRINTER|OS_SPOOLER|Spooler://Plain||"
                                "GENERAL_OFFICE|-|Online"));
        // The receipt and card virtual queues follow the real ones, even though two real receipt
        // printers exist. The virtual A4 printer is gone now that the system has queues of its
        // own.
        QVERIFY(lines.at(3).startsWith(QLatin1String("VIRTUAL:BURSAR_ESCPOS_80MM|")));
        QVERIFY(lines.at(4).startsWith(QLatin1String("VIRTUAL:CR80_CARD_PRESS|")));
    }

    // Each row gives the vendor id, label and interface class of a device and the expected
    // "category/role"; "-" means that the device is not recognised. Rows with an empty label show
    // that the vendor id alone decides, and rows with vendor abcd show that a word in the label
    // does.
    void classification_data() {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("interfaceClass");
        QTest::addColumn<QString>("expected");
        QTest::newRow("synaptics sensor by class")
            << u"06cb"_s << u"Synaptics"_s << u"ff"_s << u"FINGERPRINT_SCANNER/ATTENDANCE_GATE"_s;
        // Same vendor and class as the row above, so the word in the label alone must keep a
        // touchpad from being taken for a fingerprint sensor.
        QTest::newRow("synaptics touchpad") << u"06cb"_s << u"Synaptics TouchPad"_s << u"ff"_s << u"-"_s;
        QTest::newRow("goodix by word")
            << u"27C6"_s << u"Goodix Match-on-chip"_s << u""_s << u"FINGERPRINT_SCANNER/ATTENDANCE_GATE"_s;
        QTest::newRow("zkteco vendor")
            << u"1b55"_s << u""_s << u""_s << u"FINGERPRINT_SCANNER/ATTENDANCE_GATE"_s;
        QTest::newRow("vendor list but pointer") << u"1b55"_s << u"USB Mouse"_s << u""_s << u"-"_s;
        // The pointer word does not rule a device out altogether: "USB Mouse" is rejected in the
        // row above even with a listed vendor, but "printer" still makes this one a receipt
        // printer.
        QTest::newRow("pointer named printer")
            << u"9999"_s << u"Mouse printer"_s << u""_s << u"RECEIPT_PRINTER/BURSAR_POS"_s;
        QTest::newRow("fingerprint word")
            << u"abcd"_s << u"U.are.U 4500"_s << u""_s << u"FINGERPRINT_SCANNER/ATTENDANCE_GATE"_s;
        QTest::newRow("honeywell") << u"0c2e"_s << u""_s << u""_s << u"BARCODE_SCANNER/BURSAR_POS"_s;
        QTest::newRow("qr word") << u"abcd"_s << u"QR reader"_s << u""_s << u"BARCODE_SCANNER/BURSAR_POS"_s;
        QTest::newRow("epson") << u"04b8"_s << u""_s << u""_s << u"RECEIPT_PRINTER/BURSAR_POS"_s;
        // The keywords match inside words: "Composite" contains "pos", which is enough for a
        // receipt printer.
        QTest::newRow("composite holds pos")
            << u"abcd"_s << u"Composite Device"_s << u""_s << u"RECEIPT_PRINTER/BURSAR_POS"_s;
        // The word "card" leads to the card printer category even when the label says reader.
        QTest::newRow("card reader") << u"abcd"_s << u"Card Reader"_s << u""_s
                                     << u"CARD_PRINTER/ID_CARD_PRESS"_s;
        QTest::newRow("ftdi") << u"0403"_s << u""_s << u""_s << u"SERIAL_BRIDGE/BURSAR_POS"_s;
        QTest::newRow("ch340 word") << u"abcd"_s << u"USB CH340"_s << u""_s << u"SERIAL_BRIDGE/BURSAR_POS"_s;
        QTest::newRow("keyboard") << u"046d"_s << u"Logitech Keyboard"_s << u"03"_s << u"-"_s;
    }

    void classification() {
        QFETCH(QString, vendor);
        QFETCH(QString, label);
        QFETCH(QString, interfaceClass);
        QFETCH(QString, expected);
        // Both outputs start with a marker so that the last check can tell whether an unrecognised
        // device left them untouched.
        QString category = QStringLiteral("old");
        QString role = QStringLiteral("old");
        const bool known = classifyUsbDevice(vendor, label, interfaceClass, category, role);
        QCOMPARE(known ? category + QLatin1Char('/') + role : QStringLiteral("-"), expected);
        if (!known) QCOMPARE(category + role, QStringLiteral("oldold"));
    }

    void localBusesFromFixtureTree() {
        // ttyS0 and ttyS4 differ in nothing but their number, yet only ttyS0 is expected in the
        // result. ttyACM0 has a vendor but no product id, so its id column falls back to
        // RS232-UART, and its endpoint falls back to the port name.
        SystemTree tree({}, {port(u"ttyS0"_s, u"/dev/ttyS0"_s, u""_s, u""_s),
                             port(u"ttyS4"_s, u"/dev/ttyS4"_s, u""_s, u""_s),
                             port(u"ttyUSB0"_s, u"/dev/ttyUSB0"_s, u"FTDI"_s, u"FT232R"_s, 0x0403, 0x6001),
                             port(u"ttyACM0"_s, u""_s, u""_s, u"Modem"_s, 0x1234)});
        // Created in reverse order; the result must still list lp0 before lp1.
        tree.file("dev/usb/lp1", "");
        tree.file("dev/usb/lp0", "");
        tree.usb("1-1", "1d6b", "0002", "Linux", "root hub");
        tree.usb("1-2", "0403", "6001", "FTDI", "FT232R USB UART");
        tree.usb("1-3", "046d", "c31c", "Logitech", "USB Keyboard", "03");
        // The upper-case vendor id has to come out as 06cb in the uid, and the name is built from
        // the ids because there is no maker or product text.
        tree.usb("1-4", "06CB", "00bd", "", "", "ff");
        // An interface folder next to its device must not produce a second entry for 1-2.
        tree.folder("sys/bus/usb/devices/1-2:1.0");
        tree.file("sys/class/video4linux/video0/name", "Integrated Camera\n");
        tree.file("sys/class/video4linux/video0/index", "0\n");
        // Both video nodes carry the same camera name; only the one with index 0 is reported, so
        // one camera does not appear twice.
        tree.file("sys/class/video4linux/video1/name", "Integrated Camera\n");
        tree.file("sys/class/video4linux/video1/index", "1\n");
        tree.file("sys/bus/spi/devices/spi-GXFP5130:00/modalias", "spi:gxfp5130\n");
        // An ACPI device that is no fingerprint sensor, which must not show up.
        tree.file("sys/bus/acpi/devices/PNP0C0A:00/hid", "PNP0C0A\n");
        tree.file("dev/rfcomm0", "");
        tree.file("sys/class/bluetooth/hci0/type", "");
        tree.folder("sys/class/bluetooth/hci0");

        // The order is fixed too: serial ports, USB printers, other USB devices, camera, SPI
        // sensor, Bluetooth. The keyboard-style scanner comes last although nothing in the tree
        // describes it. The FTDI adapter is listed twice on purpose, once as a port and once as a
        // USB device.
        QCOMPARE(
            describe(HardwareDiscoveryManager::instance()->scanLocalBuses()),
            QStringList({
                u"SERIAL:ttyS0|Serial Peripheral (ttyS0)|SERIAL_BRIDGE|SERIAL_COM|/dev/ttyS0|RS232-UART|BURSAR_POS|-|Online"_s,
                u"SERIAL:ttyUSB0|FTDI FT232R (ttyUSB0)|SERIAL_BRIDGE|SERIAL_COM|/dev/ttyUSB0|0403:6001|BURSAR_POS|-|Online"_s,
                u"SERIAL:ttyACM0|Modem (ttyACM0)|SERIAL_BRIDGE|SERIAL_COM|ttyACM0|RS232-UART|BURSAR_POS|-|Online"_s,
                u"USB_LP:lp0|USB Direct Receipt/Label Printer (/dev/usb/lp0)|RECEIPT_PRINTER|USB_DIRECT|/dev/usb/lp0||BURSAR_POS|-|Online"_s,
                u"USB_LP:lp1|USB Direct Receipt/Label Printer (/dev/usb/lp1)|RECEIPT_PRINTER|USB_DIRECT|/dev/usb/lp1||BURSAR_POS|-|Online"_s,
                u"USB_SYS:0403:6001:1-2|FTDI FT232R USB UART|SERIAL_BRIDGE|USB_DIRECT|usb://1-2/0403:6001|0403:6001|BURSAR_POS|-|Online"_s,
                u"USB_SYS:06cb:00bd:1-4|USB Device 06cb:00bd|FINGERPRINT_SCANNER|USB_DIRECT|usb://1-4/06cb:00bd|06cb:00bd|ATTENDANCE_GATE|-|Online"_s,
                u"V4L2:video0|Integrated Camera (/dev/video0)|CAMERA_SCANNER|INBUILT_PC_CAMERA|/dev/video0|PC-CAM|ATTENDANCE_GATE|-|Online"_s,
                u"INBUILT_SPI:spi-GXFP5130:00|Inbuilt PC Fingerprint Sensor (spi-GXFP5130:00)|FINGERPRINT_SCANNER|INBUILT_SENSOR|spi://spi-GXFP5130:00|PC-SPI-BIO|ATTENDANCE_GATE|-|Online"_s,
                u"BT_RFCOMM:rfcomm0|Bluetooth Serial POS Printer / Scanner (/dev/rfcomm0)|RECEIPT_PRINTER|BLUETOOTH_SPP|/dev/rfcomm0|BT-SPP|BURSAR_POS|-|Online"_s,
                u"INBUILT_BT:hci0|PC Bluetooth Controller (hci0)|BLUETOOTH_ADAPTER|INBUILT_BLUETOOTH|bluetooth://hci0|BT-HCI|GENERAL_OFFICE|-|Online"_s,
                u"USB_HID:BARCODE_QR_WEDGE|USB Barcode & QR Code Scanner|BARCODE_SCANNER|USB_HID|USB Keyboard Scanner Ready|USB-SCANNER|BURSAR_POS|default|Ready"_s,
            }));
    }

    // Attribute files a scan can meet on a damaged or odd system: each device that cannot be
    // read is left out, the others still come through, and nothing blocks or crashes.
    void damagedTreeSkipsTheDevice() {
        SystemTree tree;
        // The product text "printer" would be enough to classify this device, so its absence from
        // the result comes from the unreadable vendor id.
        tree.usb("1-1", "\xff\xfe\x00\x01", "6001", "", "printer");
        tree.usb("1-2", "04b8", "", "Epson", "TM-T20");
        // A folder stands where the scan expects the vendor id file, so reading it fails.
        tree.folder("sys/bus/usb/devices/1-3/idVendor");
        tree.file("sys/bus/usb/devices/1-3/idProduct", "0202\n");
        tree.usb("1-4", "04b8", "0202", "Epson", "TM-T20");
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end. The binary maker text must not cost the device its entry, since both ids are
        // good.
        tree.file("sys/bus/usb/devices/1-4/manufacturer", QByteArray("\x00\xff\xfe binary", 10));
        tree.usb("1-5", "0519", "0001", "", "");
        // Opening a FIFO for reading normally blocks until a writer appears, so a scan that opened
        // it like a plain file would hang here. mkfifo fails if the path exists, so the check also
        // proves that no product file was there. The device is still expected, from its ids alone.
        QVERIFY(::mkfifo(QFile::encodeName(tree.path("sys/bus/usb/devices/1-5/product")).constData(), 0600) ==
                0);
        tree.file("sys/class/video4linux", "not a folder");
        const QFile::Permissions readable =
            QFile::permissions(tree.path(u"sys/bus/usb/devices/1-4/idProduct"_s));
        tree.usb("1-6", "04b8", "0e15", "Epson", "TM-T88");
        QFile::setPermissions(tree.path(u"sys/bus/usb/devices/1-6/idVendor"_s), QFileDevice::Permissions());
        QVERIFY(readable != QFileDevice::Permissions());

        QStringList uids;
        for (const HardwareDeviceRecord &d : HardwareDiscoveryManager::instance()->scanLocalBuses())
            uids << d.device_uid;
        // Root can read a file whatever its permission bits, so device 1-6 is expected only when
        // the test runs as root.
        const bool rootReadsAll = ::geteuid() == 0;
        QStringList expected = {u"USB_SYS:04b8:0202:1-4"_s, u"USB_SYS:0519:0001:1-5"_s};
        if (rootReadsAll) expected << u"USB_SYS:04b8:0e15:1-6"_s;
        expected << u"USB_HID:BARCODE_QR_WEDGE"_s;
        QCOMPARE(uids, expected);
    }

    void demoReaderOnlyUnderTheFlagAndWithoutAReader() {
        SystemTree tree;
        qputenv("QUELLORA_DEMO_HARDWARE", "");
        const QList<HardwareDeviceRecord> withFlag = HardwareDiscoveryManager::instance()->scanLocalBuses();
        tree.usb("1-1", "1b55", "0840", "ZKTeco", "ZK9500");
        const QList<HardwareDeviceRecord> withReader = HardwareDiscoveryManager::instance()->scanLocalBuses();
        // Cleared before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the flag set for later cases.
        qunsetenv("QUELLORA_DEMO_HARDWARE");
        // The demo reader is added after the keyboard-style scanner, so looking at the last record
        // is enough. Once the tree holds a ZKTeco reader, the scanner is last again, even with the
        // flag set.
        QCOMPARE(withFlag.last().device_uid, QStringLiteral("USB_BIO:ZK4500_OPTICAL"));
        QCOMPARE(withReader.last().device_uid, QStringLiteral("USB_HID:BARCODE_QR_WEDGE"));
    }

    // A later scan refreshes what it sees and keeps what the user decided: the role and the
    // default flag, and a vendor id the new sighting lacks.
    void scanKeepsTheUsersRoleAndDefault() {
        ScratchDatabase database;
        QVERIFY(database.ok());
        // The queue is not a system default, so an is_default of 1 at the end can only come from
        // the assignment below.
        SystemTree tree({queue(u"Counter"_s, u"Epson TM-T20"_s)});
        HardwareDiscoveryManager *manager = HardwareDiscoveryManager::instance();
        // The spy has to exist before the first scan, or the signal count at the end would be one
        // short.
        QSignalSpy completed(manager, &HardwareDiscoveryManager::hardwareScanCompleted);
        manager->scanHardware(false);
        QVERIFY(DatabaseManager::instance()->assignDeviceRole(QStringLiteral("OS_PRINTER:Counter"),
                                                              QStringLiteral("GENERAL_OFFICE"), true));
        // Plants values that no scan would write, so that the second scan's refresh of status and
        // last_seen becomes visible.
        QVERIFY(exec(database.db(),
                     QStringLiteral("UPDATE hardware_devices SET last_seen = 'old', status = 'x'")));

        const QList<HardwareDeviceRecord> registered = manager->scanHardware(false);
        QCOMPARE(completed.size(), 2);
        // The signal carries the same number of devices as the returned list.
        QCOMPARE(completed.last().at(0).toInt(), int(registered.size()));
        QCOMPARE(
            queryRows(database.db(), QStringLiteral("SELECT device_uid, role_assignment, is_default, status, "
                                                    "last_seen != 'old' FROM hardware_devices WHERE "
                                                    "device_uid = 'OS_PRINTER:Counter'")),
            QStringList({u"OS_PRINTER:Counter|GENERAL_OFFICE|1|Online|1"_s}));
        // Printer, the two virtual queues and the wedge scanner; nothing twice.
        QCOMPARE(scalar(database.db(), QStringLiteral("SELECT COUNT(*) FROM hardware_devices")).toInt(), 4);
    }
};

QTEST_MAIN(TestHardwareDiscovery)
#include "tst_hardware_discovery.moc"
