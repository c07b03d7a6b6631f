#pragma once

#include "core/finance/FinanceRecords.h"

#include <functional>

class QWidget;

namespace quellora {

// Putting right a fee-structure line typed wrong, from the fee desk's structure register. Each
// asks Yes/No before it writes, and says that invoices already made stay as billed (a credit
// note corrects them); a refused write is told and the line left as it was. written is called
// once the change is stored.

// The line's amount, typed in a checked money box.
void correctFeeStructureLine(QWidget *parent, const FeeStructureRecord &line,
                             const std::function<void()> &written);
// The line, removed.
void removeFeeStructureLine(QWidget *parent, const FeeStructureRecord &line,
                            const std::function<void()> &written);

} // namespace quellora
