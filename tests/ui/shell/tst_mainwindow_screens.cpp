// The main window drawn at a common laptop size in both themes with each page selected, on
// a new school and on the demonstration school, whose tables must show its rows.
// With QUELLORA_SCREENSHOT_DIR set the pictures are kept there for a look.

#include "MainWindowFixture.h"
#include "core/security/AccessPolicy.h"
#include "support/FirstPaint.h"
#include "ui/pages/PageIndex.h"
#include "ui/pages/dashboards/DashboardPage.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/StyleKit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;

namespace {

// The most rows any visible table of the page shows.
int largestTable(const QWidget *page) {
    int rows = 0;
    for (const QAbstractItemView *view : page->findChildren<QAbstractItemView *>())
        if (view->model() && view->isVisible()) rows = std::max(rows, view->model()->rowCount());
    return rows;
}

// What the screen holds of the window: the frames it was sent, not a drawing made now.
QImage onScreen(QWidget *window) {
    return window->screen()->grabWindow(window->winId()).toImage();
}

} // namespace

class MainWindowScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { MainWindowFixture::prepareProgram(); }

    void drawsEveryPageInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("demoSchool");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, demonstration school") << false << true;
        QTest::newRow("dark, demonstration school") << true << true;
    }

    void drawsEveryPageInBothThemes() {
        QFETCH(bool, dark);
        QFETCH(bool, demoSchool);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        if (demoSchool) {
            // The seed signs its administrator in, as the headless modes rely on.
            DatabaseManager::instance()->seedDemoData();
            QCOMPARE(DatabaseManager::instance()->currentUser().username, QStringLiteral("admin"));
        } else {
            QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("school_name"),
                                                            QStringLiteral("Mwangaza Academy")));
            MainWindowFixture::signIn(QStringLiteral("Principal"), QStringLiteral("Grace Wanjiku Mwangi"));
        }
        MainWindow window;
        window.resize(1366, 850);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (dark) window.toggleDarkLightMode();

        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) QVERIFY(QDir().mkpath(folder));
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        const auto *title = window.findChild<QLabel *>(QStringLiteral("breadcrumbLabel"));
        auto *nextLesson = window.findChild<QLabel *>(QStringLiteral("classesChip"));
        for (int page = 0; page < 17; ++page) {
            nextLesson->setText(QStringLiteral("Next: Art · Ann Oduya"));
            QVERIFY(window.switchToPage(page));
            QCOMPARE(stack->currentIndex(), page);
            QApplication::processEvents();
            // However long the next lesson's chip grows as it turns to the next teacher, the
            // page's title beside it shows whole: the chips give way.
            nextLesson->setText(QStringLiteral("Next: Pre-Technical & Computer Studies · Samuel Kiprop "
                                               "Kiptoo (Grade 9 (JSS) North, Lab 2)"));
            QApplication::processEvents();
            QVERIFY2(title->contentsRect().width() >= title->fontMetrics().horizontalAdvance(title->text()),
                     qPrintable(title->text()));
            // The window's two-second tick (the next lesson, the session line) fits the chips
            // again, and the title is whole as soon as it has run, not only after the next pass
            // of the event loop: on a busy machine a tick could fall just before the picture.
            QVERIFY(QMetaObject::invokeMethod(&window, "updateResourceTelemetry"));
            QVERIFY2(title->contentsRect().width() >= title->fontMetrics().horizontalAdvance(title->text()),
                     qPrintable(QStringLiteral("after the tick: ") + title->text()));
            const QImage image = window.grab().toImage();
            QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1366, 850));
            if (!folder.isEmpty())
                QVERIFY(
                    image.save(QStringLiteral("%1/%2-%3-%4.png")
                                   .arg(folder, demoSchool ? QStringLiteral("demo") : QStringLiteral("main"),
                                        dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   .arg(page, 2, 10, QLatin1Char('0'))));
            if (demoSchool && page == AccessPolicy::StudentsPage)
                QCOMPARE(largestTable(stack->currentWidget()), 10);
            if (demoSchool && page == AccessPolicy::AssessmentsPage)
                QVERIFY(largestTable(stack->currentWidget()) > 0);
        }
        QVERIFY(fixture.prompts.messages.isEmpty());
        QVERIFY(fixture.prompts.dialogTitles.isEmpty());
        if (dark) window.toggleDarkLightMode();
        applyLightTheme(qApp);
    }

    // The window appears at once on the demonstration school, its figures read off the window's
    // thread: its first frame shows no placeholder card ("TITLE", "0", "Subtitle") and no figure
    // it has not read, only what is read or the cards' word that they are being read; once read,
    // the school's figures. The fixture's school counts as set up, so no set-up wizard opens over
    // the dashboard either.
    void firstFrameShowsTheSchoolsFigures() {
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        DatabaseManager::instance()->seedDemoData();
        MainWindow window;
        window.resize(1366, 768);
        FirstPaint frame(&window);
        window.show();
        QVERIFY(frame.wait());
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        QCOMPARE(stack->currentIndex(), 0);
        QStringList shownFirst;
        for (const QLabel *label : stack->currentWidget()->findChildren<QLabel *>())
            if (label->isVisible()) shownFirst << label->text();

        auto *dashboard = window.findChild<DashboardPage *>();
        QVERIFY(dashboard);
        QVERIFY(QTest::qWaitFor([dashboard] { return !dashboard->readingFigures(); }, 120000));
        // Past the set-up check, which runs 350 ms after the window is built.
        QTest::qWait(600);
        QVERIFY2(fixture.deskTitles().isEmpty(), qPrintable(fixture.deskTitles().join(u'\n')));
        QStringList shownLater;
        for (const QLabel *label : stack->currentWidget()->findChildren<QLabel *>())
            if (label->isVisible()) shownLater << label->text();
        for (const QString &placeholder : {QStringLiteral("TITLE"), QStringLiteral("Subtitle")}) {
            QVERIFY2(!shownFirst.contains(placeholder), qPrintable(shownFirst.join(u'\n')));
            QVERIFY2(!shownLater.contains(placeholder), qPrintable(shownLater.join(u'\n')));
        }
        const QStringList reading = {QString(), QStringLiteral("\u2026"),
                                     QStringLiteral("Reading the school's figures\u2026")};
        for (const QString &text : std::as_const(shownFirst))
            QVERIFY2(reading.contains(text) || shownLater.contains(text), qPrintable(text));
        QVERIFY2(!shownLater.contains(reading.at(1)), qPrintable(shownLater.join(u'\n')));
        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(onScreen(&window).save(folder + QStringLiteral("/demo-settled-frame.png")));
        }
    }

    // In a consultant sandbox at a laptop's size, on its own page and another: the header's pill
    // names the sandbox whole (or cut in its middle, never at its ends), the page's title beside
    // it stays whole, and the status bar says a sandbox is open.
    void drawsTheSandboxHeader_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("school");
        QTest::newRow("light") << false << QStringLiteral("Green Hill Academy");
        QTest::newRow("dark") << true << QStringLiteral("Green Hill Academy");
        QTest::newRow("light, a long name")
            << false
            << QStringLiteral("St. Bartholomew's Mixed Day and Boarding Secondary "
                              "School & Junior Academy");
    }

    void drawsTheSandboxHeader() {
        QFETCH(bool, dark);
        QFETCH(QString, school);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        DatabaseManager *db = DatabaseManager::instance();
        db->setSandboxState(QString(), QString()); // the school of this row is its own
        QVERIFY(db->setSetting(QStringLiteral("school_name"), school));
        MainWindowFixture::signIn(QStringLiteral("Principal"), QStringLiteral("Grace Wanjiku Mwangi"));
        const QString backup =
            fixture.folder() + QStringLiteral("/Green_Hill_Academy_Backup_2026_12_14.qlabackup");
        QVERIFY(db->createEncryptedBackup(backup, QString()));
        QVERIFY(db->openConsultantSandbox(backup, QString()));
        MainWindow window;
        window.resize(1366, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (dark) window.toggleDarkLightMode();
        const auto *pill = window.findChild<QPushButton *>(QStringLiteral("sandboxButton"));
        const auto *title = window.findChild<QLabel *>(QStringLiteral("breadcrumbLabel"));
        const auto *status = window.findChild<QLabel *>(QStringLiteral("sandboxStatusLabel"));
        const QString whole =
            QStringLiteral("Sandbox: %1").arg(db->sandboxLabel()).replace(u'&', QStringLiteral("&&"));
        for (const int page : {int(BackupPageIndex), int(AccessPolicy::StudentsPage)}) {
            QVERIFY(window.switchToPage(page));
            QApplication::processEvents();
            QVERIFY(pill->isVisible());
            QVERIFY2(pill->width() >= pill->sizeHint().width(), qPrintable(pill->text()));
            QVERIFY2(pill->text() == whole || (pill->text().startsWith(QStringLiteral("Sandbox: ")) &&
                                               pill->text().endsWith(QStringLiteral(".qlabackup)")) &&
                                               pill->text().contains(QChar(0x2026))),
                     qPrintable(pill->text()));
            QCOMPARE(pill->toolTip(), QStringLiteral("Sandbox: %1").arg(db->sandboxLabel()));
            // The header is laid out again when its event arrives; a clock tick that restyles the
            // pill may put that a pass later.
            QTRY_VERIFY2(title->contentsRect().width() >=
                             title->fontMetrics().horizontalAdvance(title->text()),
                         qPrintable(title->text()));
            QVERIFY(status->isVisible());
            QCOMPARE(status->text(),
                     QStringLiteral("Consultant sandbox open \u2014 your school's own data is untouched"));
            // The notice whole, as every status line's tooltip holds it, then the sandbox's name.
            QCOMPARE(status->toolTip(), status->text() + QLatin1Char('\n') + pill->toolTip());
            const QImage image = window.grab().toImage();
            const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                QVERIFY(image.save(
                    QStringLiteral("%1/sandbox-header-%2-%3-%4.png")
                        .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                        .arg(page)
                        .arg(school.size() > 30 ? QStringLiteral("long") : QStringLiteral("short"))));
        }
        QVERIFY(db->reopenDatabase());
        QApplication::processEvents();
        window.switchToPage(0);
        QApplication::processEvents();
        QVERIFY(!status->isVisible());
        QVERIFY(!pill->isVisible());
        if (dark) window.toggleDarkLightMode();
        applyLightTheme(qApp);
    }

    // Below 1080 px the sidebar is a column of icons.
    void drawsTheNarrowSidebar_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void drawsTheNarrowSidebar() {
        QFETCH(bool, dark);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        MainWindowFixture::signIn(QStringLiteral("Bursar"), QStringLiteral("Faith Njeri"));
        MainWindow window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (dark) window.toggleDarkLightMode();
        QVERIFY(window.switchToPage(3));
        QVERIFY(window.isSidebarCollapsed());
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(image.save(QStringLiteral("%1/main-%2-narrow.png")
                                   .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        if (dark) window.toggleDarkLightMode();
        applyLightTheme(qApp);
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(MainWindowScreensTest)
#include "tst_mainwindow_screens.moc"
