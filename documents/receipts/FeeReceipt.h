#pragma once

// The official fee receipt: the A4 proof of one ledger row for one learner, in the upper half
// of a portrait page.

#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// "OFFICIAL FEE INVOICE" for the type "INVOICE" exactly, "OFFICIAL PAYMENT RECEIPT" otherwise.
QString feeReceiptKind(const FeeTransactionRecord &transaction);
// "QUELLORA|RECEIPT|<receipt no>|<admission no>|<amount, two decimals, no grouping>".
QString feeReceiptPayload(const FeeTransactionRecord &transaction, const StudentRecord &learner);
// "<receipt no>-<admission no>", carried by the Code 128 bars.
QString feeReceiptBarcodeText(const FeeTransactionRecord &transaction, const StudentRecord &learner);

// The learner's particulars come from learner, not from the copies the ledger row carries; the
// balance is printed as passed in.
void paintFeeReceipt(QPainter *painter, const QRectF &target, const FeeTransactionRecord &transaction,
                     const StudentRecord &learner);

bool writeFeeReceiptPdf(const FeeTransactionRecord &transaction, const StudentRecord &learner,
                        const QString &path, QString *error = nullptr);

} // namespace quellora
