// The main window as it is built, and how it follows outside changes: the signed-in user,
// the theme, the language, currency and curriculum, restored data and the first-run check.

#include "MainWindowTestBase.h"
#include "SignInFixture.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/AcademicFixture.h"
#include "core/database/SqliteHandle.h"
#include "core/staff/StaffRecords.h"
#include "services/portal/SchoolLanServer.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"
#include "ui/pages/Page.h"
#include "ui/pages/backup/BackupAndPeriodPage.h"
#include "ui/pages/settings/SettingsPage.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/StyleKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace quellora;
using namespace quellora::test;

namespace {

QList<int> refreshedPages(const QSignalSpy &spy) {
    QList<int> pages;
    for (const QList<QVariant> &call : spy)
        pages << call.at(0).toInt();
    return pages;
}

// The pages that will read when next shown.
QList<int> stalePages(const MainWindow &window) {
    QList<int> pages;
    const auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
    // A page not built yet stands in the stack as a plain widget and reads when it is shown.
    for (int index = 0; index < stack->count(); ++index)
        if (const auto *page = qobject_cast<Page *>(stack->widget(index)); !page || page->isStale())
            pages << index;
    return pages;
}

// Every page but the one on screen.
QList<int> allPagesBut(int shown) {
    QList<int> pages;
    for (int page = 0; page < 17; ++page)
        if (page != shown) pages << page;
    return pages;
}

// A school of the sign-in tests, its set-up finished, with a teacher login to switch to: the
// login's id, else 0.
int prepareTeacherLogin(const SignInFixture &signIn) {
    if (!signIn.ok() ||
        !DatabaseManager::instance()->setSetting(QStringLiteral("setup_completed"), QStringLiteral("1")))
        return 0;
    return signIn.createTeacherLogin();
}

// Signs that teacher in on the sign-in window the switch-user button opens.
int signInTheTeacher(QDialog *dialog) {
    dialog->findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(SignInFixture::kUsername);
    dialog->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(SignInFixture::kPassword);
    dialog->findChild<QPushButton *>(QStringLiteral("signInButton"))->click();
    return dialog->result();
}

// The account of the desk's user of MainWindowFixture::signIn ("wkamau") in the open school, with
// a role and its state; its password, which nothing typed matches, is no concern.
bool addDeskAccount(const QSqlDatabase &db, const QString &role, bool active,
                    const QString &username = QStringLiteral("wkamau")) {
    return exec(db, QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                   "password_hash, active, failed_attempts, locked_until, created_at) "
                                   "VALUES ('%1', 'Wanjiru Kamau', '%2', 'pbkdf2_v1', 'no-password-matches', "
                                   "%3, 0, '', '2026-01-01T08:00:00')")
                        .arg(username, role)
                        .arg(active ? 1 : 0));
}

// Every hand-set style sheet of the window, by widget, so two states can be compared whole.
QMap<QString, QString> styleSheetsOf(const MainWindow &window) {
    QMap<QString, QString> sheets;
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    for (int i = 0; i < widgets.size(); ++i)
        sheets.insert(
            QStringLiteral("%1#%2:%3")
                .arg(i)
                .arg(widgets[i]->objectName(), QString::fromLatin1(widgets[i]->metaObject()->className())),
            widgets[i]->styleSheet());
    return sheets;
}

} // namespace

class MainWindowTest : public MainWindowTestBase {
    Q_OBJECT

protected:
    void afterFixtureGone() override {
        LocalizationManager::instance()->setLanguage(QStringLiteral("en"));
        applyLightTheme(qApp);
    }

private slots:
    void titleAndSize_data() {
        QTest::addColumn<QString>("schoolName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named") << QStringLiteral("Mwangaza Academy") << QStringLiteral("Mwangaza Academy");
        QTest::newRow("no name set") << QString() << QStringLiteral("Your School");
    }

