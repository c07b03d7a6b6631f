// What ffffadee (the program before a mark kept its sitting's key and whether a newer mark of the
// sitting replaced it) ran for each read bench_mark_sittings times, recorded from that program
// on the bench's school (20,000 learners, two terms of nine marks each, one learner in fifty with
// a sitting filed twice), values written in: the work those reads are held to. Kept as text, so
// the anchor stays what that program did however today's readers change.
//
// A step's statements ran one after another; a step whose statements hold "%ids" ran whole for
// each 400 of the learners the read was given, in their order, with their ids written in.
#pragma once

#include "bench/RawSqlite.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace quellora::bench::former {

using FormerSteps = QList<QStringList>;

// A copy of today's school made into the file ffffadee kept: its indexes of marks, and none of
// the triggers that settle a sitting (the rows keep today's two columns of a sitting, so they are
// a little wider than that program's and its anchors err, if anywhere, on the slow side).
inline bool copyAsFormerlyKept(const QString &from, const QString &to) {
    // QFile::copy does not overwrite, so a file already at to makes this false before anything is
    // changed. It copies the one named file only: commits still waiting in a write-ahead log
    // beside from are not carried over, so the school must be fully written into its main file
    // first.
    if (!QFile::copy(from, to)) return false;
    // Starts null so that the sqlite3_close below, which does nothing on a null handle, holds even
    // when the open hands back no connection.
    sqlite3 *db = nullptr;
    // SQLite takes the path as UTF-8. The bytes stay in a named variable because the pointer given
    // to sqlite3_open_v2 must outlive the call.
    const QByteArray file = to.toUtf8();
    // READWRITE without CREATE makes a missing copy an error instead of a new empty database. The
    // triggers are dropped without IF EXISTS, so a school lacking one of them is an SQL error,
    // while the dropped indexes may be absent. Which indexes exist decides the plans SQLite picks,
    // so the recorded statements need exactly these to do their former work. No transaction wraps
    // the changes: after a false result the file at to may be partly converted and is not to be
    // read. WAL mode is stored in the file and holds for later connections.
    const bool ok =
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        rawExec(
            db,
            "DROP TRIGGER assessments_sitting_added; DROP TRIGGER assessments_sitting_keyed; DROP TRIGGER "
            "assessments_sitting_moved; DROP TRIGGER assessments_sitting_left; DROP TRIGGER "
            "assessments_sitting_retyped; DROP INDEX IF EXISTS idx_assessments_year_counted; DROP INDEX IF "
            "EXISTS idx_assessments_sitting_key; DROP INDEX IF EXISTS idx_assessments_superseded; DROP INDEX "
            "IF EXISTS idx_assessments_unkeyed; DROP INDEX IF EXISTS idx_assessments_student_counted; DROP "
            "INDEX IF EXISTS idx_assessments_term_marks; CREATE INDEX IF NOT EXISTS idx_assessments_student "
            "ON assessments (student_id, term); CREATE INDEX idx_assessments_student_score ON assessments "
            "(student_id, score); CREATE INDEX idx_assessments_year_subject ON assessments (academic_year "
            "COLLATE NOCASE, subject, curriculum_id, score); CREATE INDEX idx_assessments_student_year ON "
            "assessments (student_id, academic_year, term); PRAGMA journal_mode = WAL");
    // Reached whether the statements ran or not, because a failed open normally still returns a
    // handle that has to be closed. When this is the last connection to the copy, closing it also
    // folds the write-ahead log back into the main file.
    sqlite3_close(db);
    return ok;
}

