// The table of pages: one entry a page, in the window's numbering, each built by its factory
// into a page the window can refresh and send to a tab without knowing its class.

#include "devices/SystemTree.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"
#include "ui/pages/PageTable.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

class PageTableTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        applyLightTheme(qApp);
    }

    void init() { QVERIFY(m_database.ok()); }

    void everyPageOnceWithItsAccessRule() {
        QCOMPARE(pageTable().size(), qsizetype(PageCount));
        QSet<int> seen;
        for (const PageEntry &page : pageTable()) {
            QVERIFY2(!seen.contains(page.index), qPrintable(QString::number(page.index)));
            seen.insert(page.index);
            QCOMPARE(pageEntry(page.index), &page);
            QCOMPARE(int(page.access), int(page.index));
            QVERIFY(page.create);
            if (!page.menu.title.isEmpty()) QCOMPARE(page.menu.id, int(page.index));
            for (const NavSubEntry &sub : page.menu.subs)
                QVERIFY2(pageEntry(sub.pageIndex), qPrintable(sub.title));
            for (int sectionPage : page.menu.sectionPages)
                QVERIFY(pageEntry(sectionPage));
        }
        QVERIFY(!pageEntry(-1));
        QVERIFY(!pageEntry(PageCount));
    }

    // The class each factory builds, and how many tabs a side-menu entry can choose among.
    void factoriesBuildPagesTheWindowDrives_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("tabs");
        const QList<std::tuple<int, const char *, int>> rows = {
            {DashboardPageIndex, "quellora::DashboardPage", 0},
            {StudentsPageIndex, "quellora::StudentsPage", 0},
            {AssessmentsPageIndex, "quellora::AssessmentsPage", 0},
            {FinancePageIndex, "quellora::FinancePage", 3},
            {ReportStudioPageIndex, "quellora::ReportStudioPage", 3},
            {AttendancePageIndex, "quellora::AttendancePage", 2},
            {StaffPageIndex, "quellora::StaffPage", 4},
            {TimetablePageIndex, "quellora::TimetablePage", 2},
            {LibraryPageIndex, "quellora::LibraryPage", 0},
            {DevicesPageIndex, "quellora::HardwareBiometricsPage", 3},
            {SettingsPageIndex, "quellora::SettingsPage", 0},
            {ExamStudioPageIndex, "quellora::ExamStudioPage", 3},
            {FacultyTelemetryPageIndex, "quellora::FacultyTelemetryPage", 0},
            {AcademicDiagnosticsPageIndex, "quellora::AcademicDiagnosticsPage", 0},
            {AuditTrailPageIndex, "quellora::AuditTrailPage", 0},
            {BackupPageIndex, "quellora::BackupAndPeriodPage", 0},
            {WelfarePageIndex, "quellora::CampusWelfarePage", 6},
        };
        for (const auto &[index, className, tabs] : rows)
            QTest::addRow("%d", index) << index << QString::fromLatin1(className) << tabs;
    }

    void factoriesBuildPagesTheWindowDrives() {
        QFETCH(int, index);
        QFETCH(QString, className);
        QFETCH(int, tabs);
        DatabaseManager::instance()->setCurrentUser(UserRecord{});
        ScriptedPrompts prompts;
        QWidget stack;
        Page *page = pageEntry(index)->create(&stack);
        QVERIFY(page);
        QCOMPARE(page->parentWidget(), &stack);
        QCOMPARE(QString::fromLatin1(page->metaObject()->className()), className);
        page->refreshPage();
        QVERIFY(!page->runAction(QStringLiteral("noSuchAction")));

        // The page's own tabs, not a tab widget inside one of its cards (a page that scrolls as a
        // whole holds them in its scroll area).
        QTabWidget *tabWidget = page->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (!tabWidget) tabWidget = page->findChild<PageTabs *>();
        QCOMPARE(tabWidget ? int(tabWidget->count()) : 0, tabs);
        if (tabs > 0) {
            // A tab the side menu names beyond the page's own falls to the last one, except on
            // the pages that keep the tab they show.
            page->selectTab(1);
            QCOMPARE(tabWidget->currentIndex(), 1);
            page->selectTab(tabs + 3);
            const bool keeps = index == FinancePageIndex || index == WelfarePageIndex;
            QCOMPARE(tabWidget->currentIndex(), keeps ? 1 : tabs - 1);
        }
        QVERIFY(prompts.messages.isEmpty());
    }

private:
    ScratchDatabase m_database;
    // The hardware page scans its empty register, network included: here a machine with no
    // devices and no network but loopback.
    SystemTree m_machine;
};

QTEST_MAIN(PageTableTest)
#include "tst_pagetable.moc"
