#include "ui/pages/devices/HardwareBiometricsPage.h"

#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceStore.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "services/portal/SchoolLanServer.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Wider than this, the enrolment pane and the portal card stand side by side.
constexpr int kSideBySideAbove = 859;
constexpr int kPunchRows = 100;
constexpr int kSamples = 5;

QPushButton *pageButton(const QString &text, const char *objectName, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget *labelledRow(const QList<QWidget *> &widgets, QWidget *parent, int stretchIndex = -1) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (int i = 0; i < widgets.size(); ++i)
        layout->addWidget(widgets.at(i), i == stretchIndex ? 1 : 0);
    return row;
}

QComboBox *sampleBox(int minimumLength, int minimumWidth, const QString &placeholder, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(minimumLength);
    box->setMinimumWidth(minimumWidth);
    box->lineEdit()->setPlaceholderText(placeholder);
    return box;
}

// The register tables: read-only, whole rows, banded, never sorted (a row is its record's place
// in the list last read).
QTableWidget *recordTable(const QStringList &headers, const QString &objectName, QWidget *parent) {
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(objectName);
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

// The rows go in through fillRecordTable, which lays the table out and measures its columns once
// for the whole list.
template <typename Record, typename Cells>
void fillTable(QTableWidget *table, const QList<Record> &records, Cells cells) {
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (const Record &record : records)
        rows << cells(record);
    fillRecordTable(table, rows);
}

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

// The action cell's colours, as tokens of the theme; none for an action that changed nothing.
std::pair<const char *, const char *> actionColours(const QString &action) {
    if (action.startsWith(QLatin1String("CORRECTED_"))) return {"punch-corrected", "punch-corrected-ink"};
    if (action == QLatin1String("MARKED_PRESENT")) return {"punch-present", "punch-present-ink"};
    if (action == QLatin1String("MARKED_LATE")) return {"punch-late", "punch-late-ink"};
    return {nullptr, nullptr};
}

} // namespace

HardwareBiometricsPage::HardwareBiometricsPage(QWidget *parent) : Page(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto *title = plainLabel(QStringLiteral("Printers, Scanners & Biometric Attendance"), this);
    title->setObjectName(QStringLiteral("PageTitle"));
    title->setWordWrap(true);
    setStyleRole(title, "pageTitle");
    auto *subtitle =
        plainLabel(QStringLiteral("Connect printers, receipt printers, barcode/QR scanners, biometric "
                                  "attendance terminals, and staff companion devices"),
                   this);
    subtitle->setObjectName(QStringLiteral("PageSubtitle"));
    subtitle->setWordWrap(true);
    setStyleRole(subtitle, "pageSubtitle");
    layout->addWidget(title);
    layout->addWidget(subtitle);

    auto *scan = pageButton(QStringLiteral("Auto-Detect Peripherals"), "PrimaryButton", this);
    auto *addDevice = new QPushButton(QStringLiteral("+ Add LAN / Serial Device"), this);
    addDevice->setProperty("class", QStringLiteral("SecondaryButton"));
    addDevice->setCursor(Qt::PointingHandCursor);
    connect(scan, &QPushButton::clicked, this, &HardwareBiometricsPage::onRunFullHardwareScan);
    connect(addDevice, &QPushButton::clicked, this, &HardwareBiometricsPage::onAddManualHardwareDevice);
    layout->addWidget(makeFlowContainer({scan, addDevice}, this, 8, 6));

    tabs = new QTabWidget(this);
    tabs->setUsesScrollButtons(true);
    tabs->addTab(buildDevicesTab(), QStringLiteral("Printers and Barcode Scanners"));
    tabs->addTab(buildTerminalTab(), QStringLiteral("Biometric Gates and Attendance"));
    tabs->addTab(buildEnrolmentTab(), QStringLiteral("Biometric Enrollment and Device Pairing"));
    layout->addWidget(tabs, 1);

    punchRefresh.setSingleShot(true);
    punchRefresh.setInterval(0);
    connect(&punchRefresh, &QTimer::timeout, this, [this] {
        refreshPunchLogTable();
        refreshEnrollmentTable();
    });
    connect(BiometricDeviceManager::instance(), &BiometricDeviceManager::punchProcessed, this,
            [this] { punchRefresh.start(); });
    // Built by the window, not shown at start-up: the registers are read when it first shows.
    readFirst(FirstRead::WhenShown);
}

