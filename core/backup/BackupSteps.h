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

} // namespace quellora
