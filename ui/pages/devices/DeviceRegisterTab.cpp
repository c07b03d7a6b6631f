#include "ui/pages/devices/DeviceRegisterTab.h"

#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "ui/pages/devices/HardwareTabParts.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/CounterReceipt.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace quellora {

using namespace hardware;

namespace {

// The learners whose card payloads the barcode box offers.
constexpr int kSamples = 5;

QString deviceSummary(const QList<HardwareDeviceRecord> &devices) {
    if (devices.isEmpty())
        return QStringLiteral("No external printers, barcode scanners, or attendance terminals detected yet. "
                              "Click \"Auto-Detect Peripherals\" after connecting a device.");
    int printers = 0, receipts = 0, scanners = 0, biometrics = 0, serial = 0;
    for (const HardwareDeviceRecord &d : devices) {
        if (d.category == QLatin1String("RECEIPT_PRINTER"))
            ++receipts;
        else if (d.category.contains(QLatin1String("PRINTER")))
            ++printers;
        else if (d.category == QLatin1String("BARCODE_SCANNER") ||
                 d.category == QLatin1String("CAMERA_SCANNER"))
            ++scanners;
        else if (d.category == QLatin1String("ZKTECO_TERMINAL") ||
                 d.category == QLatin1String("FINGERPRINT_SCANNER"))
            ++biometrics;
        else
            ++serial;
    }
    return QStringLiteral("%1  Connected Devices: %2 Total  •  %3 Printers  •  %4 POS Receipt  •  %5 "
                          "Scanners/Cams  •  %6 Biometrics  •  %7 Serial/BT")
        .arg(iconGlyph(0xF058))
        .arg(devices.size())
        .arg(printers)
        .arg(receipts)
        .arg(scanners)
        .arg(biometrics)
        .arg(serial);
}

} // namespace

DeviceRegisterTab::DeviceRegisterTab(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout = tabLayout(this);

    m_summaryBanner = plainLabel(QString(), this);
    m_summaryBanner->setObjectName(QStringLiteral("deviceSummaryBanner"));
    m_summaryBanner->setWordWrap(true);
    // The glyph at its head is in the icon font; the words in the page's own.
    QFont bannerFont = m_summaryBanner->font();
    bannerFont.setFamilies({uiFontFamily(), iconFontFamily()});
    m_summaryBanner->setFont(bannerFont);
    setStyleRole(m_summaryBanner, "deviceBanner");
    layout->addWidget(m_summaryBanner);

    // Each column as wide as its text; the name takes the room left and gives way first.
    m_deviceTable = makeRecordTableWidget({{QStringLiteral("Category")},
                                           {QStringLiteral("Device Name / Model"), ColumnFit::Name},
                                           {QStringLiteral("Transport")},
                                           {QStringLiteral("Endpoint / Port"), ColumnFit::Code},
                                           {QStringLiteral("VID:PID / Protocol"), ColumnFit::Code},
                                           {QStringLiteral("Assigned Role")},
                                           {QStringLiteral("Default")},
                                           {QStringLiteral("Status")}},
                                          1, this, {.textFloor = 80});
    m_deviceTable->setObjectName(QStringLiteral("deviceTable"));
    m_deviceTable->horizontalHeader()->setMinimumSectionSize(80);
    layout->addWidget(m_deviceTable, 1);

    m_roleBox = new QComboBox(this);
    m_roleBox->setObjectName(QStringLiteral("roleBox"));
    m_roleBox->addItems(deviceRoles());
    auto *setDefault = namedButton(QStringLiteral("Set as Default Role"), "SecondaryButton", this);
    m_testPrintButton = namedButton(QStringLiteral("Test 80mm Receipt"), "SuccessButton", this);
    m_barcodeBox = sampleBox(14, 180, QStringLiteral("Enter or select barcode / QR value"), this);
    m_barcodeBox->setObjectName(QStringLiteral("barcodeBox"));
    auto *testBarcode = namedButton(QStringLiteral("Test Barcode / QR"), "PrimaryButton", this);
    connect(setDefault, &QPushButton::clicked, this, &DeviceRegisterTab::onAssignSelectedDeviceRole);
    connect(m_testPrintButton, &QPushButton::clicked, this, &DeviceRegisterTab::onTestBursarReceiptPrinter);
    connect(testBarcode, &QPushButton::clicked, this, &DeviceRegisterTab::onSimulateBarcodeScan);
    layout->addWidget(makeFlowContainer(
        {labelledRow({plainLabel(QStringLiteral("Role Assignment:"), this), m_roleBox}, this), setDefault,
         m_testPrintButton, m_barcodeBox, testBarcode},
        this, 8, 8));
}

void DeviceRegisterTab::refreshTab() {
    refreshBarcodeSamples();
    refreshDeviceTable();
}

