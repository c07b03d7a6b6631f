// The start-up sequence driven step by step inside the test process, on arguments of its own.

#include "app/StartupSequence.h"
#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "devices/discovery/HardwareSources.h"
#include "services/portal/SchoolLanServer.h"
#include "support/DesktopToolStubs.h"
#include "support/DialogScript.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SchoolRegistrationDialog.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A console a step writes into, read back whole.
class CapturedStream {
public:
    CapturedStream() : m_file(std::tmpfile()) {}
    ~CapturedStream() {
        if (m_file) std::fclose(m_file);
    }
    CapturedStream(const CapturedStream &) = delete;
    CapturedStream &operator=(const CapturedStream &) = delete;

    std::FILE *file() const { return m_file; }
    QString text() const {
        std::fflush(m_file);
        std::rewind(m_file);
        QByteArray bytes;
        char buffer[4096];
        for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            bytes.append(buffer, qsizetype(read));
        return QString::fromLocal8Bit(bytes);
    }

private:
    std::FILE *m_file;
};

// The data folder of a computer with no school yet, in place of the test's own until it goes;
// the school opened there is closed with it.
class NewComputerDataFolder {
public:
    explicit NewComputerDataFolder(const QString &path) : m_saved(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path));
    }
    ~NewComputerDataFolder() {
        DatabaseManager::instance()->closeDatabase();
        qputenv("XDG_DATA_HOME", m_saved);
    }
    NewComputerDataFolder(const NewComputerDataFolder &) = delete;
    NewComputerDataFolder &operator=(const NewComputerDataFolder &) = delete;

private:
    QByteArray m_saved;
};

QStringList stepNames() {
    QStringList names;
    for (const StartupSequence::Step &step : StartupSequence::steps())
        names << QString::fromLatin1(step.name);
    return names;
}

// The default school file as an earlier version left it: one learner with a mark in each
// subject, the marks without their sitting keys and no note of how keys were folded.
bool writeEarlierVersionFile(const QStringList &subjects) {
    DatabaseManager *database = DatabaseManager::instance();
    database->closeDatabase();
    const QString file = DatabaseManager::schoolFilePath();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    if (!database->openDatabase(file)) return false;
    const QSqlDatabase db = database->database();
    bool ok =
        exec(db, u"INSERT INTO students (id, admission_no, full_name, grade_level, gender, dob, nemis_upi, "
                 "stream, pathway, boarding_status, guardian_name, guardian_phone, guardian_email, "
                 "created_at) VALUES (1, 'ADM-1', 'Amina', 'Grade 7', 'F', '2014-01-01', '', 'East', '', "
                 "'Day', '', '', '', '2026-01-01')"_s);
    for (const QString &subject : subjects)
        ok = ok &&
             exec(db, QStringLiteral("INSERT INTO assessments (student_id, subject, term, academic_year, "
                                     "exam_type, score, rubric_level, points, competency_summary, "
                                     "teacher_remarks, assessed_at) VALUES (1, '%1', 'Term 1', '2026', "
                                     "'End-Term', 50, 'ME1', 5, '', '', '2026-03-01')")
                          .arg(subject));
    ok = ok && exec(db, u"UPDATE assessments SET sitting_key = NULL"_s) &&
         exec(db, u"DELETE FROM school_settings WHERE key IN ('mark_sittings_folded_as', "
                  "'reference_keys_folded_as')"_s);
    database->closeDatabase();
    return ok;
}

} // namespace

class StartupSequenceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_stubs.ok());
        qputenv("PATH", m_stubs.pathValue().toLocal8Bit());
        QVERIFY(m_folder.isValid());
        QFile blocker(m_folder.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // The start's device scan reads an empty system tree, never this machine's devices.
        HardwareSources sources;
        sources.systemRoot = m_folder.path();
        sources.printQueues = [] { return QList<PrintQueueInfo>(); };
        sources.serialPorts = [] { return QList<SerialPortEntry>(); };
        setHardwareSources(sources);
    }

    void cleanup() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }

    // The steps by name, in the order a start takes them; later modes add theirs to this list.
    void stepsRunInTheirNamedOrder() {
        QCOMPARE(
            stepNames(),
            (QStringList{QStringLiteral("identity"), QStringLiteral("command line"),
                         QStringLiteral("desktop commands"), QStringLiteral("open database"),
                         QStringLiteral("load preferences"), QStringLiteral("headless modes"),
                         QStringLiteral("single instance"), QStringLiteral("leftover work folders"),
                         QStringLiteral("desktop registration"), QStringLiteral("demo terminal"),
                         QStringLiteral("barcode scanner"), QStringLiteral("hardware scan"),
                         QStringLiteral("lan portal"), QStringLiteral("theme"), QStringLiteral("sign-in"),
                         QStringLiteral("doubled marks"), QStringLiteral("main window")}));
    }

    // Which step ends a start, with which exit code and what it printed; a start that goes on
    // through the named step has no exit code yet.
    void stepsEndOrGoOn_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("through");
        QTest::addColumn<int>("exitCode"); // -1: goes on
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("complaint");
        const QString blocked = m_folder.filePath(QStringLiteral("not-a-folder/shots"));
        QTest::newRow("status ends after printing")
            << QStringList{QStringLiteral("--os-status")} << QStringLiteral("main window") << 0
            << QStringLiteral("App Menu Registered: NO") << QString();
        QTest::newRow("first desktop command wins")
            << QStringList{QStringLiteral("--unregister-os"), QStringLiteral("--os-status")}
            << QStringLiteral("main window") << 0 << QString() << QString();
        QTest::newRow("unopenable school file is fatal")
            << QStringList{QStringLiteral("--capture-screenshots"), blocked} << QStringLiteral("main window")
            << 1 << QString() << QStringLiteral("Fatal: Failed to initialize school database.\nReason: ");
        QTest::newRow("plain start goes on to the sign-in")
            << QStringList{} << QStringLiteral("theme") << -1 << QString() << QString();
        QTest::newRow("signed in by option, a window is next")
            << QStringList{QStringLiteral("--auto-login")} << QStringLiteral("sign-in") << -1 << QString()
            << QString();
    }

    void stepsEndOrGoOn() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, through);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        QFETCH(QString, complaint);
        CapturedStream out, err;
        StartupSequence startup(*qApp, QStringList{QStringLiteral("quellora")} + arguments);
        startup.setConsole(out.file(), err.file());
        const StartupSequence::Outcome outcome = startup.runThrough(qPrintable(through));
        QCOMPARE(outcome.value_or(-1), exitCode);
        if (!printed.isEmpty()) QVERIFY2(out.text().contains(printed), qPrintable(out.text()));
        if (complaint.isEmpty())
            QVERIFY2(err.text().isEmpty(), qPrintable(err.text()));
        else
            QVERIFY2(err.text().startsWith(complaint), qPrintable(err.text()));
        QVERIFY(!startup.mainWindow());
        if (exitCode < 0) {
            QCOMPARE(QApplication::applicationName(), QStringLiteral("Quellora"));
            QVERIFY(DatabaseManager::instance()->isOpen());
        }
    }

    // A school file holding marks an earlier version recorded twice (one learner, subject, term,
    // year and exam type, compared in any case) tells the head who signs in how many and where;
    // a teacher is not asked, and a school without doubles says nothing.
    void headIsToldOfDoubledMarks_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("doubled");
        QTest::addColumn<bool>("told");
        QTest::newRow("principal, doubles") << QStringLiteral("Principal") << true << true;
        QTest::newRow("administrator, doubles") << QStringLiteral("Administrator") << true << true;
        QTest::newRow("teacher, doubles") << QStringLiteral("Teacher") << true << false;
        QTest::newRow("principal, no doubles") << QStringLiteral("Principal") << false << false;
    }

    void headIsToldOfDoubledMarks() {
        QFETCH(QString, role);
        QFETCH(bool, doubled);
        QFETCH(bool, told);
        ScratchDatabase school;
        QVERIFY(school.ok());
        for (const char *learner : {"(1, 'ADM-1', 'Amina', 'Grade 7')", "(2, 'ADM-2', 'Baraka', 'Grade 7')",
                                    "(3, 'ADM-3', 'Chege', 'Grade 8')"})
            QVERIFY(exec(
                school.db(),
                QStringLiteral("INSERT INTO students (id, admission_no, full_name, grade_level, gender, dob, "
                               "nemis_upi, stream, pathway, boarding_status, guardian_name, "
                               "guardian_phone, guardian_email, created_at) SELECT *, 'F', "
                               "'2014-01-01', '', 'East', '', 'Day', '', '', '', '2026-01-01' FROM "
                               "(VALUES ") +
                    QLatin1String(learner) + u')'));
        // learner|subject|term|exam type: doubled sittings of two learners of Grade 7 in Term 1,
        // one of a Grade 8 learner in Term 2 (its second in another case), and single marks.
        QStringList marks{u"1|Mathematics|Term 1|End-Term"_s, u"1|English|Term 1|End-Term"_s,
                          u"2|Mathematics|Term 1|End-Term"_s, u"3|Science|Term 2|CAT 1"_s,
                          u"1|Mathematics|Term 1|CAT 1"_s};
        if (doubled)
            marks << u"1|Mathematics|Term 1|End-Term"_s << u"1|Mathematics|Term 1|End-Term"_s
                  << u"2|Mathematics|Term 1|End-Term"_s << u"3|science|Term 2|cat 1"_s;
        for (const QString &mark : std::as_const(marks)) {
            const QStringList f = mark.split(u'|');
            QVERIFY(
                exec(school.db(), QStringLiteral("INSERT INTO assessments (student_id, subject, term, "
                                                 "academic_year, exam_type, score, rubric_level, points, "
                                                 "competency_summary, teacher_remarks, assessed_at) VALUES "
                                                 "(%1, '%2', '%3', '2026', '%4', 50, 'ME1', 5, '', '', "
                                                 "'2026-03-01')")
                                      .arg(f.at(0), f.at(1), f.at(2), f.at(3))));
        }
        UserRecord user;
        user.username = QStringLiteral("head");
        user.role = role;
        DatabaseManager::instance()->setCurrentUser(user);
        ScriptedPrompts prompts;
        StartupSequence startup(*qApp, QStringList{QStringLiteral("quellora")});
        QVERIFY(!startup.tellOfDoubledMarks());
        if (!told) {
            QVERIFY(prompts.messages.isEmpty());
            return;
        }
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Marks Recorded Twice"));
        QCOMPARE(
            prompts.messages.first().text,
            QStringLiteral("An earlier version of Quellora recorded some marks more than once: 3 sitting(s) "
                           "(a learner's subject and exam type in one term) hold 4 mark(s) too many.\n\n"
                           "\u2022 Grade 7, Term 1 2026: 2 sitting(s) of 2 learner(s), 3 mark(s) too many\n"
                           "\u2022 Grade 8, Term 2 2026: 1 sitting(s) of 1 learner(s), 1 mark(s) too many\n\n"
                           "Report cards and broadsheets count only the newest mark of each. Import the "
                           "corrected marksheet, or choose the mark to keep with \"Keep This Mark\" on the "
                           "Assessments page."));
    }

    // The first start on an earlier version's file keys its marks' sittings and references on a
    // worker behind a progress window, shown before the keying ends; a second start meanwhile says
    // in a window that the first is still upgrading, and ends without touching the file.
    void earlierFileIsUpgradedBehindProgress() {
        const QString file = DatabaseManager::schoolFilePath();
        DatabaseManager *database = DatabaseManager::instance();
        QVERIFY(writeEarlierVersionFile({u"Mathematics"_s, u"English"_s, u"Science"_s}));

        ScriptedPrompts prompts;
        const auto keyedMarks = [&] {
            return scalar(database->database(), u"SELECT COUNT(*) FROM assessments WHERE sitting_key IS NOT "
                                                "NULL"_s)
                .toInt();
        };
        int keyedAtFirstTell = -1;
        StartupSequence::Outcome second = std::nullopt;
        CapturedStream secondOut, secondErr;
        prompts.whileProgressing = [&](int, int) {
            if (keyedAtFirstTell >= 0) return;
            keyedAtFirstTell = keyedMarks();
            StartupSequence again(*qApp, QStringList{QStringLiteral("quellora")});
            again.setConsole(secondOut.file(), secondErr.file());
            second = again.runThrough("open database");
        };
        CapturedStream out, err;
        StartupSequence startup(*qApp, QStringList{QStringLiteral("quellora")});
        startup.setConsole(out.file(), err.file());
        QVERIFY2(!startup.runThrough("open database"), qPrintable(err.text()));

        QVERIFY2(!prompts.progressLabels.isEmpty(), "the upgrade showed no progress window");
        QVERIFY2(
            prompts.progressLabels.first().contains(u"keys every mark's sitting and every payment reference"),
            qPrintable(prompts.progressLabels.first()));
        QCOMPARE(keyedAtFirstTell, 0);
        QCOMPARE(prompts.progressSteps.last(), std::make_pair(100, 100));
        QCOMPARE(keyedMarks(), 3);
        QCOMPARE(scalar(database->database(),
                        u"SELECT value FROM school_settings WHERE key = 'mark_sittings_folded_as'"_s)
                     .toString(),
                 u"2"_s);

        QCOMPARE(second.value_or(-1), 1);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, u"Quellora Is Still Upgrading"_s);
        QVERIFY2(prompts.messages.first().text.contains(u"still upgrading the school's file"),
                 qPrintable(prompts.messages.first().text));
        QVERIFY2(secondErr.text().isEmpty(), qPrintable(secondErr.text()));
        QVERIFY(!DatabaseManager::upgradeUnderway(file));

        // Opened again, the file has nothing left to key: no progress window.
        database->closeDatabase();
        prompts.progressLabels.clear();
        StartupSequence later(*qApp, QStringList{QStringLiteral("quellora")});
        later.setConsole(out.file(), err.file());
        QVERIFY(!later.runThrough("open database"));
        QVERIFY(prompts.progressLabels.isEmpty());
    }

    // Cancelled, the upgrade ends the start quietly with the marks as they were; the next start
    // upgrades the file.
    void cancelledUpgradeKeepsTheFile() {
        DatabaseManager *database = DatabaseManager::instance();
        QVERIFY(writeEarlierVersionFile({u"Mathematics"_s}));

        ScriptedPrompts prompts;
        prompts.cancelProgressAt = 0;
        CapturedStream out, err;
        StartupSequence startup(*qApp, QStringList{QStringLiteral("quellora")});
        startup.setConsole(out.file(), err.file());
        QCOMPARE(startup.runThrough("open database").value_or(-1), 0);
        QVERIFY2(err.text().isEmpty(), qPrintable(err.text()));
        QVERIFY(!database->isOpen());
        QVERIFY(prompts.messages.isEmpty());

        prompts.cancelProgressAt = -1;
        StartupSequence later(*qApp, QStringList{QStringLiteral("quellora")});
        later.setConsole(out.file(), err.file());
        QVERIFY2(!later.runThrough("open database"), qPrintable(err.text()));
        QCOMPARE(scalar(database->database(), u"SELECT COUNT(*) FROM assessments WHERE sitting_key IS NULL"_s)
                     .toInt(),
                 0);
    }

    // Work killed in the middle leaves whole copies of the school: a backup's or restore's work
    // folder and a half-renamed safety copy beside the school's file, a sandbox in its workspace,
    // a backup's vault in the last backup's folder. The next start removes them, once it is the
    // one start running, and nothing of the user's that merely looks alike: hidden files of a
    // name, a dot and a few letters or digits, an editor's swap file, a temporary named as
    // earlier versions named them.
    void startRemovesLeftoverWork() {
        const QString folder = DatabaseManager::defaultDatabaseFolder();
        const QString backups = m_folder.filePath(QStringLiteral("backups"));
        const QString workspace = folder + QStringLiteral("/consultant_workspaces");
        for (const QString &made :
             {QString(folder + QStringLiteral("/.quellora-work-Ab12Cd")), backups, workspace})
            QVERIFY(QDir().mkpath(made));
        const QStringList left = {
            folder + QStringLiteral("/.quellora-work-Ab12Cd/snapshot.sqlite3"),
            folder +
                QStringLiteral("/.auto_prerestore_safety_20260101_080000.qlabackup.quellora-tmp-k3x9a0b1c2"),
            workspace + QStringLiteral("/.sandbox_20260101_080000123.sqlite3.quellora-tmp-0000000000"),
            workspace + QStringLiteral("/sandbox_20260101_080000123.sqlite3"),
            workspace + QStringLiteral("/sandbox_20260101_080000123.sqlite3-wal"),
            backups + QStringLiteral("/.school.qlabackup.quellora-tmp-q1w2e3r4t5")};
        const QString longName =
            QStringLiteral("minutes-of-the-board-meeting-on-the-new-dormitory-and-the-fees-"
                           "review.sqlite3");
        QStringList kept;
        for (const QString &place : {folder, backups, workspace})
            for (const QString &name :
                 {QStringLiteral(".notes.sqlite3.bak"), QStringLiteral(".grades.sqlite3.old"),
                  QStringLiteral(".fees.qlabackup.1"), QStringLiteral(".term.qlaclose.v2"),
                  QStringLiteral(".gtkrc-2.0"), QStringLiteral(".xsession-errors.old"),
                  QString(u'.' + longName.left(64) + QStringLiteral(".swp")),
                  QString(u'.' + longName + QStringLiteral(".swp")),
                  QStringLiteral(".school.qlabackup.q1w2e3"),
                  QStringLiteral(".fees.qlabackup.quellora-tmp-q1w2e3"),
                  QStringLiteral(".fees.qlabackup.quellora-tmp-Q1W2E3R4T5"),
                  QStringLiteral("fees.qlabackup.quellora-tmp-q1w2e3r4t5")})
                kept << place + u'/' + name;
        for (const QString &path : left + kept) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::WriteOnly) && file.write("a whole school") > 0, qPrintable(path));
        }
        for (const char *through : {"single instance", "leftover work folders"}) {
            CapturedStream out, err;
            StartupSequence startup(*qApp, QStringList{QStringLiteral("quellora")});
            startup.setConsole(out.file(), err.file());
            QVERIFY(!startup.runThrough(through));
            const bool before = qstrcmp(through, "single instance") == 0;
            for (const QString &path : left)
                QVERIFY2(QFileInfo::exists(path) == before, qPrintable(path));
            for (const QString &path : kept)
                QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("last_backup_path"),
                                                            backups + QStringLiteral("/school.qlabackup")));
        }
    }

    // Under the demo flag (set even when empty) the start runs the simulated terminal, and every
    // start stores its device scan.
    void hardwareSteps() {
        qputenv("QUELLORA_DEMO_HARDWARE", "");
        CapturedStream out, err;
        StartupSequence startup(*qApp,
                                QStringList{QStringLiteral("quellora"), QStringLiteral("--auto-login")});
        startup.setConsole(out.file(), err.file());
        QVERIFY(!startup.runThrough("hardware scan"));
        qunsetenv("QUELLORA_DEMO_HARDWARE");
        QVERIFY(BiometricDeviceManager::instance()->isDemoTerminalListening());
        QStringList uids;
        for (const HardwareDeviceRecord &device :
             DatabaseManager::instance()->fetchHardwareDevices(QString()).value())
            uids << device.device_uid;
        QVERIFY2(uids.contains(QStringLiteral("USB_HID:BARCODE_QR_WEDGE")), qPrintable(uids.join(u',')));
        QVERIFY(uids.contains(QStringLiteral("USB_BIO:ZK4500_OPTICAL")));
    }

    // The start opens the portal on its standard port, or on one the system gives when that
    // one is taken (held here first, unless another program already holds it).
    void lanPortalStep() {
        SchoolLanServer *portal = SchoolLanServer::instance();
        portal->stop(); // an earlier start in this process may hold the port itself
        QTcpServer holder;
        holder.listen(QHostAddress::LocalHost, 8480);
        StartupSequence startup(*qApp,
                                QStringList{QStringLiteral("quellora"), QStringLiteral("--auto-login")});
        QVERIFY(!startup.runThrough("lan portal"));
        QVERIFY(portal->isRunning());
        QVERIFY(portal->port() != 0);
        QVERIFY(portal->port() != 8480);
        QVERIFY(portal->portalUrl().endsWith(QStringLiteral(":%1/").arg(portal->port())));
        portal->stop();
    }

    // The link or file of a start waits for the window, whatever step follows.
    void startTargetIsTheFirstPositional_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("target");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("link") << QStringList{QStringLiteral("quellora://finance/payment")}
                              << QStringLiteral("quellora://finance/payment");
        QTest::newRow("after an option")
            << QStringList{QStringLiteral("--auto-login"), QStringLiteral("/tmp/a.qlabackup"),
                           QStringLiteral("/tmp/b.qlabackup")}
            << QStringLiteral("/tmp/a.qlabackup");
    }

    void startTargetIsTheFirstPositional() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, target);
        StartupSequence startup(*qApp, QStringList{QStringLiteral("quellora")} + arguments);
        QVERIFY(!startup.runThrough("command line"));
        QCOMPARE(startup.startTarget(), target);
    }

    // The export finds the demonstration school on its file (the screenshot mode's own test
    // looks at the school it shows). The export runs on a school's own file, so one that
    // already has accounts gets no demonstration operations; it ends the start with its exit
    // code, 1 on a school without learners.
    void headlessModesSeedTheDemoSchool_data() {
        QTest::addColumn<bool>("exportToo");
        QTest::addColumn<bool>("ownSchool");
        QTest::addColumn<int>("accounts");
        QTest::addColumn<int>("houses");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("export") << true << false << 9 << 2 << 0;
        QTest::newRow("export on a school of its own") << true << true << 1 << 0 << 1;
    }

    void headlessModesSeedTheDemoSchool() {
        QFETCH(bool, exportToo);
        QFETCH(bool, ownSchool);
        QFETCH(int, accounts);
        QFETCH(int, houses);
        QFETCH(int, exitCode);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        DatabaseManager *database = DatabaseManager::instance();
        if (ownSchool) {
            // Both options: the export runs on the capture folder's file, which is this school's.
            QVERIFY(database->openDatabase(folder.filePath(QStringLiteral("_preview_temp.sqlite3"))));
            QSqlQuery account(database->database());
            QVERIFY(account.exec(QStringLiteral(
                "INSERT INTO users (username, full_name, role, password_salt, password_hash, created_at) "
                "VALUES ('head', 'Head', 'Principal', 'pbkdf2_v1', 'x', '2027-01-01T00:00:00')")));
            database->closeDatabase();
        }
        QStringList arguments{QStringLiteral("quellora"), QStringLiteral("--capture-screenshots"),
                              folder.path()};
        if (exportToo)
            arguments << QStringLiteral("--export-demo-reports") << folder.filePath(QStringLiteral("out"));
        CapturedStream out, err;
        StartupSequence startup(*qApp, arguments);
        startup.setConsole(out.file(), err.file());
        QCOMPARE(startup.runThrough("headless modes").value_or(-1), exitCode);
        QCOMPARE(out.text().isEmpty(), exitCode != 0);
        QCOMPARE(database->databasePath(), folder.filePath(QStringLiteral("_preview_temp.sqlite3")));
        const auto count = [database](const char *table) {
            QSqlQuery query(database->database());
            return query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)) && query.next()
                       ? query.value(0).toInt()
                       : -1;
        };
        QCOMPARE(count("users"), accounts);
        QCOMPARE(count("dormitories"), houses);
        QCOMPARE(database->currentUser().username, ownSchool ? QString() : QStringLiteral("admin"));
        database->closeDatabase();
    }

    // The demonstration fills the school's file while "Register Your School" is open: its Cancel
    // still ends the program, and nobody is signed in or refused in the name the form proposed.
    void cancelledRegistrationEndsTheProgram() {
        QTemporaryDir newComputer;
        QVERIFY(newComputer.isValid());
        DatabaseManager *database = DatabaseManager::instance();
        database->setCurrentUser(UserRecord());
        const NewComputerDataFolder dataFolder(newComputer.path());
        ScriptedPrompts prompts;
        prompts.onDialog = [database](QDialog *registration) {
            QSqlQuery account(database->database());
            if (!account.exec(QStringLiteral(
                    "INSERT INTO users (username, full_name, role, password_salt, password_hash, created_at) "
                    "VALUES ('admin', 'Demo Admin', 'Administrator', 'pbkdf2_v1', 'x', "
                    "'2026-01-01T00:00:00')")))
                return int(QDialog::Accepted);
            registration->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
            return registration->result();
        };
        CapturedStream out, err;
        StartupSequence startup(*qApp, QStringList{QStringLiteral("quellora")});
        startup.setConsole(out.file(), err.file());
        const StartupSequence::Outcome outcome = startup.runThrough("sign-in");
        QCOMPARE(prompts.dialogTitles, QStringList{QStringLiteral("Register Your School")});
        QCOMPARE(outcome.value_or(-1), 0);
        QCOMPARE(database->currentUser().username, QString());
        QSqlQuery failed(database->database());
        QVERIFY(failed.exec(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = 'AUTH_FAILED'")));
        QVERIFY(failed.next());
        QCOMPARE(failed.value(0).toInt(), 0);
    }

    // A school moves to a new computer: its backup, made by the program on the old one, is
    // restored from the first window of a fresh installation, without registering a school first,
    // and the sign-in window of the restored school follows. A cancel, a No or a wrong password
    // leaves "Register Your School" open as it was.
    void firstRunRestoresASchoolBackup_data() {
        QTest::addColumn<QString>("stop"); // where the person stops, or empty when nothing stops them
        QTest::newRow("restored and signed in") << QString();
        QTest::newRow("file chooser cancelled") << QStringLiteral("file");
        QTest::newRow("no to the question") << QStringLiteral("question");
        QTest::newRow("wrong password") << QStringLiteral("password");
    }

    void firstRunRestoresASchoolBackup() {
        QFETCH(QString, stop);
        const QString backupPassword = QStringLiteral("Hill View vault 9");
        QTemporaryDir oldComputer, newComputer;
        QVERIFY(oldComputer.isValid() && newComputer.isValid());
        DatabaseManager *database = DatabaseManager::instance();
        QVERIFY(database->openDatabase(oldComputer.filePath(QStringLiteral("school.sqlite3"))));
        QVERIFY(database->registerSchool(QStringLiteral("Hill View School"), QStringLiteral("Main Campus"),
                                         QStringLiteral("kenyan_cbc"), QStringLiteral("Grace Njeri"),
                                         QStringLiteral("gnjeri"), QStringLiteral("Njeri pass 2026"),
                                         QString(), QString(), QString(), QString(), QString(), true));
        const QString backup = oldComputer.filePath(QStringLiteral("hill-view.qlabackup"));
        QString error;
        QVERIFY2(database->createEncryptedBackup(backup, backupPassword, &error), qPrintable(error));
        database->closeDatabase();
        database->setCurrentUser(UserRecord());

        // The new computer's data folder: no school yet.
        const NewComputerDataFolder dataFolder(newComputer.path());

        ScriptedPrompts prompts;
        prompts.fileNames.enqueue(stop == QLatin1String("file") ? QString() : backup);
        prompts.answers.enqueue(stop != QLatin1String("question"));
        QString schoolOnSignIn;
        bool offered = false;
        prompts.onDialog = answersInTurn({
            [&offered](QDialog *registration) {
                auto *restore =
                    registration->findChild<QPushButton *>(QStringLiteral("restoreSchoolBackupButton"));
                offered = restore && restore->text() == QStringLiteral("Restore a School Backup…");
                if (restore) restore->click();
                // Still open when nothing was restored: the person then closes it.
                return registration->result();
            },
            [&](QDialog *password) {
                static_cast<QInputDialog *>(password)->setTextValue(
                    stop == QLatin1String("password") ? QStringLiteral("guessed") : backupPassword);
                return int(QDialog::Accepted);
            },
            [&](QDialog *signIn) {
                schoolOnSignIn = signIn->findChild<QLabel *>(QStringLiteral("schoolLabel"))->text();
                signIn->findChild<QLineEdit *>(QStringLiteral("usernameEdit"))
                    ->setText(QStringLiteral("gnjeri"));
                signIn->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))
                    ->setText(QStringLiteral("Njeri pass 2026"));
                signIn->findChild<QPushButton *>(QStringLiteral("signInButton"))->click();
                return signIn->result();
            },
        });
        CapturedStream out, err;
        StartupSequence startup(*qApp, QStringList{QStringLiteral("quellora")});
        startup.setConsole(out.file(), err.file());
        const StartupSequence::Outcome outcome = startup.runThrough("sign-in");
        QVERIFY2(err.text().isEmpty(), qPrintable(err.text()));
        QVERIFY2(offered, "the first window of a new installation offers no restore");
        QCOMPARE(QFileInfo(database->databasePath()).absolutePath(),
                 DatabaseManager::defaultDatabaseFolder());
        QVERIFY(database->databasePath().startsWith(newComputer.path()));

        QStringList titles;
        for (const ScriptedPrompts::Message &message : std::as_const(prompts.messages))
            titles << message.title;
        if (stop.isEmpty()) {
            QVERIFY(!outcome);
            QCOMPARE(prompts.dialogTitles,
                     (QStringList{QStringLiteral("Register Your School"), QStringLiteral("Backup Password"),
                                  QStringLiteral("Sign In")}));
            QCOMPARE(titles, (QStringList{QStringLiteral("Confirm School Restore"),
                                          QStringLiteral("Restore Complete")}));
            QCOMPARE(schoolOnSignIn, QStringLiteral("Hill View School"));
            QCOMPARE(database->getSetting(QStringLiteral("school_name")).value(),
                     QStringLiteral("Hill View School"));
            QCOMPARE(database->currentUser().username, QStringLiteral("gnjeri"));
            QCOMPARE(database->currentUser().role, QStringLiteral("Principal"));
            return;
        }
        // Cancelled at the end, the first window ends the start as before, with no school.
        QCOMPARE(outcome.value_or(-1), 0);
        const Fetched<bool> accounts = database->checkHasUsers();
        QVERIFY2(accounts.ok(), qPrintable(accounts.why()));
        QCOMPARE(accounts.value(), false);
        QVERIFY(database->currentUser().username.isEmpty());
        QCOMPARE(prompts.dialogTitles.first(), QStringLiteral("Register Your School"));
        QVERIFY(!prompts.dialogTitles.contains(QStringLiteral("Sign In")));
        const QStringList expected =
            stop == QLatin1String("file") ? QStringList()
            : stop == QLatin1String("question")
                ? QStringList{QStringLiteral("Confirm School Restore")}
                : QStringList{QStringLiteral("Confirm School Restore"), QStringLiteral("Restore Failed")};
        QCOMPARE(titles, expected);
    }

private:
    DesktopToolStubs m_stubs;
    QTemporaryDir m_folder;
};

QTEST_MAIN(StartupSequenceTest)
#include "tst_startupsequence.moc"
