#pragma once

#include <QString>

#include <functional>

namespace quellora {

// Called with the name of each step of a backup, a restore, and of opening and leaving a
// consultant sandbox, once that step is done: a test stops the process there to see that the
// school's file survives a crash at any moment. Empty (the default) calls nothing.
using BackupStepHook = std::function<void(const char *step)>;
void setBackupStepHook(BackupStepHook hook);
void reachBackupStep(const char *step);

// A backup or restore that was killed leaves its work folder (".quellora-work-" and six
// letters or digits) beside the school's file, holding a whole copy of the school: a snapshot
// outside any vault, the decrypted image or the old database. Removed at the next start,
// beside the school's file and its sandboxes; nothing else there is touched. Answers how many
// were removed.
int removeLeftoverWorkFolders(const QString &databasePath);

// What else killed work leaves, removed at the next start: the atomic writer's temporaries
// (core/util/Files.h), those of backups, packages, safety copies and sandboxes each a whole copy
// of a school, beside the school's file, in its consultant workspace, in the folder of the
// last backup and in every folder noted in the school's write record since the last start
// (a folder stays noted until a start could sweep it: a stick pulled out is swept once it is
// back); the empty names claimed for safety backups and the safety copies of restores that
// restored nothing (core/backup/SafetyClaims.h); and, while no sandbox is open, the sandbox
// copies in the workspace (plain copies of a client's school) with their log files and the
// safety copies of restores made inside them. Regular files of exactly
// those names only: a link is left, and what it points at. Answers how many files were removed.
int removeInterruptedWrites(const QString &databasePath, const QString &lastBackupPath, bool sandboxOpen);

// The safety copies restores made inside a sandbox, in the consultant workspace: copies of a
// client's school, which go with the sandbox when it is left. Answers how many were removed.
int removeSandboxSafetyCopies(const QString &workspace);

// The school's write record: where the atomic writer notes the folders it writes into, so the
// next start can remove what a killed write left there (noteWriteFoldersIn, core/util/Files.h).
QString writeFolderRecordOf(const QString &databasePath);

} // namespace quellora
