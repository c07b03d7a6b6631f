// The attendance page on a school of 2,000 learners, drawn offscreen on a laptop's page size.
// First the daily register read for "All Grades" against raw SQLite running the register's own
// statement on the same connection. Then a sync of 300 punches from a fake terminal on loopback
// with that register on screen, against the same sync with no page open and against raw SQLite
// logging the same punches in one transaction. Read once per processed punch, the register
// would cost the sync a read per punch; the page coalesces them into one read after the sync,
// which must keep the sync with the register shown within twice the sync without it.

#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "tests/devices/FakeTerminal.h"
#include "tests/support/ScriptedPrompts.h"
#include "ui/pages/attendance/AttendancePage.h"
#include "ui/pages/attendance/ClassRegisterTab.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kLearners = 2000;
constexpr int kPunches = 300;
const QDate kToday(2026, 3, 2);

// Every learner active, half of them marked today, so the register's join has work to do.
bool seedSchool(QSqlDatabase db) {
    SchoolSeeder seeder(db);
    for (int id = 1; id <= kLearners; ++id)
        if (!seeder.addLearner(schoolLearner(id))) return false;
    QSqlQuery mark(db);
    mark.prepare(
        QStringLiteral("INSERT INTO attendance (student_id, att_date, status, remarks) VALUES (?, ?, ?, ?)"));
    for (int id = 1; id <= kLearners; id += 2) {
        mark.addBindValue(id);
        mark.addBindValue(kToday.toString(Qt::ISODate));
        mark.addBindValue(id % 7 ? QStringLiteral("Present") : QStringLiteral("Absent"));
        mark.addBindValue(
            QStringLiteral("Arrived 07:%1 (FINGERPRINT)").arg(id % 60, 2, 10, QLatin1Char('0')));
        if (!mark.exec()) return false;
    }
    return seeder.commit();
}

// The terminal's log as the text lines it keeps: 300 learners through the gate between 07:00
// and 08:40, each by the admission number on the learner's card.
QByteArray terminalLog() {
    QByteArray log;
    for (int n = 0; n < kPunches; ++n) {
        const int learner = 1 + (n * 7) % kLearners;
        const QTime at = QTime(7, 0).addSecs(n * 20);
        log += schoolLearner(learner).admissionNo.toLatin1() + "|FINGERPRINT|" +
               QDateTime(kToday, at).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
    }
    return log;
}

