#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace quellora {

// An amount of the school's currency in whole minor units (cents). Stored columns stay REAL,
// so every amount read from SQL passes fromDouble once; from there on sums, balances and
// thresholds are compared on integers and never drift by a fraction of a cent.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }
    // Rounds half away from zero to the nearest cent; values beyond what cents can hold
    // saturate, infinities with them, and NaN saturates upwards.
    static Money fromDouble(double amount);
    // A plain decimal text in the C locale ("1234.5", "-0.10", "+7"): at most two decimals,
    // no grouping, no exponent. Empty when the text is anything else.
    static std::optional<Money> parse(QStringView text);

    constexpr qint64 cents() const { return m_cents; }
    double toDouble() const { return double(m_cents) / 100.0; }
    // Fixed-point with the given number of decimals (0 to 2) and no grouping: 1234567.89,
    // never 1.23457e+06. Fewer than two decimals rounds half away from zero.
    QString toFixed(int decimals = 2) const;

    constexpr bool isZero() const { return m_cents == 0; }
    constexpr bool isNegative() const { return m_cents < 0; }
    constexpr bool isPositive() const { return m_cents > 0; }

    constexpr Money operator-() const { return Money(-m_cents); }
    constexpr Money &operator+=(Money other) {
        m_cents += other.m_cents;
        return *this;
    }
    constexpr Money &operator-=(Money other) {
        m_cents -= other.m_cents;
        return *this;
    }
    friend constexpr Money operator+(Money a, Money b) { return Money(a.m_cents + b.m_cents); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.m_cents - b.m_cents); }
    friend constexpr bool operator==(Money a, Money b) = default;
    friend constexpr auto operator<=>(Money a, Money b) = default;

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

} // namespace quellora

Q_DECLARE_METATYPE(quellora::Money)
Q_DECLARE_TYPEINFO(quellora::Money, Q_PRIMITIVE_TYPE);
