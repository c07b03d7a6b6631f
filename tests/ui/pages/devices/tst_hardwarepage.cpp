// The hardware page offscreen: what its refresh shows (banner, tables, sample boxes, terminal
// fields, the enrolment layout), that it reads only the tab on screen, each action through the
// scripted prompts, URLs caught by a desktop handler of the test's own, and a device registered
// against a listener on loopback.

#include "core/database/AcademicFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "core/devices/DeviceRecords.h"
#include "core/util/Clock.h"
#include "devices/FakeTerminal.h"
#include "devices/PunchFixture.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/discovery/HardwareSources.h"
#include "devices/discovery/LanProbe.h"
#include "services/portal/SchoolLanServer.h"
#include "support/ContrastCheck.h"
#include "support/DeskSwitch.h"
#include "support/ElidedCells.h"
#include "support/EngineSentence.h"
#include "support/LearnerTyping.h"
#include "support/UrlCatcher.h"
#include "ui/pages/PageTest.h"
#include "ui/pages/devices/AttendanceTerminalTab.h"
#include "ui/pages/devices/BiometricEnrolmentTab.h"
#include "ui/pages/devices/DeviceRegisterTab.h"
#include "ui/pages/devices/HardwareBiometricsPage.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/ThemeTokens.h"

#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/RegisterPanes.h"
#include <QComboBox>
#include <QDesktopServices>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeEdit>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Drives the hardware page with no real hardware behind it and compares what it shows with what
// the database holds. A test seeds records through the database manager or plain SQL, opens the
// page or one tab, finds widgets by object name, clicks buttons by their text, then reads the
// scripted prompts and the stored rows. Rows have to be stored before the page is opened or
// refreshed, since its tables are filled by reading and not by watching the database. The pinned
// clock, the hardware sources and the theme are shared by the whole process: the fixture's
// destructor puts back the first two, and tests that turn the page dark apply the light theme
// again.
HardwareDeviceRecord device(const char *uid, const char *category, const char *name = "Device") {
    HardwareDeviceRecord d;
    d.device_uid = QLatin1String(uid);
    d.name = QLatin1String(name);
    d.category = QLatin1String(category);
    d.transport = u"USB"_s;
    d.endpoint = u"/dev/usb/lp0"_s;
    d.role_assignment = u"GENERAL_OFFICE"_s;
    d.status = u"Online"_s;
    d.last_seen = u"2026-03-09 10:00:00"_s;
    return d;
}

// Builds a log row for a matched learner or, with personId 0, for a user nobody matched. The
// minute is personId + 10, so person 1 gets 07:11 and person 0 gets 07:10, and rows of one person
// share one time. The id has to stay at 49 or below for the minute to be valid. Name and code are
// filled in even for personId 0, so a table that shows "Unmapped" takes it from something other
// than an empty name.
BiometricPunchLogRecord punchRow(const char *user, int personId, const char *action) {
    BiometricPunchLogRecord p;
    p.device_name = u"Gate"_s;
    p.device_endpoint = u"10.0.0.5:4370"_s;
    p.device_user_id = QLatin1String(user);
    p.verify_mode = u"FINGERPRINT"_s;
    p.punch_timestamp = u"2026-03-09 07:%1:00"_s.arg(personId + 10);
    p.mapped_person_type = personId > 0 ? u"STUDENT"_s : u"UNKNOWN"_s;
    p.mapped_person_id = personId;
    p.mapped_code = u"ADM-001"_s;
    p.mapped_name = u"Amina Otieno"_s;
    p.match_strategy = personId > 0 ? u"EXACT_ENROLLMENT"_s : u"UNMAPPED"_s;
    p.confidence_pct = personId > 0 ? 100 : 0;
    p.attendance_action = QLatin1String(action);
    p.notes = u"note"_s;
    return p;
}

// Builds a student's enrolment with the card and the finger left at the record's own defaults. A
// saved one is therefore listed with an empty card cell and with finger 6.
BiometricEnrollmentRecord enrolmentOf(int personId, const char *code, const char *name, const char *pin) {
    BiometricEnrollmentRecord e;
    e.person_type = u"STUDENT"_s;
    e.person_id = personId;
    e.person_code = QLatin1String(code);
    e.person_name = QLatin1String(name);
    e.device_user_id = QLatin1String(pin);
    // Pads the id to four digits: person 2 gives FP-0002 and person 12 gives FP-0012. Expected
    // table rows and stored hashes below rely on this form.
    e.template_hash = u"FP-%1"_s.arg(personId, 4, 10, QLatin1Char('0'));
    return e;
}

QStringList itemTexts(const QComboBox *box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Reads one row as text, column by column. A cell that was never given an item counts as an empty
// string, so the list has as many entries as the table has columns and can be compared by
// position.
QStringList rowTexts(const QTableWidget *table, int row) {
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

// Gives each test a pinned time, a signed-in principal, a machine with no devices of its own and
// three learners. Its pieces are process-wide settings, so two of these cannot usefully live at
// the same time: the first one destroyed would unpin the clock under the other.
class HardwareFixture : public PageFixture {
public:
    HardwareFixture() {
        // Check-ins take their date from this clock, which is why stored punches can be compared
        // with the literal day 2026-03-09.
        Clock::pin(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"Principal"_s, u"wkamau"_s, u"Wanjiru Kamau"_s));
        // Nothing of this machine: no print queues, serial ports or networks but loopback, and
        // an empty system tree.
        HardwareSources sources;
        // Lookups under the system tree go to the test's own folder, so what is plugged into the
        // machine running the tests cannot change the counts.
        sources.systemRoot = folder();
        sources.printQueues = [] { return QList<PrintQueueInfo>(); };
        sources.serialPorts = [] { return QList<SerialPortEntry>(); };
        sources.networkInterfaces = [] { return QList<NetworkInterfaceEntry>(); };
        // Has to be in place before a page is opened, because an empty register starts a scan on
        // its first read and that scan uses these sources.
        setHardwareSources(sources);
        // Learner 12 sits third in the list, at index 2. Code that mixed up a box's index with the
        // learner's id would therefore enrol or select the wrong person and be noticed.
        m_ok = m_scratch.ok() && addLearners(db(), {{1, "ADM-001", "Amina Otieno", ""},
                                                    {2, "ADM-002", "Brian Kamau", ""},
                                                    {12, "ADM-012", "Cheruto Kiprono", ""}});
    }
    // Puts back the default sources and lets the clock run again. Without this the next code in
    // the same process would go on seeing the empty machine and the fixed morning.
    ~HardwareFixture() {
        setHardwareSources(HardwareSources());
        Clock::unpin();
    }

    // Saves the records in the order given and stops at the first one refused. Those before it
    // stay stored, so a false result means a partly filled register and the test should end there,
    // as the callers' QVERIFY does.
    bool addDevices(const QList<HardwareDeviceRecord> &devices) {
        for (const HardwareDeviceRecord &d : devices)
            if (!DatabaseManager::instance()->saveHardwareDevice(d)) return false;
        return true;
    }

    // Built, shown on one of its tabs and read, as the main window shows it.
    std::unique_ptr<HardwareBiometricsPage> openPage(int width = 1200, int tab = 0, int height = 800) {
        // The caller owns the page. It has no parent widget, so it is destroyed when the test's
        // pointer goes out of scope, before the fixture's sources and clock are put back.
        auto page = std::make_unique<HardwareBiometricsPage>();
        page->resize(width, height);
        // Chosen before the page is shown and refreshed, because a refresh reads the tab on
        // screen. A test that asks for tab 2 gets the enrolments read here, while the other tabs
        // wait until they are selected.
        page->selectTab(tab);
        page->show();
        page->refreshHardwarePage();
        return page;
    }
};

} // namespace

class TestHardwarePage : public PageTest<HardwareFixture> {
    Q_OBJECT

private:
    // Finds a widget by type and object name. A missing one ends the whole run through qFatal
    // instead of giving back null, which is why callers use the result without a check. Renaming
    // an object in the page, or changing its class to one that is not a T, stops the run here with
    // the name printed.
    template <typename T> static T *child(const QWidget *page, const char *name) {
        T *found = page->findChild<T *>(QLatin1String(name));
        if (!found) qFatal("no widget %s", name);
        return found;
    }
    // Presses the button with the given text. The text is passed in Qt's escaped form, where &&
    // stands for one ampersand on screen. QVERIFY2 returns from this helper and not from its
    // caller: when the button is missing the test is marked as failed, yet its following lines
    // still run.
    static void click(const QWidget *page, const QString &text) {
        QAbstractButton *button = buttonWithText(page, text);
        QVERIFY2(button, qPrintable(text));
        button->click();
    }
    // Flattens the recorded prompts to "kind|title|text" in the order they appeared, so one
    // comparison checks how many boxes were shown, their order, their severity and their wording.
    QStringList messages() const {
        QStringList all;
        for (const ScriptedPrompts::Message &m : m_fixture->prompts.messages)
            all << u"%1|%2|%3"_s.arg(m.kind, m.title, m.text);
        return all;
    }
    // Lists the registered devices in the order of their ids, columns joined by "|". Tests that
    // seed one device first skip it with mid(1) and then find their own from index 1 on.
    QStringList devicesStored() const {
        return queryRows(m_fixture->db(),
                         u"SELECT device_uid, name, category, vendor_product_id, role_assignment, "
                         "is_default, status FROM hardware_devices ORDER BY id"_s);
    }

private slots:
    void bannerCounts_data() {
        QTest::addColumn<QList<HardwareDeviceRecord>>("devices");
        QTest::addColumn<QString>("expected");
        // A receipt printer has a group of its own and is not counted again under Printers, so the
        // groups add up to the total: 1 + 1 + 0 + 0 + 1 = 3.
        QTest::newRow("receipt, report and serial")
            << QList<HardwareDeviceRecord>{device("a", "RECEIPT_PRINTER"), device("b", "REPORT_PRINTER"),
                                           device("c", "SERIAL_BRIDGE")}
            << u"3 Total  •  1 Printers  •  1 POS Receipt  •  0 Scanners/Cams  •  0 Biometrics  •  1 Serial/BT"_s;
        // Seven categories fall into the groups as 1 + 0 + 2 + 2 + 2 = 7. The lowercase category
        // is matched by none of the printer groups and is counted in the last one beside the
        // Bluetooth device: matching respects case, and a category nobody knows still takes part
        // in the total.
        QTest::newRow("every group")
            << QList<HardwareDeviceRecord>{device("a", "CARD_PRINTER"),
                                           device("b", "BARCODE_SCANNER"),
                                           device("c", "CAMERA_SCANNER"),
                                           device("d", "ZKTECO_TERMINAL"),
                                           device("e", "FINGERPRINT_SCANNER"),
                                           device("f", "BLUETOOTH_DEVICE"),
                                           device("g", "printer_lowercase")}
            << u"7 Total  •  1 Printers  •  0 POS Receipt  •  2 Scanners/Cams  •  2 Biometrics  •  2 Serial/BT"_s;
    }

