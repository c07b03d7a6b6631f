#include "ui/pages/timetable/TimetablePage.h"

#include "ui/shell/PageFrame.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

TimetablePage::TimetablePage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout =
        makePageLayout(this, QStringLiteral("Timetable & Duties"),
                       QStringLiteral("The master and class timetable, the duty roster and relief lessons."));
    tabs = makeUnavailableTabs({QStringLiteral("Master && Class Timetable"),
                                QStringLiteral("Teacher-on-Duty (TOD) && Occurrence Book")},
                               this);
    layout->addWidget(tabs, 1);
}

void TimetablePage::refreshFilters() {}

} // namespace quellora
