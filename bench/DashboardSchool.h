#pragma once

// The generated schools the dashboard benches read: a five-year school of 2,000 active and 3,000
// former learners (80 staff, 600 lessons, 360,000 marks, nine a learner a term, 1.9 million
// register marks, 120,000 ledger rows, 200,000 terminal punches, 100,000 audit rows) and a
// one-year school of 200, each seeded into the database open at the time. Every school's ledger
// also holds four earlier years of invoices, payments and credit notes for each of its learners.

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

namespace quellora::bench {

// A Wednesday mid-morning in term: the day's register is taken, lessons are over, running and
// to come, and most of the staff have clocked in.
inline const QDate kToday(2026, 3, 4);
inline const QTime kNow(10, 15);

struct Shape {
    QString name;
    int active = 0;
    int former = 0;
    int staff = 0;
    int gradeStreams = 0;
    int duties = 0;
    int marks = 0;
    // School days of register marks and punches, the last of them today.
    int schoolDays = 0;
    int ledger = 0;
    // Learners who also punch in at the gate each day.
    int gatePunchers = 0;
    int audit = 0;
    // Years of ledger before this one, as a school's file holds them (addEarlierLedgerYears).
    int earlierLedgerYears = SchoolSeeder::earlierLedgerYears();
};

// Five years against one: about fifty times the data.
inline const Shape kLarge{
    QStringLiteral("five-year school"), 2000, 3000, 80, 15, 40, 360000, 950, 120000, 50, 100000};
inline const Shape kSmall{QStringLiteral("one-year school"), 200, 0, 10, 3, 5, 7200, 190, 2400, 5, 2000};

inline const QStringList &weekDays() {
    static const QStringList days = {QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                     QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                     QStringLiteral("Friday")};
    return days;
}

// The school days, newest last and today among them, numbered in a temporary table the bulk
// fills below join with.
inline QList<QDate> schoolDays(int count) {
    QList<QDate> days;
    for (QDate day = kToday; days.size() < count; day = day.addDays(-1))
        if (day.dayOfWeek() <= 5) days.prepend(day);
    return days;
}

inline bool run(QSqlQuery &query, const QString &statement) {
    if (query.exec(statement)) return true;
    qWarning("%s: %s", qPrintable(statement.left(80)), qPrintable(query.lastError().text()));
    return false;
}

inline bool seedSchool(const Shape &shape) {
    DatabaseManager *dbm = DatabaseManager::instance();
    QSqlDatabase db = dbm->database();
    SchoolSeeder seeder(db);
    const int learners = shape.active + shape.former;
    for (int id = 1; id <= learners; ++id) {
        Learner learner = schoolLearner(id);
        learner.gender = id % 2 ? QStringLiteral("Female") : QStringLiteral("Male");
        learner.boarding = id % 3 ? QStringLiteral("Day") : QStringLiteral("Boarder");
        if (!seeder.addLearner(learner)) return false;
    }
    QList<int> staff;
    for (int n = 1; n <= shape.staff; ++n) {
        StaffMember member = schoolStaffMember(n);
        member.homeroom = n % 4 ? QStringLiteral("Grade %1 East").arg(1 + n % 9) : QStringLiteral("");
        staff << seeder.addStaff(member);
        if (staff.last() <= 0) return false;
    }
    static const QStringList periods = {QStringLiteral("08:00 - 08:40"), QStringLiteral("08:40 - 09:20"),
                                        QStringLiteral("09:20 - 10:00"), QStringLiteral("10:00 - 10:40"),
                                        QStringLiteral("11:00 - 11:40"), QStringLiteral("11:40 - 12:20"),
                                        QStringLiteral("14:00 - 14:40"), QStringLiteral("14:40 - 15:20")};
    for (int g = 0; g < shape.gradeStreams; ++g)
        for (int d = 0; d < weekDays().size(); ++d)
            for (int p = 0; p < periods.size(); ++p)
                if (!seeder.addLesson(
                        QStringLiteral("Grade %1 %2").arg(1 + g / 3).arg(g % 3), weekDays().at(d),
                        periods.at(p), schoolSubjects().at((g + d + p) % schoolSubjects().size()),
                        staff.at((g * 8 + p + d * 3) % staff.size()), QStringLiteral("Room %1").arg(1 + g)))
                    return false;
    // Marks as a school files them: each learner a mark of every learning area a term, the terms
    // of this year first and then the years before, as far as the school's marks go.
    const int areas = int(schoolSubjects().size());
    for (int m = 0; m < shape.marks; ++m)
        if (!seeder.addMark({.studentId = 1 + m % learners,
                             .subject = schoolSubjects().at((m / learners) % areas),
                             .term = QStringLiteral("Term %1").arg(1 + (m / learners / areas) % 3),
                             .year = QString::number(2026 - (m / learners / areas / 3) % 5),
                             .examType = QStringLiteral("End Term"),
                             .score = double((m * 37) % 101)}))
            return false;
    static const QStringList methods = {QStringLiteral("Cash"), QStringLiteral("Mobile Money"),
                                        QStringLiteral("Bank Transfer"), QStringLiteral("Cheque")};
    const int ledgerDays = shape.schoolDays * 7 / 5;
    for (int r = 0; r < shape.ledger; ++r)
        if (!seeder.addFee({.receiptNo = QStringLiteral("R-%1").arg(r),
                            .studentId = 1 + r % learners,
                            .type = r % 3 == 0    ? QStringLiteral("INVOICE")
                                    : r % 40 == 1 ? QStringLiteral("CREDIT_NOTE")
                                                  : QStringLiteral("PAYMENT"),
                            .amount = double(1000 + r % 7000) + (r % 4) * 0.25,
                            .method = methods.at(r % methods.size()),
                            .date = kToday.addDays(-ledgerDays + qint64(r) * ledgerDays / shape.ledger)
                                        .toString(Qt::ISODate)}))
            return false;
    if (!seeder.addEarlierLedgerYears(learners, shape.earlierLedgerYears)) return false;

    QSqlQuery query(db);
    if (!run(query,
             QStringLiteral("CREATE TEMP TABLE bench_days (n INTEGER PRIMARY KEY, day TEXT NOT NULL)")) ||
        !query.prepare(QStringLiteral("INSERT INTO bench_days (n, day) VALUES (?, ?)")))
        return false;
    const QList<QDate> days = schoolDays(shape.schoolDays);
    for (int n = 0; n < days.size(); ++n) {
        query.addBindValue(n);
        query.addBindValue(days.at(n).toString(Qt::ISODate));
        if (!query.exec()) return false;
    }
    const QString former = QString::number(shape.active);
    const QString today = kToday.toString(Qt::ISODate);
    const bool filled =
        run(query, QStringLiteral("UPDATE students SET status = 'Graduated' WHERE id > %1").arg(former)) &&
        // The levels the marks earn, as the assessment desk grades them.
        run(query,
            QStringLiteral("UPDATE assessments SET rubric_level = CASE WHEN score >= 90 THEN 'EE1' WHEN "
                           "score >= 75 THEN 'EE2' WHEN score >= 58 THEN 'ME1' WHEN score >= 41 THEN "
                           "'ME2' WHEN score >= 31 THEN 'AE1' WHEN score >= 21 THEN 'AE2' WHEN score >= "
                           "11 THEN 'BE1' ELSE 'BE2' END")) &&
        run(query,
            QStringLiteral("INSERT INTO attendance (student_id, att_date, status, remarks) SELECT s.id, "
                           "d.day, CASE (s.id * 7 + d.n) % 20 WHEN 0 THEN 'Absent' WHEN 1 THEN 'Late' "
                           "WHEN 2 THEN 'Excused' WHEN 3 THEN 'Late' ELSE 'Present' END, '' FROM "
                           "bench_days d CROSS JOIN students s WHERE s.id <= %1")
                .arg(former)) &&
        // Nine in ten of the staff clock in each morning and out each afternoon (in the
        // terminal's other stamp form); a few learners punch in at the gate.
        run(query,
            QStringLiteral(
                "INSERT INTO biometric_punch_logs (device_name, device_endpoint, device_user_id, "
                "verify_mode, punch_timestamp, mapped_person_type, mapped_person_id, mapped_code, "
                "mapped_name, match_strategy, confidence_pct, attendance_action, notes) SELECT 'Staff "
                "Room', '10.0.0.20:4370', CAST(900 + st.id AS TEXT), 'FINGERPRINT', d.day || 'T07:' || "
                "printf('%02d', (st.id * 7 + d.n) % 60) || ':00', 'STAFF', st.id, st.staff_no, "
                "st.full_name, 'EXACT_ENROLLMENT', 100, 'CLOCK_IN', '' FROM bench_days d CROSS JOIN "
                "staff st WHERE (st.id + d.n) % 10 <> 0 UNION ALL SELECT 'Staff Room', "
                "'10.0.0.20:4370', CAST(900 + st.id AS TEXT), 'FINGERPRINT', d.day || ' 16:' || "
                "printf('%02d', (st.id * 11 + d.n) % 60) || ':00', 'STAFF', st.id, st.staff_no, "
                "st.full_name, 'EXACT_ENROLLMENT', 100, 'CLOCK_OUT', '' FROM bench_days d CROSS JOIN "
                "staff st WHERE (st.id + d.n) % 10 <> 0 AND d.day < '%1' UNION ALL SELECT 'Main "
                "Gate', '10.0.0.21:4370', CAST(5000 + s.id AS TEXT), 'FINGERPRINT', d.day || 'T06:' "
                "|| printf('%02d', (s.id + d.n) % 60) || ':00', 'STUDENT', s.id, s.admission_no, "
                "s.full_name, 'EXACT_ENROLLMENT', 100, 'MARKED_PRESENT', '' FROM bench_days d CROSS "
                "JOIN students s WHERE s.id <= %2")
                .arg(today)
                .arg(shape.gatePunchers)) &&
        run(query,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO audit_logs (actor, action, details, created_at, prev_hash, "
                           "entry_hash) SELECT 'bursar', 'FINANCE_PAYMENT', 'Recorded payment R-' || i "
                           "|| ' for the term', datetime('%2', '-' || ((%1 - i) * 20) || ' minutes'), "
                           "'', '' FROM n")
                .arg(shape.audit)
                .arg(today + QStringLiteral(" 10:00:00"))) &&
        run(query, QStringLiteral("INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days) "
                                  "SELECT id, 'Week 9', 'Zone ' || id || ' of the compound', 'Mon-Fri' FROM "
                                  "staff WHERE id <= %1")
                       .arg(shape.duties)) &&
        run(query,
            QStringLiteral("INSERT INTO gate_passes (student_id, admission_no, student_name, grade_level, "
                           "stream, pass_type, reason, authorized_by, departure_time, "
                           "expected_return_time, status, created_at) SELECT id, admission_no, "
                           "full_name, grade_level, stream, 'Medical', 'Clinic', 'Deputy', '', '', "
                           "CASE WHEN id % 3 = 0 THEN 'ACTIVE' ELSE 'RETURNED' END, '' FROM students "
                           "WHERE id <= 30")) &&
        run(query, QStringLiteral("INSERT INTO library_books (isbn, title, author, category, total_copies, "
                                  "available_copies) VALUES ('978-9966-00001-1', 'Mathematics Grade 7', "
                                  "'Longhorn', 'Mathematics', 100, 40)")) &&
        run(query,
            QStringLiteral("INSERT INTO book_loans (book_id, student_id, borrow_date, due_date, status) "
                           "SELECT 1, id, '2026-02-20', '2026-03-06', CASE WHEN id % 5 = 0 THEN "
                           "'Returned' ELSE 'Borrowed' END FROM students WHERE id <= 75")) &&
        run(query, QStringLiteral("DROP TABLE bench_days"));
    return filled && seeder.commit();
}

} // namespace quellora::bench
