/*
 * Builds the welfare page, a heading and subtitle above six tabs, and decides when those tabs read
 * their registers. The constructor makes the tabs, adds them to the tab widget, sets how their
 * panes stack, then asks for the first read. Later reads come through openTab or refreshAllTabs;
 * both call noteRead first and leave the reading to the tab widget, which refreshes the tab on
 * screen. The tabs are marked stale before a switch, so the switch itself can bring the chosen one
 * up to date.
 */
#include "ui/pages/welfare/CampusWelfarePage.h"

#include "ui/pages/welfare/ClubsAssetsTab.h"
#include "ui/pages/welfare/DisciplineTab.h"
#include "ui/pages/welfare/DormitoriesTab.h"
#include "ui/pages/welfare/PocketMoneyTab.h"
#include "ui/pages/welfare/SickbayTab.h"
#include "ui/pages/welfare/TransportTab.h"
#include "ui/widgets/RegisterPanes.h"
#include "ui/widgets/StyleKit.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Narrower than this, the panes of the switchable splitters stack whatever they hold.
constexpr int kSideBySideFrom = 860;

} // namespace

CampusWelfarePage::CampusWelfarePage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto *heading = new QLabel(
        QStringLiteral("Boarding Houses, School Buses, Sickbay, Discipline & Alumni KNEC Certs"), this);
    heading->setObjectName(QStringLiteral("welfareTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    setStyleRole(heading, "pageTitle");
    layout->addWidget(heading);

    auto *subtitle = new QLabel(
        QStringLiteral("Kenyan boarding bed capacity & House Points • School bus routes & automatic term fee "
                       "billing • Sickbay clinic & parent SMS alerts • Discipline register & original KNEC "
                       "certificate clearance"),
        this);
    subtitle->setObjectName(QStringLiteral("welfareSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    setStyleRole(subtitle, "pageSubtitle");
    layout->addWidget(subtitle);

    m_tabs = new PageTabs(this);
    m_tabs->setUsesScrollButtons(true);
    m_dormitories = new DormitoriesTab(m_tabs);
    m_transport = new TransportTab(m_tabs);
    m_sickbay = new SickbayTab(m_tabs);
    m_discipline = new DisciplineTab(m_tabs);
    m_clubsAssets = new ClubsAssetsTab(m_tabs);
    m_pocketMoney = new PocketMoneyTab(m_tabs);
    // Qt takes a single ampersand in a tab label as a shortcut mark, so it is doubled here to show
    // one.
    m_tabs->addPageTab(m_dormitories, QStringLiteral("Dormitories && Beds"));
    m_tabs->addPageTab(m_transport, QStringLiteral("School Buses && Routes"));
    m_tabs->addPageTab(m_sickbay, QStringLiteral("Sickbay / Dispensary"));
    m_tabs->addPageTab(m_discipline, QStringLiteral("Discipline && KNEC Certs"));
    m_tabs->addPageTab(m_clubsAssets, QStringLiteral("Clubs && BOM Assets"));
    m_tabs->addPageTab(m_pocketMoney, QStringLiteral("Pocket Money Wallet"));
    layout->addWidget(m_tabs, 1);
    for (QSplitter *splitter :
         {m_dormitories->splitter(), m_transport->splitter(), m_pocketMoney->splitter()})
        stackPanesForRegisters(splitter, {}, this, kSideBySideFrom);
    // Stacked, the clubs and their members share the upper pane: it gets the larger part.
    stackPanesForRegisters(m_clubsAssets->splitter(), {6, 4}, this, kSideBySideFrom);

    // Comes last because a refresh goes through m_tabs, which must hold its tabs by then.
    readFirst(firstRead);
}

void CampusWelfarePage::selectTab(int tabIndex) {
    openTab(tabIndex);
}

void CampusWelfarePage::openTab(int index) {
    noteRead();
    // An index outside the tabs, such as 6 or -1 with six tabs, and the index already shown both
    // skip the switch and only read the tab on screen.
    if (index >= 0 && index < m_tabs->count() && index != m_tabs->currentIndex()) {
        // Every tab is out of date now; the one chosen reads as it comes on screen, so it is not
        // read twice.
        m_tabs->markAllStale();
        m_tabs->setCurrentIndex(index);
        // A tab still stale here was not read by the switch, so control falls through to
        // refreshShown.
        if (!m_tabs->pageTab(index)->isStale()) return;
    }
    m_tabs->refreshShown();
}

void CampusWelfarePage::refreshAllTabs() {
    noteRead();
    m_tabs->refreshShown();
}

} // namespace quellora
