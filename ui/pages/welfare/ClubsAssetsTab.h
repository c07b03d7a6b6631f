#pragma once

#include "core/database/Fetched.h"
#include "core/welfare/WelfareRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>

class QLabel;
class QSplitter;
class QTableWidget;

namespace quellora {

class UnreadNotice;
class RegisterPager;

// Clubs and teams with their members, and the Board of Management's register of tagged assets,
// read a page at a time. The club list is what the enrolment dialog offers; the asset table's
// first cell carries the asset's id for the delete action.
class ClubsAssetsTab : public PageTab {
    Q_OBJECT

public:
    explicit ClubsAssetsTab(QWidget *parent = nullptr);

    QLabel *summary() const { return m_summary; }
    QSplitter *splitter() const { return m_splitter; }
    QTableWidget *clubTable() const { return m_clubTable; }
    QTableWidget *membershipTable() const { return m_membershipTable; }
    QTableWidget *assetTable() const { return m_assetTable; }
    RegisterPager *assetPager() const { return m_assetPager; }
    UnreadNotice *unreadNotice() const { return m_unread; }

protected:
    void refreshTab() override;

private slots:
    void onSaveClub();
    void onEnrollClubMember();
    void onSaveAsset();
    void onDeleteAsset();

private:
    QLabel *m_summary = nullptr;
    QSplitter *m_splitter = nullptr;
    QTableWidget *m_clubTable = nullptr;
    QTableWidget *m_membershipTable = nullptr;
    QTableWidget *m_assetTable = nullptr;
    RegisterPager *m_assetPager = nullptr;
    UnreadNotice *m_unread = nullptr;
    // The clubs as last read, in the club table's order; none before the first read.
    Fetched<QList<ClubRecord>> m_clubs = Fetched<QList<ClubRecord>>::rows({});
};

} // namespace quellora
