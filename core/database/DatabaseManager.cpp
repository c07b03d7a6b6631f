/*
 * Opens, configures, swaps and closes the school's SQLite file, gives worker threads connections
 * of their own, and follows whether the account signed in at the desk still stands. The other
 * calls mostly build a short-lived store from database() and actingUser() and pass their arguments
 * on, so the user is settled at the moment of the call. openDatabase comes first: it records the
 * path, the owner thread and a generation number. Workers compare that generation to drop a
 * connection left on an earlier file. Sign-in puts a watch on the open connection, which
 * admitDeskAction answers.
 */
#include "core/database/DatabaseManager.h"

#include "core/academics/AcademicRecords.h"
#include "core/academics/AssessmentStore.h"
#include "core/academics/CbcProjectStore.h"
#include "core/academics/ClassResultsBuilder.h"
#include "core/academics/ClassStore.h"
#include "core/academics/ExamPaperStore.h"
#include "core/academics/ReportCardStore.h"
#include "core/accounts/AccountSettings.h"
#include "core/accounts/ActingUser.h"
#include "core/accounts/SchoolRegistration.h"
#include "core/accounts/UserStore.h"
#include "core/attendance/AttendanceRecords.h"
#include "core/attendance/AttendanceStore.h"
#include "core/audit/AuditLogRecord.h"
#include "core/audit/AuditTrail.h"
#include "core/backup/BackupSteps.h"
#include "core/backup/LongWork.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/dashboards/DashboardStore.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/EngineWords.h"
#include "core/database/FileAlone.h"
#include "core/database/Schema.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"
#include "core/demo/DemoReferenceSeeders.h"
#include "core/demo/DemoSeed.h"
#include "core/devices/DeviceRecords.h"
#include "core/devices/DeviceStore.h"
#include "core/finance/ExpenseRecords.h"
#include "core/finance/ExpenseStore.h"
#include "core/finance/FeeBillingStore.h"
#include "core/finance/FeeLedgerStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/finance/MpesaStore.h"
#include "core/gatepasses/GatePassRecords.h"
#include "core/gatepasses/GatePassStore.h"
#include "core/learners/FeeLock.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/StudentStore.h"
#include "core/learners/TeacherScopes.h"
#include "core/library/LibraryRecords.h"
#include "core/library/LibraryStore.h"
#include "core/notices/NoticeRecords.h"
#include "core/notices/ParentNoticeStore.h"
#include "core/payroll/PayrollRecords.h"
#include "core/payroll/PayrollRules.h"
#include "core/payroll/PayrollStore.h"
#include "core/security/AccessPolicy.h"
#include "core/staff/StaffRecords.h"
#include "core/staff/StaffStore.h"
#include "core/store/InventoryStore.h"
#include "core/store/StoreRecords.h"
#include "core/timetable/TimetableRecords.h"
#include "core/timetable/TimetableStore.h"
#include "core/util/Files.h"
#include "core/util/Money.h"
#include "core/welfare/ClubAssetStore.h"
#include "core/welfare/DormitoryStore.h"
#include "core/welfare/PocketMoneyStore.h"
#include "core/welfare/TransportStore.h"
#include "core/welfare/WelfareRecords.h"
#include "core/welfare/WelfareRegisterStore.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThreadStorage>

#include <sqlite3.h>
#include <unistd.h>

namespace quellora {

namespace {

// How long a statement waits for another program's write lock before it gives up. Long
// enough for a backup or another window's save to finish, short enough that a stuck lock is
// reported while the user still waits.
QAtomicInt g_busyTimeoutMs = 5000;

// Waits for another connection's write lock up to the busy limit, looking every millisecond.
// SQLite's own wait looks less and less often, every tenth of a second after a while: a long
// write that frees the lock for a moment between its slices (a terminal's log) would keep a
// phone's sign-in or a desk's save waiting until it ended.
int waitForTheLock(void *limit, int tries) {
    // Each thread times its own wait. SQLite passes tries as 0 on the first call for a blocked
    // lock, which restarts the clock, so a second blocked statement gets the full limit again and
    // not what the first one left over.
    thread_local QElapsedTimer waited;
    if (tries == 0) waited.start();
    // The limit travels as a number inside the pointer argument, so there is no address to follow
    // or free. Returning 0 makes SQLite give up with a busy error: with a limit of 5000 at the
    // first look after 5000 ms, with a limit of 0 at the very first look.
    if (waited.elapsed() >= qint64(reinterpret_cast<quintptr>(limit))) return 0;
    ::usleep(1000);
    // Any value but 0 asks SQLite to try the lock again, here after a pause of 1000 microseconds.
    return 1;
}

// Every connection to the file, the window's and the workers', is set up the same way.
bool configureConnection(const QSqlDatabase &db, QString *error) {
    const QString busy = QStringLiteral("PRAGMA busy_timeout = %1").arg(g_busyTimeoutMs.loadRelaxed());
    // SQLite leaves foreign_keys off unless each connection asks for it, so a connection that
    // missed this list would accept rows pointing at nothing. A negative cache_size counts KiB; a
    // positive one would count pages.
    for (const QString &pragma :
         {busy, QStringLiteral("PRAGMA synchronous = NORMAL"), QStringLiteral("PRAGMA foreign_keys = ON"),
          QStringLiteral("PRAGMA temp_store = MEMORY"),
          QStringLiteral("PRAGMA cache_size = -%1").arg(DatabaseManager::kPageCacheKiB)}) {
        if (!execStatement(db, pragma, error)) return false;
    }
    // SQLite keeps added functions per connection, not in the file, so a worker's connection needs
    // them as much as the window's does.
    if (!registerTextFunctions(db)) {
        *error = QStringLiteral("The text functions of the list searches could not be added.");
        return false;
    }
    if (sqlite3 *handle = sqliteConnection(db))
        sqlite3_busy_handler(handle, waitForTheLock,
                             reinterpret_cast<void *>(quintptr(g_busyTimeoutMs.loadRelaxed())));
    return true;
}

// A folder needs the execute right to be entered, which is why its mask has one right more than
// the file's.
constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

// Counts worker connections registered with Qt, over all threads. threadConnection adds one right
// after addDatabase, before it is known whether the file opens, and close takes one off under the
// same condition: that the name is registered.
QAtomicInt g_threadConnectionsOpen = 0;

// A worker thread's own connection, removed when the thread ends or hands it back.
struct ThreadConnection {
    // Empty while the thread holds no connection. close returns at once on an empty name, so the
    // destructor may follow an earlier close.
    QString name;
    // The manager's generation when the connection was made. A different number now means the file
    // has been opened, closed or swapped since.
    quint64 generation = 0;
    // Has to run on the thread that made the connection, because Qt ties a connection to its
    // thread.
    void close() {
        if (name.isEmpty()) return;
        if (QSqlDatabase::contains(name)) {
            // The false keeps Qt from opening a connection only to close it. The temporary handle
            // dies at the end of this statement, before removeDatabase, which complains about
            // handles still in use.
            releaseStatements(QSqlDatabase::database(name, false));
            QSqlDatabase::removeDatabase(name);
            g_threadConnectionsOpen.fetchAndSubRelaxed(1);
        }
        name.clear();
    }
    // QThreadStorage deletes its object when the thread finishes, so this closes the connection of
    // a worker that did not hand it back.
    ~ThreadConnection() { close(); }
};

// Owns the ThreadConnection of each thread that has asked for one. The object outlives
// releaseThreadConnection and is filled again by that thread's next threadConnection call.
QThreadStorage<ThreadConnection *> g_threadConnections;
// Numbers the connection names. Qt keeps names in one registry for the whole program and adding a
// name twice replaces the first connection, so threads must not share one: the first gets
// quellora_thread_conn_1, the next quellora_thread_conn_2.
QAtomicInteger<quint64> g_threadConnectionSerial;

} // namespace

// A negative limit counts as 0, which makes waitForTheLock give up at its first look. Connections
// that are already configured keep the limit they were given; the new one holds for connections
// set up after this call.
void DatabaseManager::setBusyTimeout(int milliseconds) {
    g_busyTimeoutMs.storeRelaxed(milliseconds < 0 ? 0 : milliseconds);
}

// Built at the first call and kept until the program ends. C++ lets that construction happen once
// even when several threads make the first call together.
DatabaseManager *DatabaseManager::instance() {
    static DatabaseManager manager;
    return &manager;
}

// Closes the calling thread's connection and leaves those of other threads alone. hasLocalData is
// asked first because a thread that has not used the database has no object to close.
void releaseThreadConnection() {
    if (g_threadConnections.hasLocalData()) g_threadConnections.localData()->close();
}

// A momentary figure: other threads may open or close connections while it is being read.
int threadConnectionsOpen() {
    return g_threadConnectionsOpen.loadRelaxed();
}

// Qt lets a connection be used only on the thread that made it, so the thread that called
// openDatabase gets the main connection and any other gets its own. Before the first open there is
// no owner, and the main name is used whatever thread asks.
QSqlDatabase DatabaseManager::database() const {
    if (m_ownerThread && QThread::currentThread() != m_ownerThread) return threadConnection();
    return QSqlDatabase::database(m_connectionName);
}

// Returns the calling thread's connection, made at first use and made anew when the file has
// changed under it. When the file cannot be opened the fault is logged and the handle is returned
// all the same, so the caller learns of it when a statement fails.
QSqlDatabase DatabaseManager::threadConnection() const {
    QString path;
    quint64 generation = 0;
    {
        // Path and generation are copied under one lock because openDatabase writes them together.
        // Read apart, the new generation could be paired with the old path, and a connection to
        // the wrong file would then pass as current. The lock is released before the slower work
        // of opening.
        QMutexLocker lock(&m_pathMutex);
        path = m_databasePath;
        generation = m_generation;
    }
    ThreadConnection *connection = g_threadConnections.localData();
    // A connection made at generation 3 is reused while the number stays 3. Opening another file
    // closes the present one, which makes it 4, and then records the new path, which makes it 5,
    // so the next call here finds no match and builds a new connection.
    if (connection && !connection->name.isEmpty() && connection->generation == generation)
        return QSqlDatabase::database(connection->name);
    if (!connection) {
        connection = new ThreadConnection;
        g_threadConnections.setLocalData(connection);
    } else {
        // An outdated connection is dropped here, by its own thread at its next request, since
        // closeDatabase may be running on a thread that is not allowed to touch it.
        connection->close();
    }
    // Name and generation are noted before the open is tried, so that close can find and remove a
    // connection that failed to open.
    connection->name = QStringLiteral("quellora_thread_conn_%1").arg(++g_threadConnectionSerial);
    connection->generation = generation;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection->name);
    g_threadConnectionsOpen.fetchAndAddRelaxed(1);
    // No path has been recorded yet, so there is no file to open and the handle returned is a
    // closed one.
    if (path.isEmpty()) return db;
    db.setDatabaseName(path);
    QString error;
    // error stays empty when the open itself fails, because configureConnection is then not
    // reached. That is why the log line falls back to the driver's own text.
    if (!db.open() || !configureConnection(db, &error))
        qCWarning(lcSql).noquote() << "A worker's connection could not be opened:"
                                   << (error.isEmpty() ? db.lastError().text() : error);
    return db;
}

