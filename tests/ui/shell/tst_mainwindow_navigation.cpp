// Who may open which page, and how the window moves between pages, tabs and sub-entries:
// the access table, the refusal, breadcrumbs, the group toggle, the two sidebar widths and
// what the menus and the side menu show to each role.

#include "MainWindowTestBase.h"
#include "core/staff/StaffRecords.h"
#include "support/DialogScript.h"
#include "ui/pages/attendance/AttendancePage.h"
#include "ui/pages/devices/HardwareBiometricsPage.h"
#include "ui/pages/exams/ExamStudioPage.h"
#include "ui/pages/finance/FinancePage.h"
#include "ui/pages/reports/ReportStudioPage.h"
#include "ui/pages/staff/StaffPage.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/pages/timetable/TimetablePage.h"
#include "ui/pages/welfare/CampusWelfarePage.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/StyleKit.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a MainWindow for a signed-in role, moves it by page, sub-entry, group button, key or menu
// action, and compares what the page stack, tabs, breadcrumb, side menu and menu bar then show.
// The helpers in front read that state from the window's widgets and navigation lists, so the
// tests judge what a user would see. Signing in comes before building the window, because menus
// and access follow the role. Refusals and dialogs are collected by the fixture's prompts; a test
// that acts twice clears them in between, so that the titles it reads belong to the latest step.
QStackedWidget *stackOf(const MainWindow &window) {
    return window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
}

// Reads the label itself, so a breadcrumb that was worked out but never displayed would fail the
// tests.
QString breadcrumbOf(const MainWindow &window) {
    return window.findChild<QLabel *>(QStringLiteral("breadcrumbLabel"))->text();
}

// Returns the lit titles in navigation order. Comparing the whole list with a single title proves
// both that the entry is lit and that no other one is.
QStringList checkedEntries(const MainWindow &window) {
    QStringList titles;
    for (const NavSubItem &entry : window.navigationEntries())
        if (entry.button->isChecked()) titles << entry.subTitle;
    return titles;
}

// The same reading for groups: a result of {3} says that group 3 is lit and the rest are not.
QList<int> checkedGroups(const MainWindow &window) {
    QList<int> ids;
    for (const NavGroupItem &group : window.navigationGroups())
        if (group.button->isChecked()) ids << group.id;
    return ids;
}

// An unknown id ends the test program through qFatal, so callers use the result without a check
// and the function needs no return value after the loop.
const NavGroupItem &groupOf(const MainWindow &window, int id) {
    for (const NavGroupItem &group : window.navigationGroups())
        if (group.id == id) return group;
    qFatal("no group %d", id);
}

// The tab widget that a sub-entry's tab index selects on its page.
QTabWidget *tabsOfPage(const MainWindow &window, int page) {
    // Eight pages have a tab widget to report. Callers use the result without a null check, so
    // they must pass one of these pages; an entry with a tab index on another page needs a new
    // case here.
    switch (page) {
    case 3:
        return window.findChild<FinancePage *>()->tabWidget();
    case 4:
        return window.findChild<ReportStudioPage *>()->tabWidget();
    case 5:
        return window.findChild<AttendancePage *>()->tabWidget();
    case 6:
        return window.findChild<StaffPage *>()->tabWidget();
    case 7:
        return window.findChild<TimetablePage *>()->tabWidget();
    case 9:
        return window.findChild<HardwareBiometricsPage *>()->tabWidget();
    case 11:
        return window.findChild<ExamStudioPage *>()->tabWidget();
    case 16:
        return window.findChild<CampusWelfarePage *>()->tabWidget();
    default:
        return nullptr;
    }
}

// The text a menu draws for an entry: "&&" as one "&", a lone "&" dropped and the letter after it
// underlined as the entry's shortcut letter.
QString shownText(const QString &text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps over the "&" and lets the next character through as it is: "&File" gives "File",
        // and "Fees && Books" gives "Fees & Books" because the second "&" is copied. An "&" at the
        // very end has nothing after it and is kept.
        if (text.at(i) == u'&' && i + 1 < text.size()) ++i;
        shown += text.at(i);
    }
    return shown;
}

// The entry that shows this text.
QAction *menuAction(const MainWindow &window, const QString &shown) {
    // The first match wins, which matters for the setup wizard entry that stands in two menus. The
    // text must agree exactly, down to "…" against three dots; without a match the result is null.
    for (QAction *action : window.findChildren<QAction *>())
        if (shownText(action->text()) == shown) return action;
    return nullptr;
}

// Indexes 0 to 16 make seventeen pages. A new page must be added here, or the rows for the
// full-access roles will fail.
const QList<int> kEveryPage = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

} // namespace

