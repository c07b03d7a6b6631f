#include "core/accounts/UserStore.h"
#include "core/audit/AuditTrail.h"
#include "core/backup/BackupCounts.h"
#include "core/backup/BackupSteps.h"
#include "core/backup/BackupTarget.h"
#include "core/backup/LongWork.h"
#include "core/backup/SafetyClaims.h"
#include "core/backup/SandboxChanges.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/EngineWords.h"
#include "core/database/FileAlone.h"
#include "core/database/OneRow.h"
#include "core/database/Schema.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Vault.h"
#include "core/util/Clock.h"
#include "core/util/Files.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>
#include <utility>

namespace quellora {

namespace {

const QLatin1String kFullBackup("FULL_BACKUP");
const QLatin1String kPeriodClose("PERIOD_CLOSE_DELTA");
const QByteArray kSqliteMagic("SQLite format 3");
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
const QLatin1String kNotAnImage("Decrypted payload is not a valid Quellora data vault.");
// A school image that opened but could not be read through: not the same as one that is no
// school's, nor one without a head. The engine's words are in the log.
const QLatin1String kImageNotReadBack(
    "The school records taken out of this backup could not be read back from this computer's disk, so "
    "nothing was changed. Check that the disk has room and is working, then try again.");
// The database's own words ("database or disk is full Unable to fetch row") tell the user nothing
// they can act on.
const QLatin1String kBackupUnrecorded("The backup could not be recorded in the school's database (is the "
                                      "disk full?), so no backup was saved.");
const QLatin1String kImageUnread("The school records inside this backup could not be read, so nothing was "
                                 "restored. The backup may be damaged: try another backup.");

BackupStepHook &stepHook() {
    static BackupStepHook hook;
    return hook;
}

bool fail(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}

const QLatin1String kWorkFolderPrefix(".quellora-work-");
const QLatin1String kWorkspaceFolder("/consultant_workspaces");

// Snapshots and images are made in a folder of their own beside the file they come from or
// replace: nobody else can read or plant anything there, and the final rename stays on one
// file system, where it is atomic. Removed with what it holds when the operation ends, or, when
// the process died first, at the next start (removeLeftoverWorkFolders).
std::unique_ptr<QTemporaryDir> privateFolderBeside(const QString &file, QString *error) {
    auto folder = std::make_unique<QTemporaryDir>(QFileInfo(file).absolutePath() + u'/' + kWorkFolderPrefix +
                                                  QStringLiteral("XXXXXX"));
    if (!folder->isValid()) {
        fail(error, folder->errorString());
        return nullptr;
    }
    QFile::setPermissions(folder->path(), kOwnerOnly | QFile::ExeOwner);
    return folder;
}

// A school image opened on a connection of its own, closed and let go with the object.
class ImageConnection {
public:
    explicit ImageConnection(const QString &path) {
        static QAtomicInteger<quint64> serial;
        m_name = QStringLiteral("quellora_restore_check_%1").arg(++serial);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_open = m_db.open();
    }
    ~ImageConnection() {
        releaseStatements(m_db);
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    ImageConnection(const ImageConnection &) = delete;
    ImageConnection &operator=(const ImageConnection &) = delete;

    bool isOpen() const { return m_open; }
    const QSqlDatabase &db() const { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_open = false;
};

// A payload whose list of tables cannot be read is no database, so no school's.
bool readsAsDatabase(const QSqlDatabase &db) {
    SqlQuery tables(db, QStringLiteral("SELECT COUNT(*) AS tables FROM sqlite_master"));
    return fetchOneRow(tables, [](const SqlQuery &row) { return row.integer("tables"); }).ok();
}

// Whether SQLite finds the image whole, every page of it: a damaged page among the learners'
// payments is as much a loss as one among the accounts, and the school it would replace is whole.
// A failure when the check itself stopped at the damage.
Fetched<bool> passesIntegrityCheck(const QSqlDatabase &db) {
    SqlQuery check(db, QStringLiteral("PRAGMA integrity_check"));
    QStringList findings;
    const Fetched<qsizetype> walked =
        forEachRow(check, [&findings](const SqlQuery &row) { findings << row.text("integrity_check"); });
    if (!walked.ok()) return failedAs<bool>(walked);
    const bool whole = findings == QStringList{QStringLiteral("ok")};
    if (!whole)
        qCWarning(lcSql).noquote() << "The image taken out of the backup failed its integrity check:"
                                   << findings.join(QStringLiteral("; "));
    return Fetched<bool>::rows(whole);
}

// The tables every version of the program has written into a school file, from the first on. An
// image without one of them has lost it (a payload cut short, a file put together elsewhere): the
// migration would make it anew and empty, and a school whose ledger, register or marks are gone
// would take the live school's place as if whole. A table a later version added is no such sign,
// since an older image never had it, and is not listed.
const QStringList &everyVersionsTables() {
    static const QStringList tables =
        QStringLiteral(
            "assessments attendance audit_logs biometric_enrollments biometric_punch_logs book_loans "
            "cbc_projects certificate_collections classes_and_streams club_memberships cocurricular_clubs "
            "discipline_records dorm_allocations dormitories exam_papers fee_invoices fee_structures "
            "fee_transactions gate_passes hardware_devices inventory_items inventory_transactions "
            "library_books parent_notices pocket_money_ledger relief_assignments school_assets "
            "school_expenses school_settings school_subjects sickbay_visits staff staff_payslips students "
            "teacher_duties timetable_entries transport_allocations transport_routes users")
            .split(u' ');
    return tables;
}

// The tables later versions added, in the order they came, with the marks (their own presence,
// or a column added no earlier) that tell an image was written by a version that had them. An
// image's own version is the latest whose mark it shows: it must hold every table that version
// and the ones before it had, or it has lost one, and the migration would make it anew and empty.
struct LaterTables {
    QStringList tables;
    // "table.column" added to an older table by a version that had these tables.
    QStringList columns;
};

const QList<LaterTables> &laterVersionsTables() {
    static const QList<LaterTables> generations = {
        {{QStringLiteral("learner_class_history")}, {}},
        {{QStringLiteral("portal_sign_in_failures"), QStringLiteral("portal_request_answers")},
         {QStringLiteral("fee_transactions.reference_key"), QStringLiteral("pocket_money_ledger.ref_key")}},
        {{QStringLiteral("learner_balances")}, {}},
    };
    return generations;
}

// Each table of the file with its columns, in lower case.
Fetched<QHash<QString, QSet<QString>>> tableColumns(const QSqlDatabase &db) {
    SqlQuery query(db,
                   QStringLiteral("SELECT m.name AS table_name, p.name AS column_name FROM sqlite_master m "
                                  "JOIN pragma_table_info(m.name) p WHERE m.type = 'table'"));
    QHash<QString, QSet<QString>> columns;
    const Fetched<qsizetype> walked = forEachRow(query, [&columns](const SqlQuery &row) {
        columns[row.text("table_name")].insert(row.text("column_name").toLower());
    });
    if (!walked.ok()) return failedAs<QHash<QString, QSet<QString>>>(walked);
    return Fetched<QHash<QString, QSet<QString>>>::rows(std::move(columns));
}

// A trigger, view or index of a school file, as SQLite keeps it: its sql as written, with
// SQLite's own forms of the words that open it.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;
};

// A definition as compared: a name in double quotes is that name, as SQLite writes the name of a
// table renamed away and back into what refers to it ("ON \"staff\""). Nothing else is changed,
// not even a blank inside a literal.
QString comparedDefinition(const QString &sql) {
    static const QRegularExpression quoted(QStringLiteral("\"(\\w+)\""));
    return QString(sql).replace(quoted, QStringLiteral("\\1"));
}

Fetched<QList<SchemaObject>> schemaObjects(const QSqlDatabase &db) {
    SqlQuery query(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN "
                                      "('index', 'trigger', 'view') ORDER BY rowid"));
    return fetchRows(query, [](const SqlQuery &row) {
        return SchemaObject{row.text("type"), row.text("name"), row.text("tbl_name"),
                            comparedDefinition(row.text("sql"))};
    });
}

// What a school file of this version holds, as its schema makes it: each table with its columns,
// and its triggers, views and indexes by name.
struct SchoolSchema {
    QHash<QString, QSet<QString>> columns;
    QHash<QString, SchemaObject> objects;
};

const SchoolSchema &todaysSchema() {
    static const SchoolSchema schema = [] {
        const QString name = QStringLiteral("quellora_todays_schema");
        SchoolSchema found;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            QString why;
            if (db.open() && DatabaseManager::prepareSchoolFile(db, &why)) {
                const Fetched<QHash<QString, QSet<QString>>> columns = tableColumns(db);
                const Fetched<QList<SchemaObject>> objects = schemaObjects(db);
                if (columns.ok() && objects.ok()) {
                    found.columns = columns.value();
                    for (const SchemaObject &object : objects.value())
                        found.objects.insert(object.name, object);
                }
            }
            releaseStatements(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return found;
    }();
    return schema;
}

// The user_version this program's school files carry: it sets none, so a file with a higher
// one was written by a later program.
constexpr int kSchoolFileVersion = 0;

QString newerVersionRefusal(const QString &version, const QString &undone) {
    return QStringLiteral("This backup was written by a newer version of Quellora%1 than this one (%2), so "
                          "this computer cannot read all of it. Update Quellora here first. %3")
        .arg(version.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(version), programVersion(), undone);
}

// Why an image a later version wrote cannot be taken in, or nothing: its header names a later
// program, or its file a later format. Its records this version would neither show nor keep right.
Fetched<QString> newerVersionOf(const QSqlDatabase &db, const VaultHeader &header, const QString &undone) {
    if (writtenByNewerProgram(header.app_version))
        return Fetched<QString>::rows(newerVersionRefusal(header.app_version.trimmed(), undone));
    SqlQuery format(db, QStringLiteral("PRAGMA user_version"));
    const Fetched<std::optional<int>> version =
        fetchOneRow(format, [](const SqlQuery &row) { return row.integer("user_version"); });
    if (!version.ok()) return failedAs<QString>(version);
    if (version.value().value_or(0) > kSchoolFileVersion)
        return Fetched<QString>::rows(newerVersionRefusal(QString(), undone));
    return Fetched<QString>::rows(QString());
}

// Why an image holding a part this version never makes, or makes otherwise (made), is refused,
// naming the part ("the table exam_rooms"); undone says what was not done.
QString strangePartRefusal(const QString &part, bool made, const QString &undone) {
    return QStringLiteral("This backup holds %1, %2 this version of Quellora (%3): a newer version wrote it, "
                          "or another program changed it. %4")
        .arg(part, made ? QStringLiteral("written otherwise than") : QStringLiteral("which is not made by"),
             programVersion(), undone);
}

// An image holding a table or column this version does not know was written by a later one, or
// changed by another program: it is refused naming the first. Asked of a school image only:
// another program's file is no school.
Fetched<QString> unknownTablesOf(const QSqlDatabase &db, const SchoolSchema &today, const QString &undone) {
    const Fetched<QHash<QString, QSet<QString>>> held = tableColumns(db);
    if (!held.ok()) return failedAs<QString>(held);
    // Made by this version when first needed, not by its schema: the feature requests kept
    // before they are sent (ui/pages/settings/FeatureRequestDialog.cpp).
    static const QSet<QString> madeWhenNeeded = {QStringLiteral("feature_requests")};
    QStringList tables = held.value().keys();
    tables.sort();
    for (const QString &table : std::as_const(tables)) {
        if (table.startsWith(QLatin1String("sqlite_")) || madeWhenNeeded.contains(table)) continue;
        const auto known = today.columns.constFind(table);
        if (known == today.columns.cend())
            return Fetched<QString>::rows(
                strangePartRefusal(QStringLiteral("the table %1").arg(table), false, undone));
        QStringList columns = held.value().value(table).values();
        columns.sort();
        for (const QString &column : std::as_const(columns))
            if (!known->contains(column))
                return Fetched<QString>::rows(strangePartRefusal(
                    QStringLiteral("the column %1 of the table %2").arg(column, table), false, undone));
    }
    return Fetched<QString>::rows(QString());
}

// The same for the image's triggers, views and indexes, judged by name and by definition: each is
// one this version makes, as it makes it, or one an earlier version made that this one drops or
// makes anew or keeps at the open (retiredIndexes, earlierDefinitions). Any other would run inside the
// school's records (a trigger deleting every mark at a payment), or hold them to rules of its own.
Fetched<QString> strangeObjectsOf(const QSqlDatabase &db, const SchoolSchema &today, const QString &undone) {
    const Fetched<QList<SchemaObject>> held = schemaObjects(db);
    if (!held.ok()) return failedAs<QString>(held);
    for (const SchemaObject &object : held.value()) {
        // SQLite's own, made for a table's keys; nobody else may give a name of its kind.
        if (object.name.startsWith(QLatin1String("sqlite_"))) continue;
        const auto known = today.objects.constFind(object.name);
        const bool made = known != today.objects.cend() && known->type == object.type;
        if (made && known->table == object.table && known->sql == object.sql) continue;
        if (object.type == QLatin1String("index") && retiredIndexes().contains(object.name)) continue;
        if (object.type != QLatin1String("view") &&
            std::any_of(earlierDefinitions().cbegin(), earlierDefinitions().cend(),
                        [&object](const QString &sql) { return comparedDefinition(sql) == object.sql; }))
            continue;
        const QString part =
            object.type == QLatin1String("view")
                ? QStringLiteral("the view %1").arg(object.name)
                : QStringLiteral("the %1 %2 on the table %3").arg(object.type, object.name, object.table);
        return Fetched<QString>::rows(strangePartRefusal(part, made, undone));
    }
    return Fetched<QString>::rows(QString());
}

// The tables the image's own version had that it does not hold, in order: every version's, and
// those of the later versions up to its own (laterVersionsTables). Read before the migration,
// which would make every one of them.
Fetched<QStringList> lackedSchoolTables(const QSqlDatabase &db) {
    const Fetched<QHash<QString, QSet<QString>>> held = tableColumns(db);
    if (!held.ok()) return failedAs<QStringList>(held);
    const QHash<QString, QSet<QString>> &present = held.value();
    const auto holds = [&present](const QString &mark) {
        const QString table = mark.section(u'.', 0, 0);
        const QString column = mark.section(u'.', 1);
        return present.contains(table) && (column.isEmpty() || present.value(table).contains(column));
    };
    qsizetype own = -1;
    for (qsizetype at = 0; at < laterVersionsTables().size(); ++at) {
        const LaterTables &generation = laterVersionsTables().at(at);
        if (std::any_of(generation.tables.cbegin(), generation.tables.cend(), holds) ||
            std::any_of(generation.columns.cbegin(), generation.columns.cend(), holds))
            own = at;
    }
    QStringList had = everyVersionsTables();
    for (qsizetype at = 0; at <= own; ++at)
        had += laterVersionsTables().at(at).tables;
    QStringList lacked;
    for (const QString &table : had)
        if (!present.contains(table)) lacked << table;
    return Fetched<QStringList>::rows(lacked);
}

// Why an image lacking school tables is refused, naming them; one holding none of them is no
// school's file at all. undone says what was not done.
QString lackedTablesRefusal(const QStringList &lacked, const QString &undone) {
    if (std::all_of(everyVersionsTables().cbegin(), everyVersionsTables().cend(),
                    [&lacked](const QString &table) { return lacked.contains(table); }))
        return kNotAnImage;
    constexpr qsizetype kNamed = 8;
    QString named = lacked.mid(0, kNamed).join(QStringLiteral(", "));
    if (lacked.size() > kNamed)
        named += QStringLiteral(" and %1 more").arg(QString::number(lacked.size() - kNamed));
    return QStringLiteral("This backup is not a whole school: it lacks the school's %1 %2, so their "
                          "records would be lost. %3")
        .arg(lacked.size() == 1 ? QStringLiteral("table") : QStringLiteral("tables"), named, undone);
}

// A disk that would not take the image's writes, as the statement that failed tells it: the
// backup is then no less a school's, and is not called one that is none.
bool diskRefusedWrites(const Failure &failure) {
    return failure.is(EngineTrouble::Disk);
}

// A school file holds at least one account: a database with none would, in the school's place,
// open registration to whoever sat at the desk next.
Fetched<bool> holdsAnAccount(const QSqlDatabase &db) {
    SqlQuery accounts(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM users) AS any"));
    const Fetched<std::optional<bool>> any =
        fetchOneRow(accounts, [](const SqlQuery &row) { return row.integer("any") == 1; });
    if (!any.ok()) return failedAs<bool>(any);
    return Fetched<bool>::rows(any.value().value_or(false));
}

// Only a principal or administrator gives accounts their passwords, roles and state: restored
// without an active one that can sign in (one with a password, its own or the default staff
// password it must replace at the desk), the school could never be managed again. A failure
// when the accounts could not all be read: a head may be among those not read.
Fetched<bool> holdsHeadWhoCanSignIn(const QSqlDatabase &db) {
    SqlQuery heads(db, QStringLiteral("SELECT role FROM users WHERE active <> 0 AND password_hash <> ''"));
    bool found = false;
    const Fetched<qsizetype> walked = forEachRow(heads, [&found](const SqlQuery &row) {
        found = found || AccessPolicy::isPrincipalOrAdmin(row.text("role"));
    });
    if (!walked.ok()) return failedAs<bool>(walked);
    return Fetched<bool>::rows(found);
}

// The restore's entry, waiting in the image itself until the restored school writes it: a
// restore killed between the image taking the school's place and its entry has it written at
// the next start (DatabaseManager::finishRestoreEntry). School settings are in every school
// file ever made, whatever columns its activity log has yet.
const QLatin1String kPendingRestoreEntry("pending_restore_entry");

bool notePendingEntry(const QSqlDatabase &db, const QString &actor, const QString &details, QString *error) {
    SqlQuery note(db, QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) "
                                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    const QJsonObject entry{{QStringLiteral("actor"), actor}, {QStringLiteral("details"), details}};
    note.add(QString(kPendingRestoreEntry))
        .add(QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
    return note.exec(error);
}

// Each restore keeps its own copy of the data it replaces, so a second restore (after the wrong
// file was restored) never overwrites the only copy of what the first replaced; the newest few
// are kept. A copy is named by when it was made and, after the first, by its place in the order
// the copies were made: the clock may have been wrong for some of them, so that order is never
// read from the dates.
const QLatin1String kSafetyPrefix("auto_prerestore_safety_");
constexpr int kSafetyCopiesKept = 5;

struct SafetyCopy {
    QString stamp;
    qint64 n = 1;
    QString name;
};

// The restores' safety copies in a folder, newest first: by their number, then (copies from when
// the number counted only the copies of one second) by their time.
const QRegularExpression &safetyCopyName() {
    static const QRegularExpression pattern(
        QStringLiteral("^auto_prerestore_safety_(\\d{8}_\\d{6})(?:_(\\d{1,18}))?\\.qlabackup$"));
    return pattern;
}

QList<SafetyCopy> safetyCopiesIn(const QString &folder) {
    QList<SafetyCopy> copies;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = safetyCopyName().match(entry.fileName());
        if (match.hasMatch() && !entry.isSymLink())
            copies.append({match.captured(1),
                           match.captured(2).isEmpty() ? 1 : match.captured(2).toLongLong(),
                           entry.fileName()});
    }
    std::sort(copies.begin(), copies.end(), [](const SafetyCopy &a, const SafetyCopy &b) {
        return a.n != b.n ? a.n > b.n : a.stamp > b.stamp;
    });
    return copies;
}

// Numbered after the newest copy there, whatever the clock says now.
QString nextSafetyPath(const QString &folder) {
    const QString stamp = Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QList<SafetyCopy> copies = safetyCopiesIn(folder);
    for (qint64 n = copies.isEmpty() ? 1 : copies.first().n + 1;; ++n) {
        const QString path =
            n == 1 ? QStringLiteral("%1/%2%3.qlabackup").arg(folder, kSafetyPrefix, stamp)
                   : QStringLiteral("%1/%2%3_%4.qlabackup").arg(folder, kSafetyPrefix, stamp).arg(n);
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) return path;
    }
}

// Once a restore has succeeded: the copy it made is kept whatever else is there.
void pruneSafetyCopies(const QString &folder, const QString &kept) {
    int left = kSafetyCopiesKept - 1;
    for (const SafetyCopy &copy : safetyCopiesIn(folder)) {
        if (copy.name == QFileInfo(kept).fileName()) continue;
        if (left > 0)
            --left;
        else
            QFile::remove(folder + u'/' + copy.name);
    }
}

// Whether the image just taken out of a backup is a database's; a copy this computer's own disk
// could not read back is a failure, never "not a school's".
Fetched<bool> beginsWithSqliteImage(const QString &path) {
    const Fetched<QByteArray> head = readFileHead(path, kSqliteMagic.size());
    if (!head.ok()) {
        qCWarning(lcSql).noquote() << "The image taken out of the backup could not be read back:"
                                   << head.why();
        return Fetched<bool>::failed(kImageNotReadBack);
    }
    return Fetched<bool>::rows(head.value() == kSqliteMagic);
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

// What restore and sandbox tell apart before anything is decrypted. A file that could not be
// read is neither: it is refused with its own sentence.
enum class VaultKind { NotAVault, ClosingPackage, Other };
Fetched<VaultKind> vaultKindOf(const QString &path) {
    const Fetched<bool> vault = isEncryptedVaultFile(path);
    if (!vault.ok()) return failedAs<VaultKind>(vault);
    if (!vault.value()) return Fetched<VaultKind>::rows(VaultKind::NotAVault);
    const Fetched<VaultHeader> header = readBackupHeader(path);
    if (!header.ok()) return failedAs<VaultKind>(header);
    const bool package = header.value().valid && header.value().package_kind == kPeriodClose;
    return Fetched<VaultKind>::rows(package ? VaultKind::ClosingPackage : VaultKind::Other);
}

// Stops a statement of a connection once the person cancelled (SQLite's progress handler): the
// integrity check of a large school reads every page, and a backup's snapshot copies them.
class StopWhenCancelled {
public:
    // Work nobody can cancel leaves the connection's handler as it found it.
    StopWhenCancelled(const QSqlDatabase &db, const LongWork &work)
        : m_connection(work.progress ? sqliteConnection(db) : nullptr) {
        if (m_connection)
            sqlite3_progress_handler(m_connection, 1000, &StopWhenCancelled::stop, work.progress);
    }
    ~StopWhenCancelled() {
        if (m_connection) sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
    }
    StopWhenCancelled(const StopWhenCancelled &) = delete;
    StopWhenCancelled &operator=(const StopWhenCancelled &) = delete;

private:
    static int stop(void *progress) { return static_cast<WorkProgress *>(progress)->cancelled() ? 1 : 0; }
    sqlite3 *m_connection = nullptr;
};

// The header of a full backup of the open database, read from its settings.
VaultHeader fullBackupHeader(const DatabaseManager &dbm) {
    VaultHeader header;
    header.package_kind = kFullBackup;
    // A name, campus, year or term that could not be read is written as unknown (empty), never a
    // made-up one; the backup itself, a copy of the file, does not need them.
    const auto known = [](const Fetched<QString> &read) { return read.ok() ? read.value() : QString(); };
    header.school_name = known(dbm.getSetting(QStringLiteral("school_name"), QStringLiteral("Your School")));
    header.campus_name = known(dbm.campusName());
    header.academic_year =
        known(dbm.getSetting(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year())));
    header.current_term = known(dbm.getSetting(QStringLiteral("current_term"), QStringLiteral("Term 1")));
    // A count that could not be read is written as unknown, never as a school of no learners; the
    // backup itself, a copy of the file, does not need it.
    const Fetched<int> learners = dbm.countActiveStudents();
    header.student_count = learners.ok() ? learners.value() : kUnknownStudentCount;
    header.created_at = Clock::currentDateTime().toString(Qt::ISODate);
    header.app_version = programVersion();
    return header;
}

// The snapshot is written through caches as large as the connection's (SQLite gives the copy
// the same size), and a whole-file copy fills both as it reads: the connection's cache is held to
// a few megabytes while it runs, so a backup streams the file whatever the school's size, and is
// given back the size it had after.
class SnapshotCacheLimit {
public:
    explicit SnapshotCacheLimit(const QSqlDatabase &db) : m_db(db), m_held(cacheSize(db)) {
        setCacheSize(QString::number(-kPassCacheKiB));
    }
    ~SnapshotCacheLimit() {
        if (m_held.ok()) setCacheSize(QString::number(m_held.value()));
    }
    SnapshotCacheLimit(const SnapshotCacheLimit &) = delete;
    SnapshotCacheLimit &operator=(const SnapshotCacheLimit &) = delete;

private:
    // Without the size it had, the connection keeps the smaller cache rather than a guessed one.
    static Fetched<qint64> cacheSize(const QSqlDatabase &db) {
        SqlQuery pragma(db, QStringLiteral("PRAGMA cache_size"));
        const Fetched<std::optional<qint64>> size =
            fetchOneRow(pragma, [](const SqlQuery &row) { return row.int64("cache_size"); });
        if (!size.ok()) return failedAs<qint64>(size);
        if (!size.value()) return Fetched<qint64>::failed(QStringLiteral("The cache size was not given."));
        return Fetched<qint64>::rows(*size.value());
    }

