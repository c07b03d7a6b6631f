/*
 * Writes JSON text straight into one byte buffer, m_bytes, without building a tree first. Commas
 * come from looking at the last byte written, so no nesting state is kept. In return the caller
 * must pair each begin with its end and, inside an object, call key before each value; nothing
 * here checks this. Keys and strings pass through appendEscaped, and jsonValue feeds an existing
 * QJsonValue through the same calls.
 */
#include "services/portal/CompactJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <cmath>

namespace quellora {

namespace {

// Expects 0 to 15; 11 gives 'b'.
char hexDigit(unsigned digit) {
    return char(digit < 10 ? '0' + digit : 'a' + (digit - 10));
}

void appendUnicodeEscape(QByteArray &out, char16_t unit) {
    const char escape[] = {'\\',
                           'u',
                           hexDigit((unit >> 12) & 0xf),
                           hexDigit((unit >> 8) & 0xf),
                           hexDigit((unit >> 4) & 0xf),
                           hexDigit(unit & 0xf)};
    out.append(escape, sizeof escape);
}

} // namespace

// Called before each key, value or opening bracket. After {"a":1 the last byte is 1, so a comma
// follows; after "a": none does. A string ending in "[" cannot mislead it, because its closing
// quote is the last byte.
void CompactJson::separate() {
    if (m_bytes.isEmpty()) return;
    const char last = m_bytes.back();
    if (last != '{' && last != '[' && last != ':') m_bytes.append(',');
}

CompactJson &CompactJson::beginObject() {
    separate();
    m_bytes.append('{');
    return *this;
}

// No separate() here, since a comma before a closing bracket is not JSON. The bracket left as last
// byte earns the next sibling its comma.
CompactJson &CompactJson::endObject() {
    m_bytes.append('}');
    return *this;
}

CompactJson &CompactJson::beginArray() {
    separate();
    m_bytes.append('[');
    return *this;
}

CompactJson &CompactJson::endArray() {
    m_bytes.append(']');
    return *this;
}

CompactJson &CompactJson::key(QLatin1StringView name) {
    return key(QStringView(QString(name)));
}

// The colon left at the end keeps the value that follows from getting a comma. Names are not
// checked for duplicates.
CompactJson &CompactJson::key(QStringView name) {
    separate();
    m_bytes.append('"');
    appendEscaped(name);
    m_bytes.append("\":", 2);
    return *this;
}

// Recurses through arrays and objects, each element placing its own comma through separate(). An
// object's members come out in the order QJsonObject iterates them, which is sorted by key.
CompactJson &CompactJson::jsonValue(const QJsonValue &v) {
    switch (v.type()) {
    case QJsonValue::Bool:
        return value(v.toBool());
    case QJsonValue::Double:
        return value(v.toDouble());
    case QJsonValue::String:
        return value(v.toString());
    case QJsonValue::Array:
        beginArray();
        for (const QJsonValue &element : v.toArray())
            jsonValue(element);
        return endArray();
    case QJsonValue::Object: {
        const QJsonObject object = v.toObject();
        beginObject();
        for (auto member = object.constBegin(); member != object.constEnd(); ++member)
            key(member.key()).jsonValue(member.value());
        return endObject();
    }
    // Null and undefined values land here too; NaN takes them through value(double), which also
    // places the comma.
    default:
        // What is not a finite number is written as "null", as QJsonDocument does.
        return value(qQNaN());
    }
}

CompactJson &CompactJson::value(const QString &text) {
    separate();
    m_bytes.append('"');
    appendEscaped(text);
    m_bytes.append('"');
    return *this;
}

CompactJson &CompactJson::value(QLatin1StringView text) {
    return value(QString(text));
}

// Stays an integer throughout, so numbers beyond 2^53 keep every digit, which a trip through
// double could lose.
CompactJson &CompactJson::value(qint64 number) {
    separate();
    m_bytes.append(QByteArray::number(number));
    return *this;
}

// 85.0 is written as 85 and 72.5 as 72.5, the latter with the fewest digits that read back as the
// same double.
CompactJson &CompactJson::value(double number) {
    separate();
    // A whole number that a double holds exactly is kept as an integer, as QJsonValue keeps it.
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53
    // Must come first: an infinity would otherwise reach the last branch and print as text that is
    // not JSON. The 2^53 bound in turn keeps the cast to qint64 within range.
    if (!std::isfinite(number))
        m_bytes.append("null", 4);
    else if (number == std::trunc(number) && std::fabs(number) <= kExactIntegers)
        m_bytes.append(QByteArray::number(qint64(number)));
    else
        m_bytes.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
    return *this;
}

CompactJson &CompactJson::value(bool flag) {
    separate();
    if (flag)
        m_bytes.append("true", 4);
    else
        m_bytes.append("false", 5);
    return *this;
}

// Quotes, backslashes and control characters escaped, everything else as UTF-8; a surrogate
// without its pair, which UTF-8 cannot carry, as a \u escape.
void CompactJson::appendEscaped(QStringView text) {
    const char16_t *unit = text.utf16();
    const char16_t *const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        // The branches run from the shortest encoding to the longest, so each may rely on the
        // earlier ones having taken the smaller units.
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                m_bytes.append(char(u));
                continue;
            }
            m_bytes.append('\\');
            switch (u) {
            case u'"':
                m_bytes.append('"');
                break;
            case u'\\':
                m_bytes.append('\\');
                break;
            case u'\b':
                m_bytes.append('b');
                break;
            case u'\f':
                m_bytes.append('f');
                break;
            case u'\n':
                m_bytes.append('n');
                break;
            case u'\r':
                m_bytes.append('r');
                break;
            case u'\t':
                m_bytes.append('t');
                break;
            default:
                // Takes back the backslash written before the switch, because appendUnicodeEscape
                // writes its own.
                m_bytes.chop(1);
                appendUnicodeEscape(m_bytes, u);
            }
        } else if (u < 0x800) {
            // U+00E9 becomes the bytes C3 A9.
            m_bytes.append(char(0xc0 | (u >> 6)));
            m_bytes.append(char(0x80 | (u & 0x3f)));
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            // The pair is consumed as one character, so unit advances a second time; the test
            // against end comes before the look ahead. D83D DE00 is U+1F600 and becomes F0 9F 98
            // 80.
            const char32_t code = QChar::surrogateToUcs4(u, *unit++);
            m_bytes.append(char(0xf0 | (code >> 18)));
            m_bytes.append(char(0x80 | ((code >> 12) & 0x3f)));
            m_bytes.append(char(0x80 | ((code >> 6) & 0x3f)));
            m_bytes.append(char(0x80 | (code & 0x3f)));
        } else if (QChar::isSurrogate(u)) {
            // Has to precede the three-byte branch, which would turn a lone surrogate into invalid
            // UTF-8.
            appendUnicodeEscape(m_bytes, u);
        } else {
            // U+20AC becomes E2 82 AC.
            m_bytes.append(char(0xe0 | (u >> 12)));
            m_bytes.append(char(0x80 | ((u >> 6) & 0x3f)));
            m_bytes.append(char(0x80 | (u & 0x3f)));
        }
    }
}

} // namespace quellora
