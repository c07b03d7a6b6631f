#pragma once

// One staff member's payslip for one pay period, in the upper part of an A4 portrait page. It
// prints the stored amounts as they are and adds nothing up itself.

#include "core/payroll/PayrollRecords.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// "QUELLORA|PAYSLIP|<staff no>|<pay period>|NET=<net pay, two decimals, no grouping>".
QString payslipPayload(const PayslipRecord &payslip);
// "PAY-<pay period>-<staff no>": the period first, unlike the QR payload.
QString payslipBarcodeText(const PayslipRecord &payslip);

void paintPayslip(QPainter *painter, const QRectF &target, const PayslipRecord &payslip);

bool writePayslipPdf(const PayslipRecord &payslip, const QString &path, QString *error = nullptr);

} // namespace quellora
