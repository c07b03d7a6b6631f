/*
 * Keeps one simulated disk fault for the whole process in atomics, which the flush, link and room
 * functions consult before they reach the system or grant space. With nothing set, flushes and
 * links go to the real calls and room is always granted.
 */
#include "core/util/DiskFaults.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace quellora {

namespace {

std::atomic<DiskFault> g_fault{DiskFault::None};
std::atomic<qint64> g_room{0};
std::atomic<bool> g_noHardLinks{false};

} // namespace

void setDiskFault(DiskFault fault, qint64 room) {
    g_room.store(room);
    g_fault.store(fault);
}

bool flushWillFail() {
    return g_fault.load(std::memory_order_relaxed) == DiskFault::FailingFlush;
}

bool folderFlushWillFail() {
    const DiskFault fault = g_fault.load(std::memory_order_relaxed);
    return fault == DiskFault::FailingFlush || fault == DiskFault::FailingFolderFlush;
}

bool flushToDisk(int fd) {
    if (flushWillFail()) {
        errno = EIO;
        return false;
    }
    if (::fsync(fd) == 0) return true;
    // These codes mean the descriptor does not support syncing, so they count as success; any
    // other error is a failure.
    return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
}

void setHardLinksRefused(bool refused) {
    g_noHardLinks.store(refused);
}

int linkFile(const char *existing, const char *newName) {
    if (g_noHardLinks.load(std::memory_order_relaxed)) {
        errno = EPERM;
        return -1;
    }
    return ::link(existing, newName);
}

bool diskMayFill() {
    return g_fault.load(std::memory_order_relaxed) == DiskFault::FullDisk;
}

bool takeDiskRoom(qint64 bytes) {
    if (!diskMayFill()) return true;
    // As on a nearly full disk, a write too large for what is left fails while a smaller one
    // after it may still fit.
    qint64 room = g_room.load();
    // A failed exchange reloads room, so the fit is tested again and two threads cannot spend the
    // same bytes.
    while (room >= bytes)
        if (g_room.compare_exchange_weak(room, room - bytes)) return true;
    errno = ENOSPC;
    return false;
}

} // namespace quellora
