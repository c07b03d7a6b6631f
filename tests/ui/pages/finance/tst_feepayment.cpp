// One fee payment's path on the finance page: the dialog as the bursar fills it, the row and
// its audit entry, the administrator's alert reaching a fake provider on loopback, the A4
// receipt's preview; what a refused write, a missing phone, a provider that never answers and a
// store-only role do to it; and the reprints: the A4 receipt of the chosen row and the counter
// receipt on printers that take, refuse, ignore or drop the bytes.

#include "FinancePageFixture.h"
#include "core/database/SettingsStore.h"
#include "core/devices/DeviceRecords.h"
#include "core/security/AccessPolicy.h"
#include "devices/printing/ReceiptPrinter.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "documents/receipts/ThermalReceipt.h"
#include "services/messaging/DeliveryFixture.h"
#include "support/ContrastCheck.h"
#include "support/DialogScript.h"
#include "support/LearnerTyping.h"
#include "support/LoopbackHttpPeer.h"
#include "support/LoopbackProviders.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/ReceiptSamples.h"
#include "support/SilentPeer.h"
#include "support/UrlCatcher.h"
#include "ui/widgets/CounterReceipt.h"
#include "ui/widgets/LearnerChoiceBox.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A raw printing port on loopback that keeps what it is sent; one that drops every connection
// as soon as it comes.
class LoopbackPrinter {
public:
    explicit LoopbackPrinter(bool drops = false) {
        m_listening = m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, drops] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                if (drops) {
                    socket->abort();
                    continue;
                }
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { m_received += socket->readAll(); });
            }
        });
    }
    bool listening() const { return m_listening; }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray received() const { return m_received; }

private:
    QTcpServer m_server;
    bool m_listening = false;
    QByteArray m_received;
};

bool storePrinter(quint16 port) {
    HardwareDeviceRecord printer =
        receiptPrinterRecord(u"NETWORK_RAW_9100"_s, u"127.0.0.1:%1"_s.arg(port), u"Counter POS-80"_s);
    printer.is_default = true;
    return DatabaseManager::instance()->saveHardwareDevice(printer);
}

// The payments stored, newest first: "receipt|votehead|method|reference|amount|term|year|date|by".
QStringList storedPayments() {
    return queryRows(
        DatabaseManager::instance()->database(),
        u"SELECT receipt_no, votehead, payment_method, reference_code, amount, term, academic_year, "
        "tx_date, recorded_by FROM fee_transactions WHERE tx_type = 'PAYMENT' ORDER BY id DESC"_s);
}

// "channel|message" of each alert the gateways sent or logged.
QStringList alertsSent() {
    return queryRows(DatabaseManager::instance()->database(),
                     u"SELECT channel, message_text FROM parent_notices ORDER BY id"_s);
}

} // namespace

class FeePaymentTest : public PageTest<FinancePageFixture> {
    Q_OBJECT

    std::unique_ptr<LoopbackHttpPeer> m_provider;
    std::unique_ptr<LoopbackProviders> m_fake;
    QTemporaryDir m_previews;

    // The first dialog is the payment form, answered by form; the receipt's preview that follows
    // is painted to PDF files in the test's folder.
    void answerFormThenPreview(PreviewCapture &receipt, DialogAnswer form) {
        receipt.answer(m_fixture->prompts, m_previews.path());
        m_fixture->prompts.onDialog = answersInTurn({std::move(form), m_fixture->prompts.onDialog});
    }

    static QString receiptText(const PreviewCapture &receipt) {
        return receipt.files.isEmpty() ? QString() : foldBlanks(PdfProbe(receipt.files.first()).text());
    }

protected:
    void setUpFixture() override {
        PageTest::setUpFixture();
        if (QTest::currentTestFailed()) return;
        QVERIFY(m_previews.isValid());
        m_provider = std::make_unique<LoopbackHttpPeer>();
        QVERIFY(m_provider->listen());
        m_fake = std::make_unique<LoopbackProviders>(m_provider->port());
        QVERIFY(useKeyedMspaceGateways());
        QVERIFY(DatabaseManager::instance()->setSetting(u"admin_notification_phone"_s, u"0712345678"_s));
        QFile::remove(receiptSpoolPath());
    }
    void tearDownFixture() override {
        m_fake.reset();
        m_provider.reset();
        setReceiptPrinterWaitLimit(0);
        PageTest::tearDownFixture();
    }

private slots:
    void initTestCase() {
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
    }

