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

// A restore's safety copy outlives a killed restore only when the restore took place. A note made
// before the copy (".quellora-restore-" and ten letters or digits) names the copy and the school
// file copied, with that file's identity on the disk; the restore removes the note once its image
// has the school's place, or once it has taken its copy away again (the object going removes it
// too). A start that finds a note a killed restore left removes the copy while the school's file
// is still the one copied: a restore that restored nothing keeps no copy, whatever its step.
class RestoreCopyNote {
public:
    RestoreCopyNote() = default;
    ~RestoreCopyNote();
    RestoreCopyNote(const RestoreCopyNote &) = delete;
    RestoreCopyNote &operator=(const RestoreCopyNote &) = delete;

    // Made beside the copy to come; false, leaving nothing, when the school file cannot be looked
    // at or the folder takes no new file.
    bool write(const QString &copyPath, const QString &schoolPath);
    // The restore is settled either way: the note goes, the copy stays as it is.
    void release();

private:
    QString m_note;
};

// True for exactly the names of the restores' notes.
bool isRestoreCopyNote(const QString &fileName);
// For a note left in folder by a killed restore: its copy (a regular file in that folder) is
// removed while the school file it names is still the one copied, then the note. False when
// either could not be removed.
bool settleRestoreCopyNote(const QString &folder, const QString &noteName);

} // namespace quellora
