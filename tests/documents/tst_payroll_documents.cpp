// The payslip and the monthly payroll register as PDF files: the codes read back as the payroll
// office and the scanner expect them, the stored figures printed in their rows, the register
// landscape and numbered page by page with totals of its own rows only.

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/payroll/PayrollRecords.h"
#include "core/payroll/PayrollRules.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Money.h"
#include "documents/payroll/PayrollRegister.h"
#include "documents/payroll/Payslip.h"
#include "support/DocumentFixtures.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"
#include "support/TestDatabase.h"

#include <QScopeGuard>

#include <QGuiApplication>
#include <QLocale>
#include <QSqlQuery>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Takes whole shillings and multiplies by 100 because Money is built from cents: kes(50000) is
// Money::fromCents(5000000).
Money kes(qint64 shillings) {
    return Money::fromCents(shillings * 100);
}

StaffRecord member(const QString &staffNo, const QString &name, Money basic) {
    StaffRecord staff;
    staff.id = 1;
    staff.staff_no = staffNo;
    staff.full_name = name;
    staff.role_department = u"Mathematics Department"_s;
    staff.tsc_number = u"TSC-445566"_s;
    staff.basic_salary = basic;
    return staff;
}

PayslipRecord slip(const QString &staffNo, const QString &name, Money basic) {
    // The period is fixed to 2026-03 here, so a test that needs another month calls computePayslip
    // itself, as emptySlip does. With a basic of 50,000 and the four empty arguments the slip
    // comes to a net of 39,029.15.
    return computePayslip(member(staffNo, name, basic), u"2026-03"_s, true, {}, {}, {}, {});
}

// Writes the row with plain SQL and gives back its row id, or 0 when the insert fails, so a caller
// checks for a result above 0.
int addMember(const QString &staffNo, const QString &name, double salary) {
    QSqlQuery query(DatabaseManager::instance()->database());
    // The TSC number is stored empty and the department is always Accounts. The paid slip test
    // expects both on the page, as "TSC / Reg No: —" and "Role / Department: Accounts".
    query.prepare(u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
                  "qualification, basic_salary) VALUES (?, ?, '', 'Accounts', '', '', 'B.Com', ?)"_s);
    query.addBindValue(staffNo);
    query.addBindValue(name);
    query.addBindValue(salary);
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

// The line of the page's text that holds needle; empty when none does.
QString lineWith(const QString &text, const QString &needle) {
    // The first matching line wins, so needle has to be a text that does not turn up on an earlier
    // line of the page.
    for (const QString &line : text.split(u'\n'))
        if (line.contains(needle)) return line;
    // Passed on to missingInOrder, an empty line makes it report the first part as missing, so a
    // row that is not on the page still fails the comparison.
    return {};
}

// The first of parts that line does not hold after the ones before it, with the line; empty
// when it holds them all in that order.
QString missingInOrder(const QString &line, const QStringList &parts) {
    // Where the next search starts. It only moves forward, which is what turns a plain search into
    // a check of the order.
    qsizetype at = 0;
    for (const QString &part : parts) {
        at = line.indexOf(part, at);
        // Returned before at is moved on, since -1 is no position to continue from. The line goes
        // into the result so that the failed comparison shows what was really printed.
        if (at < 0) return part + u" in: "_s + line;
        // Steps past the part just found, so a part listed twice needs two occurrences. The
        // register totals rely on this: basic and gross are both KES 1,100,000.00 and must both be
        // printed.
        at += part.size();
    }
    return {};
}

} // namespace

