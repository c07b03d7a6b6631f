/*
 * Opens the modal print preview of one payment's receipt for a learner.
 */
#pragma once

#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"

class QWidget;

namespace quellora {

void previewFeeReceipt(QWidget *parent, const FeeTransactionRecord &payment, const StudentRecord &learner);

} // namespace quellora
