/*
 * Tests payroll from the arithmetic of one slip up to a whole month's run, its audit entries and
 * its CSV line. The tests of figures and of the CSV line need no database; the others open a
 * scratch one, insert staff rows, run generateMonthlyPayroll and compare the stored rows with what
 * was there before. Money goes in as whole cents and comes back as two-decimal text, so a rounding
 * error of one cent shows. The pinned clock, the current user and the busy timeout are shared
 * state, which the fixture slots set and put back around the tests.
 */
#include "core/database/AcademicFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"
#include "core/payroll/PayrollCsv.h"
#include "core/payroll/PayrollRecords.h"
#include "core/payroll/PayrollRules.h"
#include "core/staff/StaffRecords.h"
#include "core/staff/StaffStore.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/InterruptedReads.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

#include <optional>
#include <utility>

#include <sqlite3.h>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Amounts in these tests are whole cents, so kes(5000000) is 50,000.00.
Money kes(qint64 cents) {
    return Money::fromCents(cents);
}

// A member as the registry stores one, put in as a plain row: the payroll reads the registry,
// it does not make logins.
int addMember(const QString &staffNo, const QString &name, qint64 salaryCents,
              const QString &status = u"Active"_s) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(
        u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
        "qualification, basic_salary, status) VALUES (?, ?, 'TSC-1', 'Teaching', '', '', 'B.Ed', ?, ?)"_s);
    query.addBindValue(staffNo);
    query.addBindValue(name);
    // The column holds shillings, not cents: 5000000 is stored as 50000.0. The tests that change
    // salaries in SQL therefore add 1000 to mean a raise of 1,000.00.
    query.addBindValue(double(salaryCents) / 100.0);
    query.addBindValue(status);
    // The new row's id is what the payslips refer to as staff_id. A refused insert gives 0.
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

// Reads the month afresh on each call, so a slip fetched before a change has to be fetched again
// to see it.
PayslipRecord slipOf(const QString &period, int staffId) {
    for (const PayslipRecord &slip : DatabaseManager::instance()->fetchPayslips(period).value())
        if (slip.staff_id == staffId) return slip;
    // A member without a slip in the period gets a default-built record, not an error.
    return {};
}

// Joins eight figures in a fixed order, which the expected strings in payslipFigures_data follow:
// gross, pension, health, levy, taxable, tax, total deductions, net. Changing the order here means
// changing each of those strings.
QString amounts(const PayslipRecord &s) {
    QStringList parts;
    for (Money m : {s.gross_pay, s.nssf_deduction, s.shif_deduction, s.housing_levy_deduction, s.taxable_pay,
                    s.paye_tax, s.total_deductions, s.net_pay})
        parts << m.toFixed();
    return parts.join(u' ');
}

// A run writes to both tables, so a refused run has to leave both alone. Comparing the slips alone
// would miss an audit entry left behind.
const QStringList kPayrollTables = {u"staff_payslips"_s, u"audit_logs"_s};

// Every field of each slip, one line a slip, for comparing two lists whole.
QStringList slipLines(const QList<PayslipRecord> &slips) {
    QStringList lines;
    for (const PayslipRecord &s : slips) {
        // The slip's id is among the fields, so a slip deleted and inserted again differs from one
        // that was updated in place.
        QStringList fields = {QString::number(s.id), QString::number(s.staff_id), s.staff_no,
                              s.staff_name,          s.role_department,           s.tsc_number,
                              s.pay_period};
        for (Money m : {s.basic_salary, s.house_allowance, s.transport_allowance, s.other_allowance,
                        s.gross_pay, s.nssf_deduction, s.shif_deduction, s.housing_levy_deduction,
                        s.taxable_pay, s.paye_tax, s.other_deduction, s.total_deductions, s.net_pay})
            fields << m.toFixed();
        // generated_at tells a recomputed slip from a kept one when the clock has moved between
        // two runs.
        fields << s.payment_status << s.payment_ref << s.generated_at;
        lines << fields.join(u'|');
    }
    return lines;
}

} // namespace

