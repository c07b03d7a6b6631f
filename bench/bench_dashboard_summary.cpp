// The dashboard summary that every dashboard refresh, the daily digest and every phone's
// five-second portal poll read, on a generated five-year school (2,000 active and 3,000 former
// learners, 80 staff, 600 lessons, 360,000 marks, 1.9 million register marks, 120,000 ledger
// rows and four earlier years of every learner's invoices, payments and credit notes, 200,000
// terminal punches, 100,000 audit rows) and on a one-year school of 200 learners (its ledger too
// with four earlier years), with the clock pinned to a Wednesday morning and to the Saturday
// after, a day without register marks. The summary is timed against its own reads run bare through SQLite on the same
// connection (recorded as the summary ran them on that school and day, each with the values it
// bound, every value of every row made a Qt value: the same statements, whatever the summary is
// changed to run) and against the statements it ran before they were rewritten for the indexes,
// all three in turn sample by sample; the two schools are visited in turn as well. The former
// statements read more than a page cache holds, so they run on a connection of their own with
// the same settings: on the summary's, each of their runs pushed out the 23 MB of index pages
// that the day without marks counts, and every Saturday sample that came after read them from
// the file again, which no summary on its own does. Their run also frees some 360,000 small
// blocks that the allocator keeps unmerged until the next large request, whoever makes it;
// merging them cost several milliseconds, and in two of the three orders of a round the summary
// came next. They are merged as the former run ends, outside every timer. Goals on the
// five-year school: within 1.1 times its bare statements, at most 0.85 times the former ones,
// and the day without marks within 1.25 times the weekday. The summary is computed afresh on
// every call, so what is measured is the floor of its statements, not a cache.

#include "bench/BenchSupport.h"
#include "bench/DashboardSchool.h"
#include "bench/RawSqlite.h"
#include "core/dashboards/DashboardStore.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <QTemporaryDir>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

// The statements the summary ran before they were rewritten to read the ledger, the marks and
// the register through their indexes, in its order then (they read more than the page cache
// holds, so the order decides which of their pages are still there), with the dates bound as it
// bound them; the registers it read through the staff and timetable stores run as those stores
// run them.
class FormerSummary {
public:
    FormerSummary(sqlite3 *db, const QDate &today) {
        const auto once = [this, db](const QString &statement) { add(db, statement); };
        once(QStringLiteral("SELECT COUNT(*) FROM students WHERE status = 'Active'"));
        once(QStringLiteral("SELECT COUNT(*) FROM staff WHERE status = 'Active'"));
        once(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tx_type = 'INVOICE' THEN amount WHEN tx_type = "
                            "'CREDIT_NOTE' THEN -amount ELSE 0 END), 0) FROM fee_transactions"));
        once(QStringLiteral(
            "SELECT COALESCE(SUM(amount), 0) FROM fee_transactions WHERE tx_type = 'PAYMENT'"));
        once(QStringLiteral("SELECT COUNT(*) FROM book_loans WHERE status = 'Borrowed'"));