// fetchDashboardSummary, as the principal.
inline const FormerSteps &summary() {
    // Each statement is a step of its own, in the order it ran. The register of 2026-12-18 is
    // counted twice, once as the day itself and once as the Friday of the week 14 to 18 December;
    // dropping the repeat would make the anchor do less than was recorded. The recursive levels
    // query starts at the lowest rubric_level and hops to the next higher one, say AE1, AE2, BE1,
    // until MIN finds nothing and yields null, which the last WHERE removes. An assessments table
    // without marks therefore gives no rows.
    static const FormerSteps steps = {
        {QStringLiteral("SELECT COUNT(*) AS learners FROM students WHERE status = 'Active'")},
        {QStringLiteral(
            "SELECT grade_level, COUNT(*) AS learners FROM students WHERE status = 'Active' GROUP BY "
            "grade_level ORDER BY grade_level")},
        {QStringLiteral(
            "SELECT gender, boarding_status, COUNT(*) AS learners FROM students WHERE status = 'Active' "
            "GROUP BY gender, boarding_status")},
        {QStringLiteral("SELECT COUNT(*) AS n FROM staff WHERE status = 'Active'")},
        {QStringLiteral(
            "SELECT tx_type, SUM(amount) AS total FROM fee_transactions WHERE tx_type IN ('INVOICE', "
            "'CREDIT_NOTE') GROUP BY tx_type")},
        {QStringLiteral(
            "SELECT payment_method, SUM(amount) AS total FROM fee_transactions WHERE tx_type = 'PAYMENT' "
            "GROUP BY payment_method ORDER BY SUM(amount) DESC")},
        {QStringLiteral(
            "SELECT substr(tx_date, 1, 7) AS ym, COALESCE(SUM(amount), 0.0) AS total FROM fee_transactions "
            "WHERE tx_type = 'PAYMENT' GROUP BY ym ORDER BY ym DESC LIMIT 6")},
        {QStringLiteral("SELECT COUNT(*) AS n FROM book_loans WHERE status = 'Borrowed'")},
        {QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance WHERE att_date = '2026-12-18' "
                        "GROUP BY status")},
        {QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance WHERE att_date = '2026-12-14' "
                        "GROUP BY status")},
        {QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance WHERE att_date = '2026-12-15' "
                        "GROUP BY status")},
        {QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance WHERE att_date = '2026-12-16' "
                        "GROUP BY status")},
        {QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance WHERE att_date = '2026-12-17' "
                        "GROUP BY status")},
        {QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance WHERE att_date = '2026-12-18' "
                        "GROUP BY status")},
        {QStringLiteral(
            "WITH RECURSIVE levels(level) AS (SELECT MIN(rubric_level) FROM assessments UNION ALL SELECT "
            "(SELECT MIN(rubric_level) FROM assessments WHERE rubric_level > level) FROM levels WHERE level "
            "IS NOT NULL) SELECT level AS rubric_level, (SELECT COUNT(*) FROM assessments WHERE rubric_level "
            "= level) AS marks FROM levels WHERE level IS NOT NULL")},
        {QStringLiteral("SELECT value FROM school_settings WHERE key = 'academic_year'")},
        {QStringLiteral(
            "SELECT subject, AVG(score) AS mean_score, COUNT(*) AS marks, MAX(curriculum_id) AS "
            "curriculum_id FROM assessments WHERE academic_year = '2026' COLLATE NOCASE GROUP BY subject "
            "ORDER BY AVG(score) DESC")},
        {QStringLiteral(
            "SELECT created_at, actor, action, details FROM audit_logs ORDER BY id DESC LIMIT 15")},
        {QStringLiteral("SELECT COUNT(*) AS n FROM gate_passes WHERE status = 'ACTIVE'")},
        {QStringLiteral(
            "SELECT id, staff_no, full_name, tsc_number, role_department, phone, email, qualification, "
            "tpad_score, basic_salary, status, COALESCE(assigned_class, '') AS assigned_class, "
            "COALESCE(network_username, '') AS network_username, COALESCE(teaching_subjects, '') AS "
            "teaching_subjects FROM staff ORDER BY staff_no ASC")},
        {QStringLiteral(
            "SELECT d.id, d.teacher_id, COALESCE(s.full_name, 'Unassigned') AS teacher_name, "
            "COALESCE(s.staff_no, '') AS staff_no, d.week_label, d.duty_area, d.duty_days, "
            "d.occurrence_report, d.status FROM teacher_duties d LEFT JOIN staff s ON s.id = d.teacher_id "
            "ORDER BY d.id ASC")},
        {QStringLiteral(
            "SELECT t.id, t.grade_level, t.day_of_week, t.slot_label, t.subject, t.teacher_id, "
            "COALESCE(st.full_name, 'Unassigned') AS teacher_name, t.room FROM timetable_entries t LEFT JOIN "
            "staff st ON st.id = t.teacher_id ORDER BY t.grade_level ASC, t.day_of_week ASC, t.slot_label "
            "ASC")},
        {QStringLiteral(
            "SELECT mapped_person_id, device_user_id, MIN(punch_timestamp) AS first_punch FROM "
            "biometric_punch_logs WHERE mapped_person_type = 'STAFF' AND punch_timestamp >= '2026-12-18' AND "
            "punch_timestamp < '2026-12-19' GROUP BY mapped_person_id, device_user_id")},
        {QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM attendance WHERE status IS NOT 'Present' AND status IS NOT 'Late') "
            "AS missed, (SELECT COUNT(*) FROM attendance) AS marks")},
    };
    // The subject means compare academic_year under NOCASE, the collation
    // idx_assessments_year_subject is built with in copyAsFormerlyKept; that index also holds
    // subject, curriculum_id and score, so it can answer the query without the table's rows.
    // Changing either collation alone would lose that. Punches are bounded as text, from
    // '2026-12-18' up to but not including '2026-12-19', which takes in stamps written with a T or
    // with a space after the date. IS NOT counts an attendance row with a null status as missed,
    // where <> would skip it.
    return steps;
}

