#pragma once

#include <QtGlobal>

namespace quellora {

// What the disk under the program can do wrong, for the tests that hold the backup, restore,
// package and closing writers to it: a flush the device refuses (a failing USB stick, a full
// network share answer exactly there), or a disk that fills after a given number of bytes.
// Every file the program writes through its atomic writer and every database file meets the
// fault set here. None (the default) is the real disk, untouched.
// FailingFolderFlush: the files' flushes are taken and the folders' refused, as some network
// shares answer.
enum class DiskFault { None, FailingFlush, FullDisk, FailingFolderFlush };
// room: for FullDisk, the bytes still free; a write larger than what is left fails, a smaller
// one after it may still fit.
void setDiskFault(DiskFault fault, qint64 room = 0);

// For the writers. flushToDisk is fsync, failing with errno set when the device refused it; a
// file the system cannot sync at all (EINVAL and the like) is not a refusal.
bool flushToDisk(int fd);
// Takes room for bytes more on the disk; false, with errno ENOSPC, when they do not fit.
bool takeDiskRoom(qint64 bytes);
// Whether the disk is set to fill, for writers that must first work out how much room a write
// takes.
bool diskMayFill();
// Whether a flush is to fail, for writers that flush through a layer of their own.
bool flushWillFail();
// Whether the flush of a folder (a name given in it made lasting) is to fail.
bool folderFlushWillFail();

// A file system without hard links (a FAT or exFAT stick): while set, linkFile fails with EPERM
// as link() does there. Independent of the fault above.
void setHardLinksRefused(bool refused);
// link(2), or its refusal on a file system set to have no hard links.
int linkFile(const char *existing, const char *newName);

} // namespace quellora
