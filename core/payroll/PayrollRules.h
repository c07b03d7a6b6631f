#pragma once

#include "core/payroll/PayrollRecords.h"
#include "core/staff/StaffRecords.h"

namespace quellora {

// The monthly statutory deductions: the pension fund (NSSF, 6% up to 4,320), health insurance
// (SHIF, 2.75% with a floor of 300), the Housing Levy (1.5%) and income tax (PAYE) by the
// monthly bands less the personal relief of 2,400. Worked in whole cents, each figure rounded
// half away from zero once, so a slip never drifts by a fraction of a cent.
// Allowances and deductions are carried as given (saving refuses a negative one); an empty
// period means this month.
PayslipRecord computePayslip(const StaffRecord &staff, const QString &payPeriod, bool statutory,
                             Money houseAllowance, Money transportAllowance, Money otherAllowance,
                             Money otherDeduction);

// Income tax on a month's taxable pay, after the personal relief.
Money monthlyIncomeTax(Money taxablePay);

} // namespace quellora
