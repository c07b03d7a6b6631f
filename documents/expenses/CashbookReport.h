#pragma once

// The cashbook of a period as a landscape PDF: fee payments in and vouchers out, by date, 20
// lines a page, the period's totals on every page and the net cash position after the last line.

#include "core/finance/ExpenseRecords.h"
#include "core/finance/FinanceRecords.h"

#include <QList>
#include <QString>

namespace quellora {

inline constexpr int kCashbookRowsPerPage = 20;

// At least one page, so an empty cashbook still shows its header and totals.
int cashbookPageCount(int rows);

bool writeCashbookPdf(const QList<FeeTransactionRecord> &fees, const QList<ExpenseRecord> &expenses,
                      const QString &period, const QString &path, QString *error = nullptr);

} // namespace quellora
