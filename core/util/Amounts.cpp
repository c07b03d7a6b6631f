#include "core/util/Amounts.h"

#include <QLocale>

#include <cmath>

namespace quellora {

namespace {

// The power of ten a figure is, or -1 when it is none.
constexpr int decimalExponent(qint64 figure) {
    int exponent = 0;
    for (; figure >= 10 && figure % 10 == 0; figure /= 10)
        ++exponent;
    return figure == 1 ? exponent : -1;
}

constexpr int kCeilingCentsExponent = decimalExponent(kAmountCeiling.cents());
static_assert(kCeilingCentsExponent >= 2, "the ceiling is a power of ten of whole units");

QString rangeText(AmountSign sign, const QString &what, const QString &bound) {
    return sign == AmountSign::Positive ? QStringLiteral("%1 must be above 0%2.").arg(what, bound)
                                        : QStringLiteral("%1 must be 0 or more%2.").arg(what, bound);
}

} // namespace

QString amountRefusal(Money amount, AmountSign sign, const QString &what) {
    const bool below = sign == AmountSign::Positive ? !amount.isPositive() : amount.isNegative();
    if (!below && amount < kAmountCeiling) return {};
    static const QString ceiling = QLocale(QLocale::English).toString(kAmountCeiling.cents() / 100);
    return rangeText(sign, what, QStringLiteral(" and below ") + ceiling);
}

QString countRefusal(qint64 count, AmountSign sign, const QString &what) {
    const bool below = sign == AmountSign::Positive ? count <= 0 : count < 0;
    return below ? rangeText(sign, what, QString()) : QString();
}

bool figureWithinCeiling(double figure) {
    return std::isfinite(figure) && std::fabs(figure) < kAmountCeiling.toDouble();
}

std::optional<Money> wholeCents(double figure) {
    if (!figureWithinCeiling(figure)) return std::nullopt;
    // The cents as a double are the double nearest their figure, as the figure read from its
    // decimal text is when it names whole cents; any other figure lies between two of them.
    const Money cents = Money::fromDouble(figure);
    if (cents.toDouble() != figure) return std::nullopt;
    return cents;
}

QString amountCeilingSql() {
    return QStringLiteral("1e%1").arg(kCeilingCentsExponent - 2);
}

QString amountCeilingCentsSql() {
    return QStringLiteral("1e%1").arg(kCeilingCentsExponent);
}

} // namespace quellora
