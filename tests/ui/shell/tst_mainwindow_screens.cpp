// The main window drawn at a common laptop size in both themes with each page selected.
// With QUELLORA_SCREENSHOT_DIR set the pictures are kept there for a look.

#include "MainWindowFixture.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStackedWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;

class MainWindowScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { MainWindowFixture::prepareProgram(); }

    void drawsEveryPageInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void drawsEveryPageInBothThemes() {
        QFETCH(bool, dark);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("school_name"),
                                                        QStringLiteral("Mwangaza Academy")));
        MainWindowFixture::signIn(QStringLiteral("Principal"), QStringLiteral("Grace Wanjiku Mwangi"));
        MainWindow window;
        window.resize(1366, 850);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (dark) window.toggleDarkLightMode();

        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) QVERIFY(QDir().mkpath(folder));
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        for (int page = 0; page < 17; ++page) {
            QVERIFY(window.switchToPage(page));
            QCOMPARE(stack->currentIndex(), page);
            QApplication::processEvents();
            const QImage image = window.grab().toImage();
            QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1366, 850));
            if (!folder.isEmpty())
                QVERIFY(image.save(QStringLiteral("%1/main-%2-%3.png")
                                       .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                       .arg(page, 2, 10, QLatin1Char('0'))));
        }
        QVERIFY(fixture.prompts.messages.isEmpty());
        if (dark) window.toggleDarkLightMode();
        applyLightTheme(qApp);
    }

    // Below 1080 px the sidebar is a column of icons.
    void drawsTheNarrowSidebar_data() { drawsEveryPageInBothThemes_data(); }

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