    // A learner invoiced and part paid pays through the dialog: the list shows what is owed,
    // the row is stored and audited, the ledger leads with it, the administrator hears of it
    // by WhatsApp and SMS with the balance left, and the receipt closes on the same balance,
    // all to the cent. A votehead left blank is booked to "Tuition"; left as proposed, the
    // dialog posts its proposed method and votehead with the amount typed. The amount starts
    // empty, 15,000.00 its placeholder only.
    void paymentThroughTheDialog_data() {
        QTest::addColumn<qint64>("invoiced");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("paying");
        QTest::addColumn<QString>("balance");
        QTest::newRow("as proposed")
            << qint64(4000000) << qint64(1000000) << false << u"KES 30,000.00"_s
            << u"RCT-2026-0003|Term 1 Tuition & Fees|Mobile Money||15000|Term 1|2026|"
               "2026-03-01|Wanjiru Kamau"_s
            << u"KES 15,000.00"_s << u"KES 15,000.00"_s;
        QTest::newRow("blank votehead, cents")
            << qint64(4000010) << qint64(1000005) << true << u"KES 30,000.05"_s
            << u"RCT-2026-0003|Tuition|Cash|QAB12CD34|15000.35|Term 1|2026|2026-03-01|Wanjiru Kamau"_s
            << u"KES 15,000.35"_s << u"KES 14,999.70"_s;
    }
    void paymentThroughTheDialog() {
        QFETCH(qint64, invoiced);
        QFETCH(qint64, paid);
        QFETCH(bool, typed);
        QFETCH(QString, listed);
        QFETCH(QString, stored);
        QFETCH(QString, paying);
        QFETCH(QString, balance);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"INVOICE"_s, invoiced).isEmpty());
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"PAYMENT"_s, paid).isEmpty());
        const auto page = FinancePageFixture::openPage();

        QStringList learners, methods, labels;
        QString method, votehead, amountShown, amountPlaceholder;
        double minimum = 0, maximum = 0, step = 0;
        PreviewCapture receipt;
        answerFormThenPreview(receipt, fillAndSave([&](QDialog *dialog) {
                                  learners = comboTexts(dialogField<QComboBox>(dialog, "learnerBox"));
                                  chooseLearnerOf(dialog, u"ADM-001"_s);
                                  methods = comboTexts(dialogField<QComboBox>(dialog, "methodBox"));
                                  method = dialogField<QComboBox>(dialog, "methodBox")->currentText();
                                  votehead = dialogField<QLineEdit>(dialog, "voteheadEdit")->text();
                                  auto *amount = dialogField<QDoubleSpinBox>(dialog, "amountSpin");
                                  minimum = amount->minimum();
                                  maximum = amount->maximum();
                                  step = amount->singleStep();
                                  amountShown = amount->text();
                                  amountPlaceholder = amount->findChild<QLineEdit *>()->placeholderText();
                                  labels = formLabels(dialog);
                                  if (!typed) {
                                      typeIntoBox(amount, u"15000"_s);
                                      return;
                                  }
                                  dialogField<QComboBox>(dialog, "methodBox")->setCurrentText(u"Cash"_s);
                                  dialogField<QLineEdit>(dialog, "voteheadEdit")->setText(u"   "_s);
                                  dialogField<QLineEdit>(dialog, "referenceEdit")->setText(u" QAB12CD34 "_s);
                                  amount->setValue(15000.35);
                              }));
        buttonWithText(page.get(), u"+ Record Payment"_s)->click();

        QCOMPARE(learners, QStringList{u"Achieng Otieno (ADM-001) — Bal: "_s + listed});
        QCOMPARE(methods, (QStringList{u"Mobile Money"_s, u"Bank Transfer"_s, u"Cheque"_s, u"Cash"_s}));
        QCOMPARE(method, u"Mobile Money"_s);
        QCOMPARE(votehead, u"Term 1 Tuition & Fees"_s);
        QCOMPARE((QList<double>{minimum, maximum, step}), (QList<double>{100, 5000000, 1000}));
        QCOMPARE(amountShown, QString());
        QCOMPARE(amountPlaceholder, u"e.g. 15,000.00"_s);
        QCOMPARE(labels, (QStringList{u"Select Learner:"_s, u"Payment Method:"_s, u"Transaction Reference:"_s,
                                      u"Votehead / Description:"_s, u"Amount Paid (KES):"_s}));

        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 (QStringList{u"Record Student Fee Payment"_s,
                              u"Print Preview — Official Fee Receipt (RCT-2026-0003)"_s}));
        QCOMPARE(storedPayments().value(0), stored);
        QCOMPARE(auditCount(u"FINANCE_PAYMENT"_s), 2);
        QCOMPARE(lastAuditDetails(u"FINANCE_PAYMENT"_s),
                 u"RCT-2026-0003 KES %1 (%2)"_s.arg(paying.mid(4).remove(u','), stored.section(u'|', 2, 2)));
        QCOMPARE(shownReceipts(page->feesTab()).value(0), u"RCT-2026-0003"_s);
        // The channel with its reference, or alone when it has none: never "Mobile Money ()".
        const QStringList fields = stored.split(u'|');
        const QTableWidgetItem *channel = page->feesTab()->ledgerTable()->item(0, 5);
        QCOMPARE(channel ? channel->text() : QString(),
                 fields.at(3).isEmpty() ? fields.at(2) : u"%1 (%2)"_s.arg(fields.at(2), fields.at(3)));

        // A payment posted without a reference names none, never "Ref: ,".
        const QString reference = fields.at(3).isEmpty() ? QString() : u"Ref: %1, "_s.arg(fields.at(3));
        const QString alert =
            u"Fee payment of %1 received for Achieng Otieno (ADM-001) via %2 [%3Votehead: %4]. New Bal: %5"_s
                .arg(paying, fields.at(2), reference, fields.at(1), balance);
        const QStringList alerts = alertsSent();
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(m_provider->requests().size(), 2);
        for (const QString &sent : alerts)
            QVERIFY2(sent.contains(alert), qPrintable(sent));
        QVERIFY(alerts.at(0).startsWith(u"WHATSAPP|"_s) && alerts.at(1).startsWith(u"SMS|"_s));

        const QString printed = receiptText(receipt);
        QVERIFY2(printed.contains(u"RCT-2026-0003"_s) &&
                     printed.contains(u"Current Closing Fee Balance: "_s + balance),
                 qPrintable(printed));
        const QString channelLine = fields.at(3).isEmpty()
                                        ? u"Payment Channel: %1"_s.arg(fields.at(2))
                                        : u"Payment Channel: %1 (Ref: %2)"_s.arg(fields.at(2), fields.at(3));
        QVERIFY2(printed.contains(channelLine) && !printed.contains(u"(Ref: )"_s), qPrintable(printed));
    }

    // The alert and the receipt tell the row this payment wrote, read by its id: a payment for
    // the same learner posted in between by another desk (here written by a trigger right after
    // ours) never lands on this bursar's receipt.
    void receiptShowsTheRowItWrote() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"INVOICE"_s, 4000000).isEmpty());
        QVERIFY(
            exec(DatabaseManager::instance()->database(),
                 u"CREATE TRIGGER other_desk AFTER INSERT ON fee_transactions WHEN NEW.reference_code = "
                 "'DESK-A' BEGIN INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                 "payment_method, reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES "
                 "('RCT-OTHER-DESK', NEW.student_id, 'PAYMENT', 'Lunch', 'Cash', 'DESK-B', 999, 'Term 1', "
                 "'2026', '2026-03-01', 'Other Bursar'); END"_s));
        const auto page = FinancePageFixture::openPage();
        PreviewCapture receipt;
        answerFormThenPreview(receipt, fillAndSave([](QDialog *dialog) {
                                  chooseLearnerOf(dialog, u"ADM-001"_s);
                                  dialogField<QLineEdit>(dialog, "referenceEdit")->setText(u"DESK-A"_s);
                                  dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(15000);
                              }));
        buttonWithText(page.get(), u"+ Record Payment"_s)->click();

        QCOMPARE(m_fixture->prompts.dialogTitles.value(1),
                 u"Print Preview — Official Fee Receipt (RCT-2026-0002)"_s);
        const QString printed = receiptText(receipt);
        QVERIFY2(printed.contains(u"RCT-2026-0002"_s) && !printed.contains(u"RCT-OTHER-DESK"_s),
                 qPrintable(printed));
        for (const QString &sent : alertsSent())
            QVERIFY2(sent.contains(u"[Ref: DESK-A,"_s), qPrintable(sent));
    }

    // A payment recorded from the expenses tab (Ctrl+P reaches the fee desk from any tab): the
    // cashbook position on screen reads the new receipts total at once, and still does after
    // a trip to another tab and back.
    void paymentFromAnotherTabShowsOnIt() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"INVOICE"_s, 4000000).isEmpty());
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"PAYMENT"_s, 1000000).isEmpty());
        const auto page = FinancePageFixture::openPage();
        auto *tabs = page->findChild<QTabWidget *>();
        QVERIFY(tabs);
        tabs->setCurrentIndex(1);
        auto *position = page->findChild<QLabel *>(u"cashbookPosition"_s);
        QVERIFY(position);
        QVERIFY2(position->text().contains(u"Total Fee Receipts: KES 10,000.00"_s),
                 qPrintable(position->text()));

        PreviewCapture receipt;
        answerFormThenPreview(
            receipt, fillAndSave([](QDialog *dialog) {
                chooseLearnerOf(dialog, u"ADM-001"_s);
                dialogField<QLineEdit>(dialog, "referenceEdit")->setText(u"FROM-EXPENSES"_s);
                dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(2500);
            }));
        QVERIFY(page->runAction(QLatin1String(PageAction::kRecordFeePayment)));
        QCOMPARE(storedPayments().size(), 2);
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY2(position->text().contains(u"Total Fee Receipts: KES 12,500.00"_s),
                 qPrintable(u"the expenses tab still shows: "_s + position->text()));
        tabs->setCurrentIndex(2);
        tabs->setCurrentIndex(1);
        QVERIFY2(position->text().contains(u"Total Fee Receipts: KES 12,500.00"_s),
                 qPrintable(position->text()));
    }

    // A reference already on the ledger, for any learner, is asked about before anything is
    // posted, naming the earlier receipt, its learner and amount: No posts nothing and keeps
    // the form, Yes posts. Codes compare whole, in any case and without blanks around them; a
    // longer code or an empty one is no match and posts without a question.
    void duplicateReferenceAsksFirst_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("yes");
        QTest::newRow("same code, No") << u"QAB12CD34"_s << true << false;
        QTest::newRow("same code, Yes") << u"QAB12CD34"_s << true << true;
        QTest::newRow("other case and blanks, No") << u" qab12cd34 "_s << true << false;
        QTest::newRow("longer code") << u"QAB12CD345"_s << false << false;
        QTest::newRow("empty reference") << QString() << false << false;
    }
    void duplicateReferenceAsksFirst() {
        QFETCH(QString, typed);
        QFETCH(bool, asked);
        QFETCH(bool, yes);
        const int amani = WelfarePageFixture::addLearner(u"ADM-2026-001"_s, u"Amani Wanjiku Njoroge"_s);
        const int brian = WelfarePageFixture::addLearner(u"ADM-2026-002"_s, u"Brian Kamau"_s);
        QCOMPARE(
            FinancePageFixture::addLedgerRow(amani, u"PAYMENT"_s, 1500000, u"Mobile Money"_s, u"QAB12CD34"_s),
            u"RCT-2026-0001"_s);
        QCOMPARE(FinancePageFixture::addLedgerRow(brian, u"PAYMENT"_s, 200000, u"Cash"_s, QString()),
                 u"RCT-2026-0002"_s);
        const auto page = FinancePageFixture::openPage();
        const QStringList before = storedPayments();
        if (asked) m_fixture->prompts.answers.enqueue(yes);
        int firstPress = -1;
        PreviewCapture receipt;
        answerFormThenPreview(receipt, [&](QDialog *dialog) {
            auto *box = dialogField<QComboBox>(dialog, "learnerBox");
            box->setCurrentIndex(box->findData(brian));
            dialogField<QLineEdit>(dialog, "referenceEdit")->setText(typed);
            dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(15000);
            firstPress = pressSave(dialog);
            return firstPress;
        });
        buttonWithText(page.get(), u"+ Record Payment"_s)->click();

        QStringList questions;
        for (const auto &message : std::as_const(m_fixture->prompts.messages))
            if (message.kind == u"question"_s) questions << message.title + u": "_s + message.text;
        const bool posted = !asked || yes;
        if (asked)
            QCOMPARE(questions,
                     QStringList{u"Reference Already Recorded: The reference QAB12CD34 is already on the "
                                 "ledger: receipt RCT-2026-0001, KES 15,000.00 for Amani Wanjiku Njoroge "
                                 "(ADM-2026-001) on 2026-03-01.\n\nPost this payment as well?"_s});
        else
            QCOMPARE(questions, QStringList());
        QCOMPARE(firstPress, int(posted ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(storedPayments().size(), before.size() + (posted ? 1 : 0));
        if (!posted) QCOMPARE(storedPayments(), before);
    }

    // Closed, the learner box keeps the admission number and the balance in view and cuts the
    // name instead; typing part of a name or an admission number, anywhere in it, chooses the
    // first learner whose entry holds it.
    void learnerBoxShowsTheBalanceAndFinds() {
        WelfarePageFixture::addLearner(u"ADM-2026-00041"_s, u"Amani Otieno"_s);
        const int long_ = WelfarePageFixture::addLearner(
            u"ADM-2026-00042-B"_s, u"Wanjiku Nyambura Achieng-Odhiambo Wairimu Chebet"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(long_, u"INVOICE"_s, 950000).isEmpty());
        WelfarePageFixture::addLearner(u"ADM-2026-00043"_s, u"Brian Kamau"_s);
        const auto page = FinancePageFixture::openPage();
        QString shownLong, tooltip, afterNumber;
        // In the desk's own style, whose padding the box's text has to fit in as well.
        applyLightTheme(qApp);
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return QDialog::Rejected;
            auto *box = dialogField<QComboBox>(dialog, "learnerBox");
            box->setFocus();
            QTest::keyClicks(box, u"nyambura"_s);
            box->repaint();
            shownLong = box->property("shownText").toString();
            tooltip = box->toolTip();
            // Back in the box after another field: a new text.
            dialogField<QLineEdit>(dialog, "referenceEdit")->setFocus();
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(box, u"00043"_s);
            afterNumber = box->currentText();
            return QDialog::Rejected;
        };
        page->recordFeePayment();
        const QString balance = u" (ADM-2026-00042-B) — Bal: KES 9,500.00"_s;
        QVERIFY2(shownLong.endsWith(balance) && shownLong.startsWith(u"Wanjiku"_s) &&
                     shownLong.contains(u'…'),
                 qPrintable(shownLong));
        QCOMPARE(tooltip, u"Wanjiku Nyambura Achieng-Odhiambo Wairimu Chebet"_s + balance);
        QVERIFY2(afterNumber.startsWith(u"Brian Kamau (ADM-2026-00043)"_s), qPrintable(afterNumber));
    }

    // A learner's card scanned into the learner box (a burst of keys a few milliseconds apart,
    // ending in Enter) finds the learner there, as typing does: the form stays open for the
    // bursar, and no attendance punch is written for the learner paying fees at the desk.
    void cardScannedIntoTheLearnerBox_data() {
        QTest::addColumn<QString>("card");
        QTest::newRow("admission number") << u"ADM-2026-00041"_s;
        QTest::newRow("card QR") << u"QUELLORA|ID|ADM-2026-00041||2026"_s;
    }
    void cardScannedIntoTheLearnerBox() {
        QFETCH(QString, card);
        const int amani = WelfarePageFixture::addLearner(u"ADM-2026-00041"_s, u"Amani Otieno"_s);
        WelfarePageFixture::addLearner(u"ADM-2026-00043"_s, u"Brian Kamau"_s);
        BarcodeScannerService *scanner = BarcodeScannerService::instance();
        qint64 now = 0;
        scanner->setKeyClock([&now] { return now; });
        scanner->attachTo(qApp);
        QSignalSpy cards(scanner, &BarcodeScannerService::studentCardScanned);
        const auto page = FinancePageFixture::openPage();
        int chosen = -1;
        bool open = false;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return QDialog::Rejected;
            auto *box = dialogField<LearnerChoiceBox>(dialog, "learnerBox");
            box->setFocus(Qt::TabFocusReason);
            now += 10000;
            for (const QChar key : card) {
                now += 15;
                QTest::keyClick(box, key.toLatin1());
            }
            now += 15;
            QTest::keyClick(box, Qt::Key_Return);
            chosen = box->currentLearnerId();
            open = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            return QDialog::Rejected;
        };
        page->recordFeePayment();
        qApp->removeEventFilter(scanner);
        // The clock read the test's own time, which ends here.
        scanner->setKeyClock({});
        QCOMPARE(chosen, amani);
        QVERIFY(open);
        QCOMPARE(cards.size(), 0);
        QCOMPARE(scalar(m_fixture->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt(), 0);
        QCOMPARE(scalar(m_fixture->db(), u"SELECT COUNT(*) FROM attendance"_s).toInt(), 0);
    }

    // A card is one event: the first card's Return chooses its learner and moves on, and the
    // second card, read straight after wherever the focus then is, names the second learner and is
    // typed into no field. The amount and reference typed by keys alone after it land in their
    // boxes, and the payment is the second learner's, with the figure and reference typed.
    void secondCardAndKeysAlonePayForTheSecondLearner() {
        WelfarePageFixture::addLearner(u"ADM-016"_s, u"Amani Otieno"_s);
        const int brian = WelfarePageFixture::addLearner(u"ADM-017"_s, u"Brian Kamau"_s);
        const auto page = FinancePageFixture::openPage();
        // Every key at a scanner's pace.
        BarcodeScannerService::instance()->setKeyClock([] { return qint64(0); });
        int chosen = -1;
        QString method;
        PreviewCapture receipt;
        answerFormThenPreview(receipt, [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return int(QDialog::Rejected);
            auto *box = dialogField<LearnerChoiceBox>(dialog, "learnerBox");
            box->setFocus(Qt::TabFocusReason);
            // Each card ended by its own Enter, the scanner typing wherever the focus is.
            for (const QString &card : {u"QUELLORA|ID|ADM-016||2026"_s, u"QUELLORA|ID|ADM-017||2026"_s}) {
                QTest::keyClicks(QApplication::focusWidget(), card);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            chosen = box->currentLearnerId();
            method = dialogField<QComboBox>(dialog, "methodBox")->currentText();
            // Payment Method, then the reference, the votehead as proposed, and the amount.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClicks(QApplication::focusWidget(), u"QK12ABC"_s);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClicks(QApplication::focusWidget(), u"500"_s);
            return pressSave(dialog);
        });
        buttonWithText(page.get(), u"+ Record Payment"_s)->click();
        BarcodeScannerService::instance()->setKeyClock({});
        QCOMPARE(chosen, brian);
        QCOMPARE(method, u"Mobile Money"_s);
        QVERIFY2(m_fixture->prompts.messages.isEmpty(),
                 qPrintable(m_fixture->prompts.messages.value(0).text));
        QCOMPARE(
            scalar(m_fixture->db(),
                   u"SELECT student_id || '|' || amount || '|' || reference_code || '|' || payment_method "
                   "FROM fee_transactions WHERE tx_type = 'PAYMENT'"_s)
                .toString(),
            u"%1|500.0|QK12ABC|Mobile Money"_s.arg(brian));
    }

    // A card scanned straight after an M-Pesa code typed into the reference is no part of the
    // code: the payment is posted under the code alone, and the same code typed alone for the next
    // payment is asked about as already recorded, so one payment is not credited twice.
    void cardAfterACodeIsNoPartOfIt() {
        const int amani = WelfarePageFixture::addLearner(u"ADM-2026-006"_s, u"Amani Otieno"_s);
        const auto page = FinancePageFixture::openPage();
        qint64 now = 10000;
        BarcodeScannerService::instance()->setKeyClock([&now] { return now; });
        const QString card = u"QUELLORA|ID|ADM-2026-006||2026"_s;
        const auto keys = [&now](const QString &text, int gapMs) {
            for (const QChar key : text) {
                now += gapMs;
                QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
            }
            now += gapMs;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        int posted = 0;
        for (int payment = 0; payment < 2; ++payment) {
            PreviewCapture receipt;
            answerFormThenPreview(receipt, [&](QDialog *dialog) {
                dialog->show();
                if (!QTest::qWaitForWindowActive(dialog)) return int(QDialog::Rejected);
                dialogField<LearnerChoiceBox>(dialog, "learnerBox")->setFocus(Qt::TabFocusReason);
                keys(card, 5);
                // Payment Method as proposed; the code by hand, the card read onto its end.
                keys(QString(), 300);
                now += 300;
                for (const QChar key : u"QK55XYZ"_s) {
                    now += 300;
                    QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
                }
                if (payment == 0) keys(card, 5);
                keys(QString(), 300);
                keys(QString(), 300);
                keys(u"500"_s, 300);
                return pressSave(dialog);
            });
            buttonWithText(page.get(), u"+ Record Payment"_s)->click();
            if (payment == 0)
                posted = scalar(m_fixture->db(),
                                u"SELECT COUNT(*) FROM fee_transactions WHERE tx_type = 'PAYMENT'"_s)
                             .toInt();
        }
        BarcodeScannerService::instance()->setKeyClock({});
        QStringList questions;
        for (const auto &message : std::as_const(m_fixture->prompts.messages))
            questions << message.title;
        QCOMPARE(posted, 1);
        QCOMPARE(questions, QStringList{u"Reference Already Recorded"_s});
        QCOMPARE(queryRows(m_fixture->db(),
                           u"SELECT student_id || '|' || reference_code FROM fee_transactions WHERE "
                           "tx_type = 'PAYMENT'"_s),
                 QStringList{u"%1|QK55XYZ"_s.arg(amani)});
    }

    // A click drops the learner list down; the admission number typed into the open list and
    // Enter choose that learner, not the first, whose name the open list's own search would have
    // looked at; the payment is hers. A text no learner has chooses nobody: Save says so and
    // nothing is posted.
    void typedIntoTheOpenList_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("paying");
        QTest::newRow("whole number") << u"ADM-2026-005"_s << u"ADM-2026-005"_s;
        QTest::newRow("no such learner") << u"ADM-2026-999"_s << QString();
    }
    void typedIntoTheOpenList() {
        QFETCH(QString, typed);
        QFETCH(QString, paying);
        for (const auto &[number, name] : {std::pair{u"ADM-2026-001"_s, u"Amani Wanjiku Njoroge"_s},
                                           std::pair{u"ADM-2026-002"_s, u"Brian Otieno Kamau"_s},
                                           std::pair{u"ADM-2026-005"_s, u"Esther Atieno Owino"_s}})
            QVERIFY(WelfarePageFixture::addLearner(number, name) > 0);
        const auto page = FinancePageFixture::openPage();
        int firstPress = -1;
        PreviewCapture receipt;
        answerFormThenPreview(receipt, [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            typeLearner(dialogField<QComboBox>(dialog, "learnerBox"), typed, LearnerTyping::OpenList);
            dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(2500);
            firstPress = pressSave(dialog);
            return firstPress;
        });
        buttonWithText(page.get(), u"+ Record Payment"_s)->click();
        const QStringList paid = queryRows(
            DatabaseManager::instance()->database(),
            u"SELECT s.admission_no FROM fee_transactions ft JOIN students s ON s.id = ft.student_id "
            "WHERE ft.tx_type = 'PAYMENT'"_s);
        if (paying.isEmpty()) {
            QCOMPARE(firstPress, int(QDialog::Rejected));
            QCOMPARE(paid, QStringList());
            QCOMPARE(shownMessages(m_fixture->prompts),
                     QStringList{
                         u"warning|No Learner Chosen|No learner has the admission number or name "
                         "\"ADM-2026-999\": type it again or choose the learner from the list. Nothing was "
                         "saved."_s});
        } else {
            QCOMPARE(firstPress, int(QDialog::Accepted));
            QCOMPARE(paid, QStringList{paying});
        }
    }

    // A learner of a typical name shows whole in the box beside the widest admission number and
    // balance, which are hers: the form widens within its screen rather than cut the name to
    // "Amani Wa…".
    void aTypicalNameShowsWhole() {
        const int amani = WelfarePageFixture::addLearner(u"ADM-2026-001"_s, u"Amani Wanjiku Njoroge"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(amani, u"INVOICE"_s, 60000000).isEmpty());
        const int other = WelfarePageFixture::addLearner(u"ADM-2026-002"_s, u"Brian Kamau"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(other, u"INVOICE"_s, 950000).isEmpty());
        const auto page = FinancePageFixture::openPage();
        applyLightTheme(qApp);
        QString shown, whole;
        int formWidth = 0, screenWidth = 0;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return QDialog::Rejected;
            auto *box = dialogField<QComboBox>(dialog, "learnerBox");
            box->setCurrentIndex(box->findData(amani));
            box->repaint();
            shown = box->property("shownText").toString();
            whole = box->currentText();
            formWidth = dialog->width();
            screenWidth = dialog->screen()->availableGeometry().width();
            return QDialog::Rejected;
        };
        page->recordFeePayment();
        QVERIFY2(whole.startsWith(u"Amani Wanjiku Njoroge (ADM-2026-001)"_s), qPrintable(whole));
        QCOMPARE(shown, whole);
        QVERIFY(formWidth <= screenWidth);
    }

    // The amount is the one typed, as a bursar types it and clicks Save. A figure outside the
    // box's range is no value of the box: a plain box would post its preset of 15,000 for 50, or
    // drop the key that passes the maximum and post 600,000 for 6000000, or drop the minus sign
    // and post 500 for -500. Each is refused by name and range, the form stays open with the
    // figure as typed and nothing is stored or announced. 2,345.67 typed over it then posts
    // exactly 2,345.67. Text that is no figure is refused for what it is: Qt's own reading posted
    // 100,000 for "1e5" and for "10,0000", and 100 for "1,00".
    void typedAmountIsTheAmountPosted_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("said"); // empty: the range's
        QTest::newRow("below the minimum") << u"50"_s << false << QString();
        QTest::newRow("above the maximum") << u"6000000"_s << false << QString();
        QTest::newRow("a minus sign") << u"-500"_s << false << QString();
        QTest::newRow("a minus sign alone, Enter") << u"-"_s << true << QString();
        const QString digitsOnly = u"Type the amount in digits only: \"%1\" in Amount Paid (KES) holds a "
                                   u"letter, space or sign that is no part of a figure. Nothing was saved."_s;
        const QString loose = u"Amount Paid (KES) takes a comma only between groups of three digits, as in "
                              u"1,000,000: \"%1\" has one elsewhere. Nothing was saved."_s;
        QTest::newRow("1e5, Enter") << u"1e5"_s << true << digitsOnly.arg(u"1e5"_s);
        QTest::newRow("1e6, Save") << u"1e6"_s << false << digitsOnly.arg(u"1e6"_s);
        QTest::newRow("10,0000, Enter") << u"10,0000"_s << true << loose.arg(u"10,0000"_s);
        QTest::newRow("1,00, Save") << u"1,00"_s << false << loose.arg(u"1,00"_s);
        QTest::newRow("a third decimal")
            << u"150.005"_s << true
            << u"Amount Paid (KES) takes at most 2 decimal places: \"150.005\" has "
               u"more. Nothing was saved."_s;
    }
    void typedAmountIsTheAmountPosted() {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QString, said);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"INVOICE"_s, 1500000).isEmpty());
        const auto page = FinancePageFixture::openPage();

        bool active = false, openAfterRefusal = false, enterPressedNothing = true;
        QString shownAfterRefusal;
        QStringList storedMeanwhile, sentMeanwhile;
        QList<ScriptedPrompts::Message> toldMeanwhile;
        PreviewCapture receipt;
        answerFormThenPreview(receipt, [&](QDialog *dialog) {
            chooseLearnerOf(dialog, u"ADM-001"_s);
            dialog->show();
            active = QTest::qWaitForWindowActive(dialog);
            auto *amount = dialogField<QDoubleSpinBox>(dialog, "amountSpin");
            typeIntoBox(amount, typed);
            if (byEnter) {
                // Enter only moves on; Save, clicked after it, refuses.
                QTest::keyClick(amount, Qt::Key_Return);
                enterPressedNothing = dialog->isVisible() && m_fixture->prompts.messages.isEmpty();
            }
            clickSave(dialog);
            openAfterRefusal = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            shownAfterRefusal = amount->text();
            storedMeanwhile = storedPayments();
            sentMeanwhile = alertsSent();
            toldMeanwhile = m_fixture->prompts.messages;
            typeIntoBox(amount, u"2,345.67"_s);
            clickSave(dialog);
            return dialog->result();
        });
        buttonWithText(page.get(), u"+ Record Payment"_s)->click();

        QVERIFY(active);
        QVERIFY(enterPressedNothing);
        QVERIFY(openAfterRefusal);
        QCOMPARE(shownAfterRefusal, typed);
        QCOMPARE(storedMeanwhile, QStringList());
        QCOMPARE(sentMeanwhile, QStringList());
        QCOMPARE(toldMeanwhile.size(), 1);
        QCOMPARE(toldMeanwhile.first().kind, u"warning"_s);
        QCOMPARE(toldMeanwhile.first().text,
                 !said.isEmpty() ? said
                                 : u"Amount Paid (KES) takes a figure from 100.00 to 5,000,000.00; \"%1\" is "
                                   u"outside that range. Nothing was saved."_s.arg(typed));
        QMessageBox refusal(QMessageBox::Warning, toldMeanwhile.first().title, toldMeanwhile.first().text,
                            QMessageBox::Ok, page.get());
        refusal.setTextFormat(Qt::PlainText);
        QStringList faults;
        bool kept = true;
        lookInBothThemes(u"figure-out-of-range"_s, &faults, &kept)(&refusal);
        QVERIFY(kept);
        QCOMPARE(faults, QStringList());

        const QList<FeeTransactionRecord> rows =
            DatabaseManager::instance()->fetchLearnerFeeTransactions(learner).value();
        QStringList payments;
        for (const FeeTransactionRecord &row : rows)
            if (row.tx_type == u"PAYMENT"_s) payments << QString::number(row.amount.cents());
        QCOMPARE(payments, QStringList{u"234567"_s});
        QCOMPARE(DatabaseManager::instance()->fetchStudentById(learner).value().balance,
                 Money::fromCents(1265433));
        QVERIFY2(receiptText(receipt).contains(u"2,345.67"_s), qPrintable(receiptText(receipt)));
    }

    // A write the database refuses leaves the form open with everything typed in it and says
    // why; nothing is stored, announced or printed. Once the obstacle is gone, the same form
    // saves.
    void refusedWriteKeepsTheForm_data() { addRefusedWriteRows(); }
    void refusedWriteKeepsTheForm() {
        QFETCH(QString, kind);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(learner > 0);
        const auto page = FinancePageFixture::openPage();
        const auto obstacle = m_fixture->obstructWrites(kind);
        QVERIFY(obstacle->ok());

        int firstPress = -1;
        QStringList keptAfterRefusal, storedMeanwhile, sentMeanwhile;
        PreviewCapture receipt;
        answerFormThenPreview(receipt, [&](QDialog *dialog) {
            chooseLearnerOf(dialog, u"ADM-001"_s);
            dialogField<QLineEdit>(dialog, "referenceEdit")->setText(u"QAB12CD34"_s);
            dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(2500);
            firstPress = pressSave(dialog);
            keptAfterRefusal = {dialogField<QLineEdit>(dialog, "referenceEdit")->text(),
                                QString::number(dialogField<QDoubleSpinBox>(dialog, "amountSpin")->value())};
            storedMeanwhile = storedPayments();
            sentMeanwhile = alertsSent();
            if (!obstacle->lift()) return int(QDialog::Rejected);
            return pressSave(dialog);
        });
        buttonWithText(page.get(), u"+ Record Payment"_s)->click();

        QCOMPARE(firstPress, int(QDialog::Rejected));
        QCOMPARE(keptAfterRefusal, (QStringList{u"QAB12CD34"_s, u"2500"_s}));
        QCOMPARE(storedMeanwhile, QStringList());
        QCOMPARE(sentMeanwhile, QStringList());
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"critical"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Error"_s);
        QVERIFY2(m_fixture->prompts.messages.first().text.contains(obstacle->shownReason()),
                 qPrintable(m_fixture->prompts.messages.first().text));

        QCOMPARE(storedPayments().size(), 1);
        QVERIFY(storedPayments().first().startsWith(u"RCT-2026-0001|"_s));
        QCOMPARE(alertsSent().size(), 2);
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 2);
    }

    // Another desk's closing moves the school to Term 2 while the form is open: Save stores
    // nothing and says so, the form then shows the new term, and the next Save files it there.
    void termMovedWhileTheFormWasOpen() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s) > 0);
        SettingsStore settings(m_fixture->db());
        QVERIFY(settings.setValue(u"current_term"_s, u"Term 1"_s));
        QVERIFY(settings.setValue(u"academic_year"_s, u"2026"_s));
        const auto page = FinancePageFixture::openPage();

        int firstPress = -1;
        QStringList storedMeanwhile;
        QString voteheadAfter;
        PreviewCapture receipt;
        answerFormThenPreview(receipt, [&](QDialog *dialog) {
            chooseLearnerOf(dialog, u"ADM-001"_s);
            dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(2500);
            if (!SettingsStore(m_fixture->db()).setValue(u"current_term"_s, u"Term 2"_s))
                return int(QDialog::Rejected);
            firstPress = pressSave(dialog);
            storedMeanwhile = storedPayments();
            voteheadAfter = dialogField<QLineEdit>(dialog, "voteheadEdit")->text();
            return pressSave(dialog);
        });
        buttonWithText(page.get(), u"+ Record Payment"_s)->click();

        QCOMPARE(firstPress, int(QDialog::Rejected));
        QCOMPARE(storedMeanwhile, QStringList());
        QVERIFY(!m_fixture->prompts.messages.isEmpty());
        const QString told = m_fixture->prompts.messages.first().text;
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Term Changed"_s);
        QVERIFY2(told.contains(u"moved to Term 2 2026"_s) && told.contains(u"nothing was stored"_s),
                 qPrintable(told));
        QCOMPARE(voteheadAfter, u"Term 2 Tuition & Fees"_s);
        QCOMPARE(storedPayments().size(), 1);
        QVERIFY2(storedPayments().first().contains(u"|Term 2|2026|"_s), qPrintable(storedPayments().first()));
    }

    // With no learner on file the form cannot be saved for nobody.
    void noLearnerNoPayment() {
        const auto page = FinancePageFixture::openPage();
        int pressed = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(2500);
            pressed = pressSave(dialog);
            return pressed;
        };
        page->recordFeePayment();
        QCOMPARE(pressed, int(QDialog::Rejected));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"No Learner Chosen"_s);
        QCOMPARE(scalar(m_fixture->db(), u"SELECT COUNT(*) FROM fee_transactions"_s).toInt(), 0);
        QVERIFY(alertsSent().isEmpty());
    }

    // With neither an administrator's nor the school's phone, no alert goes anywhere; the
    // payment is stored and its receipt shown all the same.
    void noPhoneNoAlert() {
        QVERIFY(exec(m_fixture->db(),
                     u"DELETE FROM school_settings WHERE key IN ('admin_notification_phone', "
                     "'school_phone')"_s));
        WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        const auto page = FinancePageFixture::openPage();
        PreviewCapture receipt;
        answerFormThenPreview(receipt, fillAndSave([](QDialog *dialog) {
                                  chooseLearnerOf(dialog, u"ADM-001"_s);
                                  dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(15000);
                              }));
        page->recordFeePayment();
        QCOMPARE(storedPayments().size(), 1);
        QVERIFY(m_provider->requests().isEmpty());
        QVERIFY(alertsSent().isEmpty());
        QCOMPARE(receipt.files.size(), 1);
    }

    // A provider that never answers holds the alert up to its time limit: meanwhile the payment
    // is already stored, the desk's actions are off and the record-payment shortcut starts no
    // second payment; closing the page during the wait ends the path quietly.
    void silentProviderDuringTheAlert() {
        m_fake.reset();
        SilentPeer silent;
        QVERIFY(silent.ok());
        const LoopbackProviders silentProviders(silent.port());
        const ShortLimit wait(&GatewayTimeLimits::providerReplyMs, 300);
        WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);

        const auto page = FinancePageFixture::openPage();
        QAbstractButton *record = buttonWithText(page.get(), u"+ Record Payment"_s);
        bool offMeanwhile = false;
        int storedMeanwhile = -1;
        QTimer::singleShot(100, page.get(), [&] {
            offMeanwhile =
                !record->isEnabled() && !buttonWithText(page.get(), u"Print A4 Receipt"_s)->isEnabled();
            storedMeanwhile = int(storedPayments().size());
            page->recordFeePayment();
        });
        PreviewCapture receipt;
        answerFormThenPreview(receipt, fillAndSave([](QDialog *dialog) {
                                  chooseLearnerOf(dialog, u"ADM-001"_s);
                                  dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(15000);
                              }));
        record->click();
        QVERIFY(offMeanwhile);
        QCOMPARE(storedMeanwhile, 1);
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 2);
        QVERIFY(record->isEnabled());

        auto *closing = new FinancePage(nullptr, Page::FirstRead::AtConstruction);
        closing->setAttribute(Qt::WA_DeleteOnClose);
        closing->resize(kLaptopPage);
        closing->show();
        const QPointer<FinancePage> watched(closing);
        QTimer::singleShot(100, closing, [closing] { closing->close(); });
        m_fixture->prompts.dialogTitles.clear();
        // Only the form is answered: a preview opened after the page went would be recorded.
        m_fixture->prompts.onDialog = fillAndSave([](QDialog *dialog) {
            chooseLearnerOf(dialog, u"ADM-001"_s);
            dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(15000);
        });
        closing->recordFeePayment();
        QTRY_VERIFY(watched.isNull());
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Record Student Fee Payment"_s});
        QCOMPARE(storedPayments().size(), 2);
    }

    // A store-only role is stopped inside every fee action, whichever way it is reached.
    void storeOnlyRoleIsRefused_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("record payment") << u"record payment"_s;
        QTest::newRow("record payment by name") << u"page action"_s;
        QTest::newRow("A4 receipt") << u"A4 receipt"_s;
        QTest::newRow("counter receipt") << u"counter receipt"_s;
        QTest::newRow("statement reconciler") << u"statement reconciler"_s;
        QTest::newRow("bursary split") << u"bursary split"_s;
        QTest::newRow("fee notices") << u"fee notices"_s;
    }
    void storeOnlyRoleIsRefused() {
        QFETCH(QString, action);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"PAYMENT"_s, 100000).isEmpty());
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"Storekeeper"_s, u"store"_s, u"Store Keeper"_s));
        const auto page = FinancePageFixture::openPage();
        UrlCatcher urls;
        if (action == u"record payment"_s) page->recordFeePayment();
        if (action == u"page action"_s)
            QVERIFY(page->runAction(QLatin1String(PageAction::kRecordFeePayment)));
        if (action == u"A4 receipt"_s) page->feesTab()->onPrintSelectedReceipt();
        if (action == u"counter receipt"_s) page->feesTab()->onPrintThermalPosReceipt();
        if (action == u"statement reconciler"_s) page->feesTab()->onReconcileMpesaStatement();
        if (action == u"bursary split"_s) page->feesTab()->onBatchBursaryAllocation();
        if (action == u"fee notices"_s) page->feesTab()->onPrintFeeNotices();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Access Restricted"_s);
        QCOMPARE(m_fixture->prompts.messages.first().text, AccessPolicy::feesRefusal(u"Storekeeper"_s));
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QCOMPARE(storedPayments().size(), 1);
        QVERIFY(!QFile::exists(receiptSpoolPath()));
        QVERIFY(urls.opened.isEmpty());
    }

    // The A4 reprint takes the row chosen, of any type, by the button or a double-click; the
    // learner's balance is the one of now. With none chosen it prints nothing and says so: the
    // newest row it took instead was a receipt of a learner and a sum nobody chose.
    void reprintTheChosenRow_data() {
        QTest::addColumn<int>("row"); // -1: none chosen
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("receiptNo"); // empty: nothing printed
        QTest::newRow("none chosen") << -1 << false << QString();
        QTest::newRow("an invoice") << 2 << false << u"INV-2026-0001"_s;
        QTest::newRow("a payment, double-clicked") << 1 << true << u"RCT-2026-0002"_s;
    }
    void reprintTheChosenRow() {
        QFETCH(int, row);
        QFETCH(bool, doubleClick);
        QFETCH(QString, receiptNo);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"INVOICE"_s, 4000000).isEmpty());
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"PAYMENT"_s, 1000000).isEmpty());
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"CREDIT_NOTE"_s, 50000).isEmpty());
        const auto page = FinancePageFixture::openPage();
        QTableWidget *ledger = page->feesTab()->ledgerTable();
        ledger->setCurrentItem(row < 0 ? nullptr : ledger->item(row, 0));
        PreviewCapture receipt;
        receipt.answer(m_fixture->prompts, m_previews.path());
        if (doubleClick)
            emit ledger->itemDoubleClicked(ledger->item(row, 2));
        else
            buttonWithText(page.get(), u"Print A4 Receipt"_s)->click();
        if (receiptNo.isEmpty()) {
            QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            QCOMPARE(m_fixture->prompts.messages.first().title, u"Select Receipt"_s);
            QCOMPARE(m_fixture->prompts.messages.first().text,
                     u"Select a row of the fee ledger to print its receipt."_s);
            return;
        }
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{u"Print Preview — Official Fee Receipt (%1)"_s.arg(receiptNo)});
        const QString printed = receiptText(receipt);
        QVERIFY2(printed.contains(receiptNo) &&
                     printed.contains(u"Current Closing Fee Balance: KES 29,500.00"_s),
                 qPrintable(printed));
    }

    // With an empty ledger neither receipt has a row to print: nothing happens.
    void emptyLedgerPrintsNothing() {
        const auto page = FinancePageFixture::openPage();
        UrlCatcher urls;
        buttonWithText(page.get(), u"Print A4 Receipt"_s)->click();
        buttonWithText(page.get(), iconGlyph(0xF02F) + u"  Print Counter Receipt"_s)->click();
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QVERIFY(!QFile::exists(receiptSpoolPath()));
        QVERIFY(urls.opened.isEmpty());
    }

    // The counter receipt reaches the receipt printer on file: the ESC/POS receipt of the row
    // with the drawer kick, none of the control bytes a learner's name carried; its PDF copy is
    // written in the program's private folder and opened, and the box names both.
    void counterReceiptReachesThePrinter() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Hassan"_s);
        QVERIFY(exec(m_fixture->db(), u"UPDATE students SET full_name = 'Amina' || char(27) || '@ Hassan' || "
                                      "char(29) || 'V' WHERE id = %1"_s.arg(learner)));
        QVERIFY(
            !FinancePageFixture::addLedgerRow(learner, u"PAYMENT"_s, 1500000, u"Mobile Money"_s).isEmpty());
        LoopbackPrinter printer;
        QVERIFY(printer.listening());
        QVERIFY(storePrinter(printer.port()));
        UrlCatcher urls;
        const auto page = FinancePageFixture::openPage();
        const FeeTransactionRecord row = page->feesTab()->ledgerRows().first();
        const QString pdf = counterReceiptFolder() + u"/Receipt_80mm_RCT-2026-0001.pdf"_s;
        QFile::remove(pdf);

        page->feesTab()->ledgerTable()->selectRow(0);
        buttonWithText(page.get(), iconGlyph(0xF02F) + u"  Print Counter Receipt"_s)->click();
        const QByteArray expected =
            buildEscPosReceipt(row, DatabaseManager::instance()->fetchStudentById(learner).value(), true)
                .value();
        QTRY_COMPARE(printer.received(), expected);
        QVERIFY(expected.contains(QByteArray("\x1B\x70\x00\x19\xFA", 5)));
        QVERIFY(!expected.contains("Amina\x1B") && !expected.contains("Hassan\x1D"));

        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Receipt Printed"_s);
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 u"Sent %1 ESC/POS bytes to network printer 127.0.0.1:%2.\n\nReceipt PDF: %3"_s.arg(
                     QString::number(expected.size()), QString::number(printer.port()), pdf));
        QCOMPARE(PdfProbe(pdf).info().pages, 1);
        QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
    }

    // Whatever the printer does (no printer on file, a refusal, no answer, a connection dropped
    // at once), the action comes back within its limits, the box says what happened, and the PDF
    // copy is written and opened all the same.
    void counterReceiptOutcomes_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("said"); // a pattern; PORT is the printer's
        QTest::newRow("spooler")
            << u"none"_s
            << u"^Spooler 'Bursar 80mm Thermal POS & ESC/POS Engine' processed \\d+ ESC/POS "
               "bytes \\(.+\\)\\.$"_s;
        QTest::newRow("refuses")
            << u"refusing"_s << u"^Could not connect to network POS printer at 127\\.0\\.0\\.1:PORT\\.$"_s;
        QTest::newRow("never answers")
            << u"unanswering"_s
            << u"^Could not connect to network POS printer at 127\\.0\\.0\\.1:PORT \\(no answer within 400 ms\\)\\.$"_s;
        // The few bytes of a receipt fit the system's buffers of a printer that never reads them.
        QTest::newRow("never reads")
            << u"silent"_s << u"^Sent \\d+ ESC/POS bytes to network printer 127\\.0\\.0\\.1:PORT\\.$"_s;
        // A drop may come before or after the few bytes of a receipt are taken.
        QTest::newRow("drops the connection")
            << u"dropping"_s
            << u"^Sent (\\d+|only \\d+ of \\d+) ESC/POS bytes to network printer 127\\.0\\.0\\.1:PORT(: the "
               "printer closed the connection)?\\.$"_s;
    }
    void counterReceiptOutcomes() {
        QFETCH(QString, printer);
        QFETCH(QString, said);
        setReceiptPrinterWaitLimit(400);
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        UnansweringPeer unanswering;
        SilentPeer silent;
        LoopbackPrinter dropping(true);
        QVERIFY(unanswering.ok() && silent.ok() && dropping.listening());
        if (printer == u"unanswering"_s) port = unanswering.port();
        if (printer == u"silent"_s) port = silent.port();
        if (printer == u"dropping"_s) port = dropping.port();
        if (printer != u"none"_s) QVERIFY(storePrinter(port));
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Hassan"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"PAYMENT"_s, 1500000).isEmpty());
        UrlCatcher urls;
        const auto page = FinancePageFixture::openPage();
        QAbstractButton *print = buttonWithText(page.get(), iconGlyph(0xF02F) + u"  Print Counter Receipt"_s);
        const QString pdf = counterReceiptFolder() + u"/Receipt_80mm_RCT-2026-0001.pdf"_s;
        QFile::remove(pdf);

        page->feesTab()->ledgerTable()->selectRow(0);
        QElapsedTimer clock;
        clock.start();
        print->click();
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(print->isEnabled());
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const QString text = m_fixture->prompts.messages.first().text;
        QVERIFY2(text.endsWith(u"\n\nReceipt PDF: "_s + pdf), qPrintable(text));
        const QString message = text.section(u"\n\n"_s, 0, 0);
        QVERIFY2(QRegularExpression(QString(said).replace(u"PORT"_s, QString::number(port)))
                     .match(message)
                     .hasMatch(),
                 qPrintable(message));
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
    }

    // The payment dialog in both themes: kept as pictures, every text readable.
    void dialogLooks() {
        WelfarePageFixture::addLearner(u"ADM-2026-00042-B"_s, u"Wanjiku Nyambura Achieng-Odhiambo"_s);
        const auto page = FinancePageFixture::openPage();
        QStringList faults;
        bool kept = true;
        m_fixture->prompts.onDialog = lookInBothThemes(u"finance-payment-dialog"_s, &faults, &kept);
        page->recordFeePayment();
        QVERIFY(kept);
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Record Student Fee Payment"_s});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(storedPayments().isEmpty());
    }
};

QTEST_MAIN(FeePaymentTest)
#include "tst_feepayment.moc"
