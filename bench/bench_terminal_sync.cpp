// A terminal sync of 20,000 punches against a school of 2,000 learners, with the main window
// built and shown (its pages listen to every punch), from a fake terminal on loopback serving
// 40-byte records in chunks. The anchor is raw SQLite running what each punch needs (the repeat
// check, the learner's mark of the day, the mark saved, its entry in the audit trail with the
// chain's newest hash read and the entry's hash taken, the punch logged), prepared once, with the
// same values in one transaction on the same connection. Every mark a punch writes goes in the
// trail, as a mark at the desk does, so the anchor writes the entry too: one without it times
// less work than the sync must do, and a sync that writes fewer entries than punches fails the
// bench. The same sync runs against 20,000 learners, one punch each, the two schools visited in
// turn round by round: the time per punch must not grow with the register, since the look-ups
// are built once per sync. Each school's samples were once all taken before the other's, and
// the growth then measured the machine's speed between the two stretches (the bare statements
// alone gave 0.64 in one whole run and 1.23 in another). A sync that reconciles fewer punches
// than the log holds times nothing worth showing: the bench then fails.

#include "bench/BenchSupport.h"
#include "bench/RawAudit.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "tests/devices/FakeTerminal.h"
#include "tests/support/ScriptedPrompts.h"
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
        if (!seeder.addLearner(cardLearner(n, QStringLiteral("Grade %1").arg(1 + n % 9)))) return false;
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

// A school's file, the terminal holding its log, and the samples taken on it.
struct School {
    explicit School(int learnerCount)
        : learners(learnerCount), terminal(chunkedTerminal(terminalLog(learnerCount))) {}

    QString path() const { return dir.filePath(QStringLiteral("sync.sqlite3")); }

    const int learners;
    QTemporaryDir dir;
    quellora::test::FakeTerminal terminal;
    Run run;
};

bool seedSchool(const School &school) {
    DatabaseManager *database = DatabaseManager::instance();
    // Set up, as a school the desk runs on is: a window on a school not set up arms the
    // first-run wizard.
    const bool seeded = database->openDatabase(school.path()) && seed(school.learners) &&
                        database->setSetting(QStringLiteral("setup_completed"), QStringLiteral("1"));
    database->closeDatabase();
    if (!seeded) qWarning("could not seed a school of %d learners", school.learners);
    return seeded;
}