    // A school name longer than the side card ends in "…" there, in both themes, and shows
    // whole in the card's tooltip: a name cut mid-word reads as another school.
    void aLongSchoolNameEndsInAnEllipsisOnTheCard_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void aLongSchoolNameEndsInAnEllipsisOnTheCard() {
        QFETCH(bool, dark);
        const QString school =
            QStringLiteral("Viruvuvi Radad Ezeveve Mixed Day and Boarding Secondary School");
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("school_name"), school));
        MainWindow window;
        window.resize(1366, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (dark) window.toggleDarkLightMode();
        QApplication::processEvents();
        auto *card = window.findChild<QLabel *>(QStringLiteral("schoolNameLabel"));
        QVERIFY(card);
        QCOMPARE(card->text(), school);
        QCOMPARE(card->toolTip(), school);
        QVERIFY(card->fontMetrics().horizontalAdvance(school) > card->contentsRect().width());
        // Drawn by a label that ends a text too long for it in "…".
        QVERIFY(qobject_cast<ElidedLabel *>(card));
        if (dark) window.toggleDarkLightMode();
    }

    void titleAndSize() {
        QFETCH(QString, schoolName);
        QFETCH(QString, shown);
        if (!schoolName.isNull())
            QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("school_name"), schoolName));
        MainWindow window;
        QCOMPARE(window.windowTitle(), shown + QStringLiteral(" — Tavori Code Quellora"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("schoolNameLabel"))->text(), shown);
        const WindowFit fit = fitWindowToArea(window.screen()->availableGeometry(), 1380, 860, 800, 500);
        QCOMPARE(window.size(), fit.size);
        QCOMPARE(window.minimumSize(), fit.minimum);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("sessionLabel"))->text(),
                 QStringLiteral("  Signed in: nobody  |  Portal: ") +
                     SchoolLanServer::instance()->portalUrl());
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("brandSubtitleLabel"))->text(),
                 QStringLiteral("Not signed in"));
    }

    // Page 0 shown, the first group open with its first entry, every other group closed,
    // the seventeen pages in index order and button ids that are page indexes.
    void stateAfterConstruction() {
        MainWindowFixture::signIn(QStringLiteral("Teacher"));
        MainWindow window;
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        QCOMPARE(stack->count(), 17);
        QCOMPARE(stack->currentIndex(), 0);
        const char *classes[] = {"DashboardPage",
                                 "StudentsPage",
                                 "AssessmentsPage",
                                 "FinancePage",
                                 "ReportStudioPage",
                                 "AttendancePage",
                                 "StaffPage",
                                 "TimetablePage",
                                 "LibraryPage",
                                 "HardwareBiometricsPage",
                                 "SettingsPage",
                                 "ExamStudioPage",
                                 "FacultyTelemetryPage",
                                 "AcademicDiagnosticsPage",
                                 "AuditTrailPage",
                                 "BackupAndPeriodPage",
                                 "CampusWelfarePage"};
        // The window opens with the dashboard alone built; every other page is built in its
        // place in the stack when first asked for.
        for (int page = 1; page < 17; ++page)
            QVERIFY(!qobject_cast<Page *>(stack->widget(page)));
        for (int page = 0; page < 17; ++page) {
            Page *built = window.pageAt(page);
            QCOMPARE(QString::fromLatin1(built->metaObject()->className()),
                     QStringLiteral("quellora::") + QLatin1String(classes[page]));
            QCOMPARE(stack->widget(page), built);
            QCOMPARE(window.pageAt(page), built);
        }
        QCOMPARE(stack->count(), 17);
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("breadcrumbLabel"))->text(),
                 QStringLiteral("Overview"));

        const QList<NavGroupItem> &groups = window.navigationGroups();
        QCOMPARE(groups.size(), 14);
        QList<int> ids;
        for (const NavGroupItem &group : groups) {
            ids << group.id;
            QCOMPARE(group.button->isChecked(), group.id == 0);
            QCOMPARE(group.subMenu->isVisibleTo(&window), group.id == 0);
            QCOMPARE(group.chevronLabel->text(), iconGlyph(group.id == 0 ? 0xF078 : 0xF054));
            QCOMPARE(window.findChild<QButtonGroup *>()->id(group.button), group.id);
        }
        QCOMPARE(ids, (QList<int>{0, 1, 2, 3, 5, 6, 7, 8, 16, 4, 11, 9, 10, 15}));
        for (const NavSubItem &entry : window.navigationEntries())
            QCOMPARE(entry.button->isChecked(), entry.subTitle == QLatin1String("School Overview"));
        QStringList badges;
        for (const NavGroupItem &group : groups)
            if (group.shortcutBadge) badges << group.title + u'=' + group.shortcutBadge->text();
        QCOMPARE(badges,
                 (QStringList{QStringLiteral("Overview=F1"), QStringLiteral("Students=F2"),
                              QStringLiteral("Boarding & Welfare=F9"), QStringLiteral("Reports Center=F7"),
                              QStringLiteral("Backup & Period Closing=F8")}));
        QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("sandboxButton"))->isVisibleTo(&window));
    }

    void activationShowsTheWindow_data() {
        QTest::addColumn<QString>("payload");
        QTest::newRow("activate") << QStringLiteral("ACTIVATE");
        QTest::newRow("empty") << QString();
        QTest::newRow("link") << QStringLiteral("quellora://");
    }

    void activationShowsTheWindow() {
        QFETCH(QString, payload);
        MainWindow window;
        window.showMinimized();
        window.handleExternalActivation(payload);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void switchingUserCopiesTheSignedInUser() {
        m_fixture.reset();
        SignInFixture signIn;
        const int id = prepareTeacherLogin(signIn);
        QVERIFY(id > 0);
        ScriptedPrompts prompts;
        RecordingTray tray(true);

        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        QVERIFY(window.switchToPage(10));
        auto *session = window.findChild<QLabel *>(QStringLiteral("sessionLabel"));
        auto *switchUser = window.findChild<QPushButton *>(QStringLiteral("switchUserButton"));
        QCOMPARE(switchUser->toolTip(), QStringLiteral("Switch Signed-In User"));
        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);

        // Rejected: nothing changes.
        switchUser->click();
        QCOMPARE(prompts.dialogTitles, QStringList{QStringLiteral("Sign In")});
        QCOMPARE(DatabaseManager::instance()->currentUser().role, QStringLiteral("Principal"));
        QCOMPARE(window.findChild<QStackedWidget *>(QStringLiteral("pageStack"))->currentIndex(), 10);
        QVERIFY(refreshed.isEmpty());

        prompts.onDialog = signInTheTeacher;
        switchUser->click();
        QCOMPARE(DatabaseManager::instance()->currentUser().id, id);
        QCOMPARE(session->text(), QStringLiteral("  Signed in: Amina Otieno (Teacher)  |  Portal: ") +
                                      SchoolLanServer::instance()->portalUrl());
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("avatarLabel"))->text(), QStringLiteral("AO"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("brandSubtitleLabel"))->text(),
                 QStringLiteral("Teacher"));
        // The settings page is closed to a teacher, so the dashboard comes first; then the
        // dashboard as the page shown, every other page reading for the new user when shown.
        QCOMPARE(refreshedPages(refreshed), (QList<int>{0, 0}));
        QCOMPARE(stalePages(window), allPagesBut(0));
        QCOMPARE(window.findChild<QStackedWidget *>(QStringLiteral("pageStack"))->currentIndex(), 0);
        QCOMPARE(tray.messages.size(), 1);
        QCOMPARE(tray.messages[0].title, QStringLiteral("Role Switched"));
        QCOMPARE(tray.messages[0].body, QStringLiteral("Signed in as Amina Otieno (Teacher)"));
        QCOMPARE(tray.messages[0].ms, 2500);
    }

    // After another user signs in, every group's arrow points down exactly when its entries show:
    // the staff group the principal had open is closed to a teacher, and the overview, shown again,
    // keeps its entries folded.
    void switchingUserTurnsTheArrowsWithTheGroups() {
        m_fixture.reset();
        SignInFixture signIn;
        QVERIFY(prepareTeacherLogin(signIn) > 0);
        ScriptedPrompts prompts;
        prompts.onDialog = signInTheTeacher;
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        window.resize(1366, 850);
        for (const NavGroupItem &group : window.navigationGroups())
            if (group.id == 6) group.button->click();
        window.findChild<QPushButton *>(QStringLiteral("switchUserButton"))->click();
        QCOMPARE(DatabaseManager::instance()->currentUser().role, QStringLiteral("Teacher"));
        int open = 0;
        for (const NavGroupItem &group : window.navigationGroups()) {
            if (!group.chevronLabel || !group.subMenu) continue;
            const bool shown = group.subMenu->isVisibleTo(&window);
            open += shown;
            QVERIFY2(group.chevronLabel->text() == iconGlyph(shown ? 0xF078 : 0xF054),
                     qPrintable(group.title));
        }
        QCOMPARE(open, 0);
    }

    // The narrow sidebar is a column of icons: a new user's view of it opens no sub-menu.
    void switchingUserInTheNarrowSidebarOpensNoSubMenu() {
        m_fixture.reset();
        SignInFixture signIn;
        QVERIFY(prepareTeacherLogin(signIn) > 0);
        ScriptedPrompts prompts;
        prompts.onDialog = signInTheTeacher;

        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(1000, 800);
        QTRY_VERIFY(window.isSidebarCollapsed());
        window.findChild<QPushButton *>(QStringLiteral("switchUserButton"))->click();
        QCOMPARE(DatabaseManager::instance()->currentUser().username, SignInFixture::kUsername);
        for (const NavGroupItem &group : window.navigationGroups())
            QVERIFY2(!group.subMenu->isVisible(), qPrintable(group.title));

        // Widened again, the sidebar opens no sub-menu by itself either.
        window.resize(1300, 800);
        QTRY_VERIFY(!window.isSidebarCollapsed());
        for (const NavGroupItem &group : window.navigationGroups())
            QVERIFY2(!group.subMenu->isVisible(), qPrintable(group.title));
    }

    // After a change to the school's data only the page on screen reads; each other page reads
    // when it is next shown, once.
    void dataChangeReadsOnlyThePageOnScreen() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        for (int n = 1; n <= 30; ++n)
            addLearner(QStringLiteral("ADM-%1").arg(n, 3, 10, QLatin1Char('0')),
                       QStringLiteral("Learner %1").arg(n), QStringLiteral("Grade 7 (JSS)"),
                       QStringLiteral("East"));
        MainWindow window;
        QElapsedTimer sinceBuilt;
        sinceBuilt.start();
        window.resize(1366, 850);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window's own start-up check (has the school been set up?) reads a setting 350 ms
        // after it is built; it must not fall among the reads counted below.
        QTest::qWait(int(qMax<qint64>(0, 450 - sinceBuilt.elapsed())));
        QVERIFY(window.switchToPage(StudentsPageIndex));
        // The window's own reads (its first-run check, the status line's figures) would be
        // counted with the pages'.
        QTest::qWait(500);
        window.findChild<QTimer *>(QStringLiteral("telemetryTimer"))->stop();
        window.findChild<QTimer *>(QStringLiteral("deskSessionTimer"))->stop();
        QApplication::processEvents();
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        auto *students = qobject_cast<Page *>(stack->widget(StudentsPageIndex));

        int onScreen = 0;
        {
            const SqliteStatementCounter counter(m_fixture->db());
            students->refreshNow();
            onScreen = counter.statements();
        }
        QVERIFY(onScreen > 0);

        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);
        {
            const SqliteStatementCounter counter(m_fixture->db());
            window.refreshAllPages();
            QApplication::processEvents();
            QCOMPARE(counter.statements(), onScreen);
        }
        QCOMPARE(refreshedPages(refreshed), QList<int>{StudentsPageIndex});
        QCOMPARE(stalePages(window), allPagesBut(StudentsPageIndex));

        // Shown again, a stale page reads once, whether the window reads it or its show does.
        for (int page : {int(LibraryPageIndex), int(WelfarePageIndex), int(AssessmentsPageIndex)}) {
            const SqliteStatementCounter counter(m_fixture->db());
            QVERIFY(window.switchToPage(page));
            const int switched = counter.statements();
            QApplication::processEvents();
            QVERIFY2(switched > 0, qPrintable(QString::number(page)));
            QCOMPARE(counter.statements(), switched);
            QVERIFY(!qobject_cast<Page *>(stack->widget(page))->isStale());
        }
    }

    // A restore from the settings page replaces the school beneath every page: the page on
    // screen reads again at once and every other one when next shown. Its backup button opens
    // the backup and period page.
    void settingsRestoreRefreshesEveryPage() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        QVERIFY(addDeskAccount(DatabaseManager::instance()->database(), QStringLiteral("Principal"), true));
        const QString backup = m_fixture->folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(DatabaseManager::instance()->createEncryptedBackup(backup, QString()));
        MainWindow window;
        window.resize(1366, 850);
        // On screen: the page shown reads again after the restore, the others when next shown.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.switchToPage(SettingsPageIndex));
        QApplication::processEvents();
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        auto *settings = qobject_cast<SettingsPage *>(stack->widget(SettingsPageIndex));
        QVERIFY(settings);

        m_fixture->prompts.fileNames.enqueue(backup);
        m_fixture->prompts.answers.enqueue(true);
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            return qobject_cast<QInputDialog *>(dialog) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);
        settings->onRestoreBackup();
        QApplication::processEvents();
        QCOMPARE(m_fixture->prompts.messages.last().title, QStringLiteral("Restore Complete"));
        QVERIFY(refreshedPages(refreshed).contains(SettingsPageIndex));
        QTRY_COMPARE(stalePages(window), allPagesBut(SettingsPageIndex));

        for (QPushButton *button : settings->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Open Backup && Period Closing...")) button->click();
        QCOMPARE(stack->currentIndex(), int(BackupPageIndex));
    }

    // The backup page replaces or changes the school beneath every page: after its restore the
    // page on screen reads again and every other one when next shown. A period-closing package
    // handed to the window from outside is shown first, and "No" applies nothing.
    void backupPageChangesReachEveryPage() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(addDeskAccount(dbm->database(), QStringLiteral("Principal"), true));
        QVERIFY(dbm->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 1")));
        const QString backup = m_fixture->folder() + QStringLiteral("/school.qlabackup");
        QVERIFY(dbm->createEncryptedBackup(backup, QString()));
        QVERIFY(dbm->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 3")));
        MainWindow window;
        window.resize(1366, 850);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.switchToPage(BackupPageIndex));
        QApplication::processEvents();
        auto *page = window.findChild<BackupAndPeriodPage *>();
        QVERIFY(page);

        page->inspectBackupFile(backup);
        m_fixture->prompts.answers.enqueue(true);
        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);
        page->onRestoreSelectedBackup();
        QApplication::processEvents();
        QCOMPARE(m_fixture->prompts.messages.last().title, QStringLiteral("Restore Complete"));
        QCOMPARE(dbm->getSetting(QStringLiteral("current_term")).value(), QStringLiteral("Term 1"));
        QVERIFY(refreshedPages(refreshed).contains(BackupPageIndex));
        QTRY_COMPARE(stalePages(window), allPagesBut(BackupPageIndex));

        const QString package = m_fixture->folder() + QStringLiteral("/term2.qlaclose");
        QVERIFY(dbm->exportPeriodClosingPackage(package,
                                                page->buildPeriodCloseOptions(QStringLiteral("2026"),
                                                                              QStringLiteral("Term 2"), false,
                                                                              false, false),
                                                QString()));
        for (const bool agree : {false, true}) {
            m_fixture->prompts.messages.clear();
            m_fixture->prompts.answers.enqueue(agree);
            window.handleExternalActivation(package);
            QApplication::processEvents();
            QCOMPARE(m_fixture->prompts.messages.first().title,
                     QStringLiteral("Apply Period-Closing Package"));
            QCOMPARE(m_fixture->prompts.messages.size(), agree ? 2 : 1);
            QCOMPARE(dbm->getSetting(QStringLiteral("current_term")).value(),
                     agree ? QStringLiteral("Term 2") : QStringLiteral("Term 1"));
        }
        QCOMPARE(m_fixture->prompts.messages.last().title, QStringLiteral("Period-Closing Package Applied"));
        QCOMPARE(stalePages(window), allPagesBut(BackupPageIndex));
    }

    // After a restore the desk's user stays only when the restored school holds their account,
    // active and with the same role, whether the restore ran on the settings page or on a backup
    // file handed to the program. Otherwise nobody is signed in while the sign-in window of the
    // restored school asks, the window on its dashboard with every other page to read again; a
    // cancelled sign-in ends the program with nobody signed in, as at start-up.
    void restoreKeepsTheUserOnlyWhenTheSchoolHoldsThem_data() {
        QTest::addColumn<QString>("role"); // the desk user's role in the backup; empty: no account
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("handedOver"); // the backup page's restore of a file handed over
        QTest::addColumn<bool>("signsIn");    // whoever is asked signs in, else cancels
        QTest::addColumn<bool>("kept");
        const QString principal = QStringLiteral("Principal");
        QTest::newRow("same account and role") << principal << true << false << true << true;
        QTest::newRow("same account, file handed over") << principal << true << true << true << true;
        QTest::newRow("no such account") << QString() << true << false << true << false;
        QTest::newRow("same name, another role")
            << QStringLiteral("Teacher") << true << false << true << false;
        QTest::newRow("account disabled, file handed over") << principal << false << true << true << false;
        QTest::newRow("sign-in cancelled") << QString() << true << false << false << false;
    }

    void restoreKeepsTheUserOnlyWhenTheSchoolHoldsThem() {
        QFETCH(QString, role);
        QFETCH(bool, active);
        QFETCH(bool, handedOver);
        QFETCH(bool, signsIn);
        QFETCH(bool, kept);
        DatabaseManager *dbm = DatabaseManager::instance();
        // The restored school's own account that signs in when asked: a teacher's.
        StaffRecord staff;
        staff.full_name = SignInFixture::kFullName;
        staff.network_username = SignInFixture::kUsername;
        QString login;
        QVERIFY(makeLoginAsHead(staff, SignInFixture::kPassword, &login));
        QCOMPARE(login, SignInFixture::kUsername);
        if (!role.isEmpty()) QVERIFY(addDeskAccount(m_fixture->db(), role, active));
        // A school is restored only with an active head who can sign in: another principal's.
        QVERIFY(addDeskAccount(m_fixture->db(), QStringLiteral("Principal"), true, QStringLiteral("mkuu")));
        QVERIFY(dbm->setSetting(QStringLiteral("school_name"), QStringLiteral("Restored Academy")));
        const QString backup = m_fixture->folder() + QStringLiteral("/restored.qlabackup");
        QVERIFY(dbm->createEncryptedBackup(backup, QString()));
        const QVariant restoredId =
            scalar(m_fixture->db(), QStringLiteral("SELECT id FROM users WHERE username = 'wkamau'"));
        QVERIFY(exec(m_fixture->db(), QStringLiteral("DELETE FROM users")));
        QVERIFY(dbm->setSetting(QStringLiteral("school_name"), QStringLiteral("Live Academy")));

        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        window.resize(1366, 850);
        window.show();
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        struct Seen {
            QString user;
            int page;
            QList<int> stale;
            QString school;
            QString subtitle;
        };
        std::optional<Seen> seen;
        const DialogAnswer signInAnswer = [&](QDialog *dialog) {
            seen = Seen{dbm->currentUser().username, stack->currentIndex(), stalePages(window),
                        dialog->findChild<QLabel *>(QStringLiteral("schoolLabel"))->text(),
                        window.findChild<QLabel *>(QStringLiteral("brandSubtitleLabel"))->text()};
            return signsIn ? signInTheTeacher(dialog) : int(QDialog::Rejected);
        };
        const int restoredOn = handedOver ? int(BackupPageIndex) : int(SettingsPageIndex);
        m_fixture->prompts.answers.enqueue(true);
        if (handedOver) {
            window.handleExternalActivation(backup);
            QCOMPARE(stack->currentIndex(), restoredOn);
            m_fixture->prompts.onDialog = answersInTurn({signInAnswer});
            window.findChild<BackupAndPeriodPage *>()->onRestoreSelectedBackup();
        } else {
            QVERIFY(window.switchToPage(SettingsPageIndex));
            m_fixture->prompts.fileNames.enqueue(backup);
            m_fixture->prompts.onDialog =
                answersInTurn({[](QDialog *) { return int(QDialog::Accepted); }, signInAnswer});
            window.findChild<SettingsPage *>()->onRestoreBackup();
        }
        QApplication::processEvents();
        QCOMPARE(m_fixture->prompts.messages.last().title, QStringLiteral("Restore Complete"));
        QCOMPARE(dbm->getSetting(QStringLiteral("school_name")).value(), QStringLiteral("Restored Academy"));

        if (kept) {
            QVERIFY2(!seen, "a sign-in was asked of a user the restored school holds");
            QCOMPARE(dbm->currentUser().username, QStringLiteral("wkamau"));
            QCOMPARE(QVariant(dbm->currentUser().id), restoredId);
            QCOMPARE(stack->currentIndex(), restoredOn);
            QTRY_COMPARE(stalePages(window), allPagesBut(restoredOn));
            return;
        }
        QVERIFY2(seen, "no sign-in after a restore by an account the restored school lacks");
        QCOMPARE(seen->user, QString());
        QCOMPARE(seen->page, int(DashboardPageIndex));
        // Every page, the dashboard on screen included, reads again before anyone sees it.
        QCOMPARE(seen->stale, allPagesBut(-1));
        QCOMPARE(seen->school, QStringLiteral("Restored Academy"));
        // Nobody is signed in while the restored school's sign-in is asked: no head is shown.
        QCOMPARE(seen->subtitle, QStringLiteral("Not signed in"));
        if (signsIn) {
            QCOMPARE(dbm->currentUser().username, SignInFixture::kUsername);
            QCOMPARE(dbm->currentUser().role, QStringLiteral("Teacher"));
            QCOMPARE(stack->currentIndex(), int(DashboardPageIndex));
            QVERIFY(window.isVisible());
            QTRY_COMPARE(stalePages(window), allPagesBut(DashboardPageIndex));
        } else {
            QCOMPARE(dbm->currentUser().id, 0);
            QVERIFY(!window.isVisible());
        }
    }

    // Dark and back restores the light look exactly; the flag of the style kit follows. The
    // theme is the application's sheet alone: no widget's own sheet changes with it.
    void themeToggleRestoresTheLightStyles() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        window.resize(1366, 850);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.switchToPage(3));
        const QMap<QString, QString> light = styleSheetsOf(window);
        const QImage lightLook = window.grab().toImage();
        auto *themeButton = window.findChild<QPushButton *>(QStringLiteral("themeButton"));
        auto *breadcrumb = window.findChild<QLabel *>(QStringLiteral("breadcrumbLabel"));
        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);
        const auto keepsTheLightSheets = [&window, &light] {
            const QMap<QString, QString> now = styleSheetsOf(window);
            for (auto it = light.cbegin(); it != light.cend(); ++it)
                QCOMPARE(now.value(it.key()), it.value());
        };

        window.toggleDarkLightMode();
        QVERIFY(window.isDarkMode());
        QVERIFY(isDarkTheme());
        QCOMPARE(refreshedPages(refreshed), QList<int>{3});
        QCOMPARE(stalePages(window), allPagesBut(3));
        QCOMPARE(themeButton->text(), iconGlyph(0xF185));
        QCOMPARE(themeButton->toolTip(), QStringLiteral("Switch to Light Theme"));
        keepsTheLightSheets();
        QVERIFY(window.grab().toImage() != lightLook);
        for (const NavGroupItem &group : window.navigationGroups()) {
            QCOMPARE(group.button->isChecked(), group.id == 3);
            const QImage drawn = group.button->grab().toImage();
            QCOMPARE(drawn.pixelColor(drawn.width() - 4, drawn.height() / 2) ==
                         QColor(QStringLiteral("#2563eb")),
                     group.id == 3);
        }
        breadcrumb->ensurePolished();
        QCOMPARE(breadcrumb->palette().color(breadcrumb->foregroundRole()),
                 QColor(QStringLiteral("#f8fafc")));
        QCOMPARE(themeButton->palette().color(themeButton->foregroundRole()),
                 QColor(QStringLiteral("#f59e0b")));

        window.toggleDarkLightMode();
        QVERIFY(!window.isDarkMode());
        QVERIFY(!isDarkTheme());
        QCOMPARE(themeButton->toolTip(), QStringLiteral("Switch to Dark Theme"));
        QCOMPARE(themeButton->text(), iconGlyph(0xF186));
        keepsTheLightSheets();
        QCOMPARE(window.grab().toImage(), lightLook);
        QCOMPARE(breadcrumb->palette().color(breadcrumb->foregroundRole()),
                 QColor(QStringLiteral("#0f172a")));
    }

    // A language change re-translates the window's own texts and refreshes no page.
    void languageChangeTranslatesTheShell() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);
        LocalizationManager::instance()->setLanguage(QStringLiteral("sw"));
        QVERIFY(refreshed.isEmpty());
        const NavGroupItem &overview = window.navigationGroups().first();
        QCOMPARE(overview.titleLabel->text(), QStringLiteral("Muhtasari"));
        QCOMPARE(window.sectionHeaderLabels().first().second->text(),
                 QStringLiteral("SHUGHULI ZA KILA SIKU"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("offlineChip"))->text(),
                 iconGlyph(0xF1EB) + QStringLiteral("  Tayari Bila Mtandao"));
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("newStudentButton"))->text(),
                 iconGlyph(0xF067) + QStringLiteral("  Mwanafunzi Mpya"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("breadcrumbLabel"))->text(),
                 QStringLiteral("Muhtasari"));
        // Sub-entries keep their English texts.
        QCOMPARE(window.navigationEntries().first().textLabel->text(), QStringLiteral("School Overview"));

        LocalizationManager::instance()->setLanguage(QStringLiteral("en"));
        for (const NavGroupItem &group : window.navigationGroups())
            QCOMPARE(group.titleLabel->text(), group.title);
        for (const auto &[title, header] : window.sectionHeaderLabels())
            QCOMPARE(header->text(), title);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("saveStatusChip"))->text(),
                 iconGlyph(0xF058) + QStringLiteral("  All changes saved"));
    }

    // Currency, curriculum and restored data each refresh the page on screen and leave every
    // other page to read when shown.
    void wholeDataChangesRefreshEveryPage_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("currency") << QStringLiteral("currency");
        QTest::newRow("curriculum") << QStringLiteral("curriculum");
        QTest::newRow("restore") << QStringLiteral("restore");
    }

    void wholeDataChangesRefreshEveryPage() {
        QFETCH(QString, change);
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("school_name"),
                                                        QStringLiteral("Baraka Girls School")));
        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);
        if (change == QLatin1String("currency"))
            LocalizationManager::instance()->setCurrency(QStringLiteral("UGX"), QString());
        else if (change == QLatin1String("curriculum"))
            CurriculumRegistry::instance()->setSelectedCurricula(
                {QStringLiteral("kenyan_cbc"), QStringLiteral("british_cambridge")});
        else
            emit qobject_cast<BackupAndPeriodPage *>(window.pageAt(BackupPageIndex))->dataRestoredOrChanged();
        QCOMPARE(refreshedPages(refreshed), QList<int>{0});
        QCOMPARE(stalePages(window), allPagesBut(0));
        // A currency change leaves the window's texts alone; the other two re-read them.
        QCOMPARE(window.windowTitle().startsWith(QLatin1String("Baraka Girls School")),
                 change != QLatin1String("currency"));
        if (change == QLatin1String("curriculum"))
            QVERIFY(window.findChild<QLabel *>(QStringLiteral("telemetryLabel"))
                        ->text()
                        .contains(QLatin1String(" + ")));
        CurriculumRegistry::instance()->setSelectedCurricula({QStringLiteral("kenyan_cbc")});
    }

    void firstRunOpensTheWizardOnce_data() {
        QTest::addColumn<QString>("setupCompleted");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("wizards");
        const QString head = QStringLiteral("Principal");
        QTest::newRow("completed") << QStringLiteral("1") << head << 0;
        QTest::newRow("not completed") << QStringLiteral("0") << head << 1;
        QTest::newRow("anything but 1") << QStringLiteral("yes") << head << 1;
        // The set-up is a head's: the demonstration school's teacher works without it.
        QTest::newRow("not completed, a teacher") << QStringLiteral("0") << QStringLiteral("Teacher") << 0;
    }

    void firstRunOpensTheWizardOnce() {
        QFETCH(QString, setupCompleted);
        QFETCH(QString, role);
        QFETCH(int, wizards);
        // The school's state, as a head left it, before the user signs in.
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("setup_completed"), setupCompleted));
        MainWindowFixture::signIn(role);
        MainWindow window;
        // The check waits 350 ms after the window is built; the test runs that wait at once.
        auto *firstRun = window.findChild<QTimer *>(QStringLiteral("firstRunTimer"));
        QVERIFY(firstRun);
        QVERIFY(firstRun->isActive() && firstRun->isSingleShot());
        QCOMPARE(firstRun->interval(), 350);
        // Held before anything else runs: a slow build (under a sanitizer the window takes longer
        // than the wait) would otherwise let the timer fire here.
        firstRun->stop();
        QApplication::processEvents();
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        firstRun->start(0);
        QTRY_VERIFY(!firstRun->isActive());
        QApplication::processEvents();
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), wizards);
        if (wizards)
            QCOMPARE(m_fixture->prompts.dialogTitles[0],
                     QStringLiteral("Institutional Setup & Curriculum Wizard"));
    }

    // Two accounts whose names differ only in case are kept apart, never merged: when the school
    // is opened a head hears of them, anyone else hears nothing.
    void namesAlikeButForCaseAreToldToAHead_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("told");
        QTest::newRow("a principal") << QStringLiteral("Principal") << true;
        QTest::newRow("a teacher") << QStringLiteral("Teacher") << false;
    }
    void namesAlikeButForCaseAreToldToAHead() {
        QFETCH(QString, role);
        QFETCH(bool, told);
        QVERIFY(exec(m_fixture->db(),
                     QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                                    "active, created_at) VALUES ('AOtieno', 'Agnes Otieno', 'Principal', "
                                    "'pbkdf2_v1', '', 1, '2025-01-01T08:00:00'), ('aotieno', 'Alice Otieno', "
                                    "'Teacher', 'pbkdf2_v1', '', 1, '2025-02-01T08:00:00')")));
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("setup_completed"), QStringLiteral("1")));
        MainWindowFixture::signIn(role);
        MainWindow window;
        auto *firstRun = window.findChild<QTimer *>(QStringLiteral("firstRunTimer"));
        QVERIFY(firstRun);
        firstRun->stop();
        firstRun->start(0);
        QTRY_VERIFY(!firstRun->isActive());
        QApplication::processEvents();
        QStringList said;
        for (const auto &message : std::as_const(m_fixture->prompts.messages))
            if (message.title == QLatin1String("User Accounts")) said << message.text;
        QCOMPARE(said.size(), told ? 1 : 0);
        if (told)
            QVERIFY2(said.first().contains(QStringLiteral("\u201cAOtieno\u201d and \u201caotieno\u201d")),
                     qPrintable(said.first()));
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
