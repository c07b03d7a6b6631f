#include "ui/pages/attendance/AttendancePage.h"

#include "ui/shell/PageFrame.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

AttendancePage::AttendancePage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout = makePageLayout(
        this, QStringLiteral("Daily Attendance"),
        QStringLiteral("The daily class register, biometric punches and boarding gate passes."));
    tabs = makeUnavailableTabs({QStringLiteral("Daily Class Register && Biometrics"),
                                QStringLiteral("Boarding Gate Pass && Exeat Center")},
                               this);
    layout->addWidget(tabs, 1);
}

void AttendancePage::refreshRegister() {}

} // namespace quellora
