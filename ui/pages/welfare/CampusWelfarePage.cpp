#include "ui/pages/welfare/CampusWelfarePage.h"

#include "ui/widgets/StyleKit.h"

#include <QLabel>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Narrower than this, the panes of the switchable splitters stack.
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

    m_tabs = new QTabWidget(this);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->addTab(buildDormitoriesTab(), QStringLiteral("Dormitories && Beds"));
    m_tabs->addTab(buildTransportTab(), QStringLiteral("School Buses && Routes"));
    m_tabs->addTab(buildSickbayTab(), QStringLiteral("Sickbay / Dispensary"));
    m_tabs->addTab(buildDisciplineTab(), QStringLiteral("Discipline && KNEC Certs"));
    m_tabs->addTab(buildClubsAndAssetsTab(), QStringLiteral("Clubs && BOM Assets"));
    m_tabs->addTab(buildPocketMoneyTab(), QStringLiteral("Pocket Money Wallet"));
    layout->addWidget(m_tabs, 1);

    readFirst(firstRead);
}

void CampusWelfarePage::selectTab(int tabIndex) {
    openTab(tabIndex);
}

void CampusWelfarePage::openTab(int index) {
    if (index >= 0 && index < m_tabs->count()) m_tabs->setCurrentIndex(index);
    refreshAllTabs();
}

void CampusWelfarePage::refreshAllTabs() {
    noteRead();
    refreshDormitoriesTab();
    refreshTransportTab();
    refreshSickbayTab();
    refreshDisciplineTab();
    refreshClubsAndAssetsTab();
    refreshPocketMoneyTab();
}

void CampusWelfarePage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    const Qt::Orientation wanted = width() < kSideBySideFrom ? Qt::Vertical : Qt::Horizontal;
    for (QSplitter *splitter : {m_dormSplitter, m_transportSplitter, m_clubsSplitter, m_pocketSplitter})
        if (splitter && splitter->orientation() != wanted) splitter->setOrientation(wanted);
}

} // namespace quellora
