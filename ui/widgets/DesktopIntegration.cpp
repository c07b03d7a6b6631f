/*
 * Writes, removes and reports a Linux user's registration of the program: the menu entry, icons,
 * backup file type and autostart entry. The registering, removing and status functions build their
 * paths from the same helpers and constants, so they agree on where each file lies. No
 * registration state is kept in memory: the status is read from which files exist at that moment.
 * Registering puts the files in place first and then runs the desktop's own tools, which read
 * them. Those tools run one after another in the calling thread, and the one changeable value here
 * is the limit on waiting for them.
 */
#include "ui/widgets/DesktopIntegration.h"

#include "core/util/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <array>

namespace quellora {

namespace {

// Names the menu entry, the autostart entry, the MIME package and the icon files. Files written
// under a former value would no longer be found by unregistering or by the status.
const QString kAppId = QStringLiteral(QUELLORA_APP_ID);
const QString kDisplayName = QStringLiteral("Tavori Code Quellora");
// Goes into the entry's MimeType line, its three actions and the xdg-mime call, which must name
// the same scheme for links to reach this program.
const QString kLinkScheme = QStringLiteral("quellora");
// The MIME package text spells this type out again as a literal: change both together, or the
// entry claims a type that the package does not define.
const QString kBackupMimeType = QStringLiteral("application/x-quellora-backup");
// Written as StartupWMClass, by which a desktop matches an open window to its launcher; it has to
// equal the class the program's windows carry.
const QString kWindowClass = QStringLiteral("quellora-desktop");
// Each size needs a PNG resource of the same number. Unregistering walks this list too, so a size
// dropped from it leaves the icon installed earlier in place.
constexpr std::array<int, 7> kIconSizes = {16, 32, 48, 64, 128, 256, 512};

// A desktop tool that hangs (a stuck cache lock, a prompt) must not hold the caller, which at
// start-up is the GUI thread before the window exists.
int g_toolTimeoutMs = 30000;

// Qt returns an empty path when it cannot determine the location. The fallback is appended to the
// home path as it stands, so homeRelative must begin with a slash.
QString standardOrFallback(QStandardPaths::StandardLocation location, const QString &homeRelative) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty()) return folder;
    return QDir::homePath() + homeRelative;
}

QString applicationsFolder() {
    return standardOrFallback(QStandardPaths::ApplicationsLocation,
                              QStringLiteral("/.local/share/applications"));
}

QString dataFolder() {
    return standardOrFallback(QStandardPaths::GenericDataLocation, QStringLiteral("/.local/share"));
}

QString configFolder() {
    return standardOrFallback(QStandardPaths::GenericConfigLocation, QStringLiteral("/.config"));
}

// Both %2 markers take the size: base "/d" and size 48 give "/d/icons/hicolor/48x48/apps".
QString pngIconFolder(const QString &base, int size) {
    return QStringLiteral("%1/icons/hicolor/%2x%2/apps").arg(base).arg(size);
}

QString svgIconFolder(const QString &base) {
    return base + QStringLiteral("/icons/hicolor/scalable/apps");
}

// The string type's escapes: a raw line break would end the key and start a new one.
QString escapeStringValue(const QString &value) {
    QString escaped;
    escaped.reserve(value.size());
    // One pass over the original characters, so a backslash added for a line break is not itself
    // escaped again.
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

// A quoted Exec argument: inside the quotes ", `, $ and \ take a backslash and a literal % is
// doubled so it cannot start a field code; the string type's escapes are applied on top, so a
// path can never split the command line or smuggle in arguments.
QString quotedExecArgument(const QString &argument) {
    QString quoted;
    quoted.reserve(argument.size() + 2);
    // The quoting escapes come first and the string escapes second, doubling each backslash just
    // added: /opt/a$b becomes /opt/a\$b and is written as "/opt/a\\$b". A reader undoes the two
    // layers in the opposite order, so swapping them here would give back another path.
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        // The character itself follows whichever prefix was added, so 50% comes out as 50%%.
        quoted += c;
    }
    return u'"' + escapeStringValue(quoted) + u'"';
}

// Weight 80 lies above the standard's default of 50, so this type wins where another one claims
// the same suffix at the default weight.
QString mimePackageText() {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"application/x-quellora-backup\">\n"
                          "    <comment>Quellora Database Backup</comment>\n"
                          "    <glob pattern=\"*.qlabackup\" weight=\"80\"/>\n"
                          "    <icon name=\"com.tavoricode.quellora-backup\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n");
}

