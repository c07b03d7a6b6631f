/*
 * Lays out a title above two tabs, the class register and the gate passes. The page reads no
 * records in its own code: choosing a tab and refreshing are both handed on to PageTabs.
 */
#include "ui/pages/attendance/AttendancePage.h"

#include "ui/pages/attendance/ClassRegisterTab.h"
#include "ui/pages/attendance/GatePassTab.h"
#include "ui/widgets/StyleKit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quellora {

AttendancePage::AttendancePage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Student Attendance & Boarding Gate Pass Management"), this);
    title->setObjectName(QStringLiteral("attendanceTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    setStyleRole(title, "pageTitle");
    layout->addWidget(title);

    m_tabs = new PageTabs(this);
    m_register = new ClassRegisterTab(m_tabs);
    m_gatePasses = new GatePassTab(m_tabs);
    // A tab's title reads "&" as a shortcut mark; doubled, it shows as written.
    m_tabs->addPageTab(m_register, QStringLiteral("📅 Daily Class Register && Biometrics"));
    m_tabs->addPageTab(m_gatePasses, QStringLiteral("🚪 Boarding Gate Pass && Exeat Center"));
    // The stretch of 1 gives the tabs the spare height, while the title keeps its own.
    layout->addWidget(m_tabs, 1);

    // Comes last, because a read made during construction needs m_tabs and both of its tabs in
    // place.
    readFirst(firstRead);
}

void AttendancePage::selectTab(int tabIndex) {
    m_tabs->selectTab(tabIndex);
}

void AttendancePage::refreshRegister() {
    noteRead();
    m_tabs->refreshShown();
}

} // namespace quellora
