// The payroll tab offscreen: the month chosen and its totals, generating (who is paid, the
// figures against an integer-cents oracle, a second run leaving paid slips exactly as they were,
// a refused run said as such), adjusting (recomputed with the box as it is now, a refusal keeping
// the form and its figures), marking paid (the reference offered and stored, the status cell's
// text and ink), the payslip's preview, and the tab drawn in both themes.

#include "PayrollFixture.h"
#include "support/ContrastCheck.h"
#include "support/DialogScript.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/WriteObstacle.h"
#include "ui/pages/staff/StaffPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kMarch = u"2026-03"_s;

// The names of the month's slips in table order.
QStringList slipNames(const PayrollTab &tab) {
    QStringList names;
    for (const PayslipRecord &slip : tab.payslips())
        names << slip.staff_name;
    return names;
}

const PayslipRecord *slipOf(const PayrollTab &tab, const QString &name) {
    for (const PayslipRecord &slip : tab.payslips())
        if (slip.staff_name == name) return &slip;
    return nullptr;
}

// The adjust form filled with basic, house, transport, other allowance and other deduction.
std::function<void(QDialog *)> adjustTo(double basic, double house, double transport, double other,
                                        double deduction) {
    return [=](QDialog *dialog) {
        const QList<std::pair<const char *, double>> figures = {{"basicSalarySpin", basic},
                                                                {"houseAllowanceSpin", house},
                                                                {"transportAllowanceSpin", transport},
                                                                {"otherAllowanceSpin", other},
                                                                {"otherDeductionSpin", deduction}};
        for (const auto &[name, value] : figures)
            if (auto *spin = dialogField<QDoubleSpinBox>(dialog, name)) spin->setValue(value);
    };
}

// Amina Otieno's slip of the month generated and chosen on tab.
bool chooseGeneratedSlip(PayrollTab &tab, ScriptedPrompts &prompts) {
    if (!addPayrollStaff({{u"STF-001"_s, u"Amina Otieno"_s, 6000000}})) return false;
    tab.refresh();
    generateConfirmed(tab, prompts);
    return chooseRow(tab, u"Amina Otieno"_s);
}

const QString kCancel = u"<cancel>"_s;

// Answers the reference question with text (or cancels it for kCancel), keeping what it offered.
DialogAnswer answerReference(const QString &text, QString *offered, QString *label = nullptr) {
    return [=](QDialog *dialog) {
        auto *ask = qobject_cast<QInputDialog *>(dialog);
        if (!ask) return int(QDialog::Rejected);
        *offered = ask->textValue();
        if (label) *label = ask->labelText();
        if (text == kCancel) return int(QDialog::Rejected);
        ask->setTextValue(text);
        return int(QDialog::Accepted);
    };
}

} // namespace

class PayrollTabTest : public PageTest<StaffFixture> {
    Q_OBJECT

    QStringList titles() const { return messageTitles(m_fixture->prompts); }
    ScriptedPrompts::Message lastMessage() const {
        return m_fixture->prompts.messages.value(m_fixture->prompts.messages.size() - 1);
    }

private slots:
    // The controls as built: this month and year chosen, the box ticked, the buttons in their
    // classes, the register's headers; an empty month names itself with zero totals.
    void frame() {
        PayrollTab tab;
        tab.refresh();
        QCOMPARE(
            comboTexts(tab.monthCombo()),
            (QStringList{u"January"_s, u"February"_s, u"March"_s, u"April"_s, u"May"_s, u"June"_s, u"July"_s,
                         u"August"_s, u"September"_s, u"October"_s, u"November"_s, u"December"_s}));
        QCOMPARE(tab.monthCombo()->itemData(0).toString(), u"01"_s);
        QCOMPARE(tab.monthCombo()->itemData(11).toString(), u"12"_s);
        QCOMPARE(comboTexts(tab.yearCombo()), (QStringList{u"2025"_s, u"2026"_s, u"2027"_s, u"2028"_s}));
        QCOMPARE(tab.currentPayPeriod(), kMarch);
        QVERIFY(tab.statutoryBox()->isChecked());
        QCOMPARE(tab.statutoryBox()->text(),
                 u"Apply Statutory Deductions (PAYE, SHIF, NSSF, Housing Levy)"_s);
        QCOMPARE(buttonClassMismatches(&tab, {{u"Generate Monthly Payroll"_s, u"PrimaryButton"_s},
                                              {u"Adjust Allowances / Deductions"_s, u"SecondaryButton"_s},
                                              {u"Mark Selected Paid"_s, u"SuccessButton"_s},
                                              {u"Print Payslip"_s, u"GoldButton"_s},
                                              {u"Export Payroll Register PDF"_s, u"SecondaryButton"_s},
                                              {u"Export Payroll CSV"_s, u"SecondaryButton"_s}}),
                 QStringList());
        QCOMPARE(headerTexts(tab.payrollTable()),
                 (QStringList{u"Staff No"_s, u"Full Name"_s, u"Role / Dept"_s, u"Basic Salary"_s,
                              u"Allowances"_s, u"Gross Pay"_s, u"NSSF"_s, u"SHIF"_s, u"H. Levy"_s,
                              u"PAYE Tax"_s, u"Net Pay"_s, u"Status / Ref"_s}));
        QCOMPARE(tab.payrollTable()->model()->rowCount(), 0);
        QCOMPARE(
            tab.summary()->text(),
            u"Period: <b>2026-03</b> | Staff on Payroll: <b>0</b> | Gross Total: <b>KES 0.00</b> | Total "
            "Deductions: <b>KES 0.00</b> | Net Payable: <b>KES 0.00</b> | Paid: <b>0 / 0</b>"_s);
    }

