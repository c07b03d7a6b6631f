#pragma once

// The payroll tab's school: staff as plain rows with the salary and status each case needs, the
// tab read for March 2026 (the pinned clock's month), and an integer-cents oracle of the month's
// statutory deductions written from the rates themselves, not from the program's rules.

#include "StaffFixture.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/payroll/PayrollRecords.h"
#include "ui/pages/staff/PayrollTab.h"

#include <QSqlQuery>

namespace quellora::test {

struct StaffRow {
    StaffRow(QString no, QString fullName, qint64 cents, QString memberStatus = QStringLiteral("Active"),
             QString roleDepartment = QStringLiteral("Teaching"), QString tscNumber = QStringLiteral(""))
        : staffNo(std::move(no)), name(std::move(fullName)), salaryCents(cents),
          status(std::move(memberStatus)), role(std::move(roleDepartment)), tsc(std::move(tscNumber)) {}
    QString staffNo;
    QString name;
    qint64 salaryCents;
    QString status;
    QString role;
    QString tsc;
};

// A member of staff as a plain row; their id, 0 when refused.
inline int addPayrollStaff(const StaffRow &row) {
    QSqlQuery insert(DatabaseManager::instance()->database());
    insert.prepare(
        QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
                       "qualification, basic_salary, status) VALUES (?, ?, ?, ?, '', '', 'B.Ed', ?, ?)"));
    insert.addBindValue(row.staffNo);
    insert.addBindValue(row.name);
    insert.addBindValue(row.tsc.isNull() ? QStringLiteral("") : row.tsc);
    insert.addBindValue(row.role);
    insert.addBindValue(double(row.salaryCents) / 100.0);
    insert.addBindValue(row.status);
    return insert.exec() ? insert.lastInsertId().toInt() : 0;
}

inline bool addPayrollStaff(const QList<StaffRow> &rows) {
    for (const StaffRow &row : rows)
        if (!addPayrollStaff(row)) return false;
    return true;
}

// A run as the desk makes it: its question answered Yes, then taken off the log, so that a case
// compares only what the run itself said.
inline void generateConfirmed(PayrollTab &tab, ScriptedPrompts &prompts) {
    const qsizetype before = prompts.messages.size();
    prompts.answers.enqueue(true);
    tab.onGeneratePayroll();
    prompts.answers.clear();
    if (prompts.messages.size() > before && prompts.messages.at(before).kind == QLatin1String("question"))
        prompts.messages.removeAt(before);
}

// The tab read, its month March 2026 and the row of the named member current; false when that
// member has no row.
inline bool chooseRow(PayrollTab &tab, const QString &name) {
    tab.refresh();
    for (int row = 0; row < tab.payslips().size(); ++row)
        if (tab.payslips().at(row).staff_name == name) {
            tab.payrollTable()->setCurrentIndex(tab.payrollTable()->model()->index(row, 0));
            return true;
        }
    return false;
}

// One slip's figures in cents, from the month's rates: NSSF 6 % up to 4,320; SHIF 2.75 % with a
// floor of 300; the Housing Levy 1.5 %; PAYE by the bands above 24,000 (25 %, 30 %, 32.5 %, 35 %)
// less the relief of 2,400. Each rounded half up once, as whole cents.
struct SlipFigures {
    qint64 gross = 0, nssf = 0, shif = 0, levy = 0, taxable = 0, paye = 0, total = 0, net = 0;

    bool operator==(const SlipFigures &) const = default;
    QString text() const {
        return QStringLiteral("gross %1 nssf %2 shif %3 levy %4 taxable %5 paye %6 total %7 net %8")
            .arg(gross)
            .arg(nssf)
            .arg(shif)
            .arg(levy)
            .arg(taxable)
            .arg(paye)
            .arg(total)
            .arg(net);
    }
};

inline SlipFigures expectedFigures(qint64 basic, qint64 allowances, qint64 otherDeduction, bool statutory) {
    SlipFigures f;
    f.gross = basic + allowances;
    f.taxable = f.gross;
    if (statutory && f.gross > 0) {
        const auto share = [](qint64 cents, qint64 parts, qint64 whole) {
            return (cents * parts + whole / 2) / whole;
        };
        f.nssf = std::min<qint64>(share(f.gross, 6, 100), 432000);
        f.shif = std::max<qint64>(share(f.gross, 275, 10000), 30000);
        f.levy = share(f.gross, 15, 1000);
        f.taxable = std::max<qint64>(f.gross - f.nssf - f.shif - f.levy, 0);
        if (f.taxable > 2400000) {
            // Each band's slice in cents, then the rates over 40ths: 25 % = 10/40, 30 % = 12/40,
            // 32.5 % = 13/40, 35 % = 14/40; the 2,400 of the first band and the relief cancel.
            const auto slice = [&f](qint64 from, qint64 width) {
                return std::clamp<qint64>(f.taxable - from, 0, width < 0 ? f.taxable : width);
            };
            const qint64 fortieths = 10 * slice(2400000, 833300) + 12 * slice(3233300, 46766700) +
                                     13 * slice(50000000, 30000000) + 14 * slice(80000000, -1);
            f.paye = (fortieths + 20) / 40;
        }
    }
    f.total = f.nssf + f.shif + f.levy + f.paye + otherDeduction;
    f.net = std::max<qint64>(f.gross - f.total, 0);
    return f;
}

inline SlipFigures figuresOf(const PayslipRecord &p) {
    SlipFigures f;
    f.gross = p.gross_pay.cents();
    f.nssf = p.nssf_deduction.cents();
    f.shif = p.shif_deduction.cents();
    f.levy = p.housing_levy_deduction.cents();
    f.taxable = p.taxable_pay.cents();
    f.paye = p.paye_tax.cents();
    f.total = p.total_deductions.cents();
    f.net = p.net_pay.cents();
    return f;
}

// Every stored column of the month's slips, one text a slip by id, for "left exactly as it was".
inline QStringList storedSlips(const QString &period) {
    return queryRows(
        DatabaseManager::instance()->database(),
        QStringLiteral("SELECT * FROM staff_payslips WHERE pay_period = '%1' ORDER BY id").arg(period));
}

} // namespace quellora::test
