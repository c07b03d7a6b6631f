// The staff page's payroll tab on a school of 500 staff with five years of paid months, drawn
// offscreen on a laptop's page size. Generate is timed to the frame that shows the month (the
// run, the tab's read of the register it leaves, the register refilled and fitted, laid out and
// painted: what the bursar waits for) against the same job done the plain way: the bare
// generateMonthlyPayroll call on another month of the same size, its month put into a bare
// QTableView of the same size drawn by the tab's own cell delegate. Beside it, for scale, the
// run without the frame against the bare call. The CSV export of the month's 500 payslips is
// timed against the same rows written the plain way through a bare QSaveFile. Each pair in
// alternating rounds, 51 of them by default: a sample is a few milliseconds, and the median of
// nine moved the generate ratio from 1.31 to 1.56 between whole runs. Every figure is the wall
// clock's: both sides commit to the disk and wait on its lock, and what the bursar waits for
// includes that. The ratios are of the samples taken side by side, so a spell of the disk's
// other writers falls on both sides of a pair.

#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "core/database/DatabaseManager.h"
#include "core/payroll/PayrollRecords.h"
#include "tests/support/FirstPaint.h"
#include "tests/support/ScriptedPrompts.h"
#include "ui/pages/staff/PayrollTab.h"
#include "ui/pages/staff/StaffPage.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/StyleKit.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace quellora;
using namespace quellora::bench;

