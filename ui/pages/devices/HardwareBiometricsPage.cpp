#include "ui/pages/devices/HardwareBiometricsPage.h"

#include "devices/biometrics/BiometricDeviceManager.h"
#include "ui/pages/devices/AttendanceTerminalTab.h"
#include "ui/pages/devices/BiometricEnrolmentTab.h"
#include "ui/pages/devices/DeviceRegisterTab.h"
#include "ui/pages/devices/HardwareTabParts.h"
#include "ui/widgets/RegisterPanes.h"
#include "ui/widgets/StyleKit.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quellora {

namespace {

// A table of a tab is read now while the tab is on screen; a tab out of sight reads when next
// shown, so punches arriving while the user works elsewhere cost nothing.
template <class Tab> void refreshOrMarkStale(Tab *tab, void (Tab::*refreshTable)()) {
    if (tab->isVisible())
        (tab->*refreshTable)();
    else
        tab->markStale();
}

// Narrower than this, the enrolment pane and the portal card stack whatever the register holds.
constexpr int kSideBySideFrom = 860;

} // namespace

HardwareBiometricsPage::HardwareBiometricsPage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto *title = hardware::plainLabel(QStringLiteral("Printers, Scanners & Biometric Attendance"), this);
    title->setObjectName(QStringLiteral("PageTitle"));
    title->setWordWrap(true);
    setStyleRole(title, "pageTitle");
    auto *subtitle =
        hardware::plainLabel(QStringLiteral("Connect printers, receipt printers, barcode/QR scanners, "
                                            "biometric attendance terminals, and staff companion "
                                            "devices"),
                             this);
    subtitle->setObjectName(QStringLiteral("PageSubtitle"));
    subtitle->setWordWrap(true);
    setStyleRole(subtitle, "pageSubtitle");
    layout->addWidget(title);
    layout->addWidget(subtitle);

    auto *scan = hardware::namedButton(QStringLiteral("Auto-Detect Peripherals"), "PrimaryButton", this);
    auto *addDevice = makeStyledButton(QStringLiteral("+ Add LAN / Serial Device"), "SecondaryButton", this);
    connect(scan, &QPushButton::clicked, this, &HardwareBiometricsPage::onRunFullHardwareScan);
    connect(addDevice, &QPushButton::clicked, this, &HardwareBiometricsPage::onAddManualHardwareDevice);
    layout->addWidget(makeFlowContainer({scan, addDevice}, this, 8, 6));

    m_tabs = new PageTabs(this);
    m_tabs->setUsesScrollButtons(true);
    m_deviceTab = new DeviceRegisterTab(m_tabs);
    m_terminalTab = new AttendanceTerminalTab(m_tabs);
    m_enrolmentTab = new BiometricEnrolmentTab(m_tabs);
    m_tabs->addPageTab(m_deviceTab, QStringLiteral("Printers and Barcode Scanners"));
    m_tabs->addPageTab(m_terminalTab, QStringLiteral("Biometric Gates and Attendance"));
    m_tabs->addPageTab(m_enrolmentTab, QStringLiteral("Biometric Enrollment and Device Pairing"));
    layout->addWidget(m_tabs, 1);
    stackPanesForRegisters(m_enrolmentTab->splitter(), {280, 240}, this, kSideBySideFrom);

    m_punchRefresh.setSingleShot(true);
    m_punchRefresh.setInterval(0);
    connect(&m_punchRefresh, &QTimer::timeout, this, &HardwareBiometricsPage::showPunches);
    connect(BiometricDeviceManager::instance(), &BiometricDeviceManager::punchProcessed, this,
            [this] { m_punchRefresh.start(); });
    // The terminal tab's own sync or check-in shows its punches at once; what is left is the
    // enrolments, which a punch's match may have added to.
    connect(m_terminalTab, &AttendanceTerminalTab::punchesShown, this, [this] {
        m_punchRefresh.stop();
        refreshOrMarkStale(m_enrolmentTab, &BiometricEnrolmentTab::refreshEnrollmentTable);
    });
    readFirst(firstRead);
}

void HardwareBiometricsPage::selectTab(int tabIndex) {
    m_tabs->selectTab(tabIndex);
}

void HardwareBiometricsPage::refreshHardwarePage() {
    noteRead();
    m_tabs->refreshShown();
}

void HardwareBiometricsPage::refreshDeviceTable() {
    refreshOrMarkStale(m_deviceTab, &DeviceRegisterTab::refreshDeviceTable);
}

void HardwareBiometricsPage::showPunches() {
    refreshOrMarkStale(m_terminalTab, &AttendanceTerminalTab::refreshPunchLogTable);
    refreshOrMarkStale(m_enrolmentTab, &BiometricEnrolmentTab::refreshEnrollmentTable);
}

} // namespace quellora
