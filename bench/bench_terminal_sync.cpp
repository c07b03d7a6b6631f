// A terminal sync of 20,000 punches against a school of 2,000 learners, with the main window
// built and shown (its pages listen to every punch), from a fake terminal on loopback serving
// 40-byte records in chunks. The anchor is raw SQLite logging the same 20,000 rows in one
// transaction on the same connection. The same sync runs against 200 learners: the time per
// punch must not grow with the register, since the look-ups are built once per sync. Both logs
// have the same shape, one punch per learner and school day, so the two do the same work per
// punch. A sync that reconciles fewer punches than the log holds times nothing worth showing:
// the bench then fails.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "tests/devices/FakeTerminal.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtEndian>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kPunches = 20000;
constexpr int kChunk = 16 * 1024;
constexpr int kFirstUserNumber = 5000;

quint32 packed(const QDate &date, int seconds) {
    return quint32(((date.year() - 2000) * 12 + (date.month() - 1)) * 31 + (date.day() - 1)) * 86400u +
           quint32(seconds);
}

// Each enrolled learner's finger once a school day, from 06:00 to 16:00, day after day until
// the log is full; the user numbers are those the seed enrols.
QByteArray terminalLog(int learners) {
    QByteArray data;
    data.reserve(kPunches * 40);
    const QDate firstDay(2026, 1, 5);
    for (int i = 0; i < kPunches; ++i) {
        QByteArray record(40, '\0');
        const QByteArray id = QByteArray::number(kFirstUserNumber + i % learners);
        record.replace(2, id.size(), id);
        record[26] = 1;
        qToLittleEndian(packed(firstDay.addDays(i / learners), 6 * 3600 + (i * 7) % 36000),
                        record.data() + 27);
        data += record;
    }
    return data;
}

quellora::test::TerminalScript chunkedTerminal(const QByteArray &data) {
    using namespace quellora::test;
    return [data](const TerminalRequest &r) -> QList<QByteArray> {
        if (r.command != 13) return {reply(2000, 77, r)};
        QByteArray size(4, '\0');
        qToLittleEndian(quint32(data.size()), size.data());
        QByteArray all = reply(1500, 77, r, size);
        for (qsizetype at = 0; at < data.size(); at += kChunk)
            all += reply(1501, 77, r, data.mid(at, kChunk));
        return {all + reply(2000, 77, r)};
    };
}

bool seed(int learners) {
    QSqlDatabase db = DatabaseManager::instance()->database();
    SchoolSeeder seeder(db);
    for (int n = 1; n <= learners; ++n)
        if (!seeder.addLearner({.id = n,
                                .admissionNo = QStringLiteral("ADM-2026-%1").arg(n, 4, 10, QLatin1Char('0')),
                                .fullName = QStringLiteral("Learner %1").arg(n),
                                .grade = QStringLiteral("Grade %1").arg(1 + n % 9),
                                .stream = QStringLiteral("East")}))
            return false;
    if (!seeder.addFeeLedger(60000, learners)) return false;
    QSqlQuery query(db);
    for (int n = 1; n <= learners; ++n) {
        query.prepare(
            QStringLiteral("INSERT INTO biometric_enrollments (person_type, person_id, person_code, "
                           "person_name, device_user_id, card_uid, finger_index, template_hash, enrolled_at) "
                           "VALUES ('STUDENT', ?, ?, ?, ?, ?, 6, 'T', '2026-01-01')"));
        query.addBindValue(n);
        query.addBindValue(QStringLiteral("ADM-2026-%1").arg(n, 4, 10, QLatin1Char('0')));
        query.addBindValue(QStringLiteral("Learner %1").arg(n));
        query.addBindValue(QString::number(kFirstUserNumber + n - 1));
        query.addBindValue(QStringLiteral("CARD-%1").arg(n));
        if (!query.exec()) return false;
    }
    for (int s = 1; s <= 100; ++s) {
        query.prepare(
            QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                           "email, qualification) VALUES (?, ?, '', 'Teaching', '', '', '')"));
        query.addBindValue(QStringLiteral("TSC-%1").arg(s));
        query.addBindValue(QStringLiteral("Teacher %1").arg(s));
        if (!query.exec()) return false;
    }
    return seeder.commit();
}

