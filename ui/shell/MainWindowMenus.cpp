// The menu bar, the tray icon, the signed-in user's view of the shell, the status line and
// the companion-portal dialog.

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "services/portal/SchoolLanServer.h"
#include "services/portal/StaffAccessCode.h"
#include "services/timetable/SmartTimetableEngine.h"
#include "ui/pages/Page.h"
#include "ui/pages/backup/BackupAndPeriodPage.h"
#include "ui/shell/AccountDialogs.h"
#include "ui/shell/LoginDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SideNavigation.h"
#include "ui/shell/SystemTray.h"
#include "ui/widgets/DesktopIntegration.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace quellora {

namespace {

// The rotation of the next-lesson chip runs on for the whole process, across windows.
int g_lessonRotation = 0;

// The same file name serves the search for a copy on the disk and the download address in
// openUserManual, so a renamed manual has to change in both places at once.
const char *const kManualName = "Tavori_Code_Quellora_Official_Documentation.pdf";

// A menu reads "&" as the mark of a shortcut letter: an entry's own "&" is doubled so it is
// shown as written, not dropped with the next letter underlined.
QString entryText(QString shown) {
    // "Reports & Document Center" becomes "Reports && Document Center" and reads as written in the
    // menu. Pass plain text once: a text whose "&" is already doubled, or which carries its own
    // shortcut mark, would show extra ampersands.
    return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// A status-bar line and its tooltip: the bar may have room for only the start of it.
void setStatusText(QLabel *label, const QString &text) {
    // A label that has not been built is skipped, so callers need no check of their own.
    if (!label) return;
    label->setText(text);
    // Callers pad the line with spaces to set it off in the bar; the tooltip drops them.
    label->setToolTip(text.trimmed());
}

// "Name (Role)"; a name that already ends with its role in brackets, as the demonstration's
// "Jane Njeri Karanja (Principal)" does, is not given it twice.
QString nameWithRole(const UserRecord &user) {
    // The brackets are part of what is compared. With the role "Principal", a name ending in
    // "(Principal)" in any letter case is returned as it stands, while "Jane Principal" still
    // becomes "Jane Principal (Principal)".
    const QString role = QStringLiteral("(%1)").arg(user.role.trimmed());
    if (!user.role.trimmed().isEmpty() && user.fullName.trimmed().endsWith(role, Qt::CaseInsensitive))
        return user.fullName;
    // Both values go into one arg call, which fills the places in a single pass, so a "%2" typed
    // in a name is not taken for the role's place.
    return QStringLiteral("%1 (%2)").arg(user.fullName, user.role);
}

} // namespace

bool MainWindow::canEnrol(const QString &role) {
    // The rule itself is AccessPolicy's. applyRolePermissions uses this answer for the header's
    // new-student button, the File menu's enrol entry and the enrol entry of the side menu, so the
    // three agree.
    return AccessPolicy::canEnrol(role);
}

// Words are taken from the left until two letters are found: "Dr. Jane Njeri Karanja (Principal)"
// skips "Dr." and gives "JN". A single usable word gives one letter.
QString MainWindow::avatarInitials(const QString &fullName) {
    QString initials;
    const QStringList words = fullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (word.startsWith(QLatin1String("Dr.")) || word.startsWith(QLatin1Char('('))) continue;
        initials += word.left(1).toUpper();
        if (initials.size() >= 2) break;
    }
    // With no usable word, as for the empty name when nobody is signed in, the avatar still gets
    // two letters.
    return initials.isEmpty() ? QStringLiteral("US") : initials;
}

// The caller owns the rotation and passes it back at the next call. A failed read or an empty list
// returns before the rotation moves, so no teacher's turn is used up while there is nothing to
// show.
QString MainWindow::nextLessonChipText(const Fetched<QList<TeacherLiveStatus>> &read, int &rotation) {
    const QString bell = iconGlyph(0xF0F3);
    if (!read.ok()) return bell + QStringLiteral("  Next: \u2014");
    const QList<TeacherLiveStatus> &statuses = read.value();
    if (statuses.isEmpty()) return bell + QStringLiteral("  No upcoming classes scheduled");
    // The remainder is taken at the time of use, so the list may grow or shrink between calls.
    // With 3 statuses and a rotation of 4 the entry at 1 is shown, and the next call, at 5, shows
    // the entry at 2. The empty list must be ruled out first, or this would divide by zero.
    const TeacherLiveStatus &status = statuses.at(rotation % statuses.size());
    ++rotation;
    return QStringLiteral("%1  Next: %2 · %3 (%4)")
        .arg(bell, status.next_subject, status.name, status.next_slot);
}

