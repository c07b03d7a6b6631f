/*
 * Declares the print preview of a single expense's payment voucher.
 */
#pragma once

#include "core/finance/ExpenseRecords.h"

class QWidget;

namespace quellora {

void previewPaymentVoucher(QWidget *parent, const ExpenseRecord &expense);

} // namespace quellora