    void setCacheSize(const QString &size) {
        SqlQuery pragma(m_db, QStringLiteral("PRAGMA cache_size = %1").arg(size));
        pragma.exec();
    }

    QSqlDatabase m_db;
    Fetched<qint64> m_held;
};

} // namespace

bool refuseSchoolFileAsTarget(const QString &target, const QString &openPath, const QString &primaryPath,
                              QString *error) {
    if (!isPartOfDatabase(target, openPath) && !isPartOfDatabase(target, primaryPath)) return false;
    fail(error, QStringLiteral("A backup or package cannot be saved over the school database itself. Choose "
                               "another file name."));
    return true;
}

bool DatabaseManager::admitRestore(QString *error) const {
    // The acting account lives in the school's own file, also while a sandbox is open.
    std::optional<ImageConnection> own;
    QSqlDatabase school = database();
    if (isSandboxOpen()) {
        if (!QFileInfo(m_primaryDatabasePath).isFile()) return fail(error, UserStore::accountsUnreadText());
        own.emplace(m_primaryDatabasePath);
        if (!own->isOpen()) return fail(error, UserStore::accountsUnreadText());
        school = own->db();
    }
    const UserStore accounts(school, actingUser());
    const Fetched<bool> any = accounts.hasUsers();
    if (!any.ok()) return fail(error, UserStore::accountsUnreadText());
    // A school file without a single account (a fresh installation's first window) has nobody to
    // ask, as its registration has not; from the first account on, only a head restores.
    if (!any.value()) return true;
    return accounts.checkActingHead(error, AccessPolicy::restoreRefusal);
}

SandboxActivity DatabaseManager::sandboxActivity() const {
    SandboxActivity activity;
    if (!isSandboxOpen()) return activity;
    // Every row leaving discards, entry or not, on this connection and on those the sandbox's
    // file was open on before (a restore inside it reopens the file); the log's entries only
    // where nothing counted.
    const Fetched<std::optional<int>> counted = sandboxChangeCount(database());
    if (!m_sandboxChangesCarried.ok()) {
        activity.changes = m_sandboxChangesCarried;
    } else if (!counted.ok()) {
        activity.changes = failedAs<int>(counted);
    } else if (counted.value()) {
        activity.changes = Fetched<int>::rows(m_sandboxChangesCarried.value() + *counted.value());
    } else if (!m_sandboxAuditMark.ok()) {
        activity.changes = failedAs<int>(m_sandboxAuditMark);
    } else {
        SqlQuery query(
            database(),
            QStringLiteral("SELECT COALESCE(SUM(action NOT IN ('DB_BACKUP', 'PERIOD_PACKAGE_EXPORT')), "
                           "0) AS changes FROM audit_logs WHERE id > ?"));
        query.add(m_sandboxAuditMark.value());
        const Fetched<std::optional<int>> logged =
            fetchOneRow(query, [](const SqlQuery &row) { return row.integer("changes"); });
        activity.changes =
            !logged.ok() ? failedAs<int>(logged)
                         : Fetched<int>::rows(m_sandboxChangesCarried.value() + logged.value().value_or(0));
    }
    // Counted as they were saved from this sandbox: a log restored into it may hold backups
    // the school saved, which are none of its own.
    activity.backups = std::max(0, m_sandboxBackups - m_sandboxSafetyCopies);
    activity.packages = m_sandboxPackages;
    return activity;
}

void DatabaseManager::carrySandboxCount() {
    const bool counting = std::exchange(m_sandboxCounting, false);
    if (!counting || !isSandboxOpen() || !QSqlDatabase::contains(m_connectionName) ||
        !m_sandboxChangesCarried.ok())
        return;
    const Fetched<std::optional<int>> counted =
        sandboxChangeCount(QSqlDatabase::database(m_connectionName, false));
    if (!counted.ok())
        m_sandboxChangesCarried = failedAs<int>(counted);
    else if (counted.value())
        m_sandboxChangesCarried = Fetched<int>::rows(m_sandboxChangesCarried.value() + *counted.value());
}

void DatabaseManager::resumeSandboxCount() {
    if (!isSandboxOpen()) return;
    QString unwatched;
    m_sandboxCounting = watchSandboxChanges(database(), &unwatched);
    if (!m_sandboxCounting)
        qCWarning(lcSql).noquote() << "The sandbox's changes are counted by its activity log only:"
                                   << unwatched;
}

namespace {

// The school's folder and its consultant workspace, as named and behind a link.
QStringList schoolPlaces(const QString &databasePath) {
    QStringList places;
    if (databasePath.isEmpty()) return places;
    for (const QString &path : {databasePath, QFileInfo(databasePath).canonicalFilePath()}) {
        if (path.isEmpty()) continue;
        const QString folder = QFileInfo(path).absolutePath();
        places << folder << folder + kWorkspaceFolder;
    }
    places.removeDuplicates();
    return places;
}

struct Sweep {
    int removed = 0;
    // The folder was read and everything due there went.
    bool whole = true;
};

// Removes the regular files in folder whose names match, and settles the notes a killed safety
// backup or restore left there; a link is no file of ours. A folder that is not there (a stick
// pulled out) or cannot be read is not swept.
Sweep sweepFolder(const QString &folder, const std::function<bool(const QString &)> &matches) {
    Sweep sweep;
    if (DIR *listing = ::opendir(QFile::encodeName(folder).constData()))
        ::closedir(listing);
    else
        return {0, false};
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink()) continue;
        const QString name = entry.fileName();
        if (matches(name)) {
            if (QFile::remove(entry.absoluteFilePath()))
                ++sweep.removed;
            else
                sweep.whole = false;
        } else if (isSafetyClaimNote(name) || isRestoreCopyNote(name)) {
            if (isSafetyClaimNote(name) ? settleSafetyClaimNote(folder, name)
                                        : settleRestoreCopyNote(folder, name))
                ++sweep.removed;
            else
                sweep.whole = false;
        }
    }
    return sweep;
}

