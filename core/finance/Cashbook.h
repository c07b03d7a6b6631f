#pragma once

#include "core/finance/ExpenseRecords.h"
#include "core/finance/FinanceRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quellora {

// One line of the cashbook: a fee payment received, or a voucher paid out.
struct CashbookRow {
    QString date;
    QString reference;
    QString account;
    QString particulars;
    Money cash_in;
    Money cash_out;
};

// The cashbook of a period: its lines ordered by their date texts, and the totals of all of
// them.
struct Cashbook {
    QList<CashbookRow> rows;
    Money total_in;
    Money total_out;
    Money net() const { return total_in - total_out; }
};

// Every "PAYMENT" of the ledger as money in and every voucher not "Cancelled" as money out
// (both compared exactly), sorted by the date texts as stored: dates are compared as text,
// never parsed. Lines of the same date keep their order, receipts before vouchers.
Cashbook buildCashbook(const QList<FeeTransactionRecord> &fees, const QList<ExpenseRecord> &expenses);

// The cashbook as a spreadsheet opens it, in UTF-8 without a byte-order mark, every line ended
// by a line feed: the header, one "RECEIPT" line per "PAYMENT" of fees and then one "EXPENSE"
// line per voucher, cancelled ones included with their status, each in the order given. Texts
// are always quoted, and one a spreadsheet would run as a formula is written as text; amounts
// are plain decimals with two places. No totals: the spreadsheet makes its own.
QByteArray cashbookCsv(const QList<FeeTransactionRecord> &fees, const QList<ExpenseRecord> &expenses);

} // namespace quellora

Q_DECLARE_TYPEINFO(quellora::CashbookRow, Q_RELOCATABLE_TYPE);
