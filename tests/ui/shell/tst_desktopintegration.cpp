/*
 * Checks how the program enters itself into a Linux desktop account: menu entry, icons, MIME
 * package and autostart entry are written for real, then read back from disk. Before each test
 * init() points HOME and the XDG variables at a fresh temporary folder, and dataFolder() gives the
 * tests the same place to look in. Tests that register or unregister mostly put DesktopToolStubs
 * on PATH first, so calls to the cache tools are recorded and can be compared in order. The
 * escaping test takes the entry text back through unescapeStringValue() and then execArguments(),
 * undoing the two layers of escaping from the outside in.
 */
#include "support/DesktopToolStubs.h"
#include "support/TestFiles.h"
#include "ui/widgets/DesktopIntegration.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

namespace {

const QString kAppId = QStringLiteral(QUELLORA_APP_ID);
// Each size is expected both as an installed file and as a PNG in the program's resources, so a
// size added here needs both.
const QList<int> kIconSizes = {16, 32, 48, 64, 128, 256, 512};

// Reads a desktop-entry string value back as a desktop would.
QString unescapeStringValue(const QString &value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Stepping the index here consumes both characters of the pair. Two backslashes and an n
        // therefore read as one backslash and the letter n, not as a line break.
        const QChar next = value[++i];
        if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u's')
            out += u' ';
        else
            out += next;
    }
    return out;
}

// Splits an unescaped Exec value into its arguments by the quoting rules; field codes stay as
// written and %% becomes %. Returns an empty list on malformed quoting.
QStringList execArguments(const QString &command) {
    QStringList args;
    QString current;
    // Kept apart from whether the text so far is empty: a pair of quotes with nothing inside still
    // counts as an argument, while several blanks in a row add none.
    bool inArgument = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (c == u' ') {
            if (inArgument) args << current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            inArgument = true;
            // Moves the outer index along, so blanks inside the quotes stay part of the argument.
            // It stops on the closing quote, which the outer loop then steps over.
            for (++i; i < command.size() && command[i] != u'"'; ++i) {
                if (command[i] == u'\\') {
                    if (++i == command.size()) return {};
                    const QChar escaped = command[i];
                    // Inside quotes a backslash may stand before these four characters and no
                    // others. An escape the writer should not have produced thus empties the
                    // result and fails the comparison.
                    if (escaped != u'"' && escaped != u'`' && escaped != u'$' && escaped != u'\\') return {};
                    current += escaped;
                } else if (command[i] == u'%') {
                    // A lone percent sign inside quotes is refused, because it would start a field
                    // code there. A path holding 100%u must arrive as 100%%u, which gives 100%u
                    // again.
                    if (i + 1 == command.size() || command[i + 1] != u'%') return {};
                    current += u'%';
                    ++i;
                } else {
                    current += command[i];
                }
            }
            // The inner loop ran off the end without meeting a closing quote.
            if (i == command.size()) return {};
        } else {
            // Unquoted characters are copied as written, which is how a trailing %u comes out as
            // an argument of its own.
            inArgument = true;
            current += c;
        }
    }
    // The last argument has no blank after it to close it.
    if (inArgument) args << current;
    return args;
}

// The errors desktop-file-validate finds in an entry, if the tool is installed. The packaged
// validator predates format 1.5, so its complaints about "Version=1.5" and the 1.5 key
// "SingleMainWindow" are dropped; everything else (Exec quoting above all) must pass.
QStringList validatorErrors(const QString &entryPath) {
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // Gives the same empty list as an entry without errors, so the tests also pass on a machine
    // that lacks the tool.
    if (validator.isEmpty()) return {};
    QProcess validate;
    validate.start(validator, {entryPath});
    // A tool that hangs or does not start is reported as an error of its own, so it cannot be
    // taken for an empty result.
    if (!validate.waitForFinished(30000)) return {QStringLiteral("desktop-file-validate did not finish")};
    QStringList errors;
    const QStringList lines = QString::fromUtf8(validate.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Warnings and hints are left out; lines marked as errors alone can fail a test.
        if (!line.contains(QStringLiteral(" error: "))) continue;
        if (line.contains(QStringLiteral("value \"1.5\" for key \"Version\"")) ||
            line.contains(QStringLiteral("key \"SingleMainWindow\"")))
            continue;
        errors << line;
    }
    return errors;
}

