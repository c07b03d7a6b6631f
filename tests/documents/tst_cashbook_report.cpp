// The cashbook as a landscape PDF: twenty lines a page, the report's totals on every page, the
// net cash position only after the last line, and the writer's own failure text.

#include "core/curriculum/LocalizationManager.h"
#include "documents/expenses/CashbookReport.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"

#include <QGuiApplication>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Builds fee and expense records by hand, has writeCashbookPdf write them into a temporary folder
// and reads the file back through PdfProbe. One data-driven case follows page breaks, totals and
// the closing band, another the wording of single lines and a negative net, the last a path that
// cannot be opened. Printed lines are found again by the reference numbers that feeRow and
// voucherRow derive from the day.
const QString kNetBand = u"NET CASH POSITION (TOTAL FEE RECEIPTS LESS APPROVED EXPENSES)"_s;

// The day gives both the date and the receipt number: 3 makes 2026-03-03 and RCT-2026-0003. Cases
// find lines by that number, so days must not repeat among payments.
FeeTransactionRecord feeRow(const QString &type, int day, qint64 cents) {
    FeeTransactionRecord r;
    r.tx_type = type;
    r.tx_date = u"2026-03-%1"_s.arg(day, 2, 10, QLatin1Char('0'));
    r.receipt_no = u"RCT-2026-%1"_s.arg(day, 4, 10, QLatin1Char('0'));
    r.votehead = u"Tuition"_s;
    r.student_name = u"Amina Hassan"_s;
    r.admission_no = u"ADM-1"_s;
    r.payment_method = u"M-Pesa"_s;
    r.amount = Money::fromCents(cents);
    return r;
}

// February dates sort before the March receipts; days run from 1 to 28. The status is taken as
// spelled, since the spelling decides whether the voucher counts.
ExpenseRecord voucherRow(const QString &status, int day, qint64 cents) {
    ExpenseRecord r;
    r.status = status;
    r.expense_date = u"2026-02-%1"_s.arg(day, 2, 10, QLatin1Char('0'));
    r.voucher_no = u"VCH-2026-%1"_s.arg(day, 4, 10, QLatin1Char('0'));
    r.category = u"Fuel"_s;
    r.payee = u"Shell"_s;
    r.payment_mode = u"Cheque"_s;
    r.amount = Money::fromCents(cents);
    return r;
}

// In a landscape page, at page units.
QColor sampledAt(const QImage &page, qreal x, qreal y) {
    return PdfProbe::colourAt(page, QPointF(x, y), false);
}

} // namespace

class CashbookReportTest : public DocumentTestCase {
    Q_OBJECT

public:
    CashbookReportTest() : DocumentTestCase(schoolDay()) {}

private slots:
    // lines: how many lines qualify; the rows that do not qualify ride along in every case.
    void pagesAndTheClosingBand_data() {
        // 20 and 21 lie on either side of the page break; 41 adds a page that is neither first nor
        // last.
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("one page full") << 20 << 1;
        QTest::newRow("one line over") << 21 << 2;
        QTest::newRow("three pages") << 41 << 3;
    }
    void pagesAndTheClosingBand() {
        QFETCH(int, lines);
        QFETCH(int, pages);
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        // Payments in March, vouchers in February: the vouchers come first, as their dates sort.
        const int vouchers = lines / 3;
        // Neither these two nor the "Cancelled" voucher may count. Their amounts, 9,999.00 and
        // 8,888.00, match no expected line or total, so either one in the text betrays a row that
        // slipped through.
        QList<FeeTransactionRecord> fees{feeRow(u"INVOICE"_s, 1, 999900),
                                         feeRow(u"CREDIT_NOTE"_s, 1, 999900)};
        QList<ExpenseRecord> expenses{voucherRow(u"Cancelled"_s, 1, 888800)};
        Money in;
        Money out;
        // Of 41 lines, 41 / 3 = 13 are vouchers and 28 payments, so n stays a real day of its
        // month. The odd cents give each payment an amount of its own.
        for (int n = 1; n <= lines - vouchers; ++n) {
            fees << feeRow(u"PAYMENT"_s, n, 100000 + n);
            in += Money::fromCents(100000 + n);
        }
        // Even vouchers say "cancelled" in small letters and still count, both as lines and in the
        // total; the spelling left out is "Cancelled".
        for (int n = 1; n <= vouchers; ++n) {
            expenses << voucherRow(n % 2 ? u"Approved"_s : u"cancelled"_s, n, 30000);
            out += Money::fromCents(30000);
        }

        QTemporaryDir dir;
        const QString path = dir.filePath(u"School_Cashbook_Term 1_2026.pdf"_s);
        // A success must leave the caller's error text alone, so it starts with a value that
        // clearing would change.
        QString error = u"untouched"_s;
        QVERIFY(writeCashbookPdf(fees, expenses, u"Term 1 2026"_s, path, &error));
        QCOMPARE(error, u"untouched"_s);

        PdfProbe pdf(path);
        const PdfInfo info = pdf.info();
        QCOMPARE(info.pages, pages);
        QVERIFY(info.isA4());
        QVERIFY(!info.isPortrait());
        QCOMPARE(info.title, u"School Cashbook & Income/Expenditure Report"_s);
        QString report;
        QVERIFY2(pdf.structureIsSound(&report), qPrintable(report));

        const LocalizationManager *money = LocalizationManager::instance();
        const QString totals = u"In: %1   |   Out: %2   |   Net: %3"_s.arg(
            money->formatCurrency(in), money->formatCurrency(out), money->formatCurrency(in - out));
        int printedLines = 0;
        for (int p = 1; p <= pages; ++p) {
            const QString text = pdf.text(p);
            for (const QString &expected :
                 {u"GREENFIELD ACADEMY — SCHOOL CASHBOOK & INCOME vs. EXPENDITURE"_s,
                  u"Period: Term 1 2026   |   Page %1 of %2"_s.arg(p).arg(pages), totals, u"Receipt / Vch"_s,
                  u"Particulars (Payer / Payee)"_s, u"Payments (- Out)"_s})
                QVERIFY2(text.simplified().contains(expected.simplified()),
                         qPrintable(expected + u"\n---\n"_s + text));
            QCOMPARE(text.contains(kNetBand), p == pages);
            const int here = int(text.count(u"RCT-2026-"_s) + text.count(u"VCH-2026-"_s));
            // Each line prints its reference once, so the two prefixes count the lines: 41 lines
            // give 20, 20 and 41 - 40 = 1.
            QCOMPARE(here, p < pages ? 20 : lines - 20 * (pages - 1));
            printedLines += here;
            QVERIFY(!text.contains(u"9,999.00"_s));
            QVERIFY(!text.contains(u"8,888.00"_s));
        }
        QCOMPARE(printedLines, lines);

        // The band sits 6 units under the last line of the last page, and nowhere on the others.
        const int lastPageLines = lines - 20 * (pages - 1);
        // Lines start at 156 and are 34 high; the band's middle is 19 below its top. One line
        // gives 156 + 34 + 6 + 19 = 215, no lines give 181.
        const qreal bandMiddle = 156 + 34 * lastPageLines + 6 + 19;
        for (int p = 1; p <= pages; ++p) {
            const QImage page = pdf.render(p, 100);
            const QColor found = sampledAt(page, 930, bandMiddle);
            // On an earlier page this height falls inside the line whose index, from zero, is
            // lastPageLines: 215 hits index 1, and odd indexes are tinted. A row of 40 lines would
            // sample below the twentieth line instead.
            const char *expected = p == pages ? "#ecfdf5" : (lastPageLines % 2 ? "#f8fafc" : "#ffffff");
            QVERIFY2(similarColour(found, QColor::fromString(expected), 4),
                     qPrintable(u"page %1: %2 at y %3, expected %4"_s.arg(p)
                                    .arg(found.name())
                                    .arg(bandMiddle)
                                    .arg(QLatin1String(expected))));
        }
    }

