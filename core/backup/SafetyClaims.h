#pragma once

#include <QString>

namespace quellora {

// A name claimed for a safety backup: an empty file made where nothing stood, by one exclusive
// create, so two closings at once never take one name and the backup then replaces its own claim
// alone. A note made first beside it (".quellora-claim-" and ten letters or digits, holding the
// claimed file's name) says that the empty file is the program's claim and not a user's file, so
// the start after a process killed meanwhile removes the claim while it is still empty: a name
// claimed holds the backup or nothing. The note goes with the claim object.
class SafetyNameClaim {
public:
    SafetyNameClaim() = default;
    ~SafetyNameClaim();
    SafetyNameClaim(const SafetyNameClaim &) = delete;
    SafetyNameClaim &operator=(const SafetyNameClaim &) = delete;

    // True when an empty file of this claim's now stands at path; false, leaving nothing behind,
    // when something stands there already or the folder takes no new file.
    bool claim(const QString &path);
    // The claim goes while it is still empty: the backup that was to replace it failed.
    void dropIfEmpty();

private:
    QString m_path;
    QString m_note;
};

// True for exactly the names of the claims' notes.
bool isSafetyClaimNote(const QString &fileName);
// For a note left in folder by a killed process: its claim is removed while it is still an empty
// regular file (a backup written over it, or a link, stays), then the note. False when either
// could not be removed.
bool settleSafetyClaimNote(const QString &folder, const QString &noteName);

} // namespace quellora
