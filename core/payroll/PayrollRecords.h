#pragma once

#include "core/util/Money.h"

#include <QString>

namespace quellora {

// One member's payslip for one month (staff_payslips). A computed slip not yet stored has id 0.
struct PayslipRecord {
    int id = 0;
    int staff_id = 0;
    QString staff_no;
    QString staff_name;
    QString role_department;
    QString tsc_number;
    // "yyyy-MM".
    QString pay_period;
    Money basic_salary;
    Money house_allowance;
    Money transport_allowance;
    Money other_allowance;
    Money gross_pay;
    Money nssf_deduction;
    Money shif_deduction;
    Money housing_levy_deduction;
    Money taxable_pay;
    Money paye_tax;
    Money other_deduction;
    Money total_deductions;
    Money net_pay;
    // "GENERATED" until the slip is paid, then "PAID".
    QString payment_status = QStringLiteral("GENERATED");
    QString payment_ref;
    // ISO 8601, to the second.
    QString generated_at;
};

} // namespace quellora

// A month's slips are read into a list row by row; as a relocatable type the list grows by
// moving its block rather than each slip's twenty-odd members one at a time.
Q_DECLARE_TYPEINFO(quellora::PayslipRecord, Q_RELOCATABLE_TYPE);
