// The dashboard and the staff attendance page in the main window: a quick action, card or button
// for a page the role may not open is refused by the window, and the page stays on screen; one it
// may open is shown.

#include "ui/pages/dashboards/DashboardPage.h"
#include "ui/pages/dashboards/FacultyTelemetryPage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MainWindowTestBase.h"

#include <QFrame>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

class DashboardNavigationTest : public MainWindowTestBase {
    Q_OBJECT

    static int shownPage(const MainWindow &window) {
        return window.findChild<QStackedWidget *>(u"pageStack"_s)->currentIndex();
    }

private slots:
    void refusedPageKeepsTheDashboard() {
        MainWindowFixture::signIn(u"Librarian"_s);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.switchToPage(DashboardPageIndex);
        auto *page = window.findChild<DashboardPage *>();
        QVERIFY(page);
        // The cards lead to their pages once their figures are read.
        QVERIFY(QTest::qWaitFor([page] { return !page->readingFigures(); }, 120000));
        // The school overview offers "Record Fee", which a librarian may not open.
        QVERIFY(!page->recordFeeButton()->isHidden());
        page->recordFeeButton()->click();
        QCOMPARE(shownPage(window), int(DashboardPageIndex));
        QCOMPARE(m_fixture->deskTitles(), QStringList{u"Access Restricted"_s});

        // A card for a page the role may open is followed: book loans open the library.
        m_fixture->prompts.messages.clear();
        QTest::mouseRelease(page->kpiCards().at(5).frame, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(shownPage(window), int(LibraryPageIndex));
        QVERIFY(m_fixture->deskTitles().isEmpty());
    }

    void openTimetableFollowsTheRole() {
        MainWindowFixture::signIn(u"Senior Teacher"_s);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.switchToPage(FacultyTelemetryPageIndex);
        QCOMPARE(shownPage(window), int(FacultyTelemetryPageIndex));
        auto *page = window.findChild<FacultyTelemetryPage *>();
        QVERIFY(page);

        // Every role that may open this page may open the timetable too; one signed in since,
        // that may not, is refused there and the staff page stays.
        MainWindowFixture::signIn(u"Librarian"_s);
        page->openTimetableButton()->click();
        QCOMPARE(shownPage(window), int(FacultyTelemetryPageIndex));
        QCOMPARE(m_fixture->deskTitles(), QStringList{u"Access Restricted"_s});

        m_fixture->prompts.messages.clear();
        MainWindowFixture::signIn(u"Senior Teacher"_s);
        page->openTimetableButton()->click();
        QCOMPARE(shownPage(window), int(TimetablePageIndex));
        QVERIFY(m_fixture->deskTitles().isEmpty());
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(DashboardNavigationTest)
#include "tst_dashboardnavigation.moc"
