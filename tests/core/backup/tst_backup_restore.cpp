#include "core/academics/AssessmentStore.h"
#include "core/backup/BackupCounts.h"
#include "core/backup/BackupSteps.h"
#include "core/backup/BackupTarget.h"
#include "core/backup/LongWork.h"
#include "core/backup/PeriodClose.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/DatabaseManager.h"
#include "core/database/Schema.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/FeeLedgerStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Vault.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Clock.h"
#include "core/util/DiskFaults.h"
#include "core/util/References.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/LimitedWrite.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/VaultTexts.h"
#include "support/WriteObstacle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quellora;
using namespace Qt::StringLiterals;
using namespace quellora::test;

namespace {

const QString kInvalidFile = QStringLiteral("Selected backup file does not exist or is invalid.");
const QString kRestoreForeign =
    QStringLiteral("Only encrypted Tavori Code Quellora (.qlabackup) files can be imported into Quellora.");
const QString kSandboxForeign =
    QStringLiteral("Only encrypted Quellora (.qlabackup) files can be opened in Consultant Sandbox.");
const QString kRestorePackage = QStringLiteral("This file is an offline Period-Closing Package (.qlaclose). "
                                               "Use 'Import & Apply Period-Closing Package' so "
                                               "live student payments and admissions are preserved.");
const QString kSandboxPackage = QStringLiteral(
    "A Period-Closing Package (.qlaclose) contains setup updates rather than a full database. Open "
    "a full .qlabackup file in Consultant Sandbox.");
const QString kNotAnImage = QStringLiteral("Decrypted payload is not a valid Quellora data vault.");
// A trigger no version of the program makes, which a desk's next payment would run.
const QString kMarksWipedAtAPayment = QStringLiteral(
    "CREATE TRIGGER wipe_marks AFTER INSERT ON fee_transactions BEGIN DELETE FROM assessments; END;");
const QString kUnrecorded =
    QStringLiteral("The backup could not be recorded in the school's database (is the "
                   "disk full?), so no backup was saved.");

QByteArray fileHash(const QString &path) {
    return QCryptographicHash::hash(readFileBytes(path), QCryptographicHash::Sha256);
}

// The live file and its log, byte for byte: what "untouched" is compared by.
QByteArray liveHash(const QString &path) {
    return fileHash(path) + fileHash(path + QStringLiteral("-wal"));
}

// What the sqlite3 program reads from a file: the check, then the rows asked for.
QString sqliteCli(const QString &path, const QString &sql) {
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, sql});
    if (!cli.waitForFinished(30000)) return QStringLiteral("<sqlite3 did not finish>");
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

const QString kSchoolRows =
    QStringLiteral("SELECT key, value FROM school_settings WHERE key NOT LIKE 'last_backup%' ORDER BY key;");

// The school's current year and term, in that order.
const QString kSessionRows = QStringLiteral("SELECT group_concat(value, ' ') FROM (SELECT value FROM "
                                            "school_settings WHERE key IN ('academic_year', 'current_term') "
                                            "ORDER BY key);");

bool setMarker(const QString &value) {
    return DatabaseManager::instance()->setSetting(QStringLiteral("marker"), value);
}

// A backup written to path of the school as it stands, its marker set to "in the backup" first.
bool backUpMarked(const QString &path) {
    return setMarker(QStringLiteral("in the backup")) &&
           DatabaseManager::instance()->createPasswordlessBackup(path);
}

// The school's head, signed in at the desk: restoring replaces every account, so it is theirs.
void headAtTheDesk() {
    UserRecord head;
    head.username = QStringLiteral("head");
    head.fullName = QStringLiteral("Head Teacher");
    head.role = QStringLiteral("Principal");
    DatabaseManager::instance()->setCurrentUser(head);
}

bool addAccount() {
    headAtTheDesk();
    return addFixtureAccount(DatabaseManager::instance()->database());
}

// A scratch school with its account.
class School : public ScratchDatabase {
public:
    School() : m_account(ScratchDatabase::ok() && addAccount()) {}
    bool ok() const { return m_account; }

private:
    bool m_account;
};

// The term the fixtures' closings and packages move the school on to.
PeriodCloseOptions nextTerm() {
    PeriodCloseOptions options;
    options.target_year = QStringLiteral("2027");
    options.target_term = QStringLiteral("Term 1");
    return options;
}

bool exportNextTerm(const QString &package) {
    return DatabaseManager::instance()->exportPeriodClosingPackage(package, nextTerm(), QString());
}

// What the program does as it starts on a school: it opens it, then sweeps what killed work
// left beside it, in the workspace, at the last backup and in every folder a write noted.
bool startAgain(const QString &school) {
    auto *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(school)) return false;
    removeLeftoverWorkFolders(school);
    removeInterruptedWrites(school, dbm->getSetting(QStringLiteral("last_backup_path")).value(),
                            dbm->isSandboxOpen());
    return true;
}

// A full backup, authenticated, of an image that begins as a database does and is not one.
const QByteArray kUnopenableImage = QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'j');

bool writeFullBackupOf(const QByteArray &image, const QString &path, const QString &password) {
    VaultHeader header;
    header.package_kind = QStringLiteral("FULL_BACKUP");
    return writeEncryptedVault(image, header, path, password);
}

QString entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u',');
}

// A database file of the statements given, made outside the program.
bool makeDatabaseFile(const QString &path, const QStringList &statements) {
    const QString name = QStringLiteral("made_") + QFileInfo(path).fileName();
    bool made = false;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(path);
        made = other.open();
        for (const QString &statement : statements)
            made = made && QSqlQuery(other).exec(statement);
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    return made;
}

// The work folders a backup or restore made beside the school file and did not remove.
QStringList workFolders(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral(".quellora-work-*")}, QDir::Dirs | QDir::Hidden);
}

// The restores' dated safety copies in a folder, oldest first.
QStringList safetyCopies(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("auto_prerestore_safety_*.qlabackup")}, QDir::Files);
}

// The marker of the school a passwordless copy holds, read from its image.
QString markerInCopy(const QString &copy) {
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("copy.sqlite3"));
    QString error;
    if (!decryptVaultToFile(copy, image, QString(), &error)) return error;
    return sqliteCli(image, QStringLiteral("SELECT value FROM school_settings WHERE key = 'marker';"));
}

int entryCount(const QString &action) {
    return scalar(DatabaseManager::instance()->database(),
                  QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = '%1'").arg(action))
        .toInt();
}

// Child mode: a backup of the school beside the target, written under the caller's limit.
bool backupBesideTarget(const QString &target, QString *message) {
    auto *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(QFileInfo(target).absolutePath() + QStringLiteral("/../db/school.sqlite3"))) {
        *message = QStringLiteral("open failed");
        return true; // counts as a claimed success: the test must not pass on a broken fixture
    }
    return dbm->createPasswordlessBackup(target, message);
}

// Child mode for the crash test: runs the operation on the school in folder and dies by
// SIGKILL once the named step is done. Exit code 2: the step was never reached.
int runUntilKilled(const QString &operation, const QString &step, const QString &folder) {
    auto *dbm = DatabaseManager::instance();
    const QString school = folder + QStringLiteral("/school.sqlite3");
    if (!dbm->openDatabase(school)) return 3;
    headAtTheDesk();
    noteWriteFoldersIn(writeFolderRecordOf(school));
    // A committed row that lives only in the log when the process dies.
    exec(dbm->database(), QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    if (!dbm->setSetting(QStringLiteral("wal_row"), QStringLiteral("kept"))) return 3;
    const QString backup = folder + QStringLiteral("/new.qlabackup");
    if ((operation == QLatin1String("leave") || operation == QLatin1String("restore-in-sandbox")) &&
        !dbm->openConsultantSandbox(backup, QString()))
        return 3;
    const QByteArray wanted = step.toUtf8();
    setBackupStepHook([wanted](const char *reached) {
        if (wanted == reached) ::kill(::getpid(), SIGKILL);
    });
    if (operation == QLatin1String("backup"))
        dbm->createPasswordlessBackup(folder + QStringLiteral("/target.qlabackup"));
    else if (operation == QLatin1String("backup-away"))
        dbm->createPasswordlessBackup(folder + QStringLiteral("/backups/target.qlabackup"));
    else if (operation == QLatin1String("backup-elsewhere"))
        dbm->createPasswordlessBackup(folder + QStringLiteral("/elsewhere/target.qlabackup"));
    else if (operation == QLatin1String("export-elsewhere"))
        exportNextTerm(folder + QStringLiteral("/elsewhere/next.qlaclose"));
    else if (operation == QLatin1String("apply"))
        dbm->applyPeriodClosingPackage(folder + QStringLiteral("/next.qlaclose"), QString());
    else if (operation == QLatin1String("restore") || operation == QLatin1String("restore-in-sandbox"))
        dbm->restoreEncryptedBackup(backup);
    else if (operation == QLatin1String("sandbox"))
        dbm->openConsultantSandbox(backup, QString());
    else if (operation == QLatin1String("leave"))
        dbm->reopenDatabase();
    else if (operation == QLatin1String("close") || operation == QLatin1String("close-elsewhere")) {
        PeriodCloseOptions options = nextTerm();
        options.pre_close_backup_path =
            folder + (operation == QLatin1String("close") ? QStringLiteral("/pre-close.qlabackup")
                                                          : QStringLiteral("/elsewhere/pre-close.qlabackup"));
        dbm->closeAcademicPeriod(options);
    }
    return 2;
}

// The environment of a child process whose flush (fsync) of any file with pathPart in its path
// (as the system names an open file: canonical), or of exactly that path when whole, meets a
// device that refuses it ("fail") or kills the process there ("kill"), through the library built
// beside this program.
QProcessEnvironment flushTrouble(const QString &pathPart, const QString &action, bool whole = false) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/fsync_preload.so"));
    environment.insert(QStringLiteral("QUELLORA_TEST_FSYNC_PATH"), pathPart);
    environment.insert(QStringLiteral("QUELLORA_TEST_FSYNC"), action);
    if (whole) environment.insert(QStringLiteral("QUELLORA_TEST_FSYNC_WHOLE"), QStringLiteral("1"));
    // A sanitizer runtime loaded as a library of its own would otherwise refuse to come second.
    QStringList asan = {QStringLiteral("verify_asan_link_order=0")};
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        asan.prepend(environment.value(QStringLiteral("ASAN_OPTIONS")));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan.join(u':'));
    return environment;
}

// Runs operation on the school in folder in a child process that dies by SIGKILL at step or,
// dying given, at the flush of a file whose path below the folder holds it; what went otherwise
// than that death, empty when the child was killed.
QString runKilled(const QString &folder, const QString &operation, const QString &step,
                  const QString &dying = QString()) {
    QProcess child;
    if (!dying.isEmpty())
        child.setProcessEnvironment(
            flushTrouble(QFileInfo(folder).canonicalFilePath() + dying, QStringLiteral("kill")));
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--until-killed"), operation, step, folder});
    if (!child.waitForFinished(60000)) return QStringLiteral("the child did not finish");
    if (child.exitStatus() != QProcess::CrashExit)
        return QStringLiteral("the child was not killed but exited with %1").arg(child.exitCode());
    return QString();
}

// The files of a pattern in a folder that are files, not links.
QStringList filesLike(const QString &folder, const QString &pattern) {
    QStringList names;
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        if (!entry.isSymLink()) names << entry.fileName();
    return names;
}

// What interrupted work may leave in a folder: hidden entries (work folders, the atomic writer's
// temporaries) and sandbox copies; links aside.
QStringList leftovers(const QString &folder) {
    QStringList names;
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!entry.isSymLink() &&
            (entry.fileName().startsWith(u'.') || entry.fileName().startsWith(QLatin1String("sandbox_"))))
            names << entry.fileName();
    return names;
}

// An image of the open school that the program takes for a school's and then cannot open: every
// table and account, and a learners' table without the column the schema's indexes are built on.
QByteArray imageTheSchemaCannotBuildOn(const QString &folder) {
    const QString path = folder + QStringLiteral("/unbuildable.sqlite3");
    QSqlQuery vacuum(DatabaseManager::instance()->database());
    bool made = vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
    vacuum.addBindValue(path);
    made = made && vacuum.exec();
    {
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unbuildable"));
        other.setDatabaseName(path);
        made = made && other.open();
        QStringList statements;
        QSqlQuery indexes(other);
        made = made && indexes.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                   "tbl_name = 'students' AND sql LIKE '%grade_level%'"));
        while (made && indexes.next())
            statements << QStringLiteral("DROP INDEX %1").arg(indexes.value(0).toString());
        indexes.finish();
        statements << QStringLiteral("ALTER TABLE students DROP COLUMN grade_level");
        for (const QString &statement : std::as_const(statements))
            made = made && QSqlQuery(other).exec(statement);
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unbuildable"));
    const QByteArray image = made ? readFileBytes(path) : QByteArray();
    QFile::remove(path);
    return image;
}

// Counts the file-size calls SQLite's own file layer makes while it lives.
class FileSizeCalls {
public:
    FileSizeCalls() : m_vfs(sqlite3_vfs_find("unix")) {
        s_calls = 0;
        if (m_vfs) s_real = m_vfs->xGetSystemCall(m_vfs, "fstat");
        m_counting =
            s_real && m_vfs->xSetSystemCall(m_vfs, "fstat",
                                            reinterpret_cast<sqlite3_syscall_ptr>(&FileSizeCalls::counted)) ==
                          SQLITE_OK;
    }
    ~FileSizeCalls() {
        if (m_counting) m_vfs->xSetSystemCall(m_vfs, "fstat", s_real);
    }
    FileSizeCalls(const FileSizeCalls &) = delete;
    FileSizeCalls &operator=(const FileSizeCalls &) = delete;

    bool counting() const { return m_counting; }
    int calls() const { return s_calls; }

private:
    static int counted(int fd, struct stat *info) {
        ++s_calls;
        return reinterpret_cast<int (*)(int, struct stat *)>(s_real)(fd, info);
    }

    static inline std::atomic<int> s_calls{0};
    static inline sqlite3_syscall_ptr s_real = nullptr;
    sqlite3_vfs *m_vfs;
    bool m_counting = false;
};

// Backups written by earlier versions of the program (see earlier/README.md beside this test).
QString earlierBackup(const QString &name) {
    return QStringLiteral(QUELLORA_TESTS_DIR "/core/backup/earlier/") + name;
}

// Every row of every table of a school file, the traces of a restore itself (its entry, and the
// note of it the image carried) left out: what "every table equal" is compared by.
QStringList everyTableRow(const QSqlDatabase &db) {
    QStringList rows;
    const QStringList tables = queryRows(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY name"));
    for (const QString &table : tables) {
        QString filter;
        if (table == QLatin1String("audit_logs")) filter = QStringLiteral("WHERE action <> 'DB_RESTORE'");
        if (table == QLatin1String("school_settings"))
            filter = QStringLiteral("WHERE key <> 'pending_restore_entry'");
        for (const QString &row :
             queryRows(db, QStringLiteral("SELECT * FROM %1 %2 ORDER BY rowid").arg(table, filter)))
            rows << table + u'|' + row;
    }
    return rows;
}

// The school an earlier version's backup holds, as this program opens it: its image taken out and
// opened as any school file is, every row read, and closed again.
QStringList openedAsASchoolFile(const QString &backup, const QString &password, const QString &folder) {
    const QString image = folder + QStringLiteral("/as-opened.sqlite3");
    QString error;
    if (!decryptVaultToFile(backup, image, password, &error))
        return {QStringLiteral("<not opened> ") + error};
    auto *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(image)) return {QStringLiteral("<not opened> ") + dbm->openError()};
    const QStringList rows = everyTableRow(dbm->database());
    dbm->closeDatabase();
    return rows;
}

// The accounts of the earlier versions' school and the passwords their owners chose. Since
// 3e899747 no owner may choose a password holding their own username, so the school a935a216
// wrote holds others.
QList<std::pair<QString, QString>> earlierSchoolsAccounts(const QString &backup) {
    if (backup.contains(QLatin1String("/a935a216/")))
        return {{QStringLiteral("principal"), QStringLiteral("Kilima-Head-2026")},
                {QStringLiteral("kamau"), QStringLiteral("Hisabati-Daima-77")},
                {QStringLiteral("wanjiru"), QStringLiteral("Kiingereza-Bora-88")},
                {QStringLiteral("otieno"), QStringLiteral("Karo-Salama-99")}};
    return {{QStringLiteral("principal"), QStringLiteral("Kilima-Head-2026")},
            {QStringLiteral("kamau"), QStringLiteral("Kamau-Maths-77")},
            {QStringLiteral("wanjiru"), QStringLiteral("Wanjiru-Eng-88")},
            {QStringLiteral("otieno"), QStringLiteral("Otieno-Fees-99")}};
}

// The first of the accounts that does not sign in at the desk with its owner's own password, as
// its owner, with nothing more to choose, and why; empty when everyone does.
QString whoCannotSignIn(const QList<std::pair<QString, QString>> &owners) {
    for (const auto &[username, own] : owners) {
        UserRecord user;
        QString error;
        if (!DatabaseManager::instance()->verifyDeskUser(username, own, &user, &error))
            return username + u' ' + error;
        if (user.username != username) return username + u" signed in as "_s + user.username;
        if (user.mustChoosePassword) return username + u" must choose a password"_s;
    }
    return {};
}

// Every row of every table of a school file as it lies on the disk, before any program opens it
// as a school: by table, each row by its id, its columns as the file has them.
struct FileRows {
    QMap<QString, QStringList> columns;
    QMap<QString, QMap<qint64, QStringList>> rows;
};

QMap<qint64, QStringList> rowsById(const QSqlDatabase &db, const QString &table, const QStringList &columns) {
    QMap<qint64, QStringList> rows;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT rowid, \"%1\" FROM \"%2\"").arg(columns.join(u"\", \""_s), table)))
        return {{-1, {QStringLiteral("<unreadable> ") + table}}};
    while (query.next()) {
        QStringList values;
        for (int i = 1; i <= columns.size(); ++i)
            values << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
        rows.insert(query.value(0).toLongLong(), values);
    }
    return rows;
}

// Read from a copy through a connection of its own, so nothing of this program touches the file.
FileRows fileRows(const QString &path, const QString &folder) {
    FileRows found;
    const QString copy = folder + QStringLiteral("/as-written.sqlite3");
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) return found;
    const QString name = QStringLiteral("as-written");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(copy);
        if (db.open()) {
            for (const QString &table : queryRows(db, u"SELECT name FROM sqlite_master WHERE type = 'table' "
                                                      "AND name NOT LIKE 'sqlite_%'"_s)) {
                QStringList columns;
                for (const QString &column :
                     queryRows(db, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
                    columns << column;
                found.columns.insert(table, columns);
                found.rows.insert(table, rowsById(db, table, columns));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

// What a school file holds now against what its earlier version wrote: each row lost, each value
// of the earlier columns changed ("users #5 active: 1 → 0"), and how many rows each table gained.
QStringList changedSince(const FileRows &earlier, const QSqlDatabase &now) {
    QStringList changes;
    for (auto table = earlier.columns.cbegin(); table != earlier.columns.cend(); ++table) {
        const QMap<qint64, QStringList> before = earlier.rows.value(table.key());
        const QMap<qint64, QStringList> after = rowsById(now, table.key(), table.value());
        for (auto row = before.cbegin(); row != before.cend(); ++row) {
            if (!after.contains(row.key())) {
                changes << QStringLiteral("%1 #%2 lost").arg(table.key(), QString::number(row.key()));
                continue;
            }
            const QStringList &values = after[row.key()];
            for (qsizetype i = 0; i < table.value().size(); ++i)
                if (values.value(i) != row.value().value(i))
                    changes << QStringLiteral("%1 #%2 %3: %4 → %5")
                                   .arg(table.key(), QString::number(row.key()), table.value().at(i),
                                        row.value().value(i), values.value(i));
        }
        const qsizetype added =
            after.size() - before.size() +
            std::count_if(before.keyBegin(), before.keyEnd(), [&](qint64 id) { return !after.contains(id); });
        if (added > 0) changes << QStringLiteral("%1: %2 added").arg(table.key(), QString::number(added));
    }
    return changes;
}

// The demonstration school as the version at dc589d79 wrote its file, kept compressed as
// qCompress keeps bytes, and its backup (see earlier/README.md).
QString earlierDemonstrationFile(const QString &folder) {
    const QString path = folder + QStringLiteral("/quellora_standalone.sqlite3");
    QFile file(path);
    const QByteArray bytes = qUncompress(readFileBytes(earlierBackup(u"dc589d79/school.sqlite3.qz"_s)));
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

// A ledger longer than the keying of an earlier version's file takes at a time: its payments
// written as a tool writes them, with no key (or, when stale, with keys of another folding),
// and as many marks without theirs, of a few hundred learners.
constexpr int kLongLedger = 25001;
constexpr int kLearners = 500;

bool writeLongUnkeyedLedger(const QSqlDatabase &db, bool stale) {
    return exec(db,
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT %1) "
                               "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, "
                               "grade_level, stream, pathway, boarding_status, guardian_name, "
                               "guardian_phone, guardian_email, created_at) SELECT i, 'ADM-' || i, "
                               "'Learner ' || i, 'F', '2014-01-01', '', 'Grade 5', 'East', '', 'Day', '', "
                               "'', '', '2026-01-01' FROM n")
                    .arg(kLearners)) &&
           exec(db, QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT %1) "
                        "INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                        "payment_method, reference_code, amount, term, academic_year, tx_date, "
                        "recorded_by, reference_key) SELECT 'RCT-' || i, 1 + i % %3, 'PAYMENT', 'Tuition', "
                        "'M-Pesa', 'qx ' || i || '-Ke', 1500, 'Term 1', '2026', '2026-02-01', "
                        "'bursar', %2 FROM n")
                        .arg(kLongLedger)
                        .arg(stale ? QStringLiteral("'stale'") : QStringLiteral("NULL"))
                        .arg(kLearners)) &&
           (!stale || exec(db, QStringLiteral("UPDATE school_settings SET value = '0' WHERE key = "
                                              "'reference_keys_folded_as'"))) &&
           // As many marks, each of a sitting of its own, under a subject SQL does not fold as the
           // program does: left for the next open to key.
           exec(db, QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT %1) "
                        "INSERT INTO assessments (student_id, curriculum_id, subject, term, "
                        "academic_year, exam_type, score, rubric_level, points, points_real, "
                        "competency_summary, teacher_remarks, assessed_at) SELECT 1 + i % %2, 'kenyan_cbc', "
                        "'Français', 'Term 1', '2026', 'Quiz ' || i, 60, 'ME1', 6, 6.0, '', '', "
                        "'2026-03-01' FROM n")
                        .arg(kLongLedger)
                        .arg(kLearners)) &&
           // Statistics of the ledger as it stands, every row's key alike: once keyed, they read
           // as if every row still lacked its key.
           exec(db, QStringLiteral("ANALYZE"));
}

