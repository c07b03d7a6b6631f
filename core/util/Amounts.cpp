#include "core/util/Amounts.h"

namespace quellora {

QString amountRefusal(Money amount, AmountSign sign, const QString &what) {
    const bool positive = sign == AmountSign::Positive;
    const bool below = positive ? !amount.isPositive() : amount.isNegative();
    if (!below && amount < kAmountCeiling) return {};
    return positive ? QStringLiteral("%1 must be above 0 and below 10,000,000,000,000.").arg(what)
                    : QStringLiteral("%1 must be 0 or more and below 10,000,000,000,000.").arg(what);
}

} // namespace quellora