    // Who gets a slip and with what: everyone but "Inactive" in any letter case, a salary of 0
    // included with nothing deducted; each figure as the oracle has it, with the box ticked and
    // cleared; a few band edges (the SHIF floor, the NSSF cap, the first PAYE bands, the top band).
    // The cells and totals show what was stored; another month shows its own slips.
    void generate_data() {
        QTest::addColumn<bool>("statutory");
        QTest::newRow("statutory deductions") << true;
        QTest::newRow("box cleared") << false;
    }
    void generate() {
        QFETCH(bool, statutory);
        const QList<StaffRow> staff = {
            {u"STF-001"_s, u"Achieng Band Edge"_s, 2674095},
            {u"STF-002"_s, u"Baraka Shif Floor"_s, 1090909},
            {u"STF-003"_s, u"Chebet Second Band"_s, 3602562},
            {u"STF-004"_s, u"Dan Pension Cap"_s, 7200000},
            {u"STF-005"_s, u"Esther Top Band"_s, 125000001},
            {u"STF-006"_s, u"Faith Unpaid Volunteer"_s, 0},
            {u"STF-007"_s, u"Gone Inactive"_s, 5000000, u"Inactive"_s},
            {u"STF-008"_s, u"Gone Upper"_s, 5000000, u"INACTIVE"_s},
            {u"STF-009"_s, u"Gone Lower"_s, 5000000, u"inactive"_s},
            {u"STF-010"_s, u"Hassan On Leave"_s, 4500050, u"On Leave"_s},
        };
        QVERIFY(addPayrollStaff(staff));
        PayrollTab tab;
        tab.statutoryBox()->setChecked(statutory);
        tab.refresh();
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&tab, u"Generate Monthly Payroll"_s)->click();

        QCOMPARE(titles(), (QStringList{u"question|Generate Monthly Payroll"_s, u"information|Payroll Generated"_s}));
        QCOMPARE(lastMessage().text,
                 u"Calculated monthly payroll and statutory deductions for 7 active staff for 2026-03."_s);
        QCOMPARE(slipNames(tab),
                 (QStringList{u"Achieng Band Edge"_s, u"Baraka Shif Floor"_s, u"Chebet Second Band"_s,
                              u"Dan Pension Cap"_s, u"Esther Top Band"_s, u"Faith Unpaid Volunteer"_s,
                              u"Hassan On Leave"_s}));
        qint64 gross = 0, deductions = 0, net = 0;
        for (const StaffRow &member : staff) {
            const PayslipRecord *slip = slipOf(tab, member.name);
            if (!slip) continue;
            const SlipFigures expected = expectedFigures(member.salaryCents, 0, 0, statutory);
            QVERIFY2(
                figuresOf(*slip) == expected,
                qPrintable(member.name + u": "_s + figuresOf(*slip).text() + u" not "_s + expected.text()));
            QCOMPARE(slip->payment_status, u"GENERATED"_s);
            gross += expected.gross;
            deductions += expected.total;
            net += expected.net;
        }
        const PayslipRecord *volunteer = slipOf(tab, u"Faith Unpaid Volunteer"_s);
        QVERIFY(volunteer && figuresOf(*volunteer) == SlipFigures());