std::unique_ptr<AttendancePage> openRegister() {
    auto page = std::make_unique<AttendancePage>();
    page->resize(kLaptopPage);
    page->show();
    QApplication::processEvents();
    return page;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    applyLightTheme(&app);
    const int samples = intArgument(argc, argv, 1, 9);
    Report report(QStringLiteral("bench_attendance_page"));

    QTemporaryDir dir;
    DatabaseManager *database = DatabaseManager::instance();
    if (!database->openDatabase(dir.filePath(QStringLiteral("attendance.sqlite3"))) ||
        !seedSchool(database->database())) {
        qWarning("could not seed a school of %d learners", kLearners);
        return 1;
    }
    database->setCurrentUser(benchPrincipal());
    Clock::pin(QDateTime(kToday, QTime(9, 30)));
    quellora::test::ScriptedPrompts prompts;
    sqlite3 *raw = sqliteHandle(database->database());

    // The register as the store reads it for "All Grades".
    RawStatement registerRows(
        raw, QStringLiteral("SELECT s.id AS student_id, s.admission_no, s.full_name, s.grade_level, "
                            "s.stream, :date AS att_date, COALESCE(a.status, 'Present') AS status, "
                            "COALESCE(a.remarks, '') AS remarks FROM students s LEFT JOIN attendance a "
                            "ON a.student_id = s.id AND a.att_date = :date WHERE s.status = 'Active' "
                            "AND (:grade = 'All Grades' OR s.grade_level = :grade) ORDER BY "
                            "s.admission_no ASC"));
    registerRows.bind(":date", kToday.toString(Qt::ISODate)).bind(":grade", QStringLiteral("All Grades"));
    int shown = 0;
    {
        const std::unique_ptr<AttendancePage> page = openRegister();
        ClassRegisterTab *tab = page->registerTab();
        const Paired reload = interleave(
            samples, [&] { registerRows.run(); },
            [&] {
                tab->refresh();
                QApplication::processEvents();
            });
        shown = int(tab->registerRows().size());
        report.compare(QStringLiteral("\"All Grades\" reload, 2,000 learners"),
                       QStringLiteral("raw register query"), reload, Goal::underMs(400));
    }
    if (shown != kLearners) {
        qWarning("the register showed %d of %d learners", shown, kLearners);
        return 1;
    }

    quellora::test::FakeTerminal terminal([log = terminalLog()](const quellora::test::TerminalRequest &r) {
        return QList<QByteArray>{quellora::test::reply(2000, 7, r, r.command == 13 ? log : QByteArray())};
    });
    database->setSetting(QStringLiteral("biometric_terminal_host"), QStringLiteral("127.0.0.1"));
    database->setSetting(QStringLiteral("biometric_terminal_port"), QString::number(terminal.port()));
    const auto clear = [raw] {
        rawExec(raw, "DELETE FROM biometric_punch_logs");
        rawExec(raw, "DELETE FROM attendance");
    };
    RawStatement logPunch(
        raw, QStringLiteral("INSERT INTO biometric_punch_logs (device_name, device_endpoint, "
                            "device_user_id, verify_mode, punch_timestamp, mapped_person_type, "
                            "mapped_person_id, mapped_code, mapped_name, match_strategy, "
                            "confidence_pct, attendance_action, notes) VALUES ('T', 'E', ?1, "
                            "'FINGERPRINT', ?2, 'STUDENT', 1, 'ADM', 'Name', 'QR_BARCODE_MATCH', "
                            "98, 'MARKED_PRESENT', 'Arrived')"));
    Paired withPage;
    Paired withoutPage;
    Paired againstRaw;
    bool complete = true;
    const auto rawLog = [&] {
        clear();
        againstRaw.anchor.ms.push_back(elapsedMs([&] {
            rawExec(raw, "BEGIN");
            for (int i = 0; i < kPunches; ++i) {
                logPunch.bind(1, QString::number(i))
                    .bind(2, QStringLiteral("2026-03-02 07:00:%1").arg(i % 60));
                logPunch.run();
            }
            rawExec(raw, "COMMIT");
        }));
    };
    const auto bareSync = [&] {
        clear();
        int reconciled = 0;
        sampleInto(withoutPage.anchor,
                   [&] { reconciled = BiometricDeviceManager::instance()->syncConfiguredTerminal(); });
        complete = complete && reconciled == kPunches;
    };
    const auto pageSync = [&] {
        clear();
        const std::unique_ptr<AttendancePage> page = openRegister();
        ClassRegisterTab *tab = page->registerTab();
        sampleInto(withPage.path, [&] {
            tab->onSyncBiometricGate();
            // Whatever the punches left queued runs before the sync counts as done.
            QApplication::processEvents();
        });
        againstRaw.path.ms.push_back(withPage.path.ms.back());
        complete = complete && tab->registerRows().size() == kLearners &&
                   prompts.messages.last().text.startsWith(QStringLiteral("Synced %1 ").arg(kPunches));
    };
    // Untimed once each, then rounds that change which goes first.
    rawLog();
    bareSync();
    pageSync();
    withPage = withoutPage = againstRaw = Paired();
    const QList<std::function<void()>> runs = {rawLog, bareSync, pageSync};
    for (int round = 0; round < samples; ++round)
        for (int i = 0; i < runs.size(); ++i)
            runs.at((round + i) % runs.size())();
    withPage.anchor = withoutPage.anchor;
    report.compare(QStringLiteral("sync of 300 punches, register of 2,000 shown"),
                   QStringLiteral("same sync, no page open"), withPage,
                   // Both sides commit 300 punches to the disk and wait on its lock: judged on the
                   // wall clock, of the samples taken side by side, so that a spell of the disk's
                   // other writers falls on both.
                   Goal::ratioAtMost(2.0).onPairs());
    report.compare(QStringLiteral("sync of 300 punches, register of 2,000 shown"),
                   QStringLiteral("raw SQLite logging the punches"), againstRaw, Goal::none());
    Clock::unpin();
    database->closeDatabase();
    if (!complete) {
        qWarning("a sync did not reconcile all %d punches or the register did not show them", kPunches);
        return 1;
    }
    return report.exitCode();
}
