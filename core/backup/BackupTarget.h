#pragma once

#include <QString>

namespace quellora {

// A backup or package is renamed into place over whatever stands at its target: over the open
// database, the school's own file behind a sandbox, or one of their side files, it would take
// the school's place. True, with the refusal in error, when target is one of them; compared by
// file rather than by name, so no other spelling of the path gets round it.
bool refuseSchoolFileAsTarget(const QString &target, const QString &openPath, const QString &primaryPath,
                              QString *error);

// The line a restore's success message ends with: where the data it replaced is kept (each
// restore has a safety backup of its own). Empty for an empty path.
QString restoreSafetyNote(const QString &safetyPath);

// The version of the program that writes a backup's header and reads it back.
QString programVersion();

// Whether a header's program version is a later one than this program's: what it wrote holds
// what this one may not read whole.
bool writtenByNewerProgram(const QString &appVersion);

} // namespace quellora