    // A line shows only its own side; the other side, and a zero or negative amount, read "—".
    // A negative net keeps its minus sign.
    void linesAndNegativeNet() {
        // In cents, 1500040 + 0 - 500 less the voucher's 2000000 is -500460, the net of KES
        // -5,004.60. The negative receipt thus counts in the totals although its own line shows a
        // dash.
        QList<FeeTransactionRecord> fees{feeRow(u"PAYMENT"_s, 3, 1500040), feeRow(u"PAYMENT"_s, 4, 0),
                                         feeRow(u"PAYMENT"_s, 5, -500)};
        fees[0].student_name = u"Baraka Otieno"_s;
        QList<ExpenseRecord> expenses{voucherRow(u"Approved"_s, 9, 2000000)};
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cashbook.pdf"_s);
        QVERIFY(writeCashbookPdf(fees, expenses, u"Term 1 2026"_s, path));
        const QString text = PdfProbe(path).text();
        const QStringList lines = text.split(u'\n');
        const auto lineOf = [&lines](const QString &reference) {
            for (const QString &line : lines)
                if (line.contains(reference)) return line.simplified();
            return QString();
        };
        QCOMPARE(lineOf(u"VCH-2026-0009"_s),
                 u"2026-02-09 VCH-2026-0009 Fuel Shell • Cheque — KES 20,000.00"_s);
        QCOMPARE(lineOf(u"RCT-2026-0003"_s),
                 u"2026-03-03 RCT-2026-0003 Tuition Baraka Otieno (ADM-1) • M-Pesa KES 15,000.40 —"_s);
        QCOMPARE(lineOf(u"RCT-2026-0004"_s),
                 u"2026-03-04 RCT-2026-0004 Tuition Amina Hassan (ADM-1) • M-Pesa — —"_s);
        QCOMPARE(lineOf(u"RCT-2026-0005"_s),
                 u"2026-03-05 RCT-2026-0005 Tuition Amina Hassan (ADM-1) • M-Pesa — —"_s);
        QVERIFY2(text.contains(u"Net: KES -5,004.60"_s), qPrintable(text));
        QVERIFY2(text.simplified().contains(kNetBand + u": KES -5,004.60"_s), qPrintable(text));
    }

    void unwritablePathGivesTheCashbookError() {
        QTemporaryDir dir;
        // The folder "gone" is not created, so the file cannot be opened. Empty lists are no cause
        // of failure, as the "empty" row above shows.
        const QString path = dir.filePath(u"gone/cashbook.pdf"_s);
        QString error;
        QVERIFY(!writeCashbookPdf({}, {}, u"Term 1 2026"_s, path, &error));
        QCOMPARE(error, u"Cannot write cashbook PDF: %1"_s.arg(path));
        QVERIFY(!QFileInfo::exists(path));
    }
};

int main(int argc, char **argv) {
    // Qt needs a QGuiApplication before text can be painted with its fonts. The failure count from
    // qExec becomes the exit code.
    QGuiApplication app(argc, argv);
    CashbookReportTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cashbook_report.moc"