QWidget *HardwareBiometricsPage::buildDevicesTab() {
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    summaryBanner = plainLabel(QString(), tab);
    summaryBanner->setObjectName(QStringLiteral("deviceSummaryBanner"));
    summaryBanner->setWordWrap(true);
    // The glyph at its head is in the icon font; the words in the page's own.
    QFont bannerFont = summaryBanner->font();
    bannerFont.setFamilies({uiFontFamily(), iconFontFamily()});
    summaryBanner->setFont(bannerFont);
    setStyleRole(summaryBanner, "deviceBanner");
    layout->addWidget(summaryBanner);

    deviceTable = recordTable({QStringLiteral("Category"), QStringLiteral("Device Name / Model"),
                               QStringLiteral("Transport"), QStringLiteral("Endpoint / Port"),
                               QStringLiteral("VID:PID / Protocol"), QStringLiteral("Assigned Role"),
                               QStringLiteral("Default"), QStringLiteral("Status")},
                              QStringLiteral("deviceTable"), tab);
    // Each column as wide as its text; the name takes the room left and gives way first.
    deviceTable->horizontalHeader()->setMinimumSectionSize(80);
    fitColumnsToView(deviceTable, 1, 80);
    layout->addWidget(deviceTable, 1);

    roleBox = new QComboBox(tab);
    roleBox->setObjectName(QStringLiteral("roleBox"));
    roleBox->addItems(deviceRoles());
    auto *setDefault = pageButton(QStringLiteral("Set as Default Role"), "SecondaryButton", tab);
    testPrintButton = pageButton(QStringLiteral("Test 80mm Receipt"), "SuccessButton", tab);
    barcodeBox = sampleBox(14, 180, QStringLiteral("Enter or select barcode / QR value"), tab);
    barcodeBox->setObjectName(QStringLiteral("barcodeBox"));
    auto *testBarcode = pageButton(QStringLiteral("Test Barcode / QR"), "PrimaryButton", tab);
    connect(setDefault, &QPushButton::clicked, this, &HardwareBiometricsPage::onAssignSelectedDeviceRole);
    connect(testPrintButton, &QPushButton::clicked, this,
            &HardwareBiometricsPage::onTestBursarReceiptPrinter);
    connect(testBarcode, &QPushButton::clicked, this, &HardwareBiometricsPage::onSimulateBarcodeScan);
    layout->addWidget(
        makeFlowContainer({labelledRow({plainLabel(QStringLiteral("Role Assignment:"), tab), roleBox}, tab),
                           setDefault, testPrintButton, barcodeBox, testBarcode},
                          tab, 8, 8));
    return tab;
}

