// The cashbook's lines and totals: which ledger rows and vouchers it takes, and its order.

#include "core/finance/Cashbook.h"

#include <QTest>

using namespace quellora;
using namespace Qt::StringLiterals;

namespace {

// Only the type, date, receipt number and amount vary from row to row. The fixed texts below make
// up the particulars each receipt line is expected to show, "Amina Hassan (ADM-1) • M-Pesa".
FeeTransactionRecord fee(const QString &type, const QString &date, const QString &receipt, qint64 cents) {
    FeeTransactionRecord r;
    r.tx_type = type;
    r.tx_date = date;
    r.receipt_no = receipt;
    r.votehead = u"Tuition"_s;
    r.student_name = u"Amina Hassan"_s;
    r.admission_no = u"ADM-1"_s;
    r.payment_method = u"M-Pesa"_s;
    r.amount = Money::fromCents(cents);
    return r;
}

// The voucher's counterpart of fee(): status, date, number and amount vary, and the fixed payee
// and mode give "Shell • Cheque".
ExpenseRecord voucher(const QString &status, const QString &date, const QString &number, qint64 cents) {
    ExpenseRecord r;
    r.status = status;
    r.expense_date = date;
    r.voucher_no = number;
    r.category = u"Fuel"_s;
    r.payee = u"Shell"_s;
    r.payment_mode = u"Cheque"_s;
    r.amount = Money::fromCents(cents);
    return r;
}

// "date|reference|account|particulars|in|out" of each line.
QStringList lines(const Cashbook &book) {
    QStringList out;
    for (const CashbookRow &row : book.rows)
        out << QStringList{row.date,        row.reference,         row.account,
                           row.particulars, row.cash_in.toFixed(), row.cash_out.toFixed()}
                   .join(u'|');
    return out;
}

} // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end; without it the class does not link.
class CashbookTest : public QObject {
    Q_OBJECT

private slots:
    void linesAndTotals() {
        // Of the ledger rows only the exact type "PAYMENT" is expected in the book, so the
        // invoice, the credit note and the lower-case "payment" drop out. Of the vouchers only the
        // exact status "Cancelled" drops out; "cancelled" stays. The dropped rows carry 9 or 7
        // cents, so one let in by mistake would also shift a total.
        const Cashbook book = buildCashbook({fee(u"PAYMENT"_s, u"2026-03-05"_s, u"RCT-1"_s, 500000),
                                             fee(u"INVOICE"_s, u"2026-01-01"_s, u"INV-2"_s, 9),
                                             fee(u"CREDIT_NOTE"_s, u"2026-01-01"_s, u"CRN-3"_s, 9),
                                             fee(u"payment"_s, u"2026-01-01"_s, u"RCT-4"_s, 9),
                                             fee(u"PAYMENT"_s, u"2026-3-5"_s, u"RCT-5"_s, 1)},
                                            {voucher(u"Cancelled"_s, u"2026-01-01"_s, u"VCH-1"_s, 7),
                                             voucher(u"cancelled"_s, u"2026-03-05"_s, u"VCH-2"_s, 700050),
                                             voucher(u"Approved"_s, u"2026-02-10"_s, u"VCH-3"_s, 25)});
        // Dates are ordered as texts: "2026-3-5" after "2026-03-05"; the same date keeps
        // receipts before vouchers.
        QCOMPARE(lines(book), (QStringList{
                                  u"2026-02-10|VCH-3|Fuel|Shell • Cheque|0.00|0.25"_s,
                                  u"2026-03-05|RCT-1|Tuition|Amina Hassan (ADM-1) • M-Pesa|5000.00|0.00"_s,
                                  u"2026-03-05|VCH-2|Fuel|Shell • Cheque|0.00|7000.50"_s,
                                  u"2026-3-5|RCT-5|Tuition|Amina Hassan (ADM-1) • M-Pesa|0.01|0.00"_s,
                              }));
        // In: 500000 + 1 = 500001 cents. Out: 700050 + 25 = 700075. The net, 500001 - 700075 =
        // -200074, may be negative.
        QCOMPARE(book.total_in, Money::fromCents(500001));
        QCOMPARE(book.total_out, Money::fromCents(700075));
        QCOMPARE(book.net(), Money::fromCents(-200074));
    }
};

QTEST_GUILESS_MAIN(CashbookTest)
#include "tst_cashbook.moc"
