/*
 * Builds the whole file in memory as one string and converts it to UTF-8 at the end. Cells are
 * appended by position, so the header and the row loop must change together: five texts, thirteen
 * amounts, then status and reference.
 */
#include "core/payroll/PayrollCsv.h"

#include "core/util/Csv.h"

namespace quellora {

QByteArray payrollCsv(const QList<PayslipRecord> &payslips) {
    QString csv = QStringLiteral(
        "Staff No,Full Name,Role/Department,TSC No,Pay Period,Basic Salary,House Allowance,Transport "
        "Allowance,Other Allowance,Gross Pay,NSSF,SHIF,Housing Levy,Taxable Pay,PAYE Tax,Other "
        "Deduction,Total Deductions,Net Pay,Status,Reference\n");
    // Room for about 260 characters a slip spares repeated reallocation; longer rows still fit, as
    // the string grows.
    csv.reserve(csv.size() + payslips.size() * 260);
    const auto text = [&csv](const QString &value) {
        csv += csvQuote(value, CsvCells::ForSpreadsheets);
        csv += QLatin1Char(',');
    };
    const auto amount = [&csv](Money value) {
        csv += value.toFixed(2);
        csv += QLatin1Char(',');
    };
    for (const PayslipRecord &slip : payslips) {
        text(slip.staff_no);
        text(slip.staff_name);
        text(slip.role_department);
        text(slip.tsc_number);
        text(slip.pay_period);
        for (Money value :
             {slip.basic_salary, slip.house_allowance, slip.transport_allowance, slip.other_allowance,
              slip.gross_pay, slip.nssf_deduction, slip.shif_deduction, slip.housing_levy_deduction,
              slip.taxable_pay, slip.paye_tax, slip.other_deduction, slip.total_deductions, slip.net_pay})
            amount(value);
        text(slip.payment_status);
        // Written without the text helper, which would leave a comma and so an empty 21st cell.
        csv += csvQuote(slip.payment_ref, CsvCells::ForSpreadsheets);
        csv += QLatin1Char('\n');
    }
    return csv.toUtf8();
}

} // namespace quellora
