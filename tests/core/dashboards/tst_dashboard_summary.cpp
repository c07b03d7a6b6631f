#include "core/dashboards/DashboardSummary.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Wednesday 4 March 2026, 10:15.
const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 15, 0), Qt::LocalTime);

bool run(const QStringList &statements) {
    for (const QString &statement : statements)
        if (!exec(DatabaseManager::instance()->database(), statement)) return false;
    return true;
}

QString learner(int n, const QString &status = u"Active"_s) {
    return u"INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
           u"pathway, "
           "boarding_status, guardian_name, guardian_phone, guardian_email, status, created_at) VALUES "
           "('L%1', "
           "'Learner %1', 'Female', '', '', 'Grade 6', 'Green', '', 'Day', '', '', '', '%2', '')"_s.arg(n)
               .arg(status);
}

QString fee(int n, const QString &type, int amount) {
    return u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
           "reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES ('R%1', 1, '%2', "
           "'Fees', "
           "'Cash', '', %3, 'Term 1', '2026', '2026-03-01', 'Bursar')"_s.arg(n)
               .arg(type)
               .arg(amount);
}

QString mark(int student, const QString &date, const QString &status) {
    return u"INSERT INTO attendance (student_id, att_date, status, remarks) VALUES (%1, '%2', '%3', '')"_s
        .arg(student)
        .arg(date, status);
}

QString punch(const QString &user, int staffId, const QString &time, const QString &type = u"STAFF"_s) {
    return u"INSERT INTO biometric_punch_logs (device_name, device_endpoint, device_user_id, verify_mode, "
           "punch_timestamp, mapped_person_type, mapped_person_id, match_strategy, attendance_action) VALUES "
           "('T', '10.0.0.9:4370', '%1', 'FP', '%2', '%3', %4, 'id', 'IN')"_s.arg(user, time, type)
               .arg(staffId);
}

QString lesson(const QString &day, const QString &slot) {
    return u"INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, subject, teacher_id, room) "
           "VALUES ('Grade 6', '%1', '%2', 'Mathematics', 1, 'R1')"_s.arg(day, slot);
}

} // namespace

class DashboardSummaryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        Clock::pin(kNow);
    }
    void cleanupTestCase() { Clock::unpin(); }

    void emptySchool() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const DashboardSummary summary = DatabaseManager::instance()->fetchDashboardSummary();
        QCOMPARE(summary.activeStudents, 0);
        QCOMPARE(summary.feesBilled, Money());
        QCOMPARE(summary.todayAttendancePct, 0.0);
        QCOMPARE(summary.lessonsCompletedToday, 0);
        QCOMPARE(summary.dutyNote, u"No duty roster assigned yet"_s);
    }

    void figures() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(run(
            {learner(1), learner(2), learner(3, u"Transferred"_s),
             u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
             "qualification) VALUES ('S1', 'Aisha Noor', '', '', '', '', ''), ('S2', 'Ben Otieno', '', '', "
             "'', '', '')"_s,
             // Credit notes beyond the invoices leave nothing billed, never less.
             fee(1, u"INVOICE"_s, 1000), fee(2, u"CREDIT_NOTE"_s, 1500), fee(3, u"PAYMENT"_s, 400),
             fee(4, u"PAYMENT"_s, 250),
             // Earlier days only: the share is over every mark recorded.
             mark(1, u"2026-03-02"_s, u"Present"_s), mark(2, u"2026-03-02"_s, u"Late"_s),
             mark(1, u"2026-03-03"_s, u"Absent"_s), mark(2, u"2026-03-03"_s, u"present"_s),
             // One member twice, one known only by the terminal's number, one of another day,
             // one learner.
             punch(u"7"_s, 1, u"2026-03-04T07:01:00"_s), punch(u"7"_s, 1, u"2026-03-04 12:30:00"_s),
             punch(u"31"_s, 0, u"2026-03-04 07:40:00"_s), punch(u"8"_s, 2, u"2026-03-03T07:00:00"_s),
             punch(u"1001"_s, 5, u"2026-03-04T07:10:00"_s, u"STUDENT"_s),
             // Wednesday at 10:15: two periods over, one running, one to come, one on Tuesday.
             lesson(u"Wednesday"_s, u"08:00 - 08:40"_s), lesson(u"wednesday"_s, u"08:40 - 09:20"_s),
             lesson(u"Wednesday"_s, u"10:00 - 10:40"_s), lesson(u"Wednesday"_s, u"11:00 - 11:40"_s),
             lesson(u"Tuesday"_s, u"08:00 - 08:40"_s), lesson(u"Wednesday"_s, u"Games"_s),
             u"INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days) VALUES (2, 'W', "
             "'Gate', 'Mon'), (1, 'W', 'Dining', 'Tue')"_s,
             u"INSERT INTO gate_passes (student_id, admission_no, student_name, grade_level, stream, "
             "pass_type, reason, authorized_by, departure_time, expected_return_time, status, created_at) "
             "VALUES (1, 'L1', 'Learner 1', 'Grade 6', 'Green', 'Medical', 'Clinic', 'Head', '', '', "
             "'ACTIVE', ''), (2, 'L2', 'Learner 2', 'Grade 6', 'Green', 'Medical', 'Clinic', 'Head', '', "
             "'', 'RETURNED', '')"_s}));
        DashboardSummary summary = DatabaseManager::instance()->fetchDashboardSummary();
        QCOMPARE(summary.activeStudents, 2);
        QCOMPARE(summary.activeStaff, 2);
        QCOMPARE(summary.feesBilled, Money());
        QCOMPARE(summary.feesCollected, Money::fromCents(65000));
        QCOMPARE(summary.todayAttendancePct, 50.0);
        QCOMPARE(summary.staffClockedInToday, 2);
        QCOMPARE(summary.lessonsCompletedToday, 2);
        QCOMPARE(summary.activeGatePasses, 1);
        QCOMPARE(summary.dutyNote, u"Ben Otieno (Gate) \u2022 Aisha Noor (Dining)"_s);

        // Once today has marks, only today's count.
        QVERIFY(run({mark(1, u"2026-03-04"_s, u"Present"_s)}));
        summary = DatabaseManager::instance()->fetchDashboardSummary();
        QCOMPARE(summary.todayAttendancePct, 100.0);
    }
};

QTEST_GUILESS_MAIN(DashboardSummaryTest)
#include "tst_dashboard_summary.moc"
