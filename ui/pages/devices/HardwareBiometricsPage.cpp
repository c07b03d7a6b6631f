#include "ui/pages/devices/HardwareBiometricsPage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

HardwareBiometricsPage::HardwareBiometricsPage(QWidget *parent) : Page(parent) {
    tabs = makeUnavailableTabbedPage(
        this, QStringLiteral("Printers & Devices"),
        QStringLiteral("Receipt and report printers, barcode scanners and biometric attendance terminals."),
        {QStringLiteral("Printers && Barcode Scanners"), QStringLiteral("Biometric Gates && Attendance"),
         QStringLiteral("Biometric Enrolment && Device Pairing")});
}

void HardwareBiometricsPage::refreshHardwarePage() {}

void HardwareBiometricsPage::selectTab(int tabIndex) {
    selectTabOrLast(tabs, tabIndex);
}

} // namespace quellora