QWidget *HardwareBiometricsPage::buildTerminalTab() {
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *card = new QFrame(tab);
    card->setObjectName(QStringLiteral("CardFrame"));
    card->setProperty("class", QStringLiteral("ContentCard"));
    auto *cardLayout = new QVBoxLayout(card);

    terminalHostField = new QLineEdit(card);
    terminalHostField->setObjectName(QStringLiteral("terminalHostField"));
    terminalHostField->setPlaceholderText(QStringLiteral("e.g. 192.168.1.50"));
    terminalHostField->setMinimumWidth(120);
    terminalHostField->setMaximumWidth(180);
    terminalPortField = new QLineEdit(card);
    terminalPortField->setObjectName(QStringLiteral("terminalPortField"));
    terminalPortField->setMinimumWidth(68);
    terminalPortField->setMaximumWidth(90);
    auto *sync = pageButton(QStringLiteral("Connect && Sync Attendance Terminal"), "PrimaryButton", card);
    connect(sync, &QPushButton::clicked, this, &HardwareBiometricsPage::onSyncZkTecoTerminal);
    cardLayout->addWidget(makeFlowContainer(
        {labelledRow({new QLabel(QStringLiteral("<b>Terminal Host/IP:</b>"), card), terminalHostField,
                      new QLabel(QStringLiteral("<b>Port:</b>"), card), terminalPortField},
                     card),
         sync},
        card, 8, 8));

    checkInBox = sampleBox(12, 160, QStringLiteral("Enter PIN, Card ID, or Adm No"), card);
    checkInBox->setObjectName(QStringLiteral("checkInBox"));
    verificationBox = new QComboBox(card);
    verificationBox->setObjectName(QStringLiteral("verificationBox"));
    verificationBox->addItems({QStringLiteral("FINGERPRINT"), QStringLiteral("RFID_CARD"),
                               QStringLiteral("FACE"), QStringLiteral("QR_BARCODE")});
    checkInTimeField = new QTimeEdit(QTime(7, 48), card);
    checkInTimeField->setObjectName(QStringLiteral("checkInTimeField"));
    checkInTimeField->setDisplayFormat(QStringLiteral("HH:mm"));
    auto *record =
        pageButton(QStringLiteral("Record Check-In && Reconcile Attendance"), "SecondaryButton", card);
    connect(record, &QPushButton::clicked, this, &HardwareBiometricsPage::onSimulateBiometricPunch);
    cardLayout->addWidget(makeFlowContainer(
        {labelledRow({new QLabel(QStringLiteral("<b>Check-In PIN / ID:</b>"), card), checkInBox}, card),
         verificationBox, labelledRow({plainLabel(QStringLiteral("Time:"), card), checkInTimeField}, card),
         record},
        card, 8, 8));
    layout->addWidget(card);

    punchTable = recordTable({QStringLiteral("Check-In Time"), QStringLiteral("Attendance Terminal"),
                              QStringLiteral("User PIN / Card ID"), QStringLiteral("Method"),
                              QStringLiteral("Matched Learner"), QStringLiteral("Match Confidence"),
                              QStringLiteral("Attendance Action"), QStringLiteral("Reconciliation Notes")},
                             QStringLiteral("punchTable"), tab);
    layout->addWidget(punchTable, 1);
    return tab;
}

QWidget *HardwareBiometricsPage::buildEnrolmentTab() {
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    enrollmentSplitter = new QSplitter(Qt::Horizontal, tab);
    enrollmentSplitter->setObjectName(QStringLiteral("enrollmentSplitter"));
    auto *pane = new QWidget(enrollmentSplitter);
    auto *paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(8);

    learnerBox = new QComboBox(pane);
    learnerBox->setObjectName(QStringLiteral("learnerBox"));
    learnerBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    learnerBox->setMinimumContentsLength(12);
    learnerBox->setMinimumWidth(160);
    terminalPinField = new QLineEdit(pane);
    terminalPinField->setObjectName(QStringLiteral("terminalPinField"));
    terminalPinField->setMinimumWidth(110);
    terminalPinField->setPlaceholderText(QStringLiteral("Terminal User PIN"));
    cardField = new QLineEdit(pane);
    cardField->setObjectName(QStringLiteral("cardField"));
    cardField->setMinimumWidth(120);
    cardField->setPlaceholderText(QStringLiteral("ID Card / Tag Number"));
    auto *enrol = pageButton(QStringLiteral("Enroll Fingerprint && Bind Card"), "PrimaryButton", pane);
    connect(enrol, &QPushButton::clicked, this, &HardwareBiometricsPage::onEnrollStudentBiometric);
    paneLayout->addWidget(
        makeFlowContainer({labelledRow({plainLabel(QStringLiteral("Learner:"), pane), learnerBox}, pane, 1),
                           terminalPinField, cardField, enrol},
                          pane, 8, 8));

    enrollmentTable = recordTable({QStringLiteral("Admission No"), QStringLiteral("Learner Name"),
                                   QStringLiteral("Terminal User PIN"), QStringLiteral("Card Number"),
                                   QStringLiteral("Finger Index"), QStringLiteral("Template Reference")},
                                  QStringLiteral("enrollmentTable"), pane);
    paneLayout->addWidget(enrollmentTable, 1);

    enrollmentSplitter->addWidget(pane);
    enrollmentSplitter->addWidget(buildCompanionCard());
    enrollmentSplitter->setStretchFactor(0, 3);
    enrollmentSplitter->setStretchFactor(1, 1);
    enrollmentSplitter->setSizes({620, 300});
    layout->addWidget(enrollmentSplitter, 1);
    return tab;
}

