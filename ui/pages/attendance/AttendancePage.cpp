#include "ui/pages/attendance/AttendancePage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

AttendancePage::AttendancePage(QWidget *parent) : Page(parent) {
    tabs = makeUnavailableTabbedPage(
        this, QStringLiteral("Daily Attendance"),
        QStringLiteral("The daily class register, biometric punches and boarding gate passes."),
        {QStringLiteral("Daily Class Register && Biometrics"),
         QStringLiteral("Boarding Gate Pass && Exeat Center")});
}

void AttendancePage::refreshRegister() {}

void AttendancePage::selectTab(int tabIndex) {
    selectTabOrLast(tabs, tabIndex);
}

} // namespace quellora
