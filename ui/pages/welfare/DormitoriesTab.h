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

// Boarding houses, the bed each boarder holds and the inter-house points. The house list holds
// the house table's rows in order, since the table never sorts: the edit and assign actions find
// their house by the current row.
class DormitoriesTab : public PageTab {
    Q_OBJECT

public:
    explicit DormitoriesTab(QWidget *parent = nullptr);

    QLabel *summary() const { return m_summary; }
    QSplitter *splitter() const { return m_splitter; }
    QTableWidget *houseTable() const { return m_houseTable; }
    QTableWidget *allocationTable() const { return m_allocationTable; }
    const QList<DormitoryRecord> &shownHouses() const { return m_houses.value(); }
    UnreadNotice *unreadNotice() const { return m_unread; }

protected:
    void refreshTab() override;

private slots:
    void onSaveDormitory(bool editSelected = false);
    void onAssignDormBed();
    void onAwardHousePoints();

private:
    QLabel *m_summary = nullptr;
    QSplitter *m_splitter = nullptr;
    QTableWidget *m_houseTable = nullptr;
    QTableWidget *m_allocationTable = nullptr;
    UnreadNotice *m_unread = nullptr;
    // The houses as last read, in the house table's order; none before the first read.
    Fetched<QList<DormitoryRecord>> m_houses = Fetched<QList<DormitoryRecord>>::rows({});
};

} // namespace quellora
