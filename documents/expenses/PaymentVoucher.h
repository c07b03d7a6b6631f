#pragma once

// The payment voucher: the printed proof of one recorded expense, in the upper part of a
// portrait page.

#include "core/finance/ExpenseRecords.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// "VOUCHER:<voucher no>|<payee>|<amount, two decimals, no grouping>": the payee as stored,
// blanks and bars included.
QString paymentVoucherPayload(const ExpenseRecord &expense);

void paintPaymentVoucher(QPainter *painter, const QRectF &target, const ExpenseRecord &expense);

bool writePaymentVoucherPdf(const ExpenseRecord &expense, const QString &path, QString *error = nullptr);

} // namespace quellora
