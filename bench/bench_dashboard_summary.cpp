// The dashboard summary that every dashboard refresh, the daily digest and every phone's
// five-second portal poll read, on a generated five-year school (2,000 active and 3,000 former
// learners, 80 staff, 600 lessons, 360,000 marks, 1.9 million register marks, 120,000 ledger
// rows, 200,000 terminal punches, 100,000 audit rows) and on a one-year school of 200 learners.
// Each is timed against the same statements run bare through SQLite on the same connection,
// sample by sample, and the two schools are visited in turn, so that their ratio measures the
// code rather than the minutes between them. The large school must stay under 50 ms, within
// 1.5 times its bare statements and under ten times the small school, whose data is fifty times
// smaller.

#include "bench/BenchSupport.h"
#include "bench/DashboardSchool.h"
#include "bench/RawSqlite.h"
#include "core/dashboards/DashboardStore.h"
#include "core/database/DatabaseManager.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

// The summary's statements as it runs them on a given day, with the dates bound as it binds
// them; the registers it reads through the staff and timetable stores run as those stores run
// them.
class BareSummary {
public:
    BareSummary(sqlite3 *db, const QDate &today) {
        const QString dayMarks = QStringLiteral(
            "SELECT status, COUNT(*) AS marks FROM attendance WHERE att_date = ? GROUP BY status");
        const QString dayPresence = QStringLiteral(
            "SELECT COUNT(DISTINCT CASE WHEN mapped_person_id > 0 THEN CAST(mapped_person_id AS TEXT) ELSE "
            "NULLIF(device_user_id, '') END) AS present FROM biometric_punch_logs WHERE mapped_person_type = "
            "'STAFF' AND "
            "punch_timestamp >= ? AND punch_timestamp < ?");
        QStringList once = {
            QStringLiteral("SELECT COUNT(*) FROM students WHERE status = 'Active'"),
            QStringLiteral("SELECT COUNT(*) FROM staff WHERE status = 'Active'"),
            QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tx_type = 'INVOICE' THEN amount WHEN tx_type = "
                           "'CREDIT_NOTE' THEN -amount ELSE 0 END), 0) FROM fee_transactions"),
            QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM fee_transactions WHERE tx_type = 'PAYMENT'"),
            QStringLiteral("SELECT COUNT(*) FROM book_loans WHERE status = 'Borrowed'"),
            QStringLiteral("SELECT substr(tx_date, 1, 7) AS ym, COALESCE(SUM(amount), 0.0) AS total FROM "
                           "fee_transactions WHERE tx_type = 'PAYMENT' GROUP BY ym ORDER BY ym DESC LIMIT 6"),
            QStringLiteral(
                "SELECT grade_level, COUNT(*) AS learners FROM students WHERE status = 'Active' GROUP "
                "BY grade_level ORDER BY grade_level"),
            QStringLiteral(
                "SELECT rubric_level, COUNT(*) AS marks FROM assessments GROUP BY rubric_level ORDER "
                "BY COUNT(*) DESC"),
            QStringLiteral(
                "SELECT payment_method, SUM(amount) AS total FROM fee_transactions WHERE tx_type = "
                "'PAYMENT' GROUP BY payment_method ORDER BY SUM(amount) DESC"),
            QStringLiteral(
                "SELECT created_at, actor, action, details FROM audit_logs ORDER BY id DESC LIMIT 15"),
            QStringLiteral(
                "SELECT gender, COUNT(*) AS learners FROM students WHERE status = 'Active' GROUP BY "
                "gender"),
            QStringLiteral(
                "SELECT boarding_status, COUNT(*) AS learners FROM students WHERE status = 'Active' "
                "GROUP BY boarding_status"),
            QStringLiteral("SELECT COUNT(*) FROM gate_passes WHERE status = 'ACTIVE'"),
            QStringLiteral(
                "SELECT subject, AVG(score) AS mean_score, COUNT(*) AS marks, MAX(curriculum_id) AS "
                "curriculum_id FROM assessments GROUP BY subject ORDER BY AVG(score) DESC"),
            QStringLiteral(
                "SELECT id, staff_no, full_name, tsc_number, role_department, phone, email, "
                "qualification, tpad_score, basic_salary, status, COALESCE(assigned_class, '') AS "
                "assigned_class, COALESCE(network_username, '') AS network_username, "
                "COALESCE(teaching_subjects, '') AS teaching_subjects FROM staff ORDER BY staff_no "
                "ASC"),
            QStringLiteral("SELECT d.id, d.teacher_id, COALESCE(s.full_name, 'Unassigned') AS teacher_name, "
                           "COALESCE(s.staff_no, '') AS staff_no, d.week_label, d.duty_area, d.duty_days, "
                           "d.occurrence_report, d.status FROM teacher_duties d LEFT JOIN staff s ON s.id = "
                           "d.teacher_id ORDER BY d.id ASC"),
            QStringLiteral(
                "SELECT t.id, t.grade_level, t.day_of_week, t.slot_label, t.subject, t.teacher_id, "
                "COALESCE(st.full_name, 'Unassigned') AS teacher_name, t.room FROM timetable_entries "
                "t LEFT JOIN staff st ON st.id = t.teacher_id ORDER BY t.grade_level ASC, "
                "t.day_of_week ASC, t.slot_label ASC"),
        };
        // A day without register marks yet falls back on every mark ever recorded.
        if (today.dayOfWeek() > 5)
            once << QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance GROUP BY status");
        for (const QString &statement : once)
            add(db, statement);
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        const QString todayText = today.toString(Qt::ISODate);
        add(db, dayMarks).bind(1, todayText);
        for (int day = 0; day < 5; ++day) {
            const QString date = monday.addDays(day).toString(Qt::ISODate);
            add(db, dayMarks).bind(1, date);
            add(db, dayPresence).bind(1, date).bind(2, upperBound(date));
        }
        add(db, QStringLiteral(
                    "SELECT mapped_person_id, device_user_id, MIN(punch_timestamp) AS first_punch FROM "
                    "biometric_punch_logs WHERE mapped_person_type = 'STAFF' AND punch_timestamp >= ? "
                    "AND punch_timestamp < ? GROUP BY mapped_person_id, device_user_id"))
            .bind(1, todayText)
            .bind(2, upperBound(todayText));
    }

    bool ok() const {
        return std::all_of(m_statements.begin(), m_statements.end(), [](const auto &s) { return s->ok(); });
    }

    // The statements that failed. Every value of every row becomes a Qt value, as in the summary.
    int run() {
        int failed = 0;
        for (const auto &statement : m_statements)
            failed += statement->run(RawValues::QtValues) < 0;
        return failed;
    }