    // Compares the whole banner, glyph and spacing included, and then the uid kept with each table
    // row.
    void bannerCounts() {
        QFETCH(QList<HardwareDeviceRecord>, devices);
        QFETCH(QString, expected);
        QVERIFY(m_fixture->addDevices(devices));
        const auto page = m_fixture->openPage();
        const QString banner = child<QLabel>(page.get(), "deviceSummaryBanner")->text();
        QCOMPARE(banner, iconGlyph(0xF058) + u"  Connected Devices: "_s + expected);
        // Rows are paired with devices through the category text in column 0. That works because
        // no data row uses a category twice; two devices of one category would be compared with
        // each other's uid.
        const auto *table = child<QTableWidget>(page.get(), "deviceTable");
        QCOMPARE(table->rowCount(), devices.size());
        // Each row carries its device's uid, whatever order the register lists them in.
        for (int row = 0; row < table->rowCount(); ++row)
            for (const HardwareDeviceRecord &d : devices)
                if (d.category == table->item(row, 0)->text())
                    QCOMPARE(table->item(row, 0)->data(Qt::UserRole).toString(), d.device_uid);
    }

    // An empty register is filled by a scan that probes the network too. The school's network
    // here is an interface on this machine's loopback with a raw printer listening on it; the
    // virtual printers and the keyboard scanner come from the machine itself.
    void emptyRegisterScansTheNetwork() {
        // Starts from a copy of the sources in force, so the empty print queues, serial ports and
        // system tree stay as the fixture set them and the network is the one thing that differs.
        HardwareSources sources = hardwareSources();
        sources.networkInterfaces = [] {
            return QList<NetworkInterfaceEntry>{
                {u"eth0"_s, true, false, false, {QHostAddress(u"127.5.0.1"_s)}}};
        };
        // Set before openPage, whose refresh finds an empty register and scans at once. Set any
        // later, the scan would see loopback alone and probe 4 ports instead of 1020.
        setHardwareSources(sources);
        QTcpServer printer;
        QVERIFY(printer.listen(QHostAddress(u"127.5.0.201"_s), 9100));
        const auto page = m_fixture->openPage();
        // 127.0.0.1 and the interface's /24, its own address and .201 among them: four ports each.
        QCOMPARE(lastLanProbeReport().probes, (1 + 254) * 4);
        const auto *table = child<QTableWidget>(page.get(), "deviceTable");
        // The uids are read from the user data of the first column, the same place the banner test
        // checks, and are searched without regard to order, since a scan may list devices in any
        // order.
        QStringList uids;
        for (int row = 0; row < table->rowCount(); ++row)
            uids << table->item(row, 0)->data(Qt::UserRole).toString();
        for (const QString &uid : {u"NET_RAW:127.5.0.201:9100"_s, u"VIRTUAL:BURSAR_ESCPOS_80MM"_s,
                                   u"VIRTUAL:CR80_CARD_PRESS"_s, u"VIRTUAL:VECTOR_1200DPI_A4"_s})
            QVERIFY2(uids.contains(uid), qPrintable(uids.join(u'\n')));
        // The banner's total is compared with the table instead of a literal, so the test holds
        // however many virtual devices the scan adds. What it asks is that the two agree.
        QVERIFY2(child<QLabel>(page.get(), "deviceSummaryBanner")
                     ->text()
                     .contains(u"Connected Devices: %1 Total"_s.arg(table->rowCount())),
                 qPrintable(child<QLabel>(page.get(), "deviceSummaryBanner")->text()));
    }

    // The scan the button runs probes the network too: here loopback alone, as the fixture's
    // sources leave no other interface.
    void autoDetectScansAndCounts() {
        // With one device stored, opening the page does not start the scan that an empty register
        // does. The scan measured below is then the one the button runs.
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        const auto page = m_fixture->openPage();
        // Each probe's report is its own, not a running total: one of two other hosts first, so
        // the count read after the click is the button's, the four ports of 127.0.0.1.
        HardwareDiscoveryManager::instance()->probeLanDevices({u"127.13.0.1"_s, u"127.13.0.2"_s});
        click(page.get(), u"Auto-Detect Peripherals"_s);
        QCOMPARE(lastLanProbeReport().probes, 4);
        // The seeded device, the three virtual printers and the keyboard scanner make at least
        // five rows.
        const int rows = child<QTableWidget>(page.get(), "deviceTable")->rowCount();
        QVERIFY(rows >= 5);
        // The number in the sentence is the table's row count after the scan, so the seeded
        // receipt printer is counted in it although the scan did not find it.
        QCOMPARE(messages(),
                 QStringList({u"information|Device Scan Complete|Detected and updated %1 connected "
                              "device(s)."_s.arg(rows)}));
    }

    // Stores five punches with different actions, then checks the wording of a matched and an
    // unmatched row and the colours of the action cell.
    void punchTableTextsAndColours() {
        DatabaseManager *database = DatabaseManager::instance();
        for (const auto &[user, id, action] :
             {std::tuple{"1", 1, "CORRECTED_ABSENT_TO_LATE"}, std::tuple{"2", 1, "MARKED_PRESENT"},
              std::tuple{"3", 1, "MARKED_LATE"}, std::tuple{"4", 1, "DUPLICATE_IGNORED"},
              std::tuple{"ZZ", 0, "UNMAPPED_PENDING"}})
            QVERIFY(database->addBiometricPunchLog(punchRow(user, id, action)));
        // Row 0 is the punch stored last, so row r holds the entry at index 4 - r of the list
        // above. The unmatched punch has the earlier time, 07:10 against 07:11, and still comes
        // first: the order follows storing and not the punch time.
        const auto page = m_fixture->openPage(1200, 1);
        const auto *table = child<QTableWidget>(page.get(), "punchTable");
        QCOMPARE(table->rowCount(), 5);
        // Newest first.
        QCOMPARE(rowTexts(table, 0),
                 QStringList({u"2026-03-09 07:10:00"_s, u"Gate"_s, u"ZZ"_s, u"FINGERPRINT"_s, u"Unmapped"_s,
                              u"UNMAPPED (0%)"_s, u"UNMAPPED_PENDING"_s, u"note"_s}));
        // Takes columns 4 and 5 of the punch stored first. A match is shown as name and code, and
        // the strategy carries its confidence, here 100.
        QCOMPARE(rowTexts(table, 4).mid(4, 2),
                 QStringList({u"Amina Otieno (ADM-001)"_s, u"EXACT_ENROLLMENT (100%)"_s}));
        // Gives "ground/ink" for the action cell, or an empty string when no background was set.
        // The brush style is tested first because a brush that was never set also reports a
        // colour, black, and would look like a chosen one.
        const auto colours = [table](int row) {
            const QTableWidgetItem *cell = table->item(row, 6);
            return cell->background().style() == Qt::NoBrush
                       ? QString()
                       : cell->background().color().name() + u'/' + cell->foreground().color().name();
        };
        // A corrected absence is green, a plain present mark blue and a late one amber. The
        // ignored duplicate in row 1 and the unmatched punch in row 0 keep the table's own
        // colours.
        QCOMPARE(colours(4), u"#dcfce7/#166534"_s);
        QCOMPARE(colours(3), u"#dbeafe/#1e40af"_s);
        QCOMPARE(colours(2), u"#fef3c7/#92400e"_s);
        QCOMPARE(colours(1), QString());
        QCOMPARE(colours(0), QString());
    }

