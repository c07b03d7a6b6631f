#pragma once

#include "core/database/Fetched.h"
#include "core/devices/DeviceRecords.h"

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

class QAction;
class QBoxLayout;
class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTabWidget;

namespace quellora {

class Page;
struct TeacherLiveStatus;
struct UserRecord;

// One built sub-entry of the side menu.
struct NavSubItem {
    int parentId = 0;
    int pageIndex = 0;
    int tabIndex = -1;
    QString targetAction;
    QPushButton *button = nullptr;
    QLabel *bulletLabel = nullptr;
    QLabel *textLabel = nullptr;
    QString groupTitle;
    QString subTitle;
};

// One built group of the side menu; its id is the page it stands for.
struct NavGroupItem {
    int id = 0;
    QPushButton *button = nullptr;
    QLabel *iconLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *shortcutBadge = nullptr;
    QLabel *chevronLabel = nullptr;
    QWidget *subMenu = nullptr;
    QString title;
    QList<NavSubItem> subItems;
};

// The program's one window: the sidebar with its menu, the header, the stack of every page of
// the page table (all built at start-up), the menu bar, the tray icon and the status line.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The page at an index of the stack, built when first asked for; nullptr when there is none.
    Page *pageAt(int index);
    explicit MainWindow(QWidget *parent = nullptr);

    // Whether a role may open a page: module switches first, then the role's group.
    static bool canAccessPage(int pageIndex, const QString &role);
    // Principals, administrators, secretaries and clerks enrol learners.
    static bool canEnrol(const QString &role);
    // Up to two initials of a name, skipping titles such as "Dr." and bracketed words.
    static QString avatarInitials(const QString &fullName);
    // The next-lesson chip's text; takes the next status in turn and advances the rotation.
    // Lessons that could not be read show no next lesson, never "No upcoming classes".
    static QString nextLessonChipText(const Fetched<QList<TeacherLiveStatus>> &statuses, int &rotation);

    // After a change to the school's data: the page on screen reads now, the others when next
    // shown.
    void refreshAllPages();

    void setSidebarCollapsed(bool collapsed, bool byUser);
    void applyResponsiveLayout();
    bool isSidebarCollapsed() const { return sidebarCollapsed; }
    bool isDarkMode() const { return darkMode; }

    const QList<NavGroupItem> &navigationGroups() const { return navGroupItems; }
    const QList<NavSubItem> &navigationEntries() const { return navSubItems; }
    const QList<QPair<QString, QLabel *>> &sectionHeaderLabels() const { return sectionHeaders; }
    const QList<QPair<int, QAction *>> &pageMenuActions() const { return menuActions; }
    QSystemTrayIcon *systemTrayIcon() const { return trayIcon; }

public slots:
    // Shows a page when the signed-in role may open it; true when it is now shown.
    bool switchToPage(int index);
    void openFinanceTab(int tabIndex);
    void openWelfareTab(int tabIndex);
    void switchToSubMenu(int parentId, int pageIndex, int tabIndex = -1,
                         const QString &targetAction = QString());
    void toggleParentMenu(int parentId);
    // Raises the window for a second start, then opens what a link or file names; while a modal
    // dialog is open, only the latest link or file is kept and opened once it has closed.
    void handleExternalActivation(const QString &payload);
    void openInstitutionalSetupWizard();
    void retranslateUi();
    void toggleDarkLightMode();

signals:
    // After a page's refresh operation ran, with its index.
    void pageRefreshed(int pageIndex);

protected:
    // Every way out (the window's close, File > Exit, Ctrl+Q, the tray's Quit) comes here, so
    // quitting from a consultant sandbox asks the sandbox's leave question first.
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void updateResourceTelemetry();
    // The header's sandbox pill and the status bar's line follow the open database; the header
    // is then fitted again (fitHeaderChips).
    void showSandboxState();
    void showMobileQrPortalDialog();

private:
    // The header's fit (ui/shell/MainWindowHeader.cpp): the chips beside the page's title give
    // way, in turn, to the title whole and, in a sandbox, to the pill's whole name, which is cut
    // in the middle only when the header has no more room.
    void fitHeaderChips();
    // What the header's fit of its chips depends on: the header's width and the width each of
    // its items asks for, the page's title whole.
    QList<int> headerFitInputs() const;
    // Fits the header again when an event on it changed what the fit reads.
    void refitHeaderOn(const QObject *watched, const QEvent *event);
    void buildSidebar(QWidget *central);
    void buildNavigationMenu(QWidget *container);
    void buildHeader(QWidget *content);
    void buildPages();
    void buildMenuBar();
    void setupTrayIcon();
    void showTrayMessage(const QString &title, const QString &body, int ms);
    void applyRolePermissions();
    void refreshSectionHeaders();
    void switchSignedInUser();
    // Makes the user the signed-in one (nobody for an empty record): every page drops what it
    // read for the one before, and the window offers what the new role may open.
    void adoptSignedInUser(const UserRecord &user);
    // After a restore: the signed-in user stays only when the restored school holds their
    // account, active and with the same role; otherwise nobody is signed in until someone signs
    // in to the restored school, and a cancelled sign-in ends the program as at start-up.
    void confirmSignedInUserAfterRestore();
    // The desk's account was found disabled, removed or given another role at another desk: the
    // desk is signed out and the sign-in window says why.
    void signOutChangedAccount();
    // The desk's idle check: signs the desk out when its account was changed at another desk.
    void checkDeskSession();
    // Shows a page as switchToPage does, without asking the desk's session first (the way out of
    // a session that ended).
    bool showPage(int index);
    // Nobody is signed in until someone signs in again (why, when given, shown in the sign-in
    // window); a cancelled sign-in ends the program as at start-up. Every window the ended
    // session opened closes first, unsaved, and the sign-in window opens once each has returned
    // to whatever opened it.
    void signOutAndSignInAgain(const QString &why);
    // The one way every window of an ended session goes (a sign-out, a switch of user): its
    // prompts and dialogs close unanswered, and any other window of the program but this one.
    // True when a form still open had been typed into.
    bool closeSessionWindows();
    // The sign-in window of a sign-out, once nothing of the ended session is still running.
    void openPendingSignIn();
    void changeOwnPassword();
    void refreshNavigationStyles();
    // Builds the page at an index in place of its stand-in, with its connections.
    void buildPage(int index);
    // The page at an index if it has been built; nullptr otherwise.
    Page *builtPageAt(int index) const;
    void refreshPage(int index);
    void markPagesStaleExcept(int shown);
    void selectPageTab(int pageIndex, int tabIndex);
    // Shows a page, tab and action as switchToSubMenu does and lights the sub-entry at a
    // position of navSubItems (-1: the entry the page answers to).
    void openSubEntry(int parentId, int pageIndex, int tabIndex, const QString &targetAction, int position);
    // The position in navSubItems of the one entry a page answers to: the entry of the tab on
    // screen, else the first that leads to the page as a whole; -1 when none does.
    int entryForPage(int pageIndex) const;
    // Lights the entry at a position alone and names it in the breadcrumb; -1 lights none and
    // names the page's group alone.
    void markSubEntry(int position, int pageIndex);
    // The tab widget a page's side-menu entries select; nullptr for a page without tabs.
    static QTabWidget *menuTabsOf(Page *page);
    void enrolNewLearner();
    void recordFeePayment();
    void showAboutBox();
    void openUserManual();
    void installAppShortcuts();
    void showNormalRaised();
    // Quits through the window's own close, so the question is asked once whichever way.
    void quitProgram();
    void onPunchProcessed(const quellora::BiometricPunchLogRecord &record);
    void onLanActionExecuted(const QString &description);
    void checkFirstRun();
    // The modal dialog the user is in, run through the prompts or shown by Qt; nullptr when none.
    static QWidget *openModalDialog();
    void holdActivationUntilClosed(QWidget *dialog);
    void releaseHeldActivation();

