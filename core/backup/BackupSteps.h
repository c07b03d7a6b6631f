#pragma once

#include <functional>

namespace quellora {

// Called with the name of each step of a backup, a restore, and of opening and leaving a
// consultant sandbox, once that step is done: a test stops the process there to see that the
// school's file survives a crash at any moment. Empty (the default) calls nothing.
using BackupStepHook = std::function<void(const char *step)>;
void setBackupStepHook(BackupStepHook hook);
void reachBackupStep(const char *step);

} // namespace quellora
