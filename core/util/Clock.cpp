#include "core/util/Clock.h"

namespace quellora {

namespace {
QDateTime &pinnedInstant() {
    static QDateTime instant;
    return instant;
}
} // namespace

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

void Clock::pin(const QDateTime &instant) {
    pinnedInstant() = instant;
}

void Clock::unpin() {
    pinnedInstant() = QDateTime();
}

} // namespace quellora
