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
// The learners' pocket-money wallets and the newest entries of their ledger. The wallet table's
// first cell carries the learner's id, which the transaction dialog preselects.
class PocketMoneyTab : public PageTab {
    Q_OBJECT

public:
    explicit PocketMoneyTab(QWidget *parent = nullptr);

    QLabel *summary() const { return m_summary; }
    QSplitter *splitter() const { return m_splitter; }
    QTableWidget *walletTable() const { return m_walletTable; }
    QTableWidget *ledgerTable() const { return m_ledgerTable; }
    UnreadNotice *unreadNotice() const { return m_unread; }

protected:
    void refreshTab() override;

private slots:
    void onRecordPocketMoneyTx();

private:
    QLabel *m_summary = nullptr;
    QSplitter *m_splitter = nullptr;
    QTableWidget *m_walletTable = nullptr;
    QTableWidget *m_ledgerTable = nullptr;
    UnreadNotice *m_unread = nullptr;
};

} // namespace quellora
