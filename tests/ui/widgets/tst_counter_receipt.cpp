// The counter receipt as a page prints it: the bytes reach the chosen printer, the PDF copy
// lands in the program's private folder under a safe name, and while a slow printer is waited
// for the action cannot be started again and the window can be closed without harm.

#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "devices/printing/ReceiptPrinter.h"
#include "documents/receipts/ThermalReceipt.h"
#include "support/DeskSwitch.h"
#include "support/PdfProbe.h"
#include "support/ReceiptSamples.h"
#include "support/SilentPeer.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "ui/widgets/CounterReceipt.h"

#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A page with a "Print Counter Receipt" button that prints the way a page should.
class CounterWindow : public QWidget {
public:
    CounterWindow() {
        auto *layout = new QVBoxLayout(this);
        print = new QPushButton(u"Print Counter Receipt"_s, this);
        layout->addWidget(print);
        connect(print, &QPushButton::clicked, this, [this] { printReceipt(); });
    }

    void printReceipt() {
        ++started;
        const std::optional<CounterReceipt> receipt =
            printCounterReceipt(this, {print}, payment, learner, u"Receipt_80mm_%1.pdf"_s);
        if (!receipt) return;
        outcome = receipt->message;
    }

    QPushButton *print = nullptr;
    FeeTransactionRecord payment = sampleCounterPayment();
    StudentRecord learner = sampleCounterLearner();
    int started = 0;
    QString outcome;
};

} // namespace

class CounterReceiptTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_school;
    std::unique_ptr<SilentPeer> m_silent;

    // The default receipt printer: one that takes the connection and never reads, and a
    // receipt far larger than the kernel holds for it, so the send waits its whole limit.
    void registerSilentPrinter(CounterWindow &window) {
        HardwareDeviceRecord device = receiptPrinterRecord(
            u"NETWORK_RAW_9100"_s, u"127.0.0.1:%1"_s.arg(m_silent->port()), u"Jammed POS"_s);
        device.is_default = true;
        QVERIFY(DatabaseManager::instance()->saveHardwareDevice(device));
        window.learner.full_name = u"A"_s.repeated(24 * 1024 * 1024);
        setReceiptPrinterWaitLimit(800);
    }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
        m_silent = std::make_unique<SilentPeer>();
        QVERIFY(m_silent->ok());
    }

    void init() {
        m_school = std::make_unique<ScratchDatabase>();
        QVERIFY(m_school->ok());
        QFile::remove(receiptSpoolPath());
    }

    void cleanup() {
        m_school.reset();
        setReceiptPrinterWaitLimit(0);
    }

    // With no printer registered the bytes, drawer kick included, go to the spool; the copy is
    // written to the private folder. A receipt number that reads as a path stays a file name.
    void spooledReceiptAndItsCopy_data() {
        QTest::addColumn<QString>("receiptNo");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "RCT-2026-0007"
                               << "Receipt_80mm_RCT-2026-0007.pdf";
        QTest::newRow("slashes and dots") << "../../etc/RCT 1"
                                          << "Receipt_80mm__._.._etc_RCT_1.pdf";
        QTest::newRow("only dots") << ".."
                                   << "Receipt_80mm__..pdf";
    }
    void spooledReceiptAndItsCopy() {
        QFETCH(QString, receiptNo);
        QFETCH(QString, fileName);
        const FeeTransactionRecord payment = sampleCounterPayment(receiptNo);
        const std::optional<CounterReceipt> receipt =
            printCounterReceipt(nullptr, {}, payment, sampleCounterLearner(), u"Receipt_80mm_%1.pdf"_s);
        QVERIFY(receipt.has_value());
        QVERIFY(receipt->transmitted);
        QCOMPARE(receipt->message,
                 u"Spooler 'Bursar 80mm Thermal POS & ESC/POS Engine' processed %1 ESC/POS bytes (%2)."_s
                     .arg(readFileBytes(receiptSpoolPath()).size())
                     .arg(receiptSpoolPath()));
        QCOMPARE(readFileBytes(receiptSpoolPath()),
                 buildEscPosReceipt(payment, sampleCounterLearner(), true).value());
        QCOMPARE(QDir(QFileInfo(receiptSpoolPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"last_thermal_receipt.escpos"_s});

        // Kept where the bursar finds it again after the program has closed: the program's folder
        // in the documents folder, never a folder that goes with the run.
        const QString folder = counterReceiptFolder();
        QCOMPARE(folder,
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Quellora"_s);
        QVERIFY(receipt->pdfWritten);
        QCOMPARE(receipt->pdfPath, folder + u'/' + fileName);
        QCOMPARE(QFileInfo(receipt->pdfPath).canonicalPath(), QFileInfo(folder).canonicalFilePath());
        QCOMPARE(PdfProbe(receipt->pdfPath).info().pages, 1);
        QVERIFY(QFile::permissions(folder) == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
    }

    // While the send waits the button is off, so a second click starts nothing; afterwards it
    // is on again and the page shows what the transmission said.
    void actionIsOffWhileTheSendWaits() {
        CounterWindow window;
        registerSilentPrinter(window);
        window.show();
        bool offDuringWait = false;
        QTimer::singleShot(200, &window, [&] {
            offDuringWait = !window.print->isEnabled();
            window.print->click();
        });
        window.print->click();
        QVERIFY(offDuringWait);
        QCOMPARE(window.started, 1);
        QVERIFY2(window.outcome.startsWith(u"Sent only "_s), qPrintable(window.outcome.left(200)));
        QVERIFY(window.print->isEnabled());
    }

    // Another user signed in at the desk while the printer was waited for: the slot is told
    // nothing to show, and no copy of the receipt is written for the one signed in now.
    void signedOutMidSendShowsAndWritesNothing() {
        CounterWindow window;
        registerSilentPrinter(window);
        window.show();
        // A copy an earlier print left would stand for one written now.
        const QString copy =
            counterReceiptFolder() + u"/Receipt_80mm_"_s + window.payment.receipt_no + u".pdf"_s;
        QFile::remove(copy);
        const DeskSwitchDuringWait desk([&window] { return !window.print->isEnabled(); });
        window.print->click();
        QVERIFY(desk.switchedDuringTheWait());
        QCOMPARE(window.started, 1);
        QCOMPARE(window.outcome, QString());
        QVERIFY2(!QFile::exists(copy), qPrintable(copy));
    }

    // Closing the window while the printer is waited for: the slot returns without touching
    // what is gone.
    void closingTheWindowMidSendIsSafe() {
        auto *window = new CounterWindow;
        registerSilentPrinter(*window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        const QPointer<CounterWindow> watched(window);
        QTimer::singleShot(200, [window] { window->close(); });
        window->print->click();
        QTRY_VERIFY(watched.isNull());
    }
};

QTEST_MAIN(CounterReceiptTest)
#include "tst_counter_receipt.moc"