// Exactly the names the work folders are made with, nothing that merely resembles them.
const QRegularExpression &workFolderName() {
    static const QRegularExpression pattern(QStringLiteral("^\\.quellora-work-[A-Za-z0-9]{6}$"));
    return pattern;
}

} // namespace

int removeLeftoverWorkFolders(const QString &databasePath) {
    const QRegularExpression &workFolder = workFolderName();
    const QStringList places = schoolPlaces(databasePath);
    int removed = 0;
    for (const QString &place : places) {
        const QFileInfoList entries =
            QDir(place).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            // A link of that name is no folder of ours: what it points at is left alone.
            if (entry.isSymLink() || !workFolder.match(entry.fileName()).hasMatch()) continue;
            if (QDir(entry.absoluteFilePath()).removeRecursively()) ++removed;
        }
    }
    return removed;
}

QString writeFolderRecordOf(const QString &databasePath) {
    if (databasePath.isEmpty()) return {};
    return QFileInfo(databasePath).absolutePath() + QStringLiteral("/.quellora-write-folders");
}

int removeInterruptedWrites(const QString &databasePath, const QString &lastBackupPath, bool sandboxOpen) {
    QStringList places = schoolPlaces(databasePath);
    if (!lastBackupPath.isEmpty()) places << QFileInfo(lastBackupPath).absolutePath();
    const QString record = writeFolderRecordOf(databasePath);
    const QStringList noted = record.isEmpty() ? QStringList() : notedWriteFolders(record);
    places << noted;
    places.removeDuplicates();
    // Exactly the names sandboxes are opened under, with the files SQLite keeps beside them.
    static const QRegularExpression sandboxCopy(
        QStringLiteral("^sandbox_\\d{8}_\\d{9}\\.sqlite3(?:-wal|-shm|-journal)?$"));
    int removed = 0;
    QStringList unswept;
    for (const QString &place : std::as_const(places)) {
        // Sandbox copies, and the safety copies of restores inside a sandbox, are copies of a
        // client's school.
        const bool sandboxesLeft = !sandboxOpen && place.endsWith(kWorkspaceFolder);
        const Sweep sweep = sweepFolder(place, [&](const QString &name) {
            return isAtomicWriteTemporary(name) ||
                   (sandboxesLeft &&
                    (sandboxCopy.match(name).hasMatch() || safetyCopyName().match(name).hasMatch()));
        });
        removed += sweep.removed;
        // A work folder of the school's goes whole at the start (removeLeftoverWorkFolders), and
        // is not there to sweep.
        const QFileInfo folder(place);
        const bool workFolderGone = !folder.exists() &&
                                    workFolderName().match(folder.fileName()).hasMatch() &&
                                    places.contains(folder.absolutePath());
        if (!sweep.whole && noted.contains(place) && !workFolderGone) unswept << place;
    }
    // A folder leaves the record only once a start has swept it: a stick pulled out after a crash
    // is swept at the first start that finds it back.
    if (!record.isEmpty()) keepNotedWriteFolders(record, unswept);
    return removed;
}

