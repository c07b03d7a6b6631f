// The screenshot mode: the built program run as a new user would, and the same run inside the
// test process, where every picture's window can be looked at as it is taken.

#include "app/ScreenshotCapture.h"
#include "app/StartupSequence.h"
#include "core/database/DatabaseManager.h"
#include "core/security/Vault.h"
#include "support/ScriptedPrompts.h"
#include "ui/pages/Page.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cstdio>
#include <optional>

using namespace quellora;

namespace {

struct Picture {
    const char *file;
    const char *label;
    QSize size;
};

// The pictures in the order they are taken, each with its printed label and its size.
QList<Picture> expectedPictures() {
    const char *const page = "Captured UI Page: ";
    const QSize window(1366, 850);
    return {
        {"01_executive_dashboard.png", page, window},
        {"02_students_and_nemis.png", page, window},
        {"03_cbc_assessments.png", page, window},
        {"04_finance_and_fees.png", page, window},
        {"05_reports_center.png", page, window},
        {"06_daily_attendance.png", page, window},
        {"07_staff_and_classes.png", page, window},
        {"08_smart_timetable_and_duties.png", page, window},
        {"09_library_and_books.png", page, window},
        {"10_devices_and_hardware.png", page, window},
        {"11_settings_and_system.png", page, window},
        {"12_exam_studio_and_ai.png", page, window},
        {"13_faculty_telemetry.png", page, window},
        {"14_academic_diagnostics.png", page, window},
        {"15_audit_trail.png", page, window},
        {"16_backup_and_period_closing.png", page, window},
        {"04_finance_and_fees_1024x600.png", "Captured Compact UI Page: ", QSize(1024, 600)},
        {"16_backup_and_period_closing_1024x600.png", "Captured Compact UI Page: ", QSize(1024, 600)},
        {"20_dark_mode_dashboard.png", "Captured Dark Mode UI Page: ", window},
        {"21_campus_welfare_and_buses.png", page, window},
        {"22_expenses_and_cashbook.png", page, window},
        {"23_store_and_rations.png", page, window},
        {"24_school_buses_and_routes.png", page, window},
        {"17_login_dialog.png", "Captured Dialog: ", QSize(860, 520)},
        {"18_school_registration_dialog.png", "Captured Dialog: ", QSize(860, 720)},
        {"19_setup_curricula_wizard.png", "Captured Dialog: ", QSize(880, 680)},
    };
}

QStringList expectedOutput(const QString &typedFolder) {
    QStringList lines;
    for (const Picture &picture : expectedPictures())
        lines << QLatin1String(picture.label) + typedFolder + QLatin1Char('/') + QLatin1String(picture.file);
    return lines;
}

QStringList expectedFiles() {
    QStringList files;
    for (const Picture &picture : expectedPictures())
        files << QLatin1String(picture.file);
    files.sort();
    return files;
}

// Everything in the folder, hidden files and folders included.
QStringList folderContents(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The median lightness (0 to 255) of a grid of points over the picture: a theme's background
// decides it, whatever a few cards and buttons show.
int medianLightness(const QImage &image) {
    QList<int> values;
    for (int row = 1; row < 16; ++row)
        for (int column = 1; column < 16; ++column)
            values << image.pixelColor(image.width() * column / 16, image.height() * row / 16).lightness();
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The internet sockets a process holds, each as "tcp 0A 0100007F:2120" (protocol, state, local
// address), read from its descriptors and the socket tables of its network namespace.
QStringList inetSockets(qint64 pid) {
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    QSet<QString> inodes;
    const QDir descriptors(proc + QStringLiteral("/fd"));
    for (const QFileInfo &fd : descriptors.entryInfoList(QDir::Files | QDir::System)) {
        const QString name = QFileInfo(QFile::symLinkTarget(fd.filePath())).fileName();
        if (name.startsWith(QLatin1String("socket:["))) inodes << name.mid(8).chopped(1);
    }
    QStringList held;
    for (const char *table : {"tcp", "tcp6", "udp", "udp6"}) {
        QFile file(proc + QStringLiteral("/net/") + QLatin1String(table));
        if (!file.open(QIODevice::ReadOnly)) continue;
        file.readLine(); // the header
        while (!file.atEnd()) {
            const QStringList fields =
                QString::fromLatin1(file.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (fields.size() > 9 && inodes.contains(fields.at(9)))
                held << QStringLiteral("%1 %2 %3").arg(QLatin1String(table), fields.at(3), fields.at(1));
        }
    }
    return held;
}

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QStringList lines;
    QString err;
    qint64 elapsedMs = 0;
    int socketSamples = 0;
    QStringList sockets; // every internet socket seen while it ran
};

bool insideNotice(const QWidget *widget) {
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (up->objectName() == QLatin1String("UnavailableNotice")) return true;
    return false;
}

// What in the picture says a part of the program is not built: a visible notice or line, or a
// notice in a tab not chosen of the page on screen. Each as "<page class> (<heading>)".
QStringList unbuiltParts(QWidget *shown) {
    QStringList parts;
    for (QWidget *notice : shown->findChildren<QWidget *>(QStringLiteral("UnavailableNotice"))) {
        Page *page = nullptr;
        for (QObject *up = notice->parent(); up && !page; up = up->parent())
            page = qobject_cast<Page *>(up);
        const bool visible = notice->isVisibleTo(shown);
        if (!visible && !(page && page->isVisibleTo(shown))) continue;
        QString heading;
        for (const QLabel *label : notice->findChildren<QLabel *>())
            if (label->wordWrap() && label->objectName().isEmpty()) heading = label->text();
        parts << QStringLiteral("%1 (%2%3)")
                     .arg(page ? QLatin1String(page->metaObject()->className()) : QLatin1String("dialog"),
                          heading, visible ? QString() : QStringLiteral(", in a tab not shown"));
    }
    for (QWidget *text : shown->findChildren<QWidget *>(QStringLiteral("UnavailableText")))
        if (text->isVisibleTo(shown) && !insideNotice(text))
            parts << QStringLiteral("a line saying a part is not built");
    return parts;
}

// What the run inside the test process saw at each picture.
struct ObservedPicture {
    QString file;
    bool darkPalette = false;
    QStringList unbuilt;
};

struct ObservedRun {
    int exitCode = -1;
    int leftoverAccounts = -1;
    QList<ObservedPicture> pictures;
    int accounts = -1;
    int houses = -1;
    QString signedIn;
    QString schoolName;
    int backupMode = -1; // of the sample backup while the pictures are taken
    QString backupKind;
    QString backupSchool;
    bool loginShowsRegistration = true;
    QString loginSchoolLabel;
    QStringList leftInFolder;
    QStringList prompts; // every message or dialog the run would have waited on
};

int countRows(const char *table) {
    QSqlQuery query(DatabaseManager::instance()->database());
    return query.exec(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QLatin1String(table)) && query.next()
               ? query.value(0).toInt()
               : -1;
}

} // namespace

class ScreenshotCaptureTest : public QObject {
    Q_OBJECT

private slots:
    // The probe below finds a listening socket when there is one, so its empty answer for the
    // program means something.
    void socketProbeSeesAListener() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString port = QStringLiteral("%1").arg(server.serverPort(), 4, 16, QLatin1Char('0')).toUpper();
        const QStringList held = inetSockets(QCoreApplication::applicationPid());
        QVERIFY2(held.contains(QStringLiteral("tcp 0A 0100007F:") + port), qPrintable(held.join(u'\n')));
    }

    // On an empty folder, typed relative to where the program starts and with missing parents:
    // the 26 pictures at their sizes, one line each with the folder as typed, nothing else left
    // behind, and no socket of any kind opened (no portal, terminal, probe or scan).
    void runsAsANewUserWould() {
        QTemporaryDir account;
        QVERIFY(account.isValid());
        const QString typed = QStringLiteral("shots/new");
        const ProgramRun run = runProgram(account.path(), typed);
        QVERIFY2(run.finished, qPrintable(run.err));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.lines, expectedOutput(typed));
        const QString folder = account.filePath(typed);
        QCOMPARE(folderContents(folder), expectedFiles());
        QVERIFY2(run.socketSamples >= 3, qPrintable(QString::number(run.socketSamples)));
        QVERIFY2(run.sockets.isEmpty(), qPrintable(run.sockets.join(u'\n')));
        qInfo("capture on an empty folder: %lld ms", run.elapsedMs);

        QHash<QString, int> lightness;
        for (const Picture &picture : expectedPictures()) {
            const QImage image(folder + QLatin1Char('/') + QLatin1String(picture.file));
            QVERIFY2(!image.isNull(), picture.file);
            QCOMPARE(image.size(), picture.size);
            lightness.insert(QLatin1String(picture.file), medianLightness(image));
        }
        // The dark picture in the dark theme, the tabs and dialogs taken after it in the light one.
        QVERIFY2(lightness.value(QStringLiteral("20_dark_mode_dashboard.png")) < 80,
                 qPrintable(QString::number(lightness.value(QStringLiteral("20_dark_mode_dashboard.png")))));
        for (const char *light :
             {"01_executive_dashboard.png", "21_campus_welfare_and_buses.png", "22_expenses_and_cashbook.png",
              "23_store_and_rations.png", "24_school_buses_and_routes.png", "17_login_dialog.png",
              "18_school_registration_dialog.png", "19_setup_curricula_wizard.png"}) {
            const int value = lightness.value(QLatin1String(light));
            QVERIFY2(value > 200, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(light)).arg(value)));
        }
    }

    // A run stopped half way leaves its database, which holds accounts by then: the next run
    // removes it first, so the seed signs the administrator in again and no page waits on an
    // access warning.
    void interruptedRunLeavesNothingInTheWay() {
        QTemporaryDir account;
        QVERIFY(account.isValid());
        const QString folder = account.filePath(QStringLiteral("shots"));
        {
            QProcess stopped;
            stopped.setProcessEnvironment(environment(account.path()));
            stopped.setWorkingDirectory(account.path());
            stopped.start(QStringLiteral(QUELLORA_EXE), {QStringLiteral("--capture-screenshots"), folder});
            QVERIFY(stopped.waitForStarted(-1));
            while (!stopped.canReadLine() && stopped.state() == QProcess::Running)
                stopped.waitForReadyRead(100);
            QVERIFY2(stopped.readLine().startsWith("Captured UI Page: "),
                     qPrintable(QString::fromLocal8Bit(stopped.readAllStandardError())));
            stopped.kill();
            QVERIFY(stopped.waitForFinished(10000));
        }
        const QStringList leftover = folderContents(folder);
        QVERIFY2(leftover.contains(QStringLiteral("_preview_temp.sqlite3")) &&
                     leftover.contains(QStringLiteral("_preview_temp.sqlite3-wal")),
                 qPrintable(leftover.join(u' ')));

        const ProgramRun run = runProgram(account.path(), folder);
        QVERIFY2(run.finished, qPrintable(QStringLiteral("no end after %1 ms; printed:\n%2\n%3")
                                              .arg(run.elapsedMs)
                                              .arg(run.lines.join(u'\n'), run.err)));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.lines, expectedOutput(folder));
        QCOMPARE(folderContents(folder), expectedFiles());
        qInfo("capture over an interrupted run: %lld ms", run.elapsedMs);
    }

    // Inside the test process, over a leftover school with an account of its own: nothing
    // waits on anyone, the demonstration school is signed in, its backup owner-only while the
    // pictures are taken, each picture in its theme, and the login dialog greets the school
    // and, the demonstration being no registered school, still offers a registration.
    void picturesShowTheDemonstrationSchool() {
        const ObservedRun &run = observedRun();
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.leftoverAccounts, 1);
        QVERIFY2(run.prompts.isEmpty(), qPrintable(run.prompts.join(u'\n')));
        QCOMPARE(run.pictures.size(), 26);
        QCOMPARE(run.accounts, 9);
        QCOMPARE(run.houses, 2);
        QCOMPARE(run.signedIn, QStringLiteral("admin"));
        QCOMPARE(run.backupMode, 0600);
        QCOMPARE(run.backupKind, QStringLiteral("FULL_BACKUP"));
        QVERIFY(!run.schoolName.isEmpty());
        QCOMPARE(run.backupSchool, run.schoolName);
        // The demonstration is no registered school: its sign-in window still offers a newcomer
        // the registration of their own.
        QVERIFY(run.loginShowsRegistration);
        QCOMPARE(run.loginSchoolLabel, run.schoolName);
        for (const ObservedPicture &picture : run.pictures)
            QVERIFY2(picture.darkPalette == (picture.file == QLatin1String("20_dark_mode_dashboard.png")),
                     qPrintable(picture.file));
        QCOMPARE(run.leftInFolder, expectedFiles());
    }

    // No picture shows a page, tab or card that says it has not been built; the message names
    // every picture that does.
    void noPictureShowsAPartNotBuiltYet() {
        const ObservedRun &run = observedRun();
        QCOMPARE(run.pictures.size(), 26);
        QStringList shown;
        for (const ObservedPicture &picture : run.pictures)
            if (!picture.unbuilt.isEmpty())
                shown << picture.file + QStringLiteral(": ") + picture.unbuilt.join(QStringLiteral("; "));
        QVERIFY2(shown.isEmpty(),
                 qPrintable(QStringLiteral("pictures of parts not built yet:\n") + shown.join(u'\n')));
    }