// QSqlDatabase::database opens a closed connection unless told not to, and without the false this
// question would change its own answer.
bool DatabaseManager::isOpen() const {
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

// A sandbox is a file open in place of the school's own, recognised by the two paths differing.
// With no primary path recorded, the open file counts as the school's.
bool DatabaseManager::isSandboxOpen() const {
    return !m_primaryDatabasePath.isEmpty() && m_primaryDatabasePath != m_databasePath;
}

// The path under the home folder stands in when Qt can name no data location. The folder is only
// named here; openDatabase creates it.
QString DatabaseManager::defaultDatabaseFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.local/share/Quellora");
    return folder;
}

// An empty path stands for the default school file, the same rule openDatabase follows, since it
// takes its target from here.
QString DatabaseManager::schoolFilePath(const QString &path) {
    return path.isEmpty() ? defaultDatabaseFolder() + QStringLiteral("/quellora_standalone.sqlite3") : path;
}

namespace {

// Held by the start that keys an earlier version's file, beside it; gone with the process.
QString upgradeLockPath(const QString &schoolFile) {
    // createSchema takes the lock and upgradeUnderway looks for it, both by this name. If the two
    // ever differed, a running upgrade would go unnoticed.
    return schoolFile + QStringLiteral(".upgrading");
}

} // namespace

// Answers by trying to take the upgrade's lock itself: getting it proves that nobody holds it, and
// it is given back at once.
bool DatabaseManager::upgradeUnderway(const QString &path) {
    QLockFile lock(upgradeLockPath(path));
    // Only a dead holder makes the lock a leftover: an upgrade may well run for minutes.
    lock.setStaleLockTime(0);
    // A wait of 0 makes this a single try, so the caller is not held up for as long as an upgrade
    // runs.
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    // LockFailedError is the case of another holder. Other errors, such as a folder that may not
    // be written to, say nothing about an upgrade and count as none.
    return lock.error() == QLockFile::LockFailedError;
}

// Makes a file the program's current one: records the path, connects, restricts the file's
// permissions, brings the schema up to date and fills in missing settings. After a false return no
// connection is left and m_openError holds the reason.
bool DatabaseManager::openDatabase(const QString &path, const LongWork *longWork) {
    if (QSqlDatabase::contains(m_connectionName)) {
        const bool open = QSqlDatabase::database(m_connectionName, false).isOpen();
        // An empty path is content with whatever is open, a sandbox included. A path naming
        // another file goes on to close the present one before anything of the new one is
        // recorded.
        if (open && (path.isEmpty() || path == m_databasePath)) return true;
        closeDatabase();
    }

    const QString target = schoolFilePath(path);
    if (!path.isEmpty()) {
        // A folder the caller chose is created with the system's usual rights; the owner-only
        // treatment is for the default folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
    } else {
        const QString folder = defaultDatabaseFolder();
        // The folder also holds the per-machine key, so it is made owner-only from the start.
        if (!QFileInfo(folder).isDir() && QDir().mkpath(QFileInfo(folder).absolutePath()))
            QDir().mkdir(folder, kOwnerOnlyFolder);
    }
    {
        QMutexLocker lock(&m_pathMutex);
        // openConnection and the workers read the file's name from this member, so it is set
        // before either is reached. It changes in one locked step with the generation, which is
        // how a worker sees that its connection is out of date.
        m_databasePath = target;
        ++m_generation;
        SettingsStore::noteChanged();
    }
    // From here on the calling thread owns the main connection. This must be set before
    // createSchema, whose worker gets a connection of its own only because database() finds that
    // it is not the owner.
    m_ownerThread = QThread::currentThread();
    m_openError.clear();
    // The file holds password hashes and medical notes: whatever made it readable to others
    // (an older version, a copy, a restore), it is the owner's alone again at every open, and so
    // is the default data folder, which also holds the per-machine key.
    if (path.isEmpty()) QFile::setPermissions(QFileInfo(target).absolutePath(), kOwnerOnlyFolder);

    // The result is judged after the permissions have been set. The -wal and -shm files appear
    // with the connection, so they could not be restricted earlier, and a file that failed to open
    // is restricted as well.
    const bool connected = openConnection(&m_openError);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo(target + suffix).isFile()) QFile::setPermissions(target + suffix, kOwnerOnlyFile);
    }
    // createSchema is tried on a good connection only. Both failures go through closeDatabase,
    // which also removes a connection that was registered but did not open and leaves m_openError
    // as it is.
    if (!connected || !createSchema(longWork)) {
        closeDatabase();
        return false;
    }

    // Values for a new school's file. Each is written where the stored text is empty, so a school
    // that has set its term or campus keeps them at the next open.
    const QList<std::pair<QString, QString>> defaults = {
        {QStringLiteral("academic_year"), QString::number(QDate::currentDate().year())},
        {QStringLiteral("current_term"), QStringLiteral("Term 1")},
        {QStringLiteral("campus_name"), QStringLiteral("Main Campus")},
        {QStringLiteral("school_registered"), QStringLiteral("0")},
    };
    // These go through the store and not through setSetting, whose check asks about the acting
    // user: when the program starts there may be none.
    SettingsStore store = settings();
    for (const auto &[key, value] : defaults) {
        // A key that could not be read is left alone: writing the default would put "Term 1"
        // over the school's own term.
        const Fetched<QString> stored = store.read(key, QLatin1String(""));
        if (stored.ok() && stored.value().isEmpty()) store.setValue(key, value);
    }
    resumeSandboxCount();
    return true;
}

// Registers the main connection, opens it and finds out whether the file can be written to. A
// false return can leave the connection registered; openDatabase clears that up with
// closeDatabase. error must not be null.
bool DatabaseManager::openConnection(QString *error) {
    routeSqliteThroughDiskFaults();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_databasePath);
    if (!db.open()) {
        qCWarning(lcSql).noquote() << "The school's database could not be opened:" << db.lastError().text();
        *error = engineSentence(db.lastError());
        return false;
    }
    if (!configureConnection(db, error)) return false;
    // SQLite opens a write-protected file for reading instead of failing, so a successful open
    // does not show that anything can be saved. Asked here, the user gets the reason at the start
    // and not at the first save.
    if (sqliteIsReadOnly(db)) {
        *error = QStringLiteral("The database file can only be read, so nothing could be saved: %1")
                     .arg(m_databasePath);
        return false;
    }
    // The journal mode is a property of the file; asking for it also proves the file is a
    // database this program can write to.
    SqlQuery journal(db, QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!journal.exec(error) || !journal.next()) return false;
    const QString mode = journal.text("journal_mode");
    // A different mode is worth a log line and no more: the file still works, though with a
    // rollback journal readers and a writer hold each other up.
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        qCWarning(lcSql).noquote() << "The database stays in journal mode" << mode << "instead of WAL";
    return true;
}

// With the small cache of one pass: an image brought up to date is read through once, and with
// the open school's cache its pages would stay in memory up to the size of the school.
bool DatabaseManager::prepareSchoolFile(const QSqlDatabase &db, QString *error) {
    // The small cache has to come second, because configureConnection sets cache_size itself and
    // would put the large one back. The schema comes last, so that its pass already runs with the
    // small cache.
    return configureConnection(db, error) &&
           execStatement(db, QStringLiteral("PRAGMA cache_size = -%1").arg(kPassCacheKiB), error) &&
           applySchema(db, error);
}

// Without longWork the schema is applied in one call on this thread. With it, the keying is put
// off, looked for, and if needed run on a worker with its progress reported, so that a long
// upgrade need not block the window.
bool DatabaseManager::createSchema(const LongWork *longWork) {
    m_openError.clear();
    if (!longWork) return applySchema(database(), &m_openError);
    bool pending = false;
    if (!applySchema(database(), &m_openError, Keying::Later) ||
        !keyingPending(database(), &pending, &m_openError))
        return false;
    // Nothing was put off, so the file needs no upgrade: no lock is taken and no progress is
    // shown.
    if (!pending) return true;
    // Lives until the function returns, when QLockFile's destructor gives the lock up. Meanwhile
    // another start of the program can learn of the upgrade through upgradeUnderway.
    QLockFile upgrading(upgradeLockPath(m_databasePath));
    upgrading.setStaleLockTime(0);
    // Without the lock (a folder that takes no file) the upgrade runs all the same: a second
    // start then only waits on the write lock, as before.
    upgrading.tryLock(0);
    // The worker writes both of these by reference, so the code below relies on run returning
    // after the work has ended. The reason is copied to m_openError on this thread, not by the
    // worker.
    bool keyed = false;
    QString error;
    longWork->reach(0, QStringLiteral("Upgrading the school's file"));
    // The worker's own connection to the file (database() on its thread), gone with the thread.
    longWork->run([&] {
        // On the worker, database() leads to threadConnection, which needs the path and owner
        // thread that openDatabase recorded before it called createSchema.
        keyed = keySchoolFile(database(), &error, longWork);
        if (keyed) longWork->reach(100, QStringLiteral("The school's file is upgraded"));
    });
    if (!keyed) m_openError = error;
    return keyed;
}