int removeSandboxSafetyCopies(const QString &workspace) {
    return sweepFolder(workspace, [](const QString &name) { return safetyCopyName().match(name).hasMatch(); })
        .removed;
}

QString programVersion() {
    return QStringLiteral(QUELLORA_VERSION);
}

bool writtenByNewerProgram(const QString &appVersion) {
    const QVersionNumber written = QVersionNumber::fromString(appVersion.trimmed());
    return !written.isNull() && written > QVersionNumber::fromString(programVersion());
}

QString restoreSafetyNote(const QString &safetyPath) {
    if (safetyPath.isEmpty()) return {};
    return QStringLiteral("\n\nThe data this restore replaced is kept in its safety backup:\n%1")
        .arg(safetyPath);
}

void setBackupStepHook(BackupStepHook hook) {
    stepHook() = std::move(hook);
}

void reachBackupStep(const char *step) {
    if (stepHook()) stepHook()(step);
}

bool DatabaseManager::createEncryptedBackup(const QString &targetPath, const QString &password,
                                            QString *error, const LongWork *longWork) {
    const LongWork inPlace;
    const LongWork &work = longWork ? *longWork : inPlace;
    // Asked here, where the desk's session is watched: the work's own connection is not.
    if (const QString signedOut = checkDeskSession(); !signedOut.isEmpty()) return fail(error, signedOut);
    // The whole school, its accounts and secrets in it, leaves in the file: asked of whoever acts.
    if (!AccessPolicy::mayBackUpSchool(actingUser().role, error)) return false;
    // Read here, on the thread whose connection the school's key is read from.
    const VaultKeyHold key;
    if (!key.ok()) return fail(error, key.why());
    bool written = false;
    QString why;
    // The whole of it runs where the long work runs, on that thread's own connection: the
    // snapshot and the sealing take seconds at a large school.
    work.run([&] {
        const FailureWatch watch;
        written = writeBackup(targetPath, password, nullptr, &why, work.within(0, 100));
        if (!written) sayNothingDone(&why, watch, QStringLiteral("No backup was saved."));
    });
    if (!written) fail(error, why);
    return written;
}

