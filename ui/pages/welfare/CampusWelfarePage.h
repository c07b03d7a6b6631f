#pragma once

#include "core/welfare/WelfareRecords.h"
#include "ui/pages/Page.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace quellora {

// The boarding and welfare desk: six registers, one a tab (dormitories and beds, school buses,
// the sickbay, discipline and certificates, clubs and assets, pocket money). Each tab keeps the
// records it last read in the order of its table's rows, since the tables never sort; the edit and
// assign actions find their record by the current row.
class CampusWelfarePage : public Page {
    Q_OBJECT

public:
    explicit CampusWelfarePage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshAllTabs(); }
    void selectTab(int tabIndex) override;

    QTabWidget *tabWidget() const { return m_tabs; }

    // Selects the tab when it exists, then reloads every tab.
    void openTab(int index);

    void refreshDormitoriesTab();
    void refreshTransportTab();
    void refreshSickbayTab();
    void refreshDisciplineTab();
    void refreshClubsAndAssetsTab();
    void refreshPocketMoneyTab();

    QSplitter *dormitorySplitter() const { return m_dormSplitter; }
    QTableWidget *houseTable() const { return m_houseTable; }
    QTableWidget *allocationTable() const { return m_allocationTable; }
    QLabel *boardingSummary() const { return m_boardingSummary; }
    const QList<DormitoryRecord> &shownHouses() const { return m_houses; }
    QTableWidget *routeTable() const { return m_routeTable; }
    QTableWidget *riderTable() const { return m_riderTable; }
    QLabel *transportSummary() const { return m_transportSummary; }
    QTableWidget *visitTable() const { return m_visitTable; }
    QLabel *dispensarySummary() const { return m_dispensarySummary; }
    QLineEdit *sickbaySearch() const { return m_sickbaySearch; }
    QTableWidget *caseTable() const { return m_caseTable; }
    QTableWidget *certificateTable() const { return m_certificateTable; }
    QComboBox *caseFilter() const { return m_caseFilter; }
    QLabel *disciplineSummary() const { return m_disciplineSummary; }
    QTableWidget *clubTable() const { return m_clubTable; }
    QTableWidget *membershipTable() const { return m_membershipTable; }
    QTableWidget *assetTable() const { return m_assetTable; }
    QLabel *clubsSummary() const { return m_clubsSummary; }
    QTableWidget *walletTable() const { return m_walletTable; }
    QTableWidget *ledgerTable() const { return m_ledgerTable; }
    QLabel *pocketSummary() const { return m_pocketSummary; }

public slots:
    // Reloads the six tabs; the main window calls it each time the page is shown.
    void refreshAllTabs();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onSaveDormitory(bool editSelected = false);
    void onAssignDormBed();
    void onAwardHousePoints();
    void onSaveTransportRoute(bool editSelected = false);
    void onAssignTransportRider();
    void onBillTransportRouteFees();
    void onLogSickbayVisit();
    void onLogDisciplineCase();
    void onUpdateDisciplineStatus();
    void onPrintDisciplineSummons();
    void onLogCertificateCollection();
    void onSaveClub();
    void onEnrollClubMember();
    void onSaveAsset();
    void onDeleteAsset();
    void onRecordPocketMoneyTx();

private:
    QWidget *buildDormitoriesTab();
    QWidget *buildTransportTab();
    QWidget *buildSickbayTab();
    QWidget *buildDisciplineTab();
    QWidget *buildClubsAndAssetsTab();
    QWidget *buildPocketMoneyTab();

    QTabWidget *m_tabs = nullptr;

    QLabel *m_boardingSummary = nullptr;
    QSplitter *m_dormSplitter = nullptr;
    QTableWidget *m_houseTable = nullptr;
    QTableWidget *m_allocationTable = nullptr;
    QList<DormitoryRecord> m_houses;
    QList<DormAllocationRecord> m_allocations;

    QLabel *m_transportSummary = nullptr;
    QSplitter *m_transportSplitter = nullptr;
    QTableWidget *m_routeTable = nullptr;
    QTableWidget *m_riderTable = nullptr;
    QList<TransportRouteRecord> m_routes;
    QList<TransportAllocationRecord> m_riders;

    QLabel *m_dispensarySummary = nullptr;
    QPushButton *m_logVisitButton = nullptr;
    QLineEdit *m_sickbaySearch = nullptr;
    QTimer *m_sickbaySearchPause = nullptr;
    QTableWidget *m_visitTable = nullptr;
    QList<SickbayVisitRecord> m_visits;

    QLabel *m_disciplineSummary = nullptr;
    QComboBox *m_caseFilter = nullptr;
    QTableWidget *m_caseTable = nullptr;
    QTableWidget *m_certificateTable = nullptr;
    QList<DisciplineCaseRecord> m_cases;
    QList<CertificateCollectionRecord> m_certificates;

    QLabel *m_clubsSummary = nullptr;
    QSplitter *m_clubsSplitter = nullptr;
    QTableWidget *m_clubTable = nullptr;
    QTableWidget *m_membershipTable = nullptr;
    QTableWidget *m_assetTable = nullptr;
    QList<ClubRecord> m_clubs;
    QList<SchoolAssetRecord> m_assets;

    QLabel *m_pocketSummary = nullptr;
    QSplitter *m_pocketSplitter = nullptr;
    QTableWidget *m_walletTable = nullptr;
    QTableWidget *m_ledgerTable = nullptr;
    QList<PocketMoneyBalanceRecord> m_wallets;
};

} // namespace quellora
