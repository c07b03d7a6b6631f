#include "core/backup/BackupSteps.h"
#include "core/backup/BackupTarget.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/security/Vault.h"
#include "core/util/Clock.h"
#include "core/util/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quellora {

namespace {

const QLatin1String kFullBackup("FULL_BACKUP");
const QLatin1String kPeriodClose("PERIOD_CLOSE_DELTA");
const QByteArray kSqliteMagic("SQLite format 3");
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
const QLatin1String kNotAnImage("Decrypted payload is not a valid Quellora data vault.");

BackupStepHook &stepHook() {
    static BackupStepHook hook;
    return hook;
}

bool fail(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}

// Snapshots and images are made in a folder of their own beside the file they come from or
// replace: nobody else can read or plant anything there, and the final rename stays on one
// file system, where it is atomic. Removed with what it holds when the operation ends.
std::unique_ptr<QTemporaryDir> privateFolderBeside(const QString &file, QString *error) {
    auto folder = std::make_unique<QTemporaryDir>(QFileInfo(file).absolutePath() +
                                                  QStringLiteral("/.quellora-work-XXXXXX"));
    if (!folder->isValid()) {
        fail(error, folder->errorString());
        return nullptr;
    }
    QFile::setPermissions(folder->path(), kOwnerOnly | QFile::ExeOwner);
    return folder;
}

bool beginsWithSqliteImage(const QString &path) {
    QFile file;
    return openRegularFile(file, path) == RegularFileOpen::Opened &&
           file.read(kSqliteMagic.size()) == kSqliteMagic;
}

// A rename is durable only once its folder is on the disk too.
void syncFolderOf(const QString &path) {
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool isPartOfDatabase(const QString &target, const QString &database) {
    struct stat wanted {};
    if (database.isEmpty() || ::stat(QFile::encodeName(target).constData(), &wanted) != 0) return false;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        struct stat part {};
        if (::stat(QFile::encodeName(database + QLatin1String(suffix)).constData(), &part) == 0 &&
            part.st_dev == wanted.st_dev && part.st_ino == wanted.st_ino)
            return true;
    }
    return false;
}

// What restore and sandbox refuse before anything is decrypted.
bool isPeriodClosePackage(const QString &path) {
    const VaultHeader header = readBackupHeader(path);
    return header.valid && header.package_kind == kPeriodClose;
}

// The header of a full backup of the open database, read from its settings.
VaultHeader fullBackupHeader(const DatabaseManager &dbm) {
    VaultHeader header;
    header.package_kind = kFullBackup;
    header.school_name = dbm.getSetting(QStringLiteral("school_name"), QStringLiteral("Your School"));
    header.campus_name = dbm.campusName();
    header.academic_year =
        dbm.getSetting(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year()));
    header.current_term = dbm.getSetting(QStringLiteral("current_term"), QStringLiteral("Term 1"));
    header.student_count = dbm.countActiveStudents();
    header.created_at = Clock::currentDateTime().toString(Qt::ISODate);
    header.app_version = QStringLiteral("1.0.0");
    return header;
}

} // namespace

bool refuseSchoolFileAsTarget(const QString &target, const QString &openPath, const QString &primaryPath,
                              QString *error) {
    if (!isPartOfDatabase(target, openPath) && !isPartOfDatabase(target, primaryPath)) return false;
    fail(error, QStringLiteral("A backup or package cannot be saved over the school database itself. Choose "
                               "another file name."));
    return true;
}

void setBackupStepHook(BackupStepHook hook) {
    stepHook() = std::move(hook);
}

void reachBackupStep(const char *step) {
    if (stepHook()) stepHook()(step);
}