bool DatabaseManager::writeBackup(const QString &targetPath, const QString &password, QString *createdAt,
                                  QString *error, const LongWork &work) {
    if (refuseSchoolFileAsTarget(targetPath, m_databasePath, m_primaryDatabasePath, error)) return false;
    const QString cancelled = QStringLiteral("The backup was cancelled, so no backup was saved.");
    QString why;
    const auto workspace = privateFolderBeside(m_databasePath, &why);
    if (!workspace) return fail(error, why);
    const QString snapshot = workspace->filePath(QStringLiteral("snapshot.sqlite3"));
    work.reach(0, QStringLiteral("Copying the school's records…"));
    // A consistent copy of the live file, its WAL included, without closing it. The path is
    // bound, so no folder name can change the statement.
    {
        const SnapshotCacheLimit limit(database());
        const StopWhenCancelled stoppable(database(), work);
        SqlQuery vacuum(database(), QStringLiteral("VACUUM INTO ?"));
        vacuum.add(snapshot);
        const bool copied = vacuum.exec(&why);
        if (work.cancelled()) return fail(error, cancelled);
        if (!copied) return fail(error, why);
    }
    QFile::setPermissions(snapshot, kOwnerOnly);
    if (!QFileInfo(snapshot).isFile()) return fail(error, QStringLiteral("Failed to read snapshot image."));
    reachBackupStep("snapshot-written");
    constexpr int kSnapshotAt = 45;
    work.reach(kSnapshotAt, QStringLiteral("Sealing the backup…"));
    const qint64 snapshotBytes = std::max<qint64>(1, QFileInfo(snapshot).size());
    const StreamWatch sealing = [&](qint64 streamed) {
        work.reach(kSnapshotAt + int(std::min<qint64>(100 - kSnapshotAt,
                                                      streamed * (100 - kSnapshotAt) / snapshotBytes)),
                   QStringLiteral("Sealing the backup…"));
        return !work.cancelled();
    };

    const auto written = [&](bool done) {
        if (!done) {
            if (error && *error == QLatin1String("Cannot read input snapshot file."))
                *error = QStringLiteral("Failed to read snapshot image.");
            return false;
        }
        if (isSandboxOpen()) ++m_sandboxBackups;
        reachBackupStep("vault-written");
        return true;
    };
    // Left for the caller to record once what it was taken for has come about: the school is not
    // changed here at all.
    if (createdAt) {
        const VaultHeader header = fullBackupHeader(*this);
        const auto sealed = [](QString *) {
            reachBackupStep("vault-sealed");
            return true;
        };
        const bool done = encryptFileToVault(snapshot, header, targetPath, password, error, sealed, sealing);
        if (!done && work.cancelled()) return fail(error, cancelled);
        if (!written(done)) return false;
        *createdAt = header.created_at;
        return true;
    }

    // The record of the backup commits once the new file has the target's name for good, so it
    // never names a file that is not the one just written; a record that cannot commit (a full
    // disk, a failing device under the school's own file) puts the earlier backup back. The write
    // lock is taken first, so a file another program holds locked fails the backup before
    // anything is written.
    TransactionGuard transaction(database());
    if (!transaction.isOpen()) return fail(error, transaction.openError());
    const VaultHeader header = fullBackupHeader(*this);
    if (!recordBackup(targetPath, header.created_at, true, error)) return false;
    bool refused = false;
    const auto commit = [&](QString *) {
        reachBackupStep("vault-sealed");
        QString commitError;
        refused = !transaction.commit(&commitError);
        if (refused) qCWarning(lcSql).noquote() << "The backup's record could not commit:" << commitError;
        return !refused;
    };
    // The record's commit, once the file has its name, is the point of no return: a Cancel
    // after it changes nothing.
    const bool sealed = encryptFileToVault(snapshot, header, targetPath, password, error, commit, sealing);
    if (!sealed && refused) return fail(error, kBackupUnrecorded);
    if (!sealed && work.cancelled()) return fail(error, cancelled);
    return written(sealed);
}

