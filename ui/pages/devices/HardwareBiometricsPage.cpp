#include "ui/pages/devices/HardwareBiometricsPage.h"

#include "ui/shell/PageFrame.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

HardwareBiometricsPage::HardwareBiometricsPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout = makePageLayout(
        this, QStringLiteral("Printers & Devices"),
        QStringLiteral("Receipt and report printers, barcode scanners and biometric attendance terminals."));
    tabs = makeUnavailableTabs({QStringLiteral("Printers && Barcode Scanners"),
                                QStringLiteral("Biometric Gates && Attendance"),
                                QStringLiteral("Biometric Enrolment && Device Pairing")},
                               this);
    layout->addWidget(tabs, 1);
}

void HardwareBiometricsPage::refreshHardwarePage() {}

} // namespace quellora
