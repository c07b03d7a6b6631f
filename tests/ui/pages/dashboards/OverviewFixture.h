#pragma once

// An empty school for the two overview pages, on a pinned Wednesday at 10:00, with builders that
// fill it by the dozen: staff, their punches, lessons, duties, learners, ledger rows and marks.

#include "core/database/AcademicFixture.h"
#include "core/util/Clock.h"
#include "support/ContrastCheck.h"
#include "ui/pages/PageTest.h"

#include <QLocale>

#include <functional>

namespace quellora::test {

class OverviewFixture : public PageFixture {
public:
    OverviewFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::pin(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
        DatabaseManager::instance()->setCurrentUser(userWith(QStringLiteral("Principal")));
        m_ok = m_scratch.ok();
    }
    ~OverviewFixture() { Clock::unpin(); }

    bool run(const QString &sql) const { return exec(db(), sql); }

    // Staff STF-001 ... in staff-number order, every one a teacher; the last `inactive` of them
    // have left.
    bool addStaff(int count, int inactive = 0) const {
        return run(numbered(
            count, QStringLiteral(
                       "INSERT INTO staff (staff_no, full_name, tsc_number, role_department, "
                       "phone, email, qualification, status) %1 SELECT 'STF-' || substr('00' || i, -3, 3), "
                       "'Teacher ' || i, 'T' || i, 'Teacher', '', '', '', CASE WHEN i > %2 THEN "
                       "'Inactive' ELSE 'Active' END FROM n")
                       .arg(QStringLiteral("%1"), QString::number(count - inactive))));
    }

    // Clock-ins this morning: `mapped` of them matched to staff ids 1 ..., `unmapped` known only
    // by the terminal's user id.
    bool addPunches(int mapped, int unmapped) const {
        const QString insert = QStringLiteral(
            "INSERT INTO biometric_punch_logs (device_name, device_endpoint, device_user_id, verify_mode, "
            "punch_timestamp, mapped_person_type, mapped_person_id, match_strategy, attendance_action) %1 "
            "SELECT 'Staff Room', '127.0.0.1:4370', '%2' || i, 'FINGERPRINT', '2026-03-04T07:' || "
            "(40 + i % 20) || ':09', 'STAFF', %3, 'EXACT_ENROLLMENT', 'CLOCK_IN' FROM n");
        return (mapped == 0 || run(numbered(mapped, insert.arg(QStringLiteral("%1"), QStringLiteral("9"),
                                                               QStringLiteral("i"))))) &&
               (unmapped == 0 || run(numbered(unmapped, insert.arg(QStringLiteral("%1"), QStringLiteral("U"),
                                                                   QStringLiteral("0")))));
    }

    // Lessons of staff id 1 over the five school days, four grades and six periods a day.
    bool addLessons(int count) const {
        return run(numbered(
            count, QStringLiteral(
                       "INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, "
                       "subject, teacher_id, room) %1 SELECT 'Grade ' || (i % 4), CASE (i / 4) % 5 "
                       "WHEN 0 THEN 'Monday' WHEN 1 THEN 'Tuesday' WHEN 2 THEN 'Wednesday' WHEN 3 "
                       "THEN 'Thursday' ELSE 'Friday' END, substr('0' || (7 + i / 20), -2, 2) || ':00 - ' || "
                       "substr('0' || (7 + i / 20), -2, 2) || ':40', 'Mathematics', 1, 'Room 1' FROM n")));
    }

    // Duties of staff ids 1 ...; teacherIds beyond the staff table name nobody.
    bool addDuty(int teacherId, const QString &area) const {
        QSqlQuery query(db());
        // A duty whose member left without the cascade (an older file) names nobody.
        if (!run(QStringLiteral("PRAGMA foreign_keys = OFF"))) return false;
        query.prepare(
            QStringLiteral("INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days) "
                           "VALUES (?, 'Week 9', ?, 'Mon-Fri')"));
        query.addBindValue(teacherId);
        query.addBindValue(area);
        const bool added = query.exec();
        return run(QStringLiteral("PRAGMA foreign_keys = ON")) && added;
    }