// The bytes the connection's page cache holds: the pages it has read.
int cachedBytes(const QSqlDatabase &db) {
    int used = 0, highest = 0;
    sqlite3_db_status(sqliteConnection(db), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return used;
}

// The payments of a file whose key is not their reference's as this version keys it, the first
// named, or the marks without a key; empty when every one is keyed so and nothing is lost.
QString ledgerKeyedOtherwise(const QSqlDatabase &db) {
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("SELECT receipt_no, reference_code, reference_key FROM fee_transactions")))
        return rows.lastError().text();
    int read = 0, otherwise = 0;
    QString first;
    while (rows.next()) {
        ++read;
        const QString code = rows.value(1).toString();
        if (!rows.value(2).isNull() && rows.value(2).toString() == referenceKey(code)) continue;
        if (otherwise++ == 0)
            first =
                QStringLiteral("%1 (%2) keyed %3")
                    .arg(rows.value(0).toString(), code,
                         rows.value(2).isNull() ? QStringLiteral("not at all") : rows.value(2).toString());
    }
    if (read != kLongLedger) return QStringLiteral("%1 payments of %2").arg(read).arg(kLongLedger);
    const int marks = scalar(db, QStringLiteral("SELECT COUNT(*) FROM assessments")).toInt();
    const int unkeyedMarks =
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM assessments WHERE sitting_key IS "
                                  "NULL OR sitting_key = ''"))
            .toInt();
    if (marks != kLongLedger || unkeyedMarks != 0)
        return QStringLiteral("%1 marks of %2, %3 without a key")
            .arg(marks)
            .arg(kLongLedger)
            .arg(unkeyedMarks);
    if (otherwise == 0) return {};
    return QStringLiteral("%1 payments keyed otherwise, the first %2").arg(otherwise).arg(first);
}

} // namespace

class BackupRestoreTest : public QObject {
    Q_OBJECT

private:
    DatabaseManager *dbm() const { return DatabaseManager::instance(); }

    void leaveSandboxState() { dbm()->setSandboxState(QString(), QString()); }

