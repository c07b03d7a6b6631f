/*
 * Turns fee transactions and expense vouchers into a cashbook in two separate forms: buildCashbook
 * makes sorted rows with totals, and cashbookCsv writes text straight from the same inputs.
 * Neither uses the other, so the "PAYMENT" test stands in both and must be changed in both.
 */
#include "core/finance/Cashbook.h"

#include "core/util/Csv.h"

#include <algorithm>

namespace quellora {

Cashbook buildCashbook(const QList<FeeTransactionRecord> &fees, const QList<ExpenseRecord> &expenses) {
    Cashbook book;
    for (const FeeTransactionRecord &fee : fees) {
        if (fee.tx_type != QLatin1String("PAYMENT")) continue;
        // A receipt fills cash_in and leaves cash_out at zero; vouchers below do the reverse.
        book.rows.append(
            {fee.tx_date, fee.receipt_no, fee.votehead,
             QStringLiteral("%1 (%2) • %3").arg(fee.student_name, fee.admission_no, fee.payment_method),
             fee.amount, Money()});
        book.total_in += fee.amount;
    }
    for (const ExpenseRecord &expense : expenses) {
        if (expense.status == QLatin1String("Cancelled")) continue;
        book.rows.append({expense.expense_date, expense.voucher_no, expense.category,
                          QStringLiteral("%1 • %2").arg(expense.payee, expense.payment_mode), Money(),
                          expense.amount});
        book.total_out += expense.amount;
    }
    // Text order follows the calendar only for zero-padded, year-first dates: "2024-2-1" sorts
    // after "2024-10-1".
    std::stable_sort(book.rows.begin(), book.rows.end(),
                     [](const CashbookRow &a, const CashbookRow &b) { return a.date < b.date; });
    return book;
}

QByteArray cashbookCsv(const QList<FeeTransactionRecord> &fees, const QList<ExpenseRecord> &expenses) {
    QString csv = QStringLiteral("Date,RefNo,Type,AccountCategory,Party,Channel,CashIn,CashOut,Status\n");
    // A school's years of receipts make one long text: each field is appended where it goes,
    // never made a string of its own first.
    csv.reserve(csv.size() + (fees.size() + expenses.size()) * 120);
    // Both helpers end with a comma, so they suit any field but a line's last.
    const auto text = [&csv](const QString &value) {
        appendCsvQuoted(csv, value, CsvCells::ForSpreadsheets);
        csv += QLatin1Char(',');
    };
    const auto plain = [&csv](QLatin1StringView value) {
        csv += value;
        csv += QLatin1Char(',');
    };
    const QString none = Money().toFixed(2);
    for (const FeeTransactionRecord &fee : fees) {
        if (fee.tx_type != QLatin1String("PAYMENT")) continue;
        text(fee.tx_date);
        text(fee.receipt_no);
        plain(QLatin1StringView("RECEIPT"));
        text(fee.votehead);
        text(fee.student_name);
        text(fee.payment_method);
        csv += fee.amount.toFixed(2);
        csv += QLatin1Char(',');
        csv += none;
        // The leading comma closes the CashOut field; "Posted" is the ninth and last, matching the
        // header.
        csv += QLatin1StringView(",Posted\n");
    }
    for (const ExpenseRecord &expense : expenses) {
        text(expense.expense_date);
        text(expense.voucher_no);
        plain(QLatin1StringView("EXPENSE"));
        text(expense.category);
        text(expense.payee);
        text(expense.payment_mode);
        csv += none;
        csv += QLatin1Char(',');
        csv += expense.amount.toFixed(2);
        csv += QLatin1Char(',');
        // Appended directly because text() would add a comma and so a tenth, empty column.
        appendCsvQuoted(csv, expense.status, CsvCells::ForSpreadsheets);
        csv += QLatin1Char('\n');
    }
    return csv.toUtf8();
}

} // namespace quellora
