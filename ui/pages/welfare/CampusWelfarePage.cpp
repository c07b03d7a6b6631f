#include "ui/pages/welfare/CampusWelfarePage.h"

#include "ui/shell/PageFrame.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

CampusWelfarePage::CampusWelfarePage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout = makePageLayout(
        this, QStringLiteral("Boarding & Welfare"),
        QStringLiteral(
            "Dormitories, school buses, the sickbay, discipline, clubs and assets, and pocket money."));
    tabs = makeUnavailableTabs(
        {QStringLiteral("Dormitories && Beds"), QStringLiteral("School Buses && Routes"),
         QStringLiteral("Sickbay / Dispensary"), QStringLiteral("Discipline && KNEC Certs"),
         QStringLiteral("Clubs && BOM Assets"), QStringLiteral("Pocket Money")},
        this);
    layout->addWidget(tabs, 1);
}

void CampusWelfarePage::openTab(int index) {
    if (index >= 0 && index < tabs->count()) tabs->setCurrentIndex(index);
    refreshAllTabs();
}

void CampusWelfarePage::refreshAllTabs() {}

} // namespace quellora
