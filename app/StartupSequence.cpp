#include "app/StartupSequence.h"

#include "app/DemoReportExport.h"
#include "app/ScreenshotCapture.h"
#include "app/SingleInstanceGuard.h"
#include "core/academics/AssessmentStore.h"
#include "core/backup/BackupSteps.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Files.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "services/portal/SchoolLanServer.h"
#include "ui/shell/LoginDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SchoolRegistrationDialog.h"
#include "ui/widgets/CardReading.h"
#include "ui/widgets/DesktopIntegration.h"
#include "ui/widgets/LongWorkRunner.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTextStream>

#include <cstring>

namespace quellora {

namespace {

// Whether the command line only asks for something that ends without a window: help, version, a
// desktop command, the document export, or an option the parser refuses.
bool asksForNoWindow(int argc, char *argv[]) {
    static const QByteArrayList kWindowOptions = {"--auto-login", "--capture-screenshots"};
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

} // namespace

StartupSequence::StartupSequence(QApplication &app, QStringList arguments)
    : m_app(app), m_arguments(std::move(arguments)),
      m_registerOs(QStringLiteral("register-os"),
                   QStringLiteral("Register application menu shortcut and backup file support.")),
      m_unregisterOs(QStringLiteral("unregister-os"),
                     QStringLiteral("Remove application menu registration entries.")),
      m_osStatus(QStringLiteral("os-status"), QStringLiteral("Print application registration status.")),
      m_autoLogin(QStringLiteral("auto-login"),
                  QStringLiteral("Sign in with the default administrator account.")),
      m_exportDemo(QStringLiteral("export-demo-reports"),
                   QStringLiteral("Generate sample report card PDFs into a folder."),
                   QStringLiteral("outdir")),
      m_captureScreens(QStringLiteral("capture-screenshots"),
                       QStringLiteral("Save screenshots of application pages into a folder."),
                       QStringLiteral("outdir")) {}

StartupSequence::~StartupSequence() = default;

void StartupSequence::choosePlatform(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && asksForNoWindow(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

const QList<StartupSequence::Step> &StartupSequence::steps() {
    static const QList<Step> table = {
        {"identity", &StartupSequence::setIdentity},
        {"command line", &StartupSequence::parseCommandLine},
        {"desktop commands", &StartupSequence::runDesktopCommands},
        {"open database", &StartupSequence::openDatabase},
        {"load preferences", &StartupSequence::loadPreferences},
        {"headless modes", &StartupSequence::runHeadlessModes},
        {"single instance", &StartupSequence::becomeSingleInstance},
        {"leftover work folders", &StartupSequence::removeLeftoverWork},
        {"desktop registration", &StartupSequence::registerWithDesktop},
        {"demo terminal", &StartupSequence::startDemoTerminal},
        {"barcode scanner", &StartupSequence::attachBarcodeScanner},
        {"hardware scan", &StartupSequence::scanHardware},
        {"lan portal", &StartupSequence::startLanPortal},
        {"theme", &StartupSequence::applyTheme},
        {"sign-in", &StartupSequence::signIn},
        {"doubled marks", &StartupSequence::tellOfDoubledMarks},
        {"main window", &StartupSequence::showMainWindow},
    };
    return table;
}

int StartupSequence::run() {
    for (const Step &step : steps())
        if (const Outcome outcome = (this->*step.run)()) return *outcome;
    return 0;
}

StartupSequence::Outcome StartupSequence::runThrough(const char *lastStep) {
    for (const Step &step : steps()) {
        if (const Outcome outcome = (this->*step.run)()) return outcome;
        if (std::strcmp(step.name, lastStep) == 0) break;
    }
    return std::nullopt;
}

void StartupSequence::setConsole(std::FILE *out, std::FILE *err) {
    m_out = out;
    m_err = err;
}

void StartupSequence::printLine(const QString &text) {
    QTextStream out(m_out);
    out << text << Qt::endl;
}

int StartupSequence::failedSchoolDatabase(const QString &reason) {
    std::fputs("Fatal: Failed to initialize school database.\n", m_err);
    std::fprintf(m_err, "Reason: %s\n", reason.toLocal8Bit().constData());
    std::fflush(m_err);
    return 1;
}

StartupSequence::Outcome StartupSequence::setIdentity() {
    QApplication::setApplicationName(QStringLiteral("Quellora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavori Code Quellora"));
    QApplication::setApplicationVersion(QStringLiteral(QUELLORA_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Tavori Code Solutions"));
    QApplication::setOrganizationDomain(QStringLiteral(QUELLORA_ORG_DOMAIN));
    QApplication::setDesktopFileName(QStringLiteral(QUELLORA_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icons/png/quellora-128.png")));
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::parseCommandLine() {
    m_parser.setApplicationDescription(
        QStringLiteral("Tavori Code Quellora — Complete School Management System"));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    for (const QCommandLineOption *option :
         {&m_registerOs, &m_unregisterOs, &m_osStatus, &m_autoLogin, &m_exportDemo, &m_captureScreens})
        m_parser.addOption(*option);
    m_parser.addPositionalArgument(
        QStringLiteral("target"), QStringLiteral("Optional quellora:// URI or .qlabackup file path to open."),
        QString(QLatin1String("")));
    // Help, version and a refused option print and end the process here.
    m_parser.process(m_arguments);
    const QStringList positional = m_parser.positionalArguments();
    m_startTarget = positional.isEmpty() ? QString() : positional.first();
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::runDesktopCommands() {
    if (m_parser.isSet(m_registerOs)) {
        QString message;
        const bool ok = registerDesktopIntegration(&message);
        printLine(message);
        return ok ? 0 : 1;
    }
    if (m_parser.isSet(m_unregisterOs)) {
        QString message;
        unregisterDesktopIntegration(&message);
        printLine(message);
        return 0;
    }
    if (m_parser.isSet(m_osStatus)) {
        const DesktopIntegrationStatus status = desktopIntegrationStatus();
        const auto yesNo = [](bool flag) { return flag ? QStringLiteral("YES") : QStringLiteral("NO"); };
        QTextStream out(m_out);
        out << "OS Platform:         " << status.platform << '\n'
            << "Executable:          " << status.executablePath << '\n'
            << "Registration Target: " << status.registrationTarget << '\n'
            << "App Menu Registered: " << yesNo(status.appMenuRegistered) << '\n'
            << "URL Scheme (quellora://): " << yesNo(status.urlSchemeRegistered) << '\n'
            << "File Type (.qlabackup):   " << yesNo(status.fileTypeRegistered) << '\n';
        out.flush();
        return 0;
    }
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::openDatabase() {
    QString databasePath;
    if (m_parser.isSet(m_captureScreens)) {
        const QString folder = m_parser.value(m_captureScreens);
        QDir().mkpath(folder);
        databasePath = folder + QStringLiteral("/_preview_temp.sqlite3");
        // The export, when asked for too, works on whatever school the file holds.
        if (!m_parser.isSet(m_exportDemo)) removeCaptureDatabase(databasePath);
    }
    // A second start while the first still upgrades the file would wait on its write lock and
    // then end with a line nobody at a desk reads; the person is told what goes on instead.
    const bool headless = m_parser.isSet(m_exportDemo) || m_parser.isSet(m_captureScreens);
    if (DatabaseManager::upgradeUnderway(DatabaseManager::schoolFilePath(databasePath)))
        return stillUpgrading(headless);
    DatabaseManager *database = DatabaseManager::instance();
    bool opened = false;
    bool stopped = false;
    // An earlier version's file is keyed once, which takes minutes at a large school: on a worker,
    // behind a progress window that shows from the start, so the window answers throughout. The
    // modes without a window key it in place.
    if (headless) {
        opened = database->openDatabase(databasePath);
    } else {
        opened = runShowingProgress(
            nullptr, QStringLiteral("Upgrading the School's File"),
            QStringLiteral("Quellora is preparing the school's file for this version: it keys every mark's "
                           "sitting and every payment reference once. This can take a few minutes."),
            [&](const LongWork *work) {
                const bool done = database->openDatabase(databasePath, work);
                stopped = work->cancelled();
                return done;
            });
    }
    // A stopped upgrade keeps nothing of itself; the next start begins it again.
    if (!opened && stopped) return 0;
    if (!opened) return failedSchoolDatabase(database->openError());
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::stillUpgrading(bool headless) {
    const QString text = QStringLiteral(
        "Quellora, started earlier on this computer, is still upgrading the school's file for this "
        "version; its window shows how far it has gone. The school opens there once it is done, so this "
        "start ends.");
    if (headless) {
        std::fprintf(m_err, "%s\n", text.toLocal8Bit().constData());
        std::fflush(m_err);
    } else {
        Prompts::instance()->information(nullptr, QStringLiteral("Quellora Is Still Upgrading"), text);
    }
    return 1;
}

StartupSequence::Outcome StartupSequence::loadPreferences() {
    // A school is never run under another's curriculum or currency because its own could not
    // be read.
    if (!LocalizationManager::instance()->loadLocaleSettings() ||
        !CurriculumRegistry::instance()->loadCurriculumSettings())
        return failedSchoolDatabase(QStringLiteral("The school's settings could not be read."));
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::runHeadlessModes() {
    // The modes that work without a window (the portal server, the terminal bridge, the scanner
    // feed) take their turn here: after the school is open, before a second start hands over.
    // With both options only the export runs, on the capture folder's file.
    if (m_parser.isSet(m_exportDemo)) return runDemoReportExport(m_parser.value(m_exportDemo), m_out);
    if (m_parser.isSet(m_captureScreens))
        return runScreenshotCapture(m_app, m_parser.value(m_captureScreens),
                                    DatabaseManager::instance()->databasePath(), m_out);
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::becomeSingleInstance() {
    m_guard = std::make_unique<SingleInstanceGuard>(SingleInstanceGuard::channelName());
    if (!m_guard->tryBecomePrimary(m_startTarget)) {
        if (m_guard->handedOver()) return 0;
        const QByteArray reason = m_guard->errorString().toLocal8Bit();
        std::fprintf(m_err,
                     "Error: Quellora is already running but did not answer (%s), so this start ends "
                     "instead of opening the school a second time. If the running one has stopped "
                     "responding, end it and start again.\n",
                     reason.constData());
        std::fflush(m_err);
        return 1;
    }
    if (!m_guard->isListening()) {
        const QByteArray reason = m_guard->errorString().toLocal8Bit();
        std::fprintf(m_err, "Warning: single-instance channel unavailable (%s); starting without it.\n",
                     reason.constData());
        std::fflush(m_err);
    }
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::removeLeftoverWork() {
    // Only once this start is the one running: before, a second start would remove the work
    // folder, the half-written file or the sandbox of the first one.
    DatabaseManager *database = DatabaseManager::instance();
    // A restore killed after its image took the school's place left its entry in the image.
    database->finishRestoreEntry();
    removeLeftoverWorkFolders(database->databasePath());
    // A last backup folder that could not be read is left for a later start to sweep (the write
    // record names it too); no folder is guessed.
    const Fetched<QString> lastBackup = database->getSetting(QStringLiteral("last_backup_path"));
    removeInterruptedWrites(database->databasePath(), lastBackup.ok() ? lastBackup.value() : QString(),
                            database->isSandboxOpen());
    // From here on each folder a write goes into is noted first, so the next start finds what a
    // write killed there left, wherever the user chose to save.
    noteWriteFoldersIn(writeFolderRecordOf(database->databasePath()));
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::registerWithDesktop() {
    if (!desktopIntegrationStatus().appMenuRegistered) registerDesktopIntegration();
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::startDemoTerminal() {
    if (demoHardwareEnabled()) BiometricDeviceManager::instance()->startDemoTerminal(14370);
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::attachBarcodeScanner() {
    BarcodeScannerService::instance()->attachTo(&m_app);
    // A card is read as one event before the scanner looks at its keys.
    readCardsAsOneEvent(&m_app);
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::scanHardware() {
    HardwareDiscoveryManager::instance()->scanHardware(false);
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::startLanPortal() {
    // A portal that cannot listen leaves the desktop working; its address keeps the port.
    SchoolLanServer::instance()->start(8480);
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::applyTheme() {
    applyLightTheme(&m_app);
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::signIn() {
    if (m_parser.isSet(m_autoLogin)) return std::nullopt;
    DatabaseManager *database = DatabaseManager::instance();
    for (;;) {
        // Accounts that cannot be read are no school without accounts: the registration window
        // would let anyone at the desk replace the school without signing in.
        const Fetched<bool> accountsExist = database->checkHasUsers();
        if (!accountsExist.ok())
            return failedSchoolDatabase(QStringLiteral("The user accounts could not be read."));
        if (accountsExist.value()) {
            LoginDialog login;
            if (Prompts::instance()->exec(&login) != QDialog::Accepted) return 0;
            return std::nullopt;
        }
        SchoolRegistrationDialog registration(nullptr, SchoolRegistrationDialog::RestoreOffer::Offered);
        const int result = Prompts::instance()->exec(&registration);
        // A school restored from its backup is signed in to with its own accounts.
        if (result == SchoolRegistrationDialog::SchoolRestored) continue;
        // Cancel ends the program, whatever accounts another program wrote into the file while
        // the form was open: only the administrator this form registered is signed in, never a
        // name the form merely proposed.
        if (result != QDialog::Accepted) return 0;
        // A refused sign-in leaves the registered administrator signed in.
        UserRecord user;
        database->authenticateUser(registration.adminUsername(), registration.adminPassword(), &user);
        return std::nullopt;
    }
}

StartupSequence::Outcome StartupSequence::tellOfDoubledMarks() {
    DatabaseManager *database = DatabaseManager::instance();
    // The head decides which of a doubled sitting's marks stands; nobody else is asked to.
    if (!AccessPolicy::isPrincipalOrAdmin(database->currentUser().role)) return std::nullopt;
    // Marks that could not be read are checked at the next start; the pages say what failed.
    const Fetched<QList<DoubledMarks>> doubled = database->assessments().fetchDoubledMarks();
    if (!doubled.ok() || doubled.value().isEmpty()) return std::nullopt;
    int sittings = 0, extra = 0;
    QStringList places;
    constexpr qsizetype kPlacesNamed = 12;
    for (const DoubledMarks &place : doubled.value()) {
        sittings += place.sittings;
        extra += place.extra;
        if (places.size() < kPlacesNamed)
            places << QStringLiteral("\u2022 %1, %2 %3: %4 sitting(s) of %5 learner(s), %6 mark(s) too many")
                          .arg(place.grade_level.isEmpty() ? QStringLiteral("No grade") : place.grade_level,
                               place.term, place.academic_year, QString::number(place.sittings),
                               QString::number(place.learners), QString::number(place.extra));
    }
    if (doubled.value().size() > kPlacesNamed)
        places << QStringLiteral("\u2022 and %1 more").arg(doubled.value().size() - kPlacesNamed);
    Prompts::instance()->information(
        nullptr, QStringLiteral("Marks Recorded Twice"),
        QStringLiteral(
            "An earlier version of Quellora recorded some marks more than once: %1 sitting(s) (a "
            "learner's subject and exam type in one term) hold %2 mark(s) too many.\n\n%3\n\n"
            "Report cards and broadsheets count only the newest mark of each. Import the corrected "
            "marksheet, or choose the mark to keep with \"Keep This Mark\" on the Assessments "
            "page.")
            .arg(QString::number(sittings), QString::number(extra), places.join(u'\n')));
    return std::nullopt;
}

StartupSequence::Outcome StartupSequence::showMainWindow() {
    m_window = std::make_unique<MainWindow>();
    if (m_guard)
        QObject::connect(m_guard.get(), &SingleInstanceGuard::secondaryInstanceMessageReceived,
                         m_window.get(), &MainWindow::handleExternalActivation);
    m_window->show();
    if (!m_startTarget.isEmpty()) m_window->handleExternalActivation(m_startTarget);
    return m_app.exec();
}

} // namespace quellora