bool DatabaseManager::createEncryptedBackup(const QString &targetPath, const QString &password,
                                            QString *error) {
    if (refuseSchoolFileAsTarget(targetPath, m_databasePath, m_primaryDatabasePath, error)) return false;
    QString why;
    const auto workspace = privateFolderBeside(m_databasePath, &why);
    if (!workspace) return fail(error, why);
    const QString snapshot = workspace->filePath(QStringLiteral("snapshot.sqlite3"));
    // A consistent copy of the live file, its WAL included, without closing it. The path is
    // bound, so no folder name can change the statement.
    SqlQuery vacuum(database(), QStringLiteral("VACUUM INTO ?"));
    vacuum.add(snapshot);
    if (!vacuum.exec(&why)) return fail(error, why);
    QFile::setPermissions(snapshot, kOwnerOnly);
    if (!QFileInfo(snapshot).isFile()) return fail(error, QStringLiteral("Failed to read snapshot image."));
    reachBackupStep("snapshot-written");

    // The record of the backup is written with it: the write lock is taken first, so a file
    // another program holds locked fails the backup before an earlier one is replaced.
    TransactionGuard transaction(database());
    if (!transaction.isOpen()) return fail(error, transaction.openError());
    const VaultHeader header = fullBackupHeader(*this);
    if (!encryptFileToVault(snapshot, header, targetPath, password, error)) {
        if (error && *error == QLatin1String("Cannot read input snapshot file."))
            *error = QStringLiteral("Failed to read snapshot image.");
        return false;
    }
    reachBackupStep("vault-written");

    SettingsStore store = settings();
    if (!store.setValue(QStringLiteral("last_backup_at"), header.created_at, error) ||
        !store.setValue(QStringLiteral("last_backup_path"), targetPath, error))
        return false;
    if (!logAudit(
            QStringLiteral("DB_BACKUP"),
            QStringLiteral("Created encrypted school backup: %1").arg(QFileInfo(targetPath).fileName())))
        return fail(error, QStringLiteral("The backup was written, but its audit entry could not be."));
    return transaction.commit(error);
}

bool DatabaseManager::createPasswordlessBackup(const QString &targetPath, QString *error) {
    return createEncryptedBackup(targetPath, QString(), error);
}

bool DatabaseManager::restoreEncryptedBackup(const QString &backupPath, QString *error) {
    return restoreEncryptedBackup(backupPath, QString(), error);
}

bool DatabaseManager::restoreEncryptedBackup(const QString &backupPath, const QString &password,
                                             QString *error) {
    const QFileInfo backup(backupPath);
    if (!backup.isFile() || backup.size() < 64)
        return fail(error, QStringLiteral("Selected backup file does not exist or is invalid."));
    if (!isEncryptedVaultFile(backupPath))
        return fail(error,
                    QStringLiteral("Only encrypted Tavori Code Quellora (.qlabackup) files can be imported "
                                   "into Quellora."));
    if (isPeriodClosePackage(backupPath))
        return fail(
            error, QStringLiteral("This file is an offline Period-Closing Package (.qlaclose). Use 'Import & "
                                  "Apply Period-Closing Package' so live student payments and admissions "
                                  "are preserved."));

    const QString live = m_databasePath;
    const QString writeFailed = QStringLiteral("Failed to write restored database into active location.");
    QString why;
    const auto workspace = privateFolderBeside(live, &why);
    if (!workspace) return fail(error, writeFailed);
    // The whole new image is written and authenticated beside the live file before anything
    // happens to it.
    const QString image = workspace->filePath(QStringLiteral("restored.sqlite3"));
    bool outputFailed = false;
    if (!decryptVaultToFile(backupPath, image, password, error, &outputFailed))
        return outputFailed ? fail(error, writeFailed) : false;
    if (!beginsWithSqliteImage(image)) return fail(error, kNotAnImage);
    reachBackupStep("image-ready");

    const auto backIntoWal = [this] {
        SqlQuery wal(database(), QStringLiteral("PRAGMA journal_mode = WAL"));
        if (wal.exec()) wal.next();
    };
    // Out of WAL mode first: SQLite moves every committed page into the main file and removes
    // the log, and refuses while another connection is open. So no log of the old database
    // can be laid over the new one, and a crash from here on finds the old file whole.
    const QString mode = [this, &why] {
        SqlQuery journal(database(), QStringLiteral("PRAGMA journal_mode = DELETE"));
        return journal.exec(&why) && journal.next() ? journal.text("journal_mode") : QString();
    }();
    if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        backIntoWal();
        return fail(error,
                    QStringLiteral("The school database is in use elsewhere, so nothing was restored. %1")
                        .arg(why)
                        .trimmed());
    }
    reachBackupStep("journal-left");
    // With the log folded in and no other connection open, the live file is the whole database
    // and its own consistent snapshot: the safety backup is one pass over it, where a backup of
    // a file in use needs a VACUUM and a pass. Without it nothing is replaced.
    const QString safety =
        QFileInfo(live).absolutePath() + QStringLiteral("/auto_prerestore_safety.qlabackup");
    if (!encryptFileToVault(live, fullBackupHeader(*this), safety, QString(), &why)) {
        backIntoWal();
        return fail(error, QStringLiteral("The pre-restore safety backup could not be written, so nothing "
                                          "was restored: %1")
                               .arg(why));
    }
    reachBackupStep("safety-written");
    closeDatabase();
    QFile::remove(live + QStringLiteral("-wal"));
    QFile::remove(live + QStringLiteral("-shm"));
    reachBackupStep("closed");

    // The old file stays reachable under a second name until the new one has opened, so an
    // image the program cannot open (damaged, or not a school database) is taken back out
    // again rather than left in the school's place with nothing open.
    const QString previous = workspace->filePath(QStringLiteral("previous.sqlite3"));
    if (::link(QFile::encodeName(live).constData(), QFile::encodeName(previous).constData()) != 0 &&
        !QFile::copy(live, previous)) {
        openDatabase(live);
        return fail(error, writeFailed);
    }
    if (::rename(QFile::encodeName(image).constData(), QFile::encodeName(live).constData()) != 0) {
        openDatabase(live);
        return fail(error, writeFailed);
    }
    syncFolderOf(live);
    reachBackupStep("renamed");

    ++m_openFileSwaps;
    if (!openDatabase(live)) {
        const QString openFailure = m_openError;
        // The old file left WAL mode before it was set aside, so a log the failed open left
        // behind belongs to the refused image and must not be laid over it.
        QFile::remove(live + QStringLiteral("-wal"));
        QFile::remove(live + QStringLiteral("-shm"));
        const bool putBack =
            ::rename(QFile::encodeName(previous).constData(), QFile::encodeName(live).constData()) == 0;
        if (putBack) syncFolderOf(live);
        if (putBack && openDatabase(live))
            return fail(error, QStringLiteral("The restored database could not be opened, so nothing was "
                                              "restored: %1")
                                   .arg(openFailure)
                                   .trimmed());
        return fail(error, QStringLiteral("The restored database could not be opened: %1 The school's data "
                                          "is in the pre-restore safety backup: %2")
                               .arg(openFailure, safety));
    }
    reloadSchoolPreferences();
    logAudit(QStringLiteral("DB_RESTORE"),
             QStringLiteral("Restored database snapshot from: %1").arg(backup.fileName()));
    return true;
}

