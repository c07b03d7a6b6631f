#pragma once

#include "core/database/DataStore.h"
#include "core/payroll/PayrollRecords.h"

#include <QList>

namespace quellora {

// The monthly payslips of the staff registry: stored, listed, generated for a whole month and
// marked paid.
class PayrollStore : public DataStore {
public:
    PayrollStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // One slip per member and month: a slip that exists is recomputed in place and keeps its
    // payment status and reference whatever the record says.
    bool savePayslip(const PayslipRecord &slip, QString *error = nullptr);
    // The month's slips by name, or every month's (newest month first) for an empty period.
    Fetched<QList<PayslipRecord>> fetchPayslips(const QString &payPeriod) const;
    // Computes and stores the month's slip of every member who is not inactive, from the
    // registry's basic salary and the allowances and deduction an earlier adjustment stored.
    // Slips already paid are left exactly as they are. All in one transaction with its
    // "PAYROLL_GENERATED" entry: a refused commit, or slips of the month that could not be
    // read, gives 0, the reason in error, and leaves the month as it was. Returns the number of staff on the
    // month's payroll: the slips saved and the paid slips kept. month, when given, receives after the commit
    // the month's slips as fetchPayslips would read them then, so that a screen showing the month need not
    // read it again.
    int generateMonthlyPayroll(const QString &payPeriod, bool statutory, QString *error = nullptr,
                               QList<PayslipRecord> *month = nullptr);
    // An empty reference becomes "PAY-" and today's date. A slip that does not exist is refused.
    bool markPayslipPaid(int payslipId, const QString &reference, QString *error = nullptr);
};

} // namespace quellora
