#pragma once

#include "core/database/DataStore.h"
#include "core/finance/ExpenseRecords.h"

#include <QList>

#include <optional>

namespace quellora {

// The school's expenditure: payment vouchers numbered "VCH-<year>-<row>", their status and
// their total. Money going out is the bursary's, so store-only roles are refused by every
// writer, as by the fee ledger's.
class ExpenseStore : public DataStore {
public:
    ExpenseStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // The number the next voucher recorded without one would get; shown before saving, so it
    // may still be taken by another voucher by the time this one is saved.
    QString nextVoucherNumber() const;
    // Inserts the voucher with its "EXPENSE_RECORDED" entry, all or nothing. The record's id
    // is ignored.
    bool recordExpense(const ExpenseRecord &expense, QString *error = nullptr);
    bool updateExpenseStatus(int id, const QString &status, QString *error = nullptr);
    // Newest first; an empty filter or "All Categories" lists every voucher, any other filter
    // must equal the category exactly.
    Fetched<QList<ExpenseRecord>> fetchExpenses(const QString &category) const;
    // Every voucher whose status is not exactly "Cancelled": a failed read never shows as a
    // cashbook with nothing spent.
    Fetched<Money> totalExpenses() const;
};

} // namespace quellora