bool DatabaseManager::openConsultantSandbox(const QString &backupPath, const QString &password,
                                            QString *label, QString *error) {
    if (!isEncryptedVaultFile(backupPath))
        return fail(error,
                    QStringLiteral(
                        "Only encrypted Quellora (.qlabackup) files can be opened in Consultant Sandbox."));
    if (isPeriodClosePackage(backupPath))
        return fail(
            error, QStringLiteral("A Period-Closing Package (.qlaclose) contains setup updates rather than a "
                                  "full database. Open a full .qlabackup file in Consultant Sandbox."));

    const QString primary = m_primaryDatabasePath.isEmpty() ? m_databasePath : m_primaryDatabasePath;
    const QString workspace = QFileInfo(primary).absolutePath() + QStringLiteral("/consultant_workspaces");
    QDir().mkpath(workspace);
    const QString sandbox =
        workspace + QStringLiteral("/sandbox_%1.sqlite3")
                        .arg(Clock::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd_HHmmsszzz")));
    bool outputFailed = false;
    // Appears under its name only once complete and authenticated.
    const auto refuse = [&](const QString &text) {
        QFile::remove(sandbox);
        // A workspace made for this attempt alone goes with it; one that holds sandboxes stays.
        QDir().rmdir(workspace);
        return text.isEmpty() ? false : fail(error, text);
    };
    if (!decryptVaultToFile(backupPath, sandbox, password, error, &outputFailed))
        return refuse(outputFailed ? QStringLiteral("Could not create isolated sandbox database file.")
                                   : QString());
    if (!beginsWithSqliteImage(sandbox)) return refuse(kNotAnImage);
    reachBackupStep("sandbox-written");

    if (m_primaryDatabasePath.isEmpty()) m_primaryDatabasePath = m_databasePath;
    // What was open comes back on a failure: from a sandbox, that sandbox, so the consultant
    // goes on in the file the page still names rather than in the school's own.
    const QString previous = m_databasePath;
    closeDatabase();
    ++m_openFileSwaps;
    if (!openDatabase(sandbox)) {
        openDatabase(previous);
        return fail(error, QStringLiteral("Failed to open isolated sandbox database."));
    }
    reachBackupStep("sandbox-opened");
    reloadSchoolPreferences();
    m_sandboxLabel = QStringLiteral("%1 (%2)").arg(
        getSetting(QStringLiteral("school_name"), QStringLiteral("Client School")),
        QFileInfo(backupPath).fileName());
    if (label) *label = m_sandboxLabel;
    return true;
}

} // namespace quellora