QWidget *HardwareBiometricsPage::buildCompanionCard() {
    auto *scroll = new QScrollArea(enrollmentSplitter);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(240);
    auto *card = new QFrame(scroll);
    card->setObjectName(QStringLiteral("CardFrame"));
    card->setProperty("class", QStringLiteral("ContentCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->setSpacing(10);

    auto *heading = plainLabel(QStringLiteral("📱 Phone & Laptop LAN Companion"), card);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    setStyleRole(heading, "companionTitle");
    auto *text =
        plainLabel(QStringLiteral("Scan this QR code with your phone or open the URL on any laptop on the "
                                  "school network to:\n• Receive real-time Next Class & Duty alerts\n• "
                                  "Auto-generate the Master Timetable\n• Mark roll-call & Teacher-on-Duty "
                                  "reports"),
                   card);
    text->setWordWrap(true);
    setStyleRole(text, "companionText");
    portalQrLabel = new QLabel(card);
    portalQrLabel->setObjectName(QStringLiteral("portalQrLabel"));
    portalQrLabel->setAlignment(Qt::AlignCenter);
    portalAddressLabel = plainLabel(QString(), card);
    portalAddressLabel->setObjectName(QStringLiteral("portalAddressLabel"));
    portalAddressLabel->setAlignment(Qt::AlignCenter);
    portalAddressLabel->setWordWrap(true);
    setStyleRole(portalAddressLabel, "portalAddress");
    auto *open = pageButton(QStringLiteral("🌐 Open Teacher/Admin Portal in Browser"), "PrimaryButton", card);
    connect(open, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(SchoolLanServer::instance()->portalUrl())); });
    for (QWidget *widget : QList<QWidget *>{heading, text, portalQrLabel, portalAddressLabel, open})
        layout->addWidget(widget);
    layout->addStretch(1);
    scroll->setWidget(card);
    return scroll;
}

void HardwareBiometricsPage::selectTab(int tabIndex) {
    selectTabOrLast(tabs, tabIndex);
}

void HardwareBiometricsPage::refreshHardwarePage() {
    noteRead();
    DatabaseManager *database = DatabaseManager::instance();
    QString host;
    quint16 port = 4370;
    BiometricDeviceManager::instance()->terminalEndpoint(&host, &port);
    if (terminalHostField->text().trimmed().isEmpty() && !host.isEmpty()) terminalHostField->setText(host);
    terminalPortField->setText(QString::number(port));

    learnerBox->clear();
    barcodeBox->clear();
    checkInBox->clear();
    // Codes and names only: the register with its balances is more than a list of names needs.
    const QList<LearnerCode> learners = database->devices().fetchLearnerCodes();
    QList<QStandardItem *> items;
    items.reserve(learners.size());
    for (const LearnerCode &learner : learners) {
        auto *item = new QStandardItem(
            QStringLiteral("%1 — %2 (%3)").arg(learner.admission_no, learner.full_name, learner.grade_level));
        item->setData(learner.id, Qt::UserRole);
        items << item;
    }
    // In one insertion: thousands of learners added one by one cost the box a layout each.
    if (auto *model = qobject_cast<QStandardItemModel *>(learnerBox->model()))
        model->invisibleRootItem()->appendRows(items);
    for (const LearnerCode &learner : learners.mid(0, kSamples)) {
        barcodeBox->addItem(QStringLiteral("QUELLORA|%1|%2|%3")
                                .arg(learner.admission_no, learner.full_name, learner.grade_level));
        checkInBox->addItem(learner.admission_no);
    }
    const QList<BiometricEnrollmentRecord> enrolments = database->fetchBiometricEnrollments(QString());
    for (const BiometricEnrollmentRecord &enrolment : enrolments.mid(0, kSamples))
        if (!enrolment.device_user_id.isEmpty()) checkInBox->addItem(enrolment.device_user_id);

    SchoolLanServer *portal = SchoolLanServer::instance();
    portalQrLabel->setPixmap(QPixmap::fromImage(portal->portalQrImage(190)));
    portalAddressLabel->setText(portal->portalUrl());

    refreshDeviceTable();
    refreshPunchLogTable();
    showEnrollments(enrolments);
}