// The desktop's caches are a convenience: a missing, failing or stuck tool changes nothing.
void runDesktopTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    // With the null device as input, a tool that asks a question reads end of file instead of
    // waiting on the program's own terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(g_toolTimeoutMs)) return;
    // The limit counts for each wait separately, so starting, running and ending after the kill
    // may each take up to the full time.
    if (!process.waitForFinished(g_toolTimeoutMs)) {
        process.kill();
        process.waitForFinished(g_toolTimeoutMs);
    }
}

} // namespace

QString desktopEntryText(const QString &executablePath) {
    const QString exec = quotedExecArgument(executablePath);
    const QString tryExec = escapeStringValue(executablePath);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.5\n"
                          "Name=") +
           kDisplayName +
           QStringLiteral("\n"
                          "GenericName=School Management System\n"
                          "Comment=Complete Multi-Curriculum School Management System\n"
                          "Exec=") +
           exec + QStringLiteral(" %u\nTryExec=") + tryExec + QStringLiteral("\nIcon=") + kAppId +
           QStringLiteral("\n"
                          "Terminal=false\n"
                          "Categories=Education;Office;Database;Finance;Qt;\n"
                          "Keywords=School;Education;CBC;Students;Fees;Attendance;NEMIS;ReportCard;\n"
                          "MimeType=x-scheme-handler/") +
           kLinkScheme + u';' + kBackupMimeType +
           QStringLiteral(";\n"
                          "StartupNotify=true\n"
                          "StartupWMClass=") +
           kWindowClass +
           QStringLiteral("\n"
                          "SingleMainWindow=true\n"
                          "Actions=NewStudent;RecordPayment;TakeAttendance;\n"
                          "\n"
                          "[Desktop Action NewStudent]\n"
                          "Name=Enroll New Student\n"
                          "Exec=") +
           exec + u' ' + kLinkScheme +
           QStringLiteral("://students/new\n"
                          "\n"
                          "[Desktop Action RecordPayment]\n"
                          "Name=Record Fee Payment\n"
                          "Exec=") +
           exec + u' ' + kLinkScheme +
           QStringLiteral("://finance/payment\n"
                          "\n"
                          "[Desktop Action TakeAttendance]\n"
                          "Name=Mark Class Attendance\n"
                          "Exec=") +
           exec + u' ' + kLinkScheme + QStringLiteral("://attendance\n");
}

QString userDesktopEntryPath() {
    return applicationsFolder() + u'/' + kAppId + QStringLiteral(".desktop");
}

QString userMimePackagePath() {
    return dataFolder() + QStringLiteral("/mime/packages/") + kAppId + QStringLiteral(".xml");
}

QString userAutostartEntryPath() {
    return configFolder() + QStringLiteral("/autostart/") + kAppId + QStringLiteral(".desktop");
}

// Can be run again at any time: each file is replaced, which also brings the entry up to date
// after the program has moved. Only writing the menu entry decides the result; the steps after it
// do not change it.
bool registerDesktopIntegration(QString *message) {
    const QString executablePath = QCoreApplication::applicationFilePath();
    const QString entryPath = userDesktopEntryPath();
    const QString entryFolder = QFileInfo(entryPath).absolutePath();
    QDir().mkpath(entryFolder);

    // Done before anything else is installed, so a failure here returns with no icon or MIME file
    // touched.
    if (!writeFileAtomically(entryPath, desktopEntryText(executablePath).toUtf8())) {
        if (message) *message = QStringLiteral("Failed to write desktop file: %1").arg(entryPath);
        return false;
    }
    // Sets the complete mode, 0744, rather than adding to whatever the write left.
    QFile::setPermissions(entryPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther);

    const QString data = dataFolder();
    const auto installIcon = [](const QString &resource, const QString &folder, const QString &fileName) {
        QDir().mkpath(folder);
        const QString target = folder + u'/' + fileName;
        // QFile::copy refuses to overwrite, so without this removal an icon from an earlier
        // registration would stay.
        QFile::remove(target);
        QFile::copy(resource, target);
        // A file copied out of Qt's resources arrives read-only; this gives the owner write access
        // again.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    };
    for (const int size : kIconSizes)
        installIcon(QStringLiteral(":/assets/icons/png/quellora-%1.png").arg(size), pngIconFolder(data, size),
                    kAppId + QStringLiteral(".png"));
    installIcon(QStringLiteral(":/assets/icons/quellora.svg"), svgIconFolder(data),
                kAppId + QStringLiteral(".svg"));

    const QString mimePath = userMimePackagePath();
    QDir().mkpath(QFileInfo(mimePath).absolutePath());
    writeFileAtomically(mimePath, mimePackageText().toUtf8());

    // xdg-mime takes the entry's file name, not its path, so this must match the name
    // userDesktopEntryPath gives it.
    const QString handler = kAppId + QStringLiteral(".desktop");
    // The tools come last because they build their caches from the files written above.
    runDesktopTool(QStringLiteral("update-desktop-database"), {entryFolder});
    runDesktopTool(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")});
    runDesktopTool(QStringLiteral("xdg-mime"),
                   {QStringLiteral("default"), handler, QStringLiteral("x-scheme-handler/") + kLinkScheme});
    runDesktopTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), handler, kBackupMimeType});

    if (message)
        *message =
            QStringLiteral("Registered XDG Desktop Entry (%1), hicolor icons (16..512px + SVG), quellora:// "
                           "protocol handler, and .qlabackup MIME type.")
                .arg(entryPath);
    return true;
}

