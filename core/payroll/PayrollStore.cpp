#include "core/payroll/PayrollStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/payroll/PayrollRules.h"
#include "core/security/AccessPolicy.h"
#include "core/staff/StaffStore.h"
#include "core/util/Amounts.h"
#include "core/util/Clock.h"

#include <QHash>

#include <algorithm>

namespace quellora {

namespace {

const QString kSaveSlip = QStringLiteral(
    "INSERT INTO staff_payslips (staff_id, staff_no, staff_name, role_department, tsc_number, pay_period, "
    "basic_salary, house_allowance, transport_allowance, other_allowance, gross_pay, nssf_deduction, "
    "shif_deduction, housing_levy_deduction, taxable_pay, paye_tax, other_deduction, total_deductions, "
    "net_pay, payment_status, payment_ref, generated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(staff_id, pay_period) DO UPDATE SET staff_no = excluded.staff_no, "
    "staff_name = excluded.staff_name, role_department = excluded.role_department, "
    "tsc_number = excluded.tsc_number, basic_salary = excluded.basic_salary, "
    "house_allowance = excluded.house_allowance, transport_allowance = excluded.transport_allowance, "
    "other_allowance = excluded.other_allowance, gross_pay = excluded.gross_pay, "
    "nssf_deduction = excluded.nssf_deduction, shif_deduction = excluded.shif_deduction, "
    "housing_levy_deduction = excluded.housing_levy_deduction, taxable_pay = excluded.taxable_pay, "
    "paye_tax = excluded.paye_tax, other_deduction = excluded.other_deduction, "
    "total_deductions = excluded.total_deductions, net_pay = excluded.net_pay, "
    "generated_at = excluded.generated_at");

// stored, when given, receives the slip as a row the save inserted holds it, its id aside.
bool runSave(SqlQuery &save, const PayslipRecord &slip, QString *error, PayslipRecord *stored = nullptr) {
    const Money amounts[] = {
        slip.basic_salary, slip.house_allowance, slip.transport_allowance, slip.other_allowance,
        slip.gross_pay,    slip.nssf_deduction,  slip.shif_deduction,      slip.housing_levy_deduction,
        slip.taxable_pay,  slip.paye_tax,        slip.other_deduction,     slip.total_deductions,
        slip.net_pay};
    // The figures typed for a slip are checked first and by name, so a refusal says which one
    // to correct; a negative is refused, never taken for none.
    const std::pair<Money, const char *> typed[] = {{slip.basic_salary, "The basic salary"},
                                                    {slip.house_allowance, "The house allowance"},
                                                    {slip.transport_allowance, "The transport allowance"},
                                                    {slip.other_allowance, "Other allowances"},
                                                    {slip.other_deduction, "The other deduction"}};
    for (const auto &[amount, what] : typed) {
        const QString refusal = amountRefusal(amount, AmountSign::NotNegative, QLatin1String(what));
        if (refusal.isEmpty()) continue;
        if (error) *error = refusal;
        return false;
    }
    // Pay and deductions alike are figures of 0 or more: a slip computes its net pay at 0 at
    // the least, and a stored -1 or a saturated figure would be paid out or summed as one.
    for (Money amount : amounts) {
        const QString refusal =
            amountRefusal(amount, AmountSign::NotNegative, QStringLiteral("Each payslip amount"));
        if (refusal.isEmpty()) continue;
        if (error) *error = refusal;
        return false;
    }
    const QString trimmedStatus = slip.payment_status.trimmed();
    const QString texts[] = {trimmedOrEmpty(slip.staff_no), trimmedOrEmpty(slip.staff_name),
                             trimmedOrEmpty(slip.role_department), trimmedOrEmpty(slip.tsc_number),
                             trimmedOrEmpty(slip.pay_period)};
    const QString status = trimmedStatus.isEmpty() ? QStringLiteral("GENERATED") : trimmedStatus;
    const QString reference = trimmedOrEmpty(slip.payment_ref);
    const QString generatedAt = slip.generated_at.isEmpty()
                                    ? Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                                    : slip.generated_at;
    save.add(slip.staff_id);
    for (const QString &text : texts)
        save.add(text);
    for (Money amount : amounts)
        save.add(amount.toDouble());
    save.add(status).add(reference).add(generatedAt);
    if (!save.exec(error)) return false;
    if (stored) {
        *stored = slip;
        stored->staff_no = texts[0];
        stored->staff_name = texts[1];
        stored->role_department = texts[2];
        stored->tsc_number = texts[3];
        stored->pay_period = texts[4];
        stored->payment_status = status;
        stored->payment_ref = reference;
        stored->generated_at = generatedAt;
    }
    return true;
}

// SQLite orders texts by their UTF-8 bytes, that is by code point. UTF-16 code units order the
// same, except that a character beyond U+FFFF (a surrogate pair) comes after U+E000 to U+FFFF.
int compareAsStored(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y) continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The order of fetchPayslips: by name as stored and, among equal names, as first saved.
bool listedBefore(const PayslipRecord &a, const PayslipRecord &b) {
    const int byName = compareAsStored(a.staff_name, b.staff_name);
    return byName != 0 ? byName < 0 : a.id < b.id;
}

// The month as fetchPayslips reads it once a run has written its slips: the earlier slips (as
// fetchPayslips read them) it did not touch as they were, the ones it wrote as they are now. A
// rerun mostly writes every slip again under the same name, which leaves the list in order.
QList<PayslipRecord> monthAfterRun(QList<PayslipRecord> earlier, QList<PayslipRecord> written) {
    QHash<int, qsizetype> placeOf;
    placeOf.reserve(earlier.size());
    for (qsizetype i = 0; i < earlier.size(); ++i)
        placeOf.insert(earlier.at(i).staff_id, i);
    for (PayslipRecord &slip : written) {
        const auto place = placeOf.constFind(slip.staff_id);
        if (place != placeOf.cend())
            earlier[*place] = std::move(slip);
        else
            earlier.append(std::move(slip));
    }
    if (!std::is_sorted(earlier.cbegin(), earlier.cend(), listedBefore))
        std::sort(earlier.begin(), earlier.end(), listedBefore);
    return earlier;
}

QString thisMonth() {
    return Clock::currentDate().toString(QStringLiteral("yyyy-MM"));
}

} // namespace

bool PayrollStore::savePayslip(const PayslipRecord &slip, QString *error) {
    if (!m_db.isOpen()) return false;
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return false;
    SqlQuery save(m_db, kSaveSlip);
    return runSave(save, slip, error);
}

Fetched<QList<PayslipRecord>> PayrollStore::fetchPayslips(const QString &payPeriod) const {
    if (!m_db.isOpen()) return Fetched<QList<PayslipRecord>>::failed(QStringLiteral("Database not open."));
    const QString period = payPeriod.trimmed();
    SqlQuery query(m_db,
                   QStringLiteral("SELECT id, staff_id, staff_no, staff_name, role_department, tsc_number, "
                                  "pay_period, basic_salary, house_allowance, transport_allowance, "
                                  "other_allowance, gross_pay, nssf_deduction, shif_deduction, "
                                  "housing_levy_deduction, taxable_pay, paye_tax, other_deduction, "
                                  "total_deductions, net_pay, payment_status, payment_ref, generated_at "
                                  "FROM staff_payslips ") +
                       (period.isEmpty() ? QStringLiteral("ORDER BY pay_period DESC, staff_name ASC")
                                         : QStringLiteral("WHERE pay_period = ? ORDER BY staff_name ASC")));
    if (!period.isEmpty()) query.add(period);
    return fetchRows(query, [](const SqlQuery &q) {
        PayslipRecord r;
        r.id = q.integer("id");
        r.staff_id = q.integer("staff_id");
        r.staff_no = q.text("staff_no");
        r.staff_name = q.text("staff_name");
        r.role_department = q.text("role_department");
        r.tsc_number = q.text("tsc_number");
        r.pay_period = q.text("pay_period");
        r.basic_salary = q.money("basic_salary");
        r.house_allowance = q.money("house_allowance");
        r.transport_allowance = q.money("transport_allowance");
        r.other_allowance = q.money("other_allowance");
        r.gross_pay = q.money("gross_pay");
        r.nssf_deduction = q.money("nssf_deduction");
        r.shif_deduction = q.money("shif_deduction");
        r.housing_levy_deduction = q.money("housing_levy_deduction");
        r.taxable_pay = q.money("taxable_pay");
        r.paye_tax = q.money("paye_tax");
        r.other_deduction = q.money("other_deduction");
        r.total_deductions = q.money("total_deductions");
        r.net_pay = q.money("net_pay");
        r.payment_status = q.text("payment_status");
        r.payment_ref = q.text("payment_ref");
        r.generated_at = q.text("generated_at");
        return r;
    });
}

int PayrollStore::generateMonthlyPayroll(const QString &payPeriod, bool statutory, QString *error,
                                         QList<PayslipRecord> *month) {
    if (!m_db.isOpen()) return 0;
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return 0;
    const QString period = payPeriod.trimmed().isEmpty() ? thisMonth() : payPeriod.trimmed();

    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return 0;
    }
    // Read under the write lock, so a slip paid at another desk meanwhile is seen as paid.
    const Fetched<QList<StaffRecord>> members = StaffStore(m_db, m_actor).fetchStaff(QString());
    if (!members.ok()) {
        if (error) *error = members.why();
        return 0;
    }
    const QList<StaffRecord> &staff = members.value();
    // Slips that could not be read are no month without slips: a paid one would be written over
    // and every adjustment lost.
    Fetched<QList<PayslipRecord>> earlierRead = fetchPayslips(period);
    if (!earlierRead.ok()) {
        if (error) *error = earlierRead.why();
        return 0;
    }
    QList<PayslipRecord> earlier = std::move(earlierRead).value();
    QHash<int, PayslipRecord> existing;
    for (const PayslipRecord &slip : std::as_const(earlier))
        existing.insert(slip.staff_id, slip);

