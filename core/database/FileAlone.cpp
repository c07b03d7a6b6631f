#include "core/database/FileAlone.h"

#include <QMutex>

namespace quellora {

namespace {

struct Keeper {
    std::function<void()> hold;
    std::function<void()> resume;
};

QMutex g_keeperMutex;

Keeper &keeper() {
    static Keeper kept;
    return kept;
}

Keeper currentKeeper() {
    const QMutexLocker lock(&g_keeperMutex);
    return keeper();
}

} // namespace

FileAlone::FileAlone() {
    if (const Keeper threads = currentKeeper(); threads.hold) threads.hold();
}

FileAlone::~FileAlone() {
    if (const Keeper threads = currentKeeper(); threads.resume) threads.resume();
}

void FileAlone::keepThreads(std::function<void()> hold, std::function<void()> resume) {
    const QMutexLocker lock(&g_keeperMutex);
    keeper() = {std::move(hold), std::move(resume)};
}

} // namespace quellora
