// Registering staff against raw SQLite doing a registration's own work the straightforward way,
// and a month's payroll for 500 staff against raw SQLite doing the same month: the staff read,
// every slip's statutory deductions worked out by the payroll rules, the slips inserted and the
// run's chained audit entry written, in one transaction.

#include "bench/BenchSupport.h"
#include "bench/RawAudit.h"
#include "bench/RawSqlite.h"
#include "bench/RawStaffRegistration.h"
#include "core/database/DatabaseManager.h"
#include "core/payroll/PayrollRules.h"
#include "core/staff/StaffRecords.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kRegisteredPerSample = 20;

void seedStaff(QSqlDatabase db, int count) {
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                       "email, qualification, basic_salary) VALUES (?, ?, '', 'Teaching', '', '', "
                       "'B.Ed', ?)"));
    for (int i = 0; i < count; ++i) {
        insert.addBindValue(QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("Payroll Member %1").arg(i));
        insert.addBindValue(30000.0 + 137.5 * i);
        insert.exec();
    }
    db.commit();
}

int run(Report &report, int staffCount) {
    auto *dbm = DatabaseManager::instance();
    UserRecord principal = benchPrincipalOnTheAccounts(dbm->database());
    dbm->setCurrentUser(principal);
    QSqlDatabase db = dbm->database();
    sqlite3 *raw = sqliteHandle(db);

    // A registration's own statements, raw (see RawStaffRegistration). Each registration makes a
    // new login, so every sample registers new people on both sides.
    RawStaffRegistration rawRegistrar(raw, principal.username);
    if (!rawRegistrar.ok()) return 1;
    const auto memberNo = [](QChar side, int n) {
        return QStringLiteral("%1%2").arg(side).arg(n, 4, 10, QLatin1Char('0'));
    };
    int anchored = 0;
    int registered = 0;
    bool allSaved = true;
    const auto rawRegistration = [&] {
        ++anchored;
        const QString staffNo = memberNo(QLatin1Char('A'), anchored);
        const QString fullName = QStringLiteral("Anchored Teacher ") + staffNo;
        allSaved = rawRegistrar.registerMember(staffNo, fullName, staffNo.toLower()) && allSaved;
    };
    const auto registration = [&] {
        ++registered;
        StaffRecord member;
        member.staff_no = memberNo(QLatin1Char('R'), registered);
        member.full_name = QStringLiteral("Registered Teacher ") + member.staff_no;
        allSaved = dbm->saveStaff(member) && allSaved;
    };
    // A registration is a fraction of a millisecond; a sample registers several in a row.
    const Paired registrations = perItem(interleave(
                                             15,
                                             [&] {
                                                 for (int i = 0; i < kRegisteredPerSample; ++i)
                                                     rawRegistration();
                                             },
                                             [&] {
                                                 for (int i = 0; i < kRegisteredPerSample; ++i)
                                                     registration();
                                             }),
                                         kRegisteredPerSample);
    if (!allSaved) {
        report.note(QStringLiteral("a registration was not stored"));
        return 1;
    }
    // Judged on the wall clock's pairs: the path commits to the disk under the write lock, so a
    // wait added to it (a sleep, a lock held) must show in the verdict.
    report.compare(QStringLiteral("saveStaff of a new member with their login, per member"),
                   QStringLiteral("raw SQLite: the head's account read, the login looked up and compared "
                                  "with those alike, the login and the row inserted, one transaction"),
                   registrations, Goal::ratioAtMost(1.5).onPairs());

    QSqlQuery(db).exec(QStringLiteral("DELETE FROM staff"));
    seedStaff(db, staffCount);
    RawStatement rawStaff(raw, QStringLiteral("SELECT id, staff_no, full_name, role_department, tsc_number, "
                                              "basic_salary, status FROM staff ORDER BY full_name"));
    RawStatement rawSlip(
        raw,
        QStringLiteral("INSERT INTO staff_payslips (staff_id, staff_no, staff_name, role_department, "
                       "tsc_number, pay_period, basic_salary, house_allowance, transport_allowance, "
                       "other_allowance, gross_pay, nssf_deduction, shif_deduction, "
                       "housing_levy_deduction, taxable_pay, paye_tax, other_deduction, "
                       "total_deductions, net_pay, payment_status, payment_ref, generated_at) VALUES (?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'GENERATED', '', ?)"));
    RawAuditChain rawAudit(raw, principal.username);
    if (!rawStaff.ok() || !rawSlip.ok() || !rawAudit.ok()) return 1;
    const auto text = [](sqlite3_stmt *row, int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                                 sqlite3_column_bytes(row, column));
    };
    const auto rawMonth = [&](const QString &period) {
        rawExec(raw, "BEGIN IMMEDIATE");
        QList<StaffRecord> staff;
        sqlite3_stmt *row = rawStaff.handle();
        while (sqlite3_step(row) == SQLITE_ROW) {
            StaffRecord member;
            member.id = sqlite3_column_int(row, 0);
            member.staff_no = text(row, 1);
            member.full_name = text(row, 2);
            member.role_department = text(row, 3);
            member.tsc_number = text(row, 4);
            member.basic_salary = Money::fromDouble(sqlite3_column_double(row, 5));
            member.status = text(row, 6);
            staff << member;
        }
        sqlite3_reset(row);
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        int saved = 0;
        for (const StaffRecord &member : staff) {
            const PayslipRecord slip = computePayslip(member, period, true, {}, {}, {}, {});
            rawSlip.bind(1, qint64(slip.staff_id))
                .bind(2, slip.staff_no)
                .bind(3, slip.staff_name)
                .bind(4, slip.role_department)
                .bind(5, slip.tsc_number)
                .bind(6, slip.pay_period);
            int column = 7;
            for (Money amount :
                 {slip.basic_salary, slip.house_allowance, slip.transport_allowance, slip.other_allowance,
                  slip.gross_pay, slip.nssf_deduction, slip.shif_deduction, slip.housing_levy_deduction,
                  slip.taxable_pay, slip.paye_tax, slip.other_deduction, slip.total_deductions, slip.net_pay})
                rawSlip.bind(column++, amount.toDouble());
            saved += rawSlip.bind(column, now).run() >= 0;
        }
        rawAudit.append(
            QStringLiteral("PAYROLL_GENERATED"),
            QStringLiteral("Generated monthly payroll for %1 (%2 staff processed)").arg(period).arg(saved));
        rawExec(raw, "COMMIT");
    };
    // Every sample writes a month of its own, so both sides insert rather than update.
    int month = 0;
    int anchorMonth = 0;
    const auto period = [](int year, int index) {
        return QStringLiteral("%1-%2").arg(year + index / 12).arg(index % 12 + 1, 2, 10, QLatin1Char('0'));
    };
    // A sample is a few milliseconds and commits to the disk: 21 rounds, judged on the wall
    // clock's pairs, so that a wait added to the run (a sleep, a lock held) shows in the ratio,
    // which an absolute bound of 500 ms alone let through.
    int paid = 0;
    const Paired payroll = interleave(
        21, [&] { rawMonth(period(1900, anchorMonth++)); },
        [&] { paid = dbm->generateMonthlyPayroll(period(2100, month++), true); });
    if (paid != staffCount) {
        report.note(QStringLiteral("a run did not pay every member"));
        return 1;
    }
    report.compare(QStringLiteral("generateMonthlyPayroll, %1 staff").arg(staffCount),
                   QStringLiteral("raw SQLite: the staff read, the slips worked out and inserted, the "
                                  "audit entry, one transaction"),
                   payroll, Goal::underMs(500).andRatioAtMost(1.25).onPairs());
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("payroll"));
    QTemporaryDir dir;
    if (!DatabaseManager::instance()->openDatabase(dir.filePath(QStringLiteral("bench.sqlite3")))) {
        report.note(QStringLiteral("cannot open a database in ") + dir.path());
        return 1;
    }
    const int failed = run(report, intArgument(argc, argv, 1, 500));
    DatabaseManager::instance()->closeDatabase();
    return failed ? failed : report.exitCode();
}