// The generation rises first, and even when no main connection is registered, so that a worker's
// next request stops trusting the connection it holds. The work after that is for the main
// connection alone.
void DatabaseManager::closeDatabase() {
    {
        QMutexLocker lock(&m_pathMutex);
        ++m_generation;
        SettingsStore::noteChanged();
    }
    if (!QSqlDatabase::contains(m_connectionName)) return;
    // Called while the connection still stands; the lines below take it away.
    carrySandboxCount();
    {
        // The inner block ends the local handle before removeDatabase, since Qt warns about a
        // handle that is still around and its queries stop working. Statements are released before
        // the close because SQLite cannot finish closing a file that still has statements prepared
        // on it.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        releaseStatements(db);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Leaves the sandbox and goes back to the school's own file. With no sandbox open it clears the
// label and succeeds. On failure the label is kept, and error, which may be null here, gets one
// fixed sentence.
bool DatabaseManager::reopenDatabase(QString *error) {
    if (m_primaryDatabasePath.isEmpty() || m_primaryDatabasePath == m_databasePath) {
        m_sandboxLabel.clear();
        return true;
    }

    const QString failed = QStringLiteral("Failed to re-open primary school database.");
    // Opening a path with nothing there would make an empty school in its place and call that
    // a success; the sandbox stays open instead, so the consultant's work is not thrown away too.
    if (!QFileInfo(m_primaryDatabasePath).isFile()) {
        if (error) *error = failed;
        return false;
    }
    // Copied now because openDatabase overwrites m_databasePath, and the path is needed
    // afterwards, either to delete the sandbox or to go back to it.
    const QString sandboxPath = m_databasePath;
    // The portal's connections follow the swap: none is left on the sandbox removed below.
    const FileAlone alone;
    closeDatabase();
    reachBackupStep("sandbox-closed");

    // Counted before the outcome is known, so falling back to the sandbox counts too: the
    // connection has been replaced in either case.
    ++m_openFileSwaps;
    // The sandbox is removed only once the school's own file is open: when that fails (another
    // program holds it, it is damaged) the sandbox is opened again with the consultant's work.
    if (!openDatabase(m_primaryDatabasePath)) {
        // The failed attempt has already closed what it opened, so this starts with no connection
        // and records the sandbox's path and a new generation again.
        openDatabase(sandboxPath);
        if (error) *error = failed;
        return false;
    }
    // The -wal and -shm files belong to the sandbox and go with it. One that does not exist makes
    // remove return false, which does not matter here.
    QFile::remove(sandboxPath);
    QFile::remove(sandboxPath + QStringLiteral("-wal"));
    QFile::remove(sandboxPath + QStringLiteral("-shm"));
    removeSandboxSafetyCopies(QFileInfo(sandboxPath).absolutePath());
    reachBackupStep("sandbox-removed");
    reloadSchoolPreferences();
    m_sandboxLabel.clear();
    return true;
}

// To be called once a different file is open. Both objects are singletons that outlive the swap
// and would otherwise go on with the choices of the school before.
void DatabaseManager::reloadSchoolPreferences() {
    CurriculumRegistry::instance()->loadCurriculumSettings();
    LocalizationManager::instance()->loadLocaleSettings();
}

// A scope opened for someone else, such as a portal request, comes before the desk's user. The
// record is returned by value, so a store built from it keeps its user even after the scope has
// ended or the desk has changed hands.
UserRecord DatabaseManager::actingUser() const {
    if (const UserRecord *acting = ActingUserScope::current()) return *acting;
    return m_currentUser;
}

// Pairs the acting user with a check that can be run later on whatever connection it is given. An
// empty answer means the account still stands; any other text is the reason to refuse.
ActingSession DatabaseManager::actingSession() const {
    // A scope brings its own session, and none of the desk's state below has a say in it.
    if (std::optional<ActingSession> scoped = ActingUserScope::currentSession()) return *scoped;
    ActingSession session{m_currentUser, {}};
    if (m_currentUser.username.isEmpty()) {
        session.check = nobodySignedIn();
        return session;
    }
    if (!m_deskSignOutReason.isEmpty()) {
        // The reason is copied into the lambda, so a session handed out now stays refused even
        // after the next sign-in has cleared the member.
        session.check = [why = m_deskSignOutReason](const QSqlDatabase &) { return why; };
        return session;
    }
    // signInAtDesk leaves the counter unset when it could not be read, so it is tried again here.
    // The value found serves this session; the member is filled in by admitDeskAction.
    std::optional<qint64> changes = m_deskSessionChanges;
    if (!changes && isOpen()) {
        const Fetched<std::optional<qint64>> read = UserStore(database(), m_currentUser).sessionChanges();
        // A user the file holds no account for (a test's made-up user) has no session in it.
        if (read.ok() && !read.value()) return session;
        if (read.ok()) changes = *read.value();
    }
    // User and counter are copied into the check, so it judges the session as it was handed out
    // and not whoever is at the desk when it runs.
    session.check = [user = m_currentUser, changes](const QSqlDatabase &db) {
        const Fetched<QString> changed = UserStore(db, user).deskAccountChange(changes.value_or(-1));
        // Inside a write, an account that could not be read is no leave to write.
        return changed.ok() ? changed.value() : changed.why();
    };
    return session;
}

// Like the store accessors after it, this takes the connection and the user at the moment of the
// call. On a worker the connection is that worker's own, so ask for a store on the thread that
// will use it and do not pass it to another.
AttendanceStore DatabaseManager::attendance() const {
    return AttendanceStore(database(), actingUser());
}

TimetableStore DatabaseManager::timetable() const {
    return TimetableStore(database(), actingUser());
}

StudentStore DatabaseManager::learners() const {
    return StudentStore(database(), actingUser());
}

UserStore DatabaseManager::accounts() const {
    return UserStore(database(), actingUser());
}

AuditTrail DatabaseManager::auditTrail() const {
    return AuditTrail(database(), actingUser().username);
}

// The settings store is given no user and so cannot judge who is writing. setSetting,
// deleteSetting and setSecretSetting ask admitSettingWrite before they reach it.
SettingsStore DatabaseManager::settings() const {
    return SettingsStore(database());
}

// --- settings

Fetched<QString> DatabaseManager::getSetting(const QString &key, const QString &defaultValue) const {
    return settings().read(key, defaultValue);
}

Fetched<QString> DatabaseManager::readSetting(const QString &key, const QString &defaultValue) const {
    return getSetting(key, defaultValue);
}

namespace {

// Whether the acting user may write the setting: what is kept for their own account (a personal
// AI key and its choices, filed under the account's id as the file holds the account) is theirs,
// the rest as the policy says.
bool admitSettingWrite(DatabaseManager &dbm, const QString &key, QString *error) {
    // Inside a scope it is that person's rights that count here, not those of the user at the
    // desk.
    const UserRecord acting = dbm.actingUser();
    bool ownAccounts = false;
    for (const AccountSetting kept : {AccountSetting::AiProvider, AccountSetting::AiKey,
                                      AccountSetting::AiModel, AccountSetting::AiPrefersPersonal}) {
        // The key made for id 0 ends in that one digit, and cutting it off leaves the beginning
        // that the keys of this kind share. A key that starts otherwise is tried against the next
        // kind, and one that fits none is left to the policy as a school setting.
        if (!key.startsWith(accountSettingKey(kept, 0).chopped(1))) continue;
        if (acting.username.isEmpty()) break;
        const Fetched<std::optional<UserRecord>> account = dbm.accounts().findAccount(acting.username);
        // The whole key has to match, not just its beginning: for account 7 the key ending in 7 is
        // their own, and one ending in 8 is not. A failed read or a missing account leaves the key
        // as not theirs.
        ownAccounts = account.ok() && account.value() && key == accountSettingKey(kept, account.value()->id);
        break;
    }
    // Owning the key does not settle the matter here; it is one of the facts the policy is given,
    // beside the role and the key.
    return AccessPolicy::mayWriteSetting(acting.role, key, ownAccounts, error);
}

} // namespace

// A false can mean that the user was refused or that the write failed, and the caller cannot tell
// which. deleteSetting and setSecretSetting take an error for that.
bool DatabaseManager::setSetting(const QString &key, const QString &value) {
    return admitSettingWrite(*this, key, nullptr) && settings().setValue(key, value);
}

// Runs the caller's writes inside one transaction and commits when they report success. They must
// use this manager on the same thread, or they would land on another connection, outside the
// transaction. When writes returns false nothing is put in error here, so the callback has to
// explain itself.
bool DatabaseManager::applySchoolSetup(const std::function<bool()> &writes, QString *error) {
    const auto refuse = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    TransactionGuard transaction(database());
    if (!transaction.isOpen()) return refuse(transaction.openError());
    // The head as the file holds them now, under the write lock: a head demoted or disabled at
    // another desk meanwhile sets up nothing.
    if (!accounts().checkActingHead(error,
                                    [](const QString &) { return AccessPolicy::schoolSetupRefusal(); }))
        return false;
    if (!writes()) return false;
    return transaction.commit(error);
}

bool DatabaseManager::deleteSetting(const QString &key, QString *error) {
    return admitSettingWrite(*this, key, error) && settings().remove(key, error);
}

// The default is turned into "1" or "0" and used as the setting's fallback. A module counts as on
// when the text is exactly "1", so a stored "true" reads as off.
Fetched<bool> DatabaseManager::isModuleEnabled(const QString &module, bool defaultValue) const {
    const Fetched<QString> flag =
        getSetting(QStringLiteral("mod_") + module, defaultValue ? QStringLiteral("1") : QStringLiteral("0"));
    if (!flag.ok()) return failedAs<bool>(flag);
    return Fetched<bool>::rows(flag.value() == QLatin1String("1"));
}

// Goes through setSetting, so the acting user's right to change settings is asked here as well.
void DatabaseManager::setModuleEnabled(const QString &module, bool enabled) {
    setSetting(QStringLiteral("mod_") + module, enabled ? QStringLiteral("1") : QStringLiteral("0"));
}

Fetched<QString> DatabaseManager::campusName() const {
    return getSetting(QStringLiteral("campus_name"), QStringLiteral("Main Campus"));
}

void DatabaseManager::setCampusName(const QString &name) {
    setSetting(QStringLiteral("campus_name"), name);
}

// Admitted by the same rule as a plain setting; what differs is the store's call. A value written
// here is to be read back with getSecretSetting, not getSetting.
bool DatabaseManager::setSecretSetting(const QString &key, const QString &value, QString *error) {
    return admitSettingWrite(*this, key, error) && settings().setSecretValue(key, value, error);
}

Fetched<QString> DatabaseManager::getSecretSetting(const QString &key, const QString &defaultValue) const {
    return settings().secretValue(key, defaultValue);
}

Fetched<QString> DatabaseManager::readTermSetting(const QString &defaultTerm) const {
    return settings().readTerm(defaultTerm);
}

Fetched<QString> DatabaseManager::readAcademicYearSetting() const {
    return settings().readAcademicYear();
}

// --- learner register

Fetched<QList<StudentRecord>> DatabaseManager::fetchStudents(const QString &search, const QString &grade,
                                                             const QString &status) const {
    return learners().fetchStudents(search, grade, status);
}

Fetched<StudentRecord> DatabaseManager::fetchStudentById(int id) const {
    return learners().fetchStudentById(id);
}

Fetched<QList<StudentRecord>> DatabaseManager::fetchActiveStudentsForClass(const QString &grade,
                                                                           const QString &stream) const {
    return learners().fetchActiveStudentsForClass(grade, stream);
}

// error is handed on as it comes, null included, here and in the writers that follow; filling it
// is left to the store.
bool DatabaseManager::saveStudent(const StudentRecord &record, QString *error) {
    return learners().saveStudent(record, error);
}

bool DatabaseManager::deleteStudent(int id, QString *error) {
    return learners().deleteStudent(id, error);
}

Fetched<int> DatabaseManager::countActiveStudents() const {
    return learners().countActiveStudents();
}

bool DatabaseManager::exportKnecCandidatesCsv(const QString &series, const QString &grade,
                                              const QString &path, int *count, QString *error) const {
    return learners().exportKnecCandidatesCsv(series, grade, path, count, error);
}

// The store is made on the calling thread, so an import started on a worker runs on the worker's
// connection and leaves the window's alone.
CsvImportResult DatabaseManager::importStudentsCsv(const QString &csvText, const ImportProgress &progress) {
    return learners().importStudentsCsv(csvText, progress);
}

// The policy is read straight from the settings and needs no user, while the two setters below go
// through the fee ledger's store, which has one.
Fetched<FeeLockPolicy> DatabaseManager::feeLockPolicy() const {
    return fetchFeeLockPolicy(settings());
}

bool DatabaseManager::setFeeLockThreshold(Money threshold) {
    return feeLedger().setFeeLockThreshold(threshold);
}

bool DatabaseManager::setFeeLockEnabled(bool enabled) {
    return feeLedger().setFeeLockEnabled(enabled);
}

Fetched<bool> DatabaseManager::isStudentFeeLocked(int id) const {
    return learners().isStudentFeeLocked(id);
}

Fetched<bool> DatabaseManager::canReleaseReportCard(int id, const QString &role) const {
    return learners().canReleaseReportCard(id, role);
}

// The namespace is spelled out because this member hides the free function of the same name.
// Without it the call would find itself and recurse without end.
bool DatabaseManager::learnerInScope(const StudentRecord &learner, const TeacherScope &scope) const {
    return quellora::learnerInScope(learner, scope);
}

// Resolves the scope of the user passed in, who need not be the acting one, and so hands over the
// connection alone.
Fetched<TeacherScope> DatabaseManager::resolveTeacherScope(const UserRecord &user) const {
    return TeacherScopeResolver(database()).resolve(user);
}

Fetched<QList<StudentRecord>>
DatabaseManager::fetchStudentsForUser(const UserRecord &user, const QString &search, const QString &grade,
                                      const QString &stream, const QString &status) const {
    // Two users take part: the store acts for the one actingUser gives, while user is the one
    // whose learners are asked for.
    return learners().fetchStudentsForUser(user, search, grade, stream, status);
}

// --- academics

ClassStore DatabaseManager::classes() const {
    return ClassStore(database(), actingUser());
}

Fetched<QList<ClassStreamRecord>> DatabaseManager::fetchClassStreams(const QString &search,
                                                                     const QString &curriculum) const {
    return classes().fetchClassStreams(search, curriculum);
}

bool DatabaseManager::saveClassStream(const ClassStreamRecord &record, QString *error) {
    return classes().saveClassStream(record, error);
}

bool DatabaseManager::deleteClassStream(int id, QString *error) {
    return classes().deleteClassStream(id, error);
}

bool DatabaseManager::batchGenerateClassStreams(const QStringList &gradeLevels,
                                                const QStringList &streamNames, int capacity, QString *error,
                                                const QString &curriculum) {
    return classes().batchGenerateClassStreams(gradeLevels, streamNames, capacity, error, curriculum);
}

Fetched<QList<SubjectRecord>> DatabaseManager::fetchSubjects(const QString &search, const QString &department,
                                                             const QString &category,
                                                             const QString &curriculum) const {
    return classes().fetchSubjects(search, department, category, curriculum);
}

bool DatabaseManager::saveSubject(const SubjectRecord &record, QString *error) {
    return classes().saveSubject(record, error);
}

bool DatabaseManager::deleteSubject(int id, QString *error) {
    return classes().deleteSubject(id, error);
}

bool DatabaseManager::toggleSubjectCategory(int id, QString *error) {
    return classes().toggleSubjectCategory(id, error);
}

Fetched<QStringList> DatabaseManager::fetchActiveSubjectNames(const QString &category) const {
    return classes().fetchActiveSubjectNames(category);
}

// Three outcomes are possible: a failure, a good read with no subject, and a name. Callers have to
// keep the first two apart, since a failed read does not show that the subject is missing.
Fetched<std::optional<QString>> DatabaseManager::schoolSubjectNamed(const QString &typed,
                                                                    const QString &curriculumId) const {
    return classes().schoolSubjectNamed(typed, curriculumId);
}

Fetched<QStringList> DatabaseManager::fetchSubjectDepartments() const {
    return classes().fetchSubjectDepartments();
}

Fetched<QStringList> DatabaseManager::fetchStreamsForGrade(const QString &grade) const {
    return classes().fetchStreamsForGrade(grade);
}

Fetched<QStringList> DatabaseManager::fetchGradeLevels() const {
    return classes().fetchGradeLevels();
}

Fetched<ClassRegister> DatabaseManager::fetchClassRegister(const QString &search) const {
    return classes().fetchClassRegister(search);
}

Fetched<QStringList> DatabaseManager::fetchHeldGradeLevels() const {
    return classes().fetchHeldGradeLevels();
}

AssessmentStore DatabaseManager::assessments() const {
    return AssessmentStore(database(), actingUser());
}

bool DatabaseManager::saveAssessment(const AssessmentRecord &record, QString *error) {
    return assessments().saveAssessment(record, error);
}

Fetched<QList<AssessmentRecord>> DatabaseManager::fetchAssessments(const QString &grade, const QString &term,
                                                                   int studentId,
                                                                   const QString &academicYear) const {
    return assessments().fetchAssessments(grade, term, studentId, academicYear);
}

Fetched<QList<AssessmentRecord>> DatabaseManager::fetchAssessmentsForUser(const UserRecord &user,
                                                                          const QString &grade,
                                                                          const QString &term, int studentId,
                                                                          const QString &academicYear) const {
    return assessments().fetchAssessmentsForUser(user, grade, term, studentId, academicYear);
}

Fetched<QHash<int, MarkTotals>> DatabaseManager::fetchMarkTotals(const QString &grade) const {
    return assessments().fetchMarkTotals(grade);
}

Fetched<double> DatabaseManager::classMeanScore(const QString &grade, const QString &stream,
                                                const QString &term) const {
    return assessments().classMeanScore(grade, stream, term);
}

Fetched<QStringList> DatabaseManager::fetchAssessmentExamTypes(const QString &academicYear) const {
    return assessments().fetchExamTypes(academicYear);
}

bool DatabaseManager::deleteAssessment(int id, QString *error) {
    return assessments().deleteAssessment(id, error);
}

CsvImportResult DatabaseManager::importAssessmentsCsv(const QString &csvText, const QString &term,
                                                      const QString &academicYear, const QString &examType,
                                                      const ImportProgress &progress) {
    return assessments().importAssessmentsCsv(csvText, term, academicYear, examType, progress);
}

ClassResultsBuilder DatabaseManager::classResults() const {
    return ClassResultsBuilder(database(), actingUser());
}

Fetched<ClassResults> DatabaseManager::buildClassResults(const QString &grade, const QString &stream,
                                                         const QString &term, const QString &academicYear,
                                                         const QString &examType,
                                                         const QString &curriculum) const {
    return classResults().buildClassResults(grade, stream, term, academicYear, examType, curriculum);
}

Fetched<ClassResults> DatabaseManager::buildClassResultsForUser(const UserRecord &user, const QString &grade,
                                                                const QString &stream, const QString &term,
                                                                const QString &academicYear,
                                                                const QString &examType,
                                                                const QString &curriculum) const {
    // A scope that could not be resolved ends the call with its reason. Going on without one would
    // mean the form of buildClassResults that narrows nothing, and so the whole class.
    const Fetched<TeacherScope> scope = resolveTeacherScope(user);
    if (!scope.ok()) return failedAs<ClassResults>(scope);
    return classResults().buildClassResults(grade, stream, term, academicYear, examType, curriculum,
                                            scope.value());
}

Fetched<QString> DatabaseManager::exportSbaCsv(const QString &grade, const QString &term,
                                               const QString &academicYear, const QString &subject) const {
    return classResults().exportSbaCsv(grade, term, academicYear, subject);
}

ExamPaperStore DatabaseManager::examPapers() const {
    return ExamPaperStore(database(), actingUser());
}

Fetched<QList<ExamPaperRecord>> DatabaseManager::fetchExamPapers(const QString &search) const {
    return examPapers().fetchExamPapers(search);
}

Fetched<QList<ExamPaperRecord>> DatabaseManager::fetchExamPaperList() const {
    return examPapers().fetchExamPaperList();
}

Fetched<std::optional<ExamPaperRecord>> DatabaseManager::fetchExamPaper(int id) const {
    return examPapers().fetchExamPaper(id);
}

bool DatabaseManager::saveExamPaper(const ExamPaperRecord &paper, QString *error) {
    return examPapers().saveExamPaper(paper, error);
}

bool DatabaseManager::deleteExamPaper(int id, QString *error) {
    return examPapers().deleteExamPaper(id, error);
}

CbcProjectStore DatabaseManager::cbcProjects() const {
    return CbcProjectStore(database(), actingUser());
}

bool DatabaseManager::saveCbcProject(const CbcProjectRecord &project, QString *error) {
    return cbcProjects().saveCbcProject(project, error);
}

bool DatabaseManager::deleteCbcProject(int id, QString *error) {
    return cbcProjects().deleteCbcProject(id, error);
}

Fetched<QList<CbcProjectRecord>> DatabaseManager::fetchCbcProjects(int studentId,
                                                                   const QString &grade) const {
    return cbcProjects().fetchCbcProjects(studentId, grade);
}

Fetched<QList<CbcProjectRecord>>
DatabaseManager::fetchCbcProjectsForUser(const UserRecord &user, int studentId, const QString &grade) const {
    return cbcProjects().fetchCbcProjectsForUser(user, studentId, grade);
}

// --- finance

FeeLedgerStore DatabaseManager::feeLedger() const {
    return FeeLedgerStore(database(), actingUser());
}

FeeBillingStore DatabaseManager::feeBilling() const {
    return FeeBillingStore(database(), actingUser());
}

MpesaStore DatabaseManager::mpesa() const {
    return MpesaStore(database(), actingUser());
}

// The record is taken by a reference that is not const, so the store can write into the caller's
// own copy. Do not count on it being unchanged afterwards.
bool DatabaseManager::recordFeeTransaction(FeeTransactionRecord &record, QString *error) {
    return feeLedger().recordFeeTransaction(record, error);
}

Fetched<QList<FeeTransactionRecord>> DatabaseManager::fetchFeeTransactions(const QString &search,
                                                                           const QString &txType) const {
    return feeLedger().fetchFeeTransactions(search, txType);
}

Fetched<RecordPage<FeeTransactionRecord>>
DatabaseManager::fetchFeeTransactionPage(const QString &search, const QString &txType,
                                         const PageWindow &window) const {
    return feeLedger().fetchFeeTransactionPage(search, txType, window);
}

Fetched<QList<FeeTransactionRecord>> DatabaseManager::fetchLearnerFeeTransactions(int studentId) const {
    return feeLedger().fetchLearnerFeeTransactions(studentId);
}

Fetched<std::optional<FeeTransactionRecord>> DatabaseManager::fetchLatestFeePayment(int studentId) const {
    return feeLedger().fetchLatestFeePayment(studentId);
}

Fetched<std::optional<FeeTransactionRecord>> DatabaseManager::fetchFeeTransactionById(int id) const {
    return feeLedger().fetchFeeTransactionById(id);
}

Fetched<Money> DatabaseManager::totalFeePayments() const {
    return feeLedger().totalFeePayments();
}

bool DatabaseManager::addFeeStructure(const FeeStructureRecord &record, QString *error) {
    return feeBilling().addFeeStructure(record, error);
}

bool DatabaseManager::deleteFeeStructure(int id, QString *error) {
    return feeBilling().deleteFeeStructure(id, error);
}

Fetched<QList<FeeStructureRecord>> DatabaseManager::fetchFeeStructures(const QString &grade) const {
    return feeBilling().fetchFeeStructures(grade);
}

bool DatabaseManager::saveFeeInvoice(const FeeInvoiceRecord &record, QString *error) {
    return feeBilling().saveFeeInvoice(record, error);
}

Fetched<int> DatabaseManager::countFeeInvoices() const {
    return feeBilling().countFeeInvoices();
}

Fetched<QList<FeeInvoiceRecord>> DatabaseManager::fetchFeeInvoices(const QString &search,
                                                                   const QString &term) const {
    return feeBilling().fetchFeeInvoices(search, term);
}

// For callers that make no choice about learners who already have an invoice; what becomes of them
// is then up to FeeBillingStore. The longer form below passes that choice on, with done for a
// fuller account of the result.
int DatabaseManager::batchInvoiceTerm(const QString &grade, const QString &term, const QString &academicYear,
                                      QString *error) {
    return feeBilling().batchInvoiceTerm(grade, term, academicYear, error);
}

int DatabaseManager::batchInvoiceTerm(const QString &grade, const QString &term, const QString &academicYear,
                                      QString *error, AlreadyInvoiced others, BatchInvoiceDone *done) {
    return feeBilling().batchInvoiceTerm(grade, term, academicYear, error, others, done);
}

// Takes the same grade, term and year as batchInvoiceTerm and is const, so a caller can show the
// plan first and then bill with the same three values.
Fetched<BatchInvoicePlan> DatabaseManager::planBatchInvoice(const QString &grade, const QString &term,
                                                            const QString &academicYear) const {
    return feeBilling().planBatchInvoice(grade, term, academicYear);
}

int DatabaseManager::allocateBursaryBatch(const QString &sponsorName, const QString &reference,
                                          const QString &votehead,
                                          const QList<BursaryAllocation> &allocations, QString *error) {
    return feeLedger().allocateBursaryBatch(sponsorName, reference, votehead, allocations, error);
}

// Reading a statement and posting it are two calls. This one is const and returns the reading; the
// caller then decides which rows to pass to postMatchedMpesaRows.
Fetched<MpesaStatementReading> DatabaseManager::reconcileMpesaStatement(const QString &statementText) const {
    return mpesa().reconcileMpesaStatement(statementText);
}

int DatabaseManager::postMatchedMpesaRows(const QList<MpesaStatementRow> &rows, QString *error) {
    return mpesa().postMatchedMpesaRows(rows, error);
}

// --- library

LibraryStore DatabaseManager::library() const {
    return LibraryStore(database(), actingUser());
}

bool DatabaseManager::saveLibraryBook(const LibraryBookRecord &book, QString *error) {
    return library().saveLibraryBook(book, error);
}

bool DatabaseManager::deleteLibraryBook(int id, QString *error) {
    return library().deleteLibraryBook(id, error);
}

Fetched<QList<LibraryBookRecord>> DatabaseManager::fetchLibraryBooks(const QString &search) const {
    return library().fetchLibraryBooks(search);
}

Fetched<RecordPage<LibraryBookRecord>> DatabaseManager::fetchLibraryBookPage(const PageWindow &window) const {
    return library().fetchLibraryBookPage(window);
}

Fetched<std::optional<LibraryBookRecord>> DatabaseManager::findLibraryBookByIsbn(const QString &isbn) const {
    return library().findLibraryBookByIsbn(isbn);
}

bool DatabaseManager::borrowBook(int bookId, int studentId, const QString &dueDate, QString *error) {
    return library().borrowBook(bookId, studentId, dueDate, error);
}

bool DatabaseManager::returnBook(int loanId, QString *error) {
    return library().returnBook(loanId, error);
}

Fetched<QList<BookLoanRecord>> DatabaseManager::fetchActiveLoans(bool onlyBorrowed) const {
    return library().fetchActiveLoans(onlyBorrowed);
}

Fetched<RecordPage<BookLoanRecord>> DatabaseManager::fetchLoanPage(const PageWindow &window) const {
    return library().fetchLoanPage(window);
}

// --- notices

ParentNoticeStore DatabaseManager::parentNotices() const {
    return ParentNoticeStore(database(), actingUser());
}

bool DatabaseManager::logParentNotice(const ParentNoticeRecord &notice, QString *error) {
    return parentNotices().logParentNotice(notice, error);
}

bool DatabaseManager::logParentNotices(const QList<ParentNoticeRecord> &notices, QString *error) {
    return parentNotices().logParentNotices(notices, error);
}

bool DatabaseManager::logDeliveredNotice(int afterId, const ParentNoticeRecord &notice, QString *error) {
    return parentNotices().logDeliveredNotice(afterId, notice, error);
}

// The id can be kept and passed as afterId to fetchParentNoticesAfter, so it has to be read before
// the notices in question are logged.
Fetched<int> DatabaseManager::lastParentNoticeId() const {
    return parentNotices().lastParentNoticeId();
}

Fetched<QList<ParentNoticeRecord>> DatabaseManager::fetchParentNoticesAfter(int afterId) const {
    return parentNotices().fetchParentNoticesAfter(afterId);
}

Fetched<QList<ParentNoticeRecord>> DatabaseManager::fetchParentNotices() const {
    return parentNotices().fetchParentNotices();
}

// --- devices

DeviceStore DatabaseManager::devices() const {
    return DeviceStore(database(), actingUser());
}

bool DatabaseManager::saveHardwareDevice(const HardwareDeviceRecord &device, QString *error) {
    return devices().saveHardwareDevice(device, error);
}

bool DatabaseManager::assignDeviceRole(const QString &deviceUid, const QString &role, bool isDefault) {
    return devices().assignDeviceRole(deviceUid, role, isDefault);
}

Fetched<QList<HardwareDeviceRecord>> DatabaseManager::fetchHardwareDevices(const QString &category) const {
    return devices().fetchHardwareDevices(category);
}

bool DatabaseManager::saveBiometricEnrollment(const BiometricEnrollmentRecord &enrollment, QString *error) {
    return devices().saveBiometricEnrollment(enrollment, error);
}

bool DatabaseManager::deleteBiometricEnrollment(int id) {
    return devices().deleteBiometricEnrollment(id);
}

Fetched<QList<BiometricEnrollmentRecord>>
DatabaseManager::fetchBiometricEnrollments(const QString &search) const {
    return devices().fetchBiometricEnrollments(search);
}

Fetched<RecordPage<BiometricEnrollmentRecord>>
DatabaseManager::fetchBiometricEnrollmentPage(const PageWindow &window) const {
    return devices().fetchBiometricEnrollmentPage(window);
}

// alreadyLogged is a second answer beside the returned bool, so that a punch met twice can be told
// from one that could not be saved.
bool DatabaseManager::addBiometricPunchLog(const BiometricPunchLogRecord &punch, QString *error,
                                           bool *alreadyLogged) {
    return devices().addBiometricPunchLog(punch, error, alreadyLogged);
}

Fetched<QList<BiometricPunchLogRecord>> DatabaseManager::fetchBiometricPunchLogs(int limit) const {
    return devices().fetchBiometricPunchLogs(limit);
}

Fetched<RecordPage<BiometricPunchLogRecord>>
DatabaseManager::fetchBiometricPunchLogPage(const PageWindow &window) const {
    return devices().fetchBiometricPunchLogPage(window);
}

// --- gate passes

StaffStore DatabaseManager::staff() const {
    return StaffStore(database(), actingUser());
}

PayrollStore DatabaseManager::payroll() const {
    return PayrollStore(database(), actingUser());
}

// The store reports on the member's login through login, apart from the bool, which speaks for the
// save.
bool DatabaseManager::saveStaff(const StaffRecord &record, QString *error, int *newId,
                                StaffLoginSaved *login) {
    return staff().saveStaff(record, error, newId, login);
}

bool DatabaseManager::deleteStaff(int id) {
    return staff().deleteStaff(id);
}

Fetched<QList<StaffRecord>> DatabaseManager::fetchStaff(const QString &search) const {
    return staff().fetchStaff(search);
}

// Works from its arguments alone, with no connection or acting user, so a slip can be shown before
// savePayslip stores it. As in learnerInScope, the namespace keeps the call from finding this
// member again.
PayslipRecord DatabaseManager::computePayslip(const StaffRecord &member, const QString &payPeriod,
                                              bool statutory, Money houseAllowance, Money transportAllowance,
                                              Money otherAllowance, Money otherDeduction) {
    return quellora::computePayslip(member, payPeriod, statutory, houseAllowance, transportAllowance,
                                    otherAllowance, otherDeduction);
}

bool DatabaseManager::savePayslip(const PayslipRecord &slip, QString *error) {
    return payroll().savePayslip(slip, error);
}

Fetched<QList<PayslipRecord>> DatabaseManager::fetchPayslips(const QString &payPeriod) const {
    return payroll().fetchPayslips(payPeriod);
}

int DatabaseManager::generateMonthlyPayroll(const QString &payPeriod, bool statutory, QString *error,
                                            QList<PayslipRecord> *month) {
    return payroll().generateMonthlyPayroll(payPeriod, statutory, error, month);
}

bool DatabaseManager::markPayslipPaid(int payslipId, const QString &reference, QString *error) {
    return payroll().markPayslipPaid(payslipId, reference, error);
}

GatePassStore DatabaseManager::gatePasses() const {
    return GatePassStore(database(), actingUser());
}

// The pass is not const either, so the store can write into the caller's copy, as with
// recordFeeTransaction.
bool DatabaseManager::saveGatePass(GatePassRecord &record, QString *error) {
    return gatePasses().saveGatePass(record, error);
}

bool DatabaseManager::markGatePassReturned(int id, const QString &returnTime, QString *error) {
    return gatePasses().markGatePassReturned(id, returnTime, error);
}

bool DatabaseManager::deleteGatePass(int id, QString *error) {
    return gatePasses().deleteGatePass(id, error);
}

Fetched<QList<GatePassRecord>> DatabaseManager::fetchGatePasses(const QString &status,
                                                                const QString &search) const {
    return gatePasses().fetchGatePasses(status, search);
}

// --- boarding and welfare

DormitoryStore DatabaseManager::dormitories() const {
    return DormitoryStore(database(), actingUser());
}

TransportStore DatabaseManager::transport() const {
    return TransportStore(database(), actingUser());
}

// Sickbay visits, discipline cases and certificate collections share this one store, so a change
// to how it is built reaches all three.
WelfareRegisterStore DatabaseManager::welfareRegisters() const {
    return WelfareRegisterStore(database(), actingUser());
}

ClubAssetStore DatabaseManager::clubsAndAssets() const {
    return ClubAssetStore(database(), actingUser());
}

PocketMoneyStore DatabaseManager::pocketMoney() const {
    return PocketMoneyStore(database(), actingUser());
}

bool DatabaseManager::saveDormitory(const DormitoryRecord &record, QString *error) {
    return dormitories().saveDormitory(record, error);
}

bool DatabaseManager::awardHousePoints(int dormitoryId, int points, QString *error) {
    return dormitories().awardHousePoints(dormitoryId, points, error);
}

bool DatabaseManager::allocateDormitory(int studentId, int dormitoryId, const QString &cubicle,
                                        const QString &bedNo, QString *error) {
    return dormitories().allocateDormitory(studentId, dormitoryId, cubicle, bedNo, error);
}

Fetched<QList<DormitoryRecord>> DatabaseManager::fetchDormitories() const {
    return dormitories().fetchDormitories();
}

Fetched<QList<DormAllocationRecord>> DatabaseManager::fetchDormAllocations() const {
    return dormitories().fetchDormAllocations();
}

bool DatabaseManager::saveTransportRoute(const TransportRouteRecord &record, QString *error) {
    return transport().saveTransportRoute(record, error);
}

bool DatabaseManager::allocateTransport(int studentId, int routeId, const QString &tripMode,
                                        const QString &stopPoint, QString *error) {
    return transport().allocateTransport(studentId, routeId, tripMode, stopPoint, error);
}

int DatabaseManager::billTransportRoute(int routeId, const QString &term, const QString &academicYear,
                                        QString *error) {
    return transport().billTransportRoute(routeId, term, academicYear, error);
}

Fetched<QList<TransportRouteRecord>> DatabaseManager::fetchTransportRoutes() const {
    return transport().fetchTransportRoutes();
}

Fetched<QList<TransportAllocationRecord>> DatabaseManager::fetchTransportAllocations() const {
    return transport().fetchTransportAllocations();
}

bool DatabaseManager::recordSickbayVisit(const SickbayVisitRecord &record, QString *error, int *visitId) {
    return welfareRegisters().recordSickbayVisit(record, error, visitId);
}

Fetched<QList<SickbayVisitRecord>> DatabaseManager::fetchSickbayVisits(int studentId) const {
    return welfareRegisters().fetchSickbayVisits(studentId);
}

bool DatabaseManager::recordDisciplineCase(const DisciplineCaseRecord &record, QString *error) {
    return welfareRegisters().recordDisciplineCase(record, error);
}

bool DatabaseManager::updateDisciplineStatus(int caseId, const QString &status, const QString &actionTaken,
                                             QString *error) {
    return welfareRegisters().updateDisciplineStatus(caseId, status, actionTaken, error);
}

Fetched<QList<DisciplineCaseRecord>> DatabaseManager::fetchDisciplineRecords(int studentId) const {
    return welfareRegisters().fetchDisciplineRecords(studentId);
}

bool DatabaseManager::recordCertificateCollection(const CertificateCollectionRecord &record, QString *error) {
    return welfareRegisters().recordCertificateCollection(record, error);
}

Fetched<QList<CertificateCollectionRecord>>
DatabaseManager::fetchCertificateCollections(int studentId) const {
    return welfareRegisters().fetchCertificateCollections(studentId);
}

Fetched<SickbayVisitPage> DatabaseManager::fetchSickbayVisitPage(const QString &search,
                                                                 PageWindow window) const {
    return welfareRegisters().fetchSickbayVisitPage(search, window);
}

Fetched<DisciplineCasePage> DatabaseManager::fetchDisciplineCasePage(const QString &status,
                                                                     PageWindow window) const {
    return welfareRegisters().fetchDisciplineCasePage(status, window);
}

bool DatabaseManager::saveClub(const ClubRecord &record, QString *error) {
    return clubsAndAssets().saveClub(record, error);
}

bool DatabaseManager::addClubMembership(int studentId, int clubId, const QString &role,
                                        const QString &achievement, QString *error) {
    return clubsAndAssets().addClubMembership(studentId, clubId, role, achievement, error);
}

Fetched<QList<ClubRecord>> DatabaseManager::fetchClubs() const {
    return clubsAndAssets().fetchClubs();
}

Fetched<QList<ClubMembershipRecord>> DatabaseManager::fetchClubMemberships(int clubId, int studentId) const {
    return clubsAndAssets().fetchClubMemberships(clubId, studentId);
}

bool DatabaseManager::saveSchoolAsset(const SchoolAssetRecord &record, QString *error) {
    return clubsAndAssets().saveSchoolAsset(record, error);
}

bool DatabaseManager::deleteSchoolAsset(int id, QString *error) {
    return clubsAndAssets().deleteSchoolAsset(id, error);
}

Fetched<QList<SchoolAssetRecord>> DatabaseManager::fetchAssets(const QString &category) const {
    return clubsAndAssets().fetchAssets(category);
}

Fetched<SchoolAssetPage> DatabaseManager::fetchAssetPage(const QString &category, PageWindow window) const {
    return clubsAndAssets().fetchAssetPage(category, window);
}

bool DatabaseManager::recordPocketMoney(const PocketMoneyTxRecord &record, QString *receiptNo,
                                        QString *error) {
    return pocketMoney().recordPocketMoney(record, receiptNo, error);
}

Fetched<QList<PocketMoneyBalanceRecord>> DatabaseManager::fetchPocketMoneyBalances() const {
    return pocketMoney().fetchPocketMoneyBalances();
}

Fetched<QList<PocketMoneyTxRecord>> DatabaseManager::fetchPocketMoneyLedger(int studentId) const {
    return pocketMoney().fetchPocketMoneyLedger(studentId);
}

bool DatabaseManager::markSickbayParentNotified(int visitId, QString *error) {
    return welfareRegisters().markSickbayParentNotified(visitId, error);
}

// --- expenses and the school store

ExpenseStore DatabaseManager::expenses() const {
    return ExpenseStore(database(), actingUser());
}

InventoryStore DatabaseManager::inventory() const {
    return InventoryStore(database(), actingUser());
}

// The number is a forecast and reserves nothing: another desk may record a voucher first.
// recordedNo in recordExpense is where the caller gets the number back.
Fetched<QString> DatabaseManager::nextVoucherNumber() const {
    return expenses().nextVoucherNumber();
}

bool DatabaseManager::recordExpense(const ExpenseRecord &expense, QString *error, QString *recordedNo) {
    return expenses().recordExpense(expense, error, recordedNo);
}

bool DatabaseManager::updateExpenseStatus(int id, const QString &status, QString *error) {
    return expenses().updateExpenseStatus(id, status, error);
}

Fetched<QList<ExpenseRecord>> DatabaseManager::fetchExpenses(const QString &category) const {
    return expenses().fetchExpenses(category);
}

Fetched<Money> DatabaseManager::totalExpenses() const {
    return expenses().totalExpenses();
}

// As with vouchers, the code is not held for the caller; savedCode in saveInventoryItem gives the
// code back.
Fetched<QString> DatabaseManager::nextStockItemCode() const {
    return inventory().nextStockItemCode();
}

bool DatabaseManager::saveInventoryItem(const InventoryItemRecord &item, QString *error, QString *savedCode) {
    return inventory().saveInventoryItem(item, error, savedCode);
}

bool DatabaseManager::recordStockMovement(const InventoryTransactionRecord &movement, QString *error) {
    return inventory().recordStockMovement(movement, error);
}

Fetched<QList<InventoryItemRecord>> DatabaseManager::fetchInventoryItems(const QString &search,
                                                                         const QString &category) const {
    return inventory().fetchInventoryItems(search, category);
}

Fetched<QList<InventoryTransactionRecord>> DatabaseManager::fetchInventoryTransactions(int itemId) const {
    return inventory().fetchInventoryTransactions(itemId);
}

Fetched<int> DatabaseManager::countLowStockItems() const {
    return inventory().countLowStockItems();
}

// --- audit trail

bool DatabaseManager::logAudit(const QString &action, const QString &details) {
    // The entry is signed with the name actingUser gives at this moment, so work done inside a
    // scope has to be logged before that scope ends.
    return auditTrail().append(action, details);
}

Fetched<ChainCheck> DatabaseManager::verifyAuditChain() const {
    return auditTrail().verifyChain();
}

Fetched<QList<AuditLogRecord>> DatabaseManager::fetchAuditLogs(int limit) const {
    return auditTrail().newest(limit);
}

// --- attendance

Fetched<QList<AttendanceRecord>> DatabaseManager::fetchAttendanceRegister(const QString &grade,
                                                                          const QString &date) const {
    return attendance().fetchAttendanceRegister(grade, date);
}

Fetched<QList<AttendanceRecord>> DatabaseManager::fetchAttendanceRegisterForUser(const UserRecord &user,
                                                                                 const QString &grade,
                                                                                 const QString &date) const {
    return attendance().fetchAttendanceRegisterForUser(user, grade, date);
}

Fetched<QList<AttendanceRecord>> DatabaseManager::fetchStudentAttendanceHistory(int studentId,
                                                                                int limit) const {
    return attendance().fetchStudentAttendanceHistory(studentId, limit);
}

Fetched<std::optional<AttendanceRecord>> DatabaseManager::fetchAttendanceEntry(int studentId,
                                                                               const QString &date) const {
    return attendance().fetchAttendanceEntry(studentId, date);
}

Fetched<QHash<int, AttendanceSummary>> DatabaseManager::fetchAttendanceSummaries(const QList<int> &studentIds,
                                                                                 int limit,
                                                                                 const QString &date) const {
    return attendance().fetchAttendanceSummaries(studentIds, limit, date);
}

bool DatabaseManager::saveAttendanceMark(int studentId, const QString &date, const QString &status,
                                         const QString &remarks, QString *error) {
    return attendance().saveAttendanceMark(studentId, date, status, remarks, error);
}

bool DatabaseManager::saveAttendanceRegister(const QList<AttendanceRecord> &records, QString *error) {
    return attendance().saveAttendanceRegister(records, error);
}

Fetched<int> DatabaseManager::countPresentToday(const QString &grade, const QString &stream) const {
    return attendance().countPresentToday(grade, stream);
}

// --- timetable, duties and relief

Fetched<QList<TimetableEntryRecord>> DatabaseManager::fetchTimetableForTeacher(int teacherId,
                                                                               const QString &weekday) const {
    return timetable().fetchTimetableForTeacher(teacherId, weekday);
}

Fetched<QList<TimetableEntryRecord>> DatabaseManager::fetchAllTimetableEntries() const {
    return timetable().fetchAllTimetableEntries();
}

Fetched<QList<TimetableEntryRecord>> DatabaseManager::fetchTimetableForGrade(const QString &grade) const {
    return timetable().fetchTimetableForGrade(grade);
}

bool DatabaseManager::saveTimetableEntry(const TimetableEntryRecord &entry, QString *error) {
    return timetable().saveTimetableEntry(entry, error);
}

bool DatabaseManager::deleteTimetableSlot(const QString &grade, const QString &weekday, const QString &slot) {
    return timetable().deleteTimetableSlot(grade, weekday, slot);
}

bool DatabaseManager::clearTimetable() {
    return timetable().clearTimetable();
}

Fetched<QList<TeacherDutyRecord>> DatabaseManager::fetchTeacherDuties(const QString &week) const {
    return timetable().fetchTeacherDuties(week);
}

bool DatabaseManager::saveTeacherDuty(const TeacherDutyRecord &duty, QString *error) {
    return timetable().saveTeacherDuty(duty, error);
}

bool DatabaseManager::clearTeacherDuties(QString *error) {
    return timetable().clearTeacherDuties(error);
}

Fetched<QList<ReliefAssignmentRecord>> DatabaseManager::fetchReliefAssignments(const QString &date) const {
    return timetable().fetchReliefAssignments(date);
}

bool DatabaseManager::addReliefAssignment(const ReliefAssignmentRecord &relief, QString *error) {
    return timetable().addReliefAssignment(relief, error);
}

// --- users and sign-in

Fetched<QString> DatabaseManager::defaultStaffPassword() const {
    return accounts().defaultStaffPassword();
}

// Signs a user in at the desk. The password is checked into a local record, and neither the desk's
// state nor the caller's user changes until both refusals have been passed. error and user may be
// null here.
bool DatabaseManager::authenticateUser(const QString &username, const QString &password, UserRecord *user,
                                       QString *error) {
    UserRecord signedIn;
    if (!accounts().signIn(username, password, &signedIn, error)) return false;
    // A password someone else set is replaced by its owner before the desk is theirs: that
    // step is the sign-in window's.
    if (signedIn.mustChoosePassword) {
        if (error) *error = QStringLiteral("Choose a password of your own to sign in.");
        return false;
    }
    completeDeskSignIn(signedIn);
    if (user) *user = signedIn;
    return true;
}

// Takes the password as already checked and checks none itself, so it belongs after a successful
// sign-in or after the owner has chosen a new password.
void DatabaseManager::completeDeskSignIn(const UserRecord &user) {
    // An entry that cannot be written (a full disk) does not keep the right password out.
    accounts().recordSignIn(user);
    signInAtDesk(user);
}

namespace {

// The desk's check before a file is written: only on the desk's own thread, whose connection the
// admission watches. A worker's file (a batch of documents, a backup) is held by its own reads.
QString deskSessionBeforeFileWrite() {
    // An empty answer lets the write go on. It is also the answer when there is no application
    // object, since the desk's thread cannot then be told from others.
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) return {};
    return DatabaseManager::instance()->checkDeskSession();
}

} // namespace

// Makes user the desk's user and starts watching their account in the open file. What the previous
// session left is cleared before anything is read, so its sign-out reason and counter cannot fall
// on the new user.
void DatabaseManager::signInAtDesk(const UserRecord &user) {
    setFileWriteCheck(&deskSessionBeforeFileWrite);
    ++m_deskSignIns;
    m_currentUser = user;
    // m_currentUser is who the desk's stores act for, and m_deskAccount is the account
    // admitDeskAction compares with the file. Both are set here, but seedDemoSchool changes the
    // first on its own.
    m_deskAccount = user;
    m_deskSignOutReason.clear();
    // Forgets the last comparison. A mark kept from the previous user could still match the file
    // and let the new account pass without being read.
    m_deskMark = ChangeMark();
    m_deskSessionChanges.reset();
    // On the file open now: another file opened later (a restore, a sandbox) has no watch until
    // the desk's user is confirmed on it.
    if (!isOpen()) return;
    // The previous user's watch goes first: it would judge the read below against the new user.
    setDeskAdmission(database(), {});
    // An id of 0 or below stands for a user with no account in the file, so there is nothing to
    // follow; admitDeskAction makes the same test.
    if (user.id <= 0) return;
    // The counter as it stands now is the session's: the account's role, state and name were
    // just read for the sign-in, and any later change moves it. A user the file does not hold
    // under that id and name (a test's or a bench's made-up user) has no session in the file to
    // follow; a counter that could not be read is read at the desk's next action.
    const Fetched<std::optional<qint64>> changes = UserStore(database(), user).sessionChanges();
    // A good read without a value means no such account, and no watch is set. A good read with a
    // value gives the session its counter. A failed read leaves the counter unset but still sets
    // the watch, and admitDeskAction fills it in later.
    if (changes.ok() && !changes.value()) return;
    if (changes.ok()) m_deskSessionChanges = *changes.value();
    // The lambda holds this object's address, which stays valid because instance() keeps the
    // manager for the whole run of the program.
    setDeskAdmission(database(), [this] { return admitDeskAction(); });
}

// Takes the full path of a desk sign-in, so setting a user directly also replaces the watch and
// clears an earlier sign-out reason. No password is asked and no sign-in is recorded.
void DatabaseManager::setCurrentUser(const UserRecord &user) {
    signInAtDesk(user);
}

// With no file open there is no account to compare, and the empty answer lets the caller go on.
QString DatabaseManager::checkDeskSession() {
    return isOpen() ? askDeskAdmission(database()) : QString();
}

// An empty answer admits the action; any other text is the reason the desk is signed out. The
// tests run from cheap to costly: the state held in memory, then the file's change mark, and the
// account itself when that mark has moved.
QString DatabaseManager::admitDeskAction() {
    // Done for someone else (a portal request, a sign-in check): not the signed-in account's own.
    if (ActingUserScope::current() || m_deskAccount.id <= 0) return {};
    // Once refused, the session stays refused until signInAtDesk clears the reason, even if the
    // account has meanwhile been put back as it was.
    if (!m_deskSignOutReason.isEmpty()) return m_deskSignOutReason;
    // Nothing in the file has changed since the account was last found as it signed in: asked
    // before every action, this costs one pragma and no read of the accounts.
    const QSqlDatabase db = database();
    // Taken before the account is read. A change that lands between the two then shows as a
    // different mark next time and is looked at again; a mark taken afterwards would cover that
    // change, and it would be missed.
    const ChangeMark mark = changeMarkOf(db);
    // A mark with a negative fileVersion does not count as unchanged, so two such marks that
    // happen to be equal still lead to the full comparison.
    if (mark == m_deskMark && mark.fileVersion >= 0) return {};
    UserStore accounts(db, m_deskAccount);
    if (!m_deskSessionChanges) {
        // Not read at the sign-in (a passing fault): the counter found now is the session's.
        const Fetched<std::optional<qint64>> changes = accounts.sessionChanges();
        if (changes.ok() && changes.value()) m_deskSessionChanges = *changes.value();
    }
    // -1 is passed when the counter could not be read this time either; the question about the
    // account is still asked.
    const Fetched<QString> changed = accounts.deskAccountChange(m_deskSessionChanges.value_or(-1));
    // An account that could not be read tells nothing either way: the action's own checks, which
    // read the file too, decide, and nobody is signed out for a passing fault.
    if (!changed.ok()) return {};
    if (changed.value().isEmpty()) {
        // Remembered after a clean comparison only. A failed read has returned above with the old
        // mark in place, so the next action asks again.
        m_deskMark = mark;
        return {};
    }
    // Stored before the handler runs. Whatever the handler then does at the desk meets the refusal
    // near the top of this function, so the account is not read again and the handler is not
    // called a second time.
    m_deskSignOutReason = changed.value();
    if (m_deskSignOutHandler) m_deskSignOutHandler(m_deskSignOutReason);
    return m_deskSignOutReason;
}

// Checks a password without taking over the desk: m_currentUser, the watch and the count of
// sign-ins stay as they are.
bool DatabaseManager::verifyDeskUser(const QString &username, const QString &password, UserRecord *user,
                                     QString *error) {
    return accounts().signIn(username, password, user, error);
}

// Leaves the desk's user alone as well, since a portal request acts through a scope and not
// through m_currentUser.
bool DatabaseManager::authenticatePortalUser(const QString &username, const QString &password,
                                             UserRecord *user, QString *error, int attempt) {
    return accounts().signInFromPortal(username, password, attempt, user, error);
}

bool DatabaseManager::changePassword(const QString &username, const QString &newPassword) {
    return accounts().changePassword(username, newPassword);
}

// Takes the present password and no username, so the account meant is the acting user's.
// setUserPassword below names the account and asks for no present password.
bool DatabaseManager::changeOwnPassword(const QString &currentPassword, const QString &newPassword,
                                        QString *error) {
    return accounts().changeOwnPassword(currentPassword, newPassword, error);
}

Fetched<QList<AccountRecord>> DatabaseManager::fetchUserAccounts() const {
    return accounts().fetchAccounts();
}

bool DatabaseManager::setUserPassword(const QString &username, const QString &newPassword, QString *error) {
    return accounts().setAccountPassword(username, newPassword, error);
}

bool DatabaseManager::setUserRole(const QString &username, const QString &role, QString *error) {
    return accounts().setAccountRole(username, role, error);
}

bool DatabaseManager::setUserActive(const QString &username, bool active, QString *error) {
    return accounts().setAccountActive(username, active, error);
}

bool DatabaseManager::unlockUser(const QString &username, QString *error) {
    return accounts().unlockAccount(username, error);
}

bool DatabaseManager::createUserAccount(const StaffRecord &staff, const QString &initialPassword,
                                        QString *accountUsername) {
    return accounts().createUserAccount(staff, initialPassword, accountUsername);
}

Fetched<bool> DatabaseManager::checkHasUsers() const {
    return accounts().hasUsers();
}

// --- first-run registration

bool DatabaseManager::registerSchool(const QString &schoolName, const QString &campusName,
                                     const QStringList &curriculumIds, const QString &principalName,
                                     const QString &adminUsername, const QString &adminPassword,
                                     const QString &phone, const QString &email, const QString &motto,
                                     const QString &address, const QString &county, bool clearDemoData,
                                     QString *error) {
    // Filled by position, so the order here has to follow the fields of SchoolProfile. Nearly all
    // of them are strings, and two exchanged by mistake would still compile.
    const SchoolProfile profile{schoolName,    campusName,    curriculumIds, principalName,
                                adminUsername, adminPassword, phone,         email,
                                motto,         address,       county};
    UserRecord administrator;
    {
        // Registration replaces the school's accounts, the desk's own among them, and signs its
        // principal in: its own checks judge the acting head as the file holds it, and the desk's
        // watch must not refuse the registration's writes once the account it watches is gone.
        const UserRecord registering = actingUser();
        // While this scope stands, admitDeskAction returns at its first test. It ends with the
        // block, before the new administrator is signed in and a watch is set on their account.
        const ActingUserScope acting(registering);
        if (!SchoolRegistration(database(), registering)
                 .registerSchool(profile, clearDemoData, &administrator, error))
            return false;
    }
    // Reached after a successful registration only; a failed one leaves the earlier desk user in
    // place.
    signInAtDesk(administrator);
    return true;
}

bool DatabaseManager::registerSchool(const QString &schoolName, const QString &campusName,
                                     const QString &curriculum, const QString &principalName,
                                     const QString &adminUsername, const QString &adminPassword,
                                     const QString &phone, const QString &email, const QString &motto,
                                     const QString &address, const QString &county, bool clearDemoData,
                                     QString *error) {
    // For callers with a single curriculum. Blanks around the id are cut, and a text of two blanks
    // leaves nothing, so it becomes the one-entry list holding kenyan_cbc.
    const QString id = curriculum.trimmed();
    // The QStringList is what selects the other overload; the plain id would select this one again
    // and recurse without end.
    return registerSchool(
        schoolName, campusName, QStringList{id.isEmpty() ? QStringLiteral("kenyan_cbc") : id}, principalName,
        adminUsername, adminPassword, phone, email, motto, address, county, clearDemoData, error);
}

// --- report cards
ReportCardStore DatabaseManager::reportCards() const {
    return ReportCardStore(database(), actingUser());
}

// --- the demonstration school

DemoSeed DatabaseManager::demoSeed() const {
    return DemoSeed(database(), actingUser());
}

// The school comes first because seeding it sets the current user, in whose name the operations
// are then recorded. When the first step returns false the second still runs, for whoever is
// acting by then.
void DatabaseManager::seedDemoData() {
    seedDemoSchool();
    seedDemoOperations();
}

bool DatabaseManager::seedDemoSchool() {
    UserRecord administrator;
    // On failure the record is not used and the current user stays as it was.
    if (!demoSeed().seedSchool(&administrator)) return false;
    m_currentUser = administrator;
    return true;
}

void DatabaseManager::seedDemoOperations() {
    // Seeded with nobody signed in (a school of its own already there), the rows are the
    // program's own and say so: nobody writes no money or mark.
    std::optional<ActingUserScope> system;
    // The optional lets the scope begin inside the condition and last to the end of the function.
    // demoSeed is called after it, so the seeder acts for the program; built any earlier, it would
    // hold the empty user.
    if (actingUser().username.isEmpty()) system.emplace(programItself());
    demoSeed().seedOperations();
}

// The leading :: reaches the free function. Inside the class the bare name means this member,
// which takes no connection.
void DatabaseManager::seedDemoSubjects() {
    ::quellora::seedDemoSubjects(database());
}

// --- the school's headline figures

DashboardStore DatabaseManager::dashboards() const {
    return DashboardStore(database(), actingUser());
}

// No figure is kept here between calls: each one builds a new store on the connection open at that
// moment, so after a file swap the summary comes from the new file.
DashboardSummary DatabaseManager::fetchDashboardSummary() const {
    return dashboards().fetchDashboardSummary();
}

} // namespace quellora
