// The payment voucher of a recorded expense as a PDF: one A4 page whose QR code reads back as
// the voucher, its texts and colours in their places, and the writer's own failure text.

#include "core/curriculum/LocalizationManager.h"
#include "documents/expenses/PaymentVoucher.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"
#include "support/TestDatabase.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

ExpenseRecord sampleVoucher() {
    ExpenseRecord voucher;
    voucher.voucher_no = u"VCH-2026-0042"_s;
    voucher.expense_date = u"2026-03-01"_s;
    voucher.category = u"Kitchen Supplies"_s;
    voucher.amount = Money::fromCents(4550000);
    voucher.payee = u"Mama Mboga Traders"_s;
    voucher.payment_mode = u"Cheque"_s;
    voucher.ref_code = u"CHQ-00871"_s;
    voucher.approved_by = u"Principal"_s;
    voucher.status = u"Approved"_s;
    voucher.notes = u"Vegetables for the boarding kitchen."_s;
    return voucher;
}

} // namespace

class PaymentVoucherTest : public DocumentTestCase {
    Q_OBJECT

public:
    PaymentVoucherTest() : DocumentTestCase(schoolDay()) {}

private slots:
    // An expense recorded through the store, read back and written: the page, its texts, its
    // colours, and a QR code that keeps the payee as stored, blanks and bars included.
    void recordedExpenseGivesOneA4Page() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(schoolSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QVERIFY(schoolSetting(u"school_address"_s, u"P.O. Box 12, Nakuru"_s));
        QVERIFY(schoolSetting(u"school_phone"_s, u"0722 000 111"_s));
        ExpenseRecord recorded = sampleVoucher();
        recorded.voucher_no.clear();
        recorded.payee = u"Mama  Mboga | Traders"_s;
        QString error;
        bursaryUnderNoName();
        QVERIFY2(dbm->recordExpense(recorded, &error), qPrintable(error));
        const QList<ExpenseRecord> stored = dbm->fetchExpenses(QString()).value();
        QCOMPARE(stored.size(), 1);
        const ExpenseRecord &voucher = stored.first();
        QCOMPARE(voucher.voucher_no, u"VCH-2026-0001"_s);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"Voucher.pdf"_s);
        error = u"untouched"_s;
        QVERIFY(writePaymentVoucherPdf(voucher, path, &error));
        QCOMPARE(error, u"untouched"_s);

        PdfProbe pdf(path);
        const PdfInfo info = pdf.info();
        QCOMPARE(info.pages, 1);
        QVERIFY(info.isA4());
        QVERIFY(info.isPortrait());
        QCOMPARE(info.title, u"Payment Voucher - VCH-2026-0001"_s);
        QString report;
        QVERIFY2(pdf.structureIsSound(&report), qPrintable(report));

        const QString text = pdf.text();
        for (const QString &expected :
             {u"GREENFIELD ACADEMY"_s, u"P.O. Box 12, Nakuru  •  Tel: 0722 000 111"_s,
              u"OFFICIAL PAYMENT VOUCHER"_s, u"Payee / Supplier: Mama  Mboga | Traders"_s,
              u"Votehead / Category: Kitchen Supplies"_s, u"Payment Mode: Cheque   |   Ref: CHQ-00871"_s,
              u"Voucher Date: 2026-03-01"_s, u"Approved By: Principal"_s, u"Status: Approved"_s,
              u"EXPENDITURE PARTICULARS & AUTHORIZATION NOTES"_s, u"AMOUNT"_s,
              u"Notes: Vegetables for the boarding kitchen."_s, u"TOTAL AUTHORIZED VOUCHER AMOUNT"_s,
              u"Prepared By (Bursar)"_s, u"Approved By (Principal)"_s, u"Received By (Payee & ID)"_s,
              u"Tavori Code Quellora  •  Voucher VCH-2026-0001  •  Printed 2026-03-01 10:00 AM"_s})
            QVERIFY2(text.simplified().contains(expected.simplified()),
                     qPrintable(expected + u"\n---\n"_s + text));
        // The amount in the particulars and again in the total band, the same text both times.
        QCOMPARE(text.count(u"KES 45,500.00"_s), 2);