    QList<NavSubItem> navSubItems;
    QList<NavGroupItem> navGroupItems;
    QStackedWidget *pageStack = nullptr;
    QButtonGroup *navButtonGroup = nullptr;
    // Every page of the page table, by page index; nullptr until it is first needed.
    QList<Page *> pages;
    QFrame *sidebarFrame = nullptr;
    QWidget *brandTextBlock = nullptr;
    QBoxLayout *profileCardLayout = nullptr;
    QBoxLayout *profileActionsLayout = nullptr;
    QWidget *profileTextBlock = nullptr;
    QPushButton *collapseButton = nullptr;
    QPushButton *sandboxButton = nullptr;
    // The status bar's line while a consultant sandbox is open, whatever page is shown.
    QLabel *sandboxStatusLabel = nullptr;
    bool sidebarCollapsed = false;
    bool sidebarUserToggled = false;
    QLabel *schoolNameLabel = nullptr;
    QLabel *brandSubtitleLabel = nullptr;
    QLabel *breadcrumbLabel = nullptr;
    QLabel *classesChip = nullptr;
    QLabel *saveStatusChip = nullptr;
    QLabel *offlineChip = nullptr;
    // The header's fit inputs when its chips were last fitted (see fitHeaderChips).
    QList<int> headerFittedFor;
    QPushButton *phoneSyncButton = nullptr;
    QPushButton *newStudentButton = nullptr;
    QLabel *telemetryLabel = nullptr;
    QLabel *sessionLabel = nullptr;
    QFrame *profileCard = nullptr;
    QLabel *avatarLabel = nullptr;
    QLabel *profileNameLabel = nullptr;
    QLabel *profileRoleLabel = nullptr;
    QPushButton *themeButton = nullptr;
    QList<QPair<QString, QLabel *>> sectionHeaders;
    QList<QPair<int, QAction *>> menuActions;
    QSystemTrayIcon *trayIcon = nullptr;
    // A child of the window, so that tests counting statements can hold it.
    QTimer telemetryTimer{this};
    // Asks, every few seconds, whether the desk's account still stands as it signed in, so an
    // idle desk is signed out too (checkDeskSession).
    QTimer deskSessionTimer{this};
    bool darkMode = false;
    // The latest link or file handed over while a modal dialog was open, and that dialog.
    QString heldActivation;
    QPointer<QWidget> heldUntilClosed;
    // The sign-in a sign-out waits to open: why the desk was signed out, and whether what was
    // typed in a form was lost with it.
    struct PendingSignIn {
        QString why;
        bool typedLost = false;
    };
    std::optional<PendingSignIn> pendingSignIn;
};

} // namespace quellora