// One round on a school: its file opened and the main window built, one untimed sync of each
// side (the file's pages read in, and what the new window queued for later run), then a sample
// of each in turn.
void sampleRound(School &school, int round) {
    Run &run = school.run;
    DatabaseManager *database = DatabaseManager::instance();
    if (!database->openDatabase(school.path())) {
        run.complete = false;
        return;
    }
    sqlite3 *raw = sqliteHandle(database->database());
    auto window = std::make_unique<MainWindow>();
    window->show();
    QApplication::processEvents();
    const auto clear = [raw] {
        rawExec(raw, "DELETE FROM biometric_punch_logs");
        rawExec(raw, "DELETE FROM attendance");
        rawExec(raw, "DELETE FROM audit_logs WHERE action = 'ATTENDANCE_PUNCH'");
    };
    // The anchor: the six statements a punch runs, prepared once and run raw with the same
    // values: whether the log holds the punch, the learner's mark of the day, the mark saved and
    // entered in the trail (the newest hash read, the entry written), the punch logged with its
    // repeat check.
    RawStatement logged(raw,
                        QStringLiteral("SELECT 1 AS found FROM biometric_punch_logs WHERE device_endpoint "
                                       "= ? AND device_user_id = ? AND punch_timestamp = ? LIMIT 1"));
    RawStatement mark(raw, QStringLiteral("SELECT s.id AS student_id, s.admission_no, s.full_name, "
                                          "s.grade_level, a.att_date, a.status, a.remarks FROM attendance a "
                                          "JOIN students s ON s.id = a.student_id WHERE a.student_id = ? AND "
                                          "a.att_date = ?"));
    RawStatement save(raw, QStringLiteral("INSERT INTO attendance (student_id, att_date, status, remarks) "
                                          "VALUES (?, ?, ?, ?) ON CONFLICT(student_id, att_date) DO UPDATE "
                                          "SET status = excluded.status, remarks = excluded.remarks"));
    RawStatement insert(
        raw, QStringLiteral("INSERT INTO biometric_punch_logs (device_name, device_endpoint, "
                            "device_user_id, verify_mode, punch_timestamp, mapped_person_type, "
                            "mapped_person_id, mapped_code, mapped_name, match_strategy, "
                            "confidence_pct, attendance_action, notes) SELECT ?1, ?2, ?3, "
                            "'FINGERPRINT', ?4, 'STUDENT', ?5, ?6, ?7, 'EXACT_ENROLLMENT', 100, ?8, "
                            "?9 WHERE NOT EXISTS (SELECT 1 FROM biometric_punch_logs WHERE "
                            "device_endpoint = ?2 AND device_user_id = ?3 AND punch_timestamp = ?4)"));
    // Nobody is signed in at the bench: the program signs its entries as itself.
    RawAuditChain audit(raw, QStringLiteral("system"));
    const int learners = school.learners;
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(school.terminal.port());
    const QString device = QStringLiteral("ZKTeco Terminal (%1)").arg(endpoint);
    const QDate firstDay(2026, 1, 5);
    const auto rawSync = [&] {
        rawExec(raw, "BEGIN IMMEDIATE");
        for (int i = 0; i < kPunches; ++i) {
            const int learner = 1 + i % learners;
            const QString user = QString::number(kFirstUserNumber + i % learners);
            const QDateTime at(firstDay.addDays(i / learners), QTime(6, 0).addSecs((i * 7) % 36000));
            const QString stamp = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const QString date = at.date().toString(Qt::ISODate);
            const QString status =
                at.time() <= QTime(8, 0) ? QStringLiteral("Present") : QStringLiteral("Late");
            const QString time = at.toString(QStringLiteral("HH:mm"));
            const QString notes = QStringLiteral("Arrived %1 (FINGERPRINT - 100% match)").arg(time);
            const QString code = QStringLiteral("ADM-2026-%1").arg(learner, 4, 10, QLatin1Char('0'));
            const QString name = QStringLiteral("Learner %1").arg(learner);
            logged.bind(1, endpoint).bind(2, user).bind(3, stamp).run();
            mark.bind(1, qint64(learner)).bind(2, date).run(RawValues::QtValues);
            save.bind(1, qint64(learner)).bind(2, date).bind(3, status).bind(4, notes).run();
            audit.append(QStringLiteral("ATTENDANCE_PUNCH"),
                         QStringLiteral("%1 (%2) marked %3 on %4 by a punch at %5 (FINGERPRINT)")
                             .arg(name, code, status, date, time));
            insert.bind(1, device)
                .bind(2, endpoint)
                .bind(3, user)
                .bind(4, stamp)
                .bind(5, qint64(learner))
                .bind(6, code)
                .bind(7, name)
                .bind(8, status == QLatin1String("Present") ? QStringLiteral("MARKED_PRESENT")
                                                            : QStringLiteral("MARKED_LATE"))
                .bind(9, notes)
                .run();
        }
        rawExec(raw, "COMMIT");
    };
    const auto sync = [&] {
        return BiometricDeviceManager::instance()->syncAttendanceTerminal(QStringLiteral("127.0.0.1"),
                                                                          school.terminal.port());
    };
    clear();
    rawSync();
    clear();
    sync();
    inTurn(
        round,
        [&] {
            clear();
            run.timing.anchor.ms.push_back(elapsedMs(rawSync));
        },
        [&] {
            clear();
            const SqliteStatementCounter counter(database->database());
            int reconciled = 0;
            run.timing.path.ms.push_back(elapsedMs([&] { reconciled = sync(); }));
            run.statementsPerPunch = double(counter.statements()) / kPunches;
            if (reconciled != kPunches) {
                qWarning("sync reconciled %d of %d punches", reconciled, kPunches);
                run.complete = false;
            }
            RawStatement entries(raw, QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = "
                                                     "'ATTENDANCE_PUNCH'"));
            int audited = 0;
            entries.each([&](sqlite3_stmt *row) { audited = sqlite3_column_int(row, 0); });
            if (audited != kPunches) {
                qWarning("sync entered %d of %d punches in the trail", audited, kPunches);
                run.complete = false;
            }
        });
    window.reset();
    database->closeDatabase();
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    // Five rounds at least: the growth per punch is taken of the minimums, and three samples
    // left its verdict to chance on a busy machine.
    const int samples = std::max(5, intArgument(argc, argv, 1, 5));
    Report report(QStringLiteral("terminal_sync"));

    // The two schools in turn, round by round, the one visited first changing every round, so
    // that the growth per punch is not a change of the machine's speed between two stretches.
    School smallSchool(2000);
    School largeSchool(20000);
    if (!seedSchool(smallSchool) || !seedSchool(largeSchool)) return 1;
    // Any dialog the window opens is answered at once and counted: a modal one left to the
    // offscreen desk would hold the sync's wait, and the bench, for good.
    quellora::test::ScriptedPrompts prompts;
    for (int round = 0; round < samples; ++round)
        inTurn(
            round, [&] { sampleRound(smallSchool, round); }, [&] { sampleRound(largeSchool, round); });
    const Run &small = smallSchool.run;
    const Run &large = largeSchool.run;
    report.compare(QStringLiteral("sync of 20,000 punches, 2,000 learners"),
                   QStringLiteral("raw SQLite: the same six statements a punch, prepared once"), small.timing,
                   Goal::underMs(15000).andRatioAtMost(3.0));
    report.value(QStringLiteral("statements per punch, 2,000 learners"), small.statementsPerPunch,
                 QStringLiteral("statements"), 0.0);
    report.compare(QStringLiteral("sync of 20,000 punches, 20,000 learners"),
                   QStringLiteral("raw SQLite: the same six statements a punch, prepared once"), large.timing,
                   Goal::ratioAtMost(3.0));
    const Paired perPunchGrowth{small.timing.path, large.timing.path};
    report.compare(QStringLiteral("time per punch, 20,000 against 2,000 learners"),
                   QStringLiteral("2,000 learners"), perPunchGrowth, Goal::ratioAtMost(1.25).onMinimums());
    report.value(QStringLiteral("statements per punch, 20,000 learners"), large.statementsPerPunch,
                 QStringLiteral("statements"), 0.0);
    if (!prompts.dialogTitles.isEmpty()) {
        report.note(QStringLiteral("the window opened a dialog while it was measured: ") +
                    prompts.dialogTitles.first());
        return 1;
    }
    if (!small.complete || !large.complete) return 1;
    return report.exitCode();
}