        const LocalizationManager *money = LocalizationManager::instance();
        const int dan = int(slipNames(tab).indexOf(u"Dan Pension Cap"_s));
        const SlipFigures danFigures = expectedFigures(7200000, 0, 0, statutory);
        QCOMPARE(
            rowTexts(tab.payrollTable(), dan),
            (QStringList{u"STF-004"_s, u"Dan Pension Cap"_s, u"Teaching"_s, u"KES 72,000.00"_s, u"KES 0.00"_s,
                         u"KES 72,000.00"_s, money->formatCurrency(Money::fromCents(danFigures.nssf)),
                         money->formatCurrency(Money::fromCents(danFigures.shif)),
                         money->formatCurrency(Money::fromCents(danFigures.levy)),
                         money->formatCurrency(Money::fromCents(danFigures.paye)),
                         money->formatCurrency(Money::fromCents(danFigures.net)), u"GENERATED"_s}));
        QCOMPARE(tab.summary()->text(),
                 u"Period: <b>2026-03</b> | Staff on Payroll: <b>7</b> | Gross Total: <b>%1</b> | Total "
                 "Deductions: <b>%2</b> | Net Payable: <b>%3</b> | Paid: <b>0 / 7</b>"_s.arg(
                     money->formatCurrency(Money::fromCents(gross)),
                     money->formatCurrency(Money::fromCents(deductions)),
                     money->formatCurrency(Money::fromCents(net))));