    // Boxes of learners and samples, and the terminal fields a refresh resets or keeps, each read
    // by its tab.
    void learnerBoxesAndTerminalFields() {
        // Stored before the page opens, so PIN 1002 can appear among the samples the terminal tab
        // offers.
        QVERIFY(DatabaseManager::instance()->saveBiometricEnrollment(
            enrolmentOf(2, "ADM-002", "Brian Kamau", "1002")));
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        const auto page = m_fixture->openPage();

        const auto *barcodes = child<QComboBox>(page.get(), "barcodeBox");
        QCOMPARE(barcodes->count(), 3);
        // The sample barcode joins a fixed word, the admission number, the name and the grade with
        // "|". The same form is typed back into the box by the barcode test.
        QCOMPARE(barcodes->itemText(0), u"QUELLORA|ADM-001|Amina Otieno|Grade 4"_s);
        page->selectTab(1);
        const auto *checkIn = child<QComboBox>(page.get(), "checkInBox");
        // Admission numbers of the learners come first and the PINs of the enrolments after them,
        // so the learner with an enrolment is offered twice, as ADM-002 and as 1002.
        QCOMPARE(itemTexts(checkIn), QStringList({u"ADM-001"_s, u"ADM-002"_s, u"ADM-012"_s, u"1002"_s}));
        page->selectTab(2);
        const auto *learners = child<QComboBox>(page.get(), "learnerBox");
        QCOMPARE(learners->count(), 3);
        QCOMPARE(learners->itemText(2), u"ADM-012 — Cheruto Kiprono (Grade 4)"_s);
        // The entry's data is the learner's id and not its position, 12 at index 2. Other tests
        // find a learner through this value with findData.
        QCOMPARE(learners->itemData(2).toInt(), 12);
        QCOMPARE(rowTexts(child<QTableWidget>(page.get(), "enrollmentTable"), 0),
                 QStringList({u"ADM-002"_s, u"Brian Kamau"_s, u"1002"_s, QString(),
                              u"Finger #6 (Right Index)"_s, u"FP-0002"_s}));
        QCOMPARE(child<QLabel>(page.get(), "portalAddressLabel")->text(),
                 SchoolLanServer::instance()->portalUrl());
        // Has to exist before the click: it stands in for the desktop's URL handler, so the
        // address is recorded and no browser starts.
        UrlCatcher catcher;
        click(page.get(), u"🌐 Open Teacher/Admin Portal in Browser"_s);
        QCOMPARE(catcher.opened, QList<QUrl>({QUrl(SchoolLanServer::instance()->portalUrl())}));

        // Back to the terminal tab before the settings are changed, because the refreshes that
        // follow touch the fields of the tab on screen.
        page->selectTab(1);
        auto *host = child<QLineEdit>(page.get(), "terminalHostField");
        auto *port = child<QLineEdit>(page.get(), "terminalPortField");
        DatabaseManager::instance()->setSetting(u"biometric_terminal_host"_s, u"10.0.0.9"_s);
        DatabaseManager::instance()->setSetting(u"biometric_terminal_port"_s, u"5005"_s);
        host->setText(u"typed.host"_s);
        port->setText(u"1234"_s);
        // One refresh treats the two fields differently. The host somebody typed is kept, while
        // the port is set to the stored 5005 even though 1234 was typed.
        page->refreshHardwarePage();
        QCOMPARE(host->text(), u"typed.host"_s);
        QCOMPARE(port->text(), u"5005"_s);
        host->clear();
        // An emptied host is taken as not typed, so this refresh fills it from the stored setting.
        page->refreshHardwarePage();
        QCOMPARE(host->text(), u"10.0.0.9"_s);

        // A larger school: the learner box lists every learner, the samples only the first five
        // learners and the first five enrolments.
        QVERIFY(addLearners(m_fixture->db(), {{20, "ADM-020", "D", ""},
                                              {21, "ADM-021", "E", ""},
                                              {22, "ADM-022", "F", ""},
                                              {23, "ADM-023", "G", ""}}));
        // Five more enrolments make six in all. Learner 1 is saved last yet has the lowest person
        // code, which tells an order by code from an order by saving.
        for (const auto &[id, code, pin] :
             {std::tuple{20, "ADM-020", "2020"}, std::tuple{21, "ADM-021", "2021"},
              std::tuple{22, "ADM-022", "2022"}, std::tuple{23, "ADM-023", "2023"},
              std::tuple{1, "ADM-001", "2001"}})
            QVERIFY(DatabaseManager::instance()->saveBiometricEnrollment(enrolmentOf(id, code, "X", pin)));
        page->refreshHardwarePage();
        // Five admission numbers, then five PINs in the order of person codes: ADM-001 gives 2001,
        // ADM-002 gives 1002, then 2020, 2021 and 2022. ADM-023 would be the sixth, so its PIN
        // 2023 is left out.
        QCOMPARE(itemTexts(checkIn),
                 QStringList({u"ADM-001"_s, u"ADM-002"_s, u"ADM-012"_s, u"ADM-020"_s, u"ADM-021"_s, u"2001"_s,
                              u"1002"_s, u"2020"_s, u"2021"_s, u"2022"_s}));
        // Choosing a tab that has gone stale reads it again, so no refresh is needed before the
        // new counts are checked. Of the seven learners the barcode box offers five, while the
        // learner box below lists them all.
        page->selectTab(0);
        QCOMPARE(barcodes->count(), 5);
        page->selectTab(2);
        QCOMPARE(learners->count(), 7);
        QCOMPARE(child<QTableWidget>(page.get(), "enrollmentTable")->rowCount(), 6);
    }

