#pragma once

#include "core/util/Money.h"

#include <QString>

namespace quellora {

// The figures the data operations take: an amount, salary or threshold of 10^13 or more is no
// school's, and below it no sum of a ledger's rows can outgrow what a 64-bit total of cents and
// a REAL column keep exact. A NaN or infinity reaches an operation as zero (Money::fromDouble),
// and a figure beyond cents saturates, so both fall outside the range as well.
inline constexpr Money kAmountCeiling = Money::fromCents(qint64(1'000'000'000'000'000));

enum class AmountSign {
    Positive,    // a payment, a charge, a price: above zero
    NotNegative, // a salary, a threshold: zero allowed
};

// Empty when the figure is within its range; otherwise the refusal, naming the figure by what
// ("The amount", "The basic salary").
QString amountRefusal(Money amount, AmountSign sign, const QString &what);

} // namespace quellora