bool DatabaseManager::recordBackup(const QString &targetPath, const QString &createdAt, bool nameIt,
                                   QString *error) {
    QString why;
    SettingsStore store = settings();
    if (nameIt && (!store.setValue(QStringLiteral("last_backup_at"), createdAt, &why) ||
                   !store.setValue(QStringLiteral("last_backup_path"), targetPath, &why))) {
        qCWarning(lcSql).noquote() << "The backup's record was refused:" << why;
        return fail(error, kBackupUnrecorded);
    }
    if (!logAudit(
            QStringLiteral("DB_BACKUP"),
            QStringLiteral("Created encrypted school backup: %1").arg(QFileInfo(targetPath).fileName())))
        return fail(error, QStringLiteral("The backup's audit entry could not be written, so no backup was "
                                          "saved."));
    return true;
}

bool DatabaseManager::createPasswordlessBackup(const QString &targetPath, QString *error) {
    return createEncryptedBackup(targetPath, QString(), error);
}

namespace {

QString restoreCancelledText() {
    return QStringLiteral("The restore was cancelled, so nothing was restored.");
}

// What a restore takes out of a backup before the school's file is touched.
struct RestoreImage {
    QString backup;
    QString password;
    // Where the image is written: a private folder beside the school's file.
    QString image;
    // The restore's own audit entry, written into the image (see notePendingEntry).
    QString actor;
    QString details;
    // The backup's header, which names the program that wrote it.
    VaultHeader header;
};

// Shares of the whole restore, for its progress: reading the backup, checking the image, writing
// the safety backup; the rest is the swap.
constexpr int kDecryptedAt = 40;
constexpr int kCheckedAt = 65;
constexpr int kSafetyWrittenAt = 95;
// A sandbox's shares of reading the backup and of checking the image; the rest is bringing the
// image up to date.
constexpr int kSandboxDecryptedAt = 60;
constexpr int kSandboxCheckedAt = 85;

// Why an image cannot be taken in as the school, or nothing; judged as it came out of its
// backup, before anything brings it up to date, by the restore and the sandbox alike. One with a
// damaged page may hold anything there, and is refused whole; one a later version wrote holds
// what this one cannot keep; one without a table its own version had has lost its records.
// unread is the refusal when the image cannot be read through, undone what was not done. Empty
// too when the person cancelled: the caller asks work.
QString imageRefusal(const QSqlDatabase &db, const VaultHeader &header, const LongWork &work,
                     const QString &unread, const QString &undone) {
    {
        const StopWhenCancelled stoppable(db, work);
        const Fetched<bool> whole = passesIntegrityCheck(db);
        if (work.cancelled()) return {};
        if (!whole.ok() || !whole.value()) return unread;
    }
    const Fetched<QString> newer = newerVersionOf(db, header, undone);
    if (!newer.ok()) return unread;
    if (!newer.value().isEmpty()) return newer.value();
    const Fetched<QStringList> lacked = lackedSchoolTables(db);
    if (!lacked.ok()) return unread;
    if (!lacked.value().isEmpty()) return lackedTablesRefusal(lacked.value(), undone);
    const SchoolSchema &today = todaysSchema();
    if (today.columns.isEmpty()) {
        qCWarning(lcSql).noquote() << "This version's own tables could not be made to judge the image by.";
        return unread;
    }
    const Fetched<QString> unknown = unknownTablesOf(db, today, undone);
    if (!unknown.ok()) return unread;
    if (!unknown.value().isEmpty()) return unknown.value();
    const Fetched<QString> strange = strangeObjectsOf(db, today, undone);
    if (!strange.ok()) return unread;
    return strange.value();
}

// Decrypts the backup into the image, checks every page of it, brings it to today's tables and
// judges it a school; the school's own file and connection are not touched, so this may run on
// any thread. Answers why not.
bool prepareRestoreImage(const RestoreImage &wanted, const LongWork &work, QString *error) {
    const QString writeFailed = QStringLiteral("Failed to write restored database into active location.");
    const qint64 backupBytes = std::max<qint64>(1, QFileInfo(wanted.backup).size());
    work.reach(0, QStringLiteral("Reading the backup…"));
    const StreamWatch decrypting = [&](qint64 streamed) {
        work.reach(int(std::min<qint64>(kDecryptedAt, streamed * kDecryptedAt / backupBytes)),
                   QStringLiteral("Reading the backup…"));
        return !work.cancelled();
    };
    bool outputFailed = false;
    if (!decryptVaultToFile(wanted.backup, wanted.image, wanted.password, error, &outputFailed, decrypting))
        return outputFailed ? fail(error, writeFailed) : false;
    work.reach(kDecryptedAt, QStringLiteral("Checking every record of the backup…"));
    const Fetched<bool> sqliteImage = beginsWithSqliteImage(wanted.image);
    if (!sqliteImage.ok()) return fail(error, sqliteImage.why());
    if (!sqliteImage.value()) return fail(error, kNotAnImage);
    const ImageConnection restored(wanted.image);
    if (!restored.isOpen() || !readsAsDatabase(restored.db())) return fail(error, kNotAnImage);
    // Judged as it came, before the migration below would make what it lacks.
    const QString refusal = imageRefusal(restored.db(), wanted.header, work, kImageUnread,
                                         QStringLiteral("Nothing was restored."));
    if (work.cancelled()) return fail(error, restoreCancelledText());
    if (!refusal.isEmpty()) return fail(error, refusal);
    work.reach(kCheckedAt - 5, QStringLiteral("Bringing the backup up to date…"));
    // Brought to today's tables as an opened file is, before it is judged: a backup of any
    // earlier version holds the tables of its day, and a table added since is no reason to
    // refuse it. An image whose tables today's cannot be built on is no school's.
    QString why;
    if (const FailureWatch preparing; !DatabaseManager::prepareSchoolFile(restored.db(), &why)) {
        qCWarning(lcSql).noquote() << "The image taken out of the backup could not be brought up to date:"
                                   << why;
        return fail(error, diskRefusedWrites(preparing.failure(why)) ? writeFailed : QString(kNotAnImage));
    }
    // An image whose accounts cannot all be read may hold anything in the rows not read.
    const Fetched<bool> accounts = holdsAnAccount(restored.db());
    if (!accounts.ok()) return fail(error, kImageUnread);
    if (!accounts.value()) return fail(error, kNotAnImage);
    const Fetched<bool> head = holdsHeadWhoCanSignIn(restored.db());
    if (!head.ok()) return fail(error, kImageUnread);
    if (!head.value())
        return fail(error, QStringLiteral("This backup holds no active principal or administrator with a "
                                          "password, so nobody could sign in to manage the school. "
                                          "Nothing was restored."));
    // Written with the image, so the entry goes wherever the image goes.
    if (!notePendingEntry(restored.db(), wanted.actor, wanted.details, &why)) return fail(error, writeFailed);
    work.reach(kCheckedAt, QStringLiteral("Saving a safety backup of the school as it is…"));
    return true;
}

} // namespace

