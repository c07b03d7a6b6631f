#include "app/SingleInstanceGuard.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "ui/shell/DesktopIntegration.h"
#include "ui/shell/LoginDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SchoolRegistrationDialog.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QTextStream>

#include <cstdio>

using namespace quellora;

namespace {

void printLine(const QString &text) {
    QTextStream out(stdout);
    out << text << Qt::endl;
}

// Whether the command line only asks for something that prints and ends without a window: help,
// version, a desktop command, or an option the parser refuses.
bool asksForNoWindow(int argc, char *argv[]) {
    static const QByteArrayList kWindowOptions = {"--auto-login", "--export-demo-reports",
                                                  "--capture-screenshots"};
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--") break;
        if (!argument.startsWith('-') || argument == "-") continue;
        const qsizetype equals = argument.indexOf('=');
        if (!kWindowOptions.contains(equals < 0 ? argument : argument.left(equals))) return true;
        // A folder given as the next argument is the option's value, whatever it starts with.
        if (equals < 0 && argument != "--auto-login") ++i;
    }
    return false;
}

// The start cannot go on with the school file: the fatal line, then why, and exit code 1.
int failedSchoolDatabase(const QString &reason) {
    std::fputs("Fatal: Failed to initialize school database.\n", stderr);
    std::fprintf(stderr, "Reason: %s\n", reason.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    // Without a display the windowing system cannot start and the framework aborts, which would
    // take the modes that only print down with it on a server or over a plain SSH session.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && asksForNoWindow(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavori Code Quellora"));
    QApplication::setApplicationVersion(QStringLiteral(QUELLORA_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Tavori Code Solutions"));
    QApplication::setOrganizationDomain(QStringLiteral(QUELLORA_ORG_DOMAIN));
    QApplication::setDesktopFileName(QStringLiteral(QUELLORA_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icons/png/quellora-128.png")));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tavori Code Quellora — Complete School Management System"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption registerOs(
        QStringLiteral("register-os"),
        QStringLiteral("Register application menu shortcut and backup file support."));
    const QCommandLineOption unregisterOs(QStringLiteral("unregister-os"),
                                          QStringLiteral("Remove application menu registration entries."));
    const QCommandLineOption osStatus(QStringLiteral("os-status"),
                                      QStringLiteral("Print application registration status."));
    const QCommandLineOption autoLogin(QStringLiteral("auto-login"),
                                       QStringLiteral("Sign in with the default administrator account."));
    const QCommandLineOption exportDemo(QStringLiteral("export-demo-reports"),
                                        QStringLiteral("Generate sample report card PDFs into a folder."),
                                        QStringLiteral("outdir"));
    const QCommandLineOption captureScreens(
        QStringLiteral("capture-screenshots"),
        QStringLiteral("Save screenshots of application pages into a folder."), QStringLiteral("outdir"));
    parser.addOption(registerOs);
    parser.addOption(unregisterOs);
    parser.addOption(osStatus);
    parser.addOption(autoLogin);
    parser.addOption(exportDemo);
    parser.addOption(captureScreens);
    parser.addPositionalArgument(QStringLiteral("target"),
                                 QStringLiteral("Optional quellora:// URI or .qlabackup file path to open."),
                                 QString(QLatin1String("")));
    parser.process(app);

    if (parser.isSet(registerOs)) {
        QString message;
        const bool ok = registerDesktopIntegration(&message);
        printLine(message);
        return ok ? 0 : 1;
    }
    if (parser.isSet(unregisterOs)) {
        QString message;
        unregisterDesktopIntegration(&message);
        printLine(message);
        return 0;
    }
    if (parser.isSet(osStatus)) {
        const DesktopIntegrationStatus status = desktopIntegrationStatus();
        const auto yesNo = [](bool flag) { return flag ? QStringLiteral("YES") : QStringLiteral("NO"); };
        QTextStream out(stdout);
        out << "OS Platform:         " << status.platform << '\n'
            << "Executable:          " << status.executablePath << '\n'
            << "Registration Target: " << status.registrationTarget << '\n'
            << "App Menu Registered: " << yesNo(status.appMenuRegistered) << '\n'
            << "URL Scheme (quellora://): " << yesNo(status.urlSchemeRegistered) << '\n'
            << "File Type (.qlabackup):   " << yesNo(status.fileTypeRegistered) << '\n';
        out.flush();
        return 0;
    }

    QString databasePath;
    if (parser.isSet(captureScreens)) {
        const QString folder = parser.value(captureScreens);
        QDir().mkpath(folder);
        databasePath = folder + QStringLiteral("/_preview_temp.sqlite3");
    }

    if (!DatabaseManager::instance()->openDatabase(databasePath))
        return failedSchoolDatabase(DatabaseManager::instance()->openError());
    LocalizationManager::instance()->loadLocaleSettings();
    CurriculumRegistry::instance()->loadCurriculumSettings();

    const QStringList positional = parser.positionalArguments();
    const QString startTarget = positional.isEmpty() ? QString() : positional.first();

    SingleInstanceGuard guard(SingleInstanceGuard::channelName());
    if (!guard.tryBecomePrimary(startTarget)) {
        if (guard.handedOver()) return 0;
        const QByteArray reason = guard.errorString().toLocal8Bit();
        std::fprintf(stderr,
                     "Error: Quellora is already running but did not answer (%s), so this start ends "
                     "instead of opening the school a second time. If the running one has stopped "
                     "responding, end it and start again.\n",
                     reason.constData());
        return 1;
    }
    if (!guard.isListening()) {
        const QByteArray reason = guard.errorString().toLocal8Bit();
        std::fprintf(stderr, "Warning: single-instance channel unavailable (%s); starting without it.\n",
                     reason.constData());
    }

    if (!desktopIntegrationStatus().appMenuRegistered) registerDesktopIntegration();

    applyLightTheme(&app);

    if (!parser.isSet(autoLogin)) {
        DatabaseManager *database = DatabaseManager::instance();
        // Accounts that cannot be read are no school without accounts: the registration window
        // would let anyone at the desk replace the school without signing in.
        const std::optional<bool> accountsExist = database->checkHasUsers();
        if (!accountsExist)
            return failedSchoolDatabase(QStringLiteral("The user accounts could not be read."));
        if (*accountsExist) {
            LoginDialog login;
            if (Prompts::instance()->exec(&login) != QDialog::Accepted) return 0;
        } else {
            SchoolRegistrationDialog registration;
            const bool accepted = Prompts::instance()->exec(&registration) == QDialog::Accepted;
            const bool registered = database->hasUsers();
            // A refused sign-in leaves the registered administrator signed in.
            if ((accepted || registered) && !registration.adminUsername().isEmpty()) {
                UserRecord user;
                database->authenticateUser(registration.adminUsername(), registration.adminPassword(), &user);
            }
            if (!accepted && !registered) return 0;
        }
    }

    MainWindow window;
    QObject::connect(&guard, &SingleInstanceGuard::secondaryInstanceMessageReceived, &window,
                     &MainWindow::handleExternalActivation);
    window.show();
    if (!startTarget.isEmpty()) window.handleExternalActivation(startTarget);
    return app.exec();
}