// QTest runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot of the same name without the ending. QVERIFY and QCOMPARE return from the slot on
// failure, so later steps may count on the earlier ones having passed.
class PayrollDocumentsTest : public DocumentTestCase {
    Q_OBJECT

public:
    // The day agrees with the reference PAY-20260328 that paidSlipFromThePayrollRun expects for a
    // payment marked without one. Change the two together.
    PayrollDocumentsTest() : DocumentTestCase(QDateTime(QDate(2026, 3, 28), QTime(9, 0))) {}

private slots:
    // A month's payroll run, one slip paid, the paid slip printed as stored.
    void paidSlipFromThePayrollRun() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // Stored in mixed case and expected in capitals on the page, so the comparison also covers
        // the letterhead's upper-casing.
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QVERIFY(dbm->setSetting(u"school_phone"_s, u"0722 000 111"_s));
        QVERIFY(dbm->setSetting(u"school_email"_s, u"bursar@greenfield.example"_s));
        // The member has to be in the table before the payroll run, which is expected to produce
        // exactly one slip.
        QVERIFY(addMember(u"STF-0007"_s, u"Grace Wanjiru"_s, 50000.0) > 0);
        bursaryUnderNoName();
        // Resets the user however the slot ends, including the early return of a failed check, so
        // the signed-in user does not carry over into later tests.
        const auto signOut = qScopeGuard([dbm] { dbm->setCurrentUser(UserRecord()); });
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-03"_s, true), 1);
        // value(0) gives a default record when the list is empty, where first() would be
        // undefined. The id is needed to mark this slip as paid.
        const int id = dbm->fetchPayslips(u"2026-03"_s).value().value(0).id;
        QVERIFY(dbm->markPayslipPaid(id, QString()));
        // Fetched again because marking the slip paid happens in the store. The PDF is to show the
        // status and reference as stored, not the record from before the payment.
        const PayslipRecord stored = dbm->fetchPayslips(u"2026-03"_s).value().value(0);
        QCOMPARE(stored.payment_ref, u"PAY-20260328"_s);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"payslip.pdf"_s);
        // A marker text: a successful write must leave the caller's error string as it was, which
        // an empty string could not show.
        QString error = u"untouched"_s;
        QVERIFY(writePayslipPdf(stored, path, &error));
        QCOMPARE(error, u"untouched"_s);

        PdfProbe pdf(path);
        // One page, with true for portrait; the landscape register passes false. An empty result
        // means that nothing differed.
        QCOMPARE(pdf.layoutMismatch(1, true, u"Staff Payslip - Grace Wanjiru (2026-03)"_s), QString());

        const QString text = pdf.text();
        QCOMPARE(PdfProbe::missingTexts(
                     text, {u"GREENFIELD ACADEMY"_s, u"• Tel: 0722 000 111 • bursar@greenfield.example"_s,
                            u"OFFICIAL STAFF PAYSLIP"_s, u"Staff Name: Grace Wanjiru"_s,
                            u"Staff No: STF-0007 | TSC / Reg No: —"_s, u"TSC / Reg No: —"_s,
                            u"Role / Department: Accounts"_s, u"Pay Period: 2026-03 | Currency: KES"_s,
                            u"Payment Status: PAID"_s, u"Payment Reference: PAY-20260328"_s,
                            u"NET TAKE-HOME SALARY (2026-03)"_s, u"KES 39,029.15"_s, u"Employee Signature:"_s,
                            u"Prepared By (Bursar / Accounts):"_s}),
                 QString());

        // The two tables side by side, row by row: earnings in their order on the left, the
        // deductions in theirs (PAYE first, although the slip stores NSSF first) on the right.
        const struct {
            // The figures depend on each other. 50,000.00 less 3,000.00, 1,375.00 and 750.00
            // leaves the taxable 44,875.00. Those three with the tax of 5,845.85 make 10,970.85,
            // and 50,000.00 less that is the net of 39,029.15.
            const char *earning;
            const char *earningAmount;
            const char *deduction;
            const char *deductionAmount;
        } rows[] = {
            {"Basic Salary", "KES 50,000.00", "PAYE Income Tax", "KES 5,845.85"},
            {"House Allowance", "KES 0.00", "SHIF Contribution (2.75%)", "KES 1,375.00"},
            {"Transport / Commuter", "KES 0.00", "NSSF Tier Pension", "KES 3,000.00"},
            {"Other Allowances", "KES 0.00", "Housing Levy (1.5%)", "KES 750.00"},
            {"Taxable Income Base", "KES 44,875.00", "Other / SACCO / Advance", "KES 0.00"},
            {"GROSS PAY", "KES 50,000.00", "TOTAL DEDUCTIONS", "KES 10,970.85"},
        };
        // The line is looked up by its earning alone, and the deduction must follow on that same
        // line. A table that slipped by one row against the other would therefore fail here.
        for (const auto &row : rows)
            QCOMPARE(
                missingInOrder(lineWith(text, QString::fromUtf8(row.earning)),
                               {QString::fromUtf8(row.earning), QString::fromUtf8(row.earningAmount),
                                QString::fromUtf8(row.deduction), QString::fromUtf8(row.deductionAmount)}),
                QString());

        const QImage page = pdf.render(1, 300);
        QVERIFY(!page.isNull());
        // The whole list is compared, so an additional code or a missing one fails too. The QR
        // code carries 39029.15 without the grouping comma that the page text has.
        QCOMPARE(PdfProbe::codes(page),
                 QStringList({u"CODE-128:PAY-2026-03-STF-0007"_s,
                              u"QR-Code:QUELLORA|PAYSLIP|STF-0007|2026-03|NET=39029.15"_s}));
        QCOMPARE(PdfProbe::colourMismatches(page, {{{600, 60}, "#0f172a"},     // letterhead band
                                                   {{500, 138}, "#d97706"},    // gold strip
                                                   {{700, 66}, "#fbbf24"},     // period badge
                                                   {{300, 278}, "#1e3a8a"},    // earnings header
                                                   {{900, 278}, "#b45309"},    // deductions header
                                                   {{80, 600}, "#ecfdf5"},     // net pay band
                                                   {{80, 92}, "#1e3a8a"},      // the crest: no logo set
                                                   {{500, 1100}, "#ffffff"}}), // the lower page stays white
                 QString());
    }

    // Both codes keep a plain amount and their own field order whatever the locale shows; the
    // fields are not escaped.
    void payloads_data() {
        QTest::addColumn<QString>("staffNo");
        // Whole cents keep the expected texts exact: 123456750 must read 1234567.50 and -2550 must
        // read -25.50, with no rounding of a binary fraction in between.
        QTest::addColumn<qint64>("netCents");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("barcode");
        QTest::newRow("grouping and half cents")
            << "STF-0001" << qint64(123456750) << "QUELLORA|PAYSLIP|STF-0001|2026-03|NET=1234567.50"
            << "PAY-2026-03-STF-0001";
        QTest::newRow("zero") << "T/12" << qint64(0) << "QUELLORA|PAYSLIP|T/12|2026-03|NET=0.00"
                              << "PAY-2026-03-T/12";
        QTest::newRow("bar in the staff number")
            << "A|B" << qint64(5) << "QUELLORA|PAYSLIP|A|B|2026-03|NET=0.05"
            << "PAY-2026-03-A|B";
        QTest::newRow("negative net")
            << "STF-9" << qint64(-2550) << "QUELLORA|PAYSLIP|STF-9|2026-03|NET=-25.50"
            << "PAY-2026-03-STF-9";
    }
    void payloads() {
        QFETCH(QString, staffNo);
        QFETCH(qint64, netCents);
        QFETCH(QString, payload);
        QFETCH(QString, barcode);
        // German formatting would give 1.234.567,50, so a payload that followed the default locale
        // would not match the expected point and missing grouping.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The three fields set below are all that the expected texts draw on; the rest of the
        // record stays at its defaults.
        PayslipRecord record;
        record.staff_no = staffNo;
        record.pay_period = u"2026-03"_s;
        record.net_pay = Money::fromCents(netCents);
        QCOMPARE(payslipPayload(record), payload);
        QCOMPARE(payslipBarcodeText(record), barcode);
    }

    // A slip with nothing to print in its optional places, under another currency: zero
    // amounts are money texts, the empty TSC number and reference have their stand-ins.
    void emptySlip() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"currency_code"_s, u"UGX"_s));
        QVERIFY(dbm->setSetting(u"currency_symbol"_s, u"UGX"_s));
        // Has to come after the two settings are stored, so that the amounts are formatted with
        // the new currency.
        LocalizationManager::instance()->loadLocaleSettings();
        StaffRecord staff = member(u"STF-0002"_s, u"Otieno Barasa"_s, Money());
        staff.tsc_number.clear();
        // Calls computePayslip directly since slip() would fix the month to 2026-03 and keep the
        // TSC number.
        const PayslipRecord record = computePayslip(staff, u"2026-04"_s, true, {}, {}, {}, {});
        QTemporaryDir dir;
        const QString path = dir.filePath(u"empty.pdf"_s);
        QVERIFY(writePayslipPdf(record, path));
        PdfProbe pdf(path);
        const QString text = pdf.text();
        QCOMPARE(PdfProbe::missingTexts(
                     text, {u"REGISTERED SCHOOL"_s, u"TSC / Reg No: —"_s, u"Payment Status: GENERATED"_s,
                            u"Payment Reference: Pending Disbursement"_s, u"Currency: UGX"_s, u"UGX 0.00"_s}),
                 QString());
        // Catches a currency written into the layout as fixed text, anywhere on the page.
        QVERIFY(!text.contains(u"KES"_s));
        QCOMPARE(pdf.codes(1, 300), QStringList({u"CODE-128:PAY-2026-04-STF-0002"_s,
                                                 u"QR-Code:QUELLORA|PAYSLIP|STF-0002|2026-04|NET=0.00"_s}));
    }

    // rows: how many payslips; pages: how many pages they take.
    void registerPages_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        // The counts sit on both sides of the limit of 22 rows a page: 22 still fit on one, 23
        // need a second, and 45 are 22 + 22 + 1.
        QTest::newRow("one row") << 1 << 1;
        QTest::newRow("a full page") << 22 << 1;
        QTest::newRow("one over") << 23 << 2;
        QTest::newRow("three pages") << 45 << 3;
    }
    void registerPages() {
        QFETCH(int, rows);
        QFETCH(int, pages);
        // The page count is checked on its own here and against the pages of the written file
        // below, so the two cannot drift apart.
        QCOMPARE(payrollRegisterPageCount(rows), pages);
        // The numbers are padded to three digits so that none is contained in another, as STF-1
        // would be in STF-12. The text searches below depend on that.
        QList<PayslipRecord> payslips;
        // Numbered downwards, so a register that sorted its rows would show it.
        for (int i = rows; i >= 1; --i)
            payslips << slip(u"STF-%1"_s.arg(i, 3, 10, QLatin1Char('0')), u"Member %1"_s.arg(i),
                             kes(20000 + 1000 * i));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"register.pdf"_s);
        // The period is printed and put in the title as passed in. The slips themselves carry
        // 2026-03, so the expected "March 2026" can only come from this argument.
        QVERIFY(writePayrollRegisterPdf(payslips, u"March 2026"_s, path));
        PdfProbe pdf(path);
        QCOMPARE(pdf.layoutMismatch(pages, false, u"Monthly Payroll Register - March 2026"_s), QString());
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdf.text(page);
            QVERIFY2(text.contains(u"Page %1 of %2"_s.arg(page).arg(pages)), qPrintable(text));
            QVERIFY(text.contains(u"REGISTERED SCHOOL — OFFICIAL MONTHLY PAYROLL REGISTER"_s));
            QVERIFY(text.contains(u"Pay Period: March 2026"_s));
            // Index of the page's first slip in the list. With 45 rows, page 3 starts at 2 * 22 =
            // 44 and holds min(22, 45 - 44) = 1 row.
            const int first = (page - 1) * 22;
            const int onPage = qMin(22, rows - first);
            QVERIFY2(text.contains(u"%1 Staff"_s.arg(onPage)), qPrintable(text));
            // Rows in list order, and only this page's.
            qsizetype at = 0;
            for (int r = first; r < first + onPage; ++r) {
                // Searching on from the previous hit makes a row printed out of list order come
                // back as -1.
                at = text.indexOf(payslips[r].staff_no, at);
                QVERIFY2(at >= 0, qPrintable(payslips[r].staff_no + u" on page "_s + QString::number(page)));
            }
            // The last slip of the page before must not be repeated. Page 1 has none before it,
            // and the index would be -1.
            if (first > 0) QVERIFY(!text.contains(payslips[first - 1].staff_no));
        }
    }

    // Each page sums its own rows; there is no grand total. Status and reference share a cell.
    void registerFiguresAndTotals() {
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QList<PayslipRecord> payslips;
        for (int i = 1; i <= 22; ++i)
            payslips << slip(u"STF-%1"_s.arg(i, 3, 10, QLatin1Char('0')), u"Member %1"_s.arg(i), kes(50000));
        // Lands alone on page 2 with a different salary, so the totals there match neither those
        // of page 1 nor a sum over all 23 slips.
        PayslipRecord last = slip(u"STF-023"_s, u"Grace Wanjiru"_s, kes(100000));
        last.payment_status = u"PAID"_s;
        last.payment_ref = u"PAY-20260328"_s;
        payslips << last;

        QTemporaryDir dir;
        const QString path = dir.filePath(u"register.pdf"_s);
        QVERIFY(writePayrollRegisterPdf(payslips, u"2026-03"_s, path));
        PdfProbe pdf(path);
        QCOMPARE(pdf.info().pages, 2);

        const QString first = pdf.text(1);
        QVERIFY(first.contains(u"GREENFIELD ACADEMY — OFFICIAL MONTHLY PAYROLL REGISTER"_s));
        QCOMPARE(missingInOrder(lineWith(first, u"Staff No"_s),
                                {u"Staff No"_s, u"Full Name"_s, u"Basic"_s, u"Gross Pay"_s, u"NSSF"_s,
                                 u"SHIF"_s, u"H. Levy"_s, u"PAYE"_s, u"Net Pay"_s, u"Status / Ref"_s}),
                 QString());
        // 22 slips of 50,000: basic, gross, pension, health, levy, tax, net, each times 22.
        QCOMPARE(missingInOrder(lineWith(first, u"TOTALS"_s),
                                {u"22 Staff"_s, u"KES 1,100,000.00"_s, u"KES 1,100,000.00"_s,
                                 u"KES 66,000.00"_s, u"KES 30,250.00"_s, u"KES 16,500.00"_s,
                                 u"KES 128,608.70"_s, u"KES 858,641.30"_s, u"2026-03"_s}),
                 QString());
        // This slip has no payment reference, so its cell shows the status alone, without the
        // brackets that hold a reference on page 2.
        QVERIFY(lineWith(first, u"STF-001"_s).contains(u"GENERATED"_s));
        QVERIFY(!lineWith(first, u"STF-001"_s).contains(u"("_s));

        const QString second = pdf.text(2);
        QVERIFY(lineWith(second, u"Grace Wanjiru"_s).contains(u"PAID (PAY-20260328)"_s));
        // Tax and net of the last slip are taken from the slip and formatted as the page would.
        // The other amounts are written out: at twice the pay, health and levy double to 2,750.00
        // and 1,500.00, but the pension is 4,320.00 and not 6,000.00.
        const LocalizationManager *money = LocalizationManager::instance();
        QCOMPARE(missingInOrder(lineWith(second, u"TOTALS"_s),
                                {u"1 Staff"_s, u"KES 100,000.00"_s, u"KES 100,000.00"_s, u"KES 4,320.00"_s,
                                 u"KES 2,750.00"_s, u"KES 1,500.00"_s, money->formatCurrency(last.paye_tax),
                                 money->formatCurrency(last.net_pay), u"2026-03"_s}),
                 QString());

        // The points follow the row pitch: the first two rows are sampled at 186 and 218, 32
        // apart, which puts the 22nd at 186 + 21 * 32 = 858 and the totals row below it at 895. A
        // change of row height moves these points.
        QCOMPARE(PdfProbe::colourMismatches(pdf.render(1, 100),
                                            {{{700, 50}, "#0f172a"},   // header band
                                             {{700, 116}, "#d97706"},  // gold strip
                                             {{700, 150}, "#1e3a8a"},  // column header
                                             {{1186, 186}, "#ffffff"}, // first row
                                             {{1186, 218}, "#f8fafc"}, // second row
                                             {{1186, 895}, "#eff6ff"}, // totals row under the 22nd
                                             {{700, 980}, "#ffffff"}}, // below the table
                                            false),
                 QString());
    }

    // writer: which document; the error text a failed write leaves.
    void failedWrites_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("missingFolder");
        QTest::addColumn<QString>("message");
        QTest::newRow("payslip, missing folder") << "payslip" << true << "Unable to create PDF file: %1";
        QTest::newRow("register, missing folder") << "register" << true << "Unable to create PDF file: %1";
        // The folder exists in this row, so the refusal has to come from the empty list and not
        // from the path.
        QTest::newRow("register, no payslips")
            << "empty" << false << "No payroll records generated for 2026-03.";
    }
    void failedWrites() {
        QFETCH(QString, writer);
        QFETCH(bool, missingFolder);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The folder "gone" is never created, so the file cannot be opened there.
        const QString path = (missingFolder ? dir.filePath(u"gone"_s) : dir.path()) + u"/out.pdf"_s;
        const PayslipRecord one = slip(u"STF-001"_s, u"Member"_s, kes(30000));
        // Wraps both writers in one call that takes only the error pointer. "register" and "empty"
        // use the same writer and differ in the list they pass.
        const auto write = [&](QString *error) {
            if (writer == u"payslip"_s) return writePayslipPdf(one, path, error);
            return writePayrollRegisterPdf(writer == u"empty"_s ? QList<PayslipRecord>() : QList{one},
                                           u"2026-03"_s, path, error);
        };
        // Only a message with a %1 gets the path; calling arg() on a text without a placeholder
        // would make Qt print a warning.
        QCOMPARE(refusalFindings(write, message.contains(u"%1"_s) ? message.arg(path) : message, dir.path()),
                 QString());
    }
};

int main(int argc, char **argv) {
    // Created before the test object and the first PDF, because Qt needs a QGuiApplication for
    // fonts and text drawing.
    QGuiApplication app(argc, argv);
    PayrollDocumentsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_payroll_documents.moc"