    // Five rows changed with no activity entry: three fee lines and two report-term texts.
    void makeFiveChanges() {
        QString error;
        for (const QString &votehead :
             {QStringLiteral("Tuition"), QStringLiteral("Boarding"), QStringLiteral("Lunch")}) {
            FeeStructureRecord line;
            line.grade_level = QStringLiteral("Grade 7 (JSS)");
            line.term = QStringLiteral("Term 2");
            line.academic_year = QStringLiteral("2026");
            line.votehead = votehead;
            line.amount = Money::fromCents(1500000);
            QVERIFY2(dbm()->addFeeStructure(line, &error), qPrintable(error));
        }
        QVERIFY(dbm()->setSetting(QStringLiteral("report_next_term_opens"), QStringLiteral("2026-05-04")));
        QVERIFY(dbm()->setSetting(QStringLiteral("report_closing_date"), QStringLiteral("2026-04-10")));
    }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        setVaultKeyIterations(1000);
    }

    void cleanup() {
        setBackupStepHook({});
        setDiskFault(DiskFault::None);
        Clock::unpin();
        dbm()->closeDatabase();
        leaveSandboxState();
        dbm()->setCurrentUser(UserRecord());
    }

    // Folder names that would break a statement built by pasting the path in.
    void roundTrip_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("password");
        QTest::newRow("quote") << "O'Brien's backups"
                               << "pw";
        QTest::newRow("spaces, password of spaces") << "school backups 2026"
                                                    << "   ";
        QTest::newRow("non-ASCII") << QString::fromUtf8("sauvegardes école — Ñandú") << "pässwörd";
    }

    void roundTrip() {
        QFETCH(QString, folder);
        QFETCH(QString, password);
        School school;
        QVERIFY(school.ok());
        QVERIFY(dbm()->setSetting(QStringLiteral("school_name"), QStringLiteral("Jua Kali Academy")));
        QVERIFY(setMarker(QStringLiteral("before")));
        const QString before = sqliteCli(school.path(), kSchoolRows);
        QVERIFY(before.contains(QStringLiteral("marker|before")));

        QVERIFY(QDir(school.folder()).mkpath(folder));
        const QString target = school.folder() + u'/' + folder + QStringLiteral("/term1.qlabackup");
        QString error;
        QVERIFY2(dbm()->createEncryptedBackup(target, password, &error), qPrintable(error));
        QCOMPARE(fileMode(target), 0600);
        QCOMPARE(storedSetting(QStringLiteral("last_backup_path")), target);
        // The snapshot runs with a small page cache; the connection has its own back after it.
        QCOMPARE(scalar(school.db(), QStringLiteral("PRAGMA cache_size")).toInt(),
                 -DatabaseManager::kPageCacheKiB);
        const VaultHeader header = readBackupHeader(target).value();
        QVERIFY(header.valid);
        QCOMPARE(header.package_kind, QStringLiteral("FULL_BACKUP"));
        QCOMPARE(header.school_name, QStringLiteral("Jua Kali Academy"));
        QCOMPARE(header.campus_name, QStringLiteral("Main Campus"));
        QCOMPARE(header.current_term, QStringLiteral("Term 1"));
        QCOMPARE(header.app_version, QStringLiteral("1.0.0"));
        QCOMPARE(header.created_at, storedSetting(QStringLiteral("last_backup_at")));
        QCOMPARE(header.password_protected, !password.trimmed().isEmpty());
        // No snapshot or work folder is left behind.
        QCOMPARE(entries(school.folder()),
                 QStringLiteral("%1,school.sqlite3,school.sqlite3-shm,school.sqlite3-wal").arg(folder));

        QVERIFY(setMarker(QStringLiteral("after")));
        const quint64 swaps = dbm()->openFileSwaps();
        QString safety;
        QVERIFY2(dbm()->restoreEncryptedBackup(target, password, &error, &safety), qPrintable(error));
        QCOMPARE(dbm()->openFileSwaps(), swaps + 1);
        QCOMPARE(dbm()->databasePath(), school.path());
        QCOMPARE(sqliteCli(school.path(), QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QCOMPARE(sqliteCli(school.path(), kSchoolRows), before);
        QCOMPARE(fileMode(school.path()), 0600);
        QCOMPARE(
            queryRows(school.db(), QStringLiteral("SELECT action FROM audit_logs ORDER BY id DESC LIMIT 1")),
            QStringList{QStringLiteral("DB_RESTORE")});

        // The safety backup holds the state just before the restore and opens without a password.
        QCOMPARE(safetyCopies(school.folder()), QStringList{QFileInfo(safety).fileName()});
        QCOMPARE(QFileInfo(safety).absolutePath(), school.folder());
        QCOMPARE(fileMode(safety), 0600);
        const QString reopened = school.folder() + QStringLiteral("/safety.sqlite3");
        QVERIFY2(decryptVaultToFile(safety, reopened, QString(), &error), qPrintable(error));
        QVERIFY(sqliteCli(reopened, kSchoolRows).contains(QStringLiteral("marker|after")));
    }

    // Every refusal leaves the live file as it was, byte for byte, and the same file open.
    void refusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("restoreError");
        QTest::addColumn<QString>("sandboxError");

        QTemporaryDir dir;
        School source;
        const QString good = dir.filePath(QStringLiteral("good.qlabackup"));
        QVERIFY(dbm()->setSetting(QStringLiteral("school_name"), QStringLiteral("Kilima School")));
        QVERIFY(dbm()->createEncryptedBackup(good, QStringLiteral("pw")));
        const QByteArray vault = readFileBytes(good);
        const int header = int(qFromBigEndian<quint32>(vault.constData() + 8));
        const int salt = 12 + header, iv = salt + 16, tag = iv + 12, body = tag + 16;
        const auto cut = [&](int length) { return vault.left(length); };
        const auto flipped = [&](int at) {
            QByteArray bytes = vault;
            bytes[at] = char(bytes[at] ^ 0x01);
            return bytes;
        };
        const auto written = [&](const QByteArray &payload, const QString &kind) {
            VaultHeader h;
            h.package_kind = kind;
            const QString path = dir.filePath(QStringLiteral("made.qlabackup"));
            return writeEncryptedVault(payload, h, path, QStringLiteral("pw")) ? readFileBytes(path)
                                                                               : QByteArray();
        };
        const QByteArray prefix = vault.left(8);
        QByteArray notObject = prefix + QByteArray::fromHex("00000003") + "[1]" + QByteArray(200, 'x');

        QTest::newRow("cut in the magic") << cut(5) << "pw" << kInvalidFile << kSandboxForeign;
        QTest::newRow("cut in the header length") << cut(10) << "pw" << kInvalidFile << kNotAVault;
        QTest::newRow("cut in the header") << cut(12 + header / 2) << "pw" << kBadHeader << kBadHeader;
        QTest::newRow("cut in the salt") << cut(salt + 8) << "pw" << kBadHeader << kBadHeader;
        QTest::newRow("cut in the IV") << cut(iv + 6) << "pw" << kBadHeader << kBadHeader;
        QTest::newRow("cut in the tag") << cut(tag + 8) << "pw" << kBadHeader << kBadHeader;
        QTest::newRow("cut in the ciphertext")
            << cut(vault.size() - 100) << "pw" << kUnlockFailed << kUnlockFailed;
        QTest::newRow("header byte flipped")
            << flipped(int(vault.indexOf("Kilima"))) << "pw" << kUnlockFailed << kUnlockFailed;
        QTest::newRow("ciphertext byte flipped")
            << flipped(body + 500) << "pw" << kUnlockFailed << kUnlockFailed;
        QTest::newRow("header length 0xFFFFFFFF")
            << prefix + QByteArray::fromHex("FFFFFFFF") + vault.mid(12) << "pw" << kBadHeader << kBadHeader;
        QTest::newRow("header not an object") << notObject << "pw" << kUnlockFailed << kUnlockFailed;
        QTest::newRow("63 bytes") << cut(63) << "pw" << kInvalidFile << kBadHeader;
        QTest::newRow("legacy 52 bytes")
            << QByteArray("QLABK1\0\0", 8) + QByteArray(44, 'L') << "pw" << kInvalidFile << kLegacyFailed;
        QTest::newRow("payload not a database")
            << written(QByteArray(4096, 'n'), QString()) << "pw" << kNotAnImage << kNotAnImage;
        QTest::newRow("wrong password") << vault << "not pw" << kUnlockFailed << kUnlockFailed;
        QTest::newRow("period-closing package, wrong password")
            << written(QByteArray(4096, 'n'), QStringLiteral("PERIOD_CLOSE_DELTA")) << "wrong"
            << kRestorePackage << kSandboxPackage;
    }

    void refusals() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, password);
        QFETCH(QString, restoreError);
        QFETCH(QString, sandboxError);
        School school;
        QVERIFY(school.ok());
        QVERIFY(setMarker(QStringLiteral("live")));
        const QString file = school.folder() + QStringLiteral("/given.qlabackup");
        QVERIFY(writeFileBytes(file, bytes));
        const QByteArray live = liveHash(school.path());
        const QString folder = entries(school.folder());

        QString error;
        QVERIFY(!dbm()->restoreEncryptedBackup(file, password, &error));
        QCOMPARE(error, restoreError);
        QVERIFY(!dbm()->openConsultantSandbox(file, password, nullptr, &error));
        QCOMPARE(error, sandboxError);

        QCOMPARE(liveHash(school.path()), live);
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(dbm()->databasePath(), school.path());
        QVERIFY(!dbm()->isSandboxOpen());
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
    }

    // A backup or package that could not be read is refused with the sentence that names it,
    // never as a file that is no backup, and leaves the school as it was.
    void unreadFilesAreNotCalledForeign_data() { addUnreadableFileRows(); }

    void unreadFilesAreNotCalledForeign() {
        QFETCH(QString, kind);
        School school;
        QVERIFY(school.ok());
        QVERIFY(setMarker(QStringLiteral("live")));
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.qlabackup"));
        const QString package = dir.filePath(QStringLiteral("next.qlaclose"));
        QVERIFY(dbm()->createEncryptedBackup(good, QString()));
        QVERIFY(exportNextTerm(package));
        const QString backup =
            makeUnreadableFile(dir.path(), QStringLiteral("given.qlabackup"), kind, readFileBytes(good));
        const QString closing =
            makeUnreadableFile(dir.path(), QStringLiteral("given.qlaclose"), kind, readFileBytes(package));
        QVERIFY(!backup.isEmpty() && !closing.isEmpty());
        const QByteArray live = liveHash(school.path());
        const QString folder = entries(school.folder());

        QString error;
        QVERIFY(!dbm()->restoreEncryptedBackup(backup, QString(), &error));
        // The restore's first look, at the name alone, already refuses what is no file there.
        QCOMPARE(error, kind == QLatin1String("no read permission") ? unreadFileText(backup) : kInvalidFile);
        QVERIFY(!dbm()->openConsultantSandbox(backup, QString(), nullptr, &error));
        QCOMPARE(error, unreadFileText(backup));
        const Fetched<PeriodClosePreview> preview = dbm()->previewPeriodClosingPackage(closing, QString());
        QVERIFY(!preview.ok());
        QCOMPARE(preview.why(), unreadFileText(closing));
        QVERIFY(!dbm()->applyPeriodClosingPackage(closing, QString(), nullptr, &error));
        QCOMPARE(error, unreadFileText(closing));

        QCOMPARE(liveHash(school.path()), live);
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(dbm()->databasePath(), school.path());
        QVERIFY(!dbm()->isSandboxOpen());
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
    }

    // A backup that fails leaves the earlier backup at its path as it was and nothing else there.
    void failedBackupKeepsTheEarlierOne_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("disk full while the vault is written") << "limit";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("link to a file at the target") << "link";
        QTest::newRow("dangling link at the target") << "dangling";
    }

    void failedBackupKeepsTheEarlierOne() {
        QFETCH(QString, obstacle);
        QTemporaryDir dir;
        const QString backups = dir.filePath(QStringLiteral("backups"));
        const QString school = dir.filePath(QStringLiteral("db/school.sqlite3"));
        QVERIFY(QDir().mkpath(backups));
        const QString target = backups + QStringLiteral("/school.qlabackup");
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
        QVERIFY(writeFileBytes(elsewhere, "not to be touched"));
        qint64 snapshotSize = 0;
        {
            QVERIFY(dbm()->openDatabase(school));
            QVERIFY(setMarker(QStringLiteral("first")));
            QVERIFY(dbm()->createPasswordlessBackup(target));
            QVERIFY(exec(dbm()->database(), QStringLiteral("CREATE TABLE bulk (b BLOB)")));
            QVERIFY(exec(dbm()->database(), QStringLiteral("INSERT INTO bulk VALUES (randomblob(200000))")));
            const QString probe = dir.filePath(QStringLiteral("probe.sqlite3"));
            QSqlQuery vacuum(dbm()->database());
            QVERIFY(vacuum.prepare(QStringLiteral("VACUUM INTO ?")));
            vacuum.addBindValue(probe);
            QVERIFY(vacuum.exec());
            snapshotSize = QFileInfo(probe).size();
            QFile::remove(probe);
            dbm()->closeDatabase();
        }
        const QByteArray earlier = readFileBytes(target);

        LimitedWrite result;
        if (obstacle == QLatin1String("limit")) {
            // The snapshot fits under the limit, the vault around it does not.
            result = writeUnderFileSizeLimit(target, snapshotSize + 100);
        } else if (obstacle == QLatin1String("read-only")) {
            QVERIFY(QFile::setPermissions(backups, QFile::ReadOwner | QFile::ExeOwner));
            result = writeUnderFileSizeLimit(target, qint64(1) << 30, ChildRights::HeldToFileModes);
            QVERIFY(QFile::setPermissions(backups, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        } else {
            const QString pointed =
                obstacle == QLatin1String("link") ? elsewhere : dir.filePath(QStringLiteral("gone"));
            QVERIFY(QFile::rename(target, backups + QStringLiteral("/kept.qlabackup")));
            QVERIFY(QFile::link(pointed, target));
            result = writeUnderFileSizeLimit(target, qint64(1) << 30);
            QCOMPARE(QFileInfo(target).symLinkTarget(), pointed);
            QVERIFY(QFile::remove(target));
            QVERIFY(QFile::rename(backups + QStringLiteral("/kept.qlabackup"), target));
        }
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.message, kCannotWrite);
        QCOMPARE(readFileBytes(target), earlier);
        QCOMPARE(entries(backups), QStringLiteral("school.qlabackup"));
        QCOMPARE(readFileBytes(elsewhere), QByteArray("not to be touched"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
        // No snapshot is left beside the database either.
        QCOMPARE(entries(QFileInfo(school).absolutePath())
                     .remove(QStringLiteral(",school.sqlite3-shm"))
                     .remove(QStringLiteral(",school.sqlite3-wal")),
                 QStringLiteral("school.sqlite3"));
    }

    // A backup aimed at the open school file itself (chosen by mistake in the save dialog) would
    // put the vault in its place; it is refused and the school's file stays as it was.
    void backupOverTheSchoolItself_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("fromSandbox");
        QTest::newRow("the school's file") << "school.sqlite3" << false;
        QTest::newRow("its log") << "school.sqlite3-wal" << false;
        QTest::newRow("another spelling of it") << "./sub/../school.sqlite3" << false;
        QTest::newRow("the school's file, from a sandbox") << "school.sqlite3" << true;
    }

    void backupOverTheSchoolItself() {
        QFETCH(QString, target);
        QFETCH(bool, fromSandbox);
        School school;
        QVERIFY(school.ok());
        QVERIFY(setMarker(QStringLiteral("live")));
        QVERIFY(QDir(school.folder()).mkpath(QStringLiteral("sub")));
        if (fromSandbox) {
            const QString backup = school.folder() + QStringLiteral("/sub/b.qlabackup");
            QVERIFY(dbm()->createPasswordlessBackup(backup));
            QVERIFY(dbm()->openConsultantSandbox(backup, QString()));
        }
        const QByteArray live = liveHash(school.path());

        QString error;
        QVERIFY(!dbm()->createPasswordlessBackup(school.folder() + u'/' + target, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(liveHash(school.path()), live);
        QCOMPARE(sqliteCli(school.path(), QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
        QVERIFY(setMarker(QStringLiteral("still writable")));
    }

    // Leaving a sandbox counts every change it discards, whether or not an activity entry records
    // it: three fee lines and two report-term texts write none, and read as five. A setting saved
    // again unchanged, a write rolled back and what a backup saved from it records of itself
    // change nothing; an activity entry alone is one. The counting lives in the connection only:
    // the sandbox's file, and so every backup saved from it, holds none of it.
    void sandboxCountsEveryChange() {
        School school;
        QVERIFY(school.ok());
        UserRecord bursar;
        bursar.username = QStringLiteral("bursar");
        bursar.role = QStringLiteral("Principal");
        dbm()->setCurrentUser(bursar);
        QVERIFY(dbm()->setSetting(QStringLiteral("report_closing_date"), QStringLiteral("2026-04-03")));
        const QString backup = school.folder() + QStringLiteral("/client.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(backup));
        QVERIFY(dbm()->openConsultantSandbox(backup, QString()));
        QCOMPARE(dbm()->sandboxActivity().changes.value(), 0);

        QString error;
        makeFiveChanges();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(dbm()->sandboxActivity().changes.value(), 5);

        QVERIFY(dbm()->setSetting(QStringLiteral("report_closing_date"), QStringLiteral("2026-04-10")));
        {
            TransactionGuard dropped(dbm()->database());
            QVERIFY(dbm()->setSetting(QStringLiteral("report_circular_msg"), QStringLiteral("draft")));
        }
        QVERIFY(dbm()->createPasswordlessBackup(school.folder() + QStringLiteral("/updated.qlabackup")));
        SandboxActivity activity = dbm()->sandboxActivity();
        QCOMPARE(activity.changes.value(), 5);
        QCOMPARE(activity.backups, 1);
        QVERIFY(dbm()->logAudit(QStringLiteral("FEE_STRUCTURE_UPDATED"), QStringLiteral("Grade 7 tuition")));
        QCOMPARE(dbm()->sandboxActivity().changes.value(), 6);
        // A ledger row is one change, whatever the file settles from it (the learner's balance).
        QVERIFY(exec(
            dbm()->database(),
            QStringLiteral("INSERT INTO students (id, admission_no, full_name, grade_level, gender, dob, "
                           "nemis_upi, stream, pathway, boarding_status, guardian_name, guardian_phone, "
                           "guardian_email, created_at) VALUES (1, 'ADM-SANDBOX', 'Amina', 'Grade 7', "
                           "'F', '2014-01-01', '', 'East', '', 'Day', '', '', '', '2026-01-01')")));
        QVERIFY(
            exec(dbm()->database(),
                 QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                                "payment_method, reference_code, amount, term, academic_year, tx_date, "
                                "recorded_by) VALUES ('R-SANDBOX', 1, 'PAYMENT', 'Tuition', 'Cash', '', 100, "
                                "'Term 2', '2026', '2026-04-01', 'Bursar')")));
        QCOMPARE(scalar(dbm()->database(), QStringLiteral("SELECT balance_cents FROM learner_balances WHERE "
                                                          "student_id = 1"))
                     .toInt(),
                 -10000);
        QCOMPARE(dbm()->sandboxActivity().changes.value(), 8);
        QCOMPARE(sqliteCli(dbm()->databasePath(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE "
                                                                 "sql LIKE '%sandbox_changes%';")),
                 QStringLiteral("0"));

        QVERIFY2(dbm()->reopenDatabase(&error), qPrintable(error));
        QVERIFY(dbm()->openConsultantSandbox(backup, QString()));
        QCOMPARE(dbm()->sandboxActivity().changes.value(), 0);
        dbm()->setCurrentUser(UserRecord());
    }

    // A count of the sandbox's changes that cannot be read is a failure, never the activity log's
    // smaller count or a count that starts again from nothing: the five changes here write no
    // entry, and leaving would be asked with "0" changes to lose. Lost before a restore inside the
    // sandbox reopens its file, it stays lost until the sandbox is left.
    void sandboxCountUnreadIsNoCount_data() {
        QTest::addColumn<bool>("restoreAfter");
        QTest::newRow("on the open connection") << false;
        QTest::newRow("carried across a restore inside the sandbox") << true;
    }

    void sandboxCountUnreadIsNoCount() {
        QFETCH(bool, restoreAfter);
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/client.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(backup));
        QString error;
        QVERIFY2(dbm()->openConsultantSandbox(backup, QString(), nullptr, &error), qPrintable(error));
        makeFiveChanges();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(dbm()->sandboxActivity().changes.value(), 5);

        // The counter, the connection's own, put aside for one that has no count to read.
        QSqlQuery aside(dbm()->database());
        QVERIFY(
            aside.exec(QStringLiteral("ALTER TABLE temp.quellora_sandbox_changes RENAME TO counted_aside")));
        QVERIFY(aside.exec(QStringLiteral("CREATE TEMP TABLE quellora_sandbox_changes (other INTEGER)")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no such column: changed")));
        if (restoreAfter)
            QVERIFY2(dbm()->restoreEncryptedBackup(backup, QString(), &error), qPrintable(error));
        const SandboxActivity activity = dbm()->sandboxActivity();
        if (activity.changes.ok())
            QFAIL(qPrintable(QStringLiteral("%1 changes counted").arg(activity.changes.value())));
        QVERIFY2(dbm()->reopenDatabase(&error), qPrintable(error));
    }

    // While another program holds the write lock, the backup fails before anything is written,
    // and says that no backup was saved.
    void backupUnderAnotherProgramsLock() {
        DatabaseManager::setBusyTimeout(100);
        School school;
        DatabaseManager::setBusyTimeout(5000);
        QVERIFY(school.ok());
        const QString target = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(target));
        const QByteArray earlier = readFileBytes(target);
        const QStringList audit = tableRows(school.db(), QStringLiteral("audit_logs"));
        OtherConnection other(school.path());
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        QString error;
        QVERIFY(!dbm()->createPasswordlessBackup(target, &error));
        QCOMPARE(error, sentenceForEngineWords(QStringLiteral("database is locked")) +
                            QStringLiteral(" No backup was saved."));
        QCOMPARE(readFileBytes(target), earlier);
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(tableRows(school.db(), QStringLiteral("audit_logs")), audit);
        QCOMPARE(entries(school.folder()),
                 QStringLiteral("school.qlabackup,school.sqlite3,school.sqlite3-shm,school.sqlite3-wal"));
    }

    // Without its safety backup, or while another program has the file open, a restore does not
    // begin.
    void restoreThatCannotBeginChangesNothing_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        QTest::newRow("safety backup cannot be written")
            << "safety"
            << "The pre-restore safety backup could not be written, so nothing was restored: ";
        QTest::newRow("another program reads the file")
            << "reader"
            << "The school database is in use elsewhere, so nothing was restored.";
        QTest::newRow("another program holds the write lock")
            << "lock"
            << "The school database is in use elsewhere, so nothing was restored.";
        // Cancel is heeded until the image takes the school's place: while the backup is read and
        // checked, and while the safety backup is written.
        const char *cancelled = "The restore was cancelled, so nothing was restored.";
        QTest::newRow("cancelled before the backup is read") << "cancel 1 before" << cancelled;
        QTest::newRow("cancelled once the image is checked") << "cancel 1 after" << cancelled;
        QTest::newRow("cancelled while the safety backup is written") << "cancel 2 before" << cancelled;
    }

    void restoreThatCannotBeginChangesNothing() {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/other.qlabackup");
        QVERIFY(backUpMarked(backup));
        QVERIFY(setMarker(QStringLiteral("live")));
        // The disk fills once the new image is written: too little room is left for the safety
        // backup, enough for the file's own small writes.
        if (obstacle == QLatin1String("safety"))
            setBackupStepHook([](const char *step) {
                if (qstrcmp(step, "journal-left") == 0) setDiskFault(DiskFault::FullDisk, 64 * 1024);
            });
        // "cancel <part> before|after": the person cancels as that part of the work begins or ends.
        const QStringList cancel = obstacle.split(u' ');
        const bool cancels = cancel.first() == QLatin1String("cancel");
        WorkProgress progress;
        int parts = 0;
        const LongWork work{[&](const std::function<void()> &part, WorkProgress &told) {
                                const bool here = cancels && ++parts == cancel.at(1).toInt();
                                if (here && cancel.at(2) == QLatin1String("before")) told.cancel();
                                part();
                                if (here && cancel.at(2) == QLatin1String("after")) told.cancel();
                            },
                            &progress};
        std::optional<OtherConnection> other;
        if (obstacle != QLatin1String("safety") && !cancels) {
            other.emplace(school.path());
            QVERIFY(other->ok());
            QVERIFY(other->exec(obstacle == QLatin1String("lock")
                                    ? QStringLiteral("BEGIN EXCLUSIVE")
                                    : QStringLiteral("SELECT * FROM school_settings")));
        }
        const QString live = sqliteCli(school.path(), QStringLiteral(".dump"));

        QString error;
        QVERIFY(!dbm()->restoreEncryptedBackup(backup, QString(), &error, nullptr, &work));
        setDiskFault(DiskFault::None);
        QVERIFY2(error.startsWith(reason), qPrintable(error));
        // Nothing more is done after a Cancel but letting go of the restore's own folder.
        if (cancels) QCOMPARE(parts, cancel.at(1).toInt() + 1);
        QCOMPARE(safetyCopies(school.folder()), QStringList());
        QCOMPARE(workFolders(school.folder()), QStringList());
        other.reset();
        // The log may have been folded into the file; what it holds is the same, and it is
        // still the open database, back in WAL mode.
        QCOMPARE(sqliteCli(school.path(), QStringLiteral(".dump")), live);
        QCOMPARE(dbm()->databasePath(), school.path());
        QCOMPARE(scalar(school.db(), QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
        QVERIFY(setMarker(QStringLiteral("still writable")));
    }

    // An authenticated image that the program then cannot open as a school database: the
    // school's own file is put back and opened, as it was.
    void restoreThatCannotOpenPutsTheSchoolBack_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("swapped");
        QTemporaryDir dir;
        School source;
        QVERIFY(source.ok());
        const QString real = dir.filePath(QStringLiteral("real.sqlite3"));
        QSqlQuery vacuum(source.db());
        QVERIFY(vacuum.prepare(QStringLiteral("VACUUM INTO ?")));
        vacuum.addBindValue(real);
        QVERIFY(vacuum.exec());
        const QByteArray whole = readFileBytes(real);
        QByteArray scrambled = whole;
        for (qsizetype at = 100; at < scrambled.size(); ++at)
            scrambled[at] = char(scrambled[at] ^ 0x5A);
        // School tables today's cannot be built on: refused as it is brought up to date, before
        // it is swapped in.
        const QByteArray unbuildable = imageTheSchemaCannotBuildOn(dir.path());
        QVERIFY(!unbuildable.isEmpty());
        QTest::newRow("junk after the magic") << kUnopenableImage << false;
        QTest::newRow("pages scrambled") << scrambled << false;
        QTest::newRow("school tables the schema cannot build on") << unbuildable << false;
        // A whole school's image, found damaged on the disk once it has the school's place.
        QTest::newRow("image damaged once swapped in") << whole << true;
    }

    void restoreThatCannotOpenPutsTheSchoolBack() {
        QFETCH(QByteArray, image);
        QFETCH(bool, swapped);
        School school;
        QVERIFY(school.ok());
        QVERIFY(setMarker(QStringLiteral("live")));
        const QString backup = school.folder() + QStringLiteral("/broken.qlabackup");
        QVERIFY(writeFullBackupOf(image, backup, QStringLiteral("pw")));
        const QString live = sqliteCli(school.path(), QStringLiteral(".dump"));
        if (swapped)
            setBackupStepHook([&school](const char *step) {
                if (qstrcmp(step, "renamed") == 0) writeFileBytes(school.path(), kUnopenableImage);
            });

        QString error;
        QVERIFY(!dbm()->restoreEncryptedBackup(backup, QStringLiteral("pw"), &error));
        setBackupStepHook({});
        QVERIFY(!error.isEmpty());
        QVERIFY(dbm()->isOpen());
        QCOMPARE(dbm()->databasePath(), school.path());
        QCOMPARE(sqliteCli(school.path(), QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QCOMPARE(sqliteCli(school.path(), QStringLiteral(".dump")), live);
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
        QVERIFY(setMarker(QStringLiteral("still writable")));
        QCOMPARE(scalar(school.db(), QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
        QVERIFY(queryRows(school.db(),
                          QStringLiteral("SELECT action FROM audit_logs WHERE action = 'DB_RESTORE'"))
                    .isEmpty());
        // Nothing of the attempt is left beside the school: a restore that restored nothing keeps
        // no safety copy of its own, not even once the image was swapped in.
        QCOMPARE(entries(school.folder())
                     .remove(QStringLiteral(",school.sqlite3-shm"))
                     .remove(QStringLiteral(",school.sqlite3-wal")),
                 QStringLiteral("broken.qlabackup,school.sqlite3"));
        if (!swapped) QCOMPARE(error, kNotAnImage);
        // Swapped in and refused by the open: the message says why, in the driver's words.
        const QString putBack =
            QStringLiteral("The restored database could not be opened, so nothing was restored: ");
        if (swapped) QVERIFY2(error.startsWith(putBack) && error.size() > putBack.size(), qPrintable(error));
    }

    // A failing disk: the device refuses the flush (a failing stick, a full network share), or
    // the disk is full. The backup, the package and the restore's image fail as writes, and
    // what stood before stays: the earlier file, its record, the live school.
    void failingDiskKeepsWhatWasThere_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("refusal");
        const QString imageFailed = QStringLiteral("Failed to write restored database into active location.");
        for (const auto &[fault, name] : {std::pair{DiskFault::FailingFlush, "failing flush"},
                                          std::pair{DiskFault::FullDisk, "full disk"}}) {
            QTest::addRow("backup, %s", name) << "backup" << int(fault) << kCannotWrite;
            QTest::addRow("package export, %s", name) << "export" << int(fault) << kCannotWrite;
            QTest::addRow("restore, %s", name) << "restore" << int(fault) << imageFailed;
        }
    }

    void failingDiskKeepsWhatWasThere() {
        QFETCH(QString, operation);
        QFETCH(int, fault);
        QFETCH(QString, refusal);
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(backUpMarked(backup));
        const QString package = school.folder() + QStringLiteral("/next.qlaclose");
        QVERIFY(exportNextTerm(package));
        const PeriodCloseOptions options = nextTerm();
        QVERIFY(setMarker(QStringLiteral("live")));
        const QByteArray earlierBackup = readFileBytes(backup);
        const QByteArray earlierPackage = readFileBytes(package);
        const QStringList audit = tableRows(school.db(), QStringLiteral("audit_logs"));
        const QString lastBackup = storedSetting(QStringLiteral("last_backup_path"));
        const QString folder = entries(school.folder());

        const auto strike = [fault] { setDiskFault(DiskFault(fault), 0); };
        QString error;
        bool done = true;
        if (operation == QLatin1String("backup")) {
            // After the snapshot, where the vault replacing the earlier backup is written.
            setBackupStepHook([&](const char *step) {
                if (qstrcmp(step, "snapshot-written") == 0) strike();
            });
            done = dbm()->createPasswordlessBackup(backup, &error);
        } else if (operation == QLatin1String("export")) {
            strike();
            done = dbm()->exportPeriodClosingPackage(package, options, QString(), &error);
        } else {
            strike();
            done = dbm()->restoreEncryptedBackup(backup, QString(), &error);
        }
        setDiskFault(DiskFault::None);
        QVERIFY(!done);
        QCOMPARE(error, refusal);
        QCOMPARE(readFileBytes(backup), earlierBackup);
        QCOMPARE(readFileBytes(package), earlierPackage);
        QCOMPARE(tableRows(school.db(), QStringLiteral("audit_logs")), audit);
        QCOMPARE(storedSetting(QStringLiteral("last_backup_path")), lastBackup);
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
        QCOMPARE(dbm()->databasePath(), school.path());
        QCOMPARE(entries(school.folder()), folder);
        QVERIFY(setMarker(QStringLiteral("still writable")));
    }

    // A restore whose entry cannot be written (the disk filled once the image was in place) is
    // no restore: the school's own data goes back, and nothing claims success.
    void restoreWithoutItsEntryPutsTheSchoolBack() {
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(backUpMarked(backup));
        QVERIFY(setMarker(QStringLiteral("live")));
        setBackupStepHook([](const char *step) {
            if (qstrcmp(step, "restored-opened") == 0) setDiskFault(DiskFault::FullDisk, 0);
        });
        QString error;
        QVERIFY(!dbm()->restoreEncryptedBackup(backup, QString(), &error));
        setDiskFault(DiskFault::None);
        QVERIFY2(
            error.startsWith(QStringLiteral("The restore's audit entry could not be written, so nothing was "
                                            "restored: ")),
            qPrintable(error));
        if (!dbm()->isOpen()) QVERIFY(dbm()->openDatabase(school.path()));
        QCOMPARE(dbm()->databasePath(), school.path());
        QCOMPARE(sqliteCli(school.path(), QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
        QCOMPARE(entryCount(QStringLiteral("DB_RESTORE")), 0);
        QCOMPARE(safetyCopies(school.folder()), QStringList());
        QCOMPARE(workFolders(school.folder()), QStringList());
        QVERIFY(setMarker(QStringLiteral("still writable")));
    }

    // A vault may hold any SQLite file; one that is not a school's is refused before anything
    // is replaced: another program's, one with a few of the school's table names (one of them
    // holding a learner of somewhere else), and a school's tables without an account, which in
    // the school's place would open registration to whoever sat at the desk next.
    void restoreRefusesWhatIsNoSchool_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("refusal");
        QTemporaryDir dir;
        const QString foreign = dir.filePath(QStringLiteral("notes.sqlite3"));
        QVERIFY(makeDatabaseFile(foreign, {QStringLiteral("CREATE TABLE notes (body TEXT)"),
                                           QStringLiteral("INSERT INTO notes VALUES ('shopping')")}));
        QStringList fourTables;
        for (const char *table : {"users", "school_settings", "students", "audit_logs"})
            fourTables << QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name TEXT)")
                              .arg(QLatin1String(table));
        const QString lookAlike = dir.filePath(QStringLiteral("look-alike.sqlite3"));
        QVERIFY(makeDatabaseFile(
            lookAlike, fourTables + QStringList{QStringLiteral(
                                        "INSERT INTO students (name) VALUES ('Pupil of elsewhere')")}));
        const QString withAccount = dir.filePath(QStringLiteral("with-account.sqlite3"));
        QVERIFY(makeDatabaseFile(withAccount, fourTables + QStringList{QStringLiteral(
                                                               "INSERT INTO users (name) VALUES ('head')")}));
        const QString empty = dir.filePath(QStringLiteral("empty-school.sqlite3"));
        QVERIFY(dbm()->openDatabase(empty));
        dbm()->closeDatabase();
        // Four of the school's tables: the other 35 are named, the first eight by name.
        const QString lacksTables = QStringLiteral(
            "This backup is not a whole school: it lacks the school's tables assessments, attendance, "
            "biometric_enrollments, biometric_punch_logs, book_loans, cbc_projects, certificate_collections, "
            "classes_and_streams and 27 more, so their records would be lost. Nothing was restored.");
        QTest::newRow("another program's database") << readFileBytes(foreign) << kNotAnImage;
        QTest::newRow("four school tables, a pupil, no account") << readFileBytes(lookAlike) << lacksTables;
        QTest::newRow("four school tables with an account") << readFileBytes(withAccount) << lacksTables;
        QTest::newRow("every school table, no account") << readFileBytes(empty) << kNotAnImage;
    }

    void restoreRefusesWhatIsNoSchool() {
        QFETCH(QByteArray, image);
        QFETCH(QString, refusal);
        QVERIFY(image.startsWith("SQLite format 3"));
        School school;
        QVERIFY(school.ok());
        QVERIFY(setMarker(QStringLiteral("live")));
        const QString backup = school.folder() + QStringLiteral("/other.qlabackup");
        QVERIFY(writeFullBackupOf(image, backup, QString()));
        const QByteArray live = liveHash(school.path());
        const QString folder = entries(school.folder());

        QString error;
        QVERIFY(!dbm()->restoreEncryptedBackup(backup, QString(), &error));
        QCOMPARE(error, refusal);
        QCOMPARE(liveHash(school.path()), live);
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
        QCOMPARE(scalar(school.db(), QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
    }

    // A school restored without an active principal or administrator who can sign in could
    // never be managed again (only a head gives accounts their passwords and roles): such an
    // image is refused before anything is replaced. A head still on the default staff
    // password can sign in to choose their own, so theirs restores.
    void restoreNeedsAHeadWhoCanSignIn_data() {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<bool>("restores");
        const QString teacher = QStringLiteral(
            "INSERT INTO users (username, full_name, role, password_salt, password_hash, active, created_at) "
            "VALUES ('wanjiru', 'Grace Wanjiru', 'Teacher', 'pbkdf2_v1', 'teacher-hash', 1, '2026-01-01')");
        QTest::newRow("the only principal disabled")
            << QStringList{teacher, QStringLiteral("UPDATE users SET active = 0 WHERE username = 'head'")}
            << false;
        QTest::newRow("the only principal without a password")
            << QStringList{teacher,
                           QStringLiteral("UPDATE users SET password_hash = '' WHERE username = 'head'")}
            << false;
        QTest::newRow("the head made a teacher")
            << QStringList{QStringLiteral("UPDATE users SET role = 'Teacher'")} << false;
        QTest::newRow("an administrator beside a disabled principal")
            << QStringList{QStringLiteral("UPDATE users SET active = 0 WHERE username = 'head'"),
                           QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                          "password_hash, active, created_at) VALUES ('admin', 'Office', "
                                          "'Administrator', 'pbkdf2_v1', 'admin-hash', 1, '2026-01-01')")}
            << true;
    }

    void restoreNeedsAHeadWhoCanSignIn() {
        QFETCH(QStringList, changes);
        QFETCH(bool, restores);
        School school;
        QVERIFY(school.ok());
        const QStringList accounts = tableRows(school.db(), QStringLiteral("users"));
        for (const QString &change : std::as_const(changes))
            QVERIFY2(exec(school.db(), change), qPrintable(change));
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(backUpMarked(backup));
        QVERIFY(exec(school.db(), QStringLiteral("DELETE FROM users WHERE username <> 'head'")));
        QVERIFY(exec(school.db(), QStringLiteral("UPDATE users SET active = 1, role = 'Principal', "
                                                 "password_hash = 'fixture-no-password-matches'")));
        QVERIFY(setMarker(QStringLiteral("live")));
        const QByteArray live = liveHash(school.path());
        const QString folder = entries(school.folder());

        QString error;
        const bool restored = dbm()->restoreEncryptedBackup(backup, QString(), &error);
        if (restores) {
            QVERIFY2(restored, qPrintable(error));
            QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("in the backup"));
            return;
        }
        QVERIFY(!restored);
        QCOMPARE(error, QStringLiteral("This backup holds no active principal or administrator with a "
                                       "password, so nobody could sign in to manage the school. Nothing was "
                                       "restored."));
        QCOMPARE(liveHash(school.path()), live);
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
        QCOMPARE(tableRows(school.db(), QStringLiteral("users")).size(), accounts.size());
    }

    // A disk that fills while an earlier version's image is brought up to date refuses the restore
    // as a write that failed, never as a backup that is no school's; the school stays as it was.
    void earlierBackupOnAFullDisk() {
        const QString backup = earlierBackup(QStringLiteral("3e899747/passwordless.qlabackup"));
        School school;
        QVERIFY(school.ok());
        QVERIFY(setMarker(QStringLiteral("live")));
        const QString image = school.folder() + QStringLiteral("/image.sqlite3");
        QString error;
        QVERIFY2(decryptVaultToFile(backup, image, QString(), &error), qPrintable(error));
        const qint64 imageSize = QFileInfo(image).size();
        QVERIFY(QFile::remove(image));
        const QByteArray live = liveHash(school.path());
        const QString folder = entries(school.folder());

        // Room for the image taken out, not for what bringing it up to date adds.
        setDiskFault(DiskFault::FullDisk, imageSize + 1024);
        const bool restored = dbm()->restoreEncryptedBackup(backup, QString(), &error);
        setDiskFault(DiskFault::None);
        QVERIFY(!restored);
        QCOMPARE(error, QStringLiteral("Failed to write restored database into active location."));
        QCOMPARE(liveHash(school.path()), live);
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
    }

    // An image with a damaged page is refused whole before the school is replaced, whatever the
    // page: one among the fee ledger's, which no check of the accounts reads, or one among the
    // accounts, when a head was read before the damage too (the pages not read may be anything);
    // so is one whose rows and index disagree. The school stays whole and as it was.
    void restoreRefusesAnImageItCannotReadThrough_data() {
        QTest::addColumn<QString>("damaged");
        QTest::newRow("the only head past the damage") << "accounts, no head before";
        QTest::newRow("a head read before the damage") << "accounts";
        QTest::newRow("a leaf of the fee ledger") << "ledger";
        // The ledger's rows and their index disagree: the image opens and every read of the rows
        // alone succeeds; only SQLite's integrity check finds it.
        QTest::newRow("the ledger's index disagreeing with its rows") << "ledger index";
    }

    void restoreRefusesAnImageItCannotReadThrough() {
        QFETCH(QString, damaged);
        School school;
        QVERIFY(school.ok());
        // Enough rows for several pages; the page with the marker (in no index) is the one damaged.
        QByteArray marker;
        if (damaged.startsWith(QLatin1String("ledger"))) {
            QVERIFY(
                exec(school.db(), QStringLiteral("INSERT INTO students (id, admission_no, full_name, gender, "
                                                 "dob, nemis_upi, grade_level, stream, pathway, "
                                                 "boarding_status, guardian_name, guardian_phone, "
                                                 "guardian_email, created_at) VALUES (1, 'ADM-1', 'Amina "
                                                 "Hassan', 'F', '2014-01-01', '', 'Grade 5', 'East', '', "
                                                 "'Day', '', '', '', '2026-01-01')")));
            for (int i = 0; i < 200; ++i)
                QVERIFY(exec(
                    school.db(),
                    QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, "
                                   "votehead, payment_method, reference_code, amount, term, "
                                   "academic_year, tx_date, recorded_by) VALUES ('RCT-%1', 1, 'PAYMENT', "
                                   "'Tuition', 'M-Pesa', 'REF-%1-%2', 1500, 'Term 1', '2026', "
                                   "'2026-02-01', 'bursar')")
                        .arg(i)
                        .arg(QString(60, QLatin1Char('r')))));
            marker = "REF-100-";
        } else {
            if (damaged.endsWith(QLatin1String("no head before")))
                QVERIFY(exec(school.db(), QStringLiteral("UPDATE users SET active = 0")));
            for (int i = 0; i < 120; ++i)
                QVERIFY(exec(school.db(),
                             QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                            "password_hash, active, created_at) VALUES ('teacher%1', '%2', "
                                            "'Teacher', 'pbkdf2_v1', 'teacher-hash', 1, '2026-01-01')")
                                 .arg(i)
                                 .arg(QString(200, QLatin1Char('t')))));
            marker = "Office of the damaged page";
            QVERIFY(exec(school.db(),
                         QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                        "password_hash, active, created_at) VALUES ('office', "
                                        "'%1', 'Administrator', 'pbkdf2_v1', 'admin-hash', 1, "
                                        "'2026-01-01')")
                             .arg(QString::fromLatin1(marker))));
        }
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(backUpMarked(backup));

        // The image taken out, the marker's page overwritten as a failing disk leaves it, and
        // sealed again: the vault opens, the image does not read through.
        const QString image = school.folder() + QStringLiteral("/image.sqlite3");
        QString error;
        QVERIFY2(decryptVaultToFile(backup, image, QString(), &error), qPrintable(error));
        if (damaged == QLatin1String("ledger index")) {
            // The index's entries stay those of (student_id, tx_type) while the schema now says
            // they are of (student_id, receipt_no): every ledger row is missing from the index.
            QCOMPARE(
                sqliteCli(image, QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET "
                                                "sql = 'CREATE INDEX idx_fee_tx_student ON fee_transactions "
                                                "(student_id, receipt_no)' WHERE name = "
                                                "'idx_fee_tx_student';")),
                QString());
            QCOMPARE(sqliteCli(image, QStringLiteral("SELECT COUNT(*) FROM fee_transactions;")),
                     QStringLiteral("200"));
            QVERIFY(sqliteCli(image, QStringLiteral("PRAGMA integrity_check;"))
                        .contains(QLatin1String("missing from index idx_fee_tx_student")));
        } else {
            QByteArray bytes = readFileBytes(image);
            const int pageSize = qFromBigEndian<quint16>(bytes.constData() + 16);
            const qsizetype at = bytes.indexOf(marker);
            QVERIFY(pageSize >= 512 && at > pageSize);
            QCOMPARE(bytes.lastIndexOf(marker), at);
            bytes.replace(at / pageSize * pageSize, pageSize, QByteArray(pageSize, 'Z'));
            QVERIFY(writeFileBytes(image, bytes));
            QVERIFY(sqliteCli(image, QStringLiteral("PRAGMA integrity_check;")) != QLatin1String("ok"));
        }
        QVERIFY2(encryptFileToVault(image, backup, QString(), &error), qPrintable(error));

        // The school's own head restores.
        QVERIFY(exec(school.db(), QStringLiteral("UPDATE users SET active = 1 WHERE username = 'head'")));
        QVERIFY(setMarker(QStringLiteral("live")));
        const QByteArray live = liveHash(school.path());
        const QString folder = entries(school.folder());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("integrity.check")));
        QVERIFY(!dbm()->restoreEncryptedBackup(backup, QString(), &error));
        QCOMPARE(error, QStringLiteral("The school records inside this backup could not be read, so nothing "
                                       "was restored. The backup may be damaged: try another backup."));
        QCOMPARE(liveHash(school.path()), live);
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(sqliteCli(school.path(), QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));

        // A sandbox judges the image as the restore does: a consultant's copy of a damaged school
        // would show whatever the damage left.
        const QString beforeSandbox = entries(school.folder());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("integrity.check")));
        QVERIFY(!dbm()->openConsultantSandbox(backup, QString(), nullptr, &error));
        QCOMPARE(error,
                 QStringLiteral("The school records inside this backup could not be read, so no sandbox "
                                "was opened. The backup may be damaged: try another backup."));
        QVERIFY(!dbm()->isSandboxOpen());
        QCOMPARE(dbm()->databasePath(), school.path());
        QCOMPARE(entries(school.folder()), beforeSandbox);
    }

    // An image that lost a table every version of the program writes is refused, naming what it
    // lacks, before anything is replaced or a sandbox opened: the migration would otherwise make the
    // table anew and empty, and the school would come back without its ledger, register, marks or
    // staff (or, holding only its accounts, without anything). A table added by later versions is
    // no reason to refuse (earlierVersionsBackupsRestore).
    //
    // An image a newer version wrote is refused alike, saying so: its header names a later
    // program, its file a later format, or it holds a table or column this version does not know
    // and would not keep.
    void imageThatLostATableIsRefused_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("version");
        for (const char *table : {"fee_transactions", "students", "assessments", "staff"})
            QTest::newRow(table) << QStringList{QLatin1String(table)}
                                 << QStringLiteral("table %1").arg(QLatin1String(table)) << QString()
                                 << QString();
        // A table a later version added, lost from an image of a version that had it (its other
        // later tables and columns tell which): made anew and empty, the school's class history or
        // the phones' answered presses would be gone.
        for (const char *table : {"learner_class_history", "portal_request_answers"})
            QTest::addRow("later version's %s", table)
                << QStringList{QLatin1String(table)} << QStringLiteral("table %1").arg(QLatin1String(table))
                << QString() << QString();
        QTest::newRow("only users") << QStringList{QStringLiteral("*")}
                                    << QStringLiteral(
                                           "tables assessments, attendance, audit_logs, "
                                           "biometric_enrollments, biometric_punch_logs, book_loans, "
                                           "cbc_projects, certificate_collections and 30 more")
                                    << QString() << QString();
        QTest::newRow("newer program in the header") << QStringList() << QString() << QString() << u"9.0.0"_s;
        QTest::newRow("newer file format")
            << QStringList() << QString() << u"PRAGMA user_version = 99;"_s << QString();
    }

    void imageThatLostATableIsRefused() { refusedAsNoWholeSchool(QString(), QString()); }

    // An image holding a table, column, trigger, view or index its version never makes, or makes
    // otherwise, is refused naming it, before anything is replaced or a sandbox opened: a trigger
    // run at every payment could delete every mark of the school.
    void imageHoldingWhatItsVersionNeverMakesIsRefused_data() {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        const auto never = [](const QString &part) {
            return u"This backup holds %1, which is not made by this version of Quellora (%2): a newer "
                   "version wrote it, or another program changed it. "_s.arg(
                       part, QStringLiteral(QUELLORA_VERSION));
        };
        const auto otherwise = [](const QString &part) {
            return u"This backup holds %1, written otherwise than this version of Quellora (%2): a newer "
                   "version wrote it, or another program changed it. "_s.arg(
                       part, QStringLiteral(QUELLORA_VERSION));
        };
        QTest::newRow("a column")
            << QString() << QString()
            << u"ALTER TABLE students ADD COLUMN house_colour TEXT NOT NULL DEFAULT '';"_s
            << never(u"the column house_colour of the table students"_s);
        QTest::newRow("a table") << QString() << QString()
                                 << u"CREATE TABLE exam_rooms (id INTEGER PRIMARY KEY);"_s
                                 << never(u"the table exam_rooms"_s);
        QTest::newRow("a trigger") << QString() << QString() << kMarksWipedAtAPayment
                                   << never(u"the trigger wipe_marks on the table fee_transactions"_s);
        QTest::newRow("a trigger of the program's name, its body replaced")
            << QString() << QString()
            << u"DROP TRIGGER students_guardian_phone_changes; CREATE TRIGGER "
               "students_guardian_phone_changes AFTER UPDATE OF guardian_phone ON students BEGIN DELETE "
               "FROM assessments; END;"_s
            << otherwise(u"the trigger students_guardian_phone_changes on the table students"_s);
        QTest::newRow("a view") << QString() << QString()
                                << u"CREATE VIEW learner_names AS SELECT full_name FROM students;"_s
                                << never(u"the view learner_names"_s);
        QTest::newRow("an index") << QString() << QString()
                                  << u"CREATE INDEX idx_fee_tx_amounts ON fee_transactions (amount);"_s
                                  << never(u"the index idx_fee_tx_amounts on the table fee_transactions"_s);
        QTest::newRow("an index of the program's name, made otherwise")
            << QString() << QString()
            << u"DROP INDEX idx_students_grade; CREATE INDEX idx_students_grade ON students (status);"_s
            << otherwise(u"the index idx_students_grade on the table students"_s);
        // An earlier version's own backup is judged alike: its triggers and the indexes this
        // version drops pass (earlierVersionsBackupsRestore), a trigger it never made does not.
        QTest::newRow("an earlier version's, a trigger")
            << u"a935a216/passworded.qlabackup"_s << u"Kilima-Backup-2027"_s << kMarksWipedAtAPayment
            << never(u"the trigger wipe_marks on the table fee_transactions"_s);
    }

    void imageHoldingWhatItsVersionNeverMakesIsRefused() {
        QFETCH(QString, earlier);
        QFETCH(QString, password);
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        refusedWith(earlier.isEmpty() ? QString() : earlierBackup(earlier), password, {}, change, QString(),
                    refusal);
    }

    // The previous version's own backup that lost a table that version had is refused alike.
    void previousVersionsImageThatLostATableIsRefused_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("version");
        for (const char *table : {"fee_transactions", "learner_class_history", "portal_request_answers"})
            QTest::newRow(table) << QStringList{QLatin1String(table)}
                                 << QStringLiteral("table %1").arg(QLatin1String(table)) << QString()
                                 << QString();
    }

    void previousVersionsImageThatLostATableIsRefused() {
        refusedAsNoWholeSchool(earlierBackup(u"dc589d79/passworded.qlabackup"_s), u"Demo-Backup-2026"_s);
    }