// Also removes the autostart entry, which setAutostart writes and registering does not. Removing a
// file that is absent is harmless, so this may run twice or without an earlier registration.
bool unregisterDesktopIntegration(QString *message) {
    QFile::remove(userDesktopEntryPath());
    QFile::remove(userAutostartEntryPath());
    QFile::remove(userMimePackagePath());

    const QString data = dataFolder();
    for (const int size : kIconSizes)
        QFile::remove(pngIconFolder(data, size) + u'/' + kAppId + QStringLiteral(".png"));
    QFile::remove(svgIconFolder(data) + u'/' + kAppId + QStringLiteral(".svg"));

    // Run after the removals, so that the rebuilt caches no longer list the entry and the type.
    runDesktopTool(QStringLiteral("update-desktop-database"), {applicationsFolder()});
    runDesktopTool(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")});

    if (message)
        *message = QStringLiteral("Removed user-scope XDG desktop entry, MIME association, and icons.");
    return true;
}

DesktopIntegrationStatus desktopIntegrationStatus() {
    DesktopIntegrationStatus status;
    status.platform =
        QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::currentCpuArchitecture() + u')';
    status.executablePath = QCoreApplication::applicationFilePath();

    const QString userEntry = userDesktopEntryPath();
    const QString systemEntry =
        QStringLiteral("/usr/share/applications/") + kAppId + QStringLiteral(".desktop");
    const bool systemEntryExists = QFileInfo::exists(systemEntry);
    // A system-wide entry is named as the target even when the user has one too; either of them
    // counts as registered.
    status.registrationTarget = systemEntryExists ? systemEntry : userEntry;
    status.appMenuRegistered = QFileInfo::exists(userEntry) || systemEntryExists;
    // The link scheme has no file of its own: it is declared in the entry's MimeType line, so it
    // follows the entry.
    status.urlSchemeRegistered = status.appMenuRegistered;

    const QString userMime = userMimePackagePath();
    status.fileTypeRegistered =
        QFileInfo::exists(userMime) ||
        QFileInfo::exists(QStringLiteral("/usr/share/mime/packages/") + kAppId + QStringLiteral(".xml"));
    status.autostartEnabled = QFileInfo::exists(userAutostartEntryPath());
    status.details = {QStringLiteral("XDG App ID: %1").arg(kAppId),
                      QStringLiteral("User Desktop Entry: %1").arg(userEntry),
                      QStringLiteral("MIME Package: %1").arg(userMime)};
    return status;
}

// Autostart is simply the presence of the entry in the autostart folder. Turning it off succeeds
// when there was none. Turning it on writes the program's present path, so it has to be turned on
// again after the program moves.
bool setAutostart(bool enabled, QString *message) {
    const QString path = userAutostartEntryPath();
    if (!enabled) {
        QFile::remove(path);
        if (message) *message = QStringLiteral("Disabled Linux XDG autostart.");
        return true;
    }

    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeFileAtomically(path, desktopEntryText(QCoreApplication::applicationFilePath()).toUtf8()))
        return false;
    if (message) *message = QStringLiteral("Enabled Linux XDG autostart (%1).").arg(path);
    return true;
}

// Read afresh at each wait, so a new value holds from the next one on. QProcess takes -1 as no
// limit, which would let a stuck tool hold the caller.
void setDesktopToolTimeout(int milliseconds) {
    g_toolTimeoutMs = milliseconds;
}

} // namespace quellora