struct Run {
    Paired timing;
    double statementsPerPunch = 0.0;
    bool complete = true;
};

Run measure(int learners, int samples) {
    Run run;
    QTemporaryDir dir;
    DatabaseManager *database = DatabaseManager::instance();
    if (!database->openDatabase(dir.filePath(QStringLiteral("sync.sqlite3"))) || !seed(learners)) {
        qWarning("could not seed a school of %d learners", learners);
        run.complete = false;
        return run;
    }
    sqlite3 *raw = sqliteHandle(database->database());
    auto window = std::make_unique<MainWindow>();
    window->show();
    QApplication::processEvents();
    quellora::test::FakeTerminal terminal(chunkedTerminal(terminalLog(learners)));
    const auto clear = [raw] {
        rawExec(raw, "DELETE FROM biometric_punch_logs");
        rawExec(raw, "DELETE FROM attendance");
    };
    RawStatement insert(raw,
                        QStringLiteral("INSERT INTO biometric_punch_logs (device_name, device_endpoint, "
                                       "device_user_id, verify_mode, punch_timestamp, mapped_person_type, "
                                       "mapped_person_id, mapped_code, mapped_name, match_strategy, "
                                       "confidence_pct, attendance_action, notes) VALUES ('T', 'E', ?1, "
                                       "'FINGERPRINT', ?2, 'STUDENT', 1, 'ADM', 'Name', 'EXACT_ENROLLMENT', "
                                       "100, 'MARKED_PRESENT', 'Arrived')"));
    for (int round = 0; round < samples; ++round) {
        inTurn(
            round,
            [&] {
                clear();
                run.timing.anchor.ms.push_back(elapsedMs([&] {
                    rawExec(raw, "BEGIN");
                    for (int i = 0; i < kPunches; ++i) {
                        insert.bind(1, QString::number(i))
                            .bind(2, QStringLiteral("2026-03-02 07:00:%1").arg(i % 60));
                        insert.run();
                    }
                    rawExec(raw, "COMMIT");
                }));
            },
            [&] {
                clear();
                const SqliteStatementCounter counter(database->database());
                int reconciled = 0;
                run.timing.path.ms.push_back(elapsedMs([&] {
                    reconciled = BiometricDeviceManager::instance()->syncAttendanceTerminal(
                        QStringLiteral("127.0.0.1"), terminal.port());
                }));
                run.statementsPerPunch = double(counter.statements()) / kPunches;
                if (reconciled != kPunches) {
                    qWarning("sync reconciled %d of %d punches", reconciled, kPunches);
                    run.complete = false;
                }
            });
    }
    window.reset();
    database->closeDatabase();
    return run;
}

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    nameBenchApplication();
    const int samples = intArgument(argc, argv, 1, 3);
    Report report(QStringLiteral("bench_terminal_sync"));

    const Run small = measure(200, samples);
    const Run large = measure(2000, samples);
    report.compare(QStringLiteral("sync of 20,000 punches, 2,000 learners"),
                   QStringLiteral("raw SQLite log inserts"), large.timing, Goal::underMs(15000));
    report.value(QStringLiteral("statements per punch, 2,000 learners"), large.statementsPerPunch,
                 QStringLiteral("statements"), 0.0);
    const Paired perPunchGrowth{small.timing.path, large.timing.path};
    report.compare(QStringLiteral("time per punch, 2,000 against 200 learners"),
                   QStringLiteral("200 learners"), perPunchGrowth, Goal::ratioAtMost(2.0));
    report.value(QStringLiteral("statements per punch, 200 learners"), small.statementsPerPunch,
                 QStringLiteral("statements"), 0.0);
    if (!small.complete || !large.complete) return 1;
    return report.exitCode();
}