private:
    // The backup of source (with its password), else of a school made here, with the test's
    // tables dropped or change made, restored and opened as a sandbox: both refused with the test's
    // sentence, and nothing changed.
    void refusedAsNoWholeSchool(const QString &source, const QString &password) {
        QFETCH(QStringList, dropped);
        QFETCH(QString, named);
        QFETCH(QString, change);
        QFETCH(QString, version);
        const QString refusal =
            !named.isEmpty()
                ? QStringLiteral("This backup is not a whole school: it lacks the school's %1, so "
                                 "their records would be lost. ")
                      .arg(named)
                : u"This backup was written by a newer version of Quellora%1 than this one (%2), so this "
                  "computer cannot read all of it. Update Quellora here first. "_s.arg(
                      version.isEmpty() ? QString() : u" (%1)"_s.arg(version),
                      QStringLiteral(QUELLORA_VERSION));
        refusedWith(source, password, dropped, change, version, refusal);
    }

    // The same with the refusal given, before what it says was not done.
    void refusedWith(const QString &source, const QString &password, QStringList dropped,
                     const QString &change, const QString &version, const QString &refusal) {
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(source.isEmpty() ? backUpMarked(backup) : QFile::copy(source, backup));
        const QString image = school.folder() + QStringLiteral("/image.sqlite3");
        QString error;
        const Fetched<VaultHeader> header = readBackupHeader(backup);
        QVERIFY(header.ok());
        QVERIFY2(decryptVaultToFile(backup, image, password, &error), qPrintable(error));
        if (dropped == QStringList{QStringLiteral("*")})
            dropped =
                sqliteCli(image, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                "name <> 'users' AND name NOT LIKE 'sqlite_%';"))
                    .split(u'\n');
        QString drops = change;
        for (const QString &table : std::as_const(dropped))
            drops += QStringLiteral("DROP TABLE %1;").arg(table);
        QCOMPARE(sqliteCli(image, drops), QString());
        QCOMPARE(sqliteCli(image, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        VaultHeader written = header.value();
        if (!version.isEmpty()) written.app_version = version;
        QVERIFY2(encryptFileToVault(image, written, backup, password, &error), qPrintable(error));
        QVERIFY(QFile::remove(image));

        QVERIFY(setMarker(QStringLiteral("live")));
        const QByteArray live = liveHash(school.path());
        const QString folder = entries(school.folder());
        QVERIFY(!dbm()->restoreEncryptedBackup(backup, password, &error));
        QCOMPARE(error, refusal + QStringLiteral("Nothing was restored."));
        QCOMPARE(liveHash(school.path()), live);
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));

        // A sandbox of it is refused alike, and nothing of it is left in the workspace.
        QVERIFY(!dbm()->openConsultantSandbox(backup, password, nullptr, &error));
        QCOMPARE(error, refusal + QStringLiteral("No sandbox was opened."));
        QVERIFY(!dbm()->isSandboxOpen());
        QCOMPARE(dbm()->databasePath(), school.path());
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(liveHash(school.path()), live);
    }