    SqlQuery save(m_db, kSaveSlip);
    int saved = 0;
    // The slips this run wrote, as their rows now hold them, for a caller that shows the month.
    QList<PayslipRecord> written;
    if (month) written.reserve(staff.size());
    PayslipRecord stored;
    for (const StaffRecord &member : staff) {
        if (member.status.compare(QLatin1String("Inactive"), Qt::CaseInsensitive) == 0) continue;
        const PayslipRecord before = existing.value(member.id);
        // A paid slip is the record of money that went out: a later run never rewrites it. Its
        // member is still on the month's payroll, so a second run counts the same staff as the first.
        if (before.id > 0 && before.payment_status == QLatin1String("PAID")) {
            ++saved;
            continue;
        }
        PayslipRecord slip =
            computePayslip(member, period, statutory, before.house_allowance, before.transport_allowance,
                           before.other_allowance, before.other_deduction);
        if (before.id > 0) {
            slip.payment_status = before.payment_status;
            slip.payment_ref = before.payment_ref;
        }
        if (!runSave(save, slip, error, month ? &stored : nullptr)) continue;
        ++saved;
        if (!month) continue;
        // A slip that was there keeps its row, payment status and reference as they are.
        if (before.id > 0) {
            stored.id = before.id;
            stored.pay_period = before.pay_period;
            stored.payment_status = before.payment_status;
            stored.payment_ref = before.payment_ref;
        } else {
            stored.id = save.lastInsertId().toInt();
        }
        written.append(std::move(stored));
    }
    QString failure;
    if (!audit().append(
            QStringLiteral("PAYROLL_GENERATED"),
            QStringLiteral("Generated monthly payroll for %1 (%2 staff processed)").arg(period).arg(saved),
            &failure) ||
        !transaction.commit(&failure)) {
        if (error) *error = failure;
        return 0;
    }
    if (month) *month = monthAfterRun(std::move(earlier), std::move(written));
    return saved;
}

bool PayrollStore::markPayslipPaid(int payslipId, const QString &reference, QString *error) {
    if (!m_db.isOpen()) return false;
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return false;
    QString ref = trimmedOrEmpty(reference);
    if (ref.isEmpty())
        ref = QStringLiteral("PAY-") + Clock::currentDate().toString(QStringLiteral("yyyyMMdd"));

    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SqlQuery pay(m_db, QStringLiteral("UPDATE staff_payslips SET payment_status = 'PAID', payment_ref = ? "
                                      "WHERE id = ?"));
    pay.add(ref).add(payslipId);
    if (!pay.exec(error)) return false;
    // Saying a slip that does not exist was paid would put a payment on the record that
    // never happened.
    if (pay.rowsAffected() < 1) return refuse(error, QStringLiteral("No payslip #%1.").arg(payslipId));
    if (!audit().append(QStringLiteral("PAYSLIP_PAID"),
                        QStringLiteral("Marked payslip #%1 as PAID (%2)").arg(payslipId).arg(ref), error))
        return false;
    return transaction.commit(error);
}

} // namespace quellora