    // One learner with the texts as given, in any status.
    bool addLearnerWith(const QString &gender, const QString &boarding, const QString &upi,
                        const QString &status = QStringLiteral("Active")) const {
        static int admission = 0;
        QSqlQuery query(db());
        query.prepare(QStringLiteral(
            "INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
            "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, status, created_at) "
            "VALUES (?, 'Learner', ?, '2014-01-01', ?, 'Grade 7', 'East', '', ?, 'G', '0700', '', ?, "
            "'2026-01-01')"));
        query.addBindValue(QStringLiteral("ADM-%1").arg(++admission));
        // A null text would be bound as NULL, which the register's columns refuse.
        for (const QString &text : {gender, upi, boarding})
            query.addBindValue(text.isNull() ? QStringLiteral("") : text);
        query.addBindValue(status);
        return query.exec();
    }

    // `count` learners, the first `registered` of them with a national number.
    bool addLearners(int count, int registered) const {
        return run(numbered(
            count,
            QStringLiteral("INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, "
                           "grade_level, stream, pathway, boarding_status, guardian_name, "
                           "guardian_phone, guardian_email, status, created_at) %1 SELECT 'GEN-' || i, "
                           "'Learner ' || i, CASE WHEN i % 2 THEN 'Male' ELSE 'Female' END, "
                           "'2014-01-01', CASE WHEN i <= %2 THEN 'UPI' || i ELSE '' END, 'Grade 7', "
                           "'East', '', 'Day', 'G', '0700', '', 'Active', '2026-01-01' FROM n")
                .arg(QStringLiteral("%1"), QString::number(registered))));
    }

    bool addLedger(const QString &type, double amount) const { return addFee(1, type, amount); }

    // Marks of one subject whose mean is `mean`, each a sitting (exam type) of its own: of a
    // sitting only the newest mark counts.
    bool addMarks(const QString &subject, double mean) const {
        QSqlQuery query(db());
        query.prepare(QStringLiteral(
            "INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
            "score, rubric_level, points, competency_summary, teacher_remarks, assessed_at) VALUES ((SELECT "
            "MIN(id) FROM students), 'kenyan_cbc', ?, 'Term 1', '2026', 'End Term ' || (SELECT COUNT(*) + 1 "
            "FROM assessments), ?, 'ME1', 6, '', '', '2026-03-01')"));
        query.addBindValue(subject);
        query.addBindValue(mean);
        return query.exec();
    }

private:
    // The statement with %1 standing for a numbers table n(i) of 1 ... count.
    static QString numbered(int count, const QString &statement) {
        return statement.arg(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)")
                .arg(count));
    }
};

// The page on a laptop's screen in each theme, read again after the switch, kept as a picture
// ("<name>-light", "<name>-dark") and measured for text that does not read: the faults, one line
// each, empty when every text reads.
inline QString faultsInBothThemes(QWidget *page, const std::function<void()> &refresh, const QString &name) {
    page->resize(pageSizeOn(QSize(1366, 768)));
    page->show();
    if (!QTest::qWaitForWindowExposed(page)) return QStringLiteral("the page was never shown");
    QStringList found;
    for (const bool dark : {false, true}) {
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        refresh();
        QApplication::processEvents();
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        if (!keepPicture(page->grab().toImage(), name + QLatin1Char('-') + theme))
            found << theme + QStringLiteral(": the picture could not be kept");
        const QList<ContrastFault> faults = contrastFaults(page);
        if (!faults.isEmpty()) found << theme + QStringLiteral(": ") + describe(faults);
    }
    applyLightTheme(qApp);
    return found.join(QLatin1Char('\n'));
}

} // namespace quellora::test