// buildStatusJson before its summary: the school's names.
inline const FormerSteps &feedBefore() {
    static const FormerSteps steps = {
        {QStringLiteral("SELECT value FROM school_settings WHERE key = 'school_name'")},
        {QStringLiteral("SELECT value FROM school_settings WHERE key = 'campus_name'")},
    };
    return steps;
}

// buildStatusJson after its summary: passes, teachers, duties, learners, devices.
inline const FormerSteps &feedAfter() {
    // The staff list here repeats one the summary has already read, and the duties are read twice
    // here after once in the summary. The repeats are part of the recorded work and have to stay.
    // The timetable is narrowed to Friday, the weekday of the summary's 2026-12-18, so the two
    // dates must move together.
    static const FormerSteps steps = {
        {QStringLiteral(
            "SELECT id, student_id, admission_no, student_name, grade_level, stream, pass_type, reason, "
            "authorized_by, accompanied_by, departure_time, expected_return_time, actual_return_time, "
            "status, guardian_phone, sms_sent, created_at FROM gate_passes ORDER BY id DESC")},
        {QStringLiteral(
            "SELECT id, staff_no, full_name, tsc_number, role_department, phone, email, qualification, "
            "tpad_score, basic_salary, status, COALESCE(assigned_class, '') AS assigned_class, "
            "COALESCE(network_username, '') AS network_username, COALESCE(teaching_subjects, '') AS "
            "teaching_subjects FROM staff ORDER BY staff_no ASC")},
        {QStringLiteral(
            "SELECT d.id, d.teacher_id, COALESCE(s.full_name, 'Unassigned') AS teacher_name, "
            "COALESCE(s.staff_no, '') AS staff_no, d.week_label, d.duty_area, d.duty_days, "
            "d.occurrence_report, d.status FROM teacher_duties d LEFT JOIN staff s ON s.id = d.teacher_id "
            "ORDER BY d.id ASC")},
        {QStringLiteral(
            "SELECT t.id, t.grade_level, t.day_of_week, t.slot_label, t.subject, t.teacher_id, "
            "COALESCE(st.full_name, 'Unassigned') AS teacher_name, t.room FROM timetable_entries t LEFT JOIN "
            "staff st ON st.id = t.teacher_id WHERE t.day_of_week = 'Friday' ORDER BY t.teacher_id ASC, "
            "t.slot_label ASC, t.id ASC")},
        {QStringLiteral(
            "SELECT d.id, d.teacher_id, COALESCE(s.full_name, 'Unassigned') AS teacher_name, "
            "COALESCE(s.staff_no, '') AS staff_no, d.week_label, d.duty_area, d.duty_days, "
            "d.occurrence_report, d.status FROM teacher_duties d LEFT JOIN staff s ON s.id = d.teacher_id "
            "ORDER BY d.id ASC")},
        {QStringLiteral(
            "SELECT id, admission_no, full_name, grade_level, stream, status FROM students ORDER BY "
            "admission_no ASC")},
        {QStringLiteral(
            "SELECT id, device_uid, name, category, transport, endpoint, vendor_product_id, role_assignment, "
            "is_default, status, last_seen FROM hardware_devices ORDER BY is_default DESC, category ASC, "
            "name ASC")},
    };
    return steps;
}

