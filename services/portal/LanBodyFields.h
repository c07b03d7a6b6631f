#pragma once

#include "core/util/Amounts.h"
#include "core/util/Csv.h"
#include "core/util/Words.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>

// How the routes read the members of a JSON request body. A number member sent as another
// JSON type is refused before the route runs (see `refusal`); the readers below then only
// ever meet a member of their type, or none.
namespace quellora::lanbody {

// 0 unless an integral JSON number within the 32-bit signed range.
inline int integer(const QJsonObject &body, const char *key) {
    const QJsonValue value = body.value(QLatin1String(key));
    if (!value.isDouble()) return 0;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < double(std::numeric_limits<int>::min()) ||
        number > double(std::numeric_limits<int>::max()))
        return 0;
    return int(number);
}

// The default unless a JSON number (a number sent in quotes is no number).
inline double number(const QJsonObject &body, const char *key, double fallback) {
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : fallback;
}

// What a route expects of a number member of its body.
enum class Kind {
    WholeNumber, // an integral JSON number an int holds
    Number       // any JSON number
};

// Empty when the member is not sent or is of its kind; otherwise the text the request is
// refused with, naming the member. A number sent as text, null or true is no number: read as
// "not sent", an edit with "id":"7" would add a new item and "score":"7" would store 0.
inline QString refusal(const QJsonObject &body, QLatin1String member, Kind kind) {
    const QJsonValue value = body.value(member);
    if (value.isUndefined()) return QString();
    const double number = value.toDouble();
    if (kind == Kind::Number) {
        if (value.isDouble()) return QString();
        return QStringLiteral("%1 must be a number.").arg(member);
    }
    if (value.isDouble() && std::isfinite(number) && number == std::floor(number) &&
        number >= double(std::numeric_limits<int>::min()) &&
        number <= double(std::numeric_limits<int>::max()))
        return QString();
    return QStringLiteral("%1 must be a whole number from %2 to %3.")
        .arg(member, QString::number(std::numeric_limits<int>::min()),
             QString::number(std::numeric_limits<int>::max()));
}

// Empty unless JSON text; trimmed. NUL, escape and the like never reach a record, a reply or
// a guardian's SMS; tabs and line breaks stay.
inline QString trimmedText(const QJsonObject &body, const char *key) {
    return withoutStrayControlCharacters(body.value(QLatin1String(key)).toString()).trimmed();
}

// The table's own spelling of a word member (a movement's type, a mode, a status), or empty
// with refusal naming the member and every word it takes: a member that is missing, not text
// or none of the words (trimmed, in any case) is no word, never the route's first or default one.
inline QString word(const QJsonObject &body, const char *key, const WordTable &table, QString *refusal) {
    const QString typed = trimmedText(body, key);
    const QString own = table.match(typed);
    if (own.isEmpty() && refusal) *refusal = table.refusal(QLatin1String(key), typed);
    return own;
}

// The default unless JSON text; JSON text, even empty, is taken as sent, less its control
// characters.
inline QString textOr(const QJsonObject &body, const char *key, const QString &fallback) {
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isString() ? withoutStrayControlCharacters(value.toString()) : fallback;
}

// An amount from outside must be one that whole cents can hold; a value like 1e308 would
// otherwise be stored as whatever the conversion saturates to.
inline bool amountInRange(double amount) {
    return figureWithinCeiling(amount);
}

// An amount member as the ledger keeps it: none when whole cents cannot hold it, or when it
// names a part of a cent, which the ledger would otherwise round into a sum nobody sent.
inline std::optional<Money> amount(const QJsonObject &body, const char *key) {
    return wholeCents(number(body, key, 0.0));
}

inline QString amountOutOfRangeText() {
    return QStringLiteral("Amount is out of range.");
}

// A flag: true only for JSON true.
inline bool flag(const QJsonObject &body, const char *key) {
    return body.value(QLatin1String(key)).toBool(false);
}

} // namespace quellora::lanbody
