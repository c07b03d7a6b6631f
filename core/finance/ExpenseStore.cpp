#include "core/finance/ExpenseStore.h"

#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/LedgerRecorder.h"
#include "core/finance/NarrowedList.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Amounts.h"
#include "core/util/Clock.h"

#include <algorithm>

namespace quellora {

namespace {

QString voucherNumber(qint64 row) {
    return ledgerDocumentNumber(QStringLiteral("VCH"), Clock::currentDate().toString(QStringLiteral("yyyy")),
                                row);
}

// The number the next row would take, or the first after it that no voucher carries yet: a number
// typed by hand ahead of the counter would otherwise be proposed again, and refused, at every
// later voucher until the rows caught up with it. A failed read is no number: one guessed in its
// place could be another voucher's.
Fetched<QString> unusedVoucherNumber(const QSqlDatabase &db) {
    const Fetched<qint64> next = nextRowId(db, QStringLiteral("school_expenses"));
    if (!next.ok()) return failedAs<QString>(next);
    SqlQuery taken(db, QStringLiteral("SELECT 1 FROM school_expenses WHERE voucher_no = ?"));
    for (qint64 row = std::max<qint64>(next.value(), 1);; ++row) {
        const QString number = voucherNumber(row);
        taken.add(number);
        if (!taken.exec()) return Fetched<QString>::failed(taken.failure());
        const bool used = taken.next();
        if (taken.failed()) return Fetched<QString>::failed(taken.failure());
        taken.finish();
        if (!used) return Fetched<QString>::rows(number);
    }
}

} // namespace

Fetched<QString> ExpenseStore::nextVoucherNumber() const {
    return unusedVoucherNumber(m_db);
}

bool ExpenseStore::recordExpense(const ExpenseRecord &expense, QString *error, QString *recordedNo) {
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return false;
    const QString payee = trimmedOrEmpty(expense.payee);
    if (!amountRefusal(expense.amount, AmountSign::Positive, QString()).isEmpty() || payee.isEmpty())
        return refuse(error, QStringLiteral("Payee name and a positive expense amount are required."));

    // The default number is read and taken under one write lock, so no other writer can be
    // given it in between.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    QString voucherNo = trimmedOrEmpty(expense.voucher_no);
    if (voucherNo.isEmpty()) {
        const Fetched<QString> next = unusedVoucherNumber(m_db);
        if (!next.ok())
            return refuse(error,
                          QStringLiteral("The next voucher number could not be read: %1").arg(next.why()));
        voucherNo = next.value();
    }
    const QString today = Clock::currentDate().toString(Qt::ISODate);
    SqlQuery insert(m_db,
                    QStringLiteral("INSERT INTO school_expenses (voucher_no, expense_date, category, amount, "
                                   "payee, payment_mode, ref_code, approved_by, status, notes) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.add(voucherNo)
        .add(trimmedOr(expense.expense_date, today))
        .add(trimmedOr(expense.category, QStringLiteral("Operations")))
        .add(expense.amount.toDouble())
        .add(payee)
        .add(trimmedOr(expense.payment_mode, QStringLiteral("Cash Voucher")))
        .add(trimmedOrEmpty(expense.ref_code))
        .add(trimmedOr(expense.approved_by, trimmedOr(m_actor.fullName, QStringLiteral("Principal"))))
        .add(trimmedOr(expense.status, QStringLiteral("Approved")))
        .add(trimmedOrEmpty(expense.notes));
    if (!insert.exec(error)) return false;
    // The category is quoted as the caller gave it, so a defaulted one shows as "()".
    const QString details =
        QStringLiteral("%1: %2 to %3 (%4)")
            .arg(voucherNo, expense.amount.toFixed(2), payee, trimmedOrEmpty(expense.category));
    if (!audit().append(QStringLiteral("EXPENSE_RECORDED"), details, error) || !transaction.commit(error))
        return false;
    if (recordedNo) *recordedNo = voucherNo;
    return true;
}

bool ExpenseStore::updateExpenseStatus(int id, const QString &status, QString *error) {
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return false;
    const QString newStatus = trimmedOrEmpty(status);
    if (id <= 0 || newStatus.isEmpty())
        return refuse(error, QStringLiteral("Valid voucher and status are required."));
    return runAuditedChange(m_db, audit(),
                            QStringLiteral("UPDATE school_expenses SET status = ? WHERE id = ?"),
                            {newStatus, id}, QStringLiteral("EXPENSE_STATUS"),
                            QStringLiteral("Voucher #%1 -> %2").arg(QString::number(id), newStatus), error);
}

Fetched<QList<ExpenseRecord>> ExpenseStore::fetchExpenses(const QString &category) const {
    return NarrowedList(
               QStringLiteral("SELECT id, voucher_no, expense_date, category, amount, payee, payment_mode, "
                              "ref_code, approved_by, status, notes FROM school_expenses"))
        .equal("category", category, QLatin1String("All Categories"))
        .fetched(m_db, "id DESC", [](const SqlQuery &q) {
            ExpenseRecord r;
            r.id = q.integer("id");
            r.voucher_no = q.text("voucher_no");
            r.expense_date = q.text("expense_date");
            r.category = q.text("category");
            r.amount = q.money("amount");
            r.payee = q.text("payee");
            r.payment_mode = q.text("payment_mode");
            r.ref_code = q.text("ref_code");
            r.approved_by = q.text("approved_by");
            r.status = q.text("status");
            r.notes = q.text("notes");
            return r;
        });
}

Fetched<Money> ExpenseStore::totalExpenses() const {
    // Each amount is taken to the cent before adding, so many vouchers cannot drift the sum.
    SqlQuery sum(m_db, QStringLiteral("SELECT ") + centsTotalSql(QStringLiteral("amount")) +
                           QLatin1String(" AS total_cents FROM school_expenses WHERE status != 'Cancelled'"));
    return readCentsTotal(sum, "total_cents");
}

} // namespace quellora