        const QImage page = pdf.render(1, 300);
        QVERIFY(!page.isNull());
        QCOMPARE(PdfProbe::codes(page),
                 QStringList{u"QR-Code:VOUCHER:VCH-2026-0001|Mama  Mboga | Traders|45500.00"_s});
        const struct {
            QPointF at;
            const char *colour;
        } samples[] = {
            {{600, 50}, "#0f172a"},   // letterhead band
            {{500, 138}, "#0284c7"},  // the blue strip under it
            {{690, 66}, "#e0f2fe"},   // voucher badge
            {{75, 266}, "#f8fafc"},   // details box
            {{664, 300}, "#1e3a8a"},  // particulars header
            {{72, 470}, "#ffffff"},   // particulars body
            {{560, 536}, "#f0f9ff"},  // total band
            {{150, 744}, "#64748b"},  // a signature line
            {{20, 20}, "#ffffff"},    // outside the card
            {{500, 1000}, "#ffffff"}, // the lower part stays blank
        };
        for (const auto &sample : samples)
            QVERIFY2(
                similarColour(PdfProbe::colourAt(page, sample.at), QColor::fromString(sample.colour), 24),
                qPrintable(u"%1 at %2,%3 is %4"_s.arg(QLatin1String(sample.colour))
                               .arg(sample.at.x())
                               .arg(sample.at.y())
                               .arg(PdfProbe::colourAt(page, sample.at).name())));
    }

    // Each authorisation line keeps the room above it to sign in and its label free of the
    // seal's blue ink, and the seal itself is on the page beside the QR code.
    void sealLeavesTheSignaturesFree() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"voucher.pdf"_s);
        QVERIFY(writePaymentVoucherPdf(sampleVoucher(), path));
        const QImage page = PdfProbe(path).render(1, 300);
        const qreal pixelsPerUnit = page.width() / 1000.0;
        const auto sealInk = [&](const QRectF &units) {
            const QRect area(QRectF(units.topLeft() * pixelsPerUnit, units.size() * pixelsPerUnit).toRect());
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = page.pixelColor(x, y);
                    // The seal's #0284c7, faded by anti-aliasing; the greys of the lines are not.
                    if (c.blue() - c.red() > 60) ++count;
                }
            return count;
        };
        for (int i = 0; i < 3; ++i) {
            const qreal x = 68 + 238 * i;
            QCOMPARE(sealInk(QRectF(x, 744 - 48, 210, 48 + 30)), 0);
        }
        QVERIFY(sealInk(QRectF(680, 560, 120, 130)) > 1000);
    }

    // Empty notes and reference get their stand-ins; everything else prints as stored.
    void emptyNotesAndReference() {
        ExpenseRecord voucher = sampleVoucher();
        voucher.notes.clear();
        voucher.ref_code.clear();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"voucher.pdf"_s);
        QVERIFY(writePaymentVoucherPdf(voucher, path));
        const QString text = PdfProbe(path).text();
        QVERIFY2(text.contains(u"Ref: —"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Notes: Authorized school expenditure."_s), qPrintable(text));
        QVERIFY2(text.contains(u"REGISTERED SCHOOL"_s), qPrintable(text));
        QVERIFY(!text.contains(u"REGISTERED SCHOOL INSTITUTION"_s));
    }

    void payloadAmounts_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("amountField");
        QTest::newRow("grouping never") << qint64(123456750) << "1234567.50";
        QTest::newRow("cents") << qint64(5) << "0.05";
        QTest::newRow("whole") << qint64(100) << "1.00";
    }
    // A point and no grouping, whatever the locale the page shows, and no currency text.
    void payloadAmounts() {
        QFETCH(qint64, cents);
        QFETCH(QString, amountField);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ExpenseRecord voucher = sampleVoucher();
        voucher.amount = Money::fromCents(cents);
        QCOMPARE(paymentVoucherPayload(voucher),
                 u"VOUCHER:VCH-2026-0042|Mama Mboga Traders|"_s + amountField);
    }

    void unwritablePathGivesTheVoucherError() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gone/voucher.pdf"_s);
        QString error;
        QVERIFY(!writePaymentVoucherPdf(sampleVoucher(), path, &error));
        QCOMPARE(error, u"Cannot write voucher PDF: %1"_s.arg(path));
        QVERIFY(!QFileInfo::exists(path));
    }
};

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    PaymentVoucherTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_payment_voucher.moc"
