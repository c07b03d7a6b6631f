#pragma once

#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"

namespace quellora {

class ClubsAssetsTab;
class DisciplineTab;
class DormitoriesTab;
class PocketMoneyTab;
class SickbayTab;
class TransportTab;

// The boarding and welfare desk: six registers, one a tab (dormitories and beds, school buses,
// the sickbay, discipline and certificates, clubs and assets, pocket money). A refresh reads
// the tab on screen; the others read when they are next shown.
class CampusWelfarePage : public Page {
    Q_OBJECT

public:
    explicit CampusWelfarePage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshAllTabs(); }
    void selectTab(int tabIndex) override;

    PageTabs *tabWidget() const { return m_tabs; }

    // Shows the tab when it exists, then reads the tab on screen; the others read when next shown.
    void openTab(int index);

    DormitoriesTab *dormitoriesTab() const { return m_dormitories; }
    TransportTab *transportTab() const { return m_transport; }
    SickbayTab *sickbayTab() const { return m_sickbay; }
    DisciplineTab *disciplineTab() const { return m_discipline; }
    ClubsAssetsTab *clubsAssetsTab() const { return m_clubsAssets; }
    PocketMoneyTab *pocketMoneyTab() const { return m_pocketMoney; }

public slots:
    // Brings every tab up to date: the one on screen reads now, each other one when it is next
    // shown. The main window calls it each time the page is shown.
    void refreshAllTabs();

private:
    PageTabs *m_tabs = nullptr;
    DormitoriesTab *m_dormitories = nullptr;
    TransportTab *m_transport = nullptr;
    SickbayTab *m_sickbay = nullptr;
    DisciplineTab *m_discipline = nullptr;
    ClubsAssetsTab *m_clubsAssets = nullptr;
    PocketMoneyTab *m_pocketMoney = nullptr;
};

} // namespace quellora