void DeviceRegisterTab::refreshBarcodeSamples() {
    QStringList samples;
    // Only suggestions to scan: none when the learners could not be read, and the register
    // below says what failed.
    const Fetched<QList<LearnerCode>> learners =
        DatabaseManager::instance()->devices().fetchLearnerCodes(kSamples);
    for (const LearnerCode &learner : learners.ok() ? learners.value() : QList<LearnerCode>())
        samples << QStringLiteral("QUELLORA|%1|%2|%3")
                       .arg(learner.admission_no, learner.full_name, learner.grade_level);
    showChoices(m_barcodeBox, samples);
}

void DeviceRegisterTab::refreshDeviceTable() {
    // A register that could not be read is no first visit: nothing is scanned for it.
    const Fetched<QList<HardwareDeviceRecord>> read =
        DatabaseManager::instance()->fetchHardwareDevices(QString());
    if (unreadWarned(this, read, QStringLiteral("device register"))) return;
    QList<HardwareDeviceRecord> devices = read.value();
    // An empty register is a school's first visit: the scan looks for its network printers and
    // terminals as well as this machine's. Every scan leaves the virtual queues registered, so
    // this runs once, not on each refresh.
    if (devices.isEmpty()) {
        QPointer<DeviceRegisterTab> self(this);
        devices = HardwareDiscoveryManager::instance()->scanHardware(true);
        // The network probe waits in loops that still run timers; the window may be gone.
        if (!self) return;
    }
    m_devices = devices;
    const auto cells = [](const HardwareDeviceRecord &d) {
        return QStringList{d.category,
                           d.name,
                           d.transport,
                           d.endpoint,
                           d.vendor_product_id,
                           d.role_assignment,
                           d.is_default ? QStringLiteral("★ Default") : QStringLiteral("No"),
                           d.status};
    };
    fillTable(m_deviceTable, m_devices, cells, [this] {
        for (int row = 0; row < m_devices.size(); ++row)
            m_deviceTable->item(row, 0)->setData(Qt::UserRole, m_devices.at(row).device_uid);
    });
    m_summaryBanner->setText(deviceSummary(m_devices));
}

void DeviceRegisterTab::onAssignSelectedDeviceRole() {
    const int row = chosenRow(m_deviceTable);
    QTableWidgetItem *cell = row >= 0 ? m_deviceTable->item(row, 0) : nullptr;
    if (!cell) {
        Prompts::instance()->warning(this, QStringLiteral("Select Device"),
                                     QStringLiteral("Please select a device row first."));
        return;
    }
    DatabaseManager::instance()->assignDeviceRole(cell->data(Qt::UserRole).toString(),
                                                  m_roleBox->currentText(), true);
    refreshDeviceTable();
}

void DeviceRegisterTab::onTestBursarReceiptPrinter() {
    DatabaseManager *database = DatabaseManager::instance();
    // The first learner by admission number, read whole only once it is known: the register
    // with every balance is more than one sample needs.
    const Fetched<QList<LearnerCode>> first = database->devices().fetchLearnerCodes(1);
    if (unreadWarned(this, first, QStringLiteral("learner register"))) return;
    const Fetched<QList<FeeTransactionRecord>> ledger =
        database->fetchFeeTransactions(QString(), QStringLiteral("PAYMENT"));
    // A ledger that could not be read is not a school without payments.
    if (unreadWarned(this, ledger, QStringLiteral("fee ledger"))) return;
    const QList<FeeTransactionRecord> &payments = ledger.value();
    const Fetched<StudentRecord> read = first.value().isEmpty()
                                            ? Fetched<StudentRecord>::rows({})
                                            : database->fetchStudentById(first.value().first().id);
    if (unreadWarned(this, read, QStringLiteral("learner"))) return;
    const StudentRecord &learner = read.value();
    if (learner.id <= 0 || payments.isEmpty()) {
        Prompts::instance()->information(
            this, QStringLiteral("Sample Receipt"),
            QStringLiteral("Record at least one learner fee payment first to test receipt printing."));
        return;
    }
    const std::optional<CounterReceipt> printed = printCounterReceipt(
        this, {m_testPrintButton}, payments.first(), learner, QStringLiteral("Receipt_Test_%1.pdf"));
    if (!printed) return;
    if (printed->pdfWritten) QDesktopServices::openUrl(QUrl::fromLocalFile(printed->pdfPath));
    Prompts::instance()->information(
        this, QStringLiteral("Test Receipt Printed"),
        QStringLiteral("%1\n\nReceipt PDF opened: %2").arg(printed->message, printed->pdfPath));
}

void DeviceRegisterTab::onSimulateBarcodeScan() {
    const QString value = m_barcodeBox->currentText().trimmed();
    if (value.isEmpty()) {
        Prompts::instance()->information(this, QStringLiteral("Barcode / QR Test"),
                                         QStringLiteral("Enter a barcode or QR value to look up."));
        return;
    }
    // A learner's card punches as a scanner at the gate would; the punch log, on another tab,
    // hears of it through the punch the lookup reports.
    const QString description = BarcodeScannerService::instance()->processScan(value, true);
    Prompts::instance()->information(this, QStringLiteral("Barcode / QR Scan Result"), description);
}

} // namespace quellora
