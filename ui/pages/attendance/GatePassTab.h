#pragma once

#include "core/gatepasses/GatePassRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace quellora {

class RegisterPager;
template <class Record> class RecordTableModel;

// The boarding gate-pass desk: passes issued (each alerting the administrator), their official
// slips printed, learners checked back in, passes deleted. The register is searched and read a
// page at a time, newest first; the pass list holds exactly the rows on screen, in order.
class GatePassTab : public PageTab {
    Q_OBJECT

public:
    explicit GatePassTab(QWidget *parent = nullptr);

    QLineEdit *search() const { return m_search; }
    QComboBox *statusFilter() const { return m_statusFilter; }
    QTableView *passTable() const { return m_passTable; }
    RegisterPager *pager() const { return m_pager; }
    const QList<GatePassRecord> &passes() const;

    // Reads the page of passes the filters and the pager choose; the current row stays.
    void refreshGatePasses();

public slots:
    void onIssueGatePass();
    void onMarkGatePassReturned();
    void onPrintGatePassSlip();
    void onDeleteGatePass();
    void onGateFilterChanged();

protected:
    void refreshTab() override;

private:
    // The pass on the table's current row; nullptr when no row is current.
    const GatePassRecord *currentPass() const;

    QLineEdit *m_search = nullptr;
    QTimer *m_searchPause = nullptr;
    QComboBox *m_statusFilter = nullptr;
    QPushButton *m_issueButton = nullptr;
    QPushButton *m_checkInButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QTableView *m_passTable = nullptr;
    RecordTableModel<GatePassRecord> *m_model = nullptr;
    RegisterPager *m_pager = nullptr;
};

} // namespace quellora