// Qt Test finds the tests as private slots. A slot ending in _data supplies the rows for the slot
// of the same name, and init and cleanup run around each row, not just once per test.
class PayrollTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // Three results depend on this moment: generated_at reads 2026-03-02T10:15:00, a default
        // payment reference ends in 20260302, and an empty period means 2026-03. A test that moves
        // the clock has to pin it back to this time.
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }
    // Runs before each test's own body, so a test that needs another user, as
    // membersWithPayslipsAreKept does, signs that one in afterwards.
    void init() { bursaryUnderNoName(); }
    void cleanup() {
        // refusedRunLeavesTheMonth shortens the timeout. The reset belongs here because cleanup
        // also runs after a failed check, which returns from the test early.
        DatabaseManager::setBusyTimeout(5000);
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    // The payment reference, the slip's last cell, is no formula when the file is opened in a
    // spreadsheet: one that would run gets a leading apostrophe, inside the quotes; a number or
    // a plain reference stays as it is.
    void csvReferenceIsNoFormula_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QByteArray>("written");
        // Two rules meet in this row: the apostrophe goes before the equals sign, and each quote
        // inside the value is doubled, as CSV requires.
        QTest::newRow("formula") << u"=HYPERLINK(\"http://x\")"_s
                                 << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
        QTest::newRow("at sign") << u"@SUM(A1:A9)"_s << QByteArray("\"'@SUM(A1:A9)\"");
        QTest::newRow("plus") << u"+CMD"_s << QByteArray("\"'+CMD\"");
        // A minus sign can start a formula too, but the value as a whole is a number, so it gets
        // no apostrophe.
        QTest::newRow("negative number") << u"-5"_s << QByteArray("\"-5\"");
        QTest::newRow("plain") << u"EFT-2026-03"_s << QByteArray("\"EFT-2026-03\"");
    }
    void csvReferenceIsNoFormula() {
        QFETCH(QString, reference);
        QFETCH(QByteArray, written);
        PayslipRecord slip;
        slip.staff_no = u"STF-001"_s;
        slip.staff_name = u"Grace Wanjiru"_s;
        slip.pay_period = u"2026-03"_s;
        slip.payment_status = u"PAID"_s;
        slip.payment_ref = reference;
        const QByteArray csv = payrollCsv({slip});
        // The reference is the last cell, so the end of the output fixes the status before it, the
        // quoting and the line feed. The header and the amounts are left out of this comparison.
        const QByteArray ending = QByteArray(",\"PAID\",") + written + "\n";
        QVERIFY2(csv.endsWith(ending), csv.constData());
    }

    // Gross, pension, health, levy, taxable, tax, total and net of one slip, to the cent.
    void payslipFigures_data() {
        // The amounts in cents are qint64 because the largest row, 100000000000, does not fit in
        // 32 bits.
        QTest::addColumn<qint64>("basic");
        QTest::addColumn<QList<qint64>>("extras"); // house, transport, other allowance, other deduction
        QTest::addColumn<bool>("statutory");
        QTest::addColumn<QString>("figures");
        const QList<qint64> none{0, 0, 0, 0};
        // Pension is 6% of gross (3,000), health 2.75% (1,375) and levy 1.5% (750). Taxable is
        // 50,000 less those 5,125, which is 44,875. The tax is 25% of the 8,333 above 24,000
        // (2,083.25) plus 30% of the 12,542 above 32,333 (3,762.60), together 5,845.85.
        QTest::newRow("50,000") << qint64(5000000) << none << true
                                << u"50000.00 3000.00 1375.00 750.00 44875.00 5845.85 10970.85 39029.15"_s;
        // 6% would be 6,000, but the pension stops at 4,320. Health and levy have no such cap and
        // go on growing with the gross.
        QTest::newRow("100,000, pension capped")
            << qint64(10000000) << none << true
            << u"100000.00 4320.00 2750.00 1500.00 91430.00 19812.35 28382.35 71617.65"_s;
        // 2.75% of 10,000 is 275, which the floor lifts to 300. The taxable 8,950 lies in the
        // tax-free band, so net equals taxable here.
        QTest::newRow("10,000, health floor")
            << qint64(1000000) << none << true
            << u"10000.00 600.00 300.00 150.00 8950.00 0.00 1050.00 8950.00"_s;
        // The allowances join the basic pay before the percentages are taken: 50,000 + 10,000 +
        // 5,000 + 2,000 = 67,000. The other deduction of 3,000 does not lower the taxable pay; it
        // is added to the total afterwards: 6,867.50 + 10,423.10 + 3,000 = 20,290.60.
        QTest::newRow("allowances and a deduction")
            << qint64(5000000) << QList<qint64>{1000000, 500000, 200000, 300000} << true
            << u"67000.00 4020.00 1842.50 1005.00 60132.50 10423.10 20290.60 46709.40"_s;
        // With statutory off the income tax is 0 as well, although the taxable pay still shows the
        // whole gross. The other deduction of 1,000 is still taken.
        QTest::newRow("statutory off") << qint64(5000000) << QList<qint64>{0, 0, 0, 100000} << false
                                       << u"50000.00 0.00 0.00 0.00 50000.00 0.00 1000.00 49000.00"_s;
        // The 300 floor applies only when there is pay to take it from; otherwise an unpaid member
        // would owe health money.
        QTest::newRow("gross 0: no health floor")
            << qint64(0) << none << true << u"0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00"_s;
        // The total is 1,050 + 20,000 = 21,050 against a gross of 10,000. Net stops at 0 instead
        // of going to -11,050, so here gross less total does not equal net.
        QTest::newRow("deduction beyond the pay: net 0, total kept")
            << qint64(1000000) << QList<qint64>{0, 0, 0, 2000000} << true
            << u"10000.00 600.00 300.00 150.00 8950.00 0.00 21050.00 0.00"_s;
        // The pension cap is reached at 72,000; one cent either side.
        QTest::newRow("cap: 71,999.91")
            << qint64(7199991) << none << true
            << u"71999.91 4319.99 1980.00 1080.00 64619.92 11769.33 19149.32 52850.59"_s;
        // In the row above, 6% of 71,999.91 is 4,319.9946, which rounds to 4,319.99. Here 6% is
        // exactly 4,320.00, the cap itself.
        QTest::newRow("cap: 72,000.00")
            << qint64(7200000) << none << true
            << u"72000.00 4320.00 1980.00 1080.00 64620.00 11769.35 19149.35 52850.65"_s;
        // The extra cent raises taxable and net by a cent but not the tax, since 30% of 0.01
        // rounds away.
        QTest::newRow("cap: 72,000.01")
            << qint64(7200001) << none << true
            << u"72000.01 4320.00 1980.00 1080.00 64620.01 11769.35 19149.35 52850.66"_s;
        // 2.75% reaches the 300 floor at 10,909.09: 300.00 below it, 300.01 from 10,909.28.
        QTest::newRow("floor: 10,909.27") << qint64(1090927) << none << true
                                          << u"10909.27 654.56 300.00 163.64 9791.07 0.00 1118.20 9791.07"_s;
        // 2.75% of 10,909.28 is 300.0052, which rounds up to 300.01. The added cent of gross goes
        // to health, so taxable and net match the row above.
        QTest::newRow("floor: 10,909.28") << qint64(1090928) << none << true
                                          << u"10909.28 654.56 300.01 163.64 9791.07 0.00 1118.21 9791.07"_s;
        // Exact halves go away from zero: 1.5% of 1.00 is 0.015, a levy of 0.02.
        QTest::newRow("half a cent") << qint64(100) << none << true
                                     << u"1.00 0.06 300.00 0.02 0.00 0.00 300.08 0.00"_s;
        // Reaches the top band: 239,883.35 on the first 800,000, then 35% of the remaining
        // 956,695,680, which is 334,843,488. The pension is still 4,320, and each result is exact
        // to the cent.
        QTest::newRow("a very large gross")
            << qint64(100000000000) << none << true
            << u"1000000000.00 4320.00 27500000.00 15000000.00 957495680.00 335083371.35 377587691.35 "
               "622412308.65"_s;
    }
    void payslipFigures() {
        QFETCH(qint64, basic);
        QFETCH(QList<qint64>, extras);
        QFETCH(bool, statutory);
        QFETCH(QString, figures);
        StaffRecord member;
        member.id = 7;
        member.staff_no = u"STF-007"_s;
        member.full_name = u"Grace Otieno"_s;
        member.basic_salary = kes(basic);
        // computePayslip is static and works from the record it is given, so this member needs no
        // row in the registry. The blanks around the period are there to be trimmed; a period
        // stored with them would not match the month.
        const PayslipRecord slip =
            DatabaseManager::computePayslip(member, u" 2026-03 "_s, statutory, kes(extras[0]), kes(extras[1]),
                                            kes(extras[2]), kes(extras[3]));
        QCOMPARE(amounts(slip), figures);
        QCOMPARE(slip.staff_id, 7);
        QCOMPARE(slip.pay_period, u"2026-03"_s);
        QCOMPARE(slip.payment_status, u"GENERATED"_s);
        QCOMPARE(slip.generated_at, u"2026-03-02T10:15:00"_s);
    }

    // An adjustment with a negative allowance or deduction is refused, naming the figure, never
    // saved as though nothing had been typed; the month's slip stays as it was.
    void negativeAdjustmentIsRefused_data() {
        QTest::addColumn<QList<qint64>>("extras");
        QTest::addColumn<QString>("figure");
        // The second column is how the message must begin, so the bursar can tell which of the
        // four figures was refused.
        QTest::newRow("house allowance") << QList<qint64>{-500000, 0, 0, 0} << u"The house allowance"_s;
        // One cent below zero is the smallest negative amount, so the limit is exactly 0.
        QTest::newRow("transport allowance") << QList<qint64>{0, -1, 0, 0} << u"The transport allowance"_s;
        QTest::newRow("other allowances") << QList<qint64>{0, 0, -2, 0} << u"Other allowances"_s;
        QTest::newRow("other deduction") << QList<qint64>{0, 0, 0, -300000} << u"The other deduction"_s;
    }
    void negativeAdjustmentIsRefused() {
        QFETCH(QList<qint64>, extras);
        QFETCH(QString, figure);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addMember(u"S1"_s, u"Amina Wanjiru"_s, 1000000);
        // The month needs a stored slip first. Without one, the comparison at the end could not
        // show that a refused adjustment leaves existing figures alone.
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-03"_s, true), 1);
        const QStringList before = queryRows(scratch.db(), u"SELECT * FROM staff_payslips"_s);
        StaffRecord member;
        member.id = id;
        member.full_name = u"Amina Wanjiru"_s;
        member.basic_salary = kes(1000000);
        // computePayslip takes the negative figure without complaint; savePayslip is the one that
        // refuses it.
        const PayslipRecord adjustment = DatabaseManager::computePayslip(
            member, u"2026-03"_s, true, kes(extras[0]), kes(extras[1]), kes(extras[2]), kes(extras[3]));
        QString error;
        QVERIFY(!dbm->savePayslip(adjustment, &error));
        QVERIFY2(error.startsWith(figure + u" must be 0 or more"_s), qPrintable(error));
        QCOMPARE(queryRows(scratch.db(), u"SELECT * FROM staff_payslips"_s), before);
    }

    // Income tax at each band's edge, a cent or ten either side, after the personal relief.
    void incomeTaxBands_data() {
        QTest::addColumn<qint64>("taxable");
        QTest::addColumn<QString>("tax");
        QTest::newRow("tax-free band") << qint64(2400000) << u"0.00"_s;
        // 25% of the 0.04 above 24,000 is 0.01, the first tax due.
        QTest::newRow("just above it") << qint64(2400004) << u"0.01"_s;
        // The 25% band is 8,333 wide, from 24,000 to 32,333, and gives 2,083.25 when full.
        QTest::newRow("25% band full") << qint64(3233300) << u"2083.25"_s;
        QTest::newRow("into 30%") << qint64(3233310) << u"2083.28"_s;
        // The 30% band adds 140,300.10 on 467,667, so 2,083.25 becomes 142,383.35.
        QTest::newRow("30% band full") << qint64(50000000) << u"142383.35"_s;
        QTest::newRow("into 32.5%") << qint64(50000010) << u"142383.38"_s;
        // The 32.5% band adds 97,500 on the 300,000 between 500,000 and 800,000.
        QTest::newRow("32.5% band full") << qint64(80000000) << u"239883.35"_s;
        // 35% of 0.10 is 0.035, making 239,883.385, and the half cent rounds up to .39.
        QTest::newRow("into 35%, a half cent up") << qint64(80000010) << u"239883.39"_s;
        QTest::newRow("ten million") << qint64(1000000000) << u"3459883.35"_s;
    }
    void incomeTaxBands() {
        QFETCH(qint64, taxable);
        QFETCH(QString, tax);
        QCOMPARE(monthlyIncomeTax(kes(taxable)).toFixed(), tax);
    }

    // A second run of a month recomputes what is not paid from the registry's salary and the
    // stored adjustments, and leaves paid slips, inactive members' slips and the row count alone.
    void rerunKeepsPaidAdjustedAndInactive() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int paid = addMember(u"S1"_s, u"Amina Wanjiru"_s, 5000000);
        const int adjusted = addMember(u"S2"_s, u"Brian Kiprono"_s, 4000000);
        const int leaving = addMember(u"S3"_s, u"Carol Njeri"_s, 3000000);
        // The status is in capitals here and in lower case in the update further down. Both must
        // count as inactive, so this member is left out and the run counts 3.
        addMember(u"S4"_s, u"Daniel Mutua"_s, 2000000, u"INACTIVE"_s);
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-03"_s, true), 3);
        QCOMPARE(dbm->fetchPayslips(u"2026-03"_s).value().size(), 3);

        // The bursar pays one slip and adjusts another; one member leaves; salaries change.
        const PayslipRecord paidBefore = slipOf(u"2026-03"_s, paid);
        QVERIFY(dbm->markPayslipPaid(paidBefore.id, u"CHQ-0091"_s));
        // The adjustment starts from a record built by hand, with just the fields computePayslip
        // needs for the figures and savePayslip to find the member's slip.
        StaffRecord member;
        member.id = adjusted;
        member.full_name = u"Brian Kiprono"_s;
        member.basic_salary = kes(4000000);
        PayslipRecord adjustment = DatabaseManager::computePayslip(member, u"2026-03"_s, true, kes(800000),
                                                                   kes(0), kes(0), kes(150000));
        // Saving replaces the member's slip for the month instead of adding a second one, which is
        // why the month still has three slips at the end.
        QVERIFY(dbm->savePayslip(adjustment));
        QVERIFY(exec(scratch.db(), u"UPDATE staff SET status = 'inactive' WHERE id = %1"_s.arg(leaving)));
        // The raise goes to the paid and the departed member too. If the second run recomputed
        // their slips by mistake, the figures would change and the row comparisons would fail.
        QVERIFY(exec(scratch.db(), u"UPDATE staff SET basic_salary = basic_salary + 1000"_s));
        // Taken after the payment and before the second run, with each column, so even a touched
        // timestamp would show.
        const QStringList paidRow =
            queryRows(scratch.db(), u"SELECT * FROM staff_payslips WHERE id = %1"_s.arg(paidBefore.id));
        const QStringList leavingRow =
            queryRows(scratch.db(), u"SELECT * FROM staff_payslips WHERE staff_id = %1"_s.arg(leaving));

        // A later time lets generated_at show which slips the second run wrote.
        Clock::pin(QDateTime(QDate(2026, 3, 28), QTime(16, 0, 0)));
        // The paid member and the adjusted one are on the month's payroll; the one who left is not.
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-03"_s, true), 2);
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 0)));

        // The departed member is not processed, but the slip already made for the month is not
        // deleted either.
        QCOMPARE(dbm->fetchPayslips(u"2026-03"_s).value().size(), 3);
        QCOMPARE(queryRows(scratch.db(), u"SELECT * FROM staff_payslips WHERE id = %1"_s.arg(paidBefore.id)),
                 paidRow);
        QCOMPARE(queryRows(scratch.db(), u"SELECT * FROM staff_payslips WHERE staff_id = %1"_s.arg(leaving)),
                 leavingRow);
        const PayslipRecord rerun = slipOf(u"2026-03"_s, adjusted);
        // The basic pay is the registry's new 41,000, while the 8,000 house allowance and the
        // 1,500 deduction come from the stored slip. Gross is 41,000 + 8,000 = 49,000.
        QCOMPARE(rerun.basic_salary, kes(4100000));
        QCOMPARE(rerun.house_allowance, kes(800000));
        QCOMPARE(rerun.other_deduction, kes(150000));
        QCOMPARE(rerun.gross_pay, kes(4900000));
        QCOMPARE(rerun.payment_status, u"GENERATED"_s);
        QCOMPARE(rerun.generated_at, u"2026-03-28T16:00:00"_s);
        // The entry quotes the same number the run returns, so the paid member is counted in the
        // second one.
        QCOMPARE(queryRows(scratch.db(), u"SELECT details FROM audit_logs WHERE action = 'PAYROLL_GENERATED' "
                                         "ORDER BY id"_s),
                 (QStringList{u"Generated monthly payroll for 2026-03 (3 staff processed)"_s,
                              u"Generated monthly payroll for 2026-03 (2 staff processed)"_s}));
        QVERIFY(auditChainIntact());
    }

    // The month a run hands back is the month as a read after it finds it, row for row: slips
    // kept paid, an inactive member's slip, new and recomputed slips, names stored trimmed, a
    // renamed member, names that sort differently by UTF-16 unit than by character, and equal
    // names.
    void runHandsBackTheMonthAsRead() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int paid = addMember(u"S1"_s, u"Amina Wanjiru"_s, 5000000);
        addMember(u"S2"_s, u"Brian Kiprono"_s, 4000000);
        addMember(u"S3"_s, u"  Zawadi Akinyi "_s, 3000000);
        addMember(u"S9"_s, u"Yusuf Ali"_s, 3100000);
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-03"_s, true), 4);
        QList<PayslipRecord> month;
        // Moves this member from near the end of the name order to the front. A list still sorted
        // or filled from the old slip's name would differ from the read.
        QVERIFY(exec(scratch.db(), u"UPDATE staff SET full_name = 'Aaron Zulu' WHERE staff_no = 'S9'"_s));
        // The fourth argument receives the month's slips. The third, for the error text, may be
        // null.
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-03"_s, true, nullptr, &month), 4);
        QCOMPARE(slipLines(month), slipLines(dbm->fetchPayslips(u"2026-03"_s).value()));

        QVERIFY(dbm->markPayslipPaid(slipOf(u"2026-03"_s, paid).id, u"CHQ-1"_s));
        QVERIFY(exec(scratch.db(), u"UPDATE staff SET status = 'Inactive' WHERE staff_no = 'S2'"_s));
        QVERIFY(exec(scratch.db(), u"UPDATE staff SET basic_salary = basic_salary + 1000"_s));
        // A second and later a third member share this name, and S5 shares one with S2, so the
        // order must be settled for equal names too.
        addMember(u"S4"_s, u"Amina Wanjiru"_s, 2000000);
        addMember(u"S5"_s, u"Brian Kiprono"_s, 2100000);
        // In UTF-16 this character starts with the unit D83D, below FF21, so comparing units puts
        // it before the name in the next line. By character, 1F600 comes after FF21.
        addMember(u"S6"_s, u"\U0001F600 Smile"_s, 2200000);
        addMember(u"S7"_s, u"\uFF21 Wide"_s, 2300000);
        addMember(u"S8"_s, u"Amina Wanjiru"_s, 2400000);

        Clock::pin(QDateTime(QDate(2026, 3, 28), QTime(16, 0, 0)));
        // Nine members less the inactive S2 make 8. The list still holds the four slips of the
        // earlier run, which must be replaced and not added to.
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-03"_s, true, nullptr, &month), 8);
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 0)));
        const QList<PayslipRecord> read = dbm->fetchPayslips(u"2026-03"_s).value();
        // One more than the run counted, because the slip of the inactive member stays in the
        // month.
        QCOMPARE(read.size(), 9);
        QCOMPARE(slipLines(month), slipLines(read));
    }

    // An empty period means this month for the run, and every month, newest first, for the list.
    void periodsAndOrder() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // Inserted out of name order, so a list in insertion order would fail the comparison.
        addMember(u"S1"_s, u"Zawadi Akinyi"_s, 2500000);
        addMember(u"S2"_s, u"Abdi Hassan"_s, 2500000);
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-02"_s, false), 2);
        // March comes from the pinned clock, not from the day the tests are run.
        QCOMPARE(dbm->generateMonthlyPayroll(QString(), false), 2);
        QStringList seen;
        // Two blanks count as an empty period, as a null string does for the run above.
        for (const PayslipRecord &slip : dbm->fetchPayslips(u"  "_s).value())
            seen << slip.pay_period + u' ' + slip.staff_name;
        QCOMPARE(seen, (QStringList{u"2026-03 Abdi Hassan"_s, u"2026-03 Zawadi Akinyi"_s,
                                    u"2026-02 Abdi Hassan"_s, u"2026-02 Zawadi Akinyi"_s}));
    }

    // Paying: an empty reference becomes PAY- and today's date, quoted by the entry; a slip
    // that does not exist is refused without an entry.
    void markingPaid() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int member = addMember(u"S1"_s, u"Amina Wanjiru"_s, 5000000);
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-03"_s, true), 1);
        const int id = slipOf(u"2026-03"_s, member).id;
        // Three blanks count as no reference and get the default one, not a reference of blanks.
        QVERIFY(dbm->markPayslipPaid(id, u"   "_s));
        const PayslipRecord slip = slipOf(u"2026-03"_s, member);
        QCOMPARE(slip.payment_status, u"PAID"_s);
        QCOMPARE(slip.payment_ref, u"PAY-20260302"_s);
        QCOMPARE(scalar(scratch.db(), u"SELECT details FROM audit_logs WHERE action = 'PAYSLIP_PAID'"_s)
                     .toString(),
                 u"Marked payslip #%1 as PAID (PAY-20260302)"_s.arg(id));

        QString error;
        // The month has a single slip, so an id 100 higher belongs to none.
        QVERIFY(!dbm->markPayslipPaid(id + 100, u"EFT-1"_s, &error));
        QCOMPARE(error, u"No payslip #%1."_s.arg(id + 100));
        // The one entry is from the payment that went through.
        QCOMPARE(auditCount(u"PAYSLIP_PAID"_s), 1);
    }

    // A run that cannot take the write lock, or whose entry the trail refuses, reports why,
    // saves nothing and leaves the month as it was.
    void refusedRunLeavesTheMonth_data() {
        // The cause selects the obstacle set up in the test. The error is a word expected in the
        // logged warning, and it also decides which sentence the caller should be told.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("error");
        QTest::newRow("another program holds the file") << u"lock"_s << u"locked"_s;
        QTest::newRow("the trail refuses the entry") << u"trail"_s << u"trail closed"_s;
        // Read as no slips, the month's paid slips would be written over and its adjustments lost.
        QTest::newRow("the month's slips cannot be read") << u"unread"_s << u"interrupted"_s;
    }
    void refusedRunLeavesTheMonth() {
        QFETCH(QString, cause);
        QFETCH(QString, error);
        // Set before the database is opened, so the locked case gives up after 50 ms instead of
        // waiting five seconds.
        DatabaseManager::setBusyTimeout(50);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int member = addMember(u"S1"_s, u"Amina Wanjiru"_s, 5000000);
        addMember(u"S2"_s, u"Brian Kiprono"_s, 4000000);
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-03"_s, true), 2);
        // Makes the registry differ from the stored slip. With equal salaries, a run that wrongly
        // saved its work could go unnoticed.
        QVERIFY(exec(scratch.db(), u"UPDATE staff SET basic_salary = 9000 WHERE id = %1"_s.arg(member)));
        const QString before = dumpTables(scratch.db(), kPayrollTables);

        OtherConnection other(scratch.path());
        QVERIFY(other.ok());
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing a row, and holds it
        // until the ROLLBACK below.
        if (cause == u"lock"_s) QVERIFY(other.exec(u"BEGIN IMMEDIATE"_s));
        // ABORT fails just the insert into the trail and leaves the transaction open, so the run
        // itself has to roll back the slips it wrote.
        if (cause == u"trail"_s)
            QVERIFY(exec(scratch.db(), u"CREATE TRIGGER closed BEFORE INSERT ON audit_logs "
                                       "BEGIN SELECT RAISE(ABORT, 'trail closed'); END"_s));
        // Held in an optional so that it exists in one case only and can be ended before the
        // checks that read the database.
        std::optional<InterruptedReads> unread;
        if (cause == u"unread"_s) {
            unread.emplace(scratch.db(), "FROM staff_payslips WHERE pay_period");
            QVERIFY(unread->ok());
        }
        // Qt Test fails the row if no warning matches, so this also proves that the engine's own
        // words reach the log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(error));
        QString reason;
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-03"_s, true, &reason), 0);
        unread.reset();
        // The trail's trigger refuses in its own words, which go to the log like the engine's.
        const QString told =
            error == u"trail closed"_s ? engineSentence(EngineTrouble::Other) : sentenceForEngineWords(error);
        // The caller gets a readable sentence, not the raw words of the engine.
        QVERIFY2(reason.contains(told), qPrintable(reason));
        // A transaction left open would keep its lock and draw later writes on this connection
        // into it.
        QVERIFY(!TransactionGuard::inTransaction(scratch.db()));
        if (cause == u"lock"_s) QVERIFY(other.exec(u"ROLLBACK"_s));
        QCOMPARE(dumpTables(scratch.db(), kPayrollTables), before);
    }

    // A member with payslips is kept, whoever asks for the removal: the register the school filed
    // its PAYE from stays whole. Marked as left instead, the member keeps every payslip, leaves
    // the next month's payroll and loses the login, with an audit entry. A member with no
    // payslip is removed.
    void membersWithPayslipsAreKept() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Replaces the user that init set, since this test removes staff and marks them as left.
        signInHead();
        DatabaseManager *dbm = DatabaseManager::instance();
        const int leaving = addMember(u"S1"_s, u"Amina Wanjiru"_s, 5000000);
        const int staying = addMember(u"S2"_s, u"Brian Kiprono"_s, 4000000);
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-12"_s, true), 2);
        QVERIFY(dbm->markPayslipPaid(slipOf(u"2026-12"_s, leaving).id, u"BANK-77"_s));
        const QStringList register_ = slipLines(dbm->fetchPayslips(u"2026-12"_s).value());
        QCOMPARE(register_.size(), 2);

        QString error;
        // Both ways in must refuse: the manager's own deleteStaff and the staff store's. The
        // second one is asked for its reason.
        QVERIFY(!dbm->deleteStaff(leaving));
        QVERIFY(!dbm->staff().deleteStaff(leaving, &error));
        QCOMPARE(error, u"Amina Wanjiru (Staff No: S1) has 1 payslip on record. Removing the staff member "
                        "would delete those payslips too, so the record cannot be removed."_s);
        QCOMPARE(slipLines(dbm->fetchPayslips(u"2026-12"_s).value()), register_);
        // The count comes wrapped with its own failure, so a count that could not be read is not
        // taken for 0 payslips.
        const Fetched<int> payslips = dbm->staff().countPayslips(leaving);
        QVERIFY2(payslips.ok(), qPrintable(payslips.why()));
        QCOMPARE(payslips.value(), 1);

        QVERIFY2(dbm->staff().markStaffLeft(leaving, &error), qPrintable(error));
        QCOMPARE(slipLines(dbm->fetchPayslips(u"2026-12"_s).value()), register_);
        QCOMPARE(queryRows(scratch.db(), u"SELECT status FROM staff WHERE id = %1"_s.arg(leaving)),
                 QStringList{u"Inactive"_s});
        // Comparing with a list of one line also shows that there is just one such entry.
        QCOMPARE(queryRows(scratch.db(), u"SELECT action || ': ' || details FROM audit_logs "
                                         "WHERE action = 'STAFF_LEFT'"_s),
                 QStringList{u"STAFF_LEFT: Marked Amina Wanjiru (S1) as Inactive; payslips kept, no active "
                             "login"_s});
        QVERIFY(auditChainIntact());
        // The member who left drops out, so just the one still active is processed.
        QCOMPARE(dbm->generateMonthlyPayroll(u"2027-01"_s, true), 1);

        // Added after both runs and so without a payslip, which is what allows the removal.
        const int newcomer = addMember(u"S3"_s, u"Chebet Kosgei"_s, 3000000);
        QVERIFY2(dbm->staff().deleteStaff(newcomer, &error), qPrintable(error));
        QCOMPARE(queryRows(scratch.db(), u"SELECT id FROM staff ORDER BY id"_s),
                 (QStringList{QString::number(leaving), QString::number(staying)}));
    }
};

// Runs with a core application and no display. The .moc include below is needed because a class
// with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(PayrollTest)
#include "tst_payroll.moc"
