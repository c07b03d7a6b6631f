#include "core/finance/Cashbook.h"

#include "core/util/Csv.h"

#include <algorithm>

namespace quellora {

Cashbook buildCashbook(const QList<FeeTransactionRecord> &fees, const QList<ExpenseRecord> &expenses) {
    Cashbook book;
    for (const FeeTransactionRecord &fee : fees) {
        if (fee.tx_type != QLatin1String("PAYMENT")) continue;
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
    std::stable_sort(book.rows.begin(), book.rows.end(),
                     [](const CashbookRow &a, const CashbookRow &b) { return a.date < b.date; });
    return book;
}

QByteArray cashbookCsv(const QList<FeeTransactionRecord> &fees, const QList<ExpenseRecord> &expenses) {
    QString csv = QStringLiteral("Date,RefNo,Type,AccountCategory,Party,Channel,CashIn,CashOut,Status\n");
    // A school's years of receipts make one long text: each field is appended where it goes, not
    // gathered in a list a line and joined.
    csv.reserve(csv.size() + (fees.size() + expenses.size()) * 120);
    const auto line = [&csv](std::initializer_list<QString> fields) {
        bool first = true;
        for (const QString &field : fields) {
            if (!first) csv += QLatin1Char(',');
            csv += field;
            first = false;
        }
        csv += QLatin1Char('\n');
    };
    const auto text = [](const QString &value) { return csvQuote(value, CsvCells::ForSpreadsheets); };
    const QString none = Money().toFixed(2);
    for (const FeeTransactionRecord &fee : fees) {
        if (fee.tx_type != QLatin1String("PAYMENT")) continue;
        line({text(fee.tx_date), text(fee.receipt_no), QStringLiteral("RECEIPT"), text(fee.votehead),
              text(fee.student_name), text(fee.payment_method), fee.amount.toFixed(2), none,
              QStringLiteral("Posted")});
    }
    for (const ExpenseRecord &expense : expenses)
        line({text(expense.expense_date), text(expense.voucher_no), QStringLiteral("EXPENSE"),
              text(expense.category), text(expense.payee), text(expense.payment_mode), none,
              expense.amount.toFixed(2), text(expense.status)});
    return csv.toUtf8();
}

} // namespace quellora
