// What a scan at the desk did, punched or refused, is readable in the status bar for its ten
// seconds at 1366 px, in both themes: the labels beside the message never take its room.

#include "MainWindowTestBase.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QStatusBar>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

class DeskStatusTest : public MainWindowTestBase {
    Q_OBJECT

protected:
    void afterFixtureGone() override { applyLightTheme(qApp); }

private slots:
    void scanOutcomeIsReadable_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("summary");
        const QString card =
            u"Scanned Learner ID Card: Baraka Mwangi Otieno (ADM-2026-014 — Grade 7 (Primary) "
            "East, Balance: KES 12,500.00)"_s;
        const QString refused = card + u" — Not marked: Baraka Mwangi Otieno (ADM-2026-014) is not in a "
                                       "class you teach."_s;
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("%s: punched", theme) << dark << card;
            QTest::addRow("%s: refused", theme) << dark << refused;
        }
    }
    void scanOutcomeIsReadable() {
        QFETCH(bool, dark);
        QFETCH(QString, summary);
        if (dark) applyDarkTheme(qApp);
        MainWindowFixture::signIn(u"Teacher"_s);
        MainWindow window;
        window.resize(1366, 740);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStatusBar *bar = window.statusBar();
        emit BarcodeScannerService::instance()->barcodeNotification(summary);
        QCOMPARE(bar->currentMessage(), summary);
        QCoreApplication::processEvents();
        // The bar draws its message from its left edge to the first label standing on its right.
        int right = bar->width() - 12;
        for (const QWidget *label : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (label->isVisible() && label->geometry().left() > bar->width() / 8)
                right = std::min(right, label->geometry().left() - 1);
        const int room = right - 6;
        const int needed = bar->fontMetrics().horizontalAdvance(summary);
        QVERIFY2(room >= needed,
                 qPrintable(u"the message has %1 px of the %2 it needs"_s.arg(room).arg(needed)));
        // Gone after its time, the bar's own labels show again.
        bar->clearMessage();
        QVERIFY(window.findChild<QWidget *>(u"telemetryLabel"_s)->isVisible());
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(DeskStatusTest)
#include "tst_deskstatus.moc"
