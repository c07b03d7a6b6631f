// Registering staff against the bare key derivation each new login costs (everything else a
// registration does should be noise beside it), and a month's payroll for 500 staff against
// raw SQLite writing the same 500 slips in one transaction.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/security/PasswordHash.h"
#include "core/staff/StaffRecords.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <openssl/evp.h>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kRegisteredPerSample = 5;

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
    UserRecord principal = benchPrincipal();
    dbm->setCurrentUser(principal);
    QSqlDatabase db = dbm->database();
    sqlite3 *raw = sqliteHandle(db);

    // Each registration makes a new login, so every sample registers new people.
    int registered = 0;
    const QByteArray secret = dbm->defaultStaffPassword().toUtf8();
    const QByteArray salt(16, 'x');
    const Paired registration =
        perItem(interleave(
                    9,
                    [&] {
                        for (int i = 0; i < kRegisteredPerSample; ++i) {
                            unsigned char key[32];
                            PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                                              reinterpret_cast<const unsigned char *>(salt.constData()),
                                              int(salt.size()), kPasswordHashIterations, EVP_sha256(),
                                              sizeof key, key);
                        }
                    },
                    [&] {
                        for (int i = 0; i < kRegisteredPerSample; ++i) {
                            StaffRecord member;
                            ++registered;
                            member.staff_no = QStringLiteral("R%1").arg(registered, 4, 10, QLatin1Char('0'));
                            member.full_name = QStringLiteral("Registered Teacher%1").arg(registered);
                            dbm->saveStaff(member);
                        }
                    }),
                kRegisteredPerSample);
    report.compare(QStringLiteral("saveStaff with a new login, per member"),
                   QStringLiteral("bare PKCS5_PBKDF2_HMAC at the login's iterations"), registration,
                   Goal::ratioAtMost(1.2));

    QSqlQuery(db).exec(QStringLiteral("DELETE FROM staff"));
    seedStaff(db, staffCount);
    RawStatement rawSlip(
        raw, QStringLiteral("INSERT INTO staff_payslips (staff_id, staff_no, staff_name, role_department, "
                            "tsc_number, pay_period, basic_salary, gross_pay, taxable_pay, net_pay, "
                            "payment_status, payment_ref, generated_at) SELECT id, staff_no, full_name, "
                            "role_department, tsc_number, :period, basic_salary, basic_salary, "
                            "basic_salary, basic_salary, 'GENERATED', '', '2026-03-01T00:00:00' FROM staff"));
    if (!rawSlip.ok()) return 1;
    // Every sample writes a month of its own, so both sides insert rather than update.
    int month = 0;
    int anchorMonth = 0;
    const auto period = [](int year, int index) {
        return QStringLiteral("%1-%2").arg(year + index / 12).arg(index % 12 + 1, 2, 10, QLatin1Char('0'));
    };
    const Paired payroll = interleave(
        7,
        [&] {
            rawSlip.bind(":period", period(1900, anchorMonth++));
            rawExec(raw, "BEGIN IMMEDIATE");
            rawSlip.run();
            rawExec(raw, "COMMIT");
        },
        [&] { dbm->generateMonthlyPayroll(period(2100, month++), true); });
    report.compare(QStringLiteral("generateMonthlyPayroll, %1 staff").arg(staffCount),
                   QStringLiteral("raw INSERT ... SELECT of the same slips in one transaction"), payroll,
                   Goal::underMs(500));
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