// QTest runs the private slots as tests, and a slot with a "_data" twin once for each row of that
// table. Windows are local to a slot, so no navigation state passes from one row to the next.
class MainWindowNavigationTest : public MainWindowTestBase {
    Q_OBJECT

private slots:
    // The first role group with a word the trimmed, lower-cased role contains decides.
    void accessByRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("principal") << QStringLiteral("Principal") << kEveryPage;
        QTest::newRow("system administrator") << QStringLiteral("System Administrator") << kEveryPage;
        // Capitals in one word and not in the other: the match must ignore case in the role as
        // stored.
        QTest::newRow("deputy principal, any case") << QStringLiteral("DEPUTY principal") << kEveryPage;
        // Pages 12 and 13 belong to this list but have no side-menu group of their own; they
        // appear as entries under group 0.
        const QList<int> teacher = {0, 1, 2, 4, 5, 7, 11, 12, 13, 16};
        QTest::newRow("teacher with blanks") << QStringLiteral(" Teacher ") << teacher;
        // Both "teacher" and "librarian" occur in the role. The teacher's list applies unchanged,
        // so page 8 stays closed: the first matching group decides and lists are not merged.
        QTest::newRow("teacher-librarian") << QStringLiteral("Teacher-Librarian") << teacher;
        const QList<int> bursar = {0, 1, 3, 4, 9, 15, 16};
        QTest::newRow("bursar") << QStringLiteral("Bursar") << bursar;
        // Contains "finance" and "clerk". It must get the bursar's pages, while the plain "Clerk"
        // below gets the office pages, so the finance words have to be tested before the office
        // ones.
        QTest::newRow("finance clerk") << QStringLiteral("Finance Clerk") << bursar;
        QTest::newRow("accountant") << QStringLiteral("accountant") << bursar;
        const QList<int> office = {0, 1, 4, 5, 8, 16};
        QTest::newRow("secretary") << QStringLiteral("School Secretary") << office;
        QTest::newRow("receptionist") << QStringLiteral("Receptionist") << office;
        QTest::newRow("clerk") << QStringLiteral("Clerk") << office;
        const QList<int> welfare = {0, 1, 5, 16};
        QTest::newRow("matron") << QStringLiteral("Matron") << welfare;
        QTest::newRow("nurse") << QStringLiteral("School Nurse") << welfare;
        QTest::newRow("boarding master") << QStringLiteral("Boarding Master") << welfare;
        QTest::newRow("transport officer") << QStringLiteral("Transport Officer") << welfare;
        QTest::newRow("librarian") << QStringLiteral("Librarian") << QList<int>{0, 1, 4, 8};
        // The librarian's pages plus page 3, where a store role sees its own tab.
        QTest::newRow("storekeeper") << QStringLiteral("Storekeeper") << QList<int>{0, 1, 3, 4, 8};
        QTest::newRow("inventory officer")
            << QStringLiteral("Inventory Officer") << QList<int>{0, 1, 3, 4, 8};
        // With no role the overview page 0 is still open, so the window always has a page to show.
        QTest::newRow("nobody signed in") << QString() << QList<int>{0};
        // A role that matches no word falls back to the same single page instead of being given a
        // default set.
        QTest::newRow("unknown role") << QStringLiteral("Groundsman") << QList<int>{0};
    }

    void accessByRole() {
        QFETCH(QString, role);
        QFETCH(QList<int>, pages);
        // Runs one step past each end. Pages -1 and 17 are in none of the lists, so they must be
        // refused even to a principal.
        for (int page = -1; page <= 17; ++page)
            QVERIFY2(MainWindow::canAccessPage(page, role) == pages.contains(page),
                     qPrintable(QStringLiteral("page %1").arg(page)));
    }

    // A module switched off closes its page to everybody; only "1" counts as on.
    void modulesCloseTheirPages_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("open");
        QTest::newRow("library off") << QStringLiteral("library") << QStringLiteral("0") << 8 << false;
        QTest::newRow("library on") << QStringLiteral("library") << QStringLiteral("1") << 8 << true;
        // An empty module name makes the test write no setting at all. The page must then be open,
        // so a missing setting counts as on.
        QTest::newRow("library not set") << QString() << QString() << 8 << true;
        // The stored value is compared with "1" and not read as a general yes or no, so "yes"
        // closes the page.
        QTest::newRow("library yes is not on")
            << QStringLiteral("library") << QStringLiteral("yes") << 8 << false;
        QTest::newRow("devices off") << QStringLiteral("biometrics") << QStringLiteral("0") << 9 << false;
        QTest::newRow("exam studio off")
            << QStringLiteral("exam_studio") << QStringLiteral("0") << 11 << false;
        // Page 11 depends on its own module, so switching the library off must not reach it.
        QTest::newRow("library off leaves exams")
            << QStringLiteral("library") << QStringLiteral("0") << 11 << true;
    }

    // Checks one setting in four places: the access rule, the switch itself, the refusal message
    // and the side-menu button.
    void modulesCloseTheirPages() {
        QFETCH(QString, module);
        QFETCH(QString, value);
        QFETCH(int, page);
        QFETCH(bool, open);
        // Written before the window exists, so the window is built with the module already on or
        // off.
        if (!module.isEmpty())
            QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("mod_") + module, value));
        QCOMPARE(MainWindow::canAccessPage(page, QStringLiteral("Principal")), open);
        // The librarian's list holds page 8 but neither 9 nor 11, so the answer is true in just
        // one case: page 8 with the library open. A closed module takes the page from the role
        // that works there as well.
        QCOMPARE(MainWindow::canAccessPage(page, QStringLiteral("Librarian")), open && page == 8);

        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        QCOMPARE(window.switchToPage(page), open);
        QCOMPARE(stackOf(window)->currentIndex(), open ? page : 0);
        QCOMPARE(m_fixture->prompts.messages.size(), open ? 0 : 1);
        // For pages 8, 9 and 11 the group id equals the page index. The window is never shown, so
        // isVisible would be false throughout; isVisibleTo asks whether the button would appear if
        // the window did.
        QCOMPARE(
            groupOf(window, page == 8 || page == 9 || page == 11 ? page : 0).button->isVisibleTo(&window),
            open);
    }

    // A refused page shows one warning naming the role as stored and changes nothing.
    void refusalChangesNothing_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("page");
        // The blanks around the role are ignored when access is decided but must appear in the
        // message, which quotes the role as stored.
        QTest::newRow("teacher to finance") << QStringLiteral(" Teacher ") << 3;
        QTest::newRow("nobody to students") << QString() << 1;
        QTest::newRow("librarian to activity log") << QStringLiteral("Librarian") << 14;
    }

    void refusalChangesNothing() {
        QFETCH(QString, role);
        QFETCH(int, page);
        MainWindowFixture::signIn(role);
        MainWindow window;
        // Created after the window, so signals sent during construction are not counted.
        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);
        // Kept as the window first shows it, so that the later comparison proves the refusal left
        // the label alone.
        const QString breadcrumb = breadcrumbOf(window);
        QVERIFY(!window.switchToPage(page));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        // The size was checked just before; reading element 0 of an empty list would end the test
        // program instead of failing one row.
        const ScriptedPrompts::Message &message = m_fixture->prompts.messages[0];
        QCOMPARE(message.kind, QStringLiteral("warning"));
        QCOMPARE(message.title, QStringLiteral("Access Restricted"));
        // Nobody signed in is told so, never "Your current role ''".
        QCOMPARE(message.text,
                 role.isEmpty()
                     ? QStringLiteral("Nobody is signed in. Sign in with your own account to access this module.")
                     : QStringLiteral("Your current role '%1' does not have authorization to access this "
                                      "module.\n\nPlease contact the School Administrator to adjust your "
                                      "role permissions.")
                           .arg(role));
        QCOMPARE(stackOf(window)->currentIndex(), 0);
        QCOMPARE(breadcrumbOf(window), breadcrumb);
        QCOMPARE(checkedGroups(window), QList<int>{0});
        // A refused switch must stop before the refresh: pageRefreshed would mean that the closed
        // page had been loaded all the same.
        QVERIFY(refreshed.isEmpty());
        // A bad index is ignored without a word.
        QVERIFY(!window.switchToPage(17));
        QVERIFY(!window.switchToPage(-1));
        // Still the one message from the refused page, so neither bad index added another.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
    }

    // Switching straight to a page lights its group and the one entry the page answers to: the
    // entry of the tab on screen, else the first that only leads there (not the admission form).
    void directSwitchMarksTheMenu_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("breadcrumb");
        QTest::newRow("finance on its fee tab")
            << 3 << 3 << QStringLiteral("Finance & Fees / Fee Collection & Receipts");
        QTest::newRow("students") << 1 << 1 << QStringLiteral("Students / Student Directory");
        // A direct switch asks for no tab, so the staff page answers with the tab it starts on. A
        // click on the staff group asks for the first entry instead and lands on Staff Directory,
        // as groupButtonOpensAndCloses checks.
        QTest::newRow("staff on its classes tab")
            << 6 << 6 << QStringLiteral("Staff & Classes / Classes & Streams");
        // Page 12 has no group of its own. Group 0 must light up, so the group cannot simply be
        // taken from the page index.
        QTest::newRow("staff telemetry") << 12 << 0 << QStringLiteral("Overview / Staff Attendance & Duty");
        QTest::newRow("academic summary") << 13 << 0 << QStringLiteral("Overview / Academic Summary");
        // Another page housed under a different group: page 14 lights group 10.
        QTest::newRow("activity log") << 14 << 10 << QStringLiteral("Settings & System / Activity Log");
        QTest::newRow("settings") << 10 << 10
                                  << QStringLiteral("Settings & System / School Profile & Curricula");
        QTest::newRow("library") << 8 << 8 << QStringLiteral("Library & Books / Book Catalog & Inventory");
    }

    void directSwitchMarksTheMenu() {
        QFETCH(int, page);
        QFETCH(int, group);
        QFETCH(QString, breadcrumb);
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);
        QVERIFY(window.switchToPage(page));
        QCOMPARE(stackOf(window)->currentIndex(), page);
        QCOMPARE(checkedGroups(window), QList<int>{group});
        // section with start 1 drops the first part and keeps the rest joined: "Students / Student
        // Directory" gives "Student Directory". A title that itself contains " / " would stay
        // whole.
        QCOMPARE(checkedEntries(window), QStringList{breadcrumb.section(QStringLiteral(" / "), 1)});
        QCOMPARE(breadcrumbOf(window), breadcrumb);
        // One switch, one refresh. A second signal would mean that the page was loaded twice.
        QCOMPARE(refreshed.size(), 1);
        QCOMPARE(refreshed[0][0].toInt(), page);
    }

    // Clicking each sub-entry shows its page and tab and lights that entry alone, also where
    // two entries share page, tab and action.
    void everySubEntryOpensItsPageAndTab() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        // Taken once before the loop, so the clicks below run over a fixed list.
        const QList<NavSubItem> entries = window.navigationEntries();
        for (const NavSubItem &entry : entries) {
            const QString what = entry.groupTitle + QStringLiteral(" / ") + entry.subTitle;
            const NavGroupItem &group = groupOf(window, entry.parentId);
            // Clears what the previous entry left behind, so the title check at the end of the
            // loop speaks of this click alone.
            m_fixture->prompts.messages.clear();
            m_fixture->prompts.dialogTitles.clear();
            // Clicks run in list order within one window, so each entry is also tested as a move
            // away from the one before it.
            entry.button->click();

            QVERIFY2(stackOf(window)->currentIndex() == entry.pageIndex, qPrintable(what));
            QCOMPARE(checkedGroups(window), QList<int>{entry.parentId});
            QVERIFY2(group.subMenu->isVisibleTo(&window), qPrintable(what));
            // A negative tab index means that the entry selects no tab; such a page may have no
            // tab widget, and tabsOfPage would return null for it.
            if (entry.tabIndex >= 0)
                QVERIFY2(tabsOfPage(window, entry.pageIndex)->currentIndex() == entry.tabIndex,
                         qPrintable(what));
            QCOMPARE(checkedEntries(window), QStringList{entry.subTitle});
            // The expected text is built from the entry's own titles, so this ties the label to
            // the entry but does not pin the wording.
            QCOMPARE(breadcrumbOf(window), what);
            // Only the enrolment entry runs an action on its page.
            if (entry.targetAction.isEmpty())
                QCOMPARE(m_fixture->deskTitles(), QStringList());
            else
                QVERIFY(m_fixture->onePageActionRan());
        }
        // Pins the wording of the last entry clicked. Its title holds " / " itself, so the
        // breadcrumb shows the separator twice.
        QCOMPARE(breadcrumbOf(window),
                 QStringLiteral("Backup & Period Closing / Close Term / Academic Year"));
    }

    void tabIndexesBeyondThePageFallToTheLastTab_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("shown");
        // The studio's last tab has index 2, so a request for 7 must end on 2.
        QTest::newRow("studio 7") << 4 << 7 << 2;
        QTest::newRow("attendance 4") << 5 << 4 << 1;
        // Four tabs, 0 to 3. Ending on 3 differs from both the starting tab and the staff group's
        // first entry, so the row cannot pass by accident.
        QTest::newRow("staff 9 is payroll") << 6 << 9 << 3;
        QTest::newRow("timetable 3") << 7 << 3 << 1;
        QTest::newRow("devices 5") << 9 << 5 << 2;
        QTest::newRow("exams 8") << 11 << 8 << 2;
        // Finance does not follow the rule of the rows above: an index out of range is ignored and
        // the starting tab 0 stays.
        QTest::newRow("finance 9 keeps the tab") << 3 << 9 << 0;
        // Pairs with the next row to mark the edge on the welfare page: 5 is a real tab and is
        // chosen, while 6 is ignored and leaves tab 0.
        QTest::newRow("welfare 5 exists") << 16 << 5 << 5;
        QTest::newRow("welfare 6 keeps the tab") << 16 << 6 << 0;
    }

    void tabIndexesBeyondThePageFallToTheLastTab() {
        QFETCH(int, page);
        QFETCH(int, tab);
        QFETCH(int, shown);
        MainWindowFixture::signIn(QStringLiteral("Administrator"));
        MainWindow window;
        // For the pages in this table the group id and the page index are the same number, so one
        // value serves for both.
        window.switchToSubMenu(page, page, tab);
        QCOMPARE(stackOf(window)->currentIndex(), page);
        QCOMPARE(tabsOfPage(window, page)->currentIndex(), shown);
    }

    // A store-only role sees the store tab of the finance page alone, and the menu names it; a
    // fees tab cannot be chosen. A store role that also keeps the books keeps the fee tabs.
    void storeRolesOnTheFinancePage_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("feeTabs");
        QTest::addColumn<QString>("breadcrumb");
        QTest::newRow("storekeeper") << QStringLiteral("Storekeeper") << false
                                     << QStringLiteral("Finance & Fees / Store, Rations & Uniforms");
        // Carries an accounts word and a store word together; the accounts word must win, or the
        // fee tabs would disappear.
        QTest::newRow("store accountant") << QStringLiteral("Accountant / Store") << true
                                          << QStringLiteral("Finance & Fees / Fee Collection & Receipts");
    }

    void storeRolesOnTheFinancePage() {
        QFETCH(QString, role);
        QFETCH(bool, feeTabs);
        QFETCH(QString, breadcrumb);
        MainWindowFixture::signIn(role);
        MainWindow window;
        // Asks for fee tab 0 on purpose. The storekeeper must be moved to tab 2, while the store
        // accountant gets the tab that was asked for.
        window.switchToSubMenu(3, 3, 0);
        QTabWidget *tabs = tabsOfPage(window, 3);
        // Tabs 0 and 1 are both fee tabs and must be shown or hidden together.
        QCOMPARE(tabs->isTabVisible(0), feeTabs);
        QCOMPARE(tabs->isTabVisible(1), feeTabs);
        QCOMPARE(tabs->currentIndex(), feeTabs ? 0 : 2);
        QCOMPARE(breadcrumbOf(window), breadcrumb);
        QCOMPARE(checkedEntries(window), QStringList{breadcrumb.section(QStringLiteral(" / "), 1)});
    }

    // Opening a closed group goes to its first entry; clicking it again closes it and shows
    // the group's own page.
    void groupButtonOpensAndCloses() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        const NavGroupItem &staff = groupOf(window, 6);
        // The staff menu has to start closed, or the first click would close it instead of opening
        // it.
        QVERIFY(!staff.subMenu->isVisibleTo(&window));
        staff.button->click();
        QVERIFY(staff.subMenu->isVisibleTo(&window));
        // The chevron changes glyph with the menu's state: this one while open, the one tested
        // after the second click while closed.
        QCOMPARE(staff.chevronLabel->text(), iconGlyph(0xF078));
        QCOMPARE(stackOf(window)->currentIndex(), 6);
        // Tab 2 belongs to the group's first entry, Staff Directory, although the page itself
        // starts on its classes tab.
        QCOMPARE(tabsOfPage(window, 6)->currentIndex(), 2);
        QCOMPARE(breadcrumbOf(window), QStringLiteral("Staff & Classes / Staff Directory"));
        // Other groups' menus stay as they were: the overview stays open.
        QVERIFY(groupOf(window, 0).subMenu->isVisibleTo(&window));

        // The second click closes the menu but keeps page, tab and mark, so the breadcrumb below
        // must read as before.
        staff.button->click();
        QVERIFY(!staff.subMenu->isVisibleTo(&window));
        QCOMPARE(staff.chevronLabel->text(), iconGlyph(0xF054));
        QCOMPARE(stackOf(window)->currentIndex(), 6);
        QCOMPARE(checkedEntries(window), QStringList{QStringLiteral("Staff Directory")});
        QCOMPARE(breadcrumbOf(window), QStringLiteral("Staff & Classes / Staff Directory"));
    }

    // Each key a side-menu badge shows (F1, F2, F7, F8, F9) opens its group's page, as a click on
    // the group does, from another page; the badges promised keys that did nothing.
    void badgeKeysOpenTheirGroups() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        // Key shortcuts reach an active window alone, so the window is shown, activated and waited
        // for before a key is sent.
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Collected instead of failing at once, so one run names each key that does not work.
        QStringList faults;
        int badges = 0;
        for (const NavGroupItem &group : window.navigationGroups()) {
            if (!group.shortcutBadge) continue;
            ++badges;
            // Uses group 6 as the other place, or group 0 when group 6 is itself being tested, so
            // the starting page differs from the target.
            const int away = group.id == 6 ? 0 : 6;
            // The page a click on the group opens, from another page.
            groupOf(window, away).button->click();
            group.button->click();
            // Remembers where the click led, so the key is compared with the click and not with a
            // page number written here.
            const int opened = stackOf(window)->currentIndex();
            groupOf(window, away).button->click();
            // If the window had not left the page, a dead key would look as if it worked; that
            // case is reported as its own fault.
            if (stackOf(window)->currentIndex() == opened) faults << u"no page away from %1"_s.arg(opened);
            // The badge's text is parsed as a key sequence and its first key is pressed, so "F7"
            // on the badge sends F7. A badge with a wrong label therefore fails as well.
            QTest::keyClick(&window, QKeySequence(group.shortcutBadge->text())[0].key());
            if (stackOf(window)->currentIndex() != opened)
                faults << u"%1 left page %2 for %3"_s.arg(group.shortcutBadge->text())
                              .arg(stackOf(window)->currentIndex())
                              .arg(opened);
        }
        // Without this count the loop would pass if no group had a badge at all.
        QCOMPARE(badges, 5);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

    // The page's own tab bar moves the mark, and a later switch to the page names that tab.
    void theMarkFollowsTheTabOnScreen() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        window.switchToSubMenu(3, 3, 0);
        // Turns the tab on the widget itself, bypassing the window's own navigation, so the mark
        // can move only if the window listens to the tab bar.
        tabsOfPage(window, 3)->setCurrentIndex(1);
        QCOMPARE(checkedEntries(window), QStringList{QStringLiteral("Expenses & Cashbook")});
        QCOMPARE(breadcrumbOf(window), QStringLiteral("Finance & Fees / Expenses & Cashbook"));
        QVERIFY(window.switchToPage(0));
        // A tab turned on a page off screen leaves the menu alone.
        tabsOfPage(window, 3)->setCurrentIndex(2);
        QCOMPARE(breadcrumbOf(window), QStringLiteral("Overview / School Overview"));
        // The finance tab was changed off screen; on return the mark must be read from the tab now
        // showing, not from the one last chosen through the menu.
        QVERIFY(window.switchToPage(3));
        QCOMPARE(checkedEntries(window), QStringList{QStringLiteral("Store, Rations & Uniforms")});
        QCOMPARE(breadcrumbOf(window), QStringLiteral("Finance & Fees / Store, Rations & Uniforms"));
        // A tab no entry leads to lights none and is named by its group.
        window.switchToSubMenu(9, 9, 2);
        QCOMPARE(tabsOfPage(window, 9)->currentIndex(), 2);
        QCOMPARE(checkedEntries(window), QStringList());
        // With no entry to name, the breadcrumb is the group's title alone, without " / ".
        QCOMPARE(breadcrumbOf(window), QStringLiteral("Printers & Devices"));
    }

    // The students page's classes button, for a role that may not open the staff page.
    void refusedSubEntryDoesNothingElse() {
        MainWindowFixture::signIn(QStringLiteral("Teacher"));
        MainWindow window;
        // A teacher may open page 1 but not page 6, so this is a permitted start from which the
        // refused request is made.
        QVERIFY(window.switchToPage(1));
        const QString breadcrumb = breadcrumbOf(window);
        // Emitting the page's signal stands in for the button and tests the window's connection to
        // it.
        emit window.findChild<StudentsPage *>()->requestOpenClasses();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].title, QStringLiteral("Access Restricted"));
        // The group must not unfold before access has been checked, or a refused request would
        // leave an opened menu behind.
        QVERIFY(!groupOf(window, 6).subMenu->isVisibleTo(&window));
        QCOMPARE(breadcrumbOf(window), breadcrumb);
        QCOMPARE(stackOf(window)->currentIndex(), 1);
        QCOMPARE(checkedGroups(window), QList<int>{1});
    }

    // At a laptop's width, on the demonstration school, every page's title shows whole in the
    // header: the chips beside it step aside where it needs their room, and only there.
    void pageTitlesShowWhole_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void pageTitlesShowWhole() {
        QFETCH(bool, dark);
        // Filled before the window is built, so the header is laid out with the demonstration
        // school's data from the start.
        QVERIFY(m_fixture->seedDemoSchool());
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        window.resize(1366, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (dark) window.toggleDarkLightMode();
        const auto *title = window.findChild<QLabel *>(QStringLiteral("breadcrumbLabel"));
        // The order carries meaning: the index is the turn in which a chip gives way, and the loop
        // below relies on it.
        const QList<const QWidget *> chips = {window.findChild<QLabel *>(QStringLiteral("offlineChip")),
                                              window.findChild<QLabel *>(QStringLiteral("saveStatusChip")),
                                              window.findChild<QLabel *>(QStringLiteral("classesChip"))};
        int chipsSteppedAside = 0;
        for (const NavSubItem &entry : window.navigationEntries()) {
            // An entry that also opens a form names the page it opens on, as another entry does.
            if (!entry.targetAction.isEmpty()) continue;
            // Calls the switch without the entry's action. The switch may start a new layout,
            // hence the event processing and the polling that follow.
            window.switchToSubMenu(entry.parentId, entry.pageIndex, entry.tabIndex);
            QApplication::processEvents();
            // The header is laid out again when its event arrives.
            QTRY_VERIFY2(title->contentsRect().width() >=
                             title->fontMetrics().horizontalAdvance(title->text()),
                         qPrintable(title->text()));
            // Counts the hidden chips, then requires them to be the first ones in the list: with
            // two hidden, chips 0 and 1 must be the hidden pair, which leaves the next-lesson chip
            // in view.
            int hidden = 0;
            for (const QWidget *chip : chips)
                hidden += chip->isVisible() ? 0 : 1;
            // They step aside in their order: the offline chip first, the next lesson last.
            for (int chip = 0; chip < hidden; ++chip)
                QVERIFY2(!chips.at(chip)->isVisible(), qPrintable(title->text()));
            chipsSteppedAside = std::max(chipsSteppedAside, hidden);
        }
        // At least one title must have been long enough to push a chip out, otherwise the loop
        // never met the case it is meant to test.
        QVERIFY(chipsSteppedAside > 0);
        // A short title leaves every chip in its place.
        window.switchToSubMenu(0, 0);
        QApplication::processEvents();
        for (const QWidget *chip : chips)
            QVERIFY(chip->isVisible());
    }

    // The sidebar narrows at 1079 px and below until the user uses the button; the header
    // chips drop out one by one as the window narrows.
    void widthDecidesSidebarAndChips_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("classes");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("offline");
        // At 1260 the whole header shows and one pixel less drops the offline chip, so this row
        // and the next pin that limit exactly.
        QTest::newRow("1260") << 1260 << false << true << true << true;
        QTest::newRow("1259") << 1259 << false << true << true << false;
        QTest::newRow("1200") << 1200 << false << true << true << false;
        // The saved chip shows at 1200 and is gone at 1139. These rows place its limit between the
        // two without fixing the pixel.
        QTest::newRow("1139") << 1139 << false << true << false << false;
        // Paired with 1079 below: one pixel decides the sidebar's form, while the chips are the
        // same in both rows.
        QTest::newRow("1080") << 1080 << false << true << false << false;
        QTest::newRow("1079") << 1079 << true << true << false << false;
        QTest::newRow("1000") << 1000 << true << true << false << false;
        // The last chip, present at 1000, is gone here, which leaves the header without chips.
        QTest::newRow("979") << 979 << true << false << false << false;
    }

    void widthDecidesSidebarAndChips() {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        QFETCH(bool, classes);
        QFETCH(bool, saved);
        QFETCH(bool, offline);
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Resized after it is shown, so the size change passes through the live window, as it does
        // when a user drags the edge.
        window.resize(width, 800);
        // The window system may apply the size later; the checks below mean nothing until the
        // width has arrived.
        QTRY_COMPARE(window.width(), width);
        QCOMPARE(window.isSidebarCollapsed(), narrow);
        auto *sidebar = window.findChild<QFrame *>(QStringLiteral("SidebarFrame"));
        // The sidebar has two fixed widths, 64 pixels narrow and 244 wide, and nothing between
        // them.
        QCOMPARE(sidebar->width(), narrow ? 64 : 244);
        QCOMPARE(window.findChild<QWidget *>(QStringLiteral("brandTextBlock"))->isVisible(), !narrow);
        QCOMPARE(window.findChild<QWidget *>(QStringLiteral("profileTextBlock"))->isVisible(), !narrow);
        // Holds because a principal has a page in each section; wideningKeepsEmptySectionsHidden
        // covers a role without one.
        for (const auto &section : window.sectionHeaderLabels())
            QCOMPARE(section.second->isVisible(), !narrow);
        for (const NavGroupItem &group : window.navigationGroups()) {
            // Narrowing hides the titles and keeps the icons, which are then what identifies a
            // group.
            QCOMPARE(group.titleLabel->isVisible(), !narrow);
            QVERIFY(group.iconLabel->isVisible());
            if (narrow) QVERIFY(!group.subMenu->isVisible());
        }
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("classesChip"))->isVisible(), classes);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("saveStatusChip"))->isVisible(), saved);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("offlineChip"))->isVisible(), offline);

        // Widening opens no sub-menu; in the narrow form a group click only navigates.
        if (narrow) {
            // In the wide form this click would also unfold the group; here the page must change
            // and the sub-menu must stay shut.
            groupOf(window, 7).button->click();
            QCOMPARE(stackOf(window)->currentIndex(), 7);
            QVERIFY(!groupOf(window, 7).subMenu->isVisible());
            // 1300 lies above the 1079 limit, and the collapse button was not used, so the sidebar
            // has to widen by itself.
            window.resize(1300, 800);
            QTRY_VERIFY(!window.isSidebarCollapsed());
            // Group 0 is open in a fresh wide window, so it is the menu most likely to come back
            // by mistake.
            QVERIFY(!groupOf(window, 0).subMenu->isVisible());
        }
    }

    // Widening shows again only the headers of sections the role has a page in.
    void wideningKeepsEmptySectionsHidden() {
        MainWindowFixture::signIn(QStringLiteral("Teacher"));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Goes narrow first, which hides the headers, so that widening has to decide again which
        // of them to show.
        window.resize(1000, 800);
        QTRY_VERIFY(window.isSidebarCollapsed());
        window.resize(1300, 800);
        QTRY_VERIFY(!window.isSidebarCollapsed());
        QStringList shown;
        for (const auto &[title, header] : window.sectionHeaderLabels())
            if (header->isVisible()) shown << title;
        // "WORKSPACE" must be missing. Showing each header on widening would bring back one with
        // no group beneath it for a teacher.
        QCOMPARE(shown, (QStringList{QStringLiteral("DAILY OPERATIONS"), QStringLiteral("MANAGEMENT"),
                                     QStringLiteral("REPORTS & EXAMS")}));
    }

    void collapsingByHandSticks() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts clearly in the wide range, so the collapse that follows comes from the button and
        // not from the width.
        window.resize(1300, 800);
        QTRY_COMPARE(window.width(), 1300);
        window.findChild<QPushButton *>(QStringLiteral("collapseButton"))->click();
        QVERIFY(window.isSidebarCollapsed());
        // A resize inside the wide range runs the width rule again; the choice made by hand must
        // survive it.
        window.resize(1350, 800);
        QTRY_COMPARE(window.width(), 1350);
        QVERIFY(window.isSidebarCollapsed());
        window.resize(1000, 800);
        QTRY_COMPARE(window.width(), 1000);
        // The reverse case: at 1000 the width rule would keep the sidebar narrow, but the button
        // must still open it to the full 244 pixels.
        window.findChild<QPushButton *>(QStringLiteral("collapseButton"))->click();
        QVERIFY(!window.isSidebarCollapsed());
        QCOMPARE(window.findChild<QFrame *>(QStringLiteral("SidebarFrame"))->width(), 244);
    }

    // Menu entries, side-menu groups, enrolment entries and section headers per role.
    void visibilityFollowsTheRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<bool>("enrol");
        QTest::addColumn<QStringList>("sections");
        // Signed out, the menu keeps group 0 and its section header, matching the one page that
        // accessByRole allows.
        QTest::newRow("nobody") << QString() << QList<int>{0} << false
                                << QStringList{QStringLiteral("DAILY OPERATIONS")};
        // Ids stand in side-menu order, not numeric order: 16 comes before 4. Enrolment is false
        // although the teacher may open page 1, so it is a right of its own.
        QTest::newRow("teacher") << QStringLiteral("Teacher") << QList<int>{0, 1, 2, 5, 7, 16, 4, 11} << false
                                 << QStringList{QStringLiteral("DAILY OPERATIONS"),
                                                QStringLiteral("MANAGEMENT"),
                                                QStringLiteral("REPORTS & EXAMS")};
        // The same page 1 as the teacher, but with enrolment allowed.
        QTest::newRow("secretary") << QStringLiteral("secretary") << QList<int>{0, 1, 5, 8, 16, 4} << true
                                   << QStringList{QStringLiteral("DAILY OPERATIONS"),
                                                  QStringLiteral("MANAGEMENT"),
                                                  QStringLiteral("REPORTS & EXAMS")};
        // The management header follows pages 5 to 8 only, so the bursar's boarding group stands
        // without it.
        QTest::newRow("bursar") << QStringLiteral("Bursar") << QList<int>{0, 1, 3, 16, 4, 9, 15} << false
                                << QStringList{QStringLiteral("DAILY OPERATIONS"),
                                               QStringLiteral("REPORTS & EXAMS"),
                                               QStringLiteral("WORKSPACE")};
        // The full menu has fourteen groups. Pages 12, 13 and 14 are missing from the list because
        // they are entries of other groups.
        QTest::newRow("principal") << QStringLiteral("Principal")
                                   << QList<int>{0, 1, 2, 3, 5, 6, 7, 8, 16, 4, 11, 9, 10, 15} << true
                                   << QStringList{
                                          QStringLiteral("DAILY OPERATIONS"), QStringLiteral("MANAGEMENT"),
                                          QStringLiteral("REPORTS & EXAMS"), QStringLiteral("WORKSPACE")};
    }

    void visibilityFollowsTheRole() {
        QFETCH(QString, role);
        QFETCH(QList<int>, groups);
        QFETCH(bool, enrol);
        QFETCH(QStringList, sections);
        MainWindowFixture::signIn(role);
        MainWindow window;

        QList<int> shownGroups;
        for (const NavGroupItem &group : window.navigationGroups())
            if (group.button->isVisibleTo(&window)) shownGroups << group.id;
        // Compares order as well as content, so a group moved within the side menu fails here.
        QCOMPARE(shownGroups, groups);
        QStringList shownSections;
        for (const auto &[title, header] : window.sectionHeaderLabels())
            if (header->isVisibleTo(&window)) shownSections << title;
        QCOMPARE(shownSections, sections);
        // Visibility is asked relative to the button's own parent, because a closed sub-menu would
        // otherwise hide the entry and mask the answer.
        for (const NavSubItem &entry : window.navigationEntries())
            if (entry.targetAction == QLatin1String("openEnroll"))
                QCOMPARE(entry.button->isVisibleTo(entry.button->parentWidget()),
                         enrol && groups.contains(1));
        // The button for a new student follows the enrolment right and not access to page 1, so a
        // teacher does not see it.
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("newStudentButton"))->isVisibleTo(&window),
                 enrol);

        for (const auto &[page, action] : window.pageMenuActions()) {
            // Enrolment entries are judged by the enrolment right, the others by the page they are
            // paired with. For a teacher, "Enroll New Student..." must be hidden even though page
            // 1 is open.
            const bool expected = action->text().startsWith(QLatin1String("Enroll"))
                                      ? enrol
                                      : MainWindow::canAccessPage(page, role);
            QVERIFY2(action->isVisible() == expected, qPrintable(action->text()));
            QCOMPARE(action->isEnabled(), expected);
        }
        // Fixes the number of paired entries, so one left out of the list cannot escape the loop
        // above.
        QCOMPARE(window.pageMenuActions().size(), 13);
        // These entries belong to no page and must stay usable for each role in the table,
        // including nobody signed in.
        for (const char *always : {"Phone & Laptop Companion Portal...", "Change Password…", "Exit",
                                   "Official User & Operations Manual (PDF)", "About Tavori Code Quellora"}) {
            QAction *action = menuAction(window, QString::fromUtf8(always));
            // Tests the pointer first, so a renamed entry fails with its text instead of crashing.
            QVERIFY2(action && action->isVisible() && action->isEnabled(), always);
        }
    }

    // The four menus with their entries, separators ("-") and key sequences, in order, as the
    // menus draw them: a menu title underlines its letter (shown in brackets after it), while no
    // entry has a letter underlined or an "&" lost.
    void menuBarHoldsItsEntries() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        // The platform's own Quit keys: Ctrl+Q on a Linux desktop, none under some schemes.
        const QString quitKeys =
            QKeySequence(QKeySequence::Quit).isEmpty()
                ? QString()
                : QStringLiteral(" ") + QKeySequence(QKeySequence::Quit).toString(QKeySequence::PortableText);
        QStringList menus;
        QStringList underlined;
        for (QAction *menuEntry : window.menuBar()->actions()) {
            // mnemonic turns the marked letter into a key sequence, so "&File" is written as "File
            // (Alt+F):". The portable format keeps the text the same on each platform.
            QString line = shownText(menuEntry->text()) + QStringLiteral(" (") +
                           QKeySequence::mnemonic(menuEntry->text()).toString(QKeySequence::PortableText) +
                           QStringLiteral("):");
            for (QAction *action : menuEntry->menu()->actions()) {
                // Builds one line per menu, such as "[Enroll New Student... Ctrl+N]", with a bare
                // "-" for a separator. A single comparison then covers text, order, grouping and
                // keys.
                line += action->isSeparator() ? QStringLiteral(" -")
                                              : QStringLiteral(" [") + shownText(action->text());
                if (!action->shortcut().isEmpty())
                    line += QStringLiteral(" ") + action->shortcut().toString(QKeySequence::PortableText);
                if (!action->isSeparator()) line += QStringLiteral("]");
                // An entry that needs a visible "&" must write it doubled. A single one would
                // underline a letter, and such an entry is listed here for the empty check below.
                if (!QKeySequence::mnemonic(action->text()).isEmpty()) underlined << action->text();
            }
            menus << line;
        }
        QCOMPARE(underlined, QStringList());
        QCOMPARE(
            menus,
            (QStringList{QStringLiteral("File (Alt+F): [School Setup & Curricula Wizard...] - [Enroll New "
                                        "Student... Ctrl+N] [Record Fee Payment... Ctrl+P] [Phone & "
                                        "Laptop Companion Portal...] - [Change Password…] [User "
                                        "Accounts…] - [Exit") +
                             quitKeys + QStringLiteral("]"),
                         QStringLiteral("Reports & Devices (Alt+R): [Reports & Document Center] [Student ID "
                                        "Card Designer] [Printers, Scanners & Attendance Devices] [Exam "
                                        "Analyzer & Question Papers] [Smart Timetable & Teacher Duties]"),
                         QStringLiteral("Shortcuts & Backup (Alt+S): [Install / Repair App Shortcuts...] "
                                        "[Backup & Period Closing...] [Close Term / Academic Year...]"),
                         QStringLiteral("Help (Alt+H): [Official User & Operations Manual (PDF)] - [School "
                                        "Setup & Curricula Wizard...] - [About Tavori Code Quellora]")}));
        // Each entry tied to a page is paired with the page that decides whether it shows.
        QStringList pairs;
        // The pairs are compared in order, duplicates included: the setup wizard appears twice
        // because it stands in two menus, both tied to page 10.
        for (const auto &[page, action] : window.pageMenuActions())
            pairs << QStringLiteral("%1=%2").arg(page).arg(shownText(action->text()));
        QCOMPARE(pairs, (QStringList{QStringLiteral("10=School Setup & Curricula Wizard..."),
                                     QStringLiteral("1=Enroll New Student..."),
                                     QStringLiteral("3=Record Fee Payment..."),
                                     QStringLiteral("10=User Accounts\u2026"),
                                     QStringLiteral("4=Reports & Document Center"),
                                     QStringLiteral("4=Student ID Card Designer"),
                                     QStringLiteral("9=Printers, Scanners & Attendance Devices"),
                                     QStringLiteral("11=Exam Analyzer & Question Papers"),
                                     QStringLiteral("7=Smart Timetable & Teacher Duties"),
                                     QStringLiteral("10=Install / Repair App Shortcuts..."),
                                     QStringLiteral("10=Backup & Period Closing..."),
                                     QStringLiteral("15=Close Term / Academic Year..."),
                                     QStringLiteral("10=School Setup & Curricula Wizard...")}));
    }

    // File → "Change Password…" changes the signed-in user's own password; "User Accounts…"
    // opens the accounts of the school.
    void accountEntriesOpenTheirForms() {
        StaffRecord member;
        member.full_name = QStringLiteral("Wanjiru Kamau");
        member.network_username = QStringLiteral("wkamau");
        // The login has to exist with this password first, since the form filled in below asks for
        // the current one.
        QVERIFY(makeLoginAsHead(member, QStringLiteral("Mvua-2026 pass")));
        MainWindowFixture::signIn(QStringLiteral("Teacher"));
        MainWindow window;
        // Set before the entry is triggered: the form is filled and saved from within the trigger
        // call, so the hook must already be in place.
        m_fixture->prompts.onDialog = fillAndSave([](QDialog *form) {
            dialogField<QLineEdit>(form, "currentPasswordEdit")->setText(QStringLiteral("Mvua-2026 pass"));
            dialogField<QLineEdit>(form, "newPasswordEdit")->setText(QStringLiteral("Jiko#Langu9"));
            dialogField<QLineEdit>(form, "confirmPasswordEdit")->setText(QStringLiteral("Jiko#Langu9"));
        });
        menuAction(window, QStringLiteral("Change Password…"))->trigger();
        // The title appears twice, once for the form and once for the message that confirms the
        // change.
        QCOMPARE(m_fixture->deskTitles(),
                 (QStringList{QStringLiteral("Change Password"), QStringLiteral("Change Password")}));
        // value(0) gives an empty message when the list is empty, so a missing confirmation fails
        // the comparison instead of crashing.
        QCOMPARE(m_fixture->prompts.messages.value(0).text,
                 QStringLiteral("Your password has been changed."));
        // The audit entry must name the login whose password changed.
        QCOMPARE(scalar(m_fixture->db(), QStringLiteral("SELECT actor FROM audit_logs WHERE action = "
                                                        "'PASSWORD_CHANGED'"))
                     .toString(),
                 QStringLiteral("wkamau"));
        // Proves that the new password was stored, not just that the form reported success.
        QVERIFY(DatabaseManager::instance()->verifyDeskUser(QStringLiteral("wkamau"),
                                                            QStringLiteral("Jiko#Langu9")));
        // The accounts entry is tied to page 10, which a teacher may not open.
        QVERIFY(!menuAction(window, QStringLiteral("User Accounts…"))->isVisible());

        // The accounts operations ask the file, not the session, whether the principal is a head.
        QVERIFY(
            exec(m_fixture->db(),
                 QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                                "active, created_at) VALUES ('head', 'Grace Head', 'Principal', 'pbkdf2_v1', "
                                "'x', 1, '2026-01-01T08:00:00')")));
        // The user name matches the row just inserted, so session and file agree on who the head
        // is.
        MainWindowFixture::signIn(QStringLiteral("Principal"), QStringLiteral("Grace Head"),
                                  QStringLiteral("head"));
        // A second window, because the first was built for the teacher's session.
        MainWindow principal;
        // Drops the titles of the password change, so the final comparison sees the accounts
        // dialog alone.
        m_fixture->prompts.messages.clear();
        m_fixture->prompts.dialogTitles.clear();
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            const auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("accountsTable"));
            return table && table->rowCount() == 2 && table->item(1, 0)->text() == QLatin1String("wkamau")
                       ? int(QDialog::Accepted)
                       : int(QDialog::Rejected);
        };
        QAction *accounts = menuAction(principal, QStringLiteral("User Accounts…"));
        QVERIFY(accounts->isVisible());
        accounts->trigger();
        QCOMPARE(m_fixture->deskTitles(), QStringList{QStringLiteral("User Accounts")});
    }

    // The two backup entries of the menu bar follow different pages.
    void backupMenuEntriesFollowTheirOwnPages() {
        MainWindowFixture::signIn(QStringLiteral("Bursar"));
        MainWindow window;
        // The bursar's pages include 15 but not 10, which makes this role able to tell the two
        // entries apart: this one is tied to page 10 and hidden, the next to page 15 and shown.
        QVERIFY(!menuAction(window, QStringLiteral("Backup & Period Closing..."))->isVisible());
        QAction *close = menuAction(window, QStringLiteral("Close Term / Academic Year..."));
        QVERIFY(close->isVisible());
        // The visible entry must also work, leading to the page that decided its visibility.
        close->trigger();
        QCOMPARE(stackOf(window)->currentIndex(), 15);
    }

    void menuActionsRunOnlyAfterTheSwitch_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("payment by bursar")
            << QStringLiteral("Bursar") << QStringLiteral("Record Fee Payment...") << 3
            << QStringLiteral("Record Student Fee Payment");
        // The shortcut opens the store's finance page for a storekeeper and refuses the payment.
        QTest::newRow("payment by storekeeper")
            << QStringLiteral("Storekeeper") << QStringLiteral("Record Fee Payment...") << 3
            << QStringLiteral("Access Restricted");
        // An office role may enrol, so the switch to page 1 is followed by the page's own action.
        QTest::newRow("enrolment by clerk")
            << QStringLiteral("Clerk") << QStringLiteral("Enroll New Student...") << 1
            << QStringLiteral("page action");
        // An empty dialog name means that the entry only navigates; the test then expects no title
        // at all.
        QTest::newRow("devices by bursar")
            << QStringLiteral("Bursar") << QStringLiteral("Printers, Scanners & Attendance Devices") << 9
            << QString();
        QTest::newRow("timetable by teacher")
            << QStringLiteral("Teacher") << QStringLiteral("Smart Timetable & Teacher Duties") << 7
            << QString();
    }

    // Triggers the entry twice in one window: first for a role that may open the page, then with
    // nobody signed in.
    void menuActionsRunOnlyAfterTheSwitch() {
        QFETCH(QString, role);
        QFETCH(QString, action);
        QFETCH(int, page);
        QFETCH(QString, dialog);
        MainWindowFixture::signIn(role);
        MainWindow window;
        menuAction(window, action)->trigger();
        // Checked even where the action is refused: the storekeeper still arrives on page 3, and
        // just the payment is turned down.
        QCOMPARE(stackOf(window)->currentIndex(), page);
        if (dialog == QLatin1String("page action"))
            QVERIFY(m_fixture->onePageActionRan());
        else
            QCOMPARE(m_fixture->deskTitles(), dialog.isEmpty() ? QStringList() : QStringList{dialog});

        // Triggered for somebody who may not open the page: the refusal, nothing more.
        m_fixture->prompts.messages.clear();
        // Clears the first run's titles, so the last comparison counts the second trigger alone.
        m_fixture->prompts.dialogTitles.clear();
        // Only the session changes. The window and its entry were made for the earlier role, so
        // the refusal must come from a check at the moment of the trigger and not from hiding the
        // entry.
        MainWindowFixture::signIn(QString());
        menuAction(window, action)->trigger();
        QCOMPARE(m_fixture->deskTitles(), QStringList{QStringLiteral("Access Restricted")});
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(MainWindowNavigationTest)
#include "tst_mainwindow_navigation.moc"
