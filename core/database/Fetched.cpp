/*
 * Ends the program or logs when a failed read's value is taken, and supplies the texts shown in
 * place of records not read.
 */
#include "core/database/Fetched.h"

#include <QLoggingCategory>

#include <atomic>

namespace quellora {

namespace {

Q_LOGGING_CATEGORY(lcFetched, "quellora.fetched")

std::atomic<bool> endsRun{false};

} // namespace

QString notReadText() {
    return QStringLiteral("The records were not read.");
}

QString shownOrDash(const Fetched<QString> &read) {
    return read.ok() ? read.value() : QStringLiteral("\u2014");
}

void failedReadValuesEndRun() {
    endsRun.store(true);
}

void valueOfFailedRead(const QString &why) {
#ifdef QT_NO_DEBUG
    const bool fatal = endsRun.load();
#else
    const bool fatal = true;
#endif
    // qFatal does not return, so the critical line is logged only when the run goes on.
    if (fatal) qFatal("A value was taken from a read that failed: %s", qUtf8Printable(why));
    qCCritical(lcFetched, "A value was taken from a read that failed: %s", qUtf8Printable(why));
}

} // namespace quellora