private:
    RawStatement &add(sqlite3 *db, const QString &statement) {
        m_statements.push_back(std::make_unique<RawStatement>(db, statement));
        return *m_statements.back();
    }

    static QString upperBound(const QString &date) {
        QString end = date;
        end.back() = QChar(end.back().unicode() + 1);
        return end;
    }

    std::vector<std::unique_ptr<RawStatement>> m_statements;
};

struct School {
    Shape shape;
    QString path;
    Paired paired;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("dashboard"));
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    dbm->setCurrentUser(benchPrincipal());

    std::array<School, 2> schools = {School{kSmall, dir.filePath(QStringLiteral("small.sqlite3")), {}},
                                     School{kLarge, dir.filePath(QStringLiteral("large.sqlite3")), {}}};
    if (!fillSchools(report, schools, [dbm](const School &school) {
            const bool seeded = dbm->openDatabase(school.path) && seedSchool(school.shape);
            dbm->closeDatabase();
            return seeded;
        }))
        return 1;

    // The Saturday after: no register marks today, so today's share is taken over every mark
    // ever recorded, as it is each morning before the register is called.
    const QDate saturday = kToday.addDays(6 - kToday.dayOfWeek());
    Paired weekend;
    int anchorFailures = 0;
    int lessonsSeen = 0;
    const int rounds = intArgument(argc, argv, 1, 9);
    for (int round = 0; round < rounds; ++round) {
        for (int visit = 0; visit < 2; ++visit) {
            School &school = schools.at(std::size_t((round + visit) % 2));
            if (!dbm->openDatabase(school.path)) return 1;
            const DashboardStore store = dbm->dashboards();
            BareSummary bare(sqliteHandle(dbm->database()), kToday);
            if (!bare.ok()) {
                report.note(QStringLiteral("cannot prepare the bare statements"));
                return 1;
            }
            // A file just opened starts cold; both sides are timed warm.
            bare.run();
            store.fetchDashboardSummary(kToday, kNow);
            for (int sample = 0; sample < 3; ++sample)
                sampleInTurn(
                    round + sample, school.paired, [&] { anchorFailures += bare.run(); },
                    [&] { lessonsSeen += store.fetchDashboardSummary(kToday, kNow).lessonsToday; });
            if (&school != &schools.back()) continue;
            BareSummary bareWeekend(sqliteHandle(dbm->database()), saturday);
            bareWeekend.run();
            store.fetchDashboardSummary(saturday, kNow);
            sampleInTurn(
                round, weekend, [&] { anchorFailures += bareWeekend.run(); },
                [&] { store.fetchDashboardSummary(saturday, kNow); });
        }
    }
    dbm->closeDatabase();

    const School &small = schools.front();
    const School &large = schools.back();
    const QString measure = QStringLiteral("fetchDashboardSummary, %1");
    const QString bareName = QStringLiteral("its statements run bare");
    report.compare(measure.arg(small.shape.name), bareName, small.paired, Goal::none());
    report.compare(measure.arg(large.shape.name), bareName, large.paired,
                   Goal::underMs(50).andRatioAtMost(1.5));
    report.compare(measure.arg(large.shape.name + QStringLiteral(" against one-year school")),
                   measure.arg(small.shape.name), Paired{small.paired.path, large.paired.path},
                   Goal::ratioAtMost(10.0));
    report.compare(measure.arg(large.shape.name + QStringLiteral(", Saturday")), bareName, weekend,
                   Goal::none());
    if (anchorFailures > 0 || lessonsSeen == 0) {
        report.note(QStringLiteral("the bare statements failed %1 times; lessons seen %2")
                        .arg(anchorFailures)
                        .arg(lessonsSeen));
        return 1;
    }
    return report.exitCode();
}
