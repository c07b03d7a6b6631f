#include "ui/pages/timetable/TimetablePage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

TimetablePage::TimetablePage(QWidget *parent) : Page(parent) {
    tabs = makeUnavailableTabbedPage(
        this, QStringLiteral("Timetable & Duties"),
        QStringLiteral("The master and class timetable, the duty roster and relief lessons."),
        {QStringLiteral("Master && Class Timetable"),
         QStringLiteral("Teacher-on-Duty (TOD) && Occurrence Book")});
}

void TimetablePage::refreshFilters() {}

void TimetablePage::selectTab(int tabIndex) {
    selectTabOrLast(tabs, tabIndex);
}

} // namespace quellora
