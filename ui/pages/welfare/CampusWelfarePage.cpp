#include "ui/pages/welfare/CampusWelfarePage.h"

#include "ui/widgets/PageFrame.h"

#include <QTabWidget>

namespace quellora {

CampusWelfarePage::CampusWelfarePage(QWidget *parent) : Page(parent) {
    tabs = makeUnavailableTabbedPage(
        this, QStringLiteral("Boarding & Welfare"),
        QStringLiteral(
            "Dormitories, school buses, the sickbay, discipline, clubs and assets, and pocket money."),
        {QStringLiteral("Dormitories && Beds"), QStringLiteral("School Buses && Routes"),
         QStringLiteral("Sickbay / Dispensary"), QStringLiteral("Discipline && KNEC Certs"),
         QStringLiteral("Clubs && BOM Assets"), QStringLiteral("Pocket Money")});
}

void CampusWelfarePage::openTab(int index) {
    if (index >= 0 && index < tabs->count()) tabs->setCurrentIndex(index);
    refreshAllTabs();
}

void CampusWelfarePage::refreshAllTabs() {}

void CampusWelfarePage::selectTab(int tabIndex) {
    openTab(tabIndex);
}

} // namespace quellora
