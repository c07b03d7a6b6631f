#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

class QJsonValue;

namespace quellora {

// Writes compact JSON straight into bytes, exactly as QJsonDocument's compact form writes the
// same values: strings escaped alike, whole numbers up to 2^53 without a fraction, other numbers
// in their shortest form, "null" for what is not finite. A reply of thousands of rows is then
// written once, instead of being built as a tree of values first and written from the tree.
// The caller writes an object's keys in ascending order, as QJsonObject keeps them.
class CompactJson {
public:
    explicit CompactJson(qsizetype reserve = 0) { m_bytes.reserve(reserve); }

    CompactJson &beginObject();
    CompactJson &endObject();
    CompactJson &beginArray();
    CompactJson &endArray();
    // The key of the member whose value is written next.
    CompactJson &key(QLatin1StringView name);
    CompactJson &key(QStringView name);

    CompactJson &value(const QString &text);
    CompactJson &value(QLatin1StringView text);
    CompactJson &value(int number) { return value(qint64(number)); }
    CompactJson &value(qint64 number);
    CompactJson &value(double number);
    CompactJson &value(bool flag);
    // A value of a tree already built, objects and arrays written whole.
    CompactJson &jsonValue(const QJsonValue &v);

    // key(name) then value(v).
    template <typename T> CompactJson &member(QLatin1StringView name, const T &v) {
        return key(name).value(v);
    }

    const QByteArray &bytes() const { return m_bytes; }
    QByteArray take() { return std::move(m_bytes); }

private:
    // A comma before every element of an array and every member of an object but the first.
    void separate();
    void appendEscaped(QStringView text);

    QByteArray m_bytes;
};

} // namespace quellora
