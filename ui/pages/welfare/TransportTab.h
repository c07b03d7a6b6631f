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

// School bus routes with their insurance and inspection dates, the learners who ride them and
// the term's transport invoices. The route list holds the route table's rows in order: the edit,
// assign and billing actions find their route by the current row.
class TransportTab : public PageTab {
    Q_OBJECT

public:
    explicit TransportTab(QWidget *parent = nullptr);

    QLabel *summary() const { return m_summary; }
    QSplitter *splitter() const { return m_splitter; }
    QTableWidget *routeTable() const { return m_routeTable; }
    QTableWidget *riderTable() const { return m_riderTable; }
    UnreadNotice *unreadNotice() const { return m_unread; }

protected:
    void refreshTab() override;

private slots:
    void onSaveTransportRoute(bool editSelected = false);
    void onAssignTransportRider();
    void onBillTransportRouteFees();

private:
    QLabel *m_summary = nullptr;
    QSplitter *m_splitter = nullptr;
    QTableWidget *m_routeTable = nullptr;
    QTableWidget *m_riderTable = nullptr;
    UnreadNotice *m_unread = nullptr;
    // The routes as last read, in the route table's order; none before the first read.
    Fetched<QList<TransportRouteRecord>> m_routes = Fetched<QList<TransportRouteRecord>>::rows({});
};

} // namespace quellora