// An index past the end gives an empty line, and a line with another key gives a marker naming the
// key sought, so a failed comparison shows what was missing. For "TryExec=/opt/q" the key has 7
// characters and the value starts at position 8.
QString valueOf(const QStringList &lines, int index, const QString &key) {
    const QString line = lines.value(index);
    return line.startsWith(key + u'=') ? line.mid(key.size() + 1) : QStringLiteral("<missing %1>").arg(key);
}

} // namespace

class DesktopIntegrationTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // A fresh account per test: the registration lives entirely under these folders.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        for (const char *sub : {"home", "data", "config"})
            QVERIFY(QDir(m_home->path()).mkpath(QString::fromLatin1(sub)));
        // Set before a test asks for any path, so that the account of whoever runs the tests is
        // left alone. These three are not restored afterwards; the next init() simply overwrites
        // them.
        qputenv("HOME", QFile::encodeName(m_home->filePath(QStringLiteral("home"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataFolder()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("config"))));
        // Several tests replace PATH, and cleanup() puts this back even when one of them fails.
        m_savedPath = qgetenv("PATH");
        // Set afresh each time because the test with the hanging tool lowers it to 300 ms.
        setDesktopToolTimeout(30000);
    }

    void cleanup() {
        qputenv("PATH", m_savedPath);
        m_home.reset();
    }

    // The other tests ask these functions where to look, so the paths are pinned here against
    // literal ones. Otherwise a wrong folder could go unnoticed, being wrong in the same way on
    // both sides.
    void pathsFollowTheAccountFolders() {
        QCOMPARE(userDesktopEntryPath(),
                 dataFolder() + QStringLiteral("/applications/") + kAppId + QStringLiteral(".desktop"));
        QCOMPARE(userMimePackagePath(),
                 dataFolder() + QStringLiteral("/mime/packages/") + kAppId + QStringLiteral(".xml"));
        QCOMPARE(userAutostartEntryPath(),
                 m_home->filePath(QStringLiteral("config/autostart/")) + kAppId + QStringLiteral(".desktop"));
    }

    // Follows one registration through all it leaves behind: message, entry, icons, MIME package,
    // tool calls and reported status. Then it registers a second time over the existing files.
    void registerOnCleanAccount() {
        DesktopToolStubs stubs;
        QVERIFY(stubs.ok());
        // Has to come before registering, or the tools already on the machine would be run and
        // nothing recorded.
        qputenv("PATH", QFile::encodeName(stubs.pathValue()));

        // Old text in the caller's string shows that the message is replaced, not added to.
        QString message = QStringLiteral("stale");
        QVERIFY(registerDesktopIntegration(&message));
        const QString entryPath = userDesktopEntryPath();
        QCOMPARE(message,
                 QStringLiteral("Registered XDG Desktop Entry (%1), hicolor icons (16..512px + SVG), "
                                "quellora:// protocol handler, and .qlabackup MIME type.")
                     .arg(entryPath));

        // Shows that the file holds the generated text for the running program; what that text
        // should be is settled in entryTextLayout() and execEscaping().
        QCOMPARE(readFileBytes(entryPath),
                 desktopEntryText(QCoreApplication::applicationFilePath()).toUtf8());
        const QFileDevice::Permissions entryMode = QFileInfo(entryPath).permissions();
        const QFileDevice::Permissions wanted = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther;
        // Qt also reports what the current user may do, in the three User flags, which depends on
        // who runs the test. With those masked out, the mode left to compare is 0744: all rights
        // for the owner, reading for group and others.
        QCOMPARE(entryMode & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 wanted);

        for (const int size : kIconSizes) {
            const QString icon =
                QStringLiteral("%1/icons/hicolor/%2x%2/apps/%3.png").arg(dataFolder()).arg(size).arg(kAppId);
            QVERIFY2(QFileInfo::exists(icon), qPrintable(icon));
            QCOMPARE(readFileBytes(icon),
                     readFileBytes(QStringLiteral(":/assets/icons/png/quellora-%1.png").arg(size)));
            // QFile::copy() out of Qt resources leaves a read-only file. The installed icon must
            // be writable by its owner, and it is no program, so it must not be executable.
            QVERIFY(QFileInfo(icon).permissions().testFlag(QFileDevice::WriteOwner));
            QVERIFY(!QFileInfo(icon).permissions().testFlag(QFileDevice::ExeOwner));
        }
        const QString svg =
            dataFolder() + QStringLiteral("/icons/hicolor/scalable/apps/") + kAppId + QStringLiteral(".svg");
        QCOMPARE(readFileBytes(svg), readFileBytes(QStringLiteral(":/assets/icons/quellora.svg")));
        // Two empty results would also have compared equal above.
        QVERIFY(!readFileBytes(svg).isEmpty());

        QCOMPARE(readFileBytes(userMimePackagePath()),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                            "  <mime-type type=\"application/x-quellora-backup\">\n"
                            "    <comment>Quellora Database Backup</comment>\n"
                            "    <glob pattern=\"*.qlabackup\" weight=\"80\"/>\n"
                            "    <icon name=\"com.tavoricode.quellora-backup\"/>\n"
                            "  </mime-type>\n"
                            "</mime-info>\n"));

        // In each list the tool comes first and its arguments follow. The order of the lists
        // counts as well: both caches are refreshed before the program is made the default for its
        // link scheme and its backup type.
        const QList<QStringList> expectedCalls = {
            {QStringLiteral("update-desktop-database"), dataFolder() + QStringLiteral("/applications")},
            {QStringLiteral("update-mime-database"), dataFolder() + QStringLiteral("/mime")},
            {QStringLiteral("xdg-mime"), QStringLiteral("default"), kAppId + QStringLiteral(".desktop"),
             QStringLiteral("x-scheme-handler/quellora")},
            {QStringLiteral("xdg-mime"), QStringLiteral("default"), kAppId + QStringLiteral(".desktop"),
             QStringLiteral("application/x-quellora-backup")},
        };
        QCOMPARE(stubs.calls(), expectedCalls);

        const DesktopIntegrationStatus status = desktopIntegrationStatus();
        QVERIFY(status.appMenuRegistered);
        QVERIFY(status.urlSchemeRegistered);
        QVERIFY(status.fileTypeRegistered);
        QVERIFY(!status.autostartEnabled);
        QCOMPARE(status.executablePath, QCoreApplication::applicationFilePath());
        // Just the ending is fixed, for example " (x86_64)", because the text before it depends on
        // the system the test runs on.
        QVERIFY(status.platform.endsWith(QStringLiteral(" (") + QSysInfo::currentCpuArchitecture() + u')'));
        QCOMPARE(status.details, QStringList({QStringLiteral("XDG App ID: ") + kAppId,
                                              QStringLiteral("User Desktop Entry: ") + entryPath,
                                              QStringLiteral("MIME Package: ") + userMimePackagePath()}));
        // A copy of the entry installed for the whole machine could be reported as the target
        // instead, so this is checked only where there is none.
        if (!QFileInfo::exists(QStringLiteral("/usr/share/applications/") + kAppId +
                               QStringLiteral(".desktop")))
            QCOMPARE(status.registrationTarget, entryPath);

        // Registering again rewrites the same files and refreshes the caches again.
        QVERIFY(registerDesktopIntegration(nullptr));
        QCOMPARE(readFileBytes(entryPath),
                 desktopEntryText(QCoreApplication::applicationFilePath()).toUtf8());
        // The stubs' record keeps growing, so the second registration shows up as the same four
        // calls again, eight in total.
        QCOMPARE(stubs.calls(), expectedCalls + expectedCalls);

        QCOMPARE(validatorErrors(entryPath), QStringList());
    }

    void unwritableApplicationsFolder_data() {
        QTest::addColumn<QString>("blocker"); // relative to the data folder; a regular file there
        // Here a plain file takes the name of the folder, so the folder cannot be made.
        QTest::newRow("applications is a file") << QStringLiteral("applications");
        // Here the file x sits inside a folder that has the entry's own name, so the entry cannot
        // be written as a file.
        QTest::newRow("entry is a folder") << QStringLiteral("applications/" QUELLORA_APP_ID ".desktop/x");
    }

    void unwritableApplicationsFolder() {
        QFETCH(QString, blocker);
        DesktopToolStubs stubs;
        QVERIFY(stubs.ok());
        qputenv("PATH", QFile::encodeName(stubs.pathValue()));
        // A structural block rather than permissions, which root ignores.
        const QString blockerPath = dataFolder() + u'/' + blocker;
        // Makes everything above the blocking file. In the second row this is what creates the
        // folder standing in the entry's place.
        QVERIFY(QDir().mkpath(QFileInfo(blockerPath).absolutePath()));
        QFile file(blockerPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QString message;
        QVERIFY(!registerDesktopIntegration(&message));
        QCOMPARE(message, QStringLiteral("Failed to write desktop file: %1").arg(userDesktopEntryPath()));
        // The entry is the first thing written, and its failure ends the registration: no icons,
        // no MIME package and no tool calls may follow.
        QVERIFY(!QFileInfo::exists(dataFolder() + QStringLiteral("/icons")));
        QVERIFY(!QFileInfo::exists(userMimePackagePath()));
        QVERIFY(stubs.calls().isEmpty());
        QVERIFY(!desktopIntegrationStatus().fileTypeRegistered);
    }

    // A device in place of the entry is refused and left as it is, never written into or
    // replaced by a plain file (a real short write is the atomic writer's own test's).
    void deviceAsTargetIsRefused() {
        // On Linux every write to this device fails as if the disk were full. Systems without it,
        // or where it may not be written, skip the test.
        const QString full = QStringLiteral("/dev/full");
        if (!QFileInfo(full).exists() || !QFileInfo(full).isWritable()) QSKIP("no writable /dev/full");
        // The link made below leads to the machine's real device. Code that followed it while
        // setting the entry's mode would change the device itself, so its mode is noted first.
        const QFileDevice::Permissions before = QFileInfo(full).permissions();
        QVERIFY(QDir().mkpath(dataFolder() + QStringLiteral("/applications")));
        QVERIFY(QFile::link(full, userDesktopEntryPath()));
        // An empty folder as PATH, so no desktop tool can be found or run.
        qputenv("PATH", QFile::encodeName(m_home->filePath(QStringLiteral("home"))));

        QString message;
        const bool registered = registerDesktopIntegration(&message);
        const QFileDevice::Permissions after = QFileInfo(full).permissions();
        // Put right before the checks, because a failing QVERIFY leaves the function at once and
        // would leave the device changed.
        if (after != before) QFile::setPermissions(full, before);
        QVERIFY(!registered);
        QCOMPARE(message, QStringLiteral("Failed to write desktop file: %1").arg(userDesktopEntryPath()));
        QCOMPARE(after, before);
        QVERIFY(!QFileInfo::exists(userMimePackagePath()));

        // The autostart entry is written the same way and fails the same way, message untouched.
        QVERIFY(QDir().mkpath(QFileInfo(userAutostartEntryPath()).absolutePath()));
        QVERIFY(QFile::link(full, userAutostartEntryPath()));
        // Unlike registration, a failed autostart switch writes no message, so the caller's text
        // has to survive.
        message = QStringLiteral("untouched");
        QVERIFY(!setAutostart(true, &message));
        QCOMPARE(message, QStringLiteral("untouched"));
    }

    void unregisterRemovesEverything() {
        DesktopToolStubs stubs;
        QVERIFY(stubs.ok());
        qputenv("PATH", QFile::encodeName(stubs.pathValue()));
        const QString removed =
            QStringLiteral("Removed user-scope XDG desktop entry, MIME association, and icons.");
        // Removal refreshes the two caches and makes no xdg-mime call.
        const QList<QStringList> unregisterCalls = {
            {QStringLiteral("update-desktop-database"), dataFolder() + QStringLiteral("/applications")},
            {QStringLiteral("update-mime-database"), dataFolder() + QStringLiteral("/mime")},
        };

        QString message;
        // The first removal runs on an account where nothing was ever registered. It must still
        // succeed, with the same message and the same calls as a real one.
        QVERIFY(unregisterDesktopIntegration(&message));
        QCOMPARE(message, removed);
        QCOMPARE(stubs.calls(), unregisterCalls);

        QVERIFY(registerDesktopIntegration(nullptr));
        // Autostart is switched on as well, to show that removal takes its entry away too.
        QVERIFY(setAutostart(true));
        // Files of others in the same folders stay.
        const QString neighbour = dataFolder() + QStringLiteral("/applications/other.desktop");
        QFile other(neighbour);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        message.clear();
        QVERIFY(unregisterDesktopIntegration(&message));
        QCOMPARE(message, removed);
        QVERIFY(!QFileInfo::exists(userDesktopEntryPath()));
        QVERIFY(!QFileInfo::exists(userMimePackagePath()));
        QVERIFY(!QFileInfo::exists(userAutostartEntryPath()));
        QVERIFY(QFileInfo::exists(neighbour));
        for (const int size : kIconSizes)
            QVERIFY(!QFileInfo::exists(QStringLiteral("%1/icons/hicolor/%2x%2/apps/%3.png")
                                           .arg(dataFolder())
                                           .arg(size)
                                           .arg(kAppId)));
        QVERIFY(!QFileInfo::exists(dataFolder() + QStringLiteral("/icons/hicolor/scalable/apps/") + kAppId +
                                   QStringLiteral(".svg")));
        // The calls of the first removal and of the registration are still on record, so the last
        // two are the ones to compare.
        QCOMPARE(stubs.calls().mid(stubs.calls().size() - 2), unregisterCalls);

        const DesktopIntegrationStatus status = desktopIntegrationStatus();
        // An entry installed for the whole machine can still count as registered after the user's
        // own is gone, so these flags are checked only without one.
        if (!QFileInfo::exists(QStringLiteral("/usr/share/applications/") + kAppId +
                               QStringLiteral(".desktop"))) {
            QVERIFY(!status.appMenuRegistered);
            QVERIFY(!status.urlSchemeRegistered);
        }
        QVERIFY(!status.autostartEnabled);
    }

    void autostartSwitch() {
        const QString path = userAutostartEntryPath();
        const QString enabled = QStringLiteral("Enabled Linux XDG autostart (%1).").arg(path);
        const QString disabled = QStringLiteral("Disabled Linux XDG autostart.");

        // Each state is set twice in a row, so switching on what is on, or off what is off, must
        // succeed and give the same message.
        for (int round = 0; round < 2; ++round) {
            QString message;
            QVERIFY(setAutostart(true, &message));
            QCOMPARE(message, enabled);
            QCOMPARE(readFileBytes(path), desktopEntryText(QCoreApplication::applicationFilePath()).toUtf8());
            // Nothing but the entry may lie in the folder, so a temporary file left over from
            // writing would fail here.
            QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                     QStringList{kAppId + QStringLiteral(".desktop")});
            QVERIFY(desktopIntegrationStatus().autostartEnabled);
        }
        for (int round = 0; round < 2; ++round) {
            QString message;
            QVERIFY(setAutostart(false, &message));
            QCOMPARE(message, disabled);
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(!desktopIntegrationStatus().autostartEnabled);
        }
        // Switching autostart never registers the menu entry.
        QVERIFY(!QFileInfo::exists(userDesktopEntryPath()));

        // An autostart folder that cannot exist: false, and the caller's text is left alone.
        QVERIFY(QDir(m_home->filePath(QStringLiteral("config/autostart"))).removeRecursively());
        // A plain file now takes the folder's name, which works because the folder has just been
        // removed. The block holds for root too.
        QFile blocker(m_home->filePath(QStringLiteral("config/autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString message = QStringLiteral("untouched");
        QVERIFY(!setAutostart(true, &message));
        QCOMPARE(message, QStringLiteral("untouched"));
        // With no entry there to remove, switching off succeeds even though the folder is blocked,
        // and a null message is accepted.
        QVERIFY(setAutostart(false, nullptr));
    }

    void entryTextLayout() {
        const QString path = QStringLiteral("/opt/quellora/bin/quellora");
        const QString expected =
            QStringLiteral("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Version=1.5\n"
                           "Name=Tavori Code Quellora\n"
                           "GenericName=School Management System\n"
                           "Comment=Complete Multi-Curriculum School Management System\n"
                           "Exec=\"/opt/quellora/bin/quellora\" %u\n"
                           "TryExec=/opt/quellora/bin/quellora\n"
                           "Icon=" QUELLORA_APP_ID "\n"
                           "Terminal=false\n"
                           "Categories=Education;Office;Database;Finance;Qt;\n"
                           "Keywords=School;Education;CBC;Students;Fees;Attendance;NEMIS;"
                           "ReportCard;\n"
                           "MimeType=x-scheme-handler/quellora;application/x-quellora-backup;\n"
                           "StartupNotify=true\n"
                           "StartupWMClass=quellora-desktop\n"
                           "SingleMainWindow=true\n"
                           "Actions=NewStudent;RecordPayment;TakeAttendance;\n"
                           "\n"
                           "[Desktop Action NewStudent]\n"
                           "Name=Enroll New Student\n"
                           "Exec=\"/opt/quellora/bin/quellora\" quellora://students/new\n"
                           "\n"
                           "[Desktop Action RecordPayment]\n"
                           "Name=Record Fee Payment\n"
                           "Exec=\"/opt/quellora/bin/quellora\" quellora://finance/payment\n"
                           "\n"
                           "[Desktop Action TakeAttendance]\n"
                           "Name=Mark Class Attendance\n"
                           "Exec=\"/opt/quellora/bin/quellora\" quellora://attendance\n");
        QCOMPARE(desktopEntryText(path), expected);
    }

    // Exec is escaped twice, TryExec once. Quoting first puts a backslash before a quote,
    // backtick, dollar or backslash, then the string layer doubles every backslash. A dollar thus
    // gains two backslashes, and one backslash in the path becomes four in Exec. TryExec has no
    // quoting layer, so there one backslash becomes two and the other three characters stay as
    // they are.
    void execEscaping_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");    // the Exec value as written in the file
        QTest::addColumn<QString>("tryExec"); // the TryExec value as written in the file
        QTest::newRow("blank") << QStringLiteral("/opt/My Apps/quellora")
                               << QStringLiteral("\"/opt/My Apps/quellora\"")
                               << QStringLiteral("/opt/My Apps/quellora");
        QTest::newRow("double quote")
            << QStringLiteral("/opt/a\"b/q") << QStringLiteral("\"/opt/a\\\\\"b/q\"")
            << QStringLiteral("/opt/a\"b/q");
        QTest::newRow("dollar") << QStringLiteral("/opt/$HOME/q") << QStringLiteral("\"/opt/\\\\$HOME/q\"")
                                << QStringLiteral("/opt/$HOME/q");
        QTest::newRow("backtick") << QStringLiteral("/opt/`id`/q")
                                  << QStringLiteral("\"/opt/\\\\`id\\\\`/q\"")
                                  << QStringLiteral("/opt/`id`/q");
        // Doubled in Exec, where a percent sign starts a field code; TryExec knows no such codes
        // and keeps it single.
        QTest::newRow("percent") << QStringLiteral("/opt/100%u/q") << QStringLiteral("\"/opt/100%%u/q\"")
                                 << QStringLiteral("/opt/100%u/q");
        QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/q") << QStringLiteral("\"/opt/a\\\\\\\\b/q\"")
                                   << QStringLiteral("/opt/a\\\\b/q");
        // The path holds a real line break. Written out raw, it would end the line and turn
        // "Key=x/q" into an entry of its own.
        QTest::newRow("line break") << QStringLiteral("/opt/a\nKey=x/q")
                                    << QStringLiteral("\"/opt/a\\nKey=x/q\"")
                                    << QStringLiteral("/opt/a\\nKey=x/q");
        // Mixes the cases so that escapes applied in the wrong order show up, such as doubling a
        // backslash that was itself just added before a quote.
        QTest::newRow("all at once") << QStringLiteral("/tmp/x \"$(rm)\" `y` 5% \\z")
                                     << QStringLiteral(
                                            "\"/tmp/x \\\\\"\\\\$(rm)\\\\\" \\\\`y\\\\` 5%% \\\\\\\\z\"")
                                     << QStringLiteral("/tmp/x \"$(rm)\" `y` 5% \\\\z");
    }

    void execEscaping() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QFETCH(QString, tryExec);

        const QString text = desktopEntryText(path);
        QVERIFY(text.endsWith(u'\n'));
        const QStringList lines = text.split(u'\n');
        // A raw line break from the path would raise this count and shift every position used
        // below.
        QCOMPARE(lines.size(), 30); // 29 lines and the empty rest after the last line feed
        QCOMPARE(valueOf(lines, 6, QStringLiteral("Exec")), exec + QStringLiteral(" %u"));
        QCOMPARE(valueOf(lines, 7, QStringLiteral("TryExec")), tryExec);
        QCOMPARE(valueOf(lines, 20, QStringLiteral("Exec")),
                 exec + QStringLiteral(" quellora://students/new"));
        QCOMPARE(valueOf(lines, 24, QStringLiteral("Exec")),
                 exec + QStringLiteral(" quellora://finance/payment"));
        QCOMPARE(valueOf(lines, 28, QStringLiteral("Exec")), exec + QStringLiteral(" quellora://attendance"));

        // Read back as a desktop reads it: the program is the path, whole, and nothing else is added.
        QCOMPARE(execArguments(unescapeStringValue(valueOf(lines, 6, QStringLiteral("Exec")))),
                 QStringList({path, QStringLiteral("%u")}));
        // The action lines are built from the same escaped path, so the last one is read back too,
        // with its link as the one argument.
        QCOMPARE(execArguments(unescapeStringValue(valueOf(lines, 28, QStringLiteral("Exec")))),
                 QStringList({path, QStringLiteral("quellora://attendance")}));
        // TryExec is a plain string, so undoing the string layer alone must give the path.
        QCOMPARE(unescapeStringValue(valueOf(lines, 7, QStringLiteral("TryExec"))), path);

        // The validator reads a file, so the text is written out under the entry's usual name.
        // With the tool not installed this step finds nothing to report.
        QTemporaryDir dir;
        QFile file(dir.filePath(kAppId + QStringLiteral(".desktop")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        QCOMPARE(validatorErrors(file.fileName()), QStringList());
    }

    void stuckOrMissingToolsDoNotHoldRegistration() {
        // Only a hanging update-desktop-database exists; the other three tools are missing.
        DesktopToolStubs stubs({QStringLiteral("update-desktop-database")},
                               {QStringLiteral("update-desktop-database")});
        QVERIFY(stubs.ok());
        // The stubs' folder alone, unlike the other tests' pathValue(), so the three missing tools
        // are not found elsewhere on the machine.
        qputenv("PATH", QFile::encodeName(stubs.folder()));
        // Short enough that the hanging tool is given up soon; the 10 s allowed below leaves ample
        // room for a slow machine.
        setDesktopToolTimeout(300);

        QElapsedTimer timer;
        timer.start();
        QString message;
        QVERIFY(registerDesktopIntegration(&message));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(message.startsWith(QStringLiteral("Registered XDG Desktop Entry (")));
        // The one call is that of the hanging tool. Tools that are not there leave no record and
        // do not make the registration fail.
        QCOMPARE(stubs.calls().size(), 1);
        // The package is in place although the tool for the menu cache never finished.
        QVERIFY(QFileInfo::exists(userMimePackagePath()));

        timer.restart();
        QVERIFY(unregisterDesktopIntegration(&message));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        // Removal ran into the same hanging tool once more, and again went on to succeed.
        QCOMPARE(stubs.calls().size(), 2);
    }

private:
    // Usable between init() and cleanup() only, since m_home is null outside them.
    QString dataFolder() const { return m_home->filePath(QStringLiteral("data")); }

    // Owns the temporary account; resetting it deletes the folder with everything the test wrote.
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_savedPath;
};

// Runs on a QCoreApplication, so no display is needed, while applicationFilePath() still has the
// application object it relies on.
QTEST_GUILESS_MAIN(DesktopIntegrationTest)
#include "tst_desktopintegration.moc"
