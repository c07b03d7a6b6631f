#include "core/database/Fetched.h"

#include <QLoggingCategory>

#include <atomic>

namespace quellora {

namespace {

Q_LOGGING_CATEGORY(lcFetched, "quellora.fetched")

std::atomic<bool> endsRun{false};

} // namespace

void failedReadValuesEndRun() {
    endsRun.store(true);
}

void valueOfFailedRead(const QString &why) {
#ifdef QT_NO_DEBUG
    const bool fatal = endsRun.load();
#else
    const bool fatal = true;
#endif
    if (fatal) qFatal("A value was taken from a read that failed: %s", qUtf8Printable(why));
    qCCritical(lcFetched, "A value was taken from a read that failed: %s", qUtf8Printable(why));
}

} // namespace quellora