    // A typical learner's name shows whole in the enrolment box beside the admission number and
    // grade, on the page as wide as the window leaves it at 1366 px, not cut to "Amani W…" with
    // room to spare.
    void aTypicalNameShowsWhole() {
        QVERIFY(addLearners(m_fixture->db(), {{40, "ADM-2026-001", "Amani Wanjiku Njoroge", ""}}));
        // The page gets the size left for it inside a window on such a screen, not the full 1366 x
        // 768, because the box's width depends on what remains after the window's other parts.
        const QSize room = pageSizeOn({1366, 768});
        const auto page = m_fixture->openPage(room.width(), 2, room.height());
        QApplication::processEvents();
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            QApplication::processEvents();
            auto *learners = child<QComboBox>(page.get(), "learnerBox");
            // Selects through the learner's id. If the id were missing, findData would give -1 and
            // clear the box, and the comparison of the current text below would fail.
            learners->setCurrentIndex(learners->findData(40));
            // Paints at once, so that the shownText property read below describes the entry just
            // chosen and not an earlier one.
            learners->repaint();
            QCOMPARE(learners->currentText(), u"ADM-2026-001 — Amani Wanjiku Njoroge (Grade 4)"_s);
            // currentText is the full entry whatever the width, so it proves nothing about what is
            // visible. Equality with the text actually drawn is what shows that nothing was cut.
            QCOMPARE(learners->property("shownText").toString(), learners->currentText());
            QVERIFY(keepPicture(page->grab().toImage(),
                                u"hardware-enrolment-box-%1"_s.arg(dark ? u"dark"_s : u"light"_s)));
        }
        applyLightTheme(qApp);
    }

    // The learner enrolled is the one whose admission number was typed, with the box's list
    // dropped down or closed; a text no learner has enrols nobody and says so.
    void enrolmentTakesTheLearnerTyped_data() {
        QTest::addColumn<LearnerTyping>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        // The typed text is repeated in the sentence and "Nothing was saved" is part of it, so the
        // stored rows have to be empty for the message to be true. The test checks both.
        const QString nobody = u"warning|No Learner Chosen|No learner has the admission number or name "
                               u"\"ADM-099\": type it again "
                               "or choose the learner from the list. Nothing was saved."_s;
        // PIN and card were left blank, and both values given by default end in the learner's id:
        // 1012 and CARD-9012 for learner 12.
        const QString cheruto =
            u"information|Biometric Enrollment Saved|Enrolled Cheruto Kiprono (ADM-012) -> PIN 1012 / Card "
            "CARD-9012."_s;
        QTest::newRow("list open") << LearnerTyping::OpenList << u"ADM-012"_s << cheruto;
        // A learner's card read by a scanner into the box: its barcode and its QR text.
        QTest::newRow("closed, card barcode") << LearnerTyping::Closed << u"ADM-012-"_s << cheruto;
        QTest::newRow("closed, card QR")
            << LearnerTyping::Closed << u"QUELLORA|ID|ADM-012||2026"_s << cheruto;
        QTest::newRow("list open, nobody") << LearnerTyping::OpenList << u"ADM-099"_s << nobody;
        QTest::newRow("closed, nobody") << LearnerTyping::Closed << u"ADM-099"_s << nobody;
    }
    // Types into the learner box in the way the data row says, enrols, and compares the single
    // message with the one person stored.
    void enrolmentTakesTheLearnerTyped() {
        QFETCH(LearnerTyping, how);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        const auto page = m_fixture->openPage(1200, 2);
        // Keys and the dropped-down list need a window that is really on screen, so the typing
        // starts only after it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        typeLearner(child<QComboBox>(page.get(), "learnerBox"), typed, how);
        click(page.get(), u"Enroll Fingerprint && Bind Card"_s);
        QCOMPARE(messages(), QStringList{said});
        // The expected rows follow from the kind of message: an information box means ADM-012 was
        // stored, a warning means the table is still empty. A refusal that saved something anyway
        // would fail here.
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT person_code FROM biometric_enrollments"_s),
                 said.startsWith(u"information"_s) ? QStringList{u"ADM-012"_s} : QStringList());
    }

    // A change of theme reads the page again: the learner chosen stays chosen, and is enrolled.
    void themeChangeKeepsTheLearner() {
        // The page opens on tab 2, so each of the refreshes below reloads the learner box itself.
        const auto page = m_fixture->openPage(1200, 2);
        auto *learners = child<QComboBox>(page.get(), "learnerBox");
        learners->setCurrentIndex(learners->findData(12));
        applyDarkTheme(qApp);
        page->refreshHardwarePage();
        applyLightTheme(qApp);
        page->refreshHardwarePage();
        // The list has been filled again twice by now. The choice has to be restored by id each
        // time, or the box would fall back to another entry and the click below would enrol that
        // learner.
        QCOMPARE(learners->currentData().toInt(), 12);
        click(page.get(), u"Enroll Fingerprint && Bind Card"_s);
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT person_code FROM biometric_enrollments"_s),
                 QStringList{u"ADM-012"_s});
    }

    // A learner's long name ends in "…" in a narrow enrolment pane, the admission number and the
    // grade kept in view, not in a letter cut in half; the whole entry is the box's tooltip.
    void aLongLearnerEndsInAnEllipsis() {
        QVERIFY(addLearners(
            m_fixture->db(),
            {{30, "ADM-2026-00042-B", "Wanjiku Nyambura Achieng-Odhiambo Chepkoech Wairimu Njeri", ""}}));
        // At 900 pixels the box is too narrow for the 56-letter name, its number and its grade
        // together.
        const auto page = m_fixture->openPage(900, 2);
        QApplication::processEvents();
        auto *learners = child<QComboBox>(page.get(), "learnerBox");
        learners->setCurrentIndex(learners->findData(30));
        learners->repaint();
        const QString whole = learners->currentText();
        const QString shown = learners->property("shownText").toString();
        // A condition for the checks that follow: if the entry fitted the box there would be
        // nothing to shorten, and the missing ellipsis would say nothing about the drawing.
        QVERIFY2(learners->fontMetrics().horizontalAdvance(whole) > learners->width(), qPrintable(whole));
        // The cut falls inside the name. The number and the start of the name stay in front of the
        // ellipsis and the grade stays behind it, so cutting at the end of the line, as plain
        // elision does, would fail.
        QVERIFY2(shown.startsWith(u"ADM-2026-00042-B — Wanjiku"_s) && shown.contains(u'…') &&
                     shown.endsWith(u"(Grade 4)"_s),
                 qPrintable(shown));
        QCOMPARE(learners->toolTip(), whole);
    }

    // Built for the main window and shown before its enrolment tab has read its learners, at a
    // laptop's page size in both themes: once read, the learner box takes the width it asks for
    // and shows a typical learner whole, never "ADM-… — … (Grade …)" with the name gone.
    void enrolmentBoxShowsATypicalNameOnceRead_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Follows the order of the main window: build, show, then choose the enrolment tab. The box is
    // laid out while still empty and has to ask for its width again once the learners are in it.
    void enrolmentBoxShowsATypicalNameOnceRead() {
        QFETCH(bool, dark);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        HardwareBiometricsPage page(nullptr, Page::FirstRead::WhenShown);
        page.resize(1122, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.selectTab(2);
        QApplication::processEvents();
        auto *learners = child<LearnerChoiceBox>(&page, "learnerBox");
        // An empty box would have equal, empty texts and pass the comparison below, so the
        // learners must have been read first.
        QVERIFY(learners->count() > 0);
        learners->repaint();
        const int width = learners->width();
        const int least = learners->minimumSizeHint().width();
        const QString shown = learners->property("shownText").toString();
        const QString whole = learners->currentText();
        // The results are already in local variables when the light theme is put back. A failed
        // check returns from the test at once, and one placed above this line would leave the dark
        // theme on for the tests after it.
        applyLightTheme(qApp);
        // Compares the width with what the filled box asks for. A layout still holding the width
        // of the empty box fails here, even if the drawn text happened to fit.
        QVERIFY2(width >= least, qPrintable(u"%1 of %2 px"_s.arg(width).arg(least)));
        QCOMPARE(shown, whole);
    }

    // Built for the main window, the page reads nothing until it is shown; then it reads the tab
    // on screen, once.
    void theFirstReadWaitsForTheFirstShow() {
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        // The number of statements the device tab runs when read once by itself. The page is
        // measured against it below, so the test needs no change when the tab's own queries do.
        int tabRead = 0;
        {
            DeviceRegisterTab alone;
            // Counts from here to the end of the block. The narrow scope keeps the statements of
            // the page built afterwards out of the number.
            const SqliteStatementCounter counter(m_fixture->db());
            alone.refresh();
            tabRead = counter.statements();
        }
        QVERIFY(tabRead > 0);
        {
            HardwareBiometricsPage page(nullptr, Page::FirstRead::WhenShown);
            page.resize(1200, 800);
            // Lets queued work run before the check, so a read that was merely posted, and not
            // tied to being shown, would already have filled the table.
            QApplication::processEvents();
            QCOMPARE(child<QTableWidget>(&page, "deviceTable")->rowCount(), 0);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QApplication::processEvents();
            QCOMPARE(child<QTableWidget>(&page, "deviceTable")->rowCount(), 1);
        }
        // Shown and read at once by the main window: nothing before, one read of the tab then.
        const SqliteStatementCounter counter(m_fixture->db());
        // Built after the counter started, so statements run by the constructor are counted too,
        // and the zero below covers them.
        HardwareBiometricsPage page(nullptr, Page::FirstRead::WhenShown);
        page.resize(1200, 800);
        QApplication::processEvents();
        QCOMPARE(counter.statements(), 0);
        page.show();
        // show and refreshNow come one after the other, and both could lead to the first read. The
        // count below has to equal a single read, so whichever comes second must find the tab
        // already read.
        page.refreshNow();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        QCOMPARE(child<QTableWidget>(&page, "deviceTable")->rowCount(), 1);
        QCOMPARE(counter.statements(), tabRead);
        QVERIFY(!page.isStale());
        // The two tabs not on screen are still marked as unread, which is what makes them read
        // when they are chosen.
        QVERIFY(page.terminalTab()->isStale());
        QVERIFY(page.enrolmentTab()->isStale());
    }

    // A refresh reads the tab on screen and no other: the others show what they last read
    // until chosen, and then read.
    void aRefreshReadsOnlyTheTabOnScreen() {
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        const auto page = m_fixture->openPage();
        // Visits every tab once and ends on the first, so each has been read before the new rows
        // arrive. Rows appearing later are then the work of the reads measured below and not of a
        // first visit.
        for (int tab : {1, 2, 0})
            page->selectTab(tab);
        const auto *devices = child<QTableWidget>(page.get(), "deviceTable");
        const auto *punches = child<QTableWidget>(page.get(), "punchTable");
        const auto *enrolments = child<QTableWidget>(page.get(), "enrollmentTable");
        QCOMPARE(QList<int>({devices->rowCount(), punches->rowCount(), enrolments->rowCount()}),
                 QList<int>({1, 0, 0}));

        // New rows in every register; a refresh on each tab in turn.
        QVERIFY(m_fixture->addDevices({device("b", "REPORT_PRINTER")}));
        QVERIFY(DatabaseManager::instance()->addBiometricPunchLog(punchRow("1", 1, "MARKED_PRESENT")));
        QVERIFY(DatabaseManager::instance()->saveBiometricEnrollment(enrolmentOf(2, "ADM-002", "B", "1002")));
        // One list for each tab on screen, holding the rows of devices, punches and enrolments
        // after its refresh. The new punch shows up only from the second list and the new
        // enrolment only in the third, as those tabs are reached.
        const QList<QList<int>> shown = {{2, 0, 0}, {2, 1, 0}, {2, 1, 1}};
        for (int tab = 0; tab < 3; ++tab) {
            int chosen = 0;
            // The first tab is on screen already, so selecting it would be no change and there is
            // no read to measure.
            if (tab > 0) {
                // Each measurement has a counter in a block of its own, so choosing the tab and
                // refreshing it are counted apart.
                const SqliteStatementCounter counter(m_fixture->db());
                page->selectTab(tab);
                chosen = counter.statements();
            }
            int refreshed = 0;
            {
                const SqliteStatementCounter counter(m_fixture->db());
                page->refreshHardwarePage();
                refreshed = counter.statements();
            }
            QCOMPARE(QList<int>({devices->rowCount(), punches->rowCount(), enrolments->rowCount()}),
                     shown.at(tab));
            // The refresh read what the tab reads alone, and choosing the tab read it as well.
            int alone = 0;
            {
                const SqliteStatementCounter counter(m_fixture->db());
                // Reads the tab directly, past the page. If the page's refresh had read anything
                // beyond this tab, its count would be higher than this one.
                page->tabWidget()->pageTab(tab)->refresh();
                alone = counter.statements();
            }
            QVERIFY(alone > 0);
            QCOMPARE(refreshed, alone);
            if (tab > 0) QCOMPARE(chosen, alone);
            // A refresh also marks the other two tabs as stale, including one that was read in the
            // round before. Choosing them later leads to a new read even when their rows have not
            // changed.
            for (int other = 0; other < 3; ++other)
                QCOMPARE(page->tabWidget()->pageTab(other)->isStale(), other != tab);
        }
    }

    // The log a page at a time under the table, newest first; the tab works on its own.
    void punchLogIsReadAPageAtATime() {
        // Users 1000 to 1249, each punch with the same time of 07:11, so the order on the pages
        // rests on the order of storing.
        for (int i = 0; i < 250; ++i)
            QVERIFY(DatabaseManager::instance()->addBiometricPunchLog(
                punchRow(QByteArray::number(1000 + i).constData(), 1, "MARKED_PRESENT")));
        AttendanceTerminalTab tab;
        tab.resize(1200, 700);
        tab.show();
        tab.refresh();
        auto *pager = child<RegisterPager>(&tab, "punchPager");
        const auto *table = child<QTableWidget>(&tab, "punchTable");
        // Users in the first and last row on screen. Both ends together show which slice of the
        // log the page holds, and the table must not be empty when this is called.
        const auto firstAndLast = [table] {
            return QStringList({table->item(0, 2)->text(), table->item(table->rowCount() - 1, 2)->text()});
        };
        // 250 punches at 100 to a page make three pages: 1249 to 1150, 1149 to 1050, and the
        // remaining 50 from 1049 down to 1000.
        QCOMPARE(pager->pageLabel()->text(), u"Page 1 of 3"_s);
        QCOMPARE(table->rowCount(), 100);
        QCOMPARE(firstAndLast(), QStringList({u"1249"_s, u"1150"_s}));
        pager->nextButton()->click();
        QCOMPARE(firstAndLast(), QStringList({u"1149"_s, u"1050"_s}));
        pager->lastButton()->click();
        QCOMPARE(table->rowCount(), 50);
        QCOMPARE(firstAndLast(), QStringList({u"1049"_s, u"1000"_s}));
        QCOMPARE(pager->pageLabel()->text(), u"Page 3 of 3"_s);

        // A check-in shows the newest page, where it went.
        child<QComboBox>(&tab, "checkInBox")->setCurrentText(u"ADM-012"_s);
        // Created after the paging above, so the one signal expected belongs to the check-in.
        QSignalSpy shown(&tab, &AttendanceTerminalTab::punchesShown);
        click(&tab, u"Record Check-In && Reconcile Attendance"_s);
        QCOMPARE(shown.size(), 1);
        // The log holds 251 rows now, which still makes three pages. The table was on the last of
        // them, so the tab moved to the first by itself.
        QCOMPARE(pager->pageLabel()->text(), u"Page 1 of 3"_s);
        QCOMPARE(table->item(0, 2)->text(), u"ADM-012"_s);
    }

    // Every enrolment is a row: the register is read a page at a time under its table, by
    // person code.
    void enrolmentsAreReadAPageAtATime() {
        // Codes ADM-1001 to ADM-1130 all have four digits, so sorting them as text gives the same
        // order as sorting by number, and the slices below can be named exactly.
        for (int i = 1; i <= 130; ++i) {
            const QByteArray code = "ADM-" + QByteArray::number(1000 + i);
            QVERIFY(DatabaseManager::instance()->saveBiometricEnrollment(
                enrolmentOf(i, code.constData(), "Learner", QByteArray::number(5000 + i).constData())));
        }
        BiometricEnrolmentTab tab;
        tab.resize(1200, 700);
        tab.show();
        tab.refresh();
        auto *pager = child<RegisterPager>(&tab, "enrollmentPager");
        const auto *table = child<QTableWidget>(&tab, "enrollmentTable");
        const auto firstAndLast = [table] {
            return QStringList({table->item(0, 0)->text(), table->item(table->rowCount() - 1, 0)->text()});
        };
        QCOMPARE(pager->pageLabel()->text(), u"Page 1 of 2"_s);
        QCOMPARE(table->rowCount(), 100);
        // The tab keeps the records of the page on screen, not the whole register. Code that picks
        // an enrolment by table row has to take it from this list after each page change.
        QCOMPARE(tab.enrolments().size(), 100);
        QCOMPARE(firstAndLast(), QStringList({u"ADM-1001"_s, u"ADM-1100"_s}));
        pager->nextButton()->click();
        // What is left after the first hundred: 130 - 100 = 30 rows, from ADM-1101 to ADM-1130.
        QCOMPARE(table->rowCount(), 30);
        QCOMPARE(firstAndLast(), QStringList({u"ADM-1101"_s, u"ADM-1130"_s}));
        // The kept records moved on with the table, so the first of them is the first row of page
        // two.
        QCOMPARE(tab.enrolments().first().person_code, u"ADM-1101"_s);
    }

    // A register of the terminal or enrolment tab that cannot be read is said so, never shown
    // as a school with no punches, no enrolments or nobody to enrol.
    void unreadRegistersAreSaidSo_data() {
        QTest::addColumn<bool>("terminalTab");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("what");
        QTest::newRow("punch log") << true << u"biometric_punch_logs"_s << u"punch log"_s;
        QTest::newRow("enrolments") << false << u"biometric_enrollments"_s << u"biometric enrolments"_s;
        QTest::newRow("learners to enrol") << false << u"students"_s << u"learner register"_s;
    }
    // Takes one table away while the tab reads, and expects a single warning naming that register
    // and no rows.
    void unreadRegistersAreSaidSo() {
        QFETCH(bool, terminalTab);
        QFETCH(QString, table);
        QFETCH(QString, what);
        // Renaming makes the tab's query fail in the engine itself with no such table, which an
        // emptied table would not do: that one reads well and returns nothing.
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        // Held through the common base, so that building, showing and reading are the same steps
        // for both kinds of tab.
        std::unique_ptr<PageTab> tab;
        if (terminalTab)
            tab = std::make_unique<AttendanceTerminalTab>();
        else
            tab = std::make_unique<BiometricEnrolmentTab>();
        tab->resize(1200, 700);
        tab->show();
        tab->refresh();
        // The table gets its name back before anything about the messages is checked, because a
        // failed check leaves the test at once and would skip this line.
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        const QStringList said = messages();
        // One warning, not one for each query that failed or each box that stayed empty.
        QCOMPARE(said.size(), 1);
        // Compared up to the opening bracket, since what follows is the reason for the failure and
        // not part of what this test settles.
        QVERIFY2(said.first().startsWith(u"warning|Records Not Read|The %1 could not be read ("_s.arg(what)),
                 qPrintable(said.first()));
        const auto *rows = child<QTableWidget>(tab.get(), terminalTab ? "punchTable" : "enrollmentTable");
        QCOMPARE(rows->rowCount(), 0);
    }

    void layoutFollowsTheWidth() {
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        // The page opens on its first tab at 800 pixels and is switched to the enrolment tab
        // through the tab widget, as a click on the tab would do.
        const auto page = m_fixture->openPage(800);
        auto *splitter = child<QSplitter>(page.get(), "enrollmentSplitter");
        page->findChild<QTabWidget *>()->setCurrentWidget(page->enrolmentTab());
        QApplication::processEvents();
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        // Side by side only where the enrolment register shows its columns whole beside the card.
        page->resize(1600, 800);
        QApplication::processEvents();
        // The same splitter turns as the page widens and, further down, turns back. The last step
        // shows that the layout follows the width both ways instead of keeping the widest form
        // reached.
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        auto *table = child<QTableView>(page.get(), "enrollmentTable");
        // The columns together are no wider than the visible part of the table, so nothing has to
        // be scrolled sideways once the panes stand side by side.
        QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width());
        page->resize(800, 800);
        QApplication::processEvents();
        QCOMPARE(splitter->orientation(), Qt::Vertical);
    }

    // The page keeps its own rule beside the registers': narrower than 860 pixels the enrolment
    // pane and the portal card stack even where the register would fit beside the card (a
    // register of narrow columns, as a smaller font gives), and from 860 on they stand side by
    // side.
    void enrolmentPanesStackBelow860() {
        const auto page = m_fixture->openPage(1200, 2);
        auto *splitter = child<QSplitter>(page.get(), "enrollmentSplitter");
        auto *table = child<QTableWidget>(page.get(), "enrollmentTable");
        // One-letter headings make the columns narrow, so the register fits beside the card at
        // every width tried below and the fixed limit of 860 is the one reason left to stack.
        table->setHorizontalHeaderLabels({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s});
        // The widths go back and forth across the limit, starting one pixel below it: 859 stacks,
        // 860 does not, then 700 and 1000. Each step asks for a turn, so a layout that missed a
        // change would be seen.
        for (const auto &[width, orientation] : QList<QPair<int, Qt::Orientation>>{
                 {859, Qt::Vertical}, {860, Qt::Horizontal}, {700, Qt::Vertical}, {1000, Qt::Horizontal}}) {
            page->resize(width, 800);
            QApplication::processEvents();
            // A condition for the comparison below: the two panes together need less than 700
            // pixels, the narrowest page tried, so stacking at 700 or 859 cannot come from lack of
            // room.
            QVERIFY(paneWholeWidth(splitter->widget(0)) + paneWholeWidth(splitter->widget(1)) < 700);
            QCOMPARE(splitter->orientation(), orientation);
        }
    }

    // A burst of punches (a terminal sync) refreshes the punch log on screen once, after it, and
    // leaves the enrolments, out of sight, to be read when next shown.
    void punchesRefreshTheTablesOnceAfterTheBurst() {
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        // Opened on the enrolment tab so that it has been read, then switched to the log. Without
        // this the enrolments would be stale from the start and the last check would prove
        // nothing.
        const auto page = m_fixture->openPage(1200, 2);
        page->selectTab(1);
        QVERIFY(!page->enrolmentTab()->isStale());
        // Stored behind the page's back: nothing has told it yet, so the table is still empty when
        // the signals below go out.
        for (int i = 0; i < 50; ++i)
            QVERIFY(DatabaseManager::instance()->addBiometricPunchLog(
                punchRow(QByteArray::number(i).constData(), 1, "MARKED_PRESENT")));
        const SqliteStatementCounter counter(m_fixture->db());
        // The record sent with the signal carries user "x", which was never stored. The table ends
        // with the 50 stored rows, so the signal is a call to read and its record is not added to
        // the table.
        for (int i = 0; i < 50; ++i)
            emit BiometricDeviceManager::instance()->punchProcessed(punchRow("x", 1, "MARKED_PRESENT"));
        // Nothing has been read while the signals were being sent: the refresh waits for the event
        // loop, which is how fifty signals can end in one read.
        QCOMPARE(counter.statements(), 0);
        // Runs the event loop until the delayed refresh has filled the table. A plain comparison
        // here would look before it had its turn.
        QTRY_COMPARE(child<QTableWidget>(page.get(), "punchTable")->rowCount(), 50);
        // The log's length and its newest page.
        QCOMPARE(counter.statements(), 2);
        // The punches marked the enrolments as out of date without reading them, which matters
        // because a punch can enrol somebody, as the terminal sync shows.
        QVERIFY(page->enrolmentTab()->isStale());
    }

    // The port typed is used when it is a number from 1 to 65535. With any other text, or none,
    // the port named by the transport takes its place, and the host is kept either way.
    void manualTargets_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("bare address") << "NETWORK_RAW_9100"
                                      << "192.168.1.90"
                                      << "192.168.1.90" << 9100;
        QTest::newRow("port not a number") << "NETWORK_RAW_9100"
                                           << "192.168.1.90:abc"
                                           << "192.168.1.90" << 9100;
        // Zero is a number but no port to connect to, so it gives way to 9100 like the text in the
        // row above.
        QTest::newRow("port 0") << "NETWORK_RAW_9100"
                                << "192.168.1.90:0"
                                << "192.168.1.90" << 9100;
        QTest::newRow("explicit port") << "NETWORK_RAW_9100"
                                       << " 10.0.0.2 :9101:x"
                                       << "10.0.0.2" << 9101;
        QTest::newRow("terminal default") << "ZKTECO_TCP_4370"
                                          << "10.0.0.3"
                                          << "10.0.0.3" << 4370;
        // 70000 does not fit in 16 bits. Had it been cut down to size it would have become 4464,
        // so the expected 631 shows that the range is checked first.
        QTest::newRow("IPP default") << "NETWORK_IPP_631"
                                     << "10.0.0.4:70000"
                                     << "10.0.0.4" << 631;
        QTest::newRow("IPP explicit") << "NETWORK_IPP_631"
                                      << "10.0.0.4:632"
                                      << "10.0.0.4" << 632;
        // An endpoint with no host still gives a target, with an empty host. Turning it away is
        // left to the caller.
        QTest::newRow("empty host") << "NETWORK_RAW_9100"
                                    << ":9100"
                                    << "" << 9100;
        // A serial transport has no port: the endpoint is kept whole as the path and the port is
        // 0.
        QTest::newRow("serial path") << "SERIAL_COM"
                                     << "COM3"
                                     << "COM3" << 0;
    }

    void manualTargets() {
        QFETCH(QString, transport);
        QFETCH(QString, endpoint);
        QFETCH(QString, host);
        QFETCH(int, port);
        const ManualDeviceTarget target = manualDeviceTarget(transport, endpoint);
        QCOMPARE(target.host, host);
        QCOMPARE(int(target.port), port);
    }

    // Registration by hand against a listener on loopback, a closed port, a device file, a
    // serial name, the same endpoint again, and a form left incomplete.
    void manualRegistration() {
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        const auto page = m_fixture->openPage();
        QTcpServer listener;
        // Port 0 lets the system pick a free one, so the test does not collide with a service
        // already using 9100.
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        // A port the system has just handed out and got back when the inner server was destroyed.
        // Nothing listens there any more, so connecting is refused at once instead of waiting for
        // a timeout.
        quint16 closedPort = 0;
        {
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
            closedPort = gone.serverPort();
        }
        struct Entry {
            QString label, transport, endpoint, role;
        };
        // The forms still to be filled in. The handler below takes one for each dialog, so the
        // list needs one entry for every click; taking from an empty list is an error in Qt.
        QList<Entry> entries;
        // Plays the clerk: fills the open form, presses Save and gives back the dialog's result.
        // The list is captured by reference, so new entries can be put in later without replacing
        // the handler.
        m_fixture->prompts.onDialog = [&entries](QDialog *dialog) {
            const Entry e = entries.takeFirst();
            dialog->findChild<QLineEdit *>(u"deviceLabel"_s)->setText(e.label);
            auto *transport = dialog->findChild<QComboBox *>(u"deviceTransport"_s);
            // Chosen by the text on screen, while the stored uid carries the transport's code. A
            // wrong text would give index -1 and an empty choice.
            transport->setCurrentIndex(transport->findText(e.transport));
            dialog->findChild<QLineEdit *>(u"deviceEndpoint"_s)->setText(e.endpoint);
            dialog->findChild<QComboBox *>(u"deviceRole"_s)->setCurrentText(e.role);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
            return dialog->result();
        };
        const QString pos = u"LAN Thermal POS (TCP :9100)"_s;
        const QString listening = u"127.0.0.1:%1"_s.arg(listener.serverPort());
        // The first label has spaces around it and is expected back as "Bursar POS". The last has
        // no label at all and must not be stored.
        entries = {
            {u" Bursar POS "_s, pos, listening, u"BURSAR_POS"_s},
            {u"Gate"_s, u"LAN ZKTeco Terminal (TCP :4370)"_s, u"127.0.0.1:%1"_s.arg(closedPort),
             u"ATTENDANCE_GATE"_s},
            {u"Null printer"_s, u"Bluetooth POS (/dev/rfcomm0)"_s, u"/dev/null"_s, u"GENERAL_OFFICE"_s},
            {u"Windows port"_s, u"Serial / COM Port (/dev/ttyUSB0, COM3)"_s, u"COM3"_s, u"GENERAL_OFFICE"_s},
            {u""_s, pos, u"127.0.0.1"_s, u"BURSAR_POS"_s}};
        for (int i = 0; i < 5; ++i)
            click(page.get(), u"+ Add LAN / Serial Device"_s);
        // The listener was really connected to, so Online comes from trying the address and not
        // from its being well formed.
        QTRY_VERIFY(listener.hasPendingConnections());

        // A device added by hand is identified by its transport and endpoint. The label is not
        // part of it, which is why the same endpoint typed again below updates this row.
        const QString uid = u"MANUAL:NETWORK_RAW_9100:"_s + listening;
        // The category follows the transport, and the status follows what answered: the open port
        // and the existing file /dev/null are Online, while the closed port and COM3 are stored
        // all the same as Configured (Offline).
        QCOMPARE(devicesStored().mid(1),
                 QStringList(
                     {uid + u"|Bursar POS|RECEIPT_PRINTER|MANUAL|BURSAR_POS|0|Online"_s,
                      u"MANUAL:ZKTECO_TCP_4370:127.0.0.1:%1|Gate|ZKTECO_TERMINAL|MANUAL|ATTENDANCE_GATE|0|"
                      "Configured (Offline)"_s.arg(closedPort),
                      u"MANUAL:BLUETOOTH_SPP:/dev/null|Null printer|RECEIPT_PRINTER|MANUAL|GENERAL_OFFICE|0|"
                      "Online"_s,
                      u"MANUAL:SERIAL_COM:COM3|Windows port|RECEIPT_PRINTER|MANUAL|GENERAL_OFFICE|0|"
                      "Configured (Offline)"_s}));
        QCOMPARE(
            messages(),
            QStringList(
                {u"information|Device Registered|Saved 'Bursar POS' (%1) — Status: Online."_s.arg(listening),
                 u"information|Device Registered|Saved 'Gate' (127.0.0.1:%1) — Status: Configured "
                 "(Offline)."_s.arg(closedPort),
                 u"information|Device Registered|Saved 'Null printer' (/dev/null) — Status: Online."_s,
                 u"information|Device Registered|Saved 'Windows port' (COM3) — Status: Configured "
                 "(Offline)."_s,
                 // The form stays open with what was typed; nothing is stored.
                 u"warning|Validation|Device label and endpoint are required."_s}));
        // The seeded device and the four accepted forms; the fifth form added no row.
        QCOMPARE(child<QTableWidget>(page.get(), "deviceTable")->rowCount(), 5);

        // The same endpoint again: one row, the newer label, the role and default kept.
        QVERIFY(DatabaseManager::instance()->assignDeviceRole(uid, u"ID_CARD_PRESS"_s, true));
        // The form says BURSAR_POS, but the row has since been given another role. The stored role
        // wins over the one in the form, so registering again does not undo an assignment.
        entries = {{u"Renamed POS"_s, pos, listening, u"BURSAR_POS"_s}};
        click(page.get(), u"+ Add LAN / Serial Device"_s);
        QCOMPARE(devicesStored().at(1),
                 uid + u"|Renamed POS|RECEIPT_PRINTER|MANUAL|ID_CARD_PRESS|1|Online"_s);
        QCOMPARE(devicesStored().size(), 5);
    }

    // A device the register refuses to store is not reported as registered: the form stays
    // open with what was typed, and says why.
    void aRefusedDeviceKeepsTheForm() {
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        const auto page = m_fixture->openPage();
        // Refuses every insert into the register from here on. It is created after the seeded
        // device was saved and the page opened, so those two are not touched by it.
        QVERIFY(exec(m_fixture->db(), u"CREATE TRIGGER refuse_devices BEFORE INSERT ON hardware_devices "
                                      "BEGIN SELECT RAISE(ABORT, 'the register is full'); END"_s));
        // Filled while the dialog is still open, because its fields cannot be relied on after the
        // handler has returned.
        QString labelLeft;
        m_fixture->prompts.onDialog = [&labelLeft](QDialog *dialog) {
            auto *label = dialog->findChild<QLineEdit *>(u"deviceLabel"_s);
            label->setText(u"Gate printer"_s);
            auto *transport = dialog->findChild<QComboBox *>(u"deviceTransport"_s);
            transport->setCurrentIndex(transport->findData(u"SERIAL_COM"_s));
            dialog->findChild<QLineEdit *>(u"deviceEndpoint"_s)->setText(u"COM3"_s);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
            // Left empty if Save closed the form, so the comparison below fails in that case.
            // Otherwise it holds the label still standing in the field.
            labelLeft = dialog->result() == QDialog::Accepted ? QString() : label->text();
            return dialog->result();
        };
        click(page.get(), u"+ Add LAN / Serial Device"_s);
        QCOMPARE(labelLeft, u"Gate printer"_s);
        QCOMPARE(devicesStored().size(), 1);
        const QStringList shown = messages();
        QCOMPARE(shown.size(), 1);
        // The sentence shown is the general one for engine trouble. The test looks for that
        // sentence and not for the trigger's own words.
        QVERIFY2(shown.first().startsWith(u"warning|Save Failed|"_s) &&
                     shown.first().contains(engineSentence(EngineTrouble::Other)),
                 qPrintable(shown.first()));
    }

    // Gives one role as default to two devices in turn and checks that the second takes it from
    // the first.
    void defaultRole() {
        QVERIFY(m_fixture->addDevices(
            {device("first", "RECEIPT_PRINTER", "A"), device("second", "RECEIPT_PRINTER", "B")}));
        const auto page = m_fixture->openPage();
        auto *table = child<QTableWidget>(page.get(), "deviceTable");
        // No row is selected yet, so the page asks for one and assigns nothing.
        click(page.get(), u"Set as Default Role"_s);
        QCOMPARE(messages(), QStringList({u"warning|Select Device|Please select a device row first."_s}));
        child<QComboBox>(page.get(), "roleBox")->setCurrentText(u"BURSAR_POS"_s);
        for (const char *name : {"A", "B"}) {
            // The row is looked up by name on each round, because the default device is listed
            // first and the two change places. In the second round B is in row 1 before the click
            // and in row 0 after it.
            table->setCurrentCell(rowTexts(table, 0).at(1) == QLatin1String(name) ? 0 : 1, 0);
            click(page.get(), u"Set as Default Role"_s);
            // The rows moved: nothing stays selected for a second click to give the role to
            // whichever device took the row.
            QCOMPARE(table->currentRow(), -1);
            QVERIFY(table->selectedItems().isEmpty());
            QCOMPARE(rowTexts(table, 0).at(1), QLatin1String(name));
            QCOMPARE(rowTexts(table, 0).at(6), u"★ Default"_s);
            // A role has one default: after the second round A is back to "No" although nobody
            // took it away from A directly.
            QCOMPARE(rowTexts(table, 1).at(6), u"No"_s);
        }
        // Still the one warning from the start, so a successful assignment is shown in the table
        // and not in a box.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
    }

    void barcodeAndCheckIn() {
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        const auto page = m_fixture->openPage();
        auto *barcode = child<QComboBox>(page.get(), "barcodeBox");
        // Spaces alone count as nothing entered: the page answers with a hint and looks nothing
        // up.
        barcode->setCurrentText(u"  "_s);
        click(page.get(), u"Test Barcode / QR"_s);
        barcode->setCurrentText(u"QUELLORA|ADM-002|Brian Kamau|Grade 4"_s);
        click(page.get(), u"Test Barcode / QR"_s);
        page->selectTab(1);
        auto *checkIn = child<QComboBox>(page.get(), "checkInBox");
        checkIn->setCurrentText(QString());
        click(page.get(), u"Record Check-In && Reconcile Attendance"_s);
        checkIn->setCurrentText(u"ADM-012"_s);
        child<QComboBox>(page.get(), "verificationBox")->setCurrentText(u"RFID_CARD"_s);
        child<QLineEdit>(page.get(), "terminalHostField")->setText(u" 10.1.1.1 "_s);
        // The port is no number, yet the check-in is recorded with it. A check-in by hand only
        // notes host and port and opens no connection; the sync is what needs a usable port.
        child<QLineEdit>(page.get(), "terminalPortField")->setText(u"4370x"_s);
        click(page.get(), u"Record Check-In && Reconcile Attendance"_s);

        const QStringList shown = messages();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.at(0), u"information|Barcode / QR Test|Enter a barcode or QR value to look up."_s);
        QVERIFY2(shown.at(1).startsWith(u"information|Barcode / QR Scan Result|"_s) &&
                     shown.at(1).contains(u"Brian Kamau"_s),
                 qPrintable(shown.at(1)));
        QCOMPARE(shown.at(2),
                 u"information|Record Check-In|Enter a terminal PIN, card number, or admission number."_s);
        // The match method comes from the text entered, an admission number, while RFID_CARD is
        // the way of verifying chosen in the box. The two are independent and both appear in the
        // message.
        QCOMPARE(shown.at(3),
                 u"information|Check-In Recorded|Learner: Cheruto Kiprono (ADM-012)\nMatch Method: "
                 "QR_BARCODE_MATCH (98%)\nAction: MARKED_PRESENT\nNotes: Arrived 07:48 (RFID_CARD - 98% "
                 "match)"_s);
        // The stored row puts the pinned date together with the time field's own 07:48, keeps the
        // verification chosen, and joins the trimmed host and the port as typed into the endpoint.
        QCOMPARE(queryRows(m_fixture->db(),
                           u"SELECT device_name, device_endpoint, punch_timestamp, verify_mode FROM "
                           "biometric_punch_logs WHERE device_user_id = 'ADM-012'"_s),
                 QStringList({u"Attendance Terminal|10.1.1.1:4370x|2026-03-09 07:48:00|RFID_CARD"_s}));
        // Two rows from one check-in: the barcode looked up on the first tab was logged as a punch
        // as well. The two blank attempts left none.
        QCOMPARE(child<QTableWidget>(page.get(), "punchTable")->rowCount(), 2);
    }

    // The check-in stores the time typed, typed whole or into its hour, key by key; a text that
    // is no time stays on screen, is refused with a sentence and nothing is stored. The box took
    // none of a clerk's keys over part of its text as typed.
    void checkInStoresTheTimeTyped_data() {
        // The position in the time's text where two characters are selected before typing, or -1
        // to reach the field by Tab and type a whole time.
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("whole time") << -1 << u"09:05"_s << u"09:05:00"_s;
        QTest::newRow("one-digit hour") << -1 << u"7:45"_s << u"07:45:00"_s;
        // Replaces the two digits of the hour and leaves the field's minutes alone, so 07:48
        // becomes 12:48.
        QTest::newRow("hour only") << 0 << u"12"_s << u"12:48:00"_s;
        // An empty expectation means the check-in must be refused and the table left without a
        // row.
        QTest::newRow("no time") << -1 << u"9x:05"_s << QString();
    }
    void checkInStoresTheTimeTyped() {
        QFETCH(int, from);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        AttendanceTerminalTab tab;
        tab.resize(1200, 700);
        tab.show();
        // Focus and keys go to the active window, so the test waits for it before typing.
        // Otherwise the keys could arrive before the field has the focus.
        tab.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tab));
        tab.refresh();
        child<QComboBox>(&tab, "checkInBox")->setCurrentText(u"ADM-012"_s);
        auto *time = child<QTimeEdit>(&tab, "checkInTimeField");
        auto *line = time->findChild<QLineEdit *>();
        if (from < 0) {
            time->setFocus(Qt::TabFocusReason);
        } else {
            // Clicks near the left edge to give the field the focus as a mouse does, and then
            // selects the two characters the typing will replace.
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(3, line->height() / 2));
            line->setSelection(from, 2);
        }
        // One key at a time, so the field sees each half-typed state. Setting the text in one go
        // would pass over the input checks this test is about.
        for (const QChar key : typed)
            QTest::keyClick(time, key.toLatin1());
        click(&tab, u"Record Check-In && Reconcile Attendance"_s);
        const QStringList punches =
            queryRows(m_fixture->db(), u"SELECT punch_timestamp FROM biometric_punch_logs WHERE "
                                       "device_user_id = 'ADM-012'"_s);
        if (stored.isEmpty()) {
            QCOMPARE(punches, QStringList());
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            QCOMPARE(m_fixture->prompts.messages.first().title, u"Time Not Accepted"_s);
            QVERIFY2(
                m_fixture->prompts.messages.first().text.endsWith(
                    u"\"%1\" is no such time: it is not written that way. Nothing was saved."_s.arg(typed)),
                qPrintable(m_fixture->prompts.messages.first().text));
            // The refused text is still in the field just as it was typed, so the clerk can
            // correct it instead of finding another time there.
            QCOMPARE(time->text(), typed);
            return;
        }
        QCOMPARE(punches, QStringList{Clock::currentDate().toString(Qt::ISODate) + u' ' + stored});
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Check-In Recorded"_s);
    }

    // A check-in whose mark or log row cannot be written keeps neither and says so, naming the
    // learner, instead of the box of a check-in recorded.
    void checkInThatCannotBeWrittenSaysSo() {
        const auto page = m_fixture->openPage();
        // Counts of marks, punches and enrolments as a single row, so one comparison covers the
        // three tables a check-in may write to.
        const auto counts = [this] {
            return queryRows(m_fixture->db(), u"SELECT (SELECT COUNT(*) FROM attendance), (SELECT COUNT(*) "
                                              "FROM biometric_punch_logs), (SELECT COUNT(*) FROM "
                                              "biometric_enrollments)"_s);
        };
        const QStringList before = counts();
        // Lets the attendance mark through and refuses the punch row. For the counts to stay
        // equal, a mark already written has to be taken back together with it.
        QVERIFY(exec(m_fixture->db(),
                     u"CREATE TRIGGER refuse_punch BEFORE INSERT ON biometric_punch_logs BEGIN "
                     "SELECT RAISE(ABORT, 'disk I/O error'); END"_s));
        page->selectTab(1);
        child<QComboBox>(page.get(), "checkInBox")->setCurrentText(u"ADM-012"_s);
        click(page.get(), u"Record Check-In && Reconcile Attendance"_s);
        QCOMPARE(messages(),
                 QStringList{u"critical|Check-In Not Recorded|Punch not recorded for Cheruto Kiprono "
                             "(ADM-012): neither the attendance mark nor the punch log was written (the "
                             "school's records could not be read or updated). Please try again."_s});
        // The learner had no enrolment before, so this also shows that the failed check-in left
        // none behind.
        QCOMPARE(counts(), before);
    }

    // The newest payment printed with the first learner, to the default receipt printer on
    // loopback; the PDF copy opened through the desktop handler.
    void testPrint() {
        QTcpServer printer;
        QVERIFY(printer.listen(QHostAddress::LocalHost, 0));
        HardwareDeviceRecord pos = device("pos", "RECEIPT_PRINTER", "Counter POS");
        pos.transport = u"NETWORK_RAW_9100"_s;
        pos.endpoint = u"127.0.0.1:%1"_s.arg(printer.serverPort());
        // The test print goes to the default receipt printer, so this flag is what sends the bytes
        // to the listener above.
        pos.is_default = true;
        QVERIFY(m_fixture->addDevices({pos}));
        const auto page = m_fixture->openPage();
        // No payment exists yet, so the page answers with a hint. The catcher is not in place at
        // this point because nothing is opened.
        click(page.get(), u"Test 80mm Receipt"_s);
        // The fourth character tells the two apart: "RCT/9" has a slash there and is dated
        // 2026-03-09, while "RCT-OLD" gets 2026-03-01. Both payments belong to learner 2.
        for (const char *receipt : {"RCT-OLD", "RCT/9"})
            QVERIFY(exec(
                m_fixture->db(),
                u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
                "reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES ('%1', 2, "
                "'PAYMENT', 'Tuition', 'Cash', '', 1500, 'Term 1', '2026', '2026-03-0%2', 'Bursar')"_s
                    .arg(QLatin1String(receipt))
                    .arg(receipt[3] == '/' ? 9 : 1)));
        UrlCatcher catcher;
        click(page.get(), u"Test 80mm Receipt"_s);

        // The connection may already have arrived while the click was being handled. Waiting
        // without asking first would then wait for a second one and fail after two seconds.
        QVERIFY(printer.hasPendingConnections() || printer.waitForNewConnection(2000));
        QTcpSocket *peer = printer.nextPendingConnection();
        QByteArray bytes = peer->readAll();
        // Reads on until nothing has come for 300 ms or the sender has closed, since a receipt can
        // arrive in several pieces.
        while (peer->waitForReadyRead(300))
            bytes += peer->readAll();
        // The newer receipt number together with learner 1's code and name, although the payment
        // is learner 2's: the test print pairs the newest payment with the first learner.
        QVERIFY2(bytes.contains("RCT/9") && bytes.contains("ADM-001") && bytes.contains("Amina Otieno"),
                 bytes.constData());
        QCOMPARE(catcher.opened.size(), 1);
        const QString pdf = catcher.opened.first().toLocalFile();
        // The slash in RCT/9 becomes an underscore in the file name. Left as it is, it would name
        // a folder that does not exist.
        QVERIFY(pdf.endsWith(u"/Receipt_Test_RCT_9.pdf"_s));
        QVERIFY(QFileInfo(pdf).size() > 0);
        const QStringList shown = messages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0),
                 u"information|Sample Receipt|Record at least one learner fee payment first to test "
                 "receipt printing."_s);
        // The path in the message is the one handed to the desktop, so the clerk is told about the
        // file that was really opened.
        QVERIFY2(shown.at(1).startsWith(u"information|Test Receipt Printed|"_s) &&
                     shown.at(1).endsWith(u"\n\nReceipt PDF opened: "_s + pdf),
                 qPrintable(shown.at(1)));
    }

    void terminalSync() {
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        const auto page = m_fixture->openPage(1200, 1);
        auto *host = child<QLineEdit>(page.get(), "terminalHostField");
        auto *port = child<QLineEdit>(page.get(), "terminalPortField");
        host->clear();
        // With no host the page asks for one and does not try to connect; the message is the first
        // in the list checked at the end.
        click(page.get(), u"Connect && Sync Attendance Terminal"_s);

        // Answers request 13 with two punches, one to a line as user, way of verifying and time,
        // and any other request with an empty reply. It has to stay alive until the sync has
        // finished.
        FakeTerminal terminal([](const TerminalRequest &r) -> QList<QByteArray> {
            if (r.command == 13)
                return {reply(2000, 7, r,
                              "1001|FINGERPRINT|2026-03-09T07:40:00\nADM-002|RFID_CARD|2026-03-09T08:30:00")};
            return {reply(2000, 7, r)};
        });
        host->setText(u" 127.0.0.1 "_s);
        port->setText(QString::number(terminal.port()));
        click(page.get(), u"Connect && Sync Attendance Terminal"_s);
        // The host is stored without the spaces around it, so the next start offers the address
        // that worked.
        QCOMPARE(storedSetting(u"biometric_terminal_host"_s), u"127.0.0.1"_s);
        QCOMPARE(storedSetting(u"biometric_terminal_port"_s), QString::number(terminal.port()));
        QCOMPARE(child<QTableWidget>(page.get(), "punchTable")->rowCount(), 2);
        // The trailing-number match enrolled 1001 on the way.
        page->selectTab(2);
        // The user 1001 had no enrolment and matched through the number at the end, which stored
        // one. ADM-002 matched by its admission number and added none, so there is a single row.
        QCOMPARE(child<QTableWidget>(page.get(), "enrollmentTable")->rowCount(), 1);
        page->selectTab(1);

        // A port that is no port is 4370, stored whatever the sync's outcome.
        port->setText(u"70000"_s);
        click(page.get(), u"Connect && Sync Attendance Terminal"_s);
        QCOMPARE(storedSetting(u"biometric_terminal_port"_s), u"4370"_s);
        // The last sentence names port 4370 and not 70000, so the replaced port was the one tried
        // as well as the one stored.
        QCOMPARE(messages(),
                 QStringList(
                     {u"information|Attendance Terminal|Enter the IP address or hostname of your attendance "
                      "terminal first."_s,
                      u"information|Attendance Terminal Sync|Synced 2 biometric punches from 127.0.0.1:%1 (0 "
                      "attendance records auto-corrected)."_s.arg(terminal.port()),
                      u"information|Attendance Terminal Sync|Failed to connect to attendance terminal at "
                      "127.0.0.1:4370."_s}));
    }

    // Another user signed in at the desk while the terminal was waited for: what the sync says is
    // not shown to them.
    void terminalSyncAnsweredAfterTheSessionEnded() {
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        const auto page = m_fixture->openPage(1200, 1);
        FakeTerminal terminal([](const TerminalRequest &r) -> QList<QByteArray> {
            if (r.command == 13) return {reply(2000, 7, r, "ADM-002|RFID_CARD|2026-03-09T08:30:00")};
            return {reply(2000, 7, r)};
        });
        child<QLineEdit>(page.get(), "terminalHostField")->setText(u"127.0.0.1"_s);
        child<QLineEdit>(page.get(), "terminalPortField")->setText(QString::number(terminal.port()));
        // Kept as a pointer instead of using click(), because the button's state is watched while
        // the sync is running.
        QAbstractButton *sync = buttonWithText(page.get(), u"Connect && Sync Attendance Terminal"_s);
        QVERIFY(sync);
        // The button is disabled for as long as the page waits for the terminal, so its state
        // marks the moment at which the other user signs in. It has to be set up before the click,
        // which does not return until the sync is over.
        const DeskSwitchDuringWait desk([sync] { return !sync->isEnabled(); });
        sync->click();
        // Makes sure the switch fell inside the wait. Without it the empty list of messages could
        // come from a sync that was never interrupted.
        QVERIFY(desk.switchedDuringTheWait());
        QCOMPARE(messages(), QStringList());
    }

    void enrolment() {
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER")}));
        const auto page = m_fixture->openPage(1200, 2);
        auto *learners = child<QComboBox>(page.get(), "learnerBox");
        // Nothing is typed for learner 12, so the PIN becomes 1012. The second enrolment below
        // asks for just that PIN.
        learners->setCurrentIndex(learners->findData(12));
        click(page.get(), u"Enroll Fingerprint && Bind Card"_s);
        learners->setCurrentIndex(learners->findData(1));
        // The spaces are trimmed, so this is the same PIN learner 12 holds. Left in, it would
        // count as another PIN and both enrolments would remain.
        child<QLineEdit>(page.get(), "terminalPinField")->setText(u" 1012 "_s);
        child<QLineEdit>(page.get(), "cardField")->setText(u"TAG-77"_s);
        click(page.get(), u"Enroll Fingerprint && Bind Card"_s);
        QCOMPARE(messages(),
                 QStringList({u"information|Biometric Enrollment Saved|Enrolled Cheruto Kiprono (ADM-012) -> "
                              "PIN 1012 / Card CARD-9012."_s,
                              u"information|Biometric Enrollment Saved|Enrolled Amina Otieno (ADM-001) -> "
                              "PIN 1012 / Card TAG-77."_s}));
        // The same PIN moved to the second learner.
        QCOMPARE(queryRows(m_fixture->db(),
                           u"SELECT person_id, device_user_id, card_uid, finger_index, template_hash "
                           "FROM biometric_enrollments"_s),
                 QStringList({u"1|1012|TAG-77|6|FP-0001"_s}));
        // The field is emptied after a successful enrolment, so the PIN cannot be carried over to
        // the next learner by mistake.
        QVERIFY(child<QLineEdit>(page.get(), "terminalPinField")->text().isEmpty());
        QCOMPARE(child<QTableWidget>(page.get(), "enrollmentTable")->rowCount(), 1);

        // No learner to enrol: nothing happens, nothing is said.
        QVERIFY(exec(m_fixture->db(), u"DELETE FROM students"_s));
        page->refreshHardwarePage();
        QCOMPARE(learners->count(), 0);
        click(page.get(), u"Enroll Fingerprint && Bind Card"_s);
        // Still the two messages from before: with an empty box the button does nothing, unlike a
        // typed text that matches nobody, which gets a warning.
        QCOMPARE(m_fixture->prompts.messages.size(), 2);
    }

    // The page on a 1366 x 768 screen in both themes, with every table filled and codes as long
    // as a school's get: every text readable on its ground, no code cut to "…" (a table
    // scrolls sideways instead).
    void screenshots() {
        HardwareDeviceRecord serial =
            device("d", "RECEIPT_PRINTER", "Bursar Office Thermal POS Printer (Epson TM-T20III)");
        // The endpoint and the product code are long values without places to break, which is what
        // would make a narrow column cut them.
        serial.transport = u"SERIAL_COM"_s;
        serial.endpoint =
            u"/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D-if00-port0"_s;
        serial.vendor_product_id = u"067B:2303 / ESC-POS"_s;
        QVERIFY(m_fixture->addDevices({device("a", "RECEIPT_PRINTER", "Bursar Thermal POS"),
                                       device("b", "REPORT_PRINTER", "Office LaserJet"),
                                       device("c", "ZKTECO_TERMINAL", "Main Gate Terminal"), serial}));
        for (const auto &[user, id, action] :
             {std::tuple{"1", 1, "CORRECTED_ABSENT_TO_PRESENT"}, std::tuple{"2", 1, "MARKED_PRESENT"},
              std::tuple{"3", 1, "MARKED_LATE"}, std::tuple{"ZZ", 0, "UNMAPPED_PENDING"}})
            QVERIFY(DatabaseManager::instance()->addBiometricPunchLog(punchRow(user, id, action)));
        // Person 3 is not among the fixture's learners. The log row carries its own name and code,
        // so it can be shown without a learner behind it.
        BiometricPunchLogRecord scanned = punchRow("RFID-KE-0000009003-UHF", 3, "CORRECTED_ABSENT_TO_LATE");
        scanned.device_name = u"2D QR / Barcode Scanner"_s;
        scanned.mapped_name = u"Wanjiku Nyambura Achieng-Odhiambo"_s;
        scanned.mapped_code = u"ADM/2026/00123/BOARDING"_s;
        scanned.match_strategy = u"NUMERIC_PIN_HEURISTIC"_s;
        scanned.confidence_pct = 94;
        scanned.notes = u"Auto-corrected Absent -> Late (Arrived 09:10, +70m late via FINGERPRINT)"_s;
        QVERIFY(DatabaseManager::instance()->addBiometricPunchLog(scanned));
        BiometricEnrollmentRecord enrolled =
            enrolmentOf(3, "ADM/2026/00123/BOARDING", "Wanjiku Nyambura Achieng-Odhiambo", "202600123");
        enrolled.card_uid = u"RFID-KE-0000009003-UHF"_s;
        enrolled.template_hash = u"ZKFP10-SHA256-AUTO-0123"_s;
        QVERIFY(DatabaseManager::instance()->saveBiometricEnrollment(enrolled));
        // A second row, because each table is required to have at least two before its cells are
        // judged.
        QVERIFY(DatabaseManager::instance()->saveBiometricEnrollment(
            enrolmentOf(2, "ADM-002", "Brian Kamau", "1002")));

        const auto page = m_fixture->openPage(1366, 0, 768);
        // In the order of the tabs, so the tab's number picks its table.
        const QList<const char *> tables = {"deviceTable", "punchTable", "enrollmentTable"};
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            // Reads the tab on screen again in the new theme and marks the other two as stale.
            // They are read in their turn by selectTab, so no table keeps cell colours chosen for
            // the theme before.
            page->refreshHardwarePage();
            for (int tab = 0; tab < 3; ++tab) {
                page->selectTab(tab);
                QApplication::processEvents();
                QVERIFY2(contrastFaults(page.get()).isEmpty(),
                         qPrintable(describe(contrastFaults(page.get()))));
                const auto *table = child<QTableWidget>(page.get(), tables.at(tab));
                QVERIFY(table->rowCount() >= 2);
                // Looks for codes that were shortened to fit. The long endpoint, card number and
                // admission number above are the values most likely to turn up in this list.
                QCOMPARE(elidedCodeCells(table), QStringList());
                // The enrolment row shows the chosen learner and each field's hint whole.
                if (tab == 2) {
                    const auto *learners = child<QComboBox>(page.get(), "learnerBox");
                    QVERIFY2(learners->width() >
                                 learners->fontMetrics().horizontalAdvance(learners->currentText()),
                             qPrintable(learners->currentText()));
                    for (const char *name : {"terminalPinField", "cardField"}) {
                        const auto *field = child<QLineEdit>(page.get(), name);
                        // The 16 pixels stand for the room the field needs around its text. A hint
                        // exactly as wide as the field would still be cut at the edge.
                        QVERIFY2(field->width() >
                                     field->fontMetrics().horizontalAdvance(field->placeholderText()) + 16,
                                 name);
                    }
                }
                QVERIFY(keepPicture(page->grab().toImage(), u"hardware-page-tab%1-%2"_s.arg(tab + 1).arg(
                                                                dark ? u"dark"_s : u"light"_s)));
            }
        }
        applyLightTheme(qApp);
    }
};

QTEST_MAIN(TestHardwarePage)
#include "tst_hardwarepage.moc"
