// Keeping the window in step with outside changes: the theme, the language and the school's
// data, links and files handed over by the desktop or a second start, and the set-up wizard.

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/Page.h"
#include "ui/pages/settings/InstitutionalSetupWizard.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SideNavigation.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace quellora {

namespace {

// Setting a sheet re-polishes the widget even when the sheet is the one it has; the side menu
// is restyled on every page switch, where most of its widgets keep their look.
void styleIfPresent(QWidget *widget, const QString &sheet) {
    if (widget && widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

struct GroupStyles {
    const char *button, *icon, *title, *badge, *chevron;
};

const GroupStyles kGroupActive = {
    "QPushButton#NavBtn { background-color: #2563eb; border: none; border-radius: 8px; text-align: left; "
    "padding: "
    "6px 10px; }QPushButton#NavBtn:hover { background-color: #1d4ed8; }",
    "color: #ffffff; background: transparent; border: none; font-size: 13px;",
    "color: #ffffff; font-weight: 700; font-size: 12px; background: transparent; border: none;",
    "color: #ffffff; background: #1d4ed8; border: 1px solid #3b82f6; border-radius: 4px; padding: 1px 5px; "
    "font-weight: 700; font-size: 10px;",
    "color: #ffffff; background: transparent; border: none;"};

const GroupStyles kGroupInactiveDark = {
    "QPushButton#NavBtn { background-color: transparent; border: none; border-radius: 8px; text-align: left; "
    "padding: 6px 10px; }QPushButton#NavBtn:hover { background-color: #1e293b; }",
    "color: #94a3b8; background: transparent; border: none; font-size: 13px;",
    "color: #cbd5e1; font-weight: 500; font-size: 12px; background: transparent; border: none;",
    "color: #94a3b8; background: #1e293b; border: 1px solid #334155; border-radius: 4px; padding: 1px 5px; "
    "font-weight: 700; font-size: 10px;",
    "color: #64748b; background: transparent; border: none;"};

const GroupStyles kGroupInactiveLight = {
    "QPushButton#NavBtn { background-color: transparent; border: none; border-radius: 8px; text-align: left; "
    "padding: 6px 10px; }QPushButton#NavBtn:hover { background-color: #f1f5f9; }",
    "color: #64748b; background: transparent; border: none; font-size: 13px;",
    "color: #1e293b; font-weight: 500; font-size: 12px; background: transparent; border: none;",
    "color: #64748b; background: #f1f5f9; border: 1px solid #e2e8f0; border-radius: 4px; padding: 1px 5px; "
    "font-weight: 700; font-size: 10px;",
    "color: #94a3b8; background: transparent; border: none;"};

struct SubStyles {
    const char *button, *bullet, *text;
};

const SubStyles kSubActiveDark = {
    "QPushButton { background-color: #1e293b; border: none; border-left: 3px solid #38bdf8; border-radius: "
    "6px; "
    "text-align: left; padding: 5px 8px; }",
    "color: #38bdf8; font-weight: bold; font-size: 10px; background: transparent; border: none;",
    "color: #38bdf8; font-weight: 700; font-size: 11px; background: transparent; border: none;"};

const SubStyles kSubInactiveDark = {
    "QPushButton { background-color: transparent; border: none; border-radius: 6px; text-align: left; "
    "padding: 5px "
    "8px; }QPushButton:hover { background-color: #1e293b; }",
    "color: #64748b; font-size: 10px; background: transparent; border: none;",
    "color: #94a3b8; font-weight: 500; font-size: 11px; background: transparent; border: none;"};

const SubStyles kSubActiveLight = {
    "QPushButton { background-color: #eff6ff; border: none; border-left: 3px solid #2563eb; border-radius: "
    "6px; "
    "text-align: left; padding: 5px 8px; }",
    "color: #2563eb; font-weight: bold; font-size: 10px; background: transparent; border: none;",
    "color: #1d4ed8; font-weight: 700; font-size: 11px; background: transparent; border: none;"};

const SubStyles kSubInactiveLight = {
    "QPushButton { background-color: transparent; border: none; border-radius: 6px; text-align: left; "
    "padding: 5px "
    "8px; }QPushButton:hover { background-color: #f1f5f9; }",
    "color: #94a3b8; font-size: 10px; background: transparent; border: none;",
    "color: #475569; font-weight: 500; font-size: 11px; background: transparent; border: none;"};

QString translated(const QString &english) {
    return LocalizationManager::instance()->translate(english);
}

} // namespace

void MainWindow::refreshNavigationStyles() {
    for (const NavGroupItem &group : navGroupItems) {
        if (!group.button) continue;
        const GroupStyles &styles =
            group.button->isChecked() ? kGroupActive : (darkMode ? kGroupInactiveDark : kGroupInactiveLight);
        styleIfPresent(group.button, QLatin1String(styles.button));
        styleIfPresent(group.iconLabel, QLatin1String(styles.icon));
        styleIfPresent(group.titleLabel, QLatin1String(styles.title));
        styleIfPresent(group.shortcutBadge, QLatin1String(styles.badge));
        styleIfPresent(group.chevronLabel, QLatin1String(styles.chevron));
    }
    for (const NavSubItem &entry : navSubItems) {
        if (!entry.button) continue;
        const bool active = entry.button->isChecked();
        const SubStyles &styles = darkMode ? (active ? kSubActiveDark : kSubInactiveDark)
                                           : (active ? kSubActiveLight : kSubInactiveLight);
        styleIfPresent(entry.button, QLatin1String(styles.button));
        styleIfPresent(entry.bulletLabel, QLatin1String(styles.bullet));
        styleIfPresent(entry.textLabel, QLatin1String(styles.text));
    }
}

void MainWindow::toggleDarkLightMode() {
    darkMode = !darkMode;
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        darkMode ? applyDarkTheme(app) : applyLightTheme(app);

    if (themeButton) {
        themeButton->setText(iconGlyph(darkMode ? 0xF185 : 0xF186));
        themeButton->setToolTip(darkMode ? QStringLiteral("Switch to Light Theme")
                                         : QStringLiteral("Switch to Dark Theme"));
        themeButton->setStyleSheet(
            darkMode ? QStringLiteral("background: #1e293b; border: 1px solid #334155; border-radius: 6px; "
                                      "color: #f59e0b; padding: 0;")
                     : QStringLiteral("background: #f8fafc; border: 1px solid #cbd5e1; border-radius: 6px; "
                                      "color: #475569; padding: 0;"));
    }
    const auto pick = [this](const char *dark, const char *light) {
        return QLatin1String(darkMode ? dark : light);
    };
    styleIfPresent(
        breadcrumbLabel,
        QStringLiteral("font-size: 16px; font-weight: 800; color: %1;").arg(pick("#f8fafc", "#0f172a")));
    styleIfPresent(
        saveStatusChip,
        pick("background: #064e3b; color: #34d399; border: 1px solid #059669; border-radius: 14px; "
             "padding: 4px 10px; font-size: 11px;",
             "background: #f0fdf4; color: #166534; border: 1px solid #bbf7d0; border-radius: 14px; "
             "padding: 4px 10px; font-size: 11px;"));
    styleIfPresent(
        classesChip,
        pick("background: #1e3a8a; color: #93c5fd; border: 1px solid #2563eb; border-radius: 14px; "
             "padding: 4px 10px; font-size: 11px;",
             "background: #eff6ff; color: #1d4ed8; border: 1px solid #bfdbfe; border-radius: 14px; "
             "padding: 4px 10px; font-size: 11px;"));
    styleIfPresent(
        phoneSyncButton,
        pick("background: #1e293b; color: #e2e8f0; border: 1px solid #334155; border-radius: 14px; "
             "padding: 4px 12px; font-size: 11px;",
             "background: #ffffff; color: #334155; border: 1px solid #cbd5e1; border-radius: 14px; "
             "padding: 4px 12px; font-size: 11px;"));
    styleIfPresent(
        offlineChip,
        pick("background: #1e293b; color: #e2e8f0; border: 1px solid #334155; border-radius: 14px; "
             "padding: 4px 10px; font-size: 11px;",
             "background: #ffffff; color: #334155; border: 1px solid #cbd5e1; border-radius: 14px; "
             "padding: 4px 10px; font-size: 11px;"));
    // The dark sheet darkens the brand card, but the school's name carries its own dark ink:
    // without a light one it cannot be read there.
    styleIfPresent(
        schoolNameLabel,
        QStringLiteral("font-size: 13px; font-weight: 700; color: %1;").arg(pick("#f8fafc", "#0f172a")));
    styleIfPresent(profileCard, pick("background: #0e1422; border: 1px solid #1e293b; border-radius: 10px;",
                                     "background: #ffffff; border: 1px solid #e2e8f0; border-radius: 10px;"));
    styleIfPresent(profileNameLabel,
                   QStringLiteral("font-size: 11px; font-weight: 700; color: %1; border: none;")
                       .arg(pick("#f8fafc", "#0f172a")));
    styleIfPresent(
        profileRoleLabel,
        QStringLiteral("font-size: 10px; color: %1; border: none;").arg(pick("#94a3b8", "#64748b")));

    refreshNavigationStyles();
    refreshAllPages();
}

void MainWindow::retranslateUi() {
    for (const NavGroupItem &group : navGroupItems)
        if (group.titleLabel) group.titleLabel->setText(translated(group.title));
    for (const auto &[title, header] : std::as_const(sectionHeaders))
        if (header) header->setText(translated(title));
    if (saveStatusChip)
        saveStatusChip->setText(glyphText(0xF058, translated(QStringLiteral("All changes saved"))));
    if (offlineChip) offlineChip->setText(glyphText(0xF1EB, translated(QStringLiteral("Offline Ready"))));
    if (phoneSyncButton)
        phoneSyncButton->setText(glyphText(0xF3CD, translated(QStringLiteral("Phone Sync"))));
    if (newStudentButton)
        newStudentButton->setText(glyphText(0xF067, translated(QStringLiteral("New Student"))));
    const QString school =
        DatabaseManager::instance()->getSetting(QStringLiteral("school_name"), QStringLiteral("Your School"));
    if (schoolNameLabel) schoolNameLabel->setText(school);
    setWindowTitle(school + QStringLiteral(" — Tavori Code Quellora"));
    updateResourceTelemetry();
    if (breadcrumbLabel && pageStack) {
        for (const NavGroupItem &group : navGroupItems) {
            if (group.id != pageStack->currentIndex()) continue;
            breadcrumbLabel->setText(translated(group.title));
            break;
        }
    }
}

void MainWindow::handleExternalActivation(const QString &payload) {
    showNormalRaised();
    if (payload.isEmpty() || payload == QLatin1String("ACTIVATE")) return;
    // Acted on now, a link or file would open its page's dialog over the one the user is filling
    // in, one more nested event loop each; the latest waits for that dialog to close instead.
    if (QWidget *dialog = openModalDialog()) {
        heldActivation = payload;
        holdActivationUntilClosed(dialog);
        return;
    }

    if (payload.startsWith(QLatin1String("quellora://"), Qt::CaseInsensitive)) {
        const auto has = [&payload](const char *part) {
            return payload.contains(QLatin1String(part), Qt::CaseInsensitive);
        };
        if (has("students/new"))
            enrolNewLearner();
        else if (has("finance/payment"))
            recordFeePayment();
        else if (has("attendance"))
            switchToPage(AttendancePageIndex);
        else if (has("studio"))
            switchToPage(ReportStudioPageIndex);
        else if (has("backup"))
            switchToPage(BackupPageIndex);
        return;
    }

    const bool backupEnding = payload.endsWith(QLatin1String(".qlabackup"), Qt::CaseInsensitive) ||
                              payload.endsWith(QLatin1String(".qlaclose"), Qt::CaseInsensitive);
    // Only a regular file: a folder, a device or a link to one named like a backup is left alone.
    if (backupEnding && QFileInfo(payload).isFile() && switchToPage(BackupPageIndex))
        pageAt(BackupPageIndex)->runAction(QLatin1String(PageAction::kOpenFile), payload);
}

QWidget *MainWindow::openModalDialog() {
    if (QDialog *dialog = Prompts::openDialog()) return dialog;
    return QApplication::activeModalWidget();
}

void MainWindow::holdActivationUntilClosed(QWidget *dialog) {
    if (heldUntilClosed == dialog) return;
    if (heldUntilClosed) heldUntilClosed->removeEventFilter(this);
    heldUntilClosed = dialog;
    // A dialog of the prompts reports its end through them; one Qt shows by itself is watched
    // for hiding, and either may be deleted while open.
    dialog->installEventFilter(this);
    connect(dialog, &QObject::destroyed, this, &MainWindow::releaseHeldActivation,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void MainWindow::releaseHeldActivation() {
    if (heldActivation.isEmpty()) return;
    // Closing one dialog can uncover another that is still open.
    if (QWidget *dialog = openModalDialog()) {
        holdActivationUntilClosed(dialog);
        return;
    }
    if (heldUntilClosed) {
        heldUntilClosed->removeEventFilter(this);
        disconnect(heldUntilClosed.data(), &QObject::destroyed, this, &MainWindow::releaseHeldActivation);
    }
    heldUntilClosed = nullptr;
    handleExternalActivation(std::exchange(heldActivation, QString()));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    // Queued, so that whoever ran the dialog finishes with its answer first.
    if (watched == heldUntilClosed && event->type() == QEvent::Hide)
        QMetaObject::invokeMethod(this, &MainWindow::releaseHeldActivation, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::openInstitutionalSetupWizard() {
    InstitutionalSetupWizard wizard(this);
    if (Prompts::instance()->exec(&wizard) != QDialog::Accepted) return;
    retranslateUi();
    refreshAllPages();
}

void MainWindow::checkFirstRun() {
    if (DatabaseManager::instance()->getSetting(QStringLiteral("setup_completed"), QStringLiteral("0")) !=
        QLatin1String("1"))
        openInstitutionalSetupWizard();
}

} // namespace quellora
