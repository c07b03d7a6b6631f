#pragma once

#include "core/finance/ExpenseRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace quellora {

template <class Record> class RecordTableModel;

// The voteheads a voucher is charged to, in the order the desk offers them.
const QStringList &expenseCategories();
// How the school pays a voucher out.
const QStringList &paymentChannels();

// The bursar's expense book: payment vouchers recorded, found by text and votehead, cancelled
// and printed, with the cashbook's position over them and its PDF and CSV. The voucher list
// holds exactly the rows on screen, in order: table row i is voucher i, which the actions on the
// chosen voucher rely on. Every action is refused to a store-only role, however it is reached.
class ExpensesTab : public PageTab {
    Q_OBJECT

public:
    explicit ExpensesTab(QWidget *parent = nullptr);

    QLabel *cashbookPosition() const { return m_position; }
    QLineEdit *search() const { return m_search; }
    QComboBox *categoryFilter() const { return m_categoryFilter; }
    QTableView *expenseTable() const { return m_table; }
    const QList<ExpenseRecord> &vouchers() const;

    // Reads the vouchers the votehead and the search leave, and the cashbook's position, which
    // neither narrows.
    void refreshExpenses();

public slots:
    // The voucher dialog: stored while the dialog is open, then listed and previewed.
    void onRecordExpense();
    void onPrintSelectedVoucher();
    void onCancelSelectedExpense();
    void onExportCashbookPdf();
    void onExportCashbookCsv();

protected:
    void refreshTab() override { refreshExpenses(); }

private:
    void buildActions();
    // Vouchers and the cashbook are the bursary's: a store-only role is told so and stopped.
    bool mayHandleExpenses();
    // The voucher on the table's current row; nullptr when no row is current.
    const ExpenseRecord *chosenVoucher() const;
    // vouchersUnread: why the vouchers' list could not be read, when it could not.
    void showCashbookPosition(const QString &vouchersUnread = QString());

    QLabel *m_position = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_categoryFilter = nullptr;
    QTableView *m_table = nullptr;
    RecordTableModel<ExpenseRecord> *m_model = nullptr;
};

} // namespace quellora