private:
    static QProcessEnvironment environment(const QString &account) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *sub : {"home", "data", "config"})
            QDir(account).mkpath(QLatin1String(sub));
        env.insert(QStringLiteral("HOME"), account + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), account + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), account + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Would start the simulated terminal on an interactive start; the mode starts nothing.
        env.insert(QStringLiteral("QUELLORA_DEMO_HARDWARE"), QString());
        return env;
    }

    // The program in a new account, watched for sockets while it runs.
    static ProgramRun runProgram(const QString &account, const QString &folder) {
        ProgramRun result;
        QProcess process;
        process.setProcessEnvironment(environment(account));
        process.setWorkingDirectory(account);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(QUELLORA_EXE), {QStringLiteral("--capture-screenshots"), folder});
        if (!process.waitForStarted(-1)) return result;
        const qint64 pid = process.processId();
        QSet<QString> seen;
        // Until the run ends, however slow the machine: a run stuck on a modal box meets the
        // test's own time limit instead.
        while (process.state() == QProcess::Running) {
            const QStringList held = inetSockets(pid);
            if (process.state() != QProcess::Running) break;
            for (const QString &socket : held)
                seen << socket;
            ++result.socketSamples;
            process.waitForFinished(25);
        }
        result.elapsedMs = timer.elapsed();
        result.finished = process.state() == QProcess::NotRunning;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        result.err = QString::fromUtf8(process.readAllStandardError());
        result.sockets = QStringList(seen.begin(), seen.end());
        return result;
    }

    // The whole start of the program with the mode, run once in this process; each picture's
    // window is looked at as it is saved.
    const ObservedRun &observedRun() {
        if (m_observed) return *m_observed;
        m_observed.emplace();
        ObservedRun &run = *m_observed;
        const QString folder = m_folder.filePath(QStringLiteral("shots"));
        const QString backup = folder + QStringLiteral("/_sample.qlabackup");
        DatabaseManager *database = DatabaseManager::instance();
        // What an interrupted run leaves: a school whose accounts the seed would keep.
        QDir().mkpath(folder);
        if (database->openDatabase(folder + QStringLiteral("/_preview_temp.sqlite3"))) {
            QSqlQuery(database->database())
                .exec(QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                     "password_hash, created_at) VALUES ('head', 'Head', 'Principal', "
                                     "'pbkdf2_v1', 'x', '2026-01-01T00:00:00')"));
            run.leftoverAccounts = countRows("users");
            database->closeDatabase();
        }
        test::ScriptedPrompts prompts;
        setScreenshotHook([&](const QString &path, QWidget *shown) {
            ObservedPicture picture;
            picture.file = QFileInfo(path).fileName();
            picture.darkPalette = QApplication::palette().color(QPalette::Window).lightness() < 128;
            picture.unbuilt = unbuiltParts(shown);
            if (run.pictures.isEmpty()) {
                run.accounts = countRows("users");
                run.houses = countRows("dormitories");
                run.signedIn = database->currentUser().username;
                run.schoolName = database->getSetting(QStringLiteral("school_name")).value();
                struct stat status {};
                if (::stat(QFile::encodeName(backup).constData(), &status) == 0)
                    run.backupMode = int(status.st_mode & 07777);
                const VaultHeader header = readBackupHeader(backup).value();
                run.backupKind = header.package_kind;
                run.backupSchool = header.school_name;
            }
            if (picture.file == QLatin1String("17_login_dialog.png")) {
                const QWidget *card = shown->findChild<QWidget *>(QStringLiteral("registrationCard"));
                run.loginShowsRegistration = card && card->isVisibleTo(shown);
                if (const QLabel *label = shown->findChild<QLabel *>(QStringLiteral("schoolLabel")))
                    run.loginSchoolLabel = label->text();
            }
            run.pictures << picture;
        });
        std::FILE *out = std::tmpfile();
        StartupSequence startup(
            *qApp, {QStringLiteral("quellora"), QStringLiteral("--capture-screenshots"), folder});
        startup.setConsole(out, stderr);
        run.exitCode = startup.run();
        setScreenshotHook({});
        std::fclose(out);
        run.leftInFolder = folderContents(folder);
        for (const test::ScriptedPrompts::Message &message : std::as_const(prompts.messages))
            run.prompts << message.title + QStringLiteral(": ") + message.text;
        run.prompts << prompts.dialogTitles;
        return run;
    }

    QTemporaryDir m_folder;
    std::optional<ObservedRun> m_observed;
};

QTEST_MAIN(ScreenshotCaptureTest)
#include "tst_screenshotcapture.moc"