// Entries made through addPageAction are recorded in menuActions, and applyRolePermissions later
// shows or hides them by role. Entries added straight to a menu (the portal, the password, Exit,
// the manual, About) are not recorded there, so that pass leaves them alone.
void MainWindow::buildMenuBar() {
    QMenuBar *bar = menuBar();
    // accessPage is the page whose access decides whether the entry is offered; it need not be the
    // page the slot opens. "Backup & Period Closing..." is tied to the settings page and leads to
    // the backup page. The action is returned so that a shortcut or an object name can be chained
    // to the call.
    const auto addPageAction = [this](QMenu *menu, const QString &text, int accessPage, auto slot) {
        QAction *action = menu->addAction(entryText(text));
        connect(action, &QAction::triggered, this, slot);
        menuActions.append({accessPage, action});
        return action;
    };

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    addPageAction(file, QStringLiteral("School Setup & Curricula Wizard..."), SettingsPageIndex,
                  [this] { openInstitutionalSetupWizard(); });
    file->addSeparator();
    // applyRolePermissions finds this entry by StudentsPageIndex together with the word "Enroll"
    // in its text, and then applies the enrolment rule in place of the page's. Rewording it
    // without that word would put it under the students page's rule.
    addPageAction(file, QStringLiteral("Enroll New Student..."), StudentsPageIndex, [this] {
        enrolNewLearner();
    })->setShortcut(QKeySequence::New);
    addPageAction(file, QStringLiteral("Record Fee Payment..."), FinancePageIndex, [this] {
        recordFeePayment();
    })->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    // Not tied to a page's access: the dialog itself decides, by role, whether the Staff Access
    // Code and its button are part of what it shows.
    connect(file->addAction(entryText(QStringLiteral("Phone & Laptop Companion Portal..."))),
            &QAction::triggered, this, &MainWindow::showMobileQrPortalDialog);
    file->addSeparator();
    QAction *changePassword = file->addAction(QStringLiteral("Change Password…"));
    changePassword->setObjectName(QStringLiteral("changePasswordAction"));
    // The entry can be chosen while nobody is signed in, for instance after a restore;
    // changeOwnPassword checks for that itself.
    connect(changePassword, &QAction::triggered, this, [this] { changeOwnPassword(); });
    // Shown with the settings, which are a principal's or administrator's; the operations
    // refuse anybody else whatever reaches them.
    addPageAction(file, QStringLiteral("User Accounts…"), SettingsPageIndex, [this] {
        // The dialog lives on the stack for the length of exec, so nothing may keep a pointer to
        // it afterwards. It runs through Prompts, as the window's other dialogs do, rather than by
        // its own exec.
        UserAccountsDialog accounts(this);
        Prompts::instance()->exec(&accounts);
    })->setObjectName(QStringLiteral("userAccountsAction"));
    file->addSeparator();
    QAction *exit = file->addAction(QStringLiteral("Exit"));
    exit->setShortcut(QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &MainWindow::quitProgram);

    // A menu's title is written with its marks in place and does not go through entryText: the
    // first "&" underlines the R, the doubled one shows as a single "&". entryText would double
    // the shortcut mark as well.
    QMenu *reports = bar->addMenu(QStringLiteral("&Reports && Devices"));
    addPageAction(reports, QStringLiteral("Reports & Document Center"), ReportStudioPageIndex,
                  [this] { switchToPage(ReportStudioPageIndex); });
    addPageAction(reports, QStringLiteral("Student ID Card Designer"), ReportStudioPageIndex,
                  [this] { switchToPage(ReportStudioPageIndex); });
    addPageAction(reports, QStringLiteral("Printers, Scanners & Attendance Devices"), DevicesPageIndex,
                  [this] { switchToPage(DevicesPageIndex); });
    addPageAction(reports, QStringLiteral("Exam Analyzer & Question Papers"), ExamStudioPageIndex,
                  [this] { switchToPage(ExamStudioPageIndex); });
    addPageAction(reports, QStringLiteral("Smart Timetable & Teacher Duties"), TimetablePageIndex,
                  [this] { switchToPage(TimetablePageIndex); });

    QMenu *shortcuts = bar->addMenu(QStringLiteral("&Shortcuts && Backup"));
    addPageAction(shortcuts, QStringLiteral("Install / Repair App Shortcuts..."), SettingsPageIndex,
                  [this] { installAppShortcuts(); });
    addPageAction(shortcuts, QStringLiteral("Backup & Period Closing..."), SettingsPageIndex,
                  [this] { switchToPage(BackupPageIndex); });
    addPageAction(shortcuts, QStringLiteral("Close Term / Academic Year..."), BackupPageIndex,
                  [this] { switchToPage(BackupPageIndex); });

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(entryText(QStringLiteral("Official User & Operations Manual (PDF)"))),
            &QAction::triggered, this, [this] { openUserManual(); });
    help->addSeparator();
    // The same wizard as in the File menu, recorded as a second action under the same access page,
    // so both appear and disappear together.
    addPageAction(help, QStringLiteral("School Setup & Curricula Wizard..."), SettingsPageIndex,
                  [this] { openInstitutionalSetupWizard(); });
    help->addSeparator();
    connect(help->addAction(QStringLiteral("About Tavori Code Quellora")), &QAction::triggered, this,
            [this] { showAboutBox(); });
}

