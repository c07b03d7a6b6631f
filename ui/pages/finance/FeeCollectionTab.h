#pragma once

#include <optional>

#include "core/database/Fetched.h"
#include "core/database/RecordPage.h"
#include "core/finance/FinanceRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace quellora {

class RegisterPager;
class UnreadNotice;

// The bursar's fee desk: the fee ledger (searched, filtered by type and read a page at a time,
// newest first) beside the fee structures, the receipt printer's banner, and the money path of
// one payment with its A4 and counter receipts. The ledger list holds exactly the rows on
// screen, in order: table row i is entry i, which the print actions rely on.
class FeeCollectionTab : public PageTab {
    Q_OBJECT

public:
    explicit FeeCollectionTab(QWidget *parent = nullptr);

    // The payment dialog: records one learner's payment, alerts the administrator and shows the
    // A4 receipt. Refused to store-only roles, however it is reached.
    void recordFeePayment();

    QSplitter *splitter() const { return m_splitter; }
    QLabel *printerBanner() const { return m_banner; }
    QLineEdit *search() const { return m_search; }
    QComboBox *typeFilter() const { return m_typeFilter; }
    QTableWidget *ledgerTable() const { return m_ledgerTable; }
    QTableWidget *structureTable() const { return m_structureTable; }
    RegisterPager *pager() const { return m_pager; }
    const QList<FeeTransactionRecord> &ledgerRows() const { return m_ledgerRows; }
    // A search of the ledger is being read and its answer is not shown yet.
    bool ledgerReadPending() const { return m_ledgerPending; }
    const QList<FeeStructureRecord> &structureRows() const { return m_structureRows; }

public slots:
    // The A4 receipt of the chosen ledger row, with the learner's balance as it is now.
    void onPrintSelectedReceipt();
    // The 80 mm receipt of the chosen ledger row on the receipt printer, and its PDF copy.
    void onPrintThermalPosReceipt();
    // Billing a whole grade for a term, one votehead line of a term's fees, a credit note and
    // the fee-lock policy; each refused to store-only roles, however it is reached.
    void onBatchInvoiceGrade();
    void onAddFeeStructureItem();
    void onRecordCreditNote();
    void onConfigureFeeLockPolicy();
    // The chosen fee-structure line's amount corrected, or the line removed, each after a Yes/No
    // box; refused to store-only roles, however it is reached.
    void onCorrectFeeStructureLine();
    void onRemoveFeeStructureLine();
    // A mobile-money or bank statement matched to learners and posted as payments.
    void onReconcileMpesaStatement();
    // A sponsor's lump sum split among chosen learners, one bursary receipt each.
    void onBatchBursaryAllocation();
    // Fee notices for a chosen group of learners, several to a sheet, and the reminder broadcast.
    void onPrintFeeNotices();

protected:
    void refreshTab() override;
    // A search still being read for the user before is never shown to the next.
    void dropUserResults() override { ++m_ledgerReads; }

private:
    void buildActions();
    void buildTables();
    // The ledger's page under the search and type chosen: a search is read off the window's
    // thread and shown when it is answered.
    void readLedger();
    void showLedger(Fetched<RecordPage<FeeTransactionRecord>> page);
    void readStructures();
    void showPrinterBanner();
    // The fee slots are the bursary's: a store-only role is told so and stopped.
    bool mayHandleFees();
    // The ledger row the bursar chose; with rows but none chosen, says so. nullptr: no row.
    const FeeTransactionRecord *chosenLedgerRow();
    // The fee-structure line chosen in the register; nullptr, with the bursar told, when none is.
    const FeeStructureRecord *chosenStructureLine();
    // Whether a payment under this reference may go on: yes when the ledger holds no row with
    // the code, else as the bursar answers the question that names the earlier receipt. The
    // answer is the newest ledger row with the code that the bursar agreed to post beside (0
    // when there was none), for the posting to check again under its lock; none for no.
    std::optional<int> referenceMayBePosted(QWidget *dialog, const QString &reference);
    // After a payment is stored: the administrator's alert, then the receipt. False when the
    // page went away while the gateways were waited for.
    bool announcePayment(const FeeTransactionRecord &payment);
    // Runs a dialog of the desk that writes to the ledger or its settings; the ledger is read
    // again from its first page when the dialog says something was stored.
    void runBillingDialog(void (*dialog)(QWidget *, const std::function<void()> &));

    QLabel *m_banner = nullptr;
    // The one notice of a ledger or fee structure that could not be read.
    UnreadNotice *m_unread = nullptr;
    QLineEdit *m_search = nullptr;
    QTimer *m_searchPause = nullptr;
    // Says a search is being read; the reads asked for so far, the newest the only one shown.
    QLabel *m_searching = nullptr;
    quint64 m_ledgerReads = 0;
    bool m_ledgerPending = false;
    QComboBox *m_typeFilter = nullptr;
    QSplitter *m_splitter = nullptr;
    QTableWidget *m_ledgerTable = nullptr;
    RegisterPager *m_pager = nullptr;
    QTableWidget *m_structureTable = nullptr;
    QPushButton *m_recordPaymentButton = nullptr;
    QPushButton *m_printReceiptButton = nullptr;
    QPushButton *m_counterReceiptButton = nullptr;
    QList<FeeTransactionRecord> m_ledgerRows;
    QList<FeeStructureRecord> m_structureRows;
    // A payment or a counter receipt is under way, waiting in a nested loop: the record-payment
    // shortcut and link, and a double-click on the ledger, which no disabled button stops, start
    // nothing else meanwhile.
    bool m_busy = false;
};

} // namespace quellora
