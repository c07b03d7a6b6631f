#include "core/util/Money.h"

#include <cmath>
#include <limits>

namespace quellora {

Money Money::fromDouble(double amount) {
    // No amount at all must not pass for zero, which a salary or a fee line may be: it
    // saturates like a figure beyond cents, and so falls outside every operation's range.
    if (std::isnan(amount)) return Money(std::numeric_limits<qint64>::max());
    const double cents = std::round(amount * 100.0);
    constexpr double limit = 9.0e18;
    if (cents >= limit) return Money(std::numeric_limits<qint64>::max());
    if (cents <= -limit) return Money(std::numeric_limits<qint64>::min() + 1);
    return Money(qint64(cents));
}

std::optional<Money> Money::parse(QStringView text) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++wholeDigits) {
        // Seventeen digits of whole units is beyond any school's ledger and far from overflow.
        if (wholeDigits >= 16) return std::nullopt;
        whole = whole * 10 + (t[i].unicode() - u'0');
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    if (i < t.size() && t[i] == u'.') {
        for (++i; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++fractionDigits) {
            if (fractionDigits >= 2) return std::nullopt;
            fraction = fraction * 10 + (t[i].unicode() - u'0');
        }
        if (fractionDigits == 1) fraction *= 10;
    }
    if (i != t.size() || wholeDigits + fractionDigits == 0) return std::nullopt;
    const qint64 cents = whole * 100 + fraction;
    return Money(negative ? -cents : cents);
}

QString Money::toFixed(int decimals) const {
    decimals = decimals < 0 ? 0 : (decimals > 2 ? 2 : decimals);
    // Unsigned, so that the most negative amount has a magnitude too.
    quint64 magnitude = m_cents < 0 ? 0 - quint64(m_cents) : quint64(m_cents);
    const quint64 unit = decimals == 2 ? 1 : (decimals == 1 ? 10 : 100);
    magnitude = magnitude / unit + (magnitude % unit >= unit - unit / 2 ? 1 : 0);
    // Written from the last digit back into a buffer: a ledger's export makes a figure a row.
    char digits[32];
    char *const end = digits + sizeof digits;
    char *first = end;
    quint64 fraction = decimals == 2 ? magnitude % 100 : (decimals == 1 ? magnitude % 10 : 0);
    quint64 whole = decimals == 2 ? magnitude / 100 : (decimals == 1 ? magnitude / 10 : magnitude);
    for (int place = 0; place < decimals; ++place, fraction /= 10)
        *--first = char('0' + fraction % 10);
    if (decimals > 0) *--first = '.';
    do {
        *--first = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (m_cents < 0 && magnitude != 0) *--first = '-';
    return QString::fromLatin1(first, end - first);
}

} // namespace quellora
