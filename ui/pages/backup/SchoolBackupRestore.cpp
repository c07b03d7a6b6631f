/*
 * Runs the dialogs around backing up and restoring a school's records, while DatabaseManager does
 * the actual work. A restore passes through permission, file choice, header summary, confirmation
 * and password before any data is touched, and leaving at one of these steps ends it with false.
 * Both long operations go through runShowingProgress, which hands them the LongWork they pass on
 * to the database. After a successful restore the messaging settings are reloaded first, then the
 * caller's callback runs, then the result is reported.
 */
#include "ui/pages/backup/SchoolBackupRestore.h"

#include "core/backup/BackupTarget.h"
#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Vault.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LongWorkRunner.h"
#include "ui/widgets/Prompts.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

namespace quellora {

using namespace Qt::StringLiterals;

QString schoolBackupFilter() {
    return u"Quellora Backup (*.qlabackup)"_s;
}

// Needs no password, since only the header is read. A file that can't be read gives a failed
// result, but a readable file with an invalid header gives a successful one whose text says so; a
// caller testing only ok() therefore shows that sentence as the summary.
Fetched<QString> backupHeaderSummary(const QString &path) {
    const Fetched<VaultHeader> read = readBackupHeader(path);
    if (!read.ok()) return failedAs<QString>(read);
    const VaultHeader &header = read.value();
    if (!header.valid) return Fetched<QString>::rows(u"Unrecognized backup envelope header."_s);
    const auto orDash = [](const QString &text) { return text.isEmpty() ? u"—"_s : text; };
    // All values go into one arg() call, which fills the places in a single pass, so a school name
    // containing "%3" stays as written. With both names and the year empty, the text reads
    // "School: Verified School (Main Campus)" and "Academic Year —".
    return Fetched<QString>::rows(
        u"School: %1 (%2)\nSession: %3  •  Academic Year %4\nActive Learners: %5\nCreated: %6"_s.arg(
            header.school_name.isEmpty() ? u"Verified School"_s : header.school_name,
            header.campus_name.isEmpty() ? u"Main Campus"_s : header.campus_name, orDash(header.current_term),
            orDash(header.academic_year), learnerCountText(header), orDash(header.created_at)));
}

// False means the dialog was not accepted, and *password is then left untouched. A blank entry
// that is accepted returns true, so callers must go by the result and not by whether the text is
// empty.
bool askBackupPassword(QWidget *parent, const QString &title, const QString &label, QString *password) {
    QInputDialog ask(parent);
    ask.setWindowTitle(title);
    ask.setLabelText(label);
    ask.setInputMode(QInputDialog::TextInput);
    ask.setTextEchoMode(QLineEdit::Password);
    // The password typed is all it takes: Enter hands it over, as signing in does.
    letEnterPressDefault(&ask);
    // A label may name a school as a file wrote it: shown as written, never read as markup.
    for (QLabel *shown : ask.findChildren<QLabel *>())
        shown->setTextFormat(Qt::PlainText);
    if (Prompts::instance()->exec(&ask) != QDialog::Accepted) return false;
    *password = ask.textValue();
    return true;
}

// The wording makes a promise about restoreEncryptedBackup: if the moment at which that call
// replaces the file changes, this text has to change too.
QString restoringLabel() {
    return u"Restoring the school's records from the backup. The school's own file is replaced only at "
           "the end; until then Cancel leaves it as it is."_s;
}

bool createBackupShowingProgress(QWidget *parent, const QString &path, const QString &password,
                                 QString *error) {
    return runShowingProgress(parent, u"Creating School Backup"_s,
                              u"Copying and sealing the school's records. Cancel leaves any earlier file "
                              "there as it was."_s,
                              [&](const LongWork *work) {
                                  return DatabaseManager::instance()->createEncryptedBackup(path, password,
                                                                                            error, work);
                              });
}

// Shows the refusal itself, so a caller only has to stop on false.
bool mayRestoreSchoolBackup(QWidget *parent) {
    QString refusal;
    if (DatabaseManager::instance()->admitRestore(&refusal)) return true;
    Prompts::instance()->warning(parent, AccessPolicy::refusalTitle(), refusal);
    return false;
}

// True only once the records were restored; refusal, cancelling and failure all return false, with
// refusals and failures already shown to the person.
bool restoreChosenSchoolBackup(QWidget *parent, const std::function<void()> &afterRestore) {
    // Asked before the chooser opens, so nobody picks a file and types a password only to be
    // refused.
    if (!mayRestoreSchoolBackup(parent)) return false;
    Prompts *prompts = Prompts::instance();
    const QString path =
        prompts->openFileName(parent, u"Restore School Backup"_s, QString(), schoolBackupFilter());
    if (path.isEmpty()) return false;
    // A file that could not be read is not asked about as though it were read.
    const Fetched<QString> summary = backupHeaderSummary(path);
    if (!summary.ok()) {
        prompts->critical(parent, u"Restore Failed"_s, summary.why());
        return false;
    }
    // Replacing the school's records is not undone by a click: the person sees what the file
    // holds and agrees first.
    if (!prompts->question(
            parent, u"Confirm School Restore"_s,
            summary.value() +
                u"\n\nRestoring this backup will replace the school records currently open on this "
                "computer.\nAn automatic safety backup of the current database will be saved "
                "first.\n\nProceed?"_s))
        return false;
    QString password;
    if (!askBackupPassword(parent, u"Backup Password"_s,
                           u"Enter the password used when this backup was created (leave blank if none was "
                           "set):"_s,
                           &password))
        return false;
    QString error;
    QString safety;
    // The work captures path, password, error and safety by reference, so they must outlive it,
    // and the runner may return only when the work has ended.
    const bool restored =
        runShowingProgress(parent, u"Restoring School Backup"_s, restoringLabel(), [&](const LongWork *work) {
            return DatabaseManager::instance()->restoreEncryptedBackup(path, password, &error, &safety, work);
        });
    if (!restored) {
        prompts->critical(parent, u"Restore Failed"_s, error);
        return false;
    }
    // The gateways hold their settings in memory; without this they would show, and the next
    // save would store, the replaced file's settings over the restored ones.
    CommunicationGatewayManager::instance()->loadConfig();
    // An empty std::function would throw when called, hence the test. It runs before the message
    // box, so the caller has caught up with the new records by the time the person reads the
    // result.
    if (afterRestore) afterRestore();
    prompts->information(parent, u"Restore Complete"_s,
                         u"Successfully restored school records from:\n%1"_s.arg(path) +
                             restoreSafetyNote(safety));
    return true;
}

} // namespace quellora
