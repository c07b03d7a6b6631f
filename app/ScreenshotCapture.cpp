#include "app/ScreenshotCapture.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "ui/pages/PageIndex.h"
#include "ui/pages/settings/InstitutionalSetupWizard.h"
#include "ui/shell/LoginDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SchoolRegistrationDialog.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPixmap>
#include <QTextStream>

#include <memory>

namespace quellora {

namespace {

// File identifiers of the pages, by page index.
const char *const kPageIdentifiers[] = {
    "executive_dashboard", "students_and_nemis",   "cbc_assessments",     "finance_and_fees",
    "reports_center",      "daily_attendance",     "staff_and_classes",   "smart_timetable_and_duties",
    "library_and_books",   "devices_and_hardware", "settings_and_system", "exam_studio_and_ai",
    "faculty_telemetry",   "academic_diagnostics", "audit_trail",         "backup_and_period_closing",
};

constexpr QSize kWindowSize(1366, 850);
constexpr QSize kCompactSize(1024, 600);
const int kCompactPages[] = {FinancePageIndex, BackupPageIndex};

// What the dialog captures read while a capture runs.
struct CaptureRun {
    QString folder;
    std::FILE *out = stdout;
};

CaptureRun &currentRun() {
    static CaptureRun run;
    return run;
}

ScreenshotHook &hook() {
    static ScreenshotHook callback;
    return callback;
}

void announce(const QString &label, const QString &path) {
    QTextStream out(currentRun().out);
    out << label << path << Qt::endl;
}

// The widget as it stands, its background and children included, into a PNG at path.
void saveRendering(QWidget *widget, const QString &path) {
    QPixmap picture(widget->size());
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    picture.save(path);
    if (hook()) hook()(path, widget);
}

void capturePage(MainWindow *window, const QString &path, const QString &label) {
    // A second pass for what the first one started: a page read when it is first shown, and a
    // scrolled page whose content grew, are laid out only then (the first dashboard picture
    // was otherwise taken with its cards still pushed to the bottom).
    QApplication::processEvents();
    QApplication::processEvents();
    saveRendering(window, path);
    announce(label, path);
}

QString pagePath(const QString &folder, int index, const QString &suffix = QString()) {
    return QStringLiteral("%1/%2_%3%4.png")
        .arg(folder, QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0')),
             QLatin1String(kPageIdentifiers[index]), suffix);
}

} // namespace

void setScreenshotHook(ScreenshotHook callback) {
    hook() = std::move(callback);
}

void removeCaptureDatabase(const QString &databasePath) {
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(databasePath + QLatin1String(suffix));
}

void captureDialogScreenshot(QDialog *dialog, int width, int height, const QString &fileName) {
    // Outside a capture there is no folder, and the file would land at the top of the disk.
    if (currentRun().folder.isEmpty()) return;
    dialog->show();
    dialog->resize(width, height);
    QApplication::processEvents();
    QApplication::processEvents();
    dialog->adjustSize();
    dialog->resize(width, height);
    QApplication::processEvents();
    const QString path = currentRun().folder + QLatin1Char('/') + fileName;
    saveRendering(dialog, path);
    dialog->hide();
    QApplication::processEvents();
    announce(QStringLiteral("Captured Dialog: "), path);
}

int runScreenshotCapture(QApplication &app, const QString &folder, const QString &databasePath,
                         std::FILE *out) {
    currentRun() = {folder, out};
    DatabaseManager *database = DatabaseManager::instance();
    // On the fresh file the seed also signs the demonstration administrator in, who may open
    // every page.
    database->seedDemoData();
    LocalizationManager::instance()->loadLocaleSettings();
    CurriculumRegistry::instance()->loadCurriculumSettings();
    // The window's delayed set-up check then finds the school set up and opens no wizard over
    // the pictures.
    database->setSetting(QStringLiteral("setup_completed"), QStringLiteral("1"));
    applyLightTheme(&app);
    // The backup page shows a school that has been backed up.
    const QString sampleBackup = folder + QStringLiteral("/_sample.qlabackup");
    database->createPasswordlessBackup(sampleBackup);

    // The devices page scans an empty register when first shown, the school's network included;
    // pictures are no reason to knock on every host of the network.
    HardwareDiscoveryManager::instance()->setNetworkProbeAllowed(false);

    auto window = std::make_unique<MainWindow>();
    // The pictures are of a window of one size, whatever the screen they are taken on: a small
    // one would otherwise open the window maximised to itself.
    window->setWindowState(Qt::WindowNoState);
    window->resize(kWindowSize);
    window->show();
    QApplication::processEvents();

    const QString pageLabel = QStringLiteral("Captured UI Page: ");
    for (int index = DashboardPageIndex; index <= BackupPageIndex; ++index) {
        window->switchToPage(index);
        capturePage(window.get(), pagePath(folder, index), pageLabel);
    }

    window->resize(kCompactSize);
    for (const int index : kCompactPages) {
        window->switchToPage(index);
        capturePage(window.get(), pagePath(folder, index, QStringLiteral("_1024x600")),
                    QStringLiteral("Captured Compact UI Page: "));
    }

    window->resize(kWindowSize);
    window->switchToPage(DashboardPageIndex);
    window->toggleDarkLightMode();
    capturePage(window.get(), folder + QStringLiteral("/20_dark_mode_dashboard.png"),
                QStringLiteral("Captured Dark Mode UI Page: "));
    window->toggleDarkLightMode();

    window->openWelfareTab(0);
    capturePage(window.get(), folder + QStringLiteral("/21_campus_welfare_and_buses.png"), pageLabel);
    window->openFinanceTab(1);
    capturePage(window.get(), folder + QStringLiteral("/22_expenses_and_cashbook.png"), pageLabel);
    window->openFinanceTab(2);
    capturePage(window.get(), folder + QStringLiteral("/23_store_and_rations.png"), pageLabel);
    window->openWelfareTab(1);
    capturePage(window.get(), folder + QStringLiteral("/24_school_buses_and_routes.png"), pageLabel);

    window->hide();
    QApplication::processEvents();

    {
        LoginDialog login;
        captureDialogScreenshot(&login, 860, 520, QStringLiteral("17_login_dialog.png"));
    }
    {
        SchoolRegistrationDialog registration;
        captureDialogScreenshot(&registration, 860, 720, QStringLiteral("18_school_registration_dialog.png"));
    }
    {
        InstitutionalSetupWizard wizard;
        captureDialogScreenshot(&wizard, 880, 680, QStringLiteral("19_setup_curricula_wizard.png"));
    }

    database->closeDatabase();
    QFile::remove(sampleBackup);
    removeCaptureDatabase(databasePath);
    currentRun() = {};
    return 0;
}

} // namespace quellora
