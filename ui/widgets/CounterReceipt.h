#pragma once

// The bursar's 80 mm counter receipt as the finance page and the hardware page print it: the
// default receipt printer, the ESC/POS bytes with the drawer kick, the transmission, and the PDF
// copy. Each page shows the outcome in its own words and opens the copy itself.

#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"

#include <QString>

#include <initializer_list>
#include <optional>

class QWidget;

namespace quellora {

struct CounterReceipt {
    bool transmitted = false;
    // What the transmission said, success or not.
    QString message;
    QString pdfPath;
    bool pdfWritten = false;
};

// pdfNamePattern is a file name with "%1" for the receipt number ("Receipt_80mm_%1.pdf"); the
// copy is written to the program's folder in the user's documents, under that name made safe.
// The controls are disabled while the printer is waited for. Empty when owner was destroyed
// meanwhile (the window closed during the wait): the caller must then touch nothing of it; empty
// too when the desk's session ended meanwhile: nothing of it is shown to the next user.
std::optional<CounterReceipt> printCounterReceipt(QWidget *owner, std::initializer_list<QWidget *> controls,
                                                  const FeeTransactionRecord &transaction,
                                                  const StudentRecord &learner,
                                                  const QString &pdfNamePattern);

// The folder the copies go to ("Quellora" in the user's documents folder, made owner-only when
// it is made); empty when it cannot be made or the name is taken by something else.
QString counterReceiptFolder();

} // namespace quellora
