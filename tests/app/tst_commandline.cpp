// Runs the built program as a user would, each time in an account of its own.

#include "support/DesktopToolStubs.h"
#include "support/ProgramRun.h"
#include "support/VirtualScreen.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kAppId = QStringLiteral(QUELLORA_APP_ID);

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_account = std::make_unique<QTemporaryDir>();
        QVERIFY(m_account->isValid());
        for (const char *sub : {"home", "data", "config"})
            QVERIFY(QDir(m_account->path()).mkpath(QString::fromLatin1(sub)));
        m_stubs = std::make_unique<DesktopToolStubs>();
        QVERIFY(m_stubs->ok());
    }

    void cleanup() {
        m_stubs.reset();
        m_account.reset();
    }

    void helpAndVersion_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("printed");
        QTest::newRow("help") << QStringLiteral("--help") << QStringLiteral("--register-os");
        QTest::newRow("version") << QStringLiteral("--version") << QStringLiteral(QUELLORA_VERSION);
    }

    void helpAndVersion() {
        QFETCH(QString, option);
        QFETCH(QString, printed);
        const RunResult run = runProgram({option});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(printed), qPrintable(run.out));
        QVERIFY(databaseFiles().isEmpty());
    }

    void unknownOptionFails() {
        const RunResult run = runProgram({QStringLiteral("--no-such-option")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("no-such-option")), qPrintable(run.err));
        QVERIFY(databaseFiles().isEmpty());
    }

    // On a machine without any display (a server, a plain SSH session) the modes that only print
    // still work instead of aborting in the windowing system.
    void printingModesNeedNoDisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("printed");
        QTest::newRow("status") << QStringLiteral("--os-status") << 0
                                << QStringLiteral("App Menu Registered: ");
        QTest::newRow("version") << QStringLiteral("--version") << 0 << QStringLiteral(QUELLORA_VERSION);
        QTest::newRow("help") << QStringLiteral("-h") << 0 << QStringLiteral("--unregister-os");
        QTest::newRow("register") << QStringLiteral("--register-os") << 0
                                  << QStringLiteral("Registered XDG Desktop Entry (");
        QTest::newRow("unknown option")
            << QStringLiteral("--no-such-option") << 1 << QStringLiteral("no-such-option");
    }

    void printingModesNeedNoDisplay() {
        QFETCH(QString, option);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        const RunResult run = runProgram({QStringLiteral("--auto-login"), option},
                                         {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"),
                                          QStringLiteral("WAYLAND_DISPLAY")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, exitCode);
        const QString printedText = run.out + run.err;
        QVERIFY2(printedText.contains(printed), qPrintable(printedText));
        QVERIFY(databaseFiles().isEmpty());
    }

    void osStatusOnCleanAccount() {
        const RunResult run = runProgram({QStringLiteral("--os-status")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.endsWith(u'\n'));
        const QStringList lines = statusLines(run.out);
        QCOMPARE(lines.size(), 6);

        const QStringList labels = {
            QStringLiteral("OS Platform:         "),      QStringLiteral("Executable:          "),
            QStringLiteral("Registration Target: "),      QStringLiteral("App Menu Registered: "),
            QStringLiteral("URL Scheme (quellora://): "), QStringLiteral("File Type (.qlabackup):   "),
        };
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(labels[i].size(), i < 4 ? 21 : 26);
            QVERIFY2(lines[i].startsWith(labels[i]), qPrintable(lines[i]));
            QVERIFY2(!lines[i].mid(labels[i].size()).startsWith(u' '), qPrintable(lines[i]));
        }
        QVERIFY(lines[0].endsWith(u')'));
        QCOMPARE(lines[1].mid(21), QFileInfo(QStringLiteral(QUELLORA_EXE)).canonicalFilePath());
        if (!systemEntryInstalled()) {
            QCOMPARE(lines[2].mid(21), userEntryPath());
            QCOMPARE(lines[3].mid(21), QStringLiteral("NO"));
            QCOMPARE(lines[5].mid(26), QStringLiteral("NO"));
        }
        QCOMPARE(lines[4].mid(26), lines[3].mid(21));

        QVERIFY(databaseFiles().isEmpty());
        QVERIFY(!QFileInfo::exists(dataFolder() + QStringLiteral("/Tavori Code Solutions")));
        QVERIFY(m_stubs->calls().isEmpty());
    }

    void registerThenStatusThenUnregister() {
        RunResult run = runProgram({QStringLiteral("--register-os")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out,
                 QStringLiteral("Registered XDG Desktop Entry (%1), hicolor icons (16..512px + SVG), "
                                "quellora:// protocol handler, and .qlabackup MIME type.\n")
                     .arg(userEntryPath()));
        QVERIFY(QFileInfo::exists(userEntryPath()));
        // The icons come from the resources compiled into the program itself.
        for (const int size : {16, 32, 48, 64, 128, 256, 512}) {
            const QString icon =
                QStringLiteral("%1/icons/hicolor/%2x%2/apps/%3.png").arg(dataFolder()).arg(size).arg(kAppId);
            QVERIFY2(QFileInfo(icon).size() > 0, qPrintable(icon));
        }
        QVERIFY(QFileInfo(dataFolder() + QStringLiteral("/icons/hicolor/scalable/apps/") + kAppId +
                          QStringLiteral(".svg"))
                    .size() > 0);
        // The caches were refreshed through the stand-ins only, in the documented order.
        QStringList tools;
        for (const QStringList &call : m_stubs->calls())
            tools << call.value(0);
        QCOMPARE(tools, QStringList({QStringLiteral("update-desktop-database"),
                                     QStringLiteral("update-mime-database"), QStringLiteral("xdg-mime"),
                                     QStringLiteral("xdg-mime")}));
        // The entry starts this very program.
        QVERIFY(readFile(userEntryPath())
                    .contains(QStringLiteral("\nTryExec=") +
                              QFileInfo(QStringLiteral(QUELLORA_EXE)).canonicalFilePath() + u'\n'));

        run = runProgram({QStringLiteral("--os-status")});
        QCOMPARE(run.exitCode, 0);
        QStringList lines = statusLines(run.out);
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[3], QStringLiteral("App Menu Registered: YES"));
        QCOMPARE(lines[4], QStringLiteral("URL Scheme (quellora://): YES"));
        QCOMPARE(lines[5], QStringLiteral("File Type (.qlabackup):   YES"));

        run = runProgram({QStringLiteral("--unregister-os")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out,
                 QStringLiteral("Removed user-scope XDG desktop entry, MIME association, and icons.\n"));
        QVERIFY(!QFileInfo::exists(userEntryPath()));

        if (!systemEntryInstalled()) {
            run = runProgram({QStringLiteral("--os-status")});
            lines = statusLines(run.out);
            QCOMPARE(lines.value(3), QStringLiteral("App Menu Registered: NO"));
            QCOMPARE(lines.value(4), QStringLiteral("URL Scheme (quellora://): NO"));
        }
        QVERIFY(databaseFiles().isEmpty());
    }

    void registerFailureExitsOne() {
        QFile blocker(dataFolder() + QStringLiteral("/applications"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const RunResult run = runProgram({QStringLiteral("--register-os")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QStringLiteral("Failed to write desktop file: %1\n").arg(userEntryPath()));
        QVERIFY(m_stubs->calls().isEmpty());
    }

    void firstDesktopCommandWins_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("registered"); // whether the run registered or removed
        QTest::newRow("register before status")
            << QStringList{QStringLiteral("--register-os"), QStringLiteral("--os-status")} << true;
        QTest::newRow("status before register")
            << QStringList{QStringLiteral("--os-status"), QStringLiteral("--register-os")} << true;
        QTest::newRow("status before unregister")
            << QStringList{QStringLiteral("--os-status"), QStringLiteral("--unregister-os")} << false;
        QTest::newRow("unregister before register")
            << QStringList{QStringLiteral("--unregister-os"), QStringLiteral("--register-os")} << true;
    }

    void firstDesktopCommandWins() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, registered);
        const RunResult run = runProgram(arguments);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.count(u'\n'), 1);
        if (registered) {
            QVERIFY2(run.out.startsWith(QStringLiteral("Registered XDG Desktop Entry (")),
                     qPrintable(run.out));
            QVERIFY(QFileInfo::exists(userEntryPath()));
        } else {
            QCOMPARE(run.out,
                     QStringLiteral("Removed user-scope XDG desktop entry, MIME association, and icons.\n"));
            QCOMPARE(m_stubs->calls().size(), 2);
        }
        QVERIFY(databaseFiles().isEmpty());
    }

    void unopenableDatabaseIsFatal_data() {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("asFolder");
        QTest::addColumn<QByteArray>("content"); // of the blocking file
        const QString database = QStringLiteral("Tavori Code Solutions/Quellora/quellora_standalone.sqlite3");
        QTest::newRow("database path is a folder") << database << true << QByteArray();
        QTest::newRow("organisation folder is a file")
            << QStringLiteral("Tavori Code Solutions") << false << QByteArray();
        QByteArray noise(8192, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 131 + 7) % 251);
        QTest::newRow("database file is not a database") << database << false << noise;
    }

    void unopenableDatabaseIsFatal() {
        QFETCH(QString, blocker);
        QFETCH(bool, asFolder);
        QFETCH(QByteArray, content);
        const QString path = dataFolder() + u'/' + blocker;
        if (asFolder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
        }
        const RunResult run = runProgram({});
        QVERIFY(run.finished);
        // The fatal line, then why; the statement that failed may be logged before them.
        const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 2, qPrintable(run.err));
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("Fatal: Failed to initialize school database."));
        QVERIFY2(lines.last().startsWith(u"Reason: "_s) && lines.last().size() > 10, qPrintable(run.err));
        QCOMPARE(run.exitCode, 1);
        // What stood in the way is left as it was.
        if (!asFolder) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
    }

    // A users table that cannot be read is not a school without accounts: the start ends as
    // for a file that cannot be opened, instead of offering to register (and so empty) the school.
    // A file from before the accounts' look-up indexes is stopped where the open makes them, the
    // damage named as such.
    void unreadableAccountsAreFatal_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withLoginIndexes");
        QTest::addColumn<QString>("reason");
        const QString unread = QStringLiteral("Reason: The user accounts could not be read.");
        QTest::newRow("plain start") << QStringList{} << true << unread;
        QTest::newRow("start with a link")
            << QStringList{QStringLiteral("quellora://students/new")} << true << unread;
        QTest::newRow("file from before the login indexes")
            << QStringList{} << false
            << QStringLiteral(
                   "Reason: CREATE INDEX IF NOT EXISTS idx_users_username_nocase ON users (username "
                   "COLLATE NOCASE): The school's database file is damaged. Restore the latest "
                   "backup, or ask your support contact to check the database, before going on.");
    }

    void unreadableAccountsAreFatal() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withLoginIndexes);
        QFETCH(QString, reason);
        const QString database =
            dataFolder() + QStringLiteral("/Tavori Code Solutions/Quellora/quellora_standalone.sqlite3");
        QVERIFY(QDir().mkpath(QFileInfo(database).absolutePath()));
        QVERIFY(damagedAccounts(database, withLoginIndexes));
        const RunResult run = runProgram(arguments);
        QVERIFY2(run.finished, qPrintable(run.err));
        const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 2, qPrintable(run.err));
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("Fatal: Failed to initialize school database."));
        QCOMPARE(lines.last(), reason);
        QCOMPARE(run.exitCode, 1);
        // Nothing was registered over the damaged school (stopped before its settings were made,
        // a file from before the login indexes holds none).
        QCOMPARE(readValue(database, QStringLiteral("SELECT value FROM school_settings WHERE key = "
                                                    "'school_registered'")),
                 withLoginIndexes ? QStringLiteral("0") : QString());
    }

    void plainStartCreatesTheDatabase() {
        // Later start-up steps (the registration window) keep the program running, so the file is
        // watched from outside and the program stopped once the open has done its work. The file
        // is only read once its write-ahead log exists: by then the journal mode is set, and a
        // reader can no longer get in the way of the program switching it.
        const QString database =
            dataFolder() + QStringLiteral("/Tavori Code Solutions/Quellora/quellora_standalone.sqlite3");
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(QUELLORA_EXE), {});
        QVERIFY(process.waitForStarted(-1));
        // Tables, indexes of the schema, the four default settings, the marks of the one-time steps
        // an opened file has been through (reference keys and marks' sittings made, balances settled,
        // persons' logins gathered) and the portal's staff access code (stored encrypted by the portal's
        // start) with the check every desk tests codes by.
        const QString freshSchool = QStringLiteral("43/47/10");
        const auto complete = [&database, &freshSchool] {
            if (!QFileInfo::exists(database + QStringLiteral("-wal"))) return false;
            return tableAndSettingCounts(database) == freshSchool;
        };
        // Until the file is complete or the program ends, however slow the machine; a file that
        // never comes out as a fresh school's fails naming what it holds instead of hanging.
        QDeadlineTimer patience(std::chrono::minutes(3));
        while (!complete() && process.state() != QProcess::NotRunning && !patience.hasExpired())
            process.waitForFinished(50);
        const bool exitedByItself = process.state() == QProcess::NotRunning;
        if (!exitedByItself) {
            process.kill();
            process.waitForFinished(10000);
        }
        QVERIFY2(QFileInfo(database).isFile(),
                 qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
        if (exitedByItself) QCOMPARE(process.exitCode(), 0);
        // ... in a write-ahead-log file, the access code encrypted.
        QCOMPARE(tableAndSettingCounts(database), freshSchool);
        QVERIFY(readValue(database, QStringLiteral("SELECT value FROM school_settings WHERE key = "
                                                   "'lan_pairing_token'"))
                    .startsWith(QStringLiteral("enc:v1:")));
        QVERIFY(readValue(database, QStringLiteral("SELECT value FROM school_settings WHERE key = "
                                                   "'lan_pairing_token_check'"))
                    .startsWith(QStringLiteral("hmac-sha256:")));
        QCOMPARE(readValue(database, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        QCOMPARE(readValue(database, QStringLiteral("SELECT value FROM school_settings WHERE key = "
                                                    "'academic_year'")),
                 QString::number(QDate::currentDate().year()));
    }

    // A first start whose registration window is cancelled ends with 0 and creates no account,
    // so the next start asks for the registration again. Before asking, the first start has
    // registered the desktop entry that was missing.
    void cancelledFirstRunEndsCleanly() {
        if (!VirtualScreen::toolsAvailable(true))
            QSKIP("Xvfb, xwininfo and xdotool are needed to answer the program's window");
        VirtualScreen screen;
        QVERIFY(screen.start());
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("DISPLAY"), screen.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // On X the program opens a session-bus connection whose read buffer the bus library
        // keeps at exit; a sanitized run names that library in its suppressions, which needs
        // whole stacks rather than the fast unwinder's first frame.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":fast_unwind_on_malloc=0"));
        const QString database =
            dataFolder() + QStringLiteral("/Tavori Code Solutions/Quellora/quellora_standalone.sqlite3");
        for (int start = 0; start < 2; ++start) {
            QProcess process;
            process.setProcessEnvironment(env);
            process.start(QStringLiteral(QUELLORA_EXE), {});
            QVERIFY(process.waitForStarted(-1));
            QElapsedTimer shown;
            shown.start();
            while (!screen.windowNames().contains(QLatin1String("\"Register Your School")) &&
                   process.state() == QProcess::Running)
                QTest::qWait(100);
            QVERIFY2(screen.windowNames().contains(QLatin1String("\"Register Your School")),
                     qPrintable(QStringLiteral("start %1, after %2 ms\n%3")
                                    .arg(start)
                                    .arg(shown.elapsed())
                                    .arg(screen.describe(&process))));
            // The title is listed as soon as the window exists, but focus and keys take only once
            // it is shown; on a busy machine a first Escape can land before that, so it is pressed
            // again, each time on the focused window, until the program ends.
            while (process.state() == QProcess::Running) {
                screen.xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                                QStringLiteral("^Register Your School"), QStringLiteral("windowfocus"),
                                QStringLiteral("--sync"), QStringLiteral("key"), QStringLiteral("Escape")});
                process.waitForFinished(3000);
            }
            const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
            QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(errors));
            QVERIFY2(process.exitCode() == 0, qPrintable(errors));
            QCOMPARE(readValue(database, QStringLiteral("SELECT COUNT(*) FROM users")), QStringLiteral("0"));
            // The first start registered the menu entry silently; the second found it and left it.
            QVERIFY(QFileInfo::exists(userEntryPath()));
            QCOMPARE(m_stubs->calls().size(), 4);
        }
    }