bool DatabaseManager::restoreEncryptedBackup(const QString &backupPath, QString *error) {
    return restoreEncryptedBackup(backupPath, QString(), error);
}

bool DatabaseManager::restoreEncryptedBackup(const QString &backupPath, const QString &password,
                                             QString *error, QString *safetyBackupPath,
                                             const LongWork *longWork) {
    // Every account of the school is replaced by the backup's: a head's operation.
    if (!admitRestore(error)) return false;
    const QFileInfo backup(backupPath);
    if (!backup.isFile() || backup.size() < 64)
        return fail(error, QStringLiteral("Selected backup file does not exist or is invalid."));
    const Fetched<VaultKind> kind = vaultKindOf(backupPath);
    if (!kind.ok()) return fail(error, kind.why());
    if (kind.value() == VaultKind::NotAVault)
        return fail(error,
                    QStringLiteral("Only encrypted Tavori Code Quellora (.qlabackup) files can be imported "
                                   "into Quellora."));
    if (kind.value() == VaultKind::ClosingPackage)
        return fail(
            error, QStringLiteral("This file is an offline Period-Closing Package (.qlaclose). Use 'Import & "
                                  "Apply Period-Closing Package' so live student payments and admissions "
                                  "are preserved."));

    const QString opened = m_databasePath;
    // Through a link, the school lives in the file it names: that file gets the new image (a
    // rename over the link would replace the link and leave the real file behind, still read
    // by whoever follows the link). The database's log files lie beside that file too.
    const QString resolved = QFileInfo(opened).isSymLink() ? QFileInfo(opened).canonicalFilePath() : opened;
    const QString live = resolved.isEmpty() ? opened : resolved;
    const QString writeFailed = QStringLiteral("Failed to write restored database into active location.");
    QString why;
    const auto workspace = privateFolderBeside(live, &why);
    if (!workspace) return fail(error, writeFailed);
    const LongWork inPlace;
    const LongWork &work = longWork ? *longWork : inPlace;
    // The folder ends up holding the school's old file, or an image that was not used: freeing a
    // large file's blocks takes a while, so that goes where the rest of the long work goes.
    const auto clearWorkspace = qScopeGuard([&] { work.run([&] { workspace->remove(); }); });
    const VaultKeyHold key;
    if (!key.ok()) return fail(error, key.why());
    const FileReplacement replacing;
    // The whole new image is written, checked and brought up to date beside the live file before
    // anything happens to it; the window goes on answering meanwhile.
    const QString image = workspace->filePath(QStringLiteral("restored.sqlite3"));
    const Fetched<VaultHeader> backupHeader = readBackupHeader(backupPath);
    if (!backupHeader.ok()) return fail(error, backupHeader.why());
    const RestoreImage wanted{backupPath,
                              password,
                              image,
                              actingUser().username,
                              QStringLiteral("Restored database snapshot from: %1").arg(backup.fileName()),
                              backupHeader.value()};
    bool prepared = false;
    QString unprepared;
    work.run([&] { prepared = prepareRestoreImage(wanted, work, &unprepared); });
    if (work.cancelled()) return fail(error, restoreCancelledText());
    if (!prepared) return fail(error, unprepared);
    reachBackupStep("image-ready");

    const auto backIntoWal = [this] {
        SqlQuery wal(database(), QStringLiteral("PRAGMA journal_mode = WAL"));
        if (wal.exec()) wal.next();
    };
    // The program's own other connections (the portal's) are closed until the new file is open,
    // so that only another program can hold the file now.
    const FileAlone alone;
    // Out of WAL mode first: SQLite moves every committed page into the main file and removes
    // the log, and refuses while another connection is open. So no log of the old database
    // can be laid over the new one, and a crash from here on finds the old file whole.
    const QString mode = [this, &why] {
        SqlQuery journal(database(), QStringLiteral("PRAGMA journal_mode = DELETE"));
        return journal.exec(&why) && journal.next() ? journal.text("journal_mode") : QString();
    }();
    if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        backIntoWal();
        if (threadConnectionsOpen() > 0)
            return fail(error,
                        QStringLiteral("The school database is still in use by other work of this "
                                       "program (a terminal's punches being read, a backup), so "
                                       "nothing was restored. Please try again once it has finished."));
        return fail(error,
                    QStringLiteral("The school database is in use elsewhere, so nothing was restored. %1")
                        .arg(why)
                        .trimmed());
    }
    reachBackupStep("journal-left");
    // With the log folded in and no other connection open, the live file is the whole database
    // and its own consistent snapshot: the safety backup is one pass over it, where a backup of
    // a file in use needs a VACUUM and a pass. Without it nothing is replaced.
    const QString safetyFolder = QFileInfo(opened).absolutePath();
    const QString safety = nextSafetyPath(safetyFolder);
    // Noted first: a start after this process is killed keeps the copy only if the image took
    // the school's place by then.
    RestoreCopyNote copyNote;
    const bool noted = copyNote.write(safety, live);
    if (!noted) why = qt_error_string(errno);
    // A restore that restores nothing keeps no copy of its own: the school's file is the one it
    // was, and a copy of it would only push an older copy, perhaps the one that matters, out.
    const auto dropOwnCopy = [&safety] { QFile::remove(safety); };
    const qint64 liveBytes = std::max<qint64>(1, QFileInfo(live).size());
    const StreamWatch sealing = [&](qint64 streamed) {
        work.reach(kCheckedAt + int(std::min<qint64>(kSafetyWrittenAt - kCheckedAt,
                                                     streamed * (kSafetyWrittenAt - kCheckedAt) / liveBytes)),
                   QStringLiteral("Saving a safety backup of the school as it is…"));
        return !work.cancelled();
    };
    const VaultHeader header = fullBackupHeader(*this);
    bool sealed = false;
    if (noted)
        work.run([&] { sealed = encryptFileToVault(live, header, safety, QString(), &why, {}, sealing); });
    if (work.cancelled()) {
        backIntoWal();
        dropOwnCopy();
        return fail(error, restoreCancelledText());
    }
    if (!noted || !sealed) {
        backIntoWal();
        return fail(error, QStringLiteral("The pre-restore safety backup could not be written, so nothing "
                                          "was restored: %1")
                               .arg(why));
    }
    work.reach(kSafetyWrittenAt, QStringLiteral("Putting the backup in the school's place…"));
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
        openDatabase(opened);
        dropOwnCopy();
        return fail(error, writeFailed);
    }
    if (::rename(QFile::encodeName(image).constData(), QFile::encodeName(live).constData()) != 0) {
        openDatabase(opened);
        dropOwnCopy();
        return fail(error, writeFailed);
    }
    // Until the folder is on the disk, a power cut may bring back the old file after the restore
    // was reported made, and with it the school's data the user then went on changing.
    const bool lasting = flushFolderOf(live);
    const QString unflushed = lasting ? QString() : qt_error_string(errno);
    reachBackupStep("renamed");

    // The old file goes back in the new one's place, and is opened again. The reason is a copy:
    // it may be the open error that opening again replaces.
    const auto putBack = [&](const QString &what, const QString reason) {
        closeDatabase();
        // The old file left WAL mode before it was set aside, so a log the new image left
        // behind belongs to that image and must not be laid over the old one.
        QFile::remove(live + QStringLiteral("-wal"));
        QFile::remove(live + QStringLiteral("-shm"));
        const bool back =
            ::rename(QFile::encodeName(previous).constData(), QFile::encodeName(live).constData()) == 0;
        if (back) flushFolderOf(live);
        ++m_openFileSwaps;
        if (!back)
            return fail(error,
                        QStringLiteral("%1: %2 The school's data is in the pre-restore safety backup: %3")
                            .arg(what, reason, safety));
        dropOwnCopy();
        if (!openDatabase(opened))
            return fail(error,
                        QStringLiteral("%1, so nothing was restored: %2 The school's own database is back "
                                       "in place but could not be opened again: %3")
                            .arg(what, reason, m_openError));
        reloadSchoolPreferences();
        return fail(error, QStringLiteral("%1, so nothing was restored: %2").arg(what, reason).trimmed());
    };
    if (!lasting)
        return putBack(QStringLiteral("The restored database could not be written to the disk"), unflushed);
    ++m_openFileSwaps;
    if (!openDatabase(opened))
        return putBack(QStringLiteral("The restored database could not be opened"), m_openError);
    reloadSchoolPreferences();
    reachBackupStep("restored-opened");
    // A restore nobody can see in the activity log did not happen: without its entry (a full
    // disk), the school's own data goes back.
    if (!finishRestoreEntry(&why))
        return putBack(QStringLiteral("The restore's audit entry could not be written"), why);
    copyNote.release();
    pruneSafetyCopies(safetyFolder, safety);
    if (safetyBackupPath) *safetyBackupPath = safety;
    return true;
}

