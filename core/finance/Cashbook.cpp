#include "core/finance/Cashbook.h"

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

} // namespace quellora
