#pragma once

#include "core/payroll/PayrollRecords.h"

#include <QList>
#include <QString>

class QWidget;

namespace quellora {

void previewPayslip(QWidget *parent, const PayslipRecord &payslip);
// Returns at once, with no dialog, when there are no payslips.
void previewPayrollRegister(QWidget *parent, const QList<PayslipRecord> &payslips, const QString &period);

} // namespace quellora
