#pragma once

// The bursar's counter receipt on an 80 mm roll: the ESC/POS bytes a thermal printer prints,
// and the PDF copy of the same receipt. Both read the school's profile afresh on every call and
// show money as the currency code and the amount, never the symbol.

#include "core/database/Fetched.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"

#include <QByteArray>
#include <QString>

namespace quellora {

// "QUELLORA|<receipt no>|<admission no>|<currency>-<amount rounded to whole units>": what the
// printer's own QR code carries.
QString escPosReceiptPayload(const FeeTransactionRecord &transaction, const StudentRecord &learner);
// "QUELLORA|RECEIPT|<receipt no>|<admission no>|<currency>-<amount, two decimals>": what the
// PDF copy's QR code carries.
QString thermalReceiptPdfPayload(const FeeTransactionRecord &transaction, const StudentRecord &learner);

// The whole stream for a 42-column printer, from the initialisation to the partial cut; the
// drawer kick follows the initialisation when asked for. Text goes out as UTF-8 and is neither
// padded, wrapped nor cut: the printer wraps a long line itself. A failure, with its sentence,
// when the school's settings could not be read.
Fetched<QByteArray> buildEscPosReceipt(const FeeTransactionRecord &transaction, const StudentRecord &learner,
                                       bool openCashDrawer);

// One 80 × 180 mm page at 600 dpi; false when the file could not be written, and an existing
// file at path is then left as it was.
bool write80mmReceiptPdf(const FeeTransactionRecord &transaction, const StudentRecord &learner,
                         const QString &path);

} // namespace quellora
