/*
 * Runs the hold of each registered keeper when a FileAlone is made and the resumes when it is
 * destroyed, in reverse order, so the last keeper held is the first let go.
 */
#include "core/database/FileAlone.h"

#include <QList>
#include <QMutex>

#include <algorithm>
#include <cstring>

namespace quellora {

namespace {

struct Keeper {
    const char *name = nullptr;
    std::function<void()> hold;
    std::function<void()> resume;
};

QMutex g_keeperMutex;

QList<Keeper> &keepers() {
    static QList<Keeper> kept;
    return kept;
}

// Copied under the lock and called without it: a callback that itself registers a keeper would
// otherwise wait on this mutex forever.
QList<Keeper> currentKeepers() {
    const QMutexLocker lock(&g_keeperMutex);
    return keepers();
}

} // namespace

FileAlone::FileAlone() {
    for (const Keeper &threads : currentKeepers())
        if (threads.hold) threads.hold();
}

FileAlone::~FileAlone() {
    const QList<Keeper> threads = currentKeepers();
    std::for_each(threads.crbegin(), threads.crend(), [](const Keeper &kept) {
        if (kept.resume) kept.resume();
    });
}

void FileAlone::keepThreads(std::function<void()> hold, std::function<void()> resume, const char *keeper) {
    const QMutexLocker lock(&g_keeperMutex);
    QList<Keeper> &kept = keepers();
    const auto same = std::find_if(kept.begin(), kept.end(), [keeper](const Keeper &other) {
        // Names match by their characters, but only the pointer is kept, so the text must outlive
        // the registration.
        return std::strcmp(other.name, keeper) == 0;
    });
    if (same != kept.end())
        *same = {keeper, std::move(hold), std::move(resume)};
    else
        kept.append({keeper, std::move(hold), std::move(resume)});
}

} // namespace quellora