        // Another month shows its own (no) slips at once; March comes back as it was.
        tab.monthCombo()->setCurrentIndex(3);
        QCOMPARE(tab.currentPayPeriod(), u"2026-04"_s);
        QVERIFY(tab.payslips().isEmpty());
        QVERIFY(tab.summary()->text().startsWith(u"Period: <b>2026-04</b> | Staff on Payroll: <b>0</b>"_s));
        tab.yearCombo()->setCurrentIndex(2);
        QCOMPARE(tab.currentPayPeriod(), u"2027-04"_s);
        tab.yearCombo()->setCurrentIndex(1);
        tab.monthCombo()->setCurrentIndex(2);
        QCOMPARE(tab.payslips().size(), 7);
    }

    // A month with nobody to pay says so.
    void generateWithNobody() {
        QVERIFY(addPayrollStaff({{u"STF-001"_s, u"Gone Away"_s, 5000000, u"Inactive"_s}}));
        PayrollTab tab;
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        QCOMPARE(titles(), QStringList{u"information|No Active Staff"_s});
        QCOMPARE(lastMessage().text,
                 u"Add staff members with salaries in the Staff & Faculty Registry first."_s);
        QVERIFY(storedSlips(kMarch).isEmpty());
    }

    // A run is asked first, in numbers: who gets a slip, and how many slips of the month exist and
    // are paid. No, which Enter answers, generates nothing.
    void generateIsAskedFirst() {
        QVERIFY(addPayrollStaff({{u"STF-001"_s, u"Amina Otieno"_s, 6000000},
                                 {u"STF-002"_s, u"Brian Kamau"_s, 4000000},
                                 {u"STF-003"_s, u"Gone Away"_s, 5000000, u"Inactive"_s}}));
        PayrollTab tab;
        tab.refresh();
        tab.onGeneratePayroll();
        QCOMPARE(titles(), QStringList{u"question|Generate Monthly Payroll"_s});
        QVERIFY2(lastMessage().text.startsWith(u"Generate the payroll for 2026-03?\n\n2 active staff get a "_s),
                 qPrintable(lastMessage().text));
        QVERIFY(storedSlips(kMarch).isEmpty());

        generateConfirmed(tab, m_fixture->prompts);
        QCOMPARE(storedSlips(kMarch).size(), 2);
        QVERIFY(chooseRow(tab, u"Amina Otieno"_s));
        QString offered;
        m_fixture->prompts.onDialog = answerReference(u"EFT-2026-03-STF-001"_s, &offered);
        tab.onMarkPayslipPaid();
        const QString before = storedSlips(kMarch).join(u'\n');
        m_fixture->prompts.messages.clear();
        tab.onGeneratePayroll();
        QCOMPARE(titles(), QStringList{u"question|Generate Monthly Payroll"_s});
        QVERIFY2(lastMessage().text.endsWith(u"2 payslips of 2026-03 already exist (1 paid): paid payslips stay as "
                                             "they are, the others are computed again with their allowances."_s),
                 qPrintable(lastMessage().text));
        QCOMPARE(storedSlips(kMarch).join(u'\n'), before);
    }

    // Generating again: one slip a member, the same count; a paid slip stays exactly as it was,
    // amounts, reference and time included, though the registry's salary changed; an unpaid
    // slip takes the registry's salary again over the one adjusted, and keeps its allowances and
    // deduction.
    void generateTwice() {
        QVERIFY(addPayrollStaff({{u"STF-001"_s, u"Amina Paid"_s, 6000000},
                                 {u"STF-002"_s, u"Brian Adjusted"_s, 4000000},
                                 {u"STF-003"_s, u"Cyrus Plain"_s, 3000000}}));
        PayrollTab tab;
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        QVERIFY(chooseRow(tab, u"Brian Adjusted"_s));
        m_fixture->prompts.onDialog = fillAndSave(adjustTo(45000, 5000, 2500.50, 1000, 750.25));
        tab.onAdjustPayslip();
        QVERIFY(chooseRow(tab, u"Amina Paid"_s));
        QString offered;
        m_fixture->prompts.onDialog = answerReference(u"EFT-2026-03-STF-001"_s, &offered);
        tab.onMarkPayslipPaid();
        QCOMPARE(slipOf(tab, u"Amina Paid"_s)->payment_status, u"PAID"_s);
        const QString paidBefore =
            queryRows(m_fixture->db(), u"SELECT * FROM staff_payslips WHERE staff_name = "
                                       "'Amina Paid'"_s)
                .join(u'\n');

        QVERIFY(exec(m_fixture->db(), u"UPDATE staff SET basic_salary = basic_salary + 1000"_s));
        Clock::pin(QDateTime(QDate(2026, 3, 28), QTime(16, 0)));
        generateConfirmed(tab, m_fixture->prompts);
        QCOMPARE(titles(),
                 (QStringList{u"information|Payroll Generated"_s, u"information|Payroll Generated"_s}));
        QCOMPARE(m_fixture->prompts.messages.at(0).text, m_fixture->prompts.messages.at(1).text);
        QCOMPARE(storedSlips(kMarch).size(), 3);
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT * FROM staff_payslips WHERE staff_name = 'Amina Paid'"_s)
                     .join(u'\n'),
                 paidBefore);
        const PayslipRecord *brian = slipOf(tab, u"Brian Adjusted"_s);
        QVERIFY(brian);
        QCOMPARE(brian->basic_salary, Money::fromCents(4100000));
        QCOMPARE(brian->house_allowance, Money::fromCents(500000));
        QCOMPARE(brian->transport_allowance, Money::fromCents(250050));
        QCOMPARE(brian->other_allowance, Money::fromCents(100000));
        QCOMPARE(brian->other_deduction, Money::fromCents(75025));
        QVERIFY(figuresOf(*brian) == expectedFigures(4100000, 850050, 75025, true));
        QCOMPARE(slipOf(tab, u"Cyrus Plain"_s)->basic_salary, Money::fromCents(3100000));
        QCOMPARE(slipOf(tab, u"Cyrus Plain"_s)->generated_at, u"2026-03-28T16:00:00"_s);
    }

    // A run the database refuses (the write lock held elsewhere, the commit itself refused)
    // shows the driver's words, claims neither success nor an empty registry, and leaves the
    // month as it was.
    void refusedRun_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("write lock held") << u"lock"_s;
        QTest::newRow("commit refused") << u"commit"_s;
    }
    void refusedRun() {
        QFETCH(QString, obstacle);
        QVERIFY(addPayrollStaff({{u"STF-001"_s, u"Amina Otieno"_s, 6000000}}));
        PayrollTab tab;
        tab.refresh();
        exec(m_fixture->db(), u"PRAGMA busy_timeout = 50"_s);
        WriteObstacle refusal(obstacle, m_fixture->path(), m_fixture->db());
        QVERIFY(refusal.ok());
        generateConfirmed(tab, m_fixture->prompts);
        QCOMPARE(titles(), QStringList{u"critical|Payroll Generation Failed"_s});
        QVERIFY2(lastMessage().text.contains(refusal.shownReason()), qPrintable(lastMessage().text));
        QVERIFY(tab.payslips().isEmpty());
        QVERIFY(refusal.lift());
        QVERIFY(storedSlips(kMarch).isEmpty());
        generateConfirmed(tab, m_fixture->prompts);
        QCOMPARE(tab.payslips().size(), 1);
    }

    // Adjusting recomputes the slip with the box as it is now (deductions taken away when it
    // was cleared, put back when ticked), keeps a paid slip paid with its reference, and leaves
    // the registry's salary alone. Cancel changes nothing; no row chosen is said.
    void adjust_data() {
        QTest::addColumn<bool>("generatedWith");
        QTest::addColumn<bool>("adjustedWith");
        QTest::addColumn<bool>("paid");
        // In cents: the basic salary and house allowance typed, which with the transport allowance
        // of 3,000.75 put the gross at a band edge (taxable pay of 24,000), in the second band and
        // in the top band.
        QTest::addColumn<qint64>("basic");
        QTest::addColumn<qint64>("house");
        QTest::newRow("ticked, ticked") << true << true << false << qint64(9000000) << qint64(1200000);
        QTest::newRow("ticked, then cleared") << true << false << false << qint64(9000000) << qint64(1200000);
        QTest::newRow("cleared, then ticked, band edge")
            << false << true << false << qint64(2000000) << qint64(374020);
        QTest::newRow("paid slip, top band") << true << true << true << qint64(80000000) << qint64(3000000);
    }
    void adjust() {
        QFETCH(bool, generatedWith);
        QFETCH(bool, adjustedWith);
        QFETCH(bool, paid);
        QFETCH(qint64, basic);
        QFETCH(qint64, house);
        const int id = addPayrollStaff(
            {u"STF-004"_s, u"Daudi Mwangi"_s, 8500000, u"Active"_s, u"Science"_s, u"TSC-77"_s});
        QVERIFY(id);
        PayrollTab tab;
        tab.statutoryBox()->setChecked(generatedWith);
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        QVERIFY(chooseRow(tab, u"Daudi Mwangi"_s));
        if (paid)
            QVERIFY(DatabaseManager::instance()->markPayslipPaid(tab.payslips().first().id, u"EFT-77"_s));

        QVERIFY(chooseRow(tab, u"Daudi Mwangi"_s));
        m_fixture->prompts.onDialog = [](QDialog *) { return int(QDialog::Rejected); };
        const QStringList before = storedSlips(kMarch);
        tab.onAdjustPayslip();
        QCOMPARE(storedSlips(kMarch), before);

        tab.statutoryBox()->setChecked(adjustedWith);
        QVERIFY(chooseRow(tab, u"Daudi Mwangi"_s));
        QStringList presets;
        m_fixture->prompts.onDialog = fillAndSave([&presets, basic, house](QDialog *dialog) {
            for (const char *name : {"basicSalarySpin", "houseAllowanceSpin", "transportAllowanceSpin",
                                     "otherAllowanceSpin", "otherDeductionSpin"})
                presets << dialogField<QDoubleSpinBox>(dialog, name)->text();
            adjustTo(basic / 100.0, house / 100.0, 3000.75, 0, 2500)(dialog);
        });
        tab.onAdjustPayslip();
        QCOMPARE(presets, (QStringList{u"85000.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s}));
        QCOMPARE(m_fixture->prompts.dialogTitles.last(),
                 u"Adjust Allowances & Deductions — Daudi Mwangi (2026-03)"_s);
        QCOMPARE(titles(), QStringList{u"information|Payroll Generated"_s});
        const PayslipRecord slip = tab.payslips().first();
        QVERIFY2(figuresOf(slip) == expectedFigures(basic, house + 300075, 250000, adjustedWith),
                 qPrintable(figuresOf(slip).text()));
        QCOMPARE(slip.basic_salary, Money::fromCents(basic));
        QCOMPARE(slip.other_deduction, Money::fromCents(250000));
        QCOMPARE(slip.staff_id, id);
        QCOMPARE(slip.tsc_number, u"TSC-77"_s);
        QCOMPARE(slip.role_department, u"Science"_s);
        QCOMPARE(slip.payment_status, paid ? u"PAID"_s : u"GENERATED"_s);
        QCOMPARE(slip.payment_ref, paid ? u"EFT-77"_s : QString());
        if (!adjustedWith) QCOMPARE(slip.taxable_pay, slip.gross_pay);
        QCOMPARE(
            scalar(m_fixture->db(), u"SELECT basic_salary FROM staff WHERE id = %1"_s.arg(id)).toDouble(),
            85000.0);

        tab.payrollTable()->setCurrentIndex(QModelIndex());
        tab.onAdjustPayslip();
        QCOMPARE(titles().last(), u"information|Select Staff Payslip"_s);
        QCOMPARE(lastMessage().text, u"Select a staff row to adjust allowances or deductions."_s);
    }

    // A save the database refuses is said over the form, which stays open with the figures
    // typed; once the lock is gone the same form saves them.
    void refusedAdjustKeepsTheForm() {
        PayrollTab tab;
        QVERIFY(chooseGeneratedSlip(tab, m_fixture->prompts));
        const QStringList before = storedSlips(kMarch);
        std::unique_ptr<WriteObstacle> lock = m_fixture->holdWriteLock();
        QVERIFY(lock->ok());
        QStringList kept;
        bool stayedOpen = false;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            adjustTo(61000, 4000, 0, 0, 100)(dialog);
            stayedOpen = pressSave(dialog) == QDialog::Rejected;
            for (const char *name : {"basicSalarySpin", "houseAllowanceSpin", "otherDeductionSpin"})
                kept << dialogField<QDoubleSpinBox>(dialog, name)->text();
            if (!lock->lift()) return int(QDialog::Rejected);
            return pressSave(dialog);
        };
        tab.onAdjustPayslip();
        QVERIFY(stayedOpen);
        QCOMPARE(kept, (QStringList{u"61000.00"_s, u"4000.00"_s, u"100.00"_s}));
        QCOMPARE(titles(), (QStringList{u"information|Payroll Generated"_s, u"critical|Save Failed"_s}));
        QVERIFY2(m_fixture->prompts.messages.last().text.contains(lock->shownReason()),
                 qPrintable(m_fixture->prompts.messages.last().text));
        QVERIFY(storedSlips(kMarch) != before);
        QCOMPARE(tab.payslips().first().basic_salary, Money::fromCents(6100000));
        QCOMPARE(tab.payslips().first().house_allowance, Money::fromCents(400000));
    }

    // A figure typed outside a box's range, as a person types it and clicks Save, stays on screen
    // and is refused by the box's name and range; the slip is not touched and the form stays
    // open. A plain box would drop the key past the maximum and store 2,500,000 for 25000000,
    // taking the whole net pay, or drop the minus sign.
    void typedFigureOutsideTheRange_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        const QString outside = u" takes a figure from 0.00 to 10,000,000.00; \"%1\" is outside that range. "
                                "Nothing was saved."_s;
        QTest::newRow("deduction above the maximum")
            << u"otherDeductionSpin"_s << u"25000000"_s
            << u"SACCO / Advance / Other Deduction"_s + outside.arg(u"25000000"_s);
        QTest::newRow("allowance below nought")
            << u"houseAllowanceSpin"_s << u"-5000"_s << u"House Allowance"_s + outside.arg(u"-5000"_s);
    }
    void typedFigureOutsideTheRange() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        PayrollTab tab;
        QVERIFY(chooseGeneratedSlip(tab, m_fixture->prompts));
        const QStringList before = storedSlips(kMarch);
        bool active = false, open = false;
        QString shown;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            active = QTest::qWaitForWindowActive(dialog);
            auto *figure = dialog->findChild<QDoubleSpinBox *>(box);
            if (!figure) return int(QDialog::Rejected);
            typeIntoBox(figure, typed);
            clickSave(dialog);
            open = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            shown = figure->text();
            return int(QDialog::Rejected);
        };
        tab.onAdjustPayslip();
        QVERIFY(active);
        QVERIFY(open);
        QCOMPARE(shown, typed);
        QCOMPARE(titles(),
                 (QStringList{u"information|Payroll Generated"_s, u"warning|Figure Out of Range"_s}));
        QCOMPARE(lastMessage().text, refusal);
        QCOMPARE(storedSlips(kMarch), before);
    }

    // The reference offered and what is stored: the default for an unpaid slip, PAY- and today
    // for a cleared one, the current reference of a paid slip offered again; cancel stores
    // nothing. The status cell reads "PAID (ref)" in the paid green, "GENERATED" in the amber
    // (the given #d97706 reads below 4.5 : 1 on the light rows: its nearest readable shade).
    void markPaid_data() {
        QTest::addColumn<QString>("earlierRef");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("cell");
        QTest::newRow("default accepted") << QString() << u"EFT-2026-03-STF-004"_s << u"EFT-2026-03-STF-004"_s
                                          << u"PAID (EFT-2026-03-STF-004)"_s;
        QTest::newRow("cleared") << QString() << u""_s << u"EFT-2026-03-STF-004"_s
                                 << u"PAID (PAY-20260302)"_s;
        QTest::newRow("blanks trimmed")
            << QString() << u"  MPESA-QX12  "_s << u"EFT-2026-03-STF-004"_s << u"PAID (MPESA-QX12)"_s;
        QTest::newRow("paid again") << u"EFT-OLD-1"_s << u"EFT-NEW-2"_s << u"EFT-OLD-1"_s
                                    << u"PAID (EFT-NEW-2)"_s;
        QTest::newRow("cancelled") << QString() << kCancel << u"EFT-2026-03-STF-004"_s << u"GENERATED"_s;
    }
    void markPaid() {
        QFETCH(QString, earlierRef);
        QFETCH(QString, typed);
        QFETCH(QString, offered);
        QFETCH(QString, cell);
        QVERIFY(addPayrollStaff({{u"STF-004"_s, u"Wanjiru Kamau"_s, 5000000}}));
        PayrollTab tab;
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        if (!earlierRef.isEmpty())
            QVERIFY(DatabaseManager::instance()->markPayslipPaid(tab.payslips().first().id, earlierRef));
        QVERIFY(chooseRow(tab, u"Wanjiru Kamau"_s));
        QString shownOffer;
        QString label;
        m_fixture->prompts.onDialog = answerReference(typed, &shownOffer, &label);
        buttonWithText(&tab, u"Mark Selected Paid"_s)->click();
        QCOMPARE(shownOffer, offered);
        QCOMPARE(label, u"Enter Bank / Mobile Money Disbursement Reference:"_s);
        QCOMPARE(m_fixture->prompts.dialogTitles.last(), u"Mark Salary Paid — Wanjiru Kamau"_s);
        QCOMPARE(titles(), QStringList{u"information|Payroll Generated"_s});

        const QModelIndex status = tab.payrollTable()->model()->index(0, 11);
        QCOMPARE(status.data().toString(), cell);
        const bool paid = cell.startsWith(u"PAID"_s);
        QCOMPARE(status.data(Qt::ForegroundRole).value<QColor>(), QColor(paid ? u"#047857"_s : u"#ab5e05"_s));
        QCOMPARE(tab.payrollTable()->model()->index(0, 10).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(u"#047857"_s));
        QVERIFY(tab.summary()->text().endsWith(paid ? u"Paid: <b>1 / 1</b>"_s : u"Paid: <b>0 / 1</b>"_s));
        if (paid && typed != earlierRef)
            QCOMPARE(
                scalar(m_fixture->db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'PAYSLIP_PAID'"_s)
                    .toInt(),
                earlierRef.isEmpty() ? 1 : 2);
    }

    // The reference asked for is a form of one field whose OK marks the slip paid: Enter typed
    // there, as a scanner ends its scan, moves on and marks nothing; OK, pressed, marks it.
    void enterInTheReferenceMarksNothing() {
        QVERIFY(addPayrollStaff({{u"STF-004"_s, u"Wanjiru Kamau"_s, 5000000}}));
        PayrollTab tab;
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        QVERIFY(chooseRow(tab, u"Wanjiru Kamau"_s));
        const QStringList before = storedSlips(kMarch);
        bool openAfterEnter = false;
        QStringList afterEnter;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return int(QDialog::Rejected);
            auto *reference = dialog->findChild<QLineEdit *>();
            reference->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(reference, u"MPESA-QX12"_s);
            QTest::keyClick(reference, Qt::Key_Return);
            openAfterEnter = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            afterEnter = storedSlips(kMarch);
            if (openAfterEnter)
                QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                                  Qt::LeftButton);
            return dialog->result();
        };
        buttonWithText(&tab, u"Mark Selected Paid"_s)->click();
        QVERIFY(openAfterEnter);
        QCOMPARE(afterEnter, before);
        QCOMPARE(tab.payrollTable()->model()->index(0, 11).data().toString(), u"PAID (MPESA-QX12)"_s);
    }

    // Marking paid with nothing chosen, or refused by the database, is said; nothing changes.
    void markPaidRefused() {
        QVERIFY(addPayrollStaff({{u"STF-004"_s, u"Wanjiru Kamau"_s, 5000000}}));
        PayrollTab tab;
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        tab.onMarkPayslipPaid();
        QCOMPARE(titles().last(), u"information|Select Payslip"_s);
        QCOMPARE(lastMessage().text, u"Select a payroll row to mark as paid."_s);

        QVERIFY(chooseRow(tab, u"Wanjiru Kamau"_s));
        const QStringList before = storedSlips(kMarch);
        std::unique_ptr<WriteObstacle> lock = m_fixture->holdWriteLock();
        QVERIFY(lock->ok());
        QString offered;
        m_fixture->prompts.onDialog = answerReference(u"EFT-1"_s, &offered);
        tab.onMarkPayslipPaid();
        QCOMPARE(titles().last(), u"critical|Update Failed"_s);
        QVERIFY2(lastMessage().text.contains(lock->shownReason()), qPrintable(lastMessage().text));
        QVERIFY(lock->lift());
        QCOMPARE(storedSlips(kMarch), before);
        QCOMPARE(tab.payrollTable()->model()->index(0, 11).data().toString(), u"GENERATED"_s);
    }

    // Print Payslip previews the chosen row's payslip; with no row it asks for one.
    void printPayslip() {
        QVERIFY(PdfProbe::missingTools().isEmpty());
        QVERIFY(addPayrollStaff(
            {{u"STF-001"_s, u"Amina Otieno"_s, 6000000}, {u"STF-002"_s, u"Brian Kiptoo"_s, 4000000}}));
        PayrollTab tab;
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        tab.onPrintSelectedPayslip();
        QCOMPARE(titles().last(), u"information|Select Payslip"_s);
        QCOMPARE(lastMessage().text,
                 u"Select a staff payroll row first to preview and print their payslip."_s);
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());

        QVERIFY(chooseRow(tab, u"Brian Kiptoo"_s));
        PreviewCapture capture;
        capture.answer(m_fixture->prompts, m_fixture->folder());
        buttonWithText(&tab, u"Print Payslip"_s)->click();
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{u"Print Preview — Payslip (Brian Kiptoo — 2026-03)"_s});
        QCOMPARE(capture.files.size(), 1);
        const QString text = foldBlanks(PdfProbe(capture.files.first()).text());
        QVERIFY2(text.contains(u"Brian Kiptoo"_s) && text.contains(u"STF-002"_s) &&
                     !text.contains(u"Amina"_s),
                 qPrintable(text));
        QCOMPARE(storedSlips(kMarch).size(), 2);
    }

    // The tab on a laptop's screen with a generated month, paid and unpaid, and its two dialogs,
    // in both themes: readable, and no code or amount cut.
    void screens() {
        QVERIFY(addPayrollStaff(
            {{u"STF-0001"_s, u"Wanjiku Nyambura Achieng-Odhiambo"_s, 12500050, u"Active"_s,
              u"Deputy Principal / Administration"_s, u"TSC-558201"_s},
             {u"STF-0002"_s, u"Brian Kiptoo"_s, 4500000, u"Active"_s, u"Mathematics"_s},
             {u"STF-0003"_s, u"Grace Wanjiru"_s, 2800000, u"Active"_s, u"Finance / Bursary"_s},
             {u"STF-0004"_s, u"Otieno Were"_s, 0, u"Active"_s, u"Grounds"_s}}));
        StaffPage page;
        page.resize(kLaptopPage);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.showPayrollTab();
        PayrollTab *tab = page.payrollTab();
        generateConfirmed(*tab, m_fixture->prompts);
        QCOMPARE(tab->payslips().size(), 4);
        QVERIFY(DatabaseManager::instance()->markPayslipPaid(tab->payslips().at(1).id,
                                                             u"EFT-2026-03-STF-0001"_s));
        QStringList faults;
        m_fixture->prompts.onDialog = [&faults](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            const QString name = (qobject_cast<QInputDialog *>(dialog) ? u"staff-payroll-paid-"_s
                                                                       : u"staff-payroll-adjust-"_s) +
                                 (isDarkTheme() ? u"dark"_s : u"light"_s);
            const QList<ContrastFault> found = contrastFaults(dialog);
            if (!found.isEmpty()) faults << name + u'\n' + describe(found);
            if (!keepPicture(dialog->grab().toImage(), name)) faults << u"picture not kept"_s;
            dialog->reject();
            return int(QDialog::Rejected);
        };
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            // Read under the theme, so painted cells take its colours.
            page.refreshAll();
            QApplication::processEvents();
            QCOMPARE(tab->payslips().size(), 4);
            // The register scrolls sideways: its right end, with the status cells, is looked at too.
            for (const QString &end : {u"left"_s, u"right"_s}) {
                QScrollBar *across = tab->payrollTable()->horizontalScrollBar();
                across->setValue(end == u"left"_s ? across->minimum() : across->maximum());
                QApplication::processEvents();
                QVERIFY(keepPicture(page.grab().toImage(),
                                    u"staff-payroll-%1-%2"_s.arg(dark ? u"dark"_s : u"light"_s, end)));
                const QList<ContrastFault> found = contrastFaults(&page);
                QVERIFY2(found.isEmpty(), qPrintable(describe(found)));
                QCOMPARE(cutCodes(&page), QStringList());
            }
            // The adjust form and the reference question, looked at and left.
            tab->payrollTable()->setCurrentIndex(tab->payrollTable()->model()->index(3, 0));
            tab->onAdjustPayslip();
            tab->onMarkPayslipPaid();
        }
        applyLightTheme(qApp);
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 4);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(PayrollTabTest)
#include "tst_payrolltab.moc"
