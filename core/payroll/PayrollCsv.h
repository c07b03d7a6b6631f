#pragma once

#include "core/payroll/PayrollRecords.h"

#include <QByteArray>
#include <QList>

namespace quellora {

// A month's payslips as the 20-column file spreadsheets and accounting packages read: a header
// line, then a line a payslip in list order; texts quoted (a name that would run as a formula
// kept as text), amounts in fixed point with two decimals. UTF-8 without a byte-order mark, "\n"
// after every line.
QByteArray payrollCsv(const QList<PayslipRecord> &payslips);

} // namespace quellora
