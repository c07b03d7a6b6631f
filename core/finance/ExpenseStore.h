#pragma once

#include "core/database/DataStore.h"
#include "core/finance/ExpenseRecords.h"

#include <QList>

#include <optional>

namespace quellora {

// The school's expenditure: payment vouchers numbered "VCH-<year>-<row>", their status and
// their total. Money going out is the bursary's, so only a role that keeps the school's money
// writes, as the fee ledger's writers ask.
class ExpenseStore : public DataStore {
public:
    ExpenseStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // The number the next voucher recorded without one would get, for showing only: another
    // voucher may take it before this one is saved, so a voucher saved without a number is
    // numbered by recordExpense under its own write lock.
    Fetched<QString> nextVoucherNumber() const;
    // Inserts the voucher with its "EXPENSE_RECORDED" entry, all or nothing. The record's id
    // is ignored; recordedNo receives the number the voucher was stored under.
    bool recordExpense(const ExpenseRecord &expense, QString *error = nullptr, QString *recordedNo = nullptr);
    bool updateExpenseStatus(int id, const QString &status, QString *error = nullptr);
    // Newest first; an empty filter or "All Categories" lists every voucher, any other filter
    // must equal the category exactly.
    Fetched<QList<ExpenseRecord>> fetchExpenses(const QString &category) const;
    // Every voucher whose status is not exactly "Cancelled": a failed read never shows as a
    // cashbook with nothing spent.
    Fetched<Money> totalExpenses() const;
};

} // namespace quellora