// The learners' register as ffffadee's learner store read it, to its WHERE.
inline QString formerRegister() {
    // The text stops at WHERE with no space after it, so whatever is appended must begin with one.
    // The balance is summed in cents, invoices added and every other type subtracted: an invoice
    // of 20000 with payments of 12000 and 5001.25 gives 2000000 - 1200000 - 500125 = 299875. TOTAL
    // gives 0 for a learner without ledger rows, where SUM would give null. If any amount in the
    // whole ledger passes 1e13 either way, each row is first clamped to 1e15 cents, for every
    // learner read.
    return QStringLiteral(
        "SELECT s.id, s.admission_no, s.full_name, s.gender, s.dob, s.nemis_upi, s.grade_level, s.stream, "
        "s.pathway, s.boarding_status, s.guardian_name, s.guardian_phone, s.guardian_email, s.status, CASE "
        "WHEN (SELECT EXISTS (SELECT 1 FROM fee_transactions WHERE amount > 1e13 OR amount < -1e13)) THEN "
        "(SELECT TOTAL(MIN(MAX(ROUND((CASE WHEN f.tx_type = 'INVOICE' THEN f.amount ELSE -f.amount END) * "
        "100), -1e15), 1e15)) FROM fee_transactions f WHERE f.student_id = s.id) ELSE (SELECT "
        "TOTAL(ROUND((CASE WHEN f.tx_type = 'INVOICE' THEN f.amount ELSE -f.amount END) * 100)) FROM "
        "fee_transactions f WHERE f.student_id = s.id) END AS balance_cents, COALESCE(s.enrollment_type, "
        "'NEW_ADMISSION') AS enrollment_type, COALESCE(s.previous_school, '') AS previous_school, "
        "COALESCE(s.transfer_letter_no, '') AS transfer_letter_no, COALESCE(s.curriculum, 'Kenyan CBC "
        "(2-6-3-3-3)') AS curriculum, COALESCE(s.medical_conditions, '') AS medical_conditions, "
        "COALESCE(s.emergency_phone, '') AS emergency_phone, COALESCE(s.fee_locked, 0) AS fee_locked, "
        "COALESCE(NULLIF(s.curriculum_id, ''), 'kenyan_cbc') AS curriculum_id, COALESCE(s.transfer_notes, "
        "'') AS transfer_notes, COALESCE(s.blood_group, '') AS blood_group, COALESCE(s.allergies_notes, '') "
        "AS allergies_notes, COALESCE(s.admission_date, '') AS admission_date, COALESCE(s.birth_cert_no, '') "
        "AS birth_cert_no, COALESCE(s.knec_assessment_no, '') AS knec_assessment_no FROM students s WHERE");
}

// buildClassResults of Grade 5 (2,222 learners), Term 2 of 2026, every exam type.
inline const FormerSteps &broadsheet() {
    // The first register read takes the active learners now in Grade 5; the second takes those
    // whose class history puts them there in 2026, whatever their status or class today. The
    // history and the marks are separate "%ids" steps, so all chunks of the one run before the
    // subjects are read and all chunks of the other after. For 2,222 learners each makes six
    // statements, five of 400 ids and one of 222, and with the nine plain steps that is 21.
    static const FormerSteps steps = {
        {QStringLiteral("SELECT value FROM school_settings WHERE key = 'fee_lock_enabled'")},
        {QStringLiteral("SELECT value FROM school_settings WHERE key = 'fee_lock_threshold'")},
        {formerRegister() +
         QStringLiteral(
             " 1=1 AND s.grade_level = 'Grade 5' AND s.status = 'Active' ORDER BY s.admission_no ASC")},
        {QStringLiteral("SELECT COUNT(*) AS n FROM students")},
        {QStringLiteral("SELECT value FROM school_settings WHERE key = 'fee_lock_enabled'")},
        {QStringLiteral("SELECT value FROM school_settings WHERE key = 'fee_lock_threshold'")},
        {formerRegister() +
         QStringLiteral(" s.id IN (SELECT h.student_id FROM learner_class_history h WHERE h.academic_year = "
                        "'2026' AND h.grade_level = 'Grade 5') ORDER BY s.admission_no ASC")},
        {QStringLiteral("SELECT value FROM school_settings WHERE key = 'academic_year'")},
        {QStringLiteral(
            "SELECT student_id, academic_year, term, grade_level, stream FROM learner_class_history WHERE "
            "student_id IN (%ids)")},
        {QStringLiteral(
            "SELECT id, COALESCE(NULLIF(curriculum_id, ''), 'kenyan_cbc') AS curriculum_id, code, name, "
            "department, category, applicable_grades, weekly_lessons, status, sort_order FROM "
            "school_subjects WHERE 1=1 AND COALESCE(NULLIF(curriculum_id, ''), 'kenyan_cbc') = 'kenyan_cbc' "
            "ORDER BY sort_order ASC, name ASC")},
        {QStringLiteral(
            "SELECT a.student_id, a.subject, a.exam_type, a.score, a.rubric_level, "
            "COALESCE(NULLIF(a.points_real, 0.0), CAST(a.points AS REAL)) AS points_real FROM assessments a "
            "WHERE a.term = 'Term 2' AND a.academic_year = '2026' AND a.student_id IN (%ids) ORDER BY a.id "
            "ASC")},
    };
    // In the marks, points_real falls back to the points column when it is null or zero. ORDER BY
    // a.id sorts within one chunk only, so the marks of the whole class do not come out in id
    // order.
    return steps;
}

