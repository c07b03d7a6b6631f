#include "core/database/SqliteHandle.h"
#include "core/util/DiskFaults.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

namespace quellora {

namespace {

// The system's file layer with the disk faults of core/util/DiskFaults.h put in its way: each
// database file is the system's own, reached through these methods, which refuse a write the
// full disk has no room for and a flush the failing device refuses, as the device would.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_vfs g_vfs;
sqlite3_vfs *g_system = nullptr;

sqlite3_file *realOf(sqlite3_file *file) {
    return reinterpret_cast<FaultFile *>(file)->real;
}

int faultClose(sqlite3_file *file) {
    sqlite3_file *real = realOf(file);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int faultRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset) {
    return realOf(file)->pMethods->xRead(realOf(file), buffer, amount, offset);
}
int faultWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file *real = realOf(file);
    // Only a file that grows needs room: a log overwritten from its start again reuses the
    // space it already has, as it does on a real disk. The size is asked only of a disk set to
    // fill: on the real one every page written would cost a call to the system.
    sqlite3_int64 size = 0;
    if (diskMayFill() && real->pMethods->xFileSize(real, &size) == SQLITE_OK && offset + amount > size &&
        !takeDiskRoom(offset + amount - std::max(size, offset)))
        return SQLITE_FULL;
    return real->pMethods->xWrite(real, buffer, amount, offset);
}
int faultTruncate(sqlite3_file *file, sqlite3_int64 size) {
    return realOf(file)->pMethods->xTruncate(realOf(file), size);
}
int faultSync(sqlite3_file *file, int flags) {
    if (flushWillFail()) return SQLITE_IOERR_FSYNC;
    return realOf(file)->pMethods->xSync(realOf(file), flags);
}
int faultFileSize(sqlite3_file *file, sqlite3_int64 *size) {
    return realOf(file)->pMethods->xFileSize(realOf(file), size);
}
int faultLock(sqlite3_file *file, int level) {
    return realOf(file)->pMethods->xLock(realOf(file), level);
}
int faultUnlock(sqlite3_file *file, int level) {
    return realOf(file)->pMethods->xUnlock(realOf(file), level);
}
int faultCheckReservedLock(sqlite3_file *file, int *out) {
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out);
}
int faultFileControl(sqlite3_file *file, int op, void *arg) {
    return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
}
int faultSectorSize(sqlite3_file *file) {
    return realOf(file)->pMethods->xSectorSize(realOf(file));
}
int faultDeviceCharacteristics(sqlite3_file *file) {
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}
int faultShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out) {
    return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, out);
}
int faultShmLock(sqlite3_file *file, int offset, int n, int flags) {
    return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
}
void faultShmBarrier(sqlite3_file *file) {
    realOf(file)->pMethods->xShmBarrier(realOf(file));
}
int faultShmUnmap(sqlite3_file *file, int deleteFlag) {
    return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
}
int faultFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out) {
    return realOf(file)->pMethods->xFetch(realOf(file), offset, amount, out);
}
int faultUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page) {
    return realOf(file)->pMethods->xUnfetch(realOf(file), offset, page);
}

// One table per version of the system's methods, so SQLite asks only for what the system has.
sqlite3_io_methods methodsOfVersion(int version) {
    sqlite3_io_methods methods{};
    methods.iVersion = version;
    methods.xClose = faultClose;
    methods.xRead = faultRead;
    methods.xWrite = faultWrite;
    methods.xTruncate = faultTruncate;
    methods.xSync = faultSync;
    methods.xFileSize = faultFileSize;
    methods.xLock = faultLock;
    methods.xUnlock = faultUnlock;
    methods.xCheckReservedLock = faultCheckReservedLock;
    methods.xFileControl = faultFileControl;
    methods.xSectorSize = faultSectorSize;
    methods.xDeviceCharacteristics = faultDeviceCharacteristics;
    if (version >= 2) {
        methods.xShmMap = faultShmMap;
        methods.xShmLock = faultShmLock;
        methods.xShmBarrier = faultShmBarrier;
        methods.xShmUnmap = faultShmUnmap;
    }
    if (version >= 3) {
        methods.xFetch = faultFetch;
        methods.xUnfetch = faultUnfetch;
    }
    return methods;
}

const sqlite3_io_methods *methodsLike(const sqlite3_io_methods *real) {
    static const sqlite3_io_methods versions[] = {methodsOfVersion(1), methodsOfVersion(2),
                                                  methodsOfVersion(3)};
    const int version = real->iVersion < 1 ? 1 : real->iVersion > 3 ? 3 : real->iVersion;
    return &versions[version - 1];
}

int faultOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags) {
    auto *wrapper = reinterpret_cast<FaultFile *>(file);
    wrapper->base.pMethods = nullptr;
    wrapper->real = reinterpret_cast<sqlite3_file *>(wrapper + 1);
    const int rc = g_system->xOpen(g_system, name, wrapper->real, flags, outFlags);
    if (wrapper->real->pMethods) wrapper->base.pMethods = methodsLike(wrapper->real->pMethods);
    return rc;
}

} // namespace

void routeSqliteThroughDiskFaults() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_system = sqlite3_vfs_find(nullptr);
        if (!g_system) return;
        g_vfs = *g_system;
        g_vfs.zName = "quellora-disk";
        g_vfs.szOsFile = int(sizeof(FaultFile)) + g_system->szOsFile;
        g_vfs.xOpen = faultOpen;
        g_vfs.pNext = nullptr;
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

} // namespace quellora