void MainWindow::setupTrayIcon() {
    // Without a tray, trayIcon stays null for the life of the window, and showTrayMessage then
    // does nothing.
    if (!SystemTray::instance()->isAvailable()) return;
    trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/assets/icons/png/quellora-64.png")), this);
    trayIcon->setToolTip(QStringLiteral("Tavori Code Quellora"));
    // QSystemTrayIcon does not take ownership of its context menu, so the menu is made a child of
    // the window, which deletes it.
    auto *menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("Open Tavori Code Quellora")), &QAction::triggered, this,
            &MainWindow::showNormalRaised);
    // Tray entries are not in menuActions and stay on offer whatever the role; the check is made
    // by switchToPage, which refuses a page the role may not open. The window is brought back
    // first, so that the page is seen.
    connect(menu->addAction(QStringLiteral("Reports Center")), &QAction::triggered, this, [this] {
        showNormal();
        switchToPage(ReportStudioPageIndex);
    });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Quit")), &QAction::triggered, this, &MainWindow::quitProgram);
    trayIcon->setContextMenu(menu);
    trayIcon->setVisible(true);
}

// Three steps, since none does the work of the others: showNormal brings back a hidden or
// minimised window, raise puts it above its siblings, and activateWindow asks the desktop for the
// keyboard focus.
void MainWindow::showNormalRaised() {
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::quitProgram() {
    // A window that stays open (a No to the sandbox question) keeps the program running; the
    // quit then ends whatever other windows are open too.
    if (close()) QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // The next start deletes a sandbox's working copy, so quitting is leaving it.
    if (!confirmLeavingSandbox(this)) {
        // An ignored close event makes close() return false, which is how quitProgram learns that
        // the program is to go on running.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Without a tray icon the message is dropped and the caller is not told, so nothing the user has
// to know should depend on it alone.
void MainWindow::showTrayMessage(const QString &title, const QString &body, int ms) {
    if (trayIcon) SystemTray::instance()->showMessage(trayIcon, title, body, ms);
}

// The pages are refreshed before the message appears, so that by the time the change is announced
// the page on screen has been read again.
void MainWindow::onLanActionExecuted(const QString &description) {
    refreshAllPages();
    showTrayMessage(QStringLiteral("Staff Companion Portal Update"), description, 3500);
}

void MainWindow::onPunchProcessed(const BiometricPunchLogRecord &record) {
    // Just the actions whose name begins with "CORRECTED_", in capitals, are announced; other
    // punches return here without a message.
    if (!record.attendance_action.startsWith(QLatin1String("CORRECTED_"))) return;
    showTrayMessage(QStringLiteral("Biometric Attendance Update"),
                    QStringLiteral("%1 (%2): %3").arg(record.mapped_name, record.mapped_code, record.notes),
                    4000);
}

// Brings the shell in line with whoever is the current user: the profile card, the status line,
// the menu bar, the side menu, then the page on screen. Every state is set both ways, shown or
// hidden, so it can be run again after any change of user without undoing the last pass.
void MainWindow::applyRolePermissions() {
    const UserRecord user = DatabaseManager::instance()->currentUser();
    // After a restore that signs nobody in, nobody is shown as signed in, never a head.
    const bool signedIn = !user.username.trimmed().isEmpty();
    const QString nobody = QStringLiteral("Not signed in");
    if (avatarLabel) avatarLabel->setText(avatarInitials(user.fullName));
    if (profileNameLabel)
        profileNameLabel->setText(!signedIn                 ? nobody
                                  : user.fullName.isEmpty() ? user.username
                                                            : user.fullName);
    if (profileRoleLabel) profileRoleLabel->setText(user.role);
    if (brandSubtitleLabel)
        brandSubtitleLabel->setText(!signedIn             ? nobody
                                    : user.role.isEmpty() ? QStringLiteral("Principal / Administrator")
                                                          : user.role);
    // The leading spaces are padding for the bar, which setStatusText leaves out of the tooltip.
    // This line also carries the portal's address, so it shows the address as it stood at the last
    // pass.
    setStatusText(sessionLabel, QStringLiteral("  Signed in: %1  |  Portal: %2")
                                    .arg(signedIn ? nameWithRole(user) : QStringLiteral("nobody"),
                                         SchoolLanServer::instance()->portalUrl()));

    const bool mayEnrol = canEnrol(user.role);
    if (newStudentButton) newStudentButton->setVisible(mayEnrol);

    for (const auto &[page, action] : std::as_const(menuActions)) {
        // The page's access is the general answer. For the enrol entry it is replaced, not
        // narrowed, by canEnrol, because being allowed to see learners and being allowed to add
        // them are separate questions.
        bool visible = canAccessPage(page, user.role);
        if (page == StudentsPageIndex &&
            action->text().contains(QLatin1String("Enroll"), Qt::CaseInsensitive))
            visible = mayEnrol;
        action->setVisible(visible);
        // A hidden action keeps its shortcut alive unless it is disabled too.
        action->setEnabled(visible);
    }

    for (const NavGroupItem &group : navGroupItems) {
        // Groups may be listed without a button; there is then nothing to show or fold, and the
        // rest of the loop relies on the button.
        if (!group.button) continue;
        const bool access = canAccessPage(group.id, user.role);
        group.button->setVisible(access);
        // The narrow sidebar has no room for sub-menus; they stay folded until it widens.
        if (group.subMenu) {
            // All three must hold. A group left checked by the previous user folds when the new
            // role may not open it, and a checked group stays folded while the sidebar is narrow.
            const bool open = access && group.button->isChecked() && !sidebarCollapsed;
            group.subMenu->setVisible(open);
            // The arrow tells whether the group is open, so it turns with the menu.
            if (group.chevronLabel) group.chevronLabel->setText(iconGlyph(open ? 0xF078 : 0xF054));
        }
        // The enrol entry needs both the group's page and the right to enrol; the group's other
        // entries are not touched, as they show and hide with the sub-menu around them.
        for (const NavSubItem &entry : group.subItems)
            if (entry.targetAction == QLatin1String(PageAction::kEnrolLearner) && entry.button)
                entry.button->setVisible(access && mayEnrol);
    }

    refreshSectionHeaders();

    // Until the stack exists the dashboard is taken as the page on screen. The check comes last,
    // once menus and groups match the role, and moves a user off a page their role may not open.
    const int current = pageStack ? pageStack->currentIndex() : int(DashboardPageIndex);
    if (!canAccessPage(current, user.role)) switchToPage(DashboardPageIndex);
}

// A section's title shows when the role can open at least one page under it: with three pages
// listed and one open to the role, it stays. Without this a title would stand over an empty
// stretch of menu.
void MainWindow::refreshSectionHeaders() {
    const QString role = DatabaseManager::instance()->currentUser().role;
    for (const auto &[title, header] : std::as_const(sectionHeaders)) {
        if (!header) continue;
        bool visible = false;
        // Groups are matched to the header by the section's exact text, and several groups may
        // share one section, so the whole table is searched. A header whose text matches no group
        // stays hidden, because visible starts as false; a title has to be changed in both places.
        for (const NavGroup &group : sideNavigationTable())
            if (group.section == title)
                for (int page : group.sectionPages)
                    visible = visible || canAccessPage(page, role);
        // The narrow sidebar is a column of icons: a section's title has no room there.
        header->setVisible(visible && !sidebarCollapsed);
    }
}

void MainWindow::switchSignedInUser() {
    LoginDialog dialog(this, LoginDialog::Purpose::SwitchUser);
    // A cancelled sign-in returns before anything is closed or cleared, so the user at the desk
    // carries on with their windows as they were.
    if (Prompts::instance()->exec(&dialog) != QDialog::Accepted) return;
    const UserRecord user = dialog.signedInUser();
    // Nothing the previous user left open serves the next.
    closeSessionWindows();
    // The order matters from here: the old user's windows are closed first, then the prompts begin
    // a new session, then the new user is adopted, and the dashboard is shown last, for the new
    // role.
    Prompts::beginSession();
    adoptSignedInUser(user);
    // The new user starts on the dashboard; every other page reads for them when shown.
    switchToPage(DashboardPageIndex);
    showTrayMessage(QStringLiteral("Role Switched"),
                    QStringLiteral("Signed in as %1").arg(nameWithRole(user)), 2500);
}

void MainWindow::changeOwnPassword() {
    const UserRecord user = DatabaseManager::instance()->currentUser();
    // A record without a positive id stands for nobody signed in; there is no account whose
    // password could be changed, so the dialog is not opened.
    if (user.id <= 0) {
        Prompts::instance()->information(this, QStringLiteral("Change Password"),
                                         QStringLiteral("Sign in first to change your password."));
        return;
    }
    ChangePasswordDialog dialog(ChangePasswordDialog::Purpose::Own, user.username, this);
    // The dialog carries out the change itself: Accepted means it is done, which is why nothing is
    // saved here. Cancelling ends without a message.
    if (Prompts::instance()->exec(&dialog) != QDialog::Accepted) return;
    Prompts::instance()->information(this, QStringLiteral("Change Password"),
                                     QStringLiteral("Your password has been changed."));
}

// Besides the status line this renews the next-lesson chip and the sandbox signs. Every call that
// reads a non-empty list of lessons moves the chip on by one teacher, so an extra call also skips
// a turn.
void MainWindow::updateResourceTelemetry() {
    const DatabaseManager *db = DatabaseManager::instance();
    const QString school =
        shownOrDash(db->getSetting(QStringLiteral("school_name"), QStringLiteral("Your School")));
    const QString campus =
        shownOrDash(db->getSetting(QStringLiteral("campus_name"), QStringLiteral("Main Campus")));
    // The fallback for the academic year is the calendar year of the program's Clock, not a fixed
    // text as for the other settings.
    const QString year = shownOrDash(
        db->getSetting(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year())));
    const QString term =
        shownOrDash(db->getSetting(QStringLiteral("current_term"), QStringLiteral("Term 1")));
    const UserRecord user = db->currentUser();

    // Two chosen curricula with the short names "CBC" and "IGCSE" give "CBC + IGCSE". One without
    // a short name is left out, so the line has no dangling "+", and with none left it reads
    // "Standard".
    QStringList shortNames;
    for (const CurriculumDefinition &curriculum : CurriculumRegistry::instance()->selectedCurricula())
        if (!curriculum.shortName.isEmpty()) shortNames << curriculum.shortName;
    const QString curricula =
        shortNames.isEmpty() ? QStringLiteral("Standard") : shortNames.join(QStringLiteral(" + "));

    // All six values are filled in one pass, so a "%" and a digit typed in the school's name
    // cannot shift the others. A user without a full name is shown by username.
    setStatusText(telemetryLabel, QStringLiteral("%1 (%2)   •   %3 — %4   •   Curricula: %5   •   %6  ")
                                      .arg(school, campus, year, term, curricula,
                                           user.fullName.isEmpty() ? user.username : user.fullName));

    // The chip's new text first, so that the fit below is of what the header will show.
    if (classesChip)
        classesChip->setText(
            nextLessonChipText(SmartTimetableEngine::instance()->liveTeacherStatuses(), g_lessonRotation));

    showSandboxState();
}

void MainWindow::showSandboxState() {
    const DatabaseManager *db = DatabaseManager::instance();
    const QString primary = db->primaryDatabasePath();
    // A sandbox is open when a primary database is known and the open one is at another path. An
    // empty primary path means no sandbox. fitHeaderChips makes the same test for itself; the two
    // must stay alike, or the header would keep room for a pill that is not shown, or none for one
    // that is.
    const bool sandbox = !primary.isEmpty() && primary != db->databasePath();
    const QString whole = QStringLiteral("Sandbox: %1").arg(db->sandboxLabel());
    if (sandboxStatusLabel) {
        // Short, beside the session line; the sandbox's name is in the header's pill and here
        // in the tooltip.
        const QString notice =
            QStringLiteral("Consultant sandbox open \u2014 your school's own data is untouched");
        sandboxStatusLabel->setText(notice);
        sandboxStatusLabel->setToolTip(notice + QLatin1Char('\n') + whole);
        sandboxStatusLabel->setVisible(sandbox);
    }
    if (sandboxButton) {
        // The pill's text is not set here: fitHeaderChips sets it, perhaps cut in the middle, so
        // the tooltip carries the whole name.
        sandboxButton->setVisible(sandbox);
        sandboxButton->setToolTip(whole);
    }
    fitHeaderChips();
}

void MainWindow::showMobileQrPortalDialog() {
    SchoolLanServer *portal = SchoolLanServer::instance();
    // The dialog is a local of this method, and the handlers below refer to it. That holds because
    // exec does not return until it has closed, and because the connections use the dialog as
    // their context and end with it.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Phone & Tablet Companion Portal"));
    fitWindowToScreen(&dialog, 480, 540, 360, 400);
    // The dialog follows the theme: white in the light one, dark with light inks in the dark one.
    setStyleRole(&dialog, "windowDialog");
    // Read once: the details below are rebuilt with this same value, so their colours stay those
    // of the theme the dialog was opened in.
    const bool dark = isDarkTheme();
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);

    auto *heading = new QLabel(glyphText(0xF3CD, QStringLiteral("Phone & Laptop Companion Portal")), &dialog);
    heading->setTextFormat(Qt::PlainText);
    setStyleInk(heading, "title");
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800;"));
    layout->addWidget(heading);

    auto *intro = new QLabel(
        QStringLiteral(
            "Scan this QR code with your smartphone camera or open the address below on any phone or "
            "laptop connected to the school Wi-Fi. Teachers can view their timetable, take class "
            "roll-call, and record marks from any device."),
        &dialog);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    setStyleInk(intro, "soft");
    intro->setStyleSheet(QStringLiteral("font-size: 11px; line-height: 1.35;"));
    layout->addWidget(intro);

    auto *qr = new QLabel(&dialog);
    qr->setObjectName(QStringLiteral("portalQrLabel"));
    qr->setAlignment(Qt::AlignCenter);
    // A null image is an expected answer, not an error: the label then carries a sentence instead,
    // and the address beneath it still lets a phone connect.
    const QImage image = portal->portalQrImage(180);
    if (image.isNull()) {
        qr->setTextFormat(Qt::PlainText);
        qr->setText(QStringLiteral("QR code not available yet: type the address below."));
        setStyleInk(qr, "muted");
        qr->setStyleSheet(QStringLiteral("font-size: 11px;"));
    } else {
        qr->setPixmap(QPixmap::fromImage(image));
    }
    layout->addWidget(qr);

    // The access code lets a phone act for the school; only its principal or administrators see it.
    const bool head = AccessPolicy::isPrincipalOrAdmin(DatabaseManager::instance()->currentUser().role);
    // Builds the whole text of the details label, so that it can be run at the opening and again
    // after New Code. What is filled in from outside goes through toHtmlEscaped, because the label
    // reads its text as HTML. Theme tokens are expanded before the values are put in, so an "@"
    // within a value is not taken for a token.
    const auto detailsHtml = [portal, dark, head] {
        QString html = expandThemeTokens(QStringLiteral("<div style='text-align:center;font-size:14px;"
                                                        "font-weight:800;color:@portal-address;'>%1</div>"),
                                         dark)
                           .arg(portal->portalUrl().toHtmlEscaped());
        // A code made at another workstation can be read only there: this desk says so rather
        // than show a code the phones no longer take. Read for the account as it stands now, each
        // time: a head demoted or signed out meanwhile is shown why, not the code.
        const DatabaseManager *db = DatabaseManager::instance();
        // For anyone but a head the stored code is not asked for at all; the empty result merely
        // gives the variable a value, and the block below is skipped.
        const Fetched<QString> code = head ? StaffAccessCode(db->database()).shownTo(db->actingUser())
                                           : Fetched<QString>::rows(QString());
        // Three outcomes, tested in this order: a failed read shows its reason, an empty value
        // says the code belongs to another workstation, and anything else is the code itself. The
        // value may be looked at only once ok() has held.
        if (head)
            html +=
                expandThemeTokens(
                    QStringLiteral("<div style='text-align:center;margin-top:8px;padding:8px;background:"
                                   "@portal-code;border:1px solid @portal-code-edge;border-radius:8px;"
                                   "font-size:13px;color:@portal-code-ink;'>%1</div>"),
                    dark)
                    .arg(!code.ok() ? code.why().toHtmlEscaped()
                         : code.value().isEmpty()
                             ? QStringLiteral("The Staff Access Code was made at another workstation and is "
                                              "shown there. New Code makes one that is shown here.")
                             : QStringLiteral("Staff Access Code: <b style='font-size:16px;letter-spacing:"
                                              "2px;'>%1</b>")
                                   .arg(code.value().toHtmlEscaped()));
        html += expandThemeTokens(
            QStringLiteral("<div style='text-align:center;font-size:11px;color:@muted;"
                           "margin-top:6px;'>Sign in with your Quellora username and "
                           "password, then enter the Staff Access Code if requested.</div>"),
            dark);
        return html;
    };
    auto *details = new QLabel(detailsHtml(), &dialog);
    details->setObjectName(QStringLiteral("portalDetailsLabel"));
    details->setTextFormat(Qt::RichText);
    details->setWordWrap(true);
    // Lets the user select and copy the address or the code instead of retyping it.
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(details);

    if (head) {
        // A code that got out is a head's key for good unless it can be replaced.
        auto *newCode = new QPushButton(QStringLiteral("New Code"), &dialog);
        newCode->setObjectName(QStringLiteral("newAccessCodeButton"));
        // The handler holds its own copy of detailsHtml and points to the label, which the dialog
        // owns.
        connect(newCode, &QPushButton::clicked, &dialog, [&dialog, details, portal, detailsHtml] {
            if (!Prompts::instance()->question(
                    &dialog, QStringLiteral("New Code"),
                    QStringLiteral("Replace the Staff Access Code with a new one? Every phone or laptop "
                                   "signed in with the current code is signed out and needs the new one.")))
                return;
            QString error;
            // On failure the reason is shown and the label is left as it was, since no new code
            // was made to show.
            if (!portal->replacePairingToken(&error)) {
                Prompts::instance()->warning(&dialog, QStringLiteral("New Code"), error);
                return;
            }
            // The code is read again by detailsHtml, not passed on from the replacement, so the
            // label shows what this account may see at this moment.
            details->setText(detailsHtml());
        });
        layout->addWidget(newCode, 0, Qt::AlignHCenter);
    }

    auto *done = new QPushButton(QStringLiteral("Done"), &dialog);
    setStyleRole(done, "paperAction");
    connect(done, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(done);
    Prompts::instance()->exec(&dialog);
}

void MainWindow::showAboutBox() {
    // The text is HTML and is passed as rich text, hence "&amp;" for an ampersand.
    // QUELLORA_WEB_DOMAIN is joined to the neighbouring literals when compiling, so it must be
    // defined as a quoted string.
    Prompts::instance()->information(
        this, QStringLiteral("About Tavori Code Quellora"),
        QStringLiteral(
            "<h3>Tavori Code Quellora</h3><p>Complete Multi-Curriculum School Management System supporting "
            "Kenyan CBC (2-6-3-3-3), British Cambridge / IGCSE, International Baccalaureate (IB), 8-4-4, and "
            "American K-12.</p><ul><li><b>Multi-Curriculum Reports:</b> Report Cards, Class Broadsheets "
            "&amp; "
            "Leaving Certificates</li><li><b>Student &amp; Staff ID Cards:</b> Printable Photo ID Cards with "
            "Verification Barcodes</li><li><b>Timetable &amp; Duty Roster:</b> Automated Timetable "
            "Generation "
            "&amp; Teacher Relief Allocation</li><li><b>Finance &amp; Fee Collection:</b> Student Fee "
            "Accounts "
            "&amp; Receipt Printing</li><li><b>Attendance:</b> Classroom Roll-Call, Gate Passes &amp; "
            "Companion "
            "Mobile Sync</li></ul><hr/><p><b>Developed &amp; Supported by Tavori Code Solutions</b><br/>"
            "<i>School records that stay in the school.</i><br/><a href='https://" QUELLORA_WEB_DOMAIN "'>"
            "https://" QUELLORA_WEB_DOMAIN "</a><br/>Nairobi, Kenya</p>"),
        Qt::RichText);
}

void MainWindow::openUserManual() {
    const QString folder = QCoreApplication::applicationDirPath();
    const QString name = QString::fromLatin1(kManualName);
    // The download address is the fallback; a copy found on the disk replaces it, so an installed
    // manual opens without a connection.
    QUrl manual(QStringLiteral("https://" QUELLORA_WEB_DOMAIN "/downloads/") + name);
    // The places are relative to the program's folder and tried in order, the first file found
    // winning. For a program in /opt/quellora/bin the last one is
    // /opt/quellora/share/doc/quellora-desktop/.
    for (const char *relative : {"/", "/../docs/", "/../../docs/", "/../share/doc/quellora-desktop/"}) {
        const QFileInfo candidate(folder + QLatin1String(relative) + name);
        if (candidate.isFile()) {
            manual = QUrl::fromLocalFile(candidate.absoluteFilePath());
            break;
        }
    }
    // True means the desktop accepted the request, not that a reader has shown the manual.
    if (QDesktopServices::openUrl(manual)) return;
    // Without a PDF reader or a browser the desktop opens nothing, and the menu entry would
    // seem dead; the user is told where the manual is instead.
    Prompts::instance()->warning(
        this, QStringLiteral("User Manual"),
        QStringLiteral("The user manual could not be opened on this computer.\n\nOpen it with a PDF "
                       "reader or a web browser:\n%1")
            .arg(manual.isLocalFile() ? QDir::toNativeSeparators(manual.toLocalFile()) : manual.toString()));
}

void MainWindow::installAppShortcuts() {
    QString message;
    // The result is not tested here: whatever text the call leaves in message is what the user is
    // told.
    registerDesktopIntegration(&message);
    // A settings page not built yet shows the new state when it is.
    if (Page *settings = builtPageAt(SettingsPageIndex)) settings->refreshPage();
    // Shown after the settings page has been refreshed, so that the page behind the prompt already
    // has the new state.
    Prompts::instance()->information(this, QStringLiteral("App Shortcuts"), message);
}

} // namespace quellora