// classMeanScore of Grade 5, Term 2.
inline const FormerSteps &classMean() {
    // Returns one row for each mark, not an average, so the cost includes stepping through the
    // class's marks. Only the term is named: Term 2 marks of any year are read.
    static const FormerSteps steps = {
        {QStringLiteral(
            "SELECT a.score, s.stream FROM assessments a JOIN students s ON s.id = a.student_id WHERE "
            "s.status = 'Active' AND s.grade_level = 'Grade 5' AND a.term = 'Term 2'")},
    };
    return steps;
}

// fetchTermAssessments of 2,000 learners, Term 2 of 2026.
inline const FormerSteps &reportCards() {
    // Both statements sit in one step, so they alternate by chunk: learners 1 to 400, their marks,
    // then the next 400. For 2,000 learners that is five pairs, ten statements. As two steps, all
    // five learner reads would run before the first marks.
    static const FormerSteps steps = {
        {QStringLiteral(
             "SELECT s.id, s.full_name, s.admission_no, s.grade_level, COALESCE(s.curriculum_id, '') AS "
             "learner_curriculum_id FROM students s WHERE s.id IN (%ids)"),
         QStringLiteral(
             "SELECT a.id, a.student_id, a.subject, a.term, a.academic_year, a.exam_type, a.score, "
             "a.rubric_level, a.points, a.competency_summary, a.teacher_remarks, a.assessed_at, "
             "a.curriculum_id, COALESCE(NULLIF(a.points_real, 0.0), CAST(a.points AS REAL)) AS points_real "
             "FROM assessments a JOIN students s ON s.id = a.student_id WHERE 1=1 AND a.term = 'Term 2' AND "
             "a.academic_year = '2026' AND a.student_id IN (%ids) ORDER BY a.student_id ASC, a.subject ASC, "
             "a.id ASC")},
    };
    return steps;
}

// fetchMarkTotals of Grade 5.
inline const FormerSteps &markTotals() {
    // No term, year or status is named, so the sum runs over each learner's marks of all terms,
    // and both marks of a sitting filed twice count. The inner join leaves out a learner who has
    // no marks.
    static const FormerSteps steps = {
        {QStringLiteral(
            "SELECT a.student_id, SUM(a.score) AS total, COUNT(*) AS marks FROM assessments a JOIN students "
            "s ON s.id = a.student_id WHERE 1=1 AND s.grade_level = 'Grade 5' GROUP BY a.student_id")},
    };
    return steps;
}

// The status feed: the school's names, the dashboard summary, then the feed's own lists.
inline FormerSteps statusFeed() {
    // Joined into a new list in the order the feed ran them, 2 + 24 + 7 = 33 single-statement
    // steps. None holds "%ids", so statementsFor needs no learners for it.
    return feedBefore() + summary() + feedAfter();
}

// The statements of steps, the chunked ones written for these learners.
inline QStringList statementsFor(const FormerSteps &steps, const QList<int> &learners = {}) {
    // The chunk size is part of the recorded work: another value would change how many statements
    // run and how long each id list is.
    constexpr qsizetype kChunk = 400;
    QStringList statements;
    for (const QStringList &step : steps) {
        // The first statement decides for the whole step. A step must therefore not be empty, and
        // one with "%ids" in a later statement must have it in the first too, or the placeholder
        // would go out unreplaced.
        if (!step.first().contains(QStringLiteral("%ids"))) {
            statements += step;
            continue;
        }
        // With no learners this loop never runs and the step adds nothing, which avoids an empty
        // IN list but also means a chunked read needs its learners passed in.
        for (qsizetype start = 0; start < learners.size(); start += kChunk) {
            QStringList ids;
            // mid stops at the end of the list, so the last chunk is just shorter: of 2,222
            // learners, the one starting at 2000 has 222. The caller's order is kept within and
            // across chunks.
            for (const int id : learners.mid(start, kChunk))
                ids << QString::number(id);
            // Every statement of the step is written for this chunk before the next chunk starts,
            // which keeps the pairs of reportCards together. replace edits in place, so it works
            // on a copy; the step belongs to a shared constant list used again on later calls.
            for (const QString &statement : step)
                statements << QString(statement).replace(QStringLiteral("%ids"),
                                                         ids.join(QStringLiteral(", ")));
        }
    }
    return statements;
}

} // namespace quellora::bench::former
