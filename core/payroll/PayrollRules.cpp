#include "core/payroll/PayrollRules.h"

#include "core/util/Clock.h"

#include <algorithm>

namespace quellora {

namespace {

// numerator/denominator of an amount, rounded half away from zero to the cent. Amounts of a
// payslip stay far below where cents times a rate could overflow.
Money share(Money amount, qint64 numerator, qint64 denominator) {
    const qint64 scaled = amount.cents() * numerator;
    const qint64 half = denominator / 2;
    return Money::fromCents(scaled >= 0 ? (scaled + half) / denominator : -((-scaled + half) / denominator));
}

Money atLeastZero(Money amount) {
    return amount.isNegative() ? Money() : amount;
}

constexpr Money kPensionCap = Money::fromCents(432000);
constexpr Money kHealthFloor = Money::fromCents(30000);
constexpr Money kTaxFreeBand = Money::fromCents(2400000);
constexpr Money kPersonalRelief = Money::fromCents(240000);

struct TaxBand {
    qint64 widthCents; // 0: no upper end
    qint64 permille;   // rate in tenths of a percent
};
// Above the first 24,000, which is taxed at 10% (2,400 in full).
constexpr TaxBand kTaxBands[] = {{833300, 250}, {46766700, 300}, {30000000, 325}, {0, 350}};

} // namespace

Money monthlyIncomeTax(Money taxablePay) {
    if (taxablePay <= kTaxFreeBand) return Money();
    // In thousandths of a cent, so the 32.5% band stays exact until the one rounding.
    qint64 excess = (taxablePay - kTaxFreeBand).cents();
    qint64 tax = qint64(240000) * 1000;
    for (const TaxBand &band : kTaxBands) {
        if (excess <= 0) break;
        const qint64 taxed = band.widthCents == 0 ? excess : std::min(excess, band.widthCents);
        tax += taxed * band.permille;
        excess -= taxed;
    }
    tax -= kPersonalRelief.cents() * 1000;
    return Money::fromCents(tax >= 0 ? (tax + 500) / 1000 : -((-tax + 500) / 1000));
}

PayslipRecord computePayslip(const StaffRecord &staff, const QString &payPeriod, bool statutory,
                             Money houseAllowance, Money transportAllowance, Money otherAllowance,
                             Money otherDeduction) {
    PayslipRecord slip;
    slip.staff_id = staff.id;
    slip.staff_no = staff.staff_no;
    slip.staff_name = staff.full_name;
    slip.role_department = staff.role_department;
    slip.tsc_number = staff.tsc_number;
    const QString period = payPeriod.trimmed();
    slip.pay_period = period.isEmpty() ? Clock::currentDate().toString(QStringLiteral("yyyy-MM")) : period;

    // Carried as given: a negative figure is refused where the slip is saved, never quietly
    // taken for none, which would pay out a slip other than the one typed.
    slip.basic_salary = staff.basic_salary;
    slip.house_allowance = houseAllowance;
    slip.transport_allowance = transportAllowance;
    slip.other_allowance = otherAllowance;
    slip.other_deduction = otherDeduction;
    slip.gross_pay =
        slip.basic_salary + slip.house_allowance + slip.transport_allowance + slip.other_allowance;

    if (statutory && slip.gross_pay.isPositive()) {
        slip.nssf_deduction = std::min(share(slip.gross_pay, 6, 100), kPensionCap);
        slip.shif_deduction = std::max(share(slip.gross_pay, 275, 10000), kHealthFloor);
        slip.housing_levy_deduction = share(slip.gross_pay, 15, 1000);
        slip.taxable_pay = atLeastZero(slip.gross_pay - slip.nssf_deduction - slip.shif_deduction -
                                       slip.housing_levy_deduction);
        slip.paye_tax = monthlyIncomeTax(slip.taxable_pay);
    } else {
        slip.taxable_pay = slip.gross_pay;
    }
    slip.total_deductions = slip.nssf_deduction + slip.shif_deduction + slip.housing_levy_deduction +
                            slip.paye_tax + slip.other_deduction;
    slip.net_pay = atLeastZero(slip.gross_pay - slip.total_deductions);
    slip.generated_at = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return slip;
}

} // namespace quellora
