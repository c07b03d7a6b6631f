#pragma once

// The expense book on a fresh school: vouchers written through the program's own writer, the
// expenses tab of a finance page shown as the window shows it, and what the tests read back of
// it (the voucher numbers listed, the rows stored).

#include "FinancePageFixture.h"
#include "core/finance/ExpenseRecords.h"
#include "ui/pages/finance/ExpensesTab.h"

#include <QTableView>

namespace quellora::test {

struct VoucherLine {
    QString number;
    QString date;
    QString category;
    qint64 cents = 0;
    QString payee;
    QString channel;
    QString reference;
    QString approver;
    QString status;
    QString notes;
};

// Stored as the desk stores one; false when refused.
inline bool addVoucher(const VoucherLine &line) {
    ExpenseRecord voucher;
    voucher.voucher_no = line.number;
    voucher.expense_date = line.date;
    voucher.category = line.category;
    voucher.amount = Money::fromCents(line.cents);
    voucher.payee = line.payee;
    voucher.payment_mode = line.channel;
    voucher.ref_code = line.reference;
    voucher.approved_by = line.approver;
    voucher.status = line.status;
    voucher.notes = line.notes;
    return DatabaseManager::instance()->recordExpense(voucher);
}

// Four vouchers; newest first the tab lists VCH-2026-0004 (cancelled in small letters, so still
// counted), VCH-2026-0003 (cancelled), VCH-2026-0002 (no reference) and VCH-2026-0001.
inline bool seedVouchers() {
    const QList<VoucherLine> lines = {
        {QStringLiteral("VCH-2026-0001"), QStringLiteral("2026-02-03"), QStringLiteral("Food & Dining"),
         4850000, QStringLiteral("Kilimo Fresh Produce Ltd"), QStringLiteral("M-Pesa B2C / Paybill"),
         QStringLiteral("QAB12CD34"), QStringLiteral("Wanjiru Kamau"), QStringLiteral("Approved"),
         QStringLiteral("LPO 2291 maize and beans")},
        {QStringLiteral("VCH-2026-0002"), QStringLiteral("2026-02-10"), QStringLiteral("Utilities"), 1820000,
         QStringLiteral("Kenya Power"), QStringLiteral("Bank EFT / Cheque"), QString(),
         QStringLiteral("Principal"), QStringLiteral("Approved"), QStringLiteral("February electricity")},
        {QStringLiteral("VCH-2026-0003"), QStringLiteral("2026-02-14"), QStringLiteral("Repairs"), 1460050,
         QStringLiteral("BuildRight Contractors"), QStringLiteral("Petty Cash Voucher"),
         QStringLiteral("CHQ-004512"), QStringLiteral("Otieno Bursar"), QStringLiteral("Cancelled"),
         QStringLiteral("Roof gutters, dormitory B")},
        {QStringLiteral("VCH-2026-0004"), QStringLiteral("2026-02-20"), QStringLiteral("Stationery"), 250000,
         QStringLiteral("Text Book Centre"), QStringLiteral("M-Pesa B2C / Paybill"),
         QStringLiteral("RKL99XY"), QStringLiteral("Wanjiru Kamau"), QStringLiteral("cancelled"), QString()},
    };
    for (const VoucherLine &line : lines)
        if (!addVoucher(line)) return false;
    return true;
}

// Removes the learner but not their ledger rows, as a school file written while foreign keys
// were not enforced holds them: payments of a learner no longer on the register.
inline bool orphanLedgerOf(int studentId) {
    const QSqlDatabase db = DatabaseManager::instance()->database();
    return exec(db, QStringLiteral("PRAGMA foreign_keys = OFF")) &&
           exec(db, QStringLiteral("DELETE FROM students WHERE id = %1").arg(studentId)) &&
           exec(db, QStringLiteral("PRAGMA foreign_keys = ON")) &&
           scalar(
               db,
               QStringLiteral("SELECT COUNT(*) FROM fee_transactions WHERE student_id = %1").arg(studentId))
                   .toInt() > 0;
}

// The expenses tab of the page, brought to the front as the side menu's entry does.
inline ExpensesTab *showExpenses(FinancePage *page) {
    page->showTab(1);
    return qobject_cast<ExpensesTab *>(page->tabWidget()->pageTab(1));
}

inline QStringList shownVouchers(const ExpensesTab *tab) {
    QStringList numbers;
    for (const ExpenseRecord &voucher : tab->vouchers())
        numbers << voucher.voucher_no;
    return numbers;
}

inline QStringList rowTexts(const QTableView *table, int row) {
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts << table->model()->index(row, column).data().toString();
    return texts;
}

inline QStringList headerTexts(const QTableView *table) {
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts << table->model()->headerData(column, Qt::Horizontal).toString();
    return texts;
}

// The vouchers stored, oldest first: "number|date|category|amount|payee|channel|ref|by|status|notes".
inline QStringList storedVouchers() {
    return queryRows(DatabaseManager::instance()->database(),
                     QStringLiteral("SELECT voucher_no, expense_date, category, amount, payee, payment_mode, "
                                    "ref_code, approved_by, status, notes FROM school_expenses ORDER BY id"));
}

} // namespace quellora::test
