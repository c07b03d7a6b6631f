/*
 * Runs the parts of a long operation through an optional runner, maps their progress onto one
 * shared bar, and counts the file replacements underway.
 */
#include "core/backup/LongWork.h"

#include "core/database/EngineWords.h"
#include "core/database/SqlQuery.h"

#include <QMutexLocker>

#include <algorithm>

namespace quellora {

namespace {

// A count, not a flag: with two replacements overlapping, underway() stays true until both are
// destroyed.
std::atomic<int> g_replacements{0};

} // namespace

void sayNothingDone(QString *error, const FailureWatch &watch, const QString &nothingDone) {
    if (!error) return;
    const Failure failure = watch.failure(*error);
    if (failure.trouble && !failure.is(EngineTrouble::SignedOut))
        *error = error->trimmed() + u' ' + nothingDone;
}

FileReplacement::FileReplacement() {
    ++g_replacements;
}

FileReplacement::~FileReplacement() {
    --g_replacements;
}

bool FileReplacement::underway() {
    return g_replacements.load() > 0;
}

void WorkProgress::reach(int percent, const QString &step) {
    {
        const QMutexLocker lock(&m_mutex);
        m_step = step;
    }
    // Stored outside the lock, so a reader may briefly pair the new step with the old percent.
    m_percent.store(percent);
}

QString WorkProgress::step() const {
    const QMutexLocker lock(&m_mutex);
    return m_step;
}

void LongWork::run(const std::function<void()> &part) const {
    // The runner takes progress by reference, so without one the part runs in place.
    if (runner && progress)
        runner(part, *progress);
    else
        part();
}

void LongWork::reach(int percent, const QString &step) const {
    if (progress) progress->reach(from + (to - from) * std::clamp(percent, 0, 100) / 100, step);
}

LongWork LongWork::within(int shareFrom, int shareTo) const {
    // Shares nest: within(0, 80) of a full bar, then within(50, 100), fills 40 to 80.
    const auto at = [this](int percent) { return from + (to - from) * std::clamp(percent, 0, 100) / 100; };
    return LongWork{{}, progress, at(shareFrom), at(shareTo)};
}

} // namespace quellora
