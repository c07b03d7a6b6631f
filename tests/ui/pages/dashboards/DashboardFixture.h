/*
 * Fills a scratch database with fixed school rows and sets the process-wide state that dashboard
 * tests read: the default locale, the clock and the current user. The constructor settles locale
 * and clock before it seeds, and m_ok carries whether all of that worked. Lessons, duties and fees
 * point at staff and students by literal ids 1 and 2, so the rows depend on each other's insertion
 * order. A test then signs somebody in and can alter the rows with further SQL.
 */
#pragma once

// A small school for the dashboard: three active learners and one who left, two teachers (one
// whose name holds another's), their lessons and duties, invoices and payments, a pinned clock on
// a Wednesday and whoever a test signs in.

#include "core/database/AcademicFixture.h"
#include "core/util/Clock.h"
#include "ui/pages/PageTest.h"

#include <QLocale>

namespace quellora::test {

class DashboardFixture : public PageFixture {
public:
    DashboardFixture() {
        // Number and date texts built from the default locale come out the same on every machine,
        // with a decimal point and comma grouping. The destructor does not put the earlier default
        // back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // At this moment the 08:00 - 08:40 lesson is over and the 09:20 - 10:00 one is just
        // ending; invoice FI-1, due 2026-02-01, is past its date while FI-2, due 2026-05-01, is
        // not.
        Clock::pin(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
        // The && keeps the inserts from running when the scratch setup failed.
        m_ok = m_scratch.ok() && seed();
    }
    ~DashboardFixture() { Clock::unpin(); }

    static void signIn(const QString &role, const QString &fullName = QString(),
                       const QString &username = QString()) {
        // userWith takes the username before the full name, the reverse of this method; both are
        // QString, so a swap would still compile.
        DatabaseManager::instance()->setCurrentUser(userWith(role, username, fullName));
    }

    bool run(const QString &sql) const { return exec(db(), sql); }

private:
    bool seed() const {
        // Students and staff go in first because later rows name their ids. Learner 1 is billed
        // 4000 and pays 1500.5, leaving 2499.5. Teacher 1's lessons include "Wednesday",
        // "wednesday" and a blank day.
        const QStringList rows = {
            QStringLiteral(
                "INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
                "pathway, "
                "boarding_status, guardian_name, guardian_phone, guardian_email, status, created_at) VALUES "
                "('ADM-1', 'Amani Otieno', 'Male', '2014-01-01', '', 'Grade 7', 'East', '', 'Day', 'G', "
                "'0700', '', "
                "'Active', '2026-01-01'), ('ADM-2', 'Baraka Njeri', 'Female', '2014-01-01', '', 'Grade 7', "
                "'East', '', "
                "'Day', 'G', '0700', '', 'Active', '2026-01-01'), ('ADM-3', 'Chebet Koech', 'Female', "
                "'2014-01-01', "
                "'', 'Grade 8', 'West', '', 'Boarding', 'G', '0700', '', 'Active', '2026-01-01'), ('ADM-4', "
                "'Duka "
                "Left', 'Male', '2014-01-01', '', 'Grade 8', 'West', '', 'Day', 'G', '0700', '', "
                "'Transferred', "
                "'2026-01-01')"),
            QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                           "email, qualification, "
                           "network_username) VALUES ('STF-001', 'Joanne Wambui', 'T1', 'Teacher', '', '', "
                           "'', 'jwambui'), "
                           "('STF-002', 'Ann', 'T2', 'Teacher', '', '', '', '')"),
            QStringLiteral("INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, subject, "
                           "teacher_id, room) VALUES "
                           "('Grade 7 East', 'Wednesday', '08:00 - 08:40', 'Mathematics', 1, 'Lab 2'), "
                           "('Grade 8 West', 'wednesday', '09:20 - 10:00', 'Science', 1, ''), "
                           "('Grade 7 East', 'Thursday', '08:00 - 08:40', 'Mathematics', 1, 'Lab 2'), "
                           "('Grade 8 West', '', '11:00 - 11:40', 'Clubs', 1, 'Hall'), "
                           "('Grade 8 West', 'Monday', '08:00 - 08:40', 'English', 2, 'Room 4')"),
            QStringLiteral("INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days) VALUES "
                           "(1, 'Week 1', 'Gate Duty', 'Mon-Fri'), (2, 'Week 1', 'Dining Hall', 'Mon-Fri')"),
            QStringLiteral(
                "INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
                "reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES "
                "('INV-1', 1, 'INVOICE', 'Tuition', '', '', 4000, 'Term 1', '2026', '2026-01-10', 'bursar'), "
                "('RCT-1', 1, 'PAYMENT', 'Tuition', 'Cash', '', 1500.5, 'Term 1', '2026', '2026-02-10', "
                "'bursar')"),
            QStringLiteral(
                "INSERT INTO fee_invoices (invoice_no, student_id, admission_no, student_name, grade_level, "
                "stream, "
                "term, academic_year, due_date, created_at) VALUES ('FI-1', 1, 'ADM-1', 'Amani Otieno', "
                "'Grade 7', "
                "'East', 'Term 1', '2026', '2026-02-01', '2026-01-10'), ('FI-2', 2, 'ADM-2', 'Baraka Njeri', "
                "'Grade 7', 'East', 'Term 2', '2026', '2026-05-01', '2026-04-10')"),
        };
        // Stops at the first statement that fails; rows already inserted stay, as no transaction
        // is opened here.
        for (const QString &row : rows)
            if (!run(row)) return false;
        return true;
    }
};

} // namespace quellora::test
