// The two logs that grow without bound, the terminals' punches and the messages to parents:
// reading the newest page of each, and logging a punch with its repeat check, on a small log
// and again on a 1,000,000-row one. Each figure is set against raw SQLite doing the same on the
// same connection, sample by sample in the same run, so a busy machine moves both.
// The page reads must not grow with the log: they walk the primary key backwards.

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "core/notices/NoticeRecords.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kSamples = 31;
constexpr int kPage = 100;

// The anchor's reads: every column of every row taken as text, as the stores fill records.
int readAll(sqlite3_stmt *statement) {
    int rows = 0;
    sqlite3_reset(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            sqlite3_column_text(statement, c);
        ++rows;
    }
    return rows;
}

// Grows both logs to the given size in one statement each; generated rows spread over four
// terminals, 2,000 users and a second apart, as a school's gate would log them.
bool growLogs(const QSqlDatabase &db, int rows) {
    QSqlQuery query(db);
    const QString series =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT (SELECT COUNT(*) FROM %1) + 1 UNION ALL SELECT i + 1 "
                       "FROM n WHERE i < %2) ");
    return query.exec(
               series.arg(QStringLiteral("biometric_punch_logs")).arg(rows) +
               QStringLiteral(
                   "INSERT INTO biometric_punch_logs (device_name, device_endpoint, device_user_id, "
                   "verify_mode, punch_timestamp, mapped_person_type, mapped_person_id, mapped_code, "
                   "mapped_name, match_strategy, confidence_pct, attendance_action, notes) SELECT 'Main "
                   "Gate', "
                   "'10.0.0.' || (i % 4) || ':4370', CAST(1000 + i % 2000 AS TEXT), 'FINGERPRINT', "
                   "datetime('2024-01-01', '+' || i || ' seconds'), 'STUDENT', 1 + i % 2000, 'ADM-' || (i % "
                   "2000), 'Learner ' || (i % 2000), 'EXACT_ENROLLMENT', 100, 'MARKED_PRESENT', "
                   "'Present at the gate' FROM n")) &&
           query.exec(
               series.arg(QStringLiteral("parent_notices")).arg(rows) +
               QStringLiteral("INSERT INTO parent_notices (notice_type, channel, recipient_name, "
                              "recipient_contact, student_admission, title, message_text, status, sent_at) "
                              "SELECT 'FEE_REMINDER', 'SMS_AND_EMAIL', 'Guardian ' || i, '+2547' || "
                              "(10000000 + i), 'ADM-' || (i % 2000), 'Fee Balance Reminder', 'Dear "
                              "parent, the fee balance of your child is KES ' || (i % 9000) || '.00. "
                              "Kindly clear it before the end of the term.', 'SENT', datetime('2024-01-01', "
                              "'+' || i || ' minutes') FROM n"));
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    const int large = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs.sqlite3"));
    DatabaseManager *dbm = DatabaseManager::instance();
    if (large < 10000 || !dbm->openDatabase(path)) {
        out << "cannot create the bench database" << Qt::endl;
        return 1;
    }
    // The anchor runs on the store's own connection, so both sides share one cache and one file.
    const QVariant handle = dbm->database().driver()->handle();
    sqlite3 *raw = qstrcmp(handle.typeName(), "sqlite3*") == 0
                       ? *static_cast<sqlite3 *const *>(handle.constData())
                       : nullptr;
    if (!raw) {
        out << "cannot reach the connection's SQLite handle" << Qt::endl;
        return 1;
    }
    sqlite3_stmt *punchPage = nullptr;
    sqlite3_stmt *noticePage = nullptr;
    sqlite3_stmt *punchInsert = nullptr;
    sqlite3_prepare_v2(
        raw,
        "SELECT id, device_name, device_endpoint, device_user_id, verify_mode, punch_timestamp, "
        "mapped_person_type, mapped_person_id, mapped_code, mapped_name, match_strategy, "
        "confidence_pct, attendance_action, notes FROM biometric_punch_logs ORDER BY id DESC "
        "LIMIT 100",
        -1, &punchPage, nullptr);
    sqlite3_prepare_v2(
        raw,
        "SELECT id, notice_type, channel, recipient_name, recipient_contact, student_admission, "
        "title, message_text, status, sent_at FROM parent_notices ORDER BY id DESC LIMIT 100",
        -1, &noticePage, nullptr);
    // The anchor of a logged punch: the plain insert, with no repeat check.
    sqlite3_prepare_v2(raw,
                       "INSERT INTO biometric_punch_logs (device_name, device_endpoint, device_user_id, "
                       "verify_mode, punch_timestamp, mapped_person_type, mapped_person_id, mapped_code, "
                       "mapped_name, match_strategy, confidence_pct, attendance_action, notes) VALUES ('Main "
                       "Gate', '10.0.0.9:4370', ?1, 'FINGERPRINT', '2030-01-01 07:00:00', 'STUDENT', 1, "
                       "'ADM-1', 'Learner 1', 'EXACT_ENROLLMENT', 100, 'MARKED_PRESENT', '')",
                       -1, &punchInsert, nullptr);
    if (!punchPage || !noticePage || !punchInsert) {
        out << "cannot prepare the anchor statements: " << sqlite3_errmsg(raw) << Qt::endl;
        return 1;
    }

    Report report(QStringLiteral("operations_logs"));
    report.note(
        QStringLiteral("newest page (%1 rows) of the punch and notice logs; %2 samples each, interleaved "
                       "with raw SQLite")
            .arg(kPage)
            .arg(kSamples));
    int serial = 0;
    for (const int size : {10000, large}) {
        QElapsedTimer fill;
        fill.start();
        if (!growLogs(dbm->database(), size)) {
            out << "cannot fill the logs" << Qt::endl;
            return 1;
        }
        report.note(QStringLiteral("logs of %1 rows each (filled in %2 ms)").arg(size).arg(fill.elapsed()));

        Paired punches, notices, logging;
        int listed = 0;
        for (int s = 0; s < kSamples; ++s) {
            sampleInTurn(
                s, punches, [&] { listed -= readAll(punchPage); },
                [&] { listed += int(dbm->fetchBiometricPunchLogs(kPage).value().size()); });
            sampleInTurn(
                s, notices, [&] { listed -= readAll(noticePage); },
                [&] { listed += int(dbm->fetchParentNotices().value().size()); });

            BiometricPunchLogRecord punch;
            punch.device_name = QStringLiteral("Main Gate");
            punch.device_endpoint = QStringLiteral("10.0.0.8:4370");
            punch.device_user_id = QString::number(++serial);
            punch.verify_mode = QStringLiteral("FINGERPRINT");
            punch.punch_timestamp = QStringLiteral("2030-01-01 07:00:00");
            punch.mapped_person_type = QStringLiteral("STUDENT");
            punch.match_strategy = QStringLiteral("EXACT_ENROLLMENT");
            punch.attendance_action = QStringLiteral("MARKED_PRESENT");
            const QByteArray user = QByteArray::number(++serial);
            sampleInTurn(
                s, logging,
                [&] {
                    sqlite3_reset(punchInsert);
                    sqlite3_bind_text(punchInsert, 1, user.constData(), int(user.size()), SQLITE_TRANSIENT);
                    sqlite3_step(punchInsert);
                },
                [&] { dbm->addBiometricPunchLog(punch); });
        }
        if (listed != 0) {
            out << "the store and the anchor read different pages" << Qt::endl;
            return 1;
        }
        // Each page under 5 ms whatever the log's size.
        const QString rows = QStringLiteral(", %1 rows").arg(size);
        report.compare(QStringLiteral("fetchBiometricPunchLogs(100)") + rows, QStringLiteral("raw SQLite"),
                       punches, Goal::underMs(5.0));
        report.compare(QStringLiteral("fetchParentNotices()") + rows, QStringLiteral("raw SQLite"), notices,
                       Goal::underMs(5.0));
        report.compare(QStringLiteral("addBiometricPunchLog (checked)") + rows,
                       QStringLiteral("raw SQLite, the insert unchecked"), logging, Goal::none());
    }

    sqlite3_finalize(punchPage);
    sqlite3_finalize(noticePage);
    sqlite3_finalize(punchInsert);
    dbm->closeDatabase();
    return report.exitCode();
}
