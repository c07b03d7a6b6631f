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

} // namespace quellora