bool DatabaseManager::finishRestoreEntry(QString *error) {
    TransactionGuard transaction(database());
    if (!transaction.isOpen()) return fail(error, transaction.openError());
    const Fetched<QString> pending = readSetting(QString(kPendingRestoreEntry));
    if (!pending.ok()) return fail(error, pending.why());
    if (pending.value().isEmpty()) return true;
    const QJsonObject entry = QJsonDocument::fromJson(pending.value().toUtf8()).object();
    QString why;
    if (!AuditTrail(database(), entry.value(QStringLiteral("actor")).toString())
             .append(QStringLiteral("DB_RESTORE"), entry.value(QStringLiteral("details")).toString(), &why) ||
        !settings().remove(QString(kPendingRestoreEntry), &why) || !transaction.commit(&why))
        return fail(error, why);
    return true;
}

bool DatabaseManager::openConsultantSandbox(const QString &backupPath, const QString &password,
                                            QString *label, QString *error, const LongWork *longWork) {
    const Fetched<VaultKind> kind = vaultKindOf(backupPath);
    if (!kind.ok()) return fail(error, kind.why());
    if (kind.value() == VaultKind::NotAVault)
        return fail(error,
                    QStringLiteral(
                        "Only encrypted Quellora (.qlabackup) files can be opened in Consultant Sandbox."));
    if (kind.value() == VaultKind::ClosingPackage)
        return fail(
            error, QStringLiteral("A Period-Closing Package (.qlaclose) contains setup updates rather than a "
                                  "full database. Open a full .qlabackup file in Consultant Sandbox."));

    const QString primary = m_primaryDatabasePath.isEmpty() ? m_databasePath : m_primaryDatabasePath;
    const QString workspace = QFileInfo(primary).absolutePath() + kWorkspaceFolder;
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
    // The backup is read while the window goes on answering; its Cancel stops the reading.
    const VaultKeyHold key;
    if (!key.ok()) return refuse(key.why());
    const LongWork inPlace;
    const LongWork &work = longWork ? *longWork : inPlace;
    const qint64 backupBytes = std::max<qint64>(1, QFileInfo(backupPath).size());
    const StreamWatch reading = [&](qint64 streamed) {
        work.reach(int(std::min<qint64>(kSandboxDecryptedAt, streamed * kSandboxDecryptedAt / backupBytes)),
                   QStringLiteral("Reading the backup…"));
        return !work.cancelled();
    };
    const Fetched<VaultHeader> header = readBackupHeader(backupPath);
    if (!header.ok()) return refuse(header.why());
    bool decrypted = false;
    QString refusal;
    work.run([&] {
        decrypted = decryptVaultToFile(backupPath, sandbox, password, error, &outputFailed, reading);
        if (!decrypted || work.cancelled()) return;
        const Fetched<bool> sqliteImage = beginsWithSqliteImage(sandbox);
        if (!sqliteImage.ok()) {
            refusal = sqliteImage.why();
            return;
        }
        if (!sqliteImage.value()) {
            refusal = kNotAnImage;
            return;
        }
        const ImageConnection image(sandbox);
        if (!image.isOpen() || !readsAsDatabase(image.db())) {
            refusal = QStringLiteral("Failed to open isolated sandbox database.");
            return;
        }
        // Judged as a restore judges it, before the open's migration makes what it lacks: a
        // consultant's sandbox of a damaged school, or of one without its ledger, would show
        // every balance as 0.
        work.reach(kSandboxDecryptedAt, QStringLiteral("Checking every record of the backup…"));
        refusal =
            imageRefusal(image.db(), header.value(), work,
                         QStringLiteral("The school records inside this backup could not be read, so no "
                                        "sandbox was opened. The backup may be damaged: try another "
                                        "backup."),
                         QStringLiteral("No sandbox was opened."));
        if (!refusal.isEmpty() || work.cancelled()) return;
        // Brought up to date here, as a restore's image is, with the small cache of one pass: the
        // open below would otherwise key an earlier version's ledger and marks on the window's
        // thread, through a cache as large as the school.
        work.reach(kSandboxCheckedAt, QStringLiteral("Bringing the backup up to date…"));
        QString why;
        if (!DatabaseManager::prepareSchoolFile(image.db(), &why)) {
            qCWarning(lcSql).noquote() << "The sandbox's image could not be brought up to date:" << why;
            refusal = QStringLiteral("Failed to open isolated sandbox database.");
        }
    });
    if (work.cancelled())
        return refuse(QStringLiteral("Opening the backup was cancelled, so no sandbox was opened."));
    if (!decrypted)
        return refuse(outputFailed ? QStringLiteral("Could not create isolated sandbox database file.")
                                   : QString());
    if (!refusal.isEmpty()) return refuse(refusal);
    reachBackupStep("sandbox-written");

    if (m_primaryDatabasePath.isEmpty()) m_primaryDatabasePath = m_databasePath;
    // What was open comes back on a failure: from a sandbox, that sandbox, so the consultant
    // goes on in the file the page still names rather than in the school's own.
    const QString previous = m_databasePath;
    // The portal's connections follow the swap: none is left on the file given up.
    const FileAlone alone;
    closeDatabase();
    ++m_openFileSwaps;
    if (!openDatabase(sandbox)) {
        openDatabase(previous);
        return fail(error, QStringLiteral("Failed to open isolated sandbox database."));
    }
    reachBackupStep("sandbox-opened");
    reloadSchoolPreferences();
    {
        SqlQuery newest(database(), QStringLiteral("SELECT COALESCE(MAX(id), 0) AS newest FROM audit_logs"));
        const Fetched<std::optional<qint64>> mark =
            fetchOneRow(newest, [](const SqlQuery &row) { return row.int64("newest"); });
        m_sandboxAuditMark =
            mark.ok() ? Fetched<qint64>::rows(mark.value().value_or(0)) : failedAs<qint64>(mark);
    }
    // The open above began the count (resumeSandboxCount); what an earlier sandbox counted goes.
    m_sandboxChangesCarried = Fetched<int>::rows(0);
    m_sandboxBackups = 0;
    m_sandboxPackages = 0;
    m_sandboxSafetyCopies = 0;
    m_sandboxLabel = QStringLiteral("%1 (%2)").arg(
        shownOrDash(getSetting(QStringLiteral("school_name"), QStringLiteral("Client School"))),
        QFileInfo(backupPath).fileName());
    if (label) *label = m_sandboxLabel;
    return true;
}

} // namespace quellora