namespace {

// Staff on salaries spread over the tax bands, so every run works every deduction.
bool seedStaff(QSqlDatabase db, int count) {
    SchoolSeeder seeder(db);
    for (int n = 1; n <= count; ++n)
        if (!seeder.addStaff(schoolStaffMember(n))) return false;
    if (!seeder.commit() ||
        !QSqlQuery(db).exec(QStringLiteral("UPDATE staff SET basic_salary = 18000 + (id * 731) % 240000")))
        return false;
    // Five years of earlier months, as a school that has run its payroll here for a while holds.
    return QSqlQuery(db).exec(QStringLiteral(
        "WITH RECURSIVE months(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM months WHERE n < 59) "
        "INSERT INTO staff_payslips (staff_id, staff_no, staff_name, role_department, tsc_number, "
        "pay_period, "
        "basic_salary, gross_pay, taxable_pay, net_pay, payment_status, payment_ref, generated_at) "
        "SELECT s.id, s.staff_no, s.full_name, s.role_department, s.tsc_number, "
        "printf('%04d-%02d', 2019 + n / 12, 1 + n % 12), s.basic_salary, s.basic_salary, s.basic_salary, "
        "s.basic_salary, 'PAID', 'EFT', '2019-01-28T10:00:00' FROM staff s, months"));
}

// The month's rows as a file holds them, written the plain way: every text quoted, every amount
// with two decimals, and QSaveFile's commit.
bool writeBareCsv(const QList<PayslipRecord> &slips, const QString &path) {
    QString csv = QStringLiteral("Staff No,Full Name,Role/Department,TSC No,Pay Period,Basic Salary,House "
                                 "Allowance,Transport Allowance,Other Allowance,Gross Pay,NSSF,SHIF,Housing "
                                 "Levy,Taxable Pay,PAYE Tax,Other Deduction,Total Deductions,Net Pay,Status,"
                                 "Reference\n");
    const auto quoted = [](QString text) -> QString {
        return QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    for (const PayslipRecord &p : slips) {
        QStringList fields = {quoted(p.staff_no), quoted(p.staff_name), quoted(p.role_department),
                              quoted(p.tsc_number), quoted(p.pay_period)};
        for (Money amount : {p.basic_salary, p.house_allowance, p.transport_allowance, p.other_allowance,
                             p.gross_pay, p.nssf_deduction, p.shif_deduction, p.housing_levy_deduction,
                             p.taxable_pay, p.paye_tax, p.other_deduction, p.total_deductions, p.net_pay})
            fields << QString::number(amount.toDouble(), 'f', 2);
        fields << quoted(p.payment_status) << quoted(p.payment_ref);
        csv += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(csv.toUtf8()) >= 0 && file.commit();
}

// The month's slips in a bare table, one text a cell made the plain way: what any program that
// shows the run must at least do after it, with nothing of the tab's look or fitting.
class BareSlipModel : public QAbstractTableModel {
public:
    void setSlips(QList<PayslipRecord> slips) {
        beginResetModel();
        m_slips = std::move(slips);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(m_slips.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 12; }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        const PayslipRecord &p = m_slips.at(index.row());
        switch (index.column()) {
        case 0:
            return p.staff_no;
        case 1:
            return p.staff_name;
        case 2:
            return p.role_department;
        case 11:
            return p.payment_status;
        default: {
            const Money amounts[] = {
                p.basic_salary,   p.house_allowance + p.transport_allowance + p.other_allowance,
                p.gross_pay,      p.nssf_deduction,
                p.shif_deduction, p.housing_levy_deduction,
                p.paye_tax,       p.net_pay};
            return QString::number(amounts[index.column() - 3].toDouble(), 'f', 2);
        }
        }
    }

private:
    QList<PayslipRecord> m_slips;
};

// Runs the event loop until the window has drawn a frame: what the user waits for after a click.
void drawn(QWidget *window) {
    test::FirstPaint paint(window);
    paint.wait();
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int staff = intArgument(argc, argv, 1, 500);
    const int rounds = intArgument(argc, argv, 2, 51);
    Report report(QStringLiteral("payroll_tab"));

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (!openSeededSchool(report, dir.filePath(QStringLiteral("school.sqlite3")),
                          [&] { return staff >= 1 && rounds >= 1 && seedStaff(dbm->database(), staff); }))
        return 1;
    dbm->setCurrentUser(benchPrincipal());
    quellora::test::ScriptedPrompts prompts;

    applyLightTheme(&app);
    StaffPage page;
    page.resize(kLaptopPage);
    page.show();
    page.showPayrollTab();
    QApplication::processEvents();
    PayrollTab *tab = page.payrollTab();
    // Both sides rerun a month that already has its slips: the tab the month it shows, the bare
    // call the month before.
    const QString shown = tab->currentPayPeriod();
    const QString other = QStringLiteral("2000-01");
    tab->onGeneratePayroll();
    dbm->generateMonthlyPayroll(other, true);
    QApplication::processEvents();
    const Fetched<QList<PayslipRecord>> otherMonth = dbm->fetchPayslips(other);
    if (!otherMonth.ok()) {
        report.note(QStringLiteral("the bare month could not be read: ") + otherMonth.why());
        return 1;
    }
    if (tab->payslips().size() != staff || otherMonth.value().size() != staff) {
        report.note(QStringLiteral("the month was not generated for every member"));
        return 1;
    }

    // The anchor: the same job done the plain way, by a program that shows the run and nothing
    // of the tab's look or fitting: the bare run handing back its month, the slips into a bare
    // QTableView as large as the tab's table (so that as many rows are drawn), and its frame,
    // its cells drawn as the tab draws them, by the tab's own delegate.
    QWidget bareWindow;
    auto *bareTable = new QTableView(&bareWindow);
    BareSlipModel bareModel;
    bareTable->setModel(&bareModel);
    bareTable->setItemDelegate(new RecordCellDelegate(bareTable));
    auto *bareLayout = new QVBoxLayout(&bareWindow);
    bareLayout->setContentsMargins(0, 0, 0, 0);
    bareLayout->addWidget(bareTable);
    bareWindow.resize(page.findChild<QTableView *>(QStringLiteral("payrollTable"))->size());
    bareWindow.show();
    drawn(&bareWindow);
    int bareCount = 0;
    const auto bareShown = [&] {
        QList<PayslipRecord> month;
        bareCount = dbm->generateMonthlyPayroll(other, true, nullptr, &month);
        bareModel.setSlips(std::move(month));
        drawn(&bareWindow);
    };
    const auto bareRun = [&] { bareCount = dbm->generateMonthlyPayroll(other, true); };

    // What the bursar waits for: the run, the tab's refresh (its read of the month and the
    // register refilled and fitted) and the frame that shows it, laid out and painted. Both
    // sides commit 500 rows to a disk other programs write to: the ratio of medians swung from
    // 1.47 to 2.08 for the same code within the hour, so the ratio is taken of the pairs.
    // Beside it, for scale, the run with the refresh alone against the bare run.
    const Paired generateDrawn = interleave(rounds, bareShown, [&] {
        tab->onGeneratePayroll();
        drawn(&page);
    });
    const Paired generate = interleave(rounds, bareRun, [&] { tab->onGeneratePayroll(); });
    bareWindow.hide();
    const bool generated = bareCount == staff && !prompts.messages.isEmpty() &&
                           prompts.messages.last().title == QLatin1String("Payroll Generated") &&
                           tab->payslips().size() == staff && bareModel.rowCount() == staff;
    if (!generated) {
        report.note(QStringLiteral("a run did not pay every member: ") + shown);
        return 1;
    }
    report.compare(QStringLiteral("Generate Monthly Payroll to the tab drawn, %1 staff").arg(staff),
                   QStringLiteral("bare run, its month in a bare QTableView drawn by the tab's delegate"),
                   generateDrawn, Goal::ratioAtMost(1.25).onPairs());
    report.compare(QStringLiteral("the same, before the frame"),
                   QStringLiteral("bare generateMonthlyPayroll"), generate, Goal::none().onPairs());

    const QString csv = dir.filePath(QStringLiteral("Payroll.csv"));
    const QString bareCsv = dir.filePath(QStringLiteral("bare.csv"));
    bool written = true;
    const Paired exported = interleave(
        rounds, [&] { written = writeBareCsv(tab->payslips(), bareCsv) && written; },
        [&] {
            prompts.fileNames.enqueue(csv);
            tab->onExportPayrollCsv();
        });
    if (!written || prompts.messages.last().title != QLatin1String("Exported")) {
        report.note(QStringLiteral("the payroll CSV or its anchor was not written"));
        return 1;
    }
    // Both sides commit their file to the disk: judged, like the run, on the wall clock's pairs.
    report.compare(QStringLiteral("Export Payroll CSV, %1 payslips").arg(staff),
                   QStringLiteral("the same rows through a bare QSaveFile"), exported,
                   Goal::ratioAtMost(2.0).onPairs());
    dbm->closeDatabase();
    return report.exitCode();
}