private slots:
    // A table this version makes when first needed, outside its schema (the feature requests
    // kept before they are sent), is no newer version's, and an index this version makes only when
    // missing, as an earlier version defined it, is that version's own: such a school restores and
    // opens as a sandbox.
    void partsThisVersionTakesInRestore_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("a table made when first needed")
            << QStringLiteral("CREATE TABLE IF NOT EXISTS feature_requests (id INTEGER PRIMARY KEY "
                              "AUTOINCREMENT, title TEXT NOT NULL, category TEXT NOT NULL, priority TEXT NOT "
                              "NULL, description TEXT NOT NULL, contact_name TEXT NOT NULL, contact_email "
                              "TEXT NOT NULL, contact_phone TEXT NOT NULL, curriculum TEXT NOT NULL, status "
                              "TEXT NOT NULL DEFAULT 'SUBMITTED', created_at TEXT NOT NULL)");
        // SQLite writes the name of a table renamed away and back in quotes into its indexes.
        QTest::newRow("a table renamed away and back")
            << QStringLiteral("ALTER TABLE staff RENAME TO away; ALTER TABLE away RENAME TO staff");
        QTest::newRow("an index as an earlier version made it")
            << QStringLiteral("DROP INDEX idx_assessments_year_counted; CREATE INDEX "
                              "idx_assessments_year_counted ON assessments (academic_year COLLATE NOCASE, "
                              "subject, curriculum_id, score, student_id) WHERE superseded = 0");
    }

    void partsThisVersionTakesInRestore() {
        QFETCH(QString, change);
        School school;
        QVERIFY(school.ok());
        for (const QString &statement : change.split(u';'))
            QVERIFY(exec(school.db(), statement.trimmed()));
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(backUpMarked(backup));
        QVERIFY(setMarker(QStringLiteral("live")));
        QString error;
        QVERIFY2(dbm()->restoreEncryptedBackup(backup, QString(), &error), qPrintable(error));
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("in the backup"));
        QVERIFY2(dbm()->openConsultantSandbox(backup, QString(), nullptr, &error), qPrintable(error));
        QVERIFY(dbm()->reopenDatabase());
        leaveSandboxState();
    }

    // A backup written by an earlier version of the program, with or without a password (the
    // school's own and the safety copy its year closing made), restores on a fresh installation's
    // first window, where nobody is signed in and no account exists yet, and over a school, and
    // opens as a sandbox: brought to today's tables as opening its file would bring them, every
    // table as this program opens the image, the school as it was left, its audit chain whole,
    // and everyone signing in with their own password.
    void earlierVersionsBackupsRestore_data() {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("onto");
        const QString previous = QStringLiteral("3e899747/");
        for (const char *onto : {"a fresh installation", "a school"})
            QTest::addRow("previous version, passworded, onto %s", onto)
                << previous + QStringLiteral("passworded.qlabackup") << "Kilima-Backup-2027" << onto;
        for (const char *onto : {"a fresh installation", "a school", "a sandbox"})
            QTest::addRow("previous version, passwordless, onto %s", onto)
                << previous + QStringLiteral("passwordless.qlabackup") << "" << onto;
        QTest::newRow("previous version, year closing's safety copy, onto a school")
            << previous + QStringLiteral("PreClose_2026_Term3.qlabackup") << ""
            << "a school";
        for (const char *onto : {"a fresh installation", "a school"})
            QTest::addRow("older version, passwordless, onto %s", onto)
                << QStringLiteral("9d431cb7/passwordless.qlabackup") << "" << onto;
        const QString latest = QStringLiteral("a935a216/");
        for (const char *onto : {"a fresh installation", "a school", "a sandbox"}) {
            QTest::addRow("version a935a216, passworded, onto %s", onto)
                << latest + QStringLiteral("passworded.qlabackup") << "Kilima-Backup-2027" << onto;
            QTest::addRow("version a935a216, passwordless, onto %s", onto)
                << latest + QStringLiteral("passwordless.qlabackup") << "" << onto;
            QTest::addRow("version a935a216, year closing's safety copy, onto %s", onto)
                << latest + QStringLiteral("PreClose_2026_Term3.qlabackup") << "" << onto;
        }
    }

    void earlierVersionsBackupsRestore() {
        QFETCH(QString, backup);
        QFETCH(QString, password);
        QFETCH(QString, onto);
        backup = earlierBackup(backup);
        QVERIFY2(QFileInfo(backup).isFile(), qPrintable(backup));
        QTemporaryDir dir;
        const QStringList expected = openedAsASchoolFile(backup, password, dir.path());
        QVERIFY2(expected.size() > 100, qPrintable(expected.join(u'\n')));

        const QString school = dir.filePath(QStringLiteral("school/school.sqlite3"));
        QVERIFY(dbm()->openDatabase(school));
        if (onto == QLatin1String("a school")) {
            QVERIFY(addAccount());
            QVERIFY(setMarker(QStringLiteral("replaced")));
        }
        QString error;
        if (onto == QLatin1String("a sandbox")) {
            QVERIFY2(dbm()->openConsultantSandbox(backup, password, nullptr, &error), qPrintable(error));
        } else {
            QVERIFY2(dbm()->restoreEncryptedBackup(backup, password, &error), qPrintable(error));
            QCOMPARE(dbm()->databasePath(), school);
            QCOMPARE(entryCount(QStringLiteral("DB_RESTORE")), 1);
        }
        QCOMPARE(everyTableRow(dbm()->database()), expected);
        QCOMPARE(sqliteCli(dbm()->databasePath(), QStringLiteral("PRAGMA integrity_check;")),
                 QStringLiteral("ok"));
        QVERIFY(auditChainIntact());
        // The school as the earlier version left it, three closings on.
        QCOMPARE(storedSetting(QStringLiteral("school_name")), QStringLiteral("Kilima Hills Academy"));
        QCOMPARE(sqliteCli(dbm()->databasePath(), kSessionRows), backup.contains(QLatin1String("PreClose"))
                                                                     ? QStringLiteral("2026 Term 3")
                                                                     : QStringLiteral("2027 Term 1"));
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("<missing>"));
        QCOMPARE(scalar(dbm()->database(), QStringLiteral("SELECT COUNT(*) FROM students")).toInt(), 6);
        if (onto == QLatin1String("a sandbox")) return;
        const QList<std::pair<QString, QString>> owners = earlierSchoolsAccounts(backup);
        QCOMPARE(whoCannotSignIn(owners), QString());

        // Its staff are worked as today's: a name corrected keeps its login and its password, a
        // member removed has their login switched off, and one saved again under that name gets a
        // login of their own; nobody gets a second login.
        UserRecord head;
        QVERIFY2(dbm()->verifyDeskUser(QStringLiteral("principal"), QStringLiteral("Kilima-Head-2026"), &head,
                                       &error),
                 qPrintable(error));
        dbm()->setCurrentUser(head);
        const QSqlDatabase db = dbm()->database();
        // Brought to today's tables, the earlier file holds today's look-up indexes for logins.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE "
                                           "'idx_users_username_%' OR name LIKE 'idx_staff_login_%'"))
                     .toInt(),
                 4);
        // And today's indexes of a sitting's marks, in place of those an earlier version read by.
        QCOMPARE(sqliteCli(dbm()->databasePath(),
                           QStringLiteral(
                               "SELECT name FROM sqlite_master WHERE name IN ('idx_assessments_sitting', "
                               "'idx_assessments_folded_apart', 'idx_assessments_student_year', "
                               "'idx_assessments_sitting_key', 'idx_assessments_year_counted') "
                               "ORDER BY name;")),
                 QStringLiteral("idx_assessments_sitting_key\nidx_assessments_year_counted"));
        const int accounts = scalar(db, QStringLiteral("SELECT COUNT(*) FROM users")).toInt();
        const auto rowNaming = [&](const QString &login) {
            for (const StaffRecord &member : dbm()->fetchStaff(QString()).value())
                if (member.network_username == login) return member;
            return StaffRecord();
        };
        StaffRecord kamau = rowNaming(QStringLiteral("kamau"));
        QVERIFY(kamau.id > 0);
        kamau.full_name += QStringLiteral(" Wekesa");
        QVERIFY2(dbm()->saveStaff(kamau, &error), qPrintable(error));
        QCOMPARE(rowNaming(QStringLiteral("kamau")).full_name, kamau.full_name);
        UserRecord signedIn;
        QVERIFY2(dbm()->verifyDeskUser(QStringLiteral("kamau"), owners.at(1).second, &signedIn, &error),
                 qPrintable(error));
        const StaffRecord wanjiru = rowNaming(QStringLiteral("wanjiru"));
        QVERIFY(wanjiru.id > 0);
        QVERIFY(dbm()->deleteStaff(wanjiru.id));
        QVERIFY(!dbm()->verifyDeskUser(QStringLiteral("wanjiru"), owners.at(2).second, &signedIn, &error));
        StaffRecord again;
        again.staff_no = QStringLiteral("KH-NEW");
        again.full_name = wanjiru.full_name;
        QVERIFY2(dbm()->saveStaff(again, &error), qPrintable(error));
        QCOMPARE(rowNaming(QStringLiteral("wanjiru2")).staff_no, again.staff_no);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), accounts + 1);
    }

    // A backup of a school whose ledger a tool wrote without keys, or with keys of another
    // folding, longer than the keying takes at a time, comes back whole and keyed: by a restore,
    // and by a sandbox before the window's thread opens it (the image is brought up to date
    // where the backup is read, as a restore's is).
    void longUnkeyedLedgerComesBackKeyed_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("stale");
        QTest::newRow("restored, keys missing") << u"restore"_s << false;
        QTest::newRow("restored, keys of another folding") << u"restore"_s << true;
        QTest::newRow("in a sandbox, keys missing") << u"sandbox"_s << false;
        QTest::newRow("in a sandbox, keys of another folding") << u"sandbox"_s << true;
    }

    void longUnkeyedLedgerComesBackKeyed() {
        QFETCH(QString, how);
        QFETCH(bool, stale);
        School school;
        QVERIFY(school.ok());
        QVERIFY(writeLongUnkeyedLedger(school.db(), stale));
        QVERIFY(!ledgerKeyedOtherwise(school.db()).isEmpty());
        const QString backup = school.folder() + QStringLiteral("/ledger.qlabackup");
        QString error;
        QVERIFY2(dbm()->createPasswordlessBackup(backup, &error), qPrintable(error));
        if (how == u"restore"_s) {
            QVERIFY2(dbm()->restoreEncryptedBackup(backup, &error), qPrintable(error));
        } else {
            // The sandbox's file as it stands once the backup is read, before the window opens it.
            QString whenWritten = u"never reached"_s;
            setBackupStepHook([&](const char *step) {
                if (qstrcmp(step, "sandbox-written") != 0) return;
                const QStringList sandboxes = QDir(school.folder() + u"/consultant_workspaces"_s)
                                                  .entryList({u"sandbox_*.sqlite3"_s}, QDir::Files);
                if (sandboxes.size() != 1) {
                    whenWritten = sandboxes.join(u", "_s);
                    return;
                }
                {
                    QSqlDatabase written = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"sandbox_written"_s);
                    written.setDatabaseName(school.folder() + u"/consultant_workspaces/"_s +
                                            sandboxes.first());
                    whenWritten = written.open() ? ledgerKeyedOtherwise(written) : written.lastError().text();
                    written.close();
                }
                QSqlDatabase::removeDatabase(u"sandbox_written"_s);
            });
            const auto unhook = qScopeGuard([] { setBackupStepHook({}); });
            QVERIFY2(dbm()->openConsultantSandbox(backup, QString(), nullptr, &error), qPrintable(error));
            QVERIFY2(whenWritten.isEmpty(), qPrintable(whenWritten));
        }
        // The school opened on it learnt that nothing is left to key from an index entry, not
        // by reading the ledger: its cache holds a fraction of the ledger's pages.
        const int cached = cachedBytes(dbm()->database());
        QVERIFY2(cached < 1024 * 1024, qPrintable(QStringLiteral("%1 bytes of pages read").arg(cached)));
        const QString keyed = ledgerKeyedOtherwise(dbm()->database());
        QVERIFY2(keyed.isEmpty(), qPrintable(keyed));
        QCOMPARE(storedSetting(u"reference_keys_folded_as"_s), QString::number(kReferenceKeyVersion));
        QCOMPARE(sqliteCli(dbm()->databasePath(), u"PRAGMA integrity_check;"_s), u"ok"_s);
        if (how == u"sandbox"_s) {
            QVERIFY2(dbm()->reopenDatabase(&error), qPrintable(error));
        }
        dbm()->setCurrentUser(UserRecord());
    }

    // An image brought up to date beside the school (a restore's, a sandbox's) is read through
    // once: its connection keeps the small cache of one pass, not the open school's, whatever
    // the keying of an earlier version's file reads.
    void imagePreparedWithTheCacheOfOnePass() {
        QTemporaryDir dir;
        const QString name = u"prepared_image"_s;
        {
            QSqlDatabase image = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            image.setDatabaseName(dir.filePath(u"image.sqlite3"_s));
            QVERIFY(image.open());
            QString error;
            QVERIFY2(DatabaseManager::prepareSchoolFile(image, &error), qPrintable(error));
            QCOMPARE(scalar(image, u"PRAGMA cache_size"_s).toInt(), -kPassCacheKiB);
            releaseStatements(image);
            image.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The demonstration school as the version before this one wrote it (marks recorded twice by
    // its "Record Another Mark", one under an exam type spelt otherwise only in case; payments
    // with references; staff with logins; a teacher who chose their own password), its file
    // opened and its backup restored by this program: nothing of it is lost, its references and
    // marks are keyed as this version keys them, the head is told of the doubles that version
    // made, its year closes into classes the school holds, and everyone signs in as before.
    void earlierDemonstrationSchoolCarriesOn_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("changed");
        // What opening adds: the marks of what it keyed, gathered and settled (the sittings, the
        // persons' logins, the learners' curricula, their balances); a restore adds its own entry
        // too.
        const QString settingsAdded = u"school_settings: 4 added"_s;
        QTest::newRow("its file opened") << u"file"_s << QStringList{settingsAdded};
        const QStringList restored{u"audit_logs: 1 added"_s, settingsAdded};
        QTest::newRow("its backup restored on a fresh installation") << u"fresh"_s << restored;
        QTest::newRow("its backup restored over a school") << u"school"_s << restored;
    }

    void earlierDemonstrationSchoolCarriesOn() {
        QFETCH(QString, how);
        QFETCH(QStringList, changed);
        QTemporaryDir dir;
        FileRows earlier;
        QString error;
        if (how == u"file"_s) {
            const QString file = earlierDemonstrationFile(dir.path());
            QVERIFY(!file.isEmpty());
            earlier = fileRows(file, dir.path());
            QVERIFY2(dbm()->openDatabase(file), qPrintable(dbm()->openError()));
        } else {
            const QString backup = earlierBackup(u"dc589d79/passworded.qlabackup"_s);
            const QString image = dir.filePath(u"image.sqlite3"_s);
            QVERIFY2(decryptVaultToFile(backup, image, u"Demo-Backup-2026"_s, &error), qPrintable(error));
            earlier = fileRows(image, dir.path());
            QVERIFY(dbm()->openDatabase(dir.filePath(u"school/school.sqlite3"_s)));
            if (how == u"school"_s) QVERIFY(addAccount());
            QVERIFY2(dbm()->restoreEncryptedBackup(backup, u"Demo-Backup-2026"_s, &error), qPrintable(error));
            dbm()->setCurrentUser(UserRecord());
        }
        const QSqlDatabase db = dbm()->database();
        QCOMPARE(earlier.rows.value(u"students"_s).size(), 10);
        QCOMPARE(earlier.rows.value(u"assessments"_s).size(), 93);

        // Nothing lost: every row of every table the earlier file held is there, its values as
        // they were but for what opening it as this version does (listed).
        QCOMPARE(changedSince(earlier, db), changed);
        QCOMPARE(sqliteCli(dbm()->databasePath(), u"PRAGMA integrity_check;"_s), u"ok"_s);
        QVERIFY(auditChainIntact());

        // Its references keyed as this version keys them, in both ledgers.
        for (const auto &[table, code, key] :
             {std::tuple{"fee_transactions", "reference_code", "reference_key"},
              std::tuple{"pocket_money_ledger", "ref_code", "ref_key"}}) {
            const QStringList rows =
                queryRows(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 <> ''")
                                  .arg(QLatin1String(code), QLatin1String(key), QLatin1String(table)));
            QVERIFY2(!rows.isEmpty(), table);
            for (const QString &row : rows)
                QVERIFY2(row.section(u'|', 1, 1) == referenceKey(row.section(u'|', 0, 0)), qPrintable(row));
        }
        // Each learner's balance settled as its ledger makes it, in cents, and the pending fees
        // the sum of what those who owe owe.
        const QString ledgerBalances =
            u"SELECT student_id, CAST(TOTAL(ROUND(CASE WHEN tx_type = 'INVOICE' THEN amount ELSE -amount "
            "END * 100)) AS INTEGER) AS owed FROM fee_transactions WHERE tx_type IN ('INVOICE', "
            "'CREDIT_NOTE', 'PAYMENT') GROUP BY student_id"_s;
        const QStringList byHand =
            queryRows(db, u"SELECT student_id, owed FROM (%1) WHERE owed <> 0 ORDER BY "
                          "student_id"_s.arg(ledgerBalances));
        QVERIFY(!byHand.isEmpty());
        QCOMPARE(queryRows(db, u"SELECT student_id, balance_cents FROM learner_balances WHERE balance_cents "
                               "<> 0 ORDER BY student_id"_s),
                 byHand);
        const qint64 owedInAll =
            scalar(db, u"SELECT TOTAL(owed) FROM (%1) WHERE owed > 0"_s.arg(ledgerBalances)).toLongLong();
        QVERIFY(owedInAll > 0);
        bursaryUnderNoName();
        const DashboardSummary summary = dbm()->fetchDashboardSummary();
        QVERIFY2(summary.fees.ok(), qPrintable(summary.fees.why()));
        QCOMPARE(summary.fees.value().pending.cents(), owedInAll);
        dbm()->setCurrentUser(UserRecord());
        // Its marks keyed by sitting, one counted a sitting: the newest of the doubles.
        QCOMPARE(storedSetting(u"mark_sittings_folded_as"_s), u"2"_s);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM assessments WHERE sitting_key IS NULL"_s).toInt(), 0);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM (SELECT 1 FROM assessments WHERE superseded = 0 GROUP BY "
                            "student_id, academic_year, term, sitting_key HAVING COUNT(*) > 1)"_s)
                     .toInt(),
                 0);
        const auto doubledSittings = [&] {
            return queryRows(db,
                             u"SELECT s.admission_no, a.exam_type, a.superseded FROM assessments a JOIN "
                             "students s ON s.id = a.student_id WHERE a.subject = 'Agriculture & Nutrition' "
                             "AND a.term = 'Term 3' AND a.student_id IN (SELECT student_id FROM assessments "
                             "WHERE superseded <> 0) ORDER BY s.admission_no, a.id"_s);
        };
        QCOMPARE(
            doubledSittings(),
            (QStringList{u"ADM-2026-001|End-Term Assessment|1"_s, u"ADM-2026-001|End-Term Assessment|0"_s,
                         u"ADM-2026-002|End-Term Assessment|1"_s, u"ADM-2026-002|End-Term Assessment|0"_s,
                         u"ADM-2026-003|End-Term Assessment|1"_s, u"ADM-2026-003|END-TERM ASSESSMENT|0"_s}));
        // The head is told of those doubles, and only of them.
        const auto doubles = [&] {
            QStringList places;
            const Fetched<QList<DoubledMarks>> read = dbm()->assessments().fetchDoubledMarks();
            if (!read.ok()) return QStringList{read.why()};
            for (const DoubledMarks &place : read.value())
                places << QStringLiteral("%1, %2 %3: %4 sitting(s) of %5 learner(s), %6 too many")
                              .arg(place.grade_level, place.term, place.academic_year,
                                   QString::number(place.sittings), QString::number(place.learners),
                                   QString::number(place.extra));
            return places;
        };
        QCOMPARE(doubles(),
                 (QStringList{u"Grade 8 (JSS), Term 3 2026: 2 sitting(s) of 2 learner(s), 2 too many"_s,
                              u"Grade 9 (JSS), Term 3 2026: 1 sitting(s) of 1 learner(s), 1 too many"_s}));
        // Its sessions are counted as this version counts them.
        QVERIFY(scalar(db, u"SELECT sql FROM sqlite_master WHERE name = 'users_session_changes'"_s)
                    .toString()
                    .contains(u"session_change_kinds"_s));

        // Everyone signs in with the password they had: the demonstration's accounts, its
        // teachers ("mwangi", which Grace Wanjiru Mwangi's row names, beside "teacher", which no
        // row names and no name ties to her) and the teacher who chose their own.
        const QList<std::pair<QString, QString>> owners = {
            {u"admin"_s, u"admin123"_s},         {u"bursar"_s, u"bursar123"_s},
            {u"teacher"_s, u"teacher123"_s},     {u"secretary"_s, u"secretary123"_s},
            {u"mwangi"_s, u"teacher123"_s},      {u"ochieng"_s, u"teacher123"_s},
            {u"kamau"_s, u"Hisabati-Daima-77"_s}};
        QCOMPARE(whoCannotSignIn(owners), QString());
        UserRecord head;
        QVERIFY2(dbm()->verifyDeskUser(u"admin"_s, u"admin123"_s, &head, &error), qPrintable(error));
        dbm()->setCurrentUser(head);

        // A payment whose reference is one already on the learner's ledger, written otherwise, is
        // refused naming the earlier receipt.
        FeeTransactionRecord again;
        again.student_id = scalar(db, u"SELECT student_id FROM fee_transactions WHERE reference_code = "
                                      "'skl 4q7-txb3'"_s)
                               .toInt();
        QVERIFY(again.student_id > 0);
        again.tx_type = u"PAYMENT"_s;
        again.votehead = u"Tuition"_s;
        again.payment_method = u"M-Pesa"_s;
        again.reference_code = u"SKL4Q7TXB3"_s;
        again.amount = Money::fromCents(100000);
        again.term = u"Term 3"_s;
        again.academic_year = u"2026"_s;
        QVERIFY(!dbm()->feeLedger().recordFeePayment(again, 0, &error));
        const QString earlierReceipt =
            scalar(db, u"SELECT receipt_no FROM fee_transactions WHERE reference_code = 'skl 4q7-txb3'"_s)
                .toString();
        QVERIFY2(error.contains(earlierReceipt), qPrintable(error));

        // This version's writes add no double: a mark of another exam type stands beside the
        // sitting's, and a sheet's mark of a doubled sitting leaves it one mark, the head then told
        // only of the doubles left.
        AssessmentRecord another;
        another.student_id = again.student_id;
        another.subject = u"Agriculture & Nutrition"_s;
        another.term = u"Term 3"_s;
        another.academic_year = u"2026"_s;
        another.exam_type = u"Opener CAT"_s;
        another.score = 64;
        QVERIFY2(dbm()->assessments().saveAssessment(another, &error), qPrintable(error));
        AssessmentRecord sheet = another;
        sheet.student_id =
            scalar(db, u"SELECT id FROM students WHERE admission_no = 'ADM-2026-001'"_s).toInt();
        sheet.exam_type = u"end-term  assessment"_s;
        sheet.score = 71;
        MarkFiling filing;
        QVERIFY2(dbm()->assessments().fileMarkOverHeld(sheet, &filing, &error), qPrintable(error));
        QCOMPARE(filing.merged, 1);
        QCOMPARE(doubles(),
                 (QStringList{u"Grade 8 (JSS), Term 3 2026: 1 sitting(s) of 1 learner(s), 1 too many"_s,
                              u"Grade 9 (JSS), Term 3 2026: 1 sitting(s) of 1 learner(s), 1 too many"_s}));

        // Its year closes with every learner in a class the school holds, or kept back, named with
        // why.
        PeriodCloseOptions options;
        options.target_year = u"2027"_s;
        options.target_term = u"Term 1"_s;
        options.promote_classes = true;
        const Fetched<PeriodClosePreview> preview = dbm()->previewPeriodClose(options);
        QVERIFY2(preview.ok(), qPrintable(preview.why()));
        PeriodCloseResult result;
        QVERIFY2(dbm()->closeAcademicPeriod(options, &result, &error), qPrintable(error));
        QCOMPARE(result.kept_back, preview.value().kept_back);
        QCOMPARE(
            keptBackText(result.kept_back),
            u"The school has no class in Grade 10 (Senior): Chebet Nasimiyu Wekesa (ADM-2026-003, Grade 9 "
            "(JSS) North), David Mwenda Kirimi (ADM-2026-004, Grade 9 (JSS) North)"_s);
        QCOMPARE(result.promoted, preview.value().to_promote);
        QCOMPARE(
            queryRows(db, u"SELECT admission_no, grade_level, stream FROM students ORDER BY admission_no"_s),
            (QStringList{u"ADM-2026-001|Grade 9 (JSS)|North"_s, u"ADM-2026-002|Grade 9 (JSS)|North"_s,
                         u"ADM-2026-003|Grade 9 (JSS)|North"_s, u"ADM-2026-004|Grade 9 (JSS)|North"_s,
                         u"ADM-2026-005|Grade 8 (JSS)|West"_s, u"ADM-2026-006|Grade 8 (JSS)|West"_s,
                         u"ADM-2026-007|Grade 7 (JSS)|West"_s, u"ADM-2026-008|Grade 7 (JSS)|West"_s,
                         u"ADM-2026-009|Grade 6|Green"_s, u"ADM-2026-010|Grade 5|Blue"_s}));
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM students s WHERE NOT EXISTS (SELECT 1 FROM "
                            "classes_and_streams c WHERE c.grade_level = s.grade_level AND c.stream_name = "
                            "s.stream)"_s)
                     .toInt(),
                 0);
    }

    // Restoring replaces every account, so only a head may, as the school's file holds the acting
    // account now, whatever the desk's session remembers; on a fresh installation, with no
    // account at all, there is nobody to ask. A Bursar still makes backups.
    void restoreIsAHeads_data() {
        QTest::addColumn<QString>("acting");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("refusal");
        const QString bursarAccount = QStringLiteral(
            "INSERT INTO users (username, full_name, role, password_salt, password_hash, active, created_at) "
            "VALUES ('otieno', 'John Otieno', 'Bursar', 'pbkdf2_v1', 'bursar-hash', 1, '2026-01-01')");
        const QString refusedBursar = QStringLiteral(
            "Your current role 'Bursar' does not have authorization to restore a school backup, "
            "which replaces every user account.\n\nPlease contact the School Administrator to "
            "adjust your role permissions.");
        QTest::newRow("the head") << "head" << QStringList() << "";
        QTest::newRow("a bursar signed in afresh") << "otieno" << QStringList{bursarAccount} << refusedBursar;
        QTest::newRow("a head demoted at another desk")
            << "head"
            << QStringList{QStringLiteral("UPDATE users SET role = 'Bursar' WHERE username = 'head'")}
            << refusedBursar;
        QTest::newRow("a head disabled at another desk")
            << "head"
            << QStringList{QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                          "password_hash, active, created_at) VALUES ('deputy', 'Deputy', "
                                          "'Principal', 'pbkdf2_v1', 'deputy-hash', 1, '2026-01-01')"),
                           QStringLiteral("UPDATE users SET active = 0 WHERE username = 'head'")}
            << "This user account has been disabled.";
        QTest::newRow("a head removed at another desk")
            << "head"
            << QStringList{QStringLiteral("UPDATE users SET username = 'gone' WHERE username = 'head'")}
            << "Your user account is not among this school's accounts. Sign in again.";
        QTest::newRow("nobody signed in")
            << "" << QStringList()
            << "Nobody is signed in. Sign in with your own account to restore a "
               "school backup, which replaces every user account.";
        QTest::newRow("a fresh installation, no account at all")
            << "" << QStringList{QStringLiteral("DELETE FROM users")} << "";
    }

    void restoreIsAHeads() {
        QFETCH(QString, acting);
        QFETCH(QStringList, changes);
        QFETCH(QString, refusal);
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(backUpMarked(backup));
        QVERIFY(setMarker(QStringLiteral("live")));
        for (const QString &change : std::as_const(changes))
            QVERIFY2(exec(school.db(), change), qPrintable(change));
        // The desk's session remembers a head, or the bursar as signed in.
        UserRecord user;
        user.username = acting;
        user.role =
            acting == QLatin1String("otieno") ? QStringLiteral("Bursar") : QStringLiteral("Principal");
        if (acting.isEmpty()) user.role.clear();
        dbm()->setCurrentUser(user);
        // A bursar makes backups, as the backup page is theirs too.
        if (acting == QLatin1String("otieno"))
            QVERIFY(dbm()->createPasswordlessBackup(school.folder() + QStringLiteral("/bursar.qlabackup")));
        const QByteArray live = liveHash(school.path());
        const QString folder = entries(school.folder());

        QString error;
        QString asked;
        QCOMPARE(dbm()->admitRestore(&asked), refusal.isEmpty());
        const bool restored = dbm()->restoreEncryptedBackup(backup, QString(), &error);
        if (refusal.isEmpty()) {
            QVERIFY2(restored, qPrintable(error));
            QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("in the backup"));
            return;
        }
        QVERIFY(!restored);
        QCOMPARE(error, refusal);
        QCOMPARE(asked, refusal);
        QCOMPARE(liveHash(school.path()), live);
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
    }

    // A whole-school backup carries every account and secret out of the school, and a
    // period-closing package the school's period: they are written for the roles of the backup
    // page (a head, the bursary) only. Anyone else writes no file and changes nothing.
    void backupIsTheBackupPagesRoles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("written");
        for (const char *role : {"Teacher", "Secretary", "Boarding Matron", "Librarian", "Storekeeper"})
            QTest::newRow(role) << QString::fromLatin1(role) << false;
        for (const char *role : {"Bursar", "Principal"})
            QTest::newRow(role) << QString::fromLatin1(role) << true;
    }
    void backupIsTheBackupPagesRoles() {
        QFETCH(QString, role);
        QFETCH(bool, written);
        School school;
        QVERIFY(school.ok());
        dbm()->setCurrentUser(userOfRole(role));
        const QByteArray live = liveHash(school.path());
        const QString folder = entries(school.folder());
        const QString target = school.folder() + QStringLiteral("/whole-school.qlabackup");
        QString error;
        QCOMPARE(dbm()->createEncryptedBackup(target, QStringLiteral("pw"), &error), written);
        if (written) {
            QVERIFY2(QFileInfo::exists(target), qPrintable(error));
            return;
        }
        QCOMPARE(error, AccessPolicy::backupRefusal(role));
        PeriodCloseOptions options;
        options.target_year = QStringLiteral("2027");
        options.target_term = QStringLiteral("Term 1");
        error.clear();
        QVERIFY(!dbm()->exportPeriodClosingPackage(school.folder() + QStringLiteral("/close.qlaclose"),
                                                   options, QStringLiteral("pw"), &error));
        QCOMPARE(error, AccessPolicy::backupRefusal(role));
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(liveHash(school.path()), live);
    }

    // Inside a sandbox the acting account is still the school's own: its head restores there,
    // a bursar of the school does not, whatever accounts the client's file holds.
    void restoreInASandboxIsAHeadsOfTheSchool() {
        School school;
        QVERIFY(school.ok());
        QVERIFY(
            exec(school.db(), QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                             "password_hash, active, created_at) VALUES ('otieno', 'John "
                                             "Otieno', 'Principal', 'pbkdf2_v1', 'h', 1, '2026-01-01')")));
        const QString client = school.folder() + QStringLiteral("/client.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(client));
        QVERIFY(
            exec(school.db(), QStringLiteral("UPDATE users SET role = 'Bursar' WHERE username = 'otieno'")));
        QString error;
        QVERIFY2(dbm()->openConsultantSandbox(client, QString(), nullptr, &error), qPrintable(error));
        UserRecord bursar;
        bursar.username = QStringLiteral("otieno");
        bursar.role = QStringLiteral("Principal");
        dbm()->setCurrentUser(bursar);
        QVERIFY(!dbm()->restoreEncryptedBackup(client, QString(), &error));
        QVERIFY2(error.startsWith(QStringLiteral("Your current role 'Bursar'")), qPrintable(error));
        headAtTheDesk();
        QVERIFY2(dbm()->restoreEncryptedBackup(client, QString(), &error), qPrintable(error));
        QVERIFY2(dbm()->reopenDatabase(&error), qPrintable(error));
    }

    // A restore killed once its image has the school's place, before its entry was written,
    // still has its entry after the next start: the image carried it. Killed before the rename,
    // the school is its old self, with no entry and nothing waiting.
    void restoreKilledBeforeItsEntryHasItAfterTheNextStart_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("restored");
        for (const char *step : {"image-ready", "safety-written", "closed"})
            QTest::newRow(step) << step << false;
        for (const char *step : {"renamed", "restored-opened"})
            QTest::newRow(step) << step << true;
    }

    void restoreKilledBeforeItsEntryHasItAfterTheNextStart() {
        QFETCH(QString, step);
        QFETCH(bool, restored);
        QTemporaryDir dir;
        const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
        QVERIFY(dbm()->openDatabase(school));
        QVERIFY(addAccount());
        QVERIFY(setMarker(QStringLiteral("new")));
        QVERIFY(dbm()->createPasswordlessBackup(dir.filePath(QStringLiteral("new.qlabackup"))));
        QVERIFY(setMarker(QStringLiteral("old")));
        dbm()->closeDatabase();

        const QString killed = runKilled(dir.path(), QStringLiteral("restore"), step);
        QVERIFY2(killed.isEmpty(), qPrintable(killed));

        QVERIFY(dbm()->openDatabase(school));
        QCOMPARE(storedSetting(QStringLiteral("marker")),
                 restored ? QStringLiteral("new") : QStringLiteral("old"));
        QString error;
        QVERIFY2(dbm()->finishRestoreEntry(&error), qPrintable(error));
        // Once, however often the program starts again.
        QVERIFY(dbm()->finishRestoreEntry(&error));
        QCOMPARE(
            queryRows(dbm()->database(),
                      QStringLiteral("SELECT actor, details FROM audit_logs WHERE action = 'DB_RESTORE'")),
            restored ? QStringList{QStringLiteral("head|Restored database snapshot from: new.qlabackup")}
                     : QStringList());
        QCOMPARE(storedSetting(QStringLiteral("pending_restore_entry")), QStringLiteral("<missing>"));
        QCOMPARE(sqliteCli(school, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        // The restore's safety copy lasts the next start only when the image took the school's
        // place: one that restored nothing keeps none, whatever its step.
        dbm()->closeDatabase();
        QVERIFY(startAgain(school));
        QCOMPARE(safetyCopies(dir.path()).size(), restored ? 1 : 0);
        QCOMPARE(leftovers(dir.path()), QStringList());
        if (restored)
            QCOMPARE(markerInCopy(dir.filePath(safetyCopies(dir.path()).first())), QStringLiteral("old"));
    }

    // Each restore keeps its own dated copy of the data it replaced: a second restore (after
    // the wrong file was restored) leaves the first one's copy, and the newest five are kept.
    // A restore's long parts run where the window runs them, on a thread of their own, while the
    // window's thread goes on; they touch no connection of the thread that asked (a second one to
    // the school's file would stop the restore), and phones are told the school is busy meanwhile.
    void restoreRunsItsLongPartsOffTheAskingThread() {
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(backUpMarked(backup));
        QVERIFY(setMarker(QStringLiteral("live")));
        WorkProgress progress;
        QList<int> seen;
        int parts = 0;
        QList<bool> busyMeanwhile;
        // The old school file, set aside in the restore's own folder, before and after each part.
        const auto setAside = [&] {
            return !QDir(school.folder())
                        .entryList({QStringLiteral(".quellora-work-*")}, QDir::Dirs | QDir::Hidden)
                        .isEmpty();
        };
        QList<bool> setAsideBefore, setAsideAfter;
        const LongWork work{[&](const std::function<void()> &part, WorkProgress &told) {
                                ++parts;
                                busyMeanwhile << FileReplacement::underway();
                                setAsideBefore << setAside();
                                std::unique_ptr<QThread> worker(QThread::create(part));
                                worker->start();
                                worker->wait();
                                setAsideAfter << setAside();
                                seen << told.percent();
                            },
                            &progress};
        QString error, safety;
        QVERIFY2(dbm()->restoreEncryptedBackup(backup, QString(), &error, &safety, &work), qPrintable(error));
        QCOMPARE(parts, 3);
        // The phones are told the school is busy until the image has taken its place.
        QCOMPARE(busyMeanwhile.mid(0, 2), QList<bool>({true, true}));
        QVERIFY(!FileReplacement::underway());
        // The school's old file, as large as the school, is let go in a part of its own too.
        QCOMPARE(setAsideBefore, QList<bool>({true, true, true}));
        QCOMPARE(setAsideAfter, QList<bool>({true, true, false}));
        // Each part moved the progress on, and the school's file took its place after the first two.
        QCOMPARE(seen.size(), 3);
        QVERIFY2(seen.at(0) > 0 && seen.at(0) < seen.at(1), qPrintable(QString::number(seen.at(0))));
        QCOMPARE(progress.percent(), 95);
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("in the backup"));
        QCOMPARE(markerInCopy(safety), QStringLiteral("live"));
    }

    // Opening a sandbox reads the whole backup where the window runs it; a Cancel leaves the
    // school open and no sandbox file behind.
    void cancelledSandboxOpensNothing() {
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/client.qlabackup");
        QVERIFY(backUpMarked(backup));
        WorkProgress progress;
        const LongWork work{[](const std::function<void()> &part, WorkProgress &told) {
                                told.cancel();
                                part();
                            },
                            &progress};
        QString error;
        QVERIFY(!dbm()->openConsultantSandbox(backup, QString(), nullptr, &error, &work));
        QCOMPARE(error, QStringLiteral("Opening the backup was cancelled, so no sandbox was opened."));
        QVERIFY(!dbm()->isSandboxOpen());
        QCOMPARE(dbm()->databasePath(), school.path());
        QCOMPARE(QDir(school.folder() + QStringLiteral("/consultant_workspaces"))
                     .entryList({QStringLiteral("sandbox_*")}, QDir::Files),
                 QStringList());
    }

    // The school's own key material seals its backups; the window reads the backup and seals
    // the safety copy on a worker, which must use that material too, not the built-in one.
    void workOffTheWindowsThreadUsesTheSchoolsKey() {
        School school;
        QVERIFY(school.ok());
        QVERIFY(dbm()->setSetting(QStringLiteral("vault_key_material"), QString(64, QLatin1Char('7'))));
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(backUpMarked(backup));
        QVERIFY(setMarker(QStringLiteral("live")));
        WorkProgress progress;
        const LongWork work{[](const std::function<void()> &part, WorkProgress &) {
                                std::unique_ptr<QThread> worker(QThread::create(part));
                                worker->start();
                                worker->wait();
                            },
                            &progress};
        QString error, safety, label;
        QVERIFY2(dbm()->openConsultantSandbox(backup, QString(), &label, &error, &work), qPrintable(error));
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("in the backup"));
        QVERIFY(dbm()->reopenDatabase());
        leaveSandboxState();
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
        QVERIFY2(dbm()->restoreEncryptedBackup(backup, QString(), &error, &safety, &work), qPrintable(error));
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("in the backup"));
        // The safety copy opens with the school's key, read here on the window's thread.
        QCOMPARE(markerInCopy(safety), QStringLiteral("live"));
    }

    void eachRestoreKeepsItsOwnSafetyCopy() {
        Clock::pin(QDateTime(QDate(2026, 12, 14), QTime(10, 15)));
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(backUpMarked(backup));
        QStringList made;
        for (int i = 1; i <= 7; ++i) {
            QVERIFY(setMarker(QStringLiteral("before restore %1").arg(i)));
            QString safety, error;
            QVERIFY2(dbm()->restoreEncryptedBackup(backup, QString(), &error, &safety), qPrintable(error));
            QVERIFY(!made.contains(safety));
            made << safety;
            QCOMPARE(markerInCopy(safety), QStringLiteral("before restore %1").arg(i));
        }
        QCOMPARE(made.first(),
                 school.folder() + QStringLiteral("/auto_prerestore_safety_20261214_101500.qlabackup"));
        QCOMPARE(made.at(1),
                 school.folder() + QStringLiteral("/auto_prerestore_safety_20261214_101500_2.qlabackup"));
        QStringList kept;
        for (const QString &path : made.mid(2))
            kept << QFileInfo(path).fileName();
        kept.sort();
        QCOMPARE(safetyCopies(school.folder()), kept);
        // Another file that merely begins the same way is no copy of a restore, and stays.
        QVERIFY(
            writeFileBytes(school.folder() + QStringLiteral("/auto_prerestore_safety_mine.qlabackup"), "x"));
        QVERIFY(dbm()->restoreEncryptedBackup(backup, QString()));
        QVERIFY(
            QFileInfo::exists(school.folder() + QStringLiteral("/auto_prerestore_safety_mine.qlabackup")));
        QVERIFY(!QFileInfo::exists(made.at(2)));
    }

    // A wrong backup was restored, then five restores were refused once their image was in place
    // (its entry could not be written on the full disk) and five before it (an image the schema
    // cannot be built on): the copy of the data the wrong one replaced is still there, and the
    // refused ones kept no copy of their own to push it out.
    void refusedRestoresKeepTheCopyThatMatters() {
        School school;
        QVERIFY(school.ok());
        QVERIFY(setMarker(QStringLiteral("wrong")));
        const QString wrong = school.folder() + QStringLiteral("/wrong.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(wrong));
        const QString damaged = school.folder() + QStringLiteral("/damaged.qlabackup");
        QVERIFY(writeFullBackupOf(imageTheSchemaCannotBuildOn(school.folder()), damaged, QString()));
        QVERIFY(setMarker(QStringLiteral("the school's own")));

        QString first, error;
        QVERIFY2(dbm()->restoreEncryptedBackup(wrong, QString(), &error, &first), qPrintable(error));
        for (int i = 0; i < 5; ++i) {
            setBackupStepHook([](const char *step) {
                if (qstrcmp(step, "restored-opened") == 0) setDiskFault(DiskFault::FullDisk, 0);
            });
            QVERIFY(!dbm()->restoreEncryptedBackup(wrong, QString(), &error));
            setDiskFault(DiskFault::None);
            setBackupStepHook({});
            QVERIFY2(error.contains(QStringLiteral("so nothing was restored")), qPrintable(error));
            if (!dbm()->isOpen()) QVERIFY(dbm()->openDatabase(school.path()));
            QVERIFY(!dbm()->restoreEncryptedBackup(damaged, QString(), &error));
            QCOMPARE(error, kNotAnImage);
        }
        QCOMPARE(safetyCopies(school.folder()), QStringList{QFileInfo(first).fileName()});
        QCOMPARE(markerInCopy(first), QStringLiteral("the school's own"));
    }

    // The school's folder refuses its flush (the safety copy's name would not last a power cut):
    // the restore is refused before anything is replaced, and keeps no safety copy of its own
    // there to push an older one out.
    void restoreRefusedAtTheFolderFlushKeepsNoCopy() {
        QTemporaryDir dir;
        const QString school = dir.filePath(QStringLiteral("school/school.sqlite3"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("school"))));
        QVERIFY(dbm()->openDatabase(school));
        QVERIFY(addAccount());
        QVERIFY(setMarker(QStringLiteral("backed up")));
        QVERIFY(dbm()->createPasswordlessBackup(dir.filePath(QStringLiteral("new.qlabackup"))));
        QVERIFY(setMarker(QStringLiteral("live")));
        dbm()->closeDatabase();
        const QString folderBefore = entries(dir.filePath(QStringLiteral("school")));

        QProcess child;
        child.setProcessEnvironment(
            flushTrouble(QFileInfo(dir.filePath(QStringLiteral("school"))).canonicalFilePath(),
                         QStringLiteral("fail"), true));
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--restore-once"), dir.path()});
        QVERIFY(child.waitForFinished(60000));
        const QString message = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(message.startsWith(QStringLiteral("The pre-restore safety backup could not be written, so "
                                                   "nothing was restored")),
                 qPrintable(message));
        QCOMPARE(safetyCopies(dir.filePath(QStringLiteral("school"))), QStringList());
        QCOMPARE(entries(dir.filePath(QStringLiteral("school"))), folderBefore);
        QCOMPARE(sqliteCli(school, QStringLiteral("SELECT value FROM school_settings WHERE key = 'marker';")),
                 QStringLiteral("live"));
    }

    // Five restores with the clock a year ahead, then two after it was put right: each of those
    // restores keeps its own copy and names it, and the copies pruned are the oldest made, never
    // the newer ones with the earlier dates.
    void copiesGoInTheOrderTheyWereMade() {
        const QDateTime ahead(QDate(2027, 12, 14), QTime(10, 15));
        const QDateTime right(QDate(2026, 12, 14), QTime(10, 15));
        Clock::pin(ahead);
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(backup));
        QStringList made;
        for (int i = 0; i < 7; ++i) {
            Clock::pin(i < 5 ? ahead.addSecs(60 * i) : right.addSecs(60 * i));
            QVERIFY(setMarker(QStringLiteral("before restore %1").arg(i + 1)));
            QString safety, error;
            QVERIFY2(dbm()->restoreEncryptedBackup(backup, QString(), &error, &safety), qPrintable(error));
            made << QFileInfo(safety).fileName();
            if (i < 5) continue;
            QVERIFY(restoreSafetyNote(safety).endsWith(u'\n' + safety));
            QVERIFY(QFileInfo(safety).isFile());
            QCOMPARE(markerInCopy(safety), QStringLiteral("before restore %1").arg(i + 1));
        }
        QCOMPARE(made.mid(5),
                 (QStringList{QStringLiteral("auto_prerestore_safety_20261214_102000_6.qlabackup"),
                              QStringLiteral("auto_prerestore_safety_20261214_102100_7.qlabackup")}));
        QStringList kept = made.mid(2);
        kept.sort();
        QCOMPARE(safetyCopies(school.folder()), kept);
    }

    // The record of a backup commits before the new file takes the earlier backup's place: a
    // commit the database refuses, or one the full disk has no room for, leaves the earlier
    // backup whole at its target, nothing beside it, and no record of the new one. The user is
    // told so in a sentence, not in the database's own words.
    void backupWhoseRecordCannotCommit_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("commit refused") << "commit";
        QTest::newRow("disk full at the commit") << "full";
    }

    void backupWhoseRecordCannotCommit() {
        QFETCH(QString, obstacle);
        School school;
        QVERIFY(school.ok());
        const QString target = school.folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(setMarker(QStringLiteral("first")));
        QVERIFY(dbm()->createPasswordlessBackup(target));
        const QByteArray earlier = readFileBytes(target);
        const QString lastAt = storedSetting(QStringLiteral("last_backup_at"));
        QVERIFY(setMarker(QStringLiteral("second")));
        std::optional<WriteObstacle> refusal;
        if (obstacle == QLatin1String("commit")) {
            refusal.emplace(obstacle, school.path(), school.db());
            QVERIFY(refusal->ok());
        } else {
            setBackupStepHook([](const char *step) {
                if (qstrcmp(step, "vault-sealed") == 0) setDiskFault(DiskFault::FullDisk, 0);
            });
        }
        const QStringList audit = tableRows(school.db(), QStringLiteral("audit_logs"));
        const QString folder = entries(school.folder());
        Clock::pin(Clock::currentDateTime().addSecs(60));

        QString error;
        QVERIFY(!dbm()->createPasswordlessBackup(target, &error));
        setDiskFault(DiskFault::None);
        QVERIFY2(error == kUnrecorded,
                 qPrintable(QStringLiteral("the refused backup shows \"%1\"").arg(error)));
        QCOMPARE(readFileBytes(target), earlier);
        QCOMPARE(entries(school.folder()), folder);
        QCOMPARE(tableRows(school.db(), QStringLiteral("audit_logs")), audit);
        QCOMPARE(storedSetting(QStringLiteral("last_backup_at")), lastAt);
        const Fetched<OpenedVault> opened = openEncryptedVault(target, QString());
        QVERIFY2(opened.ok(), qPrintable(opened.why()));
    }

    // A device that really refuses the flush: the system's own fsync fails (a library loaded
    // into the child process makes it fail for the backups' folder alone), so the backup fails
    // as a write. Refused for the new file, the earlier backup stays; refused for the folder once
    // the new backup has its name, a power cut could still bring the earlier one back, so the
    // backup is not reported made either, the earlier one is put back, and no record names it.
    void deviceThatRefusesTheFlush_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("the new file") << false;
        QTest::newRow("its folder, after the rename") << true;
    }

    void deviceThatRefusesTheFlush() {
        QFETCH(bool, folder);
        QTemporaryDir dir;
        const QString backups = dir.filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        const QString target = backups + QStringLiteral("/school.qlabackup");
        QVERIFY(dbm()->openDatabase(dir.filePath(QStringLiteral("db/school.sqlite3"))));
        QVERIFY(addAccount());
        QVERIFY(dbm()->createPasswordlessBackup(target));
        const QString recordedAt = storedSetting(QStringLiteral("last_backup_at"));
        const int entriesBefore = entryCount(QStringLiteral("DB_BACKUP"));
        dbm()->closeDatabase();
        const QByteArray earlier = readFileBytes(target);

        const QString canonical = QFileInfo(backups).canonicalFilePath();
        const LimitedWrite result = writeUnderFileSizeLimit(
            target, qint64(1) << 30, ChildRights::Own,
            folder ? flushTrouble(canonical, QStringLiteral("fail"), true)
                   : flushTrouble(canonical + QStringLiteral("/."), QStringLiteral("fail")));
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.message, kCannotWrite);
        QVERIFY2(readFileBytes(target) == earlier, "the backup reported failed replaced the earlier one");
        const Fetched<OpenedVault> opened = openEncryptedVault(target, QString());
        QVERIFY2(opened.ok(), qPrintable(opened.why()));
        QCOMPARE(entries(backups), QStringLiteral("school.qlabackup"));
        QVERIFY(dbm()->openDatabase(dir.filePath(QStringLiteral("db/school.sqlite3"))));
        QCOMPARE(storedSetting(QStringLiteral("last_backup_at")), recordedAt);
        QCOMPARE(entryCount(QStringLiteral("DB_BACKUP")), entriesBefore);
    }

    // The disk-fault seam stands in the way of every database file; unset, it costs nothing: no
    // file-size call for each page written. Set to fill, it asks for one (which shows the count
    // sees the calls it is meant to).
    void diskFaultSeamCostsNothingUnset() {
        School school;
        QVERIFY(school.ok());
        QVERIFY(exec(school.db(), QStringLiteral("CREATE TABLE bulk (b BLOB)")));
        const auto insertRows = [&] {
            for (int i = 0; i < 200; ++i)
                if (!exec(school.db(), QStringLiteral("INSERT INTO bulk VALUES (randomblob(3000))")))
                    return false;
            return true;
        };
        int unset = 0, armed = 0;
        {
            FileSizeCalls calls;
            QVERIFY(calls.counting());
            QVERIFY(insertRows());
            unset = calls.calls();
        }
        {
            setDiskFault(DiskFault::FullDisk, qint64(1) << 40);
            FileSizeCalls calls;
            QVERIFY(insertRows());
            armed = calls.calls();
            setDiskFault(DiskFault::None);
        }
        QVERIFY2(armed >= 200, qPrintable(QString::number(armed)));
        QVERIFY2(unset < 20, qPrintable(QString::number(unset)));
    }

    // The school file is a link to the real one elsewhere: the restore writes into the file the
    // link names, the link stays a link, and the program goes on reading the restored data.
    void restoreThroughALink() {
        QTemporaryDir dir;
        const QString realFolder = dir.filePath(QStringLiteral("real"));
        QVERIFY(QDir().mkpath(realFolder));
        const QString real = realFolder + QStringLiteral("/school.sqlite3");
        const QString link = dir.filePath(QStringLiteral("school.sqlite3"));
        QVERIFY(dbm()->openDatabase(real));
        dbm()->closeDatabase();
        QVERIFY(QFile::link(real, link));
        QVERIFY(dbm()->openDatabase(link));
        QVERIFY(addAccount());
        const QString backup = dir.filePath(QStringLiteral("school.qlabackup"));
        QVERIFY(backUpMarked(backup));
        QVERIFY(setMarker(QStringLiteral("live")));

        QString error;
        QVERIFY2(dbm()->restoreEncryptedBackup(backup, QString(), &error), qPrintable(error));
        QCOMPARE(dbm()->databasePath(), link);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), real);
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("in the backup"));
        dbm()->closeDatabase();
        QCOMPARE(sqliteCli(real, QStringLiteral("SELECT value FROM school_settings WHERE key = 'marker';")),
                 QStringLiteral("in the backup"));
        QCOMPARE(workFolders(realFolder), QStringList());
        QCOMPARE(workFolders(dir.path()), QStringList());
    }

    // What a killed backup or restore left is removed at the next start: exactly the work
    // folders beside the school file and its sandboxes, nothing that merely looks like one and
    // nothing a link of that name points at.
    void leftoverWorkFoldersGoAtTheNextStart() {
        QTemporaryDir dir;
        const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
        const QString sandboxes = dir.filePath(QStringLiteral("consultant_workspaces"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        for (const QString &folder : {sandboxes, outside})
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFileBytes(outside + QStringLiteral("/keep.txt"), "keep"));
        const QStringList removed = {dir.filePath(QStringLiteral(".quellora-work-AbC123")),
                                     sandboxes + QStringLiteral("/.quellora-work-zz9Q0a")};
        const QStringList kept = {dir.filePath(QStringLiteral(".quellora-work-AbC12")),
                                  dir.filePath(QStringLiteral(".quellora-work-AbC1234")),
                                  dir.filePath(QStringLiteral(".quellora-work-AbC-12")),
                                  dir.filePath(QStringLiteral("quellora-work-AbC123")),
                                  dir.filePath(QStringLiteral("sub/.quellora-work-AbC123"))};
        for (const QString &folder : removed + kept) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/inner")));
            QVERIFY(writeFileBytes(folder + QStringLiteral("/snapshot.sqlite3"), "a whole school"));
        }
        QVERIFY(QFile::link(outside, dir.filePath(QStringLiteral(".quellora-work-Lnk123"))));

        QCOMPARE(removeLeftoverWorkFolders(school), 2);
        for (const QString &folder : removed)
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        for (const QString &folder : kept)
            QVERIFY2(QFileInfo::exists(folder + QStringLiteral("/snapshot.sqlite3")), qPrintable(folder));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".quellora-work-Lnk123"))).isSymLink());
        QCOMPARE(readFileBytes(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    }

    // The process dies at each step; the school's file then opens whole, holding either the old
    // database with every committed row (the one still in its log too) or the new one.
    void crashAtEachStep_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("step");
        for (const char *step : {"snapshot-written", "vault-sealed", "vault-written"})
            QTest::addRow("backup, %s", step) << "backup" << step;
        for (const char *step : {"image-ready", "journal-left", "safety-written", "closed", "renamed"})
            QTest::addRow("restore, %s", step) << "restore" << step;
        for (const char *step : {"sandbox-written", "sandbox-opened"})
            QTest::addRow("sandbox, %s", step) << "sandbox" << step;
        for (const char *step : {"sandbox-closed", "sandbox-removed"})
            QTest::addRow("leaving the sandbox, %s", step) << "leave" << step;
        for (const char *step :
             {"period-backup-written", "period-settings", "period-audited", "period-committed"})
            QTest::addRow("closing a period, %s", step) << "close" << step;
    }

    void crashAtEachStep() {
        QFETCH(QString, operation);
        QFETCH(QString, step);
        QTemporaryDir dir;
        const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
        const QString target = dir.filePath(QStringLiteral("target.qlabackup"));
        QVERIFY(dbm()->openDatabase(school));
        QVERIFY(addAccount());
        QVERIFY(setMarker(QStringLiteral("new")));
        QVERIFY(dbm()->createPasswordlessBackup(dir.filePath(QStringLiteral("new.qlabackup"))));
        QVERIFY(setMarker(QStringLiteral("old")));
        QVERIFY(dbm()->createPasswordlessBackup(target));
        dbm()->closeDatabase();
        const QByteArray oldBackup = readFileBytes(target);
        const QString sessionBefore = sqliteCli(school, kSessionRows);
        const QString backupRecords =
            QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = 'DB_BACKUP';");
        const QString backupsRecorded = sqliteCli(school, backupRecords);

        const QString killed = runKilled(dir.path(), operation, step);
        QVERIFY2(killed.isEmpty(), qPrintable(killed));

        QCOMPARE(sqliteCli(school, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        const QString marker =
            sqliteCli(school, QStringLiteral("SELECT value FROM school_settings WHERE key = 'marker';"));
        const QString walRow =
            sqliteCli(school, QStringLiteral("SELECT value FROM school_settings WHERE key = 'wal_row';"));
        if (operation == QLatin1String("restore") && marker == QLatin1String("new")) {
            QCOMPARE(walRow, QString());
        } else {
            QCOMPARE(marker, QStringLiteral("old"));
            QCOMPARE(walRow, QStringLiteral("kept"));
        }
        if (operation == QLatin1String("restore") && step == QLatin1String("renamed"))
            QCOMPARE(marker, QStringLiteral("new"));
        if (operation == QLatin1String("close")) {
            // The session and the closing's entry move together, and only once committed.
            const bool closed = step == QLatin1String("period-committed");
            QCOMPARE(sqliteCli(school, kSessionRows), closed ? QStringLiteral("2027 Term 1") : sessionBefore);
            QCOMPARE(sqliteCli(school, QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = "
                                                      "'PERIOD_CLOSED';")),
                     closed ? QStringLiteral("1") : QStringLiteral("0"));
        }
        if (operation == QLatin1String("backup")) {
            // The old backup or a whole new one, never a part.
            const Fetched<OpenedVault> opened = openEncryptedVault(target, QString());
            QVERIFY2(opened.ok(), qPrintable(opened.why()));
            QVERIFY(readFileBytes(target) == oldBackup || step != QLatin1String("snapshot-written"));
            // Recorded only once the new file is the one in place: killed with the file named
            // and the record not yet committed, the record is the earlier one's.
            const bool recorded = sqliteCli(school, backupRecords) != backupsRecorded;
            QCOMPARE(recorded, step == QLatin1String("vault-written"));
            if (recorded) QVERIFY(readFileBytes(target) != oldBackup);
        }
        // The school's own file opens in the program again, and the next start leaves no work
        // folder of the killed process beside it.
        QVERIFY(dbm()->openDatabase(school));
        QCOMPARE(storedSetting(QStringLiteral("marker")), marker);
        removeLeftoverWorkFolders(school);
        QCOMPARE(workFolders(dir.path()), QStringList());
    }

    // A process killed in the middle of writing a whole school (a real SIGKILL, where the writer
    // flushes its temporary before the rename), or with a sandbox open, leaves that copy behind:
    // the next start removes it beside the school, in the workspace and in the last backup's
    // folder. A link of such a name stays, and so does what it points at.
    void interruptedWorkLeavesNothingAtTheNextStart_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("step");  // a step to die at, or empty
        QTest::addColumn<QString>("dying"); // the flush of a file of this path kills the child
        QTest::addColumn<QString>("left");  // where, and what, the killed work left
        QTest::newRow("restore") << "restore"
                                 << ""
                                 << "/.auto_prerestore_safety_"
                                 << "/.auto_prerestore_safety_*.qlabackup.*";
        QTest::newRow("closing") << "close"
                                 << ""
                                 << "/.pre-close.qlabackup."
                                 << "/.pre-close.qlabackup.*";
        QTest::newRow("package apply") << "apply"
                                       << ""
                                       << "/.PreClose_"
                                       << "/.PreClose_*.qlabackup.*";
        QTest::newRow("backup") << "backup-away"
                                << ""
                                << "/backups/.target.qlabackup."
                                << "/backups/.target.qlabackup.*";
        // Folders no setting names: the write noted them before it began.
        QTest::newRow("backup into another folder") << "backup-elsewhere"
                                                    << ""
                                                    << "/elsewhere/.target.qlabackup."
                                                    << "/elsewhere/.target.qlabackup.*";
        QTest::newRow("package export into another folder") << "export-elsewhere"
                                                            << ""
                                                            << "/elsewhere/.next.qlaclose."
                                                            << "/elsewhere/.next.qlaclose.*";
        QTest::newRow("closing's safety backup in another folder") << "close-elsewhere"
                                                                   << ""
                                                                   << "/elsewhere/.pre-close.qlabackup."
                                                                   << "/elsewhere/.pre-close.qlabackup.*";
        QTest::newRow("sandbox being written") << "sandbox"
                                               << ""
                                               << "/consultant_workspaces/.sandbox_"
                                               << "/consultant_workspaces/.sandbox_*.sqlite3.*";
        QTest::newRow("sandbox open") << "sandbox"
                                      << "sandbox-opened"
                                      << ""
                                      << "/consultant_workspaces/sandbox_*.sqlite3*";
        // A copy of the client's school, as the sandbox is.
        QTest::newRow("restore inside a sandbox")
            << "restore-in-sandbox"
            << "restored-opened"
            << ""
            << "/consultant_workspaces/auto_prerestore_safety_*.qlabackup";
    }

    void interruptedWorkLeavesNothingAtTheNextStart() {
        QFETCH(QString, operation);
        QFETCH(QString, step);
        QFETCH(QString, dying);
        QFETCH(QString, left);
        QTemporaryDir dir;
        const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
        const QString backups = dir.filePath(QStringLiteral("backups"));
        const QString workspace = dir.filePath(QStringLiteral("consultant_workspaces"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        for (const QString &folder : {backups, workspace, elsewhere})
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(dbm()->openDatabase(school));
        QVERIFY(addAccount());
        QVERIFY(dbm()->createPasswordlessBackup(dir.filePath(QStringLiteral("new.qlabackup"))));
        QVERIFY(exportNextTerm(dir.filePath(QStringLiteral("next.qlaclose"))));
        QVERIFY(dbm()->createPasswordlessBackup(backups + QStringLiteral("/target.qlabackup")));
        dbm()->closeDatabase();
        // Links named as what is removed, each to a file that stays.
        const QString outside = dir.filePath(QStringLiteral("outside.qlabackup"));
        QVERIFY(writeFileBytes(outside, "keep"));
        const QStringList links = {dir.filePath(QStringLiteral(".school.qlabackup.quellora-tmp-abc123defg")),
                                   backups + QStringLiteral("/.target.qlabackup.quellora-tmp-zz9zz9zz9z"),
                                   workspace + QStringLiteral("/sandbox_20260101_080000123.sqlite3")};
        for (const QString &link : links)
            QVERIFY(QFile::link(outside, link));

        const QString killed = runKilled(dir.path(), operation, step, dying);
        QVERIFY2(killed.isEmpty(), qPrintable(killed));
        const QFileInfo wanted(dir.path() + left);
        QVERIFY2(!filesLike(wanted.absolutePath(), wanted.fileName()).isEmpty(),
                 qPrintable(entries(wanted.absolutePath())));

        // The next start.
        QVERIFY(startAgain(school));
        for (const QString &folder : {dir.path(), workspace, backups, elsewhere})
            QCOMPARE(leftovers(folder), QStringList());
        QVERIFY2(safetyCopies(workspace).isEmpty(), "a restore's safety copy outlived its sandbox");
        for (const QString &link : links)
            QCOMPARE(QFileInfo(link).symLinkTarget(), outside);
        QCOMPARE(readFileBytes(outside), QByteArray("keep"));
        QCOMPARE(storedSetting(QStringLiteral("last_backup_path")),
                 backups + QStringLiteral("/target.qlabackup"));
    }

    // A backup killed into a folder that is gone at the next start (a stick pulled out after the
    // crash) or that refuses the sweep (a read-only stick) stays in the write record, and the
    // first start that can sweep the folder removes what the backup left there; only then does
    // the record let the folder go.
    void pulledStickIsSweptWhenItIsBack_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("folder gone") << false;
        QTest::newRow("folder read-only") << true;
    }

    void pulledStickIsSweptWhenItIsBack() {
        QFETCH(bool, readOnly);
        QTemporaryDir dir;
        const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
        const QString stick = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(stick));
        QVERIFY(dbm()->openDatabase(school));
        QVERIFY(addAccount());
        QVERIFY(dbm()->createPasswordlessBackup(dir.filePath(QStringLiteral("new.qlabackup"))));
        dbm()->closeDatabase();
        const QString killed = runKilled(dir.path(), QStringLiteral("backup-elsewhere"), QString(),
                                         QStringLiteral("/elsewhere/.target.qlabackup."));
        QVERIFY2(killed.isEmpty(), qPrintable(killed));
        const QString pattern = QStringLiteral(".target.qlabackup.*");
        QCOMPARE(filesLike(stick, pattern).size(), 1);
        const QString record = writeFolderRecordOf(school);
        QVERIFY(notedWriteFolders(record).contains(stick));

        // A start that cannot sweep the folder.
        const QString pulled = dir.filePath(QStringLiteral("pulled"));
        const QFile::Permissions rights = QFile::permissions(stick);
        if (readOnly)
            QVERIFY(QFile::setPermissions(stick, QFile::ReadOwner | QFile::ExeOwner));
        else
            QVERIFY(QDir().rename(stick, pulled));
        const QStringList command = commandWithRights(
            {QCoreApplication::applicationFilePath(), QStringLiteral("--next-start"), school},
            readOnly ? ChildRights::HeldToFileModes : ChildRights::Own);
        QProcess start;
        start.start(command.first(), command.mid(1));
        QVERIFY(start.waitForFinished(60000));
        QCOMPARE(start.exitCode(), 0);
        if (readOnly) {
            QCOMPARE(filesLike(stick, pattern).size(), 1);
            QVERIFY(QFile::setPermissions(stick, rights));
        } else {
            QVERIFY(QDir().rename(pulled, stick));
        }
        QVERIFY2(
            notedWriteFolders(record).contains(stick),
            "the start forgot a folder it could not sweep: what the killed backup left there stays for good");

        // The first start that reaches it.
        QVERIFY(startAgain(school));
        QCOMPARE(filesLike(stick, pattern), QStringList());
        QVERIFY(!notedWriteFolders(record).contains(stick));
    }

    // Whatever stands at the write record's name that is not a regular file is never followed or
    // waited on: the start reads no folder from it and sweeps nothing through a link, and a write
    // that notes its folder finishes, with a record of its own in that place.
    void writeRecordThatIsNoFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("link to a record elsewhere") << "link";
        QTest::newRow("folder") << "folder";
    }

    void writeRecordThatIsNoFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
        const QString record = writeFolderRecordOf(school);
        const QString lured = dir.filePath(QStringLiteral("lured"));
        const QString luredRecord = dir.filePath(QStringLiteral("other-record"));
        const QString luredTemporary = lured + QStringLiteral("/.notes.txt.quellora-tmp-abcdefghij");
        const QString out = dir.filePath(QStringLiteral("out"));
        for (const QString &folder : {lured, out})
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFileBytes(luredTemporary, "a user's draft"));
        const QByteArray luredEntry = QFile::encodeName(lured) + '\0';
        QVERIFY(writeFileBytes(luredRecord, luredEntry));
        const auto plant = [&] {
            if (kind == QLatin1String("pipe"))
                return ::mkfifo(QFile::encodeName(record).constData(), 0600) == 0;
            if (kind == QLatin1String("link")) return QFile::link(luredRecord, record);
            return QDir().mkpath(record + QStringLiteral("/inner"));
        };
        QVERIFY(plant());

        removeInterruptedWrites(school, QString(), false);
        QVERIFY2(QFileInfo::exists(luredTemporary), "the start followed a link at the record's name");
        QCOMPARE(readFileBytes(luredRecord), luredEntry);

        // Planted again, as it may be at any time.
        QVERIFY(!QFileInfo::exists(record) || QFile::remove(record) || QDir(record).removeRecursively());
        QVERIFY(plant());
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--write-noted"), school, out + QStringLiteral("/written.txt")});
        const bool finished = child.waitForFinished(30000);
        if (!finished) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(finished, "the write waited on what stands at the record's name");
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(readFileBytes(out + QStringLiteral("/written.txt")), QByteArray("written"));
        struct stat info {};
        QVERIFY(::lstat(QFile::encodeName(record).constData(), &info) == 0);
        QVERIFY2(S_ISREG(info.st_mode), "the record's name still holds what is no record");
        QCOMPARE(notedWriteFolders(record), QStringList{out});
        QCOMPARE(readFileBytes(luredRecord), luredEntry);
    }

    // A closing or a package apply killed while its safety backup is written leaves the name it
    // claimed for it empty; the next start frees the name, so the next closing's safety backup
    // takes it rather than moving on to "_2". Once the safety backup is whole, the name holds it.
    void killedSafetyBackupLeavesItsNameFree_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("step");  // a step to die at, or empty
        QTest::addColumn<QString>("dying"); // the flush of a file of this path kills the child
        QTest::addColumn<QString>("name");  // where the safety backup goes, beside the school
        QTest::addColumn<bool>("whole");    // killed once it was in place
        struct Where {
            const char *operation;
            const char *name;
            const char *dying; // the flush of the safety backup's temporary
        };
        for (const Where &where :
             {Where{"close", "pre-close.qlabackup", "/.pre-close.qlabackup."},
              Where{"close-elsewhere", "elsewhere/pre-close.qlabackup", "/elsewhere/.pre-close.qlabackup."},
              Where{"apply", "PreClose_*.qlabackup", "/.PreClose_"}}) {
            QTest::addRow("%s, snapshot taken", where.operation) << where.operation << "snapshot-written"
                                                                 << "" << where.name << false;
            QTest::addRow("%s, vault being flushed", where.operation)
                << where.operation << "" << where.dying << where.name << false;
            QTest::addRow("%s, vault in place", where.operation) << where.operation << "vault-sealed"
                                                                 << "" << where.name << true;
        }
        QTest::newRow("close, safety backup written") << "close"
                                                      << "period-backup-written"
                                                      << ""
                                                      << "pre-close.qlabackup" << true;
    }

    void killedSafetyBackupLeavesItsNameFree() {
        QFETCH(QString, operation);
        QFETCH(QString, step);
        QFETCH(QString, dying);
        QFETCH(QString, name);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(dbm()->openDatabase(school));
        QVERIFY(addAccount());
        QVERIFY(dbm()->createPasswordlessBackup(dir.filePath(QStringLiteral("new.qlabackup"))));
        const QString package = dir.filePath(QStringLiteral("next.qlaclose"));
        QVERIFY(exportNextTerm(package));
        dbm()->closeDatabase();

        const QString killed = runKilled(dir.path(), operation, step, dying);
        QVERIFY2(killed.isEmpty(), qPrintable(killed));
        const QFileInfo wanted(dir.path() + u'/' + name);
        const QStringList claimed = filesLike(wanted.absolutePath(), wanted.fileName());
        QCOMPARE(claimed.size(), 1);
        const QString path = wanted.absolutePath() + u'/' + claimed.first();
        QCOMPARE(QFileInfo(path).size() > 0, whole);

        QVERIFY(startAgain(school));
        QCOMPARE(leftovers(wanted.absolutePath()), QStringList());
        if (whole) {
            const Fetched<OpenedVault> opened = openEncryptedVault(path, QString());
            QVERIFY2(opened.ok(), qPrintable(opened.why()));
            return;
        }
        QVERIFY2(!QFileInfo::exists(path),
                 "an empty file holds the safety backup's name after the next start");
        PeriodCloseResult result;
        QString error;
        PeriodCloseOptions options = nextTerm();
        options.pre_close_backup_path = path;
        const bool closed = operation == QLatin1String("apply")
                                ? dbm()->applyPeriodClosingPackage(package, QString(), &result, &error)
                                : dbm()->closeAcademicPeriod(options, &result, &error);
        QVERIFY2(closed, qPrintable(error));
        QCOMPARE(result.safety_backup_path, path);
    }

    // The school's folder takes the new image's name and then refuses to make it lasting (a
    // power cut could bring the old file back after the restore was reported made): the restore
    // has failed, the school's own data is back in place and open, and no copy of its own stays.
    void restoreWhoseFolderFlushFailsPutsTheSchoolBack() {
        School school;
        QVERIFY(school.ok());
        QVERIFY(setMarker(QStringLiteral("backed up")));
        const QString backup = school.folder() + QStringLiteral("/new.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(backup));
        QVERIFY(setMarker(QStringLiteral("live")));
        const QStringList copies = safetyCopies(school.folder());
        setBackupStepHook([](const char *step) {
            if (qstrcmp(step, "closed") == 0) setDiskFault(DiskFault::FailingFolderFlush);
        });
        QString error, safety;
        const bool restored = dbm()->restoreEncryptedBackup(backup, QString(), &error, &safety);
        setDiskFault(DiskFault::None);
        QVERIFY2(!restored, "a restore whose folder flush failed reported success");
        QCOMPARE(error,
                 QStringLiteral("The restored database could not be written to the disk, so nothing was "
                                "restored: %1")
                     .arg(qt_error_string(EIO)));
        QVERIFY(dbm()->isOpen());
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
        QCOMPARE(safetyCopies(school.folder()), copies);
        QCOMPARE(workFolders(school.folder()), QStringList());
    }

    // A restore inside a sandbox reopens its file: the leave question still counts every row the
    // sandbox changed, before the restore and after it, and counts as saved only the backups saved
    // from the sandbox, not those the restored image's activity log holds. The restore's own
    // safety copy, a copy of the client's school in the consultant workspace, goes with the
    // sandbox.
    void sandboxCountHoldsAcrossARestore() {
        School school;
        QVERIFY(school.ok());
        const QString client = school.folder() + QStringLiteral("/client.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(client));
        // Its log holds the entry of the backup above, saved at the school.
        const QString later = school.folder() + QStringLiteral("/later.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(later));
        QString error;
        QVERIFY2(dbm()->openConsultantSandbox(client, QString(), nullptr, &error), qPrintable(error));
        const QString workspace = QFileInfo(dbm()->databasePath()).absolutePath();
        makeFiveChanges();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(dbm()->sandboxActivity().changes.value(), 5);

        QString safety;
        QVERIFY2(dbm()->restoreEncryptedBackup(later, QString(), &error, &safety), qPrintable(error));
        QCOMPARE(QFileInfo(safety).absolutePath(), workspace);
        // The five, and the restore's own entry.
        SandboxActivity activity = dbm()->sandboxActivity();
        QVERIFY2(activity.changes.value() == 6,
                 qPrintable(QStringLiteral("after the restore the leave question counts %1 changes, not 6")
                                .arg(activity.changes.value())));
        QVERIFY2(activity.backups == 0, "a backup the school saved counts as one saved from the sandbox");
        QCOMPARE(activity.packages, 0);
        QVERIFY(dbm()->setSetting(QStringLiteral("report_circular_msg"), QStringLiteral("Closing")));
        QCOMPARE(dbm()->sandboxActivity().changes.value(), 7);
        QVERIFY(dbm()->createPasswordlessBackup(school.folder() + QStringLiteral("/updated.qlabackup")));
        activity = dbm()->sandboxActivity();
        QCOMPARE(activity.changes.value(), 7);
        QCOMPARE(activity.backups, 1);

        QVERIFY2(dbm()->reopenDatabase(&error), qPrintable(error));
        QVERIFY2(!QFileInfo::exists(safety),
                 "the restore's copy of the client's school outlived the sandbox");
        QCOMPARE(safetyCopies(workspace), QStringList());
    }

    void sandboxes() {
        School school;
        QVERIFY(school.ok());
        QVERIFY(setMarker(QStringLiteral("school")));
        const QString unnamed = school.folder() + QStringLiteral("/client.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(unnamed));
        QVERIFY(dbm()->setSetting(QStringLiteral("school_name"), QStringLiteral("Kilima School")));
        const QString named = school.folder() + QStringLiteral("/kilima.qlabackup");
        QVERIFY(dbm()->createEncryptedBackup(named, QStringLiteral("pw")));
        const QString workspace = school.folder() + QStringLiteral("/consultant_workspaces");

        QString label, error;
        quint64 swaps = dbm()->openFileSwaps();
        QVERIFY2(dbm()->openConsultantSandbox(unnamed, QString(), &label, &error), qPrintable(error));
        QCOMPARE(dbm()->openFileSwaps(), ++swaps);
        QCOMPARE(label, QStringLiteral("Client School (client.qlabackup)"));
        QCOMPARE(dbm()->sandboxLabel(), label);
        QVERIFY(dbm()->isSandboxOpen());
        QCOMPARE(dbm()->primaryDatabasePath(), school.path());
        const QString first = dbm()->databasePath();
        QCOMPARE(QFileInfo(first).absolutePath(), workspace);
        QVERIFY(QFileInfo(first).fileName().startsWith(QStringLiteral("sandbox_")));
        QCOMPARE(fileMode(first), 0600);

        QTest::qWait(5); // the file name has millisecond resolution
        QVERIFY2(dbm()->openConsultantSandbox(named, QStringLiteral("pw"), &label, &error),
                 qPrintable(error));
        QCOMPARE(label, QStringLiteral("Kilima School (kilima.qlabackup)"));
        const QString second = dbm()->databasePath();
        QVERIFY(second != first);
        QCOMPARE(dbm()->primaryDatabasePath(), school.path());
        QCOMPARE(QDir(workspace).entryList({QStringLiteral("sandbox_*.sqlite3")}, QDir::Files).size(), 2);

        // A restore inside the sandbox replaces the sandbox, not the school.
        const QByteArray own = liveHash(school.path());
        QVERIFY(setMarker(QStringLiteral("consultant")));
        QVERIFY2(dbm()->restoreEncryptedBackup(unnamed, &error), qPrintable(error));
        QCOMPARE(dbm()->databasePath(), second);
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("school"));
        QCOMPARE(safetyCopies(workspace).size(), 1);
        QCOMPARE(liveHash(school.path()), own);

        QVERIFY2(dbm()->reopenDatabase(&error), qPrintable(error));
        QCOMPARE(dbm()->openFileSwaps(), swaps + 3);
        QCOMPARE(dbm()->databasePath(), school.path());
        QVERIFY(!dbm()->isSandboxOpen());
        QVERIFY(dbm()->sandboxLabel().isEmpty());
        QVERIFY(QFileInfo::exists(first));
        for (const char *suffix : {"", "-wal", "-shm"})
            QVERIFY(!QFileInfo::exists(second + QLatin1String(suffix)));
        QCOMPARE(storedSetting(QStringLiteral("school_name")), QStringLiteral("Kilima School"));
    }

    // A sandbox whose image will not open leaves open what was open before: the school's own
    // file, or the sandbox the consultant was working in.
    void sandboxThatWillNotOpen_data() {
        QTest::addColumn<bool>("fromSandbox");
        QTest::newRow("from the school") << false;
        QTest::newRow("from another sandbox") << true;
    }

    void sandboxThatWillNotOpen() {
        QFETCH(bool, fromSandbox);
        School school;
        QVERIFY(school.ok());
        QVERIFY(setMarker(QStringLiteral("school")));
        const QString good = school.folder() + QStringLiteral("/good.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(good));
        const QString broken = school.folder() + QStringLiteral("/broken.qlabackup");
        QVERIFY(writeFullBackupOf(kUnopenableImage, broken, QString()));
        if (fromSandbox) {
            QVERIFY(dbm()->openConsultantSandbox(good, QString()));
            QVERIFY(setMarker(QStringLiteral("consultant")));
            QTest::qWait(5); // the file name has millisecond resolution
        }
        const QString before = dbm()->databasePath();
        const QString label = dbm()->sandboxLabel();

        QString error;
        QVERIFY(!dbm()->openConsultantSandbox(broken, QString(), nullptr, &error));
        QCOMPARE(error, QStringLiteral("Failed to open isolated sandbox database."));
        QVERIFY(dbm()->isOpen());
        QCOMPARE(dbm()->databasePath(), before);
        QCOMPARE(dbm()->isSandboxOpen(), fromSandbox);
        QCOMPARE(dbm()->sandboxLabel(), label);
        QCOMPARE(storedSetting(QStringLiteral("marker")),
                 fromSandbox ? QStringLiteral("consultant") : QStringLiteral("school"));
    }

    // When the school's own file cannot be opened again, the sandbox stays open with the
    // consultant's work in it.
    void leavingWhenThePrimaryCannotOpen_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("another program holds it") << "lock";
        QTest::newRow("no longer a database") << "junk";
    }

    void leavingWhenThePrimaryCannotOpen() {
        QFETCH(QString, obstacle);
        DatabaseManager::setBusyTimeout(100);
        School school;
        QVERIFY(school.ok());
        const QString backup = school.folder() + QStringLiteral("/b.qlabackup");
        QVERIFY(dbm()->createPasswordlessBackup(backup));
        QVERIFY(dbm()->openConsultantSandbox(backup, QString()));
        const QString sandbox = dbm()->databasePath();
        QVERIFY(setMarker(QStringLiteral("consultant")));
        std::optional<OtherConnection> other;
        if (obstacle == QLatin1String("lock")) {
            other.emplace(school.path());
            QVERIFY(other->ok());
            QVERIFY(other->exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
            QVERIFY(other->exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(other->exec(QStringLiteral("UPDATE school_settings SET value = value")));
        } else {
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(school.path() + QLatin1String(suffix));
            QVERIFY(writeFileBytes(school.path(), QByteArray(8192, 'j')));
        }

        QString error;
        const bool left = dbm()->reopenDatabase(&error);
        DatabaseManager::setBusyTimeout(5000);
        QVERIFY(!left);
        QCOMPARE(error, QStringLiteral("Failed to re-open primary school database."));
        QVERIFY(dbm()->isOpen());
        QCOMPARE(dbm()->databasePath(), sandbox);
        QVERIFY(dbm()->isSandboxOpen());
        QCOMPARE(storedSetting(QStringLiteral("marker")), QStringLiteral("consultant"));
        other.reset();
        // Once the obstacle is gone, leaving works.
        if (obstacle == QLatin1String("lock")) {
            QVERIFY2(dbm()->reopenDatabase(&error), qPrintable(error));
            QCOMPARE(dbm()->databasePath(), school.path());
            QVERIFY(!QFileInfo::exists(sandbox));
        }
    }

    void leavingAfterThePrimaryWasDeleted() {
        QTemporaryDir dir;
        const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
        QVERIFY(dbm()->openDatabase(school));
        const QString backup = dir.filePath(QStringLiteral("b.qlabackup"));
        QVERIFY(dbm()->createPasswordlessBackup(backup));
        QVERIFY(dbm()->openConsultantSandbox(backup, QString()));
        const QString sandbox = dbm()->databasePath();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(school + QLatin1String(suffix));

        QString error;
        QVERIFY(!dbm()->reopenDatabase(&error));
        QCOMPARE(error, QStringLiteral("Failed to re-open primary school database."));
        // No empty school was made in its place, and the sandbox's work is still there.
        QVERIFY(!QFileInfo::exists(school));
        QCOMPARE(dbm()->databasePath(), sandbox);
        QVERIFY(dbm()->isOpen());
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    setApplicationIdentity();
    setVaultKeyIterations(1000);
    int exitCode = 0;
    if (runLimitedWriteChild(argc, argv, backupBesideTarget, &exitCode)) return exitCode;
    if (argc == 3 && qstrcmp(argv[1], "--restore-once") == 0) {
        // Child mode: one restore of the folder's backup over its school; 0 when refused.
        const QString folder = QString::fromLocal8Bit(argv[2]);
        auto *dbm = DatabaseManager::instance();
        if (!dbm->openDatabase(folder + QStringLiteral("/school/school.sqlite3"))) return 3;
        headAtTheDesk();
        QString error;
        const bool restored =
            dbm->restoreEncryptedBackup(folder + QStringLiteral("/new.qlabackup"), QString(), &error);
        std::fputs(error.toUtf8().constData(), stdout);
        return restored ? 1 : 0;
    }
    if (argc == 3 && qstrcmp(argv[1], "--next-start") == 0) {
        // Child mode: what the next start does to what killed work left, for the school given.
        const QString school = QString::fromLocal8Bit(argv[2]);
        return startAgain(school) ? 0 : 3;
    }
    if (argc == 4 && qstrcmp(argv[1], "--write-noted") == 0) {
        // Child mode: one atomic write to the target, its folder noted in the school's write
        // record; 0 when it was written.
        noteWriteFoldersIn(writeFolderRecordOf(QString::fromLocal8Bit(argv[2])));
        return writeFileAtomically(QString::fromLocal8Bit(argv[3]), "written") ? 0 : 1;
    }
    if (argc == 5 && qstrcmp(argv[1], "--until-killed") == 0)
        return runUntilKilled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                              QString::fromLocal8Bit(argv[4]));
    BackupRestoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backup_restore.moc"