        const QString dayMarks = QStringLiteral(
            "SELECT status, COUNT(*) AS marks FROM attendance WHERE att_date = ? GROUP BY status");
        const QString todayText = today.toString(Qt::ISODate);
        add(db, dayMarks).bind(1, todayText);
        // A day without register marks yet fell back on every mark ever recorded.
        if (today.dayOfWeek() > 5)
            once(QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance GROUP BY status"));
        const QString dayPresence = QStringLiteral(
            "SELECT COUNT(DISTINCT CASE WHEN mapped_person_id > 0 THEN CAST(mapped_person_id AS TEXT) ELSE "
            "NULLIF(device_user_id, '') END) AS present FROM biometric_punch_logs WHERE mapped_person_type = "
            "'STAFF' AND punch_timestamp >= ? AND punch_timestamp < ?");
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        for (int day = 0; day < 5; ++day) {
            const QString date = monday.addDays(day).toString(Qt::ISODate);
            add(db, dayMarks).bind(1, date);
            add(db, dayPresence).bind(1, date).bind(2, upperBound(date));
        }

        once(QStringLiteral(
            "SELECT substr(tx_date, 1, 7) AS ym, COALESCE(SUM(amount), 0.0) AS total FROM "
            "fee_transactions WHERE tx_type = 'PAYMENT' GROUP BY ym ORDER BY ym DESC LIMIT 6"));
        once(QStringLiteral("SELECT payment_method, SUM(amount) AS total FROM fee_transactions WHERE "
                            "tx_type = 'PAYMENT' GROUP BY payment_method ORDER BY SUM(amount) DESC"));
        once(QStringLiteral(
            "SELECT grade_level, COUNT(*) AS learners FROM students WHERE status = 'Active' GROUP "
            "BY grade_level ORDER BY grade_level"));
        once(QStringLiteral(
            "SELECT gender, COUNT(*) AS learners FROM students WHERE status = 'Active' GROUP BY gender"));
        once(QStringLiteral(
            "SELECT boarding_status, COUNT(*) AS learners FROM students WHERE status = 'Active' "
            "GROUP BY boarding_status"));
        once(QStringLiteral("SELECT rubric_level, COUNT(*) AS marks FROM assessments GROUP BY "
                            "rubric_level ORDER BY COUNT(*) DESC"));
        once(QStringLiteral("SELECT subject, AVG(score) AS mean_score, COUNT(*) AS marks, MAX(curriculum_id) "
                            "AS curriculum_id FROM assessments GROUP BY subject ORDER BY AVG(score) DESC"));
        once(QStringLiteral(
            "SELECT created_at, actor, action, details FROM audit_logs ORDER BY id DESC LIMIT 15"));
        once(QStringLiteral("SELECT COUNT(*) FROM gate_passes WHERE status = 'ACTIVE'"));

        once(QStringLiteral(
            "SELECT id, staff_no, full_name, tsc_number, role_department, phone, email, "
            "qualification, tpad_score, basic_salary, status, COALESCE(assigned_class, '') AS "
            "assigned_class, COALESCE(network_username, '') AS network_username, "
            "COALESCE(teaching_subjects, '') AS teaching_subjects FROM staff ORDER BY staff_no "
            "ASC"));
        once(QStringLiteral("SELECT d.id, d.teacher_id, COALESCE(s.full_name, 'Unassigned') AS teacher_name, "
                            "COALESCE(s.staff_no, '') AS staff_no, d.week_label, d.duty_area, d.duty_days, "
                            "d.occurrence_report, d.status FROM teacher_duties d LEFT JOIN staff s ON s.id = "
                            "d.teacher_id ORDER BY d.id ASC"));
        add(db, QStringLiteral(
                    "SELECT mapped_person_id, device_user_id, MIN(punch_timestamp) AS first_punch FROM "
                    "biometric_punch_logs WHERE mapped_person_type = 'STAFF' AND punch_timestamp >= ? "
                    "AND punch_timestamp < ? GROUP BY mapped_person_id, device_user_id"))
            .bind(1, todayText)
            .bind(2, upperBound(todayText));
        once(QStringLiteral(
            "SELECT t.id, t.grade_level, t.day_of_week, t.slot_label, t.subject, t.teacher_id, "
            "COALESCE(st.full_name, 'Unassigned') AS teacher_name, t.room FROM timetable_entries "
            "t LEFT JOIN staff st ON st.id = t.teacher_id ORDER BY t.grade_level ASC, "
            "t.day_of_week ASC, t.slot_label ASC"));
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

// The summary's samples on one school and day, and its two anchors', taken in turn.
struct Day {
    Samples summary;
    Samples current;
    Samples former;

    Paired againstCurrent() const { return {current, summary}; }
    Paired againstFormer() const { return {former, summary}; }
};

struct School {
    Shape shape;
    QString path;
    Day weekday;
};

// Merges the small blocks freed since the last merge. glibc merges them whenever one of its
// options is set; the fast-block bound is set to the value it has, so nothing else changes.
void mergeFreedBlocks() {
#ifdef __GLIBC__
    mallopt(M_MXFAST, 64 * int(sizeof(size_t)) / 4);
#endif
}

// One sample of each of the three, the one that goes first changing from round to round, so
// that none always inherits the others' leftovers.
void sampleDay(int round, Day &day, RawStatements &current, FormerSummary &former,
               const std::function<int()> &summary, int &anchorFailures, int &lessonsSeen) {
    const std::array<std::function<void()>, 3> work = {
        [&] { day.current.ms.push_back(elapsedMs([&] { anchorFailures += current.run() < 0; })); },
        [&] {
            day.former.ms.push_back(elapsedMs([&] { anchorFailures += former.run(); }));
            mergeFreedBlocks();
        },
        [&] { day.summary.ms.push_back(elapsedMs([&] { lessonsSeen += summary(); })); }};
    for (std::size_t n = 0; n < work.size(); ++n)
        work.at((std::size_t(round) + n) % work.size())();
}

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
    if (!fillSchoolFiles(report, schools, seedSchool)) return 1;

    // The Saturday after: no register marks today, so today's share is taken over every mark
    // ever recorded, as it is each morning before the register is called.
    const QDate saturday = kToday.addDays(6 - kToday.dayOfWeek());
    Day weekend;
    int anchorFailures = 0;
    int lessonsSeen = 0;
    // The summary as its callers read it: today and now from the program's clock.
    const auto summaryOn = [dbm](const QDate &day) {
        return [dbm, day] {
            Clock::pin(QDateTime(day, kNow));
            const DashboardSummary summary = dbm->fetchDashboardSummary();
            // A figure that could not be read stops the bench with its reason: its read is no
            // summary to time.
            if (const QString why = firstUnread({summary.whyUnread(), summary.fees.why()}); !why.isEmpty())
                valueOfFailedRead(why);
            return summary.board.value().lessonsToday;
        };
    };
    const int rounds = intArgument(argc, argv, 1, 9);
    for (int round = 0; round < rounds; ++round) {
        for (int visit = 0; visit < 2; ++visit) {
            School &school = schools.at(std::size_t((round + visit) % 2));
            if (!dbm->openDatabase(school.path)) return 1;
            sqlite3 *handle = sqliteHandle(dbm->database());
            const ReadOnlyConnection formerConnection(school.path, DatabaseManager::kPageCacheKiB);
            // A file just opened starts cold; every side is timed warm. The summary's own reads
            // are recorded as it runs them again on this school and day.
            summaryOn(kToday)();
            RawStatements current(handle, recordedReads(dbm->database(), [&] { summaryOn(kToday)(); }));
            FormerSummary former(formerConnection.handle(), kToday);
            if (!formerConnection.ok() || !current.ok() || !former.ok()) {
                report.note(QStringLiteral("cannot prepare the bare statements"));
                return 1;
            }
            current.run();
            former.run();
            for (int sample = 0; sample < 3; ++sample)
                sampleDay(round + sample, school.weekday, current, former, summaryOn(kToday), anchorFailures,
                          lessonsSeen);
            if (&school != &schools.back()) continue;
            summaryOn(saturday)();
            RawStatements currentWeekend(handle,
                                         recordedReads(dbm->database(), [&] { summaryOn(saturday)(); }));
            FormerSummary formerWeekend(formerConnection.handle(), saturday);
            if (!currentWeekend.ok() || !formerWeekend.ok()) {
                report.note(QStringLiteral("cannot prepare the bare statements"));
                return 1;
            }
            currentWeekend.run();
            formerWeekend.run();
            int weekendLessons = 0;
            for (int sample = 0; sample < 3; ++sample)
                sampleDay(round + sample, weekend, currentWeekend, formerWeekend, summaryOn(saturday),
                          anchorFailures, weekendLessons);
        }
    }
    Clock::unpin();
    dbm->closeDatabase();

    const School &small = schools.front();
    const School &large = schools.back();
    const QString measure = QStringLiteral("fetchDashboardSummary, %1");
    const QString currentName = QStringLiteral("its own reads run bare");
    const QString formerName = QStringLiteral("the former statements run bare");
    const QString weekdayName = large.shape.name + QStringLiteral(", Wednesday");
    const QString weekendName = large.shape.name + QStringLiteral(", Saturday without register marks");
    report.compare(measure.arg(small.shape.name), currentName, small.weekday.againstCurrent(), Goal::none());
    // Paired samples: the machine's pace moves in spells of seconds, stretching both sides of a
    // round alike, twofold and more; a ratio of medians then measures the machine, and a ratio of
    // minimums the luck of which side caught a fast spell (a whole run on a quiet machine once
    // gave 1.15 and 1.40 that way, where the medians gave 1.02 and 1.03).
    report.compare(measure.arg(weekdayName), currentName, large.weekday.againstCurrent(),
                   Goal::ratioAtMost(1.1).onPairs());
    report.compare(measure.arg(weekdayName), formerName, large.weekday.againstFormer(),
                   Goal::ratioAtMost(0.85).onPairs());
    report.compare(measure.arg(weekendName), currentName, weekend.againstCurrent(),
                   Goal::ratioAtMost(1.1).onPairs());
    report.compare(measure.arg(weekendName), formerName, weekend.againstFormer(), Goal::none().onPairs());
    report.compare(measure.arg(weekendName), measure.arg(weekdayName),
                   Paired{large.weekday.summary, weekend.summary}, Goal::ratioAtMost(1.25).onPairs());
    report.compare(measure.arg(weekdayName), measure.arg(small.shape.name),
                   Paired{small.weekday.summary, large.weekday.summary}, Goal::none().onPairs());
    report.compare(measure.arg(weekendName), measure.arg(small.shape.name),
                   Paired{small.weekday.summary, weekend.summary}, Goal::none().onPairs());
    if (anchorFailures > 0 || lessonsSeen == 0) {
        report.note(QStringLiteral("the bare statements failed %1 times; lessons seen %2")
                        .arg(anchorFailures)
                        .arg(lessonsSeen));
        return 1;
    }
    return report.exitCode();
}