void HardwareBiometricsPage::refreshDeviceTable() {
    QList<HardwareDeviceRecord> devices = DatabaseManager::instance()->fetchHardwareDevices(QString());
    // An empty register is looked for on this machine only: probing the school's network
    // takes seconds, and a refresh must not hold the window for it. "Auto-Detect
    // Peripherals" probes the network too.
    if (devices.isEmpty()) devices = HardwareDiscoveryManager::instance()->scanHardware(false);
    showDevices(devices);
}

void HardwareBiometricsPage::showDevices(const QList<HardwareDeviceRecord> &devices) {
    fillTable(deviceTable, devices, [](const HardwareDeviceRecord &d) {
        return QStringList{d.category,
                           d.name,
                           d.transport,
                           d.endpoint,
                           d.vendor_product_id,
                           d.role_assignment,
                           d.is_default ? QStringLiteral("★ Default") : QStringLiteral("No"),
                           d.status};
    });
    for (int row = 0; row < devices.size(); ++row)
        deviceTable->item(row, 0)->setData(Qt::UserRole, devices.at(row).device_uid);
    summaryBanner->setText(deviceSummary(devices));
}

void HardwareBiometricsPage::refreshPunchLogTable() {
    const QList<BiometricPunchLogRecord> punches =
        DatabaseManager::instance()->fetchBiometricPunchLogs(kPunchRows);
    fillTable(punchTable, punches, [](const BiometricPunchLogRecord &p) {
        return QStringList{p.punch_timestamp,
                           p.device_name,
                           p.device_user_id,
                           p.verify_mode,
                           p.mapped_person_id > 0
                               ? QStringLiteral("%1 (%2)").arg(p.mapped_name, p.mapped_code)
                               : QStringLiteral("Unmapped"),
                           QStringLiteral("%1 (%2%)").arg(p.match_strategy).arg(p.confidence_pct),
                           p.attendance_action,
                           p.notes};
    });
    for (int row = 0; row < punches.size(); ++row) {
        const auto [ground, ink] = actionColours(punches.at(row).attendance_action);
        if (!ground) continue;
        QTableWidgetItem *cell = punchTable->item(row, 6);
        cell->setBackground(themeColour(ground));
        cell->setForeground(themeColour(ink));
    }
}

void HardwareBiometricsPage::refreshEnrollmentTable() {
    showEnrollments(DatabaseManager::instance()->fetchBiometricEnrollments(QString()));
}

void HardwareBiometricsPage::showEnrollments(const QList<BiometricEnrollmentRecord> &enrolments) {
    fillTable(enrollmentTable, enrolments, [](const BiometricEnrollmentRecord &e) {
        return QStringList{e.person_code,
                           e.person_name,
                           e.device_user_id,
                           e.card_uid,
                           QStringLiteral("Finger #%1 (Right Index)").arg(e.finger_index),
                           e.template_hash};
    });
}

void HardwareBiometricsPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    if (width() > kSideBySideAbove) {
        if (enrollmentSplitter->orientation() != Qt::Horizontal) {
            enrollmentSplitter->setOrientation(Qt::Horizontal);
            enrollmentSplitter->setSizes({620, 300});
        }
    } else if (enrollmentSplitter->orientation() != Qt::Vertical) {
        enrollmentSplitter->setOrientation(Qt::Vertical);
        enrollmentSplitter->setSizes({280, 240});
    }
}

} // namespace quellora
