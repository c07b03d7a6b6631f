#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "devices/PunchFixture.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "documents/receipts/FeeReceipt.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

// A widget that takes the keys but no text: a register, a button, a page with the focus.
class KeyCatcher : public QWidget {
public:
    explicit KeyCatcher(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QString typed;
    int returns = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            ++returns;
        else
            typed += event->text();
    }
};

class TestBarcodeScanner : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDatabase> m_database;
    qint64 m_now = 0;
    std::unique_ptr<QWidget> m_desk;
    QLineEdit *m_field = nullptr;
    KeyCatcher *m_plain = nullptr;

    // Types the text into the widget, one key every gap milliseconds on the scanner's clock,
    // then Return after the same gap.
    void typeBurst(QWidget *into, const QString &text, int gapMs, bool withReturn = true) {
        into->setFocus(Qt::OtherFocusReason);
        for (const QChar c : text) {
            m_now += gapMs;
            QTest::keyClick(into, c.toLatin1());
        }
        if (!withReturn) return;
        m_now += gapMs;
        QTest::keyClick(into, Qt::Key_Return);
    }
    void typeBurst(const QString &text, int gapMs, bool withReturn = true) {
        typeBurst(m_plain, text, gapMs, withReturn);
    }

    int punches() const {
        return scalar(m_database->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt();
    }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        BarcodeScannerService *service = BarcodeScannerService::instance();
        service->setKeyClock([this] { return m_now; });
        service->attachTo(qApp);
    }

    void init() {
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
        QVERIFY(addLearners(m_database->db(), {{1, "1", "One Learner", ""},
                                               {2, "12", "Two Learner", ""},
                                               {3, "123", "Three Learner", ""},
                                               {4, "1234", "Four Learner", "UPI-A9"},
                                               {5, "ADM-0100", "Wanjiru Kamau", ""},
                                               {6, "ADM-001", "Seven Letters", ""}}));
        QVERIFY(exec(m_database->db(),
                     u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                     "payment_method, reference_code, amount, term, academic_year, tx_date, "
                     "recorded_by) VALUES ('RCT-2026-00001', 5, 'PAYMENT', 'Tuition', 'M-Pesa', "
                     "'QX1', 15000, 'Term 1', '2026', '2026-03-01', 'Bursar'), "
                     "('RCT-2026-000011', 4, 'PAYMENT', 'Tuition', 'Cash', '', 50, 'Term 1', "
                     "'2026', '2026-03-01', 'Bursar'), ('INV-2026-0003', 3, 'INVOICE', 'Transport', "
                     "'Transport Billing', 'BUS-1', 9000, 'Term 1', '2026', '2026-03-01', 'Bursar')"_s));
        QVERIFY(exec(m_database->db(),
                     u"INSERT INTO library_books (isbn, title, author, category, total_copies, "
                     "available_copies) VALUES ('978-9966-25-123-4', 'River and the Source', "
                     "'Ogola', 'Fiction', 5, 3), ('978-9966-25-123', 'Other', 'X', 'Y', 1, 1)"_s));
        // The desk of a role that takes the register, unless a test signs in another.
        signInHead();
        m_desk = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_desk.get());
        m_field = new QLineEdit(m_desk.get());
        m_plain = new KeyCatcher(m_desk.get());
        layout->addWidget(m_field);
        layout->addWidget(m_plain);
        m_desk->show();
        m_desk->activateWindow();
        m_plain->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(m_desk.get()));
        m_now += 10000;
    }
    void cleanup() {
        m_desk.reset();
        m_database.reset();
    }

    // Each code is found whole: a payload never matches a code it merely contains.
    void lookups_data() {
        QTest::addColumn<QString>("currency"); // the school's, when one is set
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("summary");
        const QString none;
        QTest::newRow("learner among prefixes")
            << none << u"1234"_s
            << u"Scanned Learner ID Card: Four Learner (1234 — Grade 4, Balance: KES -50.00)"_s;
        QTest::newRow("learner by UPI, any case")
            << none << u"upi-a9"_s
            << u"Scanned Learner ID Card: Four Learner (1234 — Grade 4, Balance: KES -50.00)"_s;
        QTest::newRow("verification payload receipt")
            << none << u"QUELLORA|RECEIPT|rct-2026-00001|ADM-0100|KES-15000.00"_s
            << u"Scanned Receipt RCT-2026-00001 — Wanjiru Kamau (KES 15000.00 via M-Pesa)"_s;
        QTest::newRow("longer receipt, not its prefix")
            << none << u"RCT-2026-000011"_s
            << u"Scanned Receipt RCT-2026-000011 — Four Learner (KES 50.00 via Cash)"_s;
        QTest::newRow("invoice number")
            << none << u"INV-2026-0003"_s
            << u"Scanned Receipt INV-2026-0003 — Three Learner (KES 9000.00 via Transport Billing)"_s;
        // What a receipt's Code 128 carries: the receipt number, a dash, the learner's admission.
        QTest::newRow("printed receipt barcode, any case")
            << none << u"rct-2026-00001-adm-0100"_s
            << u"Scanned Receipt RCT-2026-00001 — Wanjiru Kamau (KES 15000.00 via M-Pesa)"_s;
        QTest::newRow("printed barcode of the longer receipt")
            << none << u"RCT-2026-000011-1234"_s
            << u"Scanned Receipt RCT-2026-000011 — Four Learner (KES 50.00 via Cash)"_s;
        QTest::newRow("receipt with another learner's admission")
            << none << u"RCT-2026-00001-1234"_s << u"Scanned Code: RCT-2026-00001-1234"_s;
        QTest::newRow("receipt barcode with more after the admission")
            << none << u"RCT-2026-00001-ADM-0100-7"_s << u"Scanned Code: RCT-2026-00001-ADM-0100-7"_s;
        QTest::newRow("unknown receipt falls to the learner")
            << none << u"QUELLORA|RECEIPT|RCT-2026-9|ADM-0100"_s
            << u"Scanned Learner ID Card: Wanjiru Kamau (ADM-0100 — Grade 4, Balance: KES -15000.00)"_s;
        QTest::newRow("book")
            << none << u"978-9966-25-123-4"_s
            << u"Scanned Library Book: River and the Source (ISBN 978-9966-25-123-4 — 3 copies available)"_s;
        QTest::newRow("nothing") << none << u"12345"_s << u"Scanned Code: 12345"_s;
        QTest::newRow("receipt in the school's currency")
            << u"UGX"_s << u"RCT-2026-00001"_s
            << u"Scanned Receipt RCT-2026-00001 — Wanjiru Kamau (UGX 15000.00 via M-Pesa)"_s;
        QTest::newRow("card in the school's currency")
            << u"TZS"_s << u"1234"_s
            << u"Scanned Learner ID Card: Four Learner (1234 — Grade 4, Balance: TZS -50.00)"_s;
    }

    void lookups() {
        QFETCH(QString, currency);
        QFETCH(QString, payload);
        QFETCH(QString, summary);
        if (!currency.isEmpty())
            QVERIFY(DatabaseManager::instance()->setSetting(u"currency_code"_s, currency));
        QSignalSpy notified(BarcodeScannerService::instance(), &BarcodeScannerService::barcodeNotification);
        QCOMPARE(BarcodeScannerService::instance()->processScan(u"  "_s + payload + u" "_s, false), summary);
        QCOMPARE(notified.size(), 1);
        QCOMPARE(BarcodeScannerService::instance()->processScan(u"  "_s, false), QString());
    }

    // What the receipt document prints under its Code 128 is read back as that receipt.
    void printedReceiptBarcodeIsItsReceipt() {
        FeeTransactionRecord printed;
        printed.receipt_no = u"RCT-2026-00001"_s;
        StudentRecord learner;
        learner.admission_no = u"ADM-0100"_s;
        QSignalSpy receipts(BarcodeScannerService::instance(), &BarcodeScannerService::feeReceiptScanned);
        BarcodeScannerService::instance()->processScan(feeReceiptBarcodeText(printed, learner), false);
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(receipts.first().at(0).value<FeeTransactionRecord>().student_id, 5);
    }

    void scannedCardIsAPunch() {
        QSignalSpy cards(BarcodeScannerService::instance(), &BarcodeScannerService::studentCardScanned);
        BarcodeScannerService::instance()->processScan(u"ADM-0100"_s, true);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first().at(0).value<StudentRecord>().admission_no, u"ADM-0100"_s);
        QCOMPARE(
            queryRows(m_database->db(), u"SELECT device_name, device_endpoint, verify_mode, mapped_code, "
                                        "match_strategy FROM biometric_punch_logs"_s),
            QStringList(
                {u"2D QR / Barcode Scanner|USB_HID:BARCODE_QR_WEDGE|QR_BARCODE|ADM-0100|QR_BARCODE_MATCH"_s}));
    }

    // With no box that takes typing in focus, a burst at scanner speed that starts like one of the
    // program's codes is looked up and its Return kept from the widget; anything else is typing,
    // and the Return is the widget's.
    void keyBursts_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<QString>("summary");
        QTest::newRow("book") << u"978-9966-25-123-4"_s << 20
                              << u"Scanned Library Book: River and the Source (ISBN 978-9966-25-123-4 — 3 "
                                 "copies available)"_s;
        QTest::newRow("typed by a person") << u"978-9966-25-123-4"_s << 150 << QString();
        QTest::newRow("six characters") << u"ADM-12"_s << 20 << QString();
        QTest::newRow("seven characters")
            << u"ADM-001"_s << 20
            << u"Scanned Learner ID Card: Seven Letters (ADM-001 — Grade 4, Balance: KES 0.00)"_s;
        QTest::newRow("invoice is no burst prefix") << u"INV-2026-0003"_s << 20 << QString();
        QTest::newRow("lower-case prefix")
            << u"adm-0100"_s << 20
            << u"Scanned Learner ID Card: Wanjiru Kamau (ADM-0100 — Grade 4, Balance: KES -15000.00)"_s;
        QTest::newRow("printed receipt barcode")
            << u"RCT-2026-00001-ADM-0100"_s << 20
            << u"Scanned Receipt RCT-2026-00001 — Wanjiru Kamau (KES 15000.00 via M-Pesa)"_s;
    }

    void keyBursts() {
        QFETCH(QString, keys);
        QFETCH(int, gapMs);
        QFETCH(QString, summary);
        QSignalSpy notified(BarcodeScannerService::instance(), &BarcodeScannerService::barcodeNotification);
        typeBurst(keys, gapMs);
        QCOMPARE(notified.size(), summary.isEmpty() ? 0 : 1);
        if (!summary.isEmpty()) QCOMPARE(notified.first().at(0).toString(), summary);
        QCOMPARE(m_plain->returns, summary.isEmpty() ? 1 : 0);
        // The keys reach the widget either way.
        QCOMPARE(m_plain->typed, keys);
        // A learner's card read with no box in focus is an attendance punch, as at the gate.
        QCOMPARE(punches(), summary.contains(u"Learner ID Card"_s) ? 1 : 0);
    }

    // A card scanned into a box that takes typing (a learner box, a search, a figure) is the box's
    // text: it is neither looked up nor an attendance punch, and its Return is the box's, which
    // finds the learner typed.
    void cardIntoATextBoxIsTyping_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("line edit") << u"line"_s;
        QTest::newRow("editable choice") << u"editable"_s;
        QTest::newRow("choice found by typing") << u"choice"_s;
        QTest::newRow("figure") << u"figure"_s;
        QTest::newRow("text area") << u"text"_s;
    }
    void cardIntoATextBoxIsTyping() {
        QFETCH(QString, box);
        QWidget *into = m_field;
        if (box == u"editable"_s || box == u"choice"_s) {
            auto *choice = new QComboBox(m_desk.get());
            choice->setEditable(box == u"editable"_s);
            choice->addItems({u"Wanjiru Kamau (ADM-0100)"_s});
            into = choice;
        } else if (box == u"figure"_s) {
            into = new QDoubleSpinBox(m_desk.get());
        } else if (box == u"text"_s) {
            into = new QPlainTextEdit(m_desk.get());
        }
        into->show();
        QSignalSpy notified(BarcodeScannerService::instance(), &BarcodeScannerService::barcodeNotification);
        QSignalSpy cards(BarcodeScannerService::instance(), &BarcodeScannerService::studentCardScanned);
        QSignalSpy returns(m_field, &QLineEdit::returnPressed);
        typeBurst(into, u"ADM-0100"_s, 20);
        QCOMPARE(notified.size(), 0);
        QCOMPARE(cards.size(), 0);
        QCOMPARE(punches(), 0);
        if (into == m_field) {
            QCOMPARE(m_field->text(), u"ADM-0100"_s);
            QCOMPARE(returns.size(), 1);
        }
        // The same card read with the focus on no box punches.
        typeBurst(u"ADM-0100"_s, 20);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(punches(), 1);
    }

    // A card read with no box in focus marks the learner only at the desk of a role that takes the
    // register (and, for a teacher, only a learner of their classes), and never while a dialog is
    // open, whatever holds its focus: the card is still looked up at the desk, but inside a dialog
    // the scan is nothing, and its Return presses nothing there.
    void punchesOnlyWhereAttendanceIsTaken_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<bool>("lookedUp");
        QTest::addColumn<int>("punchesWritten");
        QTest::newRow("principal at the desk") << u"Principal"_s << false << true << 1;
        QTest::newRow("secretary at the desk") << u"Secretary"_s << false << true << 1;
        QTest::newRow("bursar at the desk") << u"Bursar"_s << false << true << 0;
        QTest::newRow("librarian at the desk") << u"Librarian"_s << false << true << 0;
        QTest::newRow("nobody signed in") << QString() << false << true << 0;
        QTest::newRow("teacher of no class") << u"Teacher"_s << false << true << 0;
        QTest::newRow("principal, dialog open") << u"Principal"_s << true << false << 0;
        QTest::newRow("bursar, dialog open") << u"Bursar"_s << true << false << 0;
    }
    void punchesOnlyWhereAttendanceIsTaken() {
        QFETCH(QString, role);
        QFETCH(bool, inDialog);
        QFETCH(bool, lookedUp);
        QFETCH(int, punchesWritten);
        UserRecord user;
        if (!role.isEmpty()) {
            user.username = u"desk"_s;
            user.fullName = u"Desk User"_s;
            user.role = role;
            user = onTheAccounts(user);
        }
        DatabaseManager::instance()->setCurrentUser(user);
        QDialog dialog;
        auto *inside = new KeyCatcher(&dialog);
        auto *greyed = new QLineEdit(&dialog);
        greyed->setEnabled(false);
        (new QVBoxLayout(&dialog))->addWidget(inside);
        dialog.layout()->addWidget(greyed);
        if (inDialog) {
            dialog.show();
            // A click on the greyed field leaves the focus where it was, inside the dialog.
            QTest::mouseClick(greyed, Qt::LeftButton);
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
        }
        QSignalSpy notified(BarcodeScannerService::instance(), &BarcodeScannerService::barcodeNotification);
        typeBurst(inDialog ? static_cast<QWidget *>(inside) : m_plain, u"ADM-0100"_s, 20);
        QCOMPARE(notified.size(), lookedUp ? 1 : 0);
        QCOMPARE(punches(), punchesWritten);
        QCOMPARE(scalar(m_database->db(), u"SELECT COUNT(*) FROM attendance"_s).toInt(), punchesWritten);
        // Every mark a punch writes is in the trail, as a change at the desk is.
        QCOMPARE(
            scalar(m_database->db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'ATTENDANCE_PUNCH'"_s)
                .toInt(),
            punchesWritten);
        // The scanner's Return reached no widget, in the dialog or at the desk.
        QCOMPARE(inside->returns + m_plain->returns, 0);
        if (punchesWritten == 0 && lookedUp)
            QVERIFY2(!notified.first().at(0).toString().contains(u"not recorded"_s),
                     qPrintable(notified.first().at(0).toString()));
    }

    // A card's balance is shown only to the roles that keep the school's money; a teacher's card
    // of a learner outside their classes reads as a code that names nobody.
    void balanceShownOnlyToMoneyRoles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("summary");
        const QString withBalance =
            u"Scanned Learner ID Card: Wanjiru Kamau (ADM-0100 — Grade 4, Balance: KES -15000.00)"_s;
        QTest::newRow("principal") << u"Principal"_s << withBalance;
        QTest::newRow("bursar") << u"Bursar"_s << withBalance;
        QTest::newRow("secretary") << u"Secretary"_s
                                   << u"Scanned Learner ID Card: Wanjiru Kamau (ADM-0100 — Grade 4)"_s;
        QTest::newRow("teacher, learner of another class") << u"Teacher"_s << u"Scanned Code: ADM-0100"_s;
    }
    void balanceShownOnlyToMoneyRoles() {
        QFETCH(QString, role);
        QFETCH(QString, summary);
        UserRecord user;
        user.username = u"desk"_s;
        user.fullName = u"Desk User"_s;
        user.role = role;
        DatabaseManager::instance()->setCurrentUser(onTheAccounts(user));
        QSignalSpy notified(BarcodeScannerService::instance(), &BarcodeScannerService::barcodeNotification);
        QSignalSpy cards(BarcodeScannerService::instance(), &BarcodeScannerService::studentCardScanned);
        typeBurst(m_plain, u"ADM-0100"_s, 20);
        QCOMPARE(notified.size(), 1);
        QCOMPARE(notified.first().at(0).toString(), summary);
        // Nobody is chosen from a card the teacher may not reach.
        QCOMPARE(cards.size(), role == u"Teacher"_s ? 0 : 1);
    }

    void stuckKeyAndSecretFields() {
        QSignalSpy notified(BarcodeScannerService::instance(), &BarcodeScannerService::barcodeNotification);
        // Auto-repeat from a key held down: the burst is dropped when it outgrows any code.
        typeBurst(u"ADM-"_s + QString(2000, u'7'), 10);
        QCOMPARE(notified.size(), 0);

        m_field->setEchoMode(QLineEdit::Password);
        QSignalSpy returns(m_field, &QLineEdit::returnPressed);
        typeBurst(m_field, u"ADM-0100"_s, 10);
        QCOMPARE(notified.size(), 0);
        QCOMPARE(returns.size(), 1);
    }
};

QTEST_MAIN(TestBarcodeScanner)
#include "tst_barcode_scanner.moc"
