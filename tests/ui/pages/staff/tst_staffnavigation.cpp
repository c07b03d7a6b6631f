// How the main window reaches the staff page: a side-menu entry's tab index picks the tab (the
// last for an index beyond them), a negative one shows and reads the page on the tab it was on,
// and the students page's classes button lands on the classes tab.

#include "StaffFixture.h"
#include "ui/pages/staff/ClassStreamsTab.h"
#include "ui/pages/staff/StaffPage.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MainWindowTestBase.h"

#include <QStackedWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

class StaffNavigationTest : public MainWindowTestBase {
    Q_OBJECT

    void afterFixtureReady() override { MainWindowFixture::signIn(u"Principal"_s); }

    static int shownPage(const MainWindow &window) {
        return window.findChild<QStackedWidget *>(u"pageStack"_s)->currentIndex();
    }

private slots:
    void subMenuTab_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shown");
        for (const auto &[asked, shown] :
             QList<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {9, 3}})
            QTest::addRow("tab %d", asked) << 0 << asked << shown;
        QTest::newRow("tab -1 keeps the registry") << 2 << -1 << 2;
        QTest::newRow("tab -1 keeps the classes") << 0 << -1 << 0;
    }
    void subMenuTab() {
        QFETCH(int, from);
        QFETCH(int, asked);
        QFETCH(int, shown);
        QVERIFY(addStream(u"Grade 1"_s, u"East"_s));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.switchToSubMenu(StaffPageIndex, StaffPageIndex, from);
        auto *page = window.findChild<StaffPage *>();
        QCOMPARE(page->tabWidget()->currentIndex(), from);
        window.switchToPage(DashboardPageIndex);
        QVERIFY(addStream(u"Grade 1"_s, u"West"_s));

        window.switchToSubMenu(StaffPageIndex, StaffPageIndex, asked);
        QCOMPARE(shownPage(window), int(StaffPageIndex));
        QCOMPARE(page->tabWidget()->currentIndex(), shown);
        // Shown again, the page reads: the classes tab has the stream added meanwhile once it is
        // on screen.
        page->showClassesTab();
        QCOMPARE(page->classesTab()->streams().size(), 2);
    }

    void studentsPageOpensTheClasses() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.switchToSubMenu(StaffPageIndex, StaffPageIndex, 3);
        QVERIFY(window.switchToPage(StudentsPageIndex));
        emit window.findChild<StudentsPage *>()->requestOpenClasses();
        QCOMPARE(shownPage(window), int(StaffPageIndex));
        QCOMPARE(window.findChild<StaffPage *>()->tabWidget()->currentIndex(), 0);
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(StaffNavigationTest)
#include "tst_staffnavigation.moc"