private:
    QString dataFolder() const { return m_account->filePath(QStringLiteral("data")); }
    QString userEntryPath() const {
        return dataFolder() + QStringLiteral("/applications/") + kAppId + QStringLiteral(".desktop");
    }
    static bool systemEntryInstalled() {
        return QFileInfo::exists(QStringLiteral("/usr/share/applications/") + kAppId +
                                 QStringLiteral(".desktop"));
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_account->filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_account->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("PATH"), m_stubs->pathValue());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("QUELLORA_DEMO_HARDWARE"));
        return env;
    }

    RunResult runProgram(const QStringList &arguments, const QStringList &unset = {}) const {
        QProcessEnvironment env = environment();
        for (const QString &name : unset)
            env.remove(name);
        return runBuiltProgram(env, arguments);
    }

    // The single value of a query on a file, read through a connection of this test's own.
    static QString readValue(const QString &database, const QString &sql) {
        const QString name = QStringLiteral("commandline_reader");
        QString value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(database);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(sql) && query.next()) value = query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    }

    // A school file whose users table and its index are overwritten, as a failing disk leaves
    // them: the file opens and migrates, but counting the accounts fails.
    static bool damagedAccounts(const QString &database, bool withLoginIndexes) {
        const QString name = QStringLiteral("commandline_damage");
        int pageSize = 0;
        QList<int> pages;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(database);
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral(
                        "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE NOT "
                        "NULL, failed_attempts INTEGER NOT NULL DEFAULT 0, locked_until TEXT NOT NULL "
                        "DEFAULT '')")) &&
                    query.exec(QStringLiteral("INSERT INTO users (username) VALUES ('head')")) &&
                    (!withLoginIndexes ||
                     (query.exec(QStringLiteral("CREATE INDEX idx_users_username_nocase ON users (username "
                                                "COLLATE NOCASE)")) &&
                      query.exec(QStringLiteral("CREATE INDEX idx_users_username_beyond_ascii ON users "
                                                "(username) WHERE username GLOB '*[^ -~]*'")))) &&
                    query.exec(QStringLiteral("PRAGMA page_size")) && query.next())
                    pageSize = query.value(0).toInt();
                if (query.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE tbl_name = 'users'")))
                    while (query.next())
                        pages << query.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(name);
        QFile file(database);
        if (pageSize <= 0 || pages.size() != (withLoginIndexes ? 4 : 2) || !file.open(QIODevice::ReadWrite))
            return false;
        for (const int page : std::as_const(pages))
            if (!file.seek(qint64(page - 1) * pageSize) || file.write(QByteArray(pageSize, 'Z')) != pageSize)
                return false;
        return true;
    }

    // "tables/indexes/settings" of the schema in a file.    // "tables/indexes/settings" of the schema in a
    // file.
    static QString tableAndSettingCounts(const QString &database) {
        return readValue(database,
                         QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                        "name NOT LIKE 'sqlite_%') || '/' || (SELECT COUNT(*) FROM "
                                        "sqlite_master WHERE type = 'index' AND name LIKE 'idx_%') || '/' || "
                                        "(SELECT COUNT(*) FROM school_settings)"));
    }

    static QStringList statusLines(const QString &out) {
        QStringList lines = out.split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

    static QString readFile(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QStringList databaseFiles() const {
        QStringList found;
        QDirIterator it(dataFolder(), {QStringLiteral("*.sqlite3*")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    std::unique_ptr<QTemporaryDir> m_account;
    std::unique_ptr<DesktopToolStubs> m_stubs;
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
