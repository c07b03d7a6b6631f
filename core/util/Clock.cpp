/*
 * Answers the current time from the system or from one pinned instant that all the Clock methods
 * share, and writes times as fixed-width text. An invalid instant stands for "not pinned". The
 * text functions try the direct writer first and fall back to Qt when it returns a null string.
 */
#include "core/util/Clock.h"

namespace quellora {

namespace {
QDateTime &pinnedInstant() {
    static QDateTime instant;
    return instant;
}

// Fills from the right and pads with zeros: 7 in two digits writes '7', then '0' before it, giving
// "07".
void writeDigits(char *out, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}

// Years of four digits in a local time; anything else (an invalid time, a zone or offset that
// the ISO text names, a year Qt writes another way) is left to Qt's own formatting.
QString writtenTimestamp(const QDateTime &instant, char separator) {
    if (!instant.isValid() || instant.timeSpec() != Qt::LocalTime) return {};
    const QDate date = instant.date();
    const QTime time = instant.time();
    if (date.year() < 1000 || date.year() > 9999) return {};
    // The template supplies the dashes and colons; only the digits and the separator at index 10
    // are overwritten.
    char text[] = "yyyy-MM-dd HH:mm:ss";
    writeDigits(text, date.year(), 4);
    writeDigits(text + 5, date.month(), 2);
    writeDigits(text + 8, date.day(), 2);
    text[10] = separator;
    writeDigits(text + 11, time.hour(), 2);
    writeDigits(text + 14, time.minute(), 2);
    writeDigits(text + 17, time.second(), 2);
    return QString::fromLatin1(text, qsizetype(sizeof text - 1));
}
} // namespace

QString timestampText(const QDateTime &instant) {
    const QString text = writtenTimestamp(instant, ' ');
    return text.isNull() ? instant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : text;
}

QString isoTimestampText(const QDateTime &instant) {
    const QString text = writtenTimestamp(instant, 'T');
    return text.isNull() ? instant.toString(Qt::ISODate) : text;
}

QDateTime Clock::currentDateTime() {
    const QDateTime &pinned = pinnedInstant();
    return pinned.isValid() ? pinned.toLocalTime() : QDateTime::currentDateTime();
}

QDateTime Clock::currentDateTimeUtc() {
    const QDateTime &pinned = pinnedInstant();
    return pinned.isValid() ? pinned.toUTC() : QDateTime::currentDateTimeUtc();
}

QDate Clock::currentDate() {
    return currentDateTime().date();
}

// Pinning an invalid instant has the same effect as unpin.
void Clock::pin(const QDateTime &instant) {
    pinnedInstant() = instant;
}

void Clock::unpin() {
    pinnedInstant() = QDateTime();
}

} // namespace quellora
