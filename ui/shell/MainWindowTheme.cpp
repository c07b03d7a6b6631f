// Keeping the window in step with outside changes: the theme, the language and the school's
// data, links and files handed over by the desktop or a second start, and the set-up wizard.

#include "core/accounts/UserStore.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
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

QString translated(const QString &english) {
    return LocalizationManager::instance()->translate(english);
}

} // namespace

void MainWindow::refreshNavigationStyles() {
    // The sheet marks the page's group and entry by their "active" flag; a label does not follow
    // the checked state of the button it sits in by itself.
    for (const NavGroupItem &group : navGroupItems) {
        if (!group.button) continue;
        const bool active = group.button->isChecked();
        for (QWidget *widget : std::initializer_list<QWidget *>{
                 group.button, group.iconLabel, group.titleLabel, group.shortcutBadge, group.chevronLabel})
            setStyleFlag(widget, "active", active);
    }
    for (const NavSubItem &entry : navSubItems) {
        if (!entry.button) continue;
        const bool active = entry.button->isChecked();
        for (QWidget *widget :
             std::initializer_list<QWidget *>{entry.button, entry.bulletLabel, entry.textLabel})
            setStyleFlag(widget, "active", active);
    }
}

void MainWindow::toggleDarkLightMode() {
    darkMode = !darkMode;
    // The application sheet restyles every widget from the theme's tokens; no widget carries
    // colours of its own to patch.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        darkMode ? applyDarkTheme(app) : applyLightTheme(app);
    if (themeButton) {
        themeButton->setText(iconGlyph(darkMode ? 0xF185 : 0xF186));
        themeButton->setToolTip(darkMode ? QStringLiteral("Switch to Light Theme")
                                         : QStringLiteral("Switch to Dark Theme"));
    }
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
    const QString school = shownOrDash(DatabaseManager::instance()->getSetting(
        QStringLiteral("school_name"), QStringLiteral("Your School")));
    if (schoolNameLabel) {
        schoolNameLabel->setText(school);
        schoolNameLabel->setToolTip(school);
    }
    setWindowTitle(school + QStringLiteral(" — Tavori Code Quellora"));
    updateResourceTelemetry();
    if (breadcrumbLabel && pageStack) {
        for (const NavGroupItem &group : navGroupItems) {
            if (group.id != pageStack->currentIndex()) continue;
            breadcrumbLabel->setText(translated(group.title));
            break;
        }
        // The title in another language is of another length: the chips make room for it again.
        fitHeaderChips();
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
    refitHeaderOn(watched, event);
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
    DatabaseManager *dm = DatabaseManager::instance();
    // The set-up is a head's: anyone else works on the school as it stands, and a head finds
    // the wizard again when they sign in.
    if (!AccessPolicy::isPrincipalOrAdmin(dm->currentUser().role)) return;
    // Opened only for a school known not to be set up: a flag that could not be read is no set-up
    // to redo.
    const Fetched<QString> completed = dm->getSetting(QStringLiteral("setup_completed"), QStringLiteral("0"));
    if (completed.ok() && completed.value() != QLatin1String("1")) openInstitutionalSetupWizard();
    // Accounts the program keeps apart though their names read alike are the head's to know of.
    const Fetched<QString> notice = dm->accounts().accountsNoticeAtOpen();
    if (notice.ok() && !notice.value().isEmpty())
        Prompts::instance()->warning(this, QStringLiteral("User Accounts"), notice.value());
}

} // namespace quellora
