#pragma once

#include "core/util/Money.h"

#include <QString>

#include <optional>

namespace quellora {

// The figures the data operations take: an amount, salary, fee or value of 10^13 or more is no
// school's, and below it no sum of a ledger's rows can outgrow what a 64-bit total of cents and
// a REAL column keep exact. A NaN, an infinity or a figure beyond cents reaches an operation
// saturated (Money::fromDouble), so it falls outside the range as well. The SQL that bounds
// stored amounts is built from this same figure.
inline constexpr Money kAmountCeiling = Money::fromCents(qint64(1'000'000'000'000'000));

enum class AmountSign {
    Positive,    // a payment, a charge, a deposit: above zero
    NotNegative, // a salary, a threshold, a fee line, a value, a count: zero allowed
};

// Empty when the figure is within its range; otherwise the refusal, naming the figure by what
// ("The amount", "The basic salary").
QString amountRefusal(Money amount, AmountSign sign, const QString &what);
// The same rule for a count (a quantity in stock, a reorder level): whole, so only its sign
// can be out of range.
QString countRefusal(qint64 count, AmountSign sign, const QString &what);
// Whether a figure read from outside (a file, a package, a portal body) is one an operation
// could take at all, whatever its sign: finite and below the ceiling.
bool figureWithinCeiling(double figure);
// A figure read from outside as the cents it names, or none when it is no figure an operation
// could take (figureWithinCeiling) or names a part of a cent: rounded to the cent, "1000.005"
// would be posted as 1,000.01, a sum nobody sent.
std::optional<Money> wholeCents(double figure);

// The ceiling as an SQL literal, in the currency ("1e13") and in cents ("1e15"). A partial
// index and the statements that mean to use it must spell the bound alike, so it is always
// spelled this one way.
QString amountCeilingSql();
QString amountCeilingCentsSql();

} // namespace quellora
