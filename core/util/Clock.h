#pragma once

#include <QDateTime>

namespace quellora {

// The program's one source of the current time. Tests pin it to a fixed instant so that
// time-dependent texts and lock expiries can be checked exactly.
class Clock {
public:
    static QDateTime currentDateTime();
    static QDateTime currentDateTimeUtc();
    static QDate currentDate();

    // Every later call answers this instant until unpin().
    static void pin(const QDateTime &instant);
    static void unpin();
};

// A time as "yyyy-MM-dd HH:mm:ss", the text QDateTime::toString() gives for that format, and as
// "yyyy-MM-ddTHH:mm:ss", what toString(Qt::ISODate) gives for a local time. A writer that stamps
// every row of an import stamps thousands, and QLocale's formatting of them made up nearly a
// tenth of the import's work; the text is written straight from the date and time instead.
QString timestampText(const QDateTime &instant);
QString isoTimestampText(const QDateTime &instant);

} // namespace quellora
