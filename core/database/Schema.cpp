#include "core/database/Schema.h"

#include "core/backup/LongWork.h"

#include "core/accounts/AccountCarryOver.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/util/References.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace quellora {

namespace {

// The base statements, in the order every open runs them. Each one is idempotent,
// so an existing file is left as it is; older files are completed by the migrations.
const QStringList &baseStatements() {
    static const QStringList statements = {
        // 1
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS school_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
        // 2
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE "
            "NOT NULL, full_name TEXT NOT NULL, role TEXT NOT NULL, password_salt TEXT NOT NULL, "
            "password_hash TEXT NOT NULL, active INTEGER NOT NULL DEFAULT 1, failed_attempts INTEGER NOT "
            "NULL DEFAULT 0, locked_until TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL)"),
        // 3
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS students (id INTEGER PRIMARY KEY AUTOINCREMENT, admission_no TEXT "
            "UNIQUE NOT NULL, full_name TEXT NOT NULL, gender TEXT NOT NULL, dob TEXT NOT NULL, nemis_upi "
            "TEXT NOT NULL, grade_level TEXT NOT NULL, stream TEXT NOT NULL, pathway TEXT NOT NULL, "
            "boarding_status TEXT NOT NULL, guardian_name TEXT NOT NULL, guardian_phone TEXT NOT NULL, "
            "guardian_email TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'Active', created_at TEXT NOT NULL, "
            "curriculum_id TEXT NOT NULL DEFAULT 'kenyan_cbc', transfer_notes TEXT NOT NULL DEFAULT '', "
            "blood_group TEXT NOT NULL DEFAULT '', allergies_notes TEXT NOT NULL DEFAULT '', admission_date "
            "TEXT NOT NULL DEFAULT '', birth_cert_no TEXT NOT NULL DEFAULT '', knec_assessment_no TEXT NOT "
            "NULL DEFAULT '')"),
        // 4
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_students_grade ON students (grade_level, status)"),
        // 5
        QStringLiteral("CREATE TABLE IF NOT EXISTS fee_structures (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "grade_level TEXT NOT NULL, term TEXT NOT NULL, academic_year TEXT NOT NULL, votehead "
                       "TEXT NOT NULL, amount REAL NOT NULL DEFAULT 0.0)"),
        // 6
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS fee_transactions (id INTEGER PRIMARY KEY AUTOINCREMENT, receipt_no "
            "TEXT UNIQUE NOT NULL, student_id INTEGER NOT NULL, tx_type TEXT NOT NULL, votehead TEXT NOT "
            "NULL, payment_method TEXT NOT NULL, reference_code TEXT NOT NULL, amount REAL NOT NULL DEFAULT "
            "0.0, term TEXT NOT NULL, academic_year TEXT NOT NULL, tx_date TEXT NOT NULL, recorded_by TEXT "
            "NOT NULL, FOREIGN KEY(student_id) REFERENCES students(id) ON DELETE CASCADE)"),
        // 7
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_fee_tx_student ON fee_transactions (student_id, tx_type)"),
        // 8
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS assessments (id INTEGER PRIMARY KEY AUTOINCREMENT, student_id "
            "INTEGER NOT NULL, curriculum_id TEXT NOT NULL DEFAULT '', subject TEXT NOT NULL, term TEXT NOT "
            "NULL, academic_year TEXT NOT NULL, exam_type TEXT NOT NULL, score REAL NOT NULL, rubric_level "
            "TEXT NOT NULL, points INTEGER NOT NULL, points_real REAL NOT NULL DEFAULT 0.0, "
            "competency_summary TEXT NOT NULL, teacher_remarks TEXT NOT NULL, assessed_at TEXT NOT NULL, "
            "FOREIGN KEY(student_id) REFERENCES students(id) ON DELETE CASCADE)"),
        // 9 (a learner's marks are reached through the sitting's index, made with the columns the
        // migrations add; the earlier index of learner and term is dropped there)
        // 10
        QStringLiteral("CREATE TABLE IF NOT EXISTS attendance (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "student_id INTEGER NOT NULL, att_date TEXT NOT NULL, status TEXT NOT NULL, remarks "
                       "TEXT NOT NULL, UNIQUE(student_id, att_date), FOREIGN KEY(student_id) REFERENCES "
                       "students(id) ON DELETE CASCADE)"),
        // 11
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS staff (id INTEGER PRIMARY KEY AUTOINCREMENT, staff_no TEXT UNIQUE "
            "NOT NULL, full_name TEXT NOT NULL, tsc_number TEXT NOT NULL, role_department TEXT NOT NULL, "
            "phone TEXT NOT NULL, email TEXT NOT NULL, qualification TEXT NOT NULL, tpad_score REAL NOT NULL "
            "DEFAULT 85.0, basic_salary REAL NOT NULL DEFAULT 0.0, status TEXT NOT NULL DEFAULT 'Active', "
            "assigned_class TEXT NOT NULL DEFAULT '', network_username TEXT NOT NULL DEFAULT '', "
            "teaching_subjects TEXT NOT NULL DEFAULT '')"),
        // 12
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS teacher_duties (id INTEGER PRIMARY KEY AUTOINCREMENT, teacher_id "
            "INTEGER NOT NULL, week_label TEXT NOT NULL, duty_area TEXT NOT NULL, duty_days TEXT NOT NULL, "
            "occurrence_report TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'Active', FOREIGN "
            "KEY(teacher_id) REFERENCES staff(id) ON DELETE CASCADE)"),
        // 13
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS relief_assignments (id INTEGER PRIMARY KEY AUTOINCREMENT, date_iso "
            "TEXT NOT NULL, grade_level TEXT NOT NULL, day_of_week TEXT NOT NULL, slot_label TEXT NOT NULL, "
            "subject TEXT NOT NULL, absent_teacher_id INTEGER NOT NULL, relief_teacher_id INTEGER NOT NULL, "
            "reason TEXT NOT NULL DEFAULT 'Official Duty / Leave')"),
        // 14
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS timetable_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, grade_level "
            "TEXT NOT NULL, day_of_week TEXT NOT NULL, slot_label TEXT NOT NULL, subject TEXT NOT NULL, "
            "teacher_id INTEGER NOT NULL, room TEXT NOT NULL, UNIQUE(grade_level, day_of_week, slot_label))"),
        // 15
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS library_books (id INTEGER PRIMARY KEY AUTOINCREMENT, isbn TEXT "
            "UNIQUE NOT NULL, title TEXT NOT NULL, author TEXT NOT NULL, category TEXT NOT NULL, "
            "total_copies INTEGER NOT NULL DEFAULT 1, available_copies INTEGER NOT NULL DEFAULT 1)"),
        // 16
        QStringLiteral("CREATE TABLE IF NOT EXISTS book_loans (id INTEGER PRIMARY KEY AUTOINCREMENT, book_id "
                       "INTEGER NOT NULL, student_id INTEGER NOT NULL, borrow_date TEXT NOT NULL, due_date "
                       "TEXT NOT NULL, return_date TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT "
                       "'Borrowed', FOREIGN KEY(book_id) REFERENCES library_books(id) ON DELETE CASCADE, "
                       "FOREIGN KEY(student_id) REFERENCES students(id) ON DELETE CASCADE)"),
        // 17
        QStringLiteral("CREATE TABLE IF NOT EXISTS audit_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, actor "
                       "TEXT NOT NULL, action TEXT NOT NULL, details TEXT NOT NULL, created_at TEXT NOT "
                       "NULL, prev_hash TEXT NOT NULL DEFAULT '', entry_hash TEXT NOT NULL DEFAULT '')"),
        // 18
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS classes_and_streams (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "curriculum_id TEXT NOT NULL DEFAULT 'kenyan_cbc', grade_level TEXT NOT NULL, stream_name TEXT "
            "NOT NULL, class_teacher_id INTEGER DEFAULT 0, class_teacher_name TEXT NOT NULL DEFAULT '', room "
            "TEXT NOT NULL DEFAULT '', capacity INTEGER NOT NULL DEFAULT 45, academic_year TEXT NOT NULL "
            "DEFAULT '2026', created_at TEXT NOT NULL, UNIQUE(curriculum_id, grade_level, stream_name))"),
        // 19
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS school_subjects (id INTEGER PRIMARY KEY AUTOINCREMENT, curriculum_id "
            "TEXT NOT NULL DEFAULT 'kenyan_cbc', code TEXT UNIQUE NOT NULL, name TEXT NOT NULL, department "
            "TEXT NOT NULL, category TEXT NOT NULL DEFAULT 'Compulsory', applicable_grades TEXT NOT NULL "
            "DEFAULT 'All Grades', weekly_lessons INTEGER NOT NULL DEFAULT 5, status TEXT NOT NULL DEFAULT "
            "'Active', sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL)"),
        // 20
        QStringLiteral("CREATE TABLE IF NOT EXISTS exam_papers (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "paper_code TEXT UNIQUE NOT NULL, title TEXT NOT NULL, curriculum_id TEXT NOT NULL "
                       "DEFAULT 'kenyan_cbc', grade_level TEXT NOT NULL, subject TEXT NOT NULL, term TEXT "
                       "NOT NULL, academic_year TEXT NOT NULL, duration_minutes INTEGER NOT NULL DEFAULT 90, "
                       "examiner_name TEXT NOT NULL DEFAULT '', instructions TEXT NOT NULL DEFAULT '', "
                       "questions_json TEXT NOT NULL DEFAULT '[]', created_at TEXT NOT NULL)"),
        // 21
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS hardware_devices (id INTEGER PRIMARY KEY AUTOINCREMENT, device_uid "
            "TEXT UNIQUE NOT NULL, name TEXT NOT NULL, category TEXT NOT NULL, transport TEXT NOT NULL, "
            "endpoint TEXT NOT NULL, vendor_product_id TEXT NOT NULL DEFAULT '', role_assignment TEXT NOT "
            "NULL DEFAULT 'GENERAL_OFFICE', is_default INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL "
            "DEFAULT 'Online', last_seen TEXT NOT NULL)"),
        // 22
        QStringLiteral("CREATE TABLE IF NOT EXISTS biometric_enrollments (id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, person_type TEXT NOT NULL, person_id INTEGER NOT NULL, person_code "
                       "TEXT NOT NULL, person_name TEXT NOT NULL, device_user_id TEXT UNIQUE NOT NULL, "
                       "card_uid TEXT NOT NULL DEFAULT '', finger_index INTEGER NOT NULL DEFAULT 6, "
                       "template_hash TEXT NOT NULL, enrolled_at TEXT NOT NULL)"),
        // 23
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_bio_enroll_person ON biometric_enrollments "
                       "(person_type, person_id)"),
        // 24
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS biometric_punch_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "device_name TEXT NOT NULL, device_endpoint TEXT NOT NULL, device_user_id TEXT NOT NULL, "
            "verify_mode TEXT NOT NULL, punch_timestamp TEXT NOT NULL, mapped_person_type TEXT NOT NULL, "
            "mapped_person_id INTEGER NOT NULL DEFAULT 0, mapped_code TEXT NOT NULL DEFAULT '', mapped_name "
            "TEXT NOT NULL DEFAULT '', match_strategy TEXT NOT NULL, confidence_pct INTEGER NOT NULL DEFAULT "
            "0, attendance_action TEXT NOT NULL, notes TEXT NOT NULL DEFAULT '')"),
        // 25
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS fee_invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_no TEXT "
            "UNIQUE NOT NULL, student_id INTEGER NOT NULL, admission_no TEXT NOT NULL, student_name TEXT NOT "
            "NULL, grade_level TEXT NOT NULL, stream TEXT NOT NULL, term TEXT NOT NULL, academic_year TEXT "
            "NOT NULL, tuition_fee REAL NOT NULL DEFAULT 0.0, boarding_fee REAL NOT NULL DEFAULT 0.0, "
            "lunch_fee REAL NOT NULL DEFAULT 0.0, transport_fee REAL NOT NULL DEFAULT 0.0, activity_fee REAL "
            "NOT NULL DEFAULT 0.0, uniform_fee REAL NOT NULL DEFAULT 0.0, total_amount REAL NOT NULL DEFAULT "
            "0.0, paid_amount REAL NOT NULL DEFAULT 0.0, balance_due REAL NOT NULL DEFAULT 0.0, due_date "
            "TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'UNPAID', created_at TEXT NOT NULL)"),
        // 26
        QStringLiteral("CREATE TABLE IF NOT EXISTS school_expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "voucher_no TEXT UNIQUE NOT NULL, expense_date TEXT NOT NULL, category TEXT NOT NULL, "
                       "amount REAL NOT NULL, payee TEXT NOT NULL, payment_mode TEXT NOT NULL, ref_code TEXT "
                       "NOT NULL DEFAULT '', approved_by TEXT NOT NULL DEFAULT '', status TEXT NOT NULL "
                       "DEFAULT 'Approved', notes TEXT NOT NULL DEFAULT '')"),
        // 27
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS inventory_items (id INTEGER PRIMARY KEY AUTOINCREMENT, item_code "
            "TEXT UNIQUE NOT NULL, item_name TEXT NOT NULL, category TEXT NOT NULL, unit TEXT NOT NULL "
            "DEFAULT 'Pcs', quantity_in_stock INTEGER NOT NULL DEFAULT 0, min_reorder_level INTEGER NOT NULL "
            "DEFAULT 10, unit_cost REAL NOT NULL DEFAULT 0.0, supplier TEXT NOT NULL DEFAULT '', location "
            "TEXT NOT NULL DEFAULT '', last_restocked TEXT NOT NULL DEFAULT '')"),
        // 28
        QStringLiteral("CREATE TABLE IF NOT EXISTS inventory_transactions (id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, item_id INTEGER NOT NULL, item_code TEXT NOT NULL, item_name TEXT NOT "
                       "NULL, tx_type TEXT NOT NULL, quantity INTEGER NOT NULL, recipient_name TEXT NOT NULL "
                       "DEFAULT '', recipient_role TEXT NOT NULL DEFAULT '', recorded_by TEXT NOT NULL "
                       "DEFAULT '', tx_date TEXT NOT NULL, notes TEXT NOT NULL DEFAULT '')"),
        // 29
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS parent_notices (id INTEGER PRIMARY KEY AUTOINCREMENT, notice_type "
            "TEXT NOT NULL, channel TEXT NOT NULL, recipient_name TEXT NOT NULL, recipient_contact TEXT NOT "
            "NULL, student_admission TEXT NOT NULL DEFAULT '', title TEXT NOT NULL, message_text TEXT NOT "
            "NULL, status TEXT NOT NULL DEFAULT 'SENT', sent_at TEXT NOT NULL)"),
        // 30
        QStringLiteral("CREATE TABLE IF NOT EXISTS gate_passes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "student_id INTEGER NOT NULL, admission_no TEXT NOT NULL, student_name TEXT NOT NULL, "
                       "grade_level TEXT NOT NULL, stream TEXT NOT NULL, pass_type TEXT NOT NULL, reason "
                       "TEXT NOT NULL, authorized_by TEXT NOT NULL, accompanied_by TEXT NOT NULL DEFAULT '', "
                       "departure_time TEXT NOT NULL, expected_return_time TEXT NOT NULL, actual_return_time "
                       "TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'ACTIVE', guardian_phone TEXT "
                       "NOT NULL DEFAULT '', sms_sent INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, "
                       "FOREIGN KEY(student_id) REFERENCES students(id) ON DELETE CASCADE)"),
        // 31
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS staff_payslips (id INTEGER PRIMARY KEY AUTOINCREMENT, staff_id "
            "INTEGER NOT NULL, staff_no TEXT NOT NULL, staff_name TEXT NOT NULL, role_department TEXT NOT "
            "NULL DEFAULT '', tsc_number TEXT NOT NULL DEFAULT '', pay_period TEXT NOT NULL, basic_salary "
            "REAL NOT NULL DEFAULT 0.0, house_allowance REAL NOT NULL DEFAULT 0.0, transport_allowance REAL "
            "NOT NULL DEFAULT 0.0, other_allowance REAL NOT NULL DEFAULT 0.0, gross_pay REAL NOT NULL "
            "DEFAULT 0.0, nssf_deduction REAL NOT NULL DEFAULT 0.0, shif_deduction REAL NOT NULL DEFAULT "
            "0.0, housing_levy_deduction REAL NOT NULL DEFAULT 0.0, taxable_pay REAL NOT NULL DEFAULT 0.0, "
            "paye_tax REAL NOT NULL DEFAULT 0.0, other_deduction REAL NOT NULL DEFAULT 0.0, total_deductions "
            "REAL NOT NULL DEFAULT 0.0, net_pay REAL NOT NULL DEFAULT 0.0, payment_status TEXT NOT NULL "
            "DEFAULT 'GENERATED', payment_ref TEXT NOT NULL DEFAULT '', generated_at TEXT NOT NULL, "
            "UNIQUE(staff_id, pay_period), FOREIGN KEY(staff_id) REFERENCES staff(id) ON DELETE CASCADE)"),
        // 32
        QStringLiteral("CREATE TABLE IF NOT EXISTS dormitories (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "house_name TEXT UNIQUE NOT NULL, gender TEXT NOT NULL DEFAULT 'Boys', bed_capacity "
                       "INTEGER NOT NULL DEFAULT 40, matron_patron TEXT NOT NULL DEFAULT '', house_points "
                       "INTEGER NOT NULL DEFAULT 0, notes TEXT NOT NULL DEFAULT '')"),
        // 33
        QStringLiteral("CREATE TABLE IF NOT EXISTS dorm_allocations (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "student_id INTEGER UNIQUE NOT NULL, dormitory_id INTEGER NOT NULL, cubicle TEXT NOT "
                       "NULL DEFAULT '', bed_no TEXT NOT NULL DEFAULT '', assigned_at TEXT NOT NULL, FOREIGN "
                       "KEY(student_id) REFERENCES students(id) ON DELETE CASCADE, FOREIGN KEY(dormitory_id) "
                       "REFERENCES dormitories(id) ON DELETE CASCADE)"),
        // 34
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS transport_routes (id INTEGER PRIMARY KEY AUTOINCREMENT, route_name "
            "TEXT UNIQUE NOT NULL, vehicle_reg TEXT NOT NULL DEFAULT '', driver_name TEXT NOT NULL DEFAULT "
            "'', driver_phone TEXT NOT NULL DEFAULT '', pickup_zones TEXT NOT NULL DEFAULT '', term_fee REAL "
            "NOT NULL DEFAULT 0.0, insurance_expiry TEXT NOT NULL DEFAULT '', inspection_expiry TEXT NOT "
            "NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'Active')"),
        // 35
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS transport_allocations (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "student_id INTEGER UNIQUE NOT NULL, route_id INTEGER NOT NULL, trip_mode TEXT NOT NULL DEFAULT "
            "'Both Ways', stop_point TEXT NOT NULL DEFAULT '', active INTEGER NOT NULL DEFAULT 1, FOREIGN "
            "KEY(student_id) REFERENCES students(id) ON DELETE CASCADE, FOREIGN KEY(route_id) REFERENCES "
            "transport_routes(id) ON DELETE CASCADE)"),
        // 36
        QStringLiteral("CREATE TABLE IF NOT EXISTS sickbay_visits (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "student_id INTEGER NOT NULL, visit_date TEXT NOT NULL, symptoms TEXT NOT NULL, "
                       "diagnosis TEXT NOT NULL DEFAULT '', treatment_given TEXT NOT NULL DEFAULT '', "
                       "referred_hospital INTEGER NOT NULL DEFAULT 0, parent_notified INTEGER NOT NULL "
                       "DEFAULT 0, recorded_by TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT "
                       "'Treated', FOREIGN KEY(student_id) REFERENCES students(id) ON DELETE CASCADE)"),
        // 37
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS discipline_records (id INTEGER PRIMARY KEY AUTOINCREMENT, student_id "
            "INTEGER NOT NULL, incident_date TEXT NOT NULL, category TEXT NOT NULL, severity TEXT NOT NULL "
            "DEFAULT 'Minor', description TEXT NOT NULL, action_taken TEXT NOT NULL DEFAULT '', "
            "parent_summoned INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'Open', recorded_by "
            "TEXT NOT NULL DEFAULT '', FOREIGN KEY(student_id) REFERENCES students(id) ON DELETE CASCADE)"),
        // 38
        QStringLiteral("CREATE TABLE IF NOT EXISTS certificate_collections (id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, student_id INTEGER NOT NULL, cert_type TEXT NOT NULL, cert_serial_no "
                       "TEXT NOT NULL DEFAULT '', collected_by TEXT NOT NULL, collector_id_no TEXT NOT NULL "
                       "DEFAULT '', collection_date TEXT NOT NULL, issued_by TEXT NOT NULL DEFAULT '', "
                       "FOREIGN KEY(student_id) REFERENCES students(id) ON DELETE CASCADE)"),
        // 39
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS cbc_projects (id INTEGER PRIMARY KEY AUTOINCREMENT, student_id "
            "INTEGER NOT NULL, subject TEXT NOT NULL, project_title TEXT NOT NULL, strand_substrand TEXT NOT "
            "NULL DEFAULT '', evidence_type TEXT NOT NULL DEFAULT 'Portfolio Artifact', term TEXT NOT NULL, "
            "academic_year TEXT NOT NULL, score REAL NOT NULL DEFAULT 0.0, max_score REAL NOT NULL DEFAULT "
            "20.0, rubric_level TEXT NOT NULL DEFAULT '', facilitator_remarks TEXT NOT NULL DEFAULT '', "
            "assessed_at TEXT NOT NULL, FOREIGN KEY(student_id) REFERENCES students(id) ON DELETE CASCADE)"),
        // 40
        QStringLiteral("CREATE TABLE IF NOT EXISTS cocurricular_clubs (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "club_name TEXT UNIQUE NOT NULL, category TEXT NOT NULL, patron_name TEXT NOT NULL "
                       "DEFAULT '', meeting_day TEXT NOT NULL DEFAULT 'Thursday 3:30 PM')"),
        // 41
        QStringLiteral("CREATE TABLE IF NOT EXISTS club_memberships (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "club_id INTEGER NOT NULL, student_id INTEGER NOT NULL, role_in_club TEXT NOT NULL "
                       "DEFAULT 'Member', achievement TEXT NOT NULL DEFAULT 'Active', term TEXT NOT NULL, "
                       "academic_year TEXT NOT NULL, UNIQUE(club_id, student_id, term, academic_year), "
                       "FOREIGN KEY(club_id) REFERENCES cocurricular_clubs(id) ON DELETE CASCADE, FOREIGN "
                       "KEY(student_id) REFERENCES students(id) ON DELETE CASCADE)"),
        // 42
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS school_assets (id INTEGER PRIMARY KEY AUTOINCREMENT, asset_tag TEXT "
            "UNIQUE NOT NULL, asset_name TEXT NOT NULL, category TEXT NOT NULL, serial_or_reg_no TEXT NOT "
            "NULL DEFAULT '', location TEXT NOT NULL DEFAULT '', acquisition_date TEXT NOT NULL DEFAULT '', "
            "purchase_value REAL NOT NULL DEFAULT 0.0, condition_status TEXT NOT NULL DEFAULT 'Good', "
            "custodian TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '')"),
        // 43
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS pocket_money_ledger (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "receipt_no TEXT UNIQUE NOT NULL, student_id INTEGER NOT NULL, tx_type TEXT NOT NULL, amount "
            "REAL NOT NULL, payment_mode TEXT NOT NULL DEFAULT 'Cash', ref_code TEXT NOT NULL DEFAULT '', "
            "description TEXT NOT NULL DEFAULT '', tx_date TEXT NOT NULL, recorded_by TEXT NOT NULL DEFAULT "
            "'', FOREIGN KEY(student_id) REFERENCES students(id) ON DELETE CASCADE)"),
        // 44: a terminal sync asks, for every punch it delivers, whether the log already holds
        // it; without the index that question reads the whole log.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_punch_logs_identity ON biometric_punch_logs "
                       "(device_endpoint, device_user_id, punch_timestamp)"),
        // 45: every learner's balance is summed from these three columns; read from the index alone,
        // a register of thousands never touches the ledger's rows.
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_fee_tx_balance ON fee_transactions (student_id, tx_type, "
            "amount)"),
        // The ledger's rows whose amounts no operation takes, none in a ledger the program wrote:
        // one look tells a register whether any balance must hold its amounts within bounds.
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_fee_tx_amount_beyond ON fee_transactions (amount) WHERE ") +
            beyondCentsBoundSql(QStringLiteral("amount")),
        // 46: a withdrawal sums the learner's wallet before it is allowed; from the index alone,
        // a school's years of tuck-shop rows are never read for it.
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_pocket_money_wallet ON pocket_money_ledger (student_id, "
            "tx_type, amount)"),
        // 47-50: scanned and typed codes compare whole and without regard to case; these let a
        // scan find its receipt, learner or book through an index instead of reading the table.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fee_tx_receipt_nocase ON fee_transactions "
                       "(receipt_no COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_students_admission_nocase ON students "
                       "(admission_no COLLATE NOCASE)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_students_upi_nocase ON students (nemis_upi COLLATE NOCASE)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_library_isbn_nocase ON library_books (isbn COLLATE NOCASE)"),
        // 51: the library desk reads its catalogue a page at a time by title; without the index
        // each page sorts every title the school holds.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_library_books_title ON library_books (title)"),
        // 52: the enrolments are listed by person code: from the index, in order, without a sort
        // of every enrolment of the school; the terminal's samples read only the first few.
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_bio_enroll_code ON biometric_enrollments (person_code)"),
        // 53: the discipline register is read a page at a time under its status filter; the
        // index finds a status's cases, newest first, without reading the others.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_discipline_status ON discipline_records (status)"),
        // 54-55: the boarding and bus registers count each house's beds and each route's riders;
        // without these, every house or route reads all the allocations to count its own.
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_dorm_allocations_house ON dorm_allocations (dormitory_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_transport_allocations_route ON transport_allocations "
                       "(route_id, active)"),
        // 56: every lesson written asks whether its teacher already teaches elsewhere in that
        // period, and a teacher's day is read by teacher; without the index both read the whole
        // timetable, so writing a school's timetable grew with the square of its lessons.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_timetable_teacher_slot ON timetable_entries "
                       "(teacher_id, day_of_week, slot_label)"),
        // 57-62, and one after the migrations: the dashboard summary, read on every dashboard
        // refresh and every phone's portal poll. A day's register marks and the staff's punches
        // of a day are found by date instead of reading years of them; the ledger's, the marks'
        // and (before the day's register is taken) the register's totals are counted from these
        // indexes alone, already grouped, and the latest months of payments walked backwards.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_attendance_date ON attendance (att_date, status)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_attendance_status ON attendance (status)"),
        // Before the day's register is taken the summary counts every mark ever recorded. SQLite
        // counts a table through its smallest index, page by page; this one holds nothing but
        // each mark's row number, so the count reads a fraction of the pages the status index
        // would.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_attendance_tally ON attendance ((status IS NULL))"),
        // The marks neither present nor late, a tenth of the register or less: counted by walking
        // this index alone, where a range of the status index would test every entry it passes.
        // The summary counts them with this same condition, so that SQLite picks the index.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_attendance_missed ON attendance (status) WHERE ") +
            missedMarkCondition(),
        // A learner's newest register marks with their status, read from the index alone: the
        // portal's learner list counts them for every learner listed.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_attendance_learner_recent ON attendance (student_id, "
                       "att_date, status)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_punch_logs_type_time ON biometric_punch_logs "
                       "(mapped_person_type, punch_timestamp)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fee_tx_type_method ON fee_transactions (tx_type, "
                       "payment_method, amount)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fee_tx_type_month ON fee_transactions (tx_type, "
                       "substr(tx_date, 1, 7), amount)"),
        // The dashboard's fees collected this term, on every refresh and phone poll: the term's
        // payments are one stretch of it and their amounts are read from it, never the rows.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fee_tx_payments_term ON fee_transactions "
                       "(academic_year, term, amount, tx_type) WHERE tx_type = 'PAYMENT'"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_assessments_rubric ON assessments (rubric_level)"),
        // 64: a month's payslips are read by the payroll tab and by every run; without the index
        // each read scans every month the school has paid. The names stay out of it: every run
        // rewrites them, and would rewrite the index with them.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_staff_payslips_period ON staff_payslips (pay_period)"),
        // Term billing asks, for every learner, whether the term's batch invoice is already on the
        // ledger and whether any invoice of the term and year is. Through the learner's index both
        // read every invoice of the learner's years from the ledger's rows, scattered over the
        // whole file: a school ten times the size billed thirty times slower. This index answers
        // both alone, one seek a learner, and a term's new invoices land side by side in it. It
        // takes the place of the one that answered only the first question.
        QStringLiteral("DROP INDEX IF EXISTS idx_fee_tx_invoice_reference"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fee_tx_invoice_term ON fee_transactions (term, "
                       "academic_year, student_id, reference_code) WHERE tx_type = 'INVOICE'"),
        // The dashboard summary counts the active learners by gender and boarding as the main
        // window opens and on every phone's poll. Without it the count read every learner's row,
        // 14 to 31 ms of the window's start on a school of 20,000; from the index alone, already
        // grouped, it takes 1 to 3.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_students_status_gender_boarding ON students (status, "
                       "gender, boarding_status)"),
        // A closing that promotes moves each learner's grade on and keeps no other trace of the
        // class they were in: a card or broadsheet of last year would name this year's class. Each
        // such closing files the class every active learner ends the period in here first.
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS learner_class_history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "student_id INTEGER NOT NULL, academic_year TEXT NOT NULL, term TEXT NOT NULL, "
            "grade_level TEXT NOT NULL, stream TEXT NOT NULL, recorded_at TEXT NOT NULL, "
            "UNIQUE(student_id, academic_year, term), FOREIGN KEY(student_id) REFERENCES "
            "students(id) ON DELETE CASCADE)"),
        // Last year's broadsheet finds the learners filed in its grade without reading the years.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_class_history_year ON learner_class_history "
                       "(academic_year, grade_level)"),
        // Failed sign-ins on the phone portal, kept in the school file so that every desk sees an
        // account's portal lock and lifts it: the count of an address, of an account or admission
        // number, and of what one address tried against one of them, with the desk whose clock
        // wrote its times.
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS portal_sign_in_failures (counted TEXT NOT NULL PRIMARY KEY, "
            "address TEXT NOT NULL DEFAULT '', target TEXT NOT NULL DEFAULT '', failures INTEGER "
            "NOT NULL DEFAULT 0, last_failure TEXT NOT NULL DEFAULT '', refused_until TEXT NOT "
            "NULL DEFAULT '', entered_at TEXT NOT NULL DEFAULT '', stamped_by TEXT NOT NULL DEFAULT '')"),
        // An address's pairs are found and cleared on every sign-in, and the oldest counts are
        // cleared first, without reading the table.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_portal_sign_in_failures_address ON "
                       "portal_sign_in_failures (address, last_failure)"),
        // The answers the portal gave to writes that carried a request id: a repeat of the same
        // press, from any connection or desk, gets the first answer and stores nothing again; the
        // digest of what the press asked tells an id sent again with another body. The caller is
        // the press's account and device, the account what bounds the answers kept, and the
        // audit mark the trail's newest entry when the press came, so that what its run entered
        // under the actor's name tells that it stored something.
        QStringLiteral("CREATE TABLE IF NOT EXISTS portal_request_answers (caller TEXT NOT NULL, route TEXT "
                       "NOT NULL, request_id TEXT NOT NULL, status INTEGER NOT NULL DEFAULT 0, reason TEXT "
                       "NOT NULL DEFAULT '', body BLOB, answered INTEGER NOT NULL DEFAULT 0, received_at "
                       "TEXT NOT NULL, request_digest TEXT NOT NULL DEFAULT '', account TEXT NOT NULL "
                       "DEFAULT '', actor TEXT NOT NULL DEFAULT '', audit_mark INTEGER NOT NULL DEFAULT 0, "
                       "PRIMARY KEY (caller, route, request_id))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_portal_request_answers_received ON "
                       "portal_request_answers (received_at)"),
        // What each learner owes, in whole cents: the invoices less the credit notes and payments,
        // each amount as the ledger's totals take it. Settled by the file's own triggers as the
        // ledger is written (ledgerBalanceTriggers), so the school's pending fees are read from
        // the learners who owe, not by walking years of ledger at every dashboard and phone poll.
        QStringLiteral("CREATE TABLE IF NOT EXISTS learner_balances (student_id INTEGER PRIMARY KEY, "
                       "balance_cents INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_learner_balances_owed ON learner_balances "
                       "(balance_cents) WHERE balance_cents > 0"),
    };
    return statements;
}

// Indexes over columns the migrations add, made once an older file has them.
const QStringList &migratedColumnIndexes() {
    static const QStringList statements = {
        // A mark keeps its sitting's key (its subject and exam type as names compare) and whether
        // a newer mark of the sitting replaced it, settled when it is written: readers take the
        // marks not replaced, one a sitting, without grouping the year's marks at every read.
        // The indexes that served that grouping go.
        QStringLiteral("DROP INDEX IF EXISTS idx_assessments_subject_score"),
        QStringLiteral("DROP INDEX IF EXISTS idx_assessments_subject_curriculum"),
        QStringLiteral("DROP INDEX IF EXISTS idx_assessments_year_subject"),
        QStringLiteral("DROP INDEX IF EXISTS idx_assessments_year_sitting"),
        QStringLiteral("DROP INDEX IF EXISTS idx_assessments_student_year"),
        QStringLiteral("DROP INDEX IF EXISTS idx_assessments_sitting"),
        QStringLiteral("DROP INDEX IF EXISTS idx_assessments_folded_apart"),
        // A learner's marks of a term are one stretch of the sitting's index below, which every
        // reader of a learner's marks reaches and which holds what the triggers settle a sitting
        // by; beside it this index cost every mark written one more page, and the planner, which
        // keeps no statistics here, chose it for the triggers' look-ups, reading each of the
        // learner's marks of that term in every year from the table's rows.
        QStringLiteral("DROP INDEX IF EXISTS idx_assessments_student"),
        // The dashboard summary's subject means of one academic year from the index alone, already
        // grouped by subject: the year's counted marks are one stretch of it, the years before
        // never read, a teacher's learners picked from it. The flag is among its columns, as SQLite
        // reads from an index alone only the columns it holds. Its year is kept without regard to
        // case, and only a comparison made so can use it: the marks readers, which compare the
        // year exactly, keep reaching a grade's marks through the learners' index. A school keeps
        // no planner statistics, and a plain year index looked as narrow to the planner as a
        // learner's marks, so one grade's term was read through its whole year (80 ms instead of
        // 17 on a school of five years).
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_assessments_year_counted ON assessments "
                       "(academic_year COLLATE NOCASE, subject, curriculum_id, score, student_id, "
                       "superseded) WHERE superseded = 0"),
        // A learner's sitting, found by every writer of a mark (and the triggers that settle it)
        // with one seek; a cohort analysis of one academic year reaches each learner's marks of
        // that year and term and reads every column it counts from the index alone: through the
        // index of year and term only, each mark was a seek into the table's rows, scattered over
        // the file as the marks were entered sheet by sheet, and a term of 20,000 learners took
        // most of a second to read.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_assessments_sitting_key ON assessments (student_id, "
                       "academic_year, term, sitting_key, superseded, subject, exam_type, score, points, "
                       "curriculum_id)"),
        // The portal's learner list sums every learner's counted marks at once; from the index
        // alone it never reads the marks' rows, which are most of a school's file.
        QStringLiteral("DROP INDEX IF EXISTS idx_assessments_student_score"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_assessments_student_counted ON assessments (student_id, "
            "score, superseded) WHERE superseded = 0"),
        // A term's counted marks of a class (its broadsheet, its report cards) reached learner by
        // learner, without stepping over the keys of the sitting index or the marks set aside; a
        // broadsheet reads every column it shows from the index alone (the flag among them, as
        // above). Reached through the rows, a class's marks were one page of the file a mark, the
        // sheets having been entered subject by subject, and a broadsheet of 2,222 learners took
        // a fifth longer than the program before took; from the index alone it takes less.
        QStringLiteral("DROP INDEX IF EXISTS idx_assessments_term_counted"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_assessments_term_marks ON assessments (student_id, "
                       "academic_year, term, subject, exam_type, score, rubric_level, points_real, points, "
                       "superseded) WHERE superseded = 0"),
        // The marks a newer one of their sitting replaced (an earlier version filed them), counted
        // for the head without reading the others; and the marks written without a key (by an
        // earlier version, or a tool), keyed at the next open.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_assessments_superseded ON assessments (student_id, "
                       "academic_year, term) WHERE superseded <> 0"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_assessments_unkeyed ON assessments (id) WHERE "
                       "sitting_key IS NULL"),
        // A login is found by its name in any case, among the accounts and among the staff rows
        // naming their logins, on every sign-in and every staff save: each the names equal but
        // for ASCII case, and the few that hold a letter beyond ASCII, which the program compares
        // itself. Without them every look-up read every account and every row.
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_users_username_nocase ON users (username COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_users_username_beyond_ascii ON users (username) "
                       "WHERE username GLOB '*[^ -~]*'"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_staff_login_nocase ON staff (trim(network_username) "
                       "COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_staff_login_beyond_ascii ON staff "
                       "(trim(network_username)) WHERE trim(network_username) GLOB '*[^ -~]*'"),
        // A reference typed at a desk, a phone or on a statement is looked for among every row
        // already posted: without them each posting read every referenced row and folded it.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fee_tx_reference_key ON fee_transactions "
                       "(reference_key, student_id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_pocket_money_ref_key ON pocket_money_ledger (ref_key)"),
        // Every press keeps its account's newest answers only, found without reading the others'.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_portal_request_answers_account ON "
                       "portal_request_answers (account, received_at)"),
    };
    return statements;
}

// A mark's sitting settled, for the row `row` (NEW or OLD) of a trigger: of the marks of its
// learner, year, term and sitting key only the newest is not superseded. Rows already so are not
// written again.
QString settleSitting(const char *row) {
    const QString same = QStringLiteral("student_id = %1.student_id AND academic_year = %1.academic_year AND "
                                        "term = %1.term AND sitting_key = %1.sitting_key")
                             .arg(QLatin1String(row));
    const QString superseded = QStringLiteral("(id <> (SELECT MAX(id) FROM assessments WHERE %1))").arg(same);
    return QStringLiteral("UPDATE assessments SET superseded = %1 WHERE %2 AND superseded IS NOT %1; ")
        .arg(superseded, same);
}

// A mark added to its sitting, for a trigger's NEW: a mark is written with an id above every
// other (AUTOINCREMENT), so the sitting's counted mark before it steps aside and the new one is
// counted. Both statements reach only the sitting's own entries of its index, the ones the insert
// has just written, so a mark costs the same whatever the learner's years hold. A writer that gave
// an id below a mark of the sitting leaves that newer one counted, as the sitting's newest.
QString addToSitting() {
    const QString same = QStringLiteral("student_id = NEW.student_id AND academic_year = NEW.academic_year "
                                        "AND term = NEW.term AND sitting_key = NEW.sitting_key");
    const QString newer =
        QStringLiteral("EXISTS (SELECT 1 FROM assessments WHERE %1 AND id > NEW.id)").arg(same);
    return QStringLiteral(
               "UPDATE assessments SET superseded = 1 WHERE %1 AND superseded = 0 AND id < NEW.id; "
               "UPDATE assessments SET superseded = %2 WHERE id = NEW.id AND superseded IS NOT %2; ")
        .arg(same, newer);
}

// A change of a mark's learner, period or sitting key, for a trigger's WHEN: a writer that sets
// those columns to what they held (a correction of the figure) moves the mark nowhere.
QString movedSitting() {
    return QStringLiteral(
        "OLD.student_id IS NOT NEW.student_id OR OLD.academic_year IS NOT NEW.academic_year OR "
        "OLD.term IS NOT NEW.term OR OLD.sitting_key IS NOT NEW.sitting_key");
}

// Texts whose sitting key SQL makes as the program does: printable ASCII, which nameFold lowers
// with runs of blanks made one and none at either end.
QString foldsAsAscii(const char *column) {
    return QStringLiteral("NEW.%1 NOT GLOB '*[^ -~]*'").arg(QLatin1String(column));
}

// Such a text folded in SQL: each blank becomes the pair char(1) char(2), a char(2) char(1) between
// two blanks goes, so a run is one pair again, and each pair is one blank.
QString asciiFold(const char *column) {
    return QStringLiteral("lower(trim(replace(replace(replace(NEW.%1, ' ', char(1) || char(2)), char(2) || "
                          "char(1), ''), char(1) || char(2), ' ')))")
        .arg(QLatin1String(column));
}

QString asciiSittingKey() {
    return asciiFold("subject") + QStringLiteral(" || char(31) || ") + asciiFold("exam_type");
}

// A mark whose texts another writer changed, keyed as they now read: by SQL when it folds them as
// the program does, else unkeyed and counted, as a mark written without a key is, until the next
// open keys it. Rows already so are not written again.
QString retypedSitting() {
    const QString ascii = foldsAsAscii("subject") + QStringLiteral(" AND ") + foldsAsAscii("exam_type");
    const QString key = QStringLiteral("(CASE WHEN %1 THEN %2 END)").arg(ascii, asciiSittingKey());
    return QStringLiteral("UPDATE assessments SET superseded = CASE WHEN %1 THEN superseded ELSE 0 END, "
                          "sitting_key = %2 WHERE id = NEW.id AND sitting_key IS NOT %2; ")
        .arg(ascii, key);
}

// Counted by the file itself, so every writer of a mark (a desk, an import, a phone, a tool) keeps
// each sitting's newest mark the one counted. A writer of this program gives the key; a mark
// written without one is keyed here when SQL folds its texts as the program does, else at the
// next open.
const QStringList &markSittingTriggers() {
    static const QStringList statements = {
        QStringLiteral("CREATE TRIGGER assessments_sitting_added AFTER INSERT ON assessments WHEN "
                       "NEW.sitting_key IS NOT NULL BEGIN ") +
            addToSitting() + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER assessments_sitting_keyed AFTER INSERT ON assessments WHEN "
                       "NEW.sitting_key IS NULL AND ") +
            foldsAsAscii("subject") + QStringLiteral(" AND ") + foldsAsAscii("exam_type") +
            QStringLiteral(" BEGIN UPDATE assessments SET sitting_key = ") + asciiSittingKey() +
            QStringLiteral(" WHERE id = NEW.id; END"),
        QStringLiteral("CREATE TRIGGER assessments_sitting_moved AFTER UPDATE OF student_id, academic_year, "
                       "term, sitting_key ON assessments WHEN ") +
            movedSitting() + QStringLiteral(" BEGIN ") + settleSitting("OLD") + settleSitting("NEW") +
            QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER assessments_sitting_left AFTER DELETE ON assessments WHEN "
                       "OLD.superseded = 0 AND OLD.sitting_key IS NOT NULL BEGIN ") +
            settleSitting("OLD") + QStringLiteral("END"),
        // A subject or exam type another writer changed without the key moves the mark to the
        // sitting its texts now name (retypedSitting); the key's change settles the sitting it
        // left and the one it joins. A writer of this program gives the key with the texts; a
        // respelling that only ASCII case tells from the old one is the same sitting.
        QStringLiteral("CREATE TRIGGER assessments_sitting_retyped AFTER UPDATE OF subject, exam_type ON "
                       "assessments WHEN NEW.sitting_key IS OLD.sitting_key AND NOT (lower(NEW.subject) IS "
                       "lower(OLD.subject) AND lower(NEW.exam_type) IS lower(OLD.exam_type)) BEGIN ") +
            retypedSitting() + QStringLiteral("END"),
    };
    return statements;
}

// Counted by the file itself, so a reference another writer corrected without its key is compared
// by its new code at once (a row without a key is folded by the reader) and keyed at the next
// open, never found by the code it held before.
const QStringList &referenceKeyTriggers() {
    static const QStringList statements = {
        QStringLiteral("CREATE TRIGGER fee_transactions_reference_recoded AFTER UPDATE OF reference_code ON "
                       "fee_transactions WHEN NEW.reference_code IS NOT OLD.reference_code AND "
                       "NEW.reference_key IS OLD.reference_key AND NEW.reference_key IS NOT NULL BEGIN "
                       "UPDATE fee_transactions SET reference_key = NULL WHERE id = NEW.id; END"),
        QStringLiteral("CREATE TRIGGER pocket_money_ref_recoded AFTER UPDATE OF ref_code ON "
                       "pocket_money_ledger WHEN NEW.ref_code IS NOT OLD.ref_code AND NEW.ref_key IS "
                       "OLD.ref_key AND NEW.ref_key IS NOT NULL BEGIN UPDATE pocket_money_ledger SET "
                       "ref_key = NULL WHERE id = NEW.id; END"),
    };
    return statements;
}

// The ledger's rows a learner's balance counts, and what one of them, the row `row` (NEW or OLD) of
// a trigger, adds to it (sign "-" takes it away): the figure the ledger's totals read, as cents.
const QLatin1String kOwedTypes("('INVOICE', 'CREDIT_NOTE', 'PAYMENT')");

QString owedCents(const char *row) {
    const QString signedAmount =
        QStringLiteral("CASE WHEN %1.tx_type = 'INVOICE' THEN %1.amount ELSE -%1.amount END")
            .arg(QLatin1String(row));
    return QStringLiteral("CAST(%1 AS INTEGER)").arg(boundedCentsSql(signedAmount));
}

QString settleBalance(const char *row, const char *sign) {
    return QStringLiteral(
               "INSERT INTO learner_balances (student_id, balance_cents) SELECT %1.student_id, %2%3 "
               "WHERE %1.tx_type IN %4 ON CONFLICT (student_id) DO UPDATE SET balance_cents = "
               "balance_cents + excluded.balance_cents; ")
        .arg(QLatin1String(row), QLatin1String(sign), owedCents(row), kOwedTypes);
}

// Counted by the file itself, so every writer of the ledger (a desk, a phone, a closing, a tool
// writing plain SQL) keeps each learner's balance right: an added row adds, a removed row takes
// away, a changed one does both.
const QStringList &ledgerBalanceTriggers() {
    static const QStringList statements = {
        QStringLiteral(
            "CREATE TRIGGER fee_transactions_balance_added AFTER INSERT ON fee_transactions BEGIN ") +
            settleBalance("NEW", "") + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER fee_transactions_balance_removed AFTER DELETE ON fee_transactions "
                       "BEGIN ") +
            settleBalance("OLD", "-") + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER fee_transactions_balance_changed AFTER UPDATE OF student_id, tx_type, "
                       "amount ON fee_transactions BEGIN ") +
            settleBalance("OLD", "-") + settleBalance("NEW", "") + QStringLiteral("END"),
    };
    return statements;
}

// Noted once the balances are settled from the whole ledger; taken away whenever a balance
// trigger had to be made (a file of an earlier version, or one whose triggers another program
// dropped), as the ledger may then have been written without them.
const QLatin1String kBalancesMarkKey("learner_balances_settled_as");
// Raised whenever a balance counts otherwise, so every balance is settled again at the next open.
constexpr int kBalancesVersion = 1;

// Counted by the file itself, so every writer of a role, a state, a username, a password set by
// someone other than its owner (marked must_choose_password) or a guardian phone (a desk, an
// import, a second program) ends the portal's and the desks' sessions made before. Written as
// SQLite keeps them in the file, so a trigger already as written is found unchanged.
const QStringList &sessionChangeTriggers() {
    static const QStringList statements = {
        QStringLiteral(
            "CREATE TRIGGER users_session_changes AFTER UPDATE OF role, active, username, "
            "password_hash ON users WHEN OLD.role IS NOT NEW.role OR OLD.active IS NOT NEW.active "
            "OR OLD.username IS NOT NEW.username OR (NEW.must_choose_password <> 0 AND "
            "OLD.password_hash IS NOT NEW.password_hash) BEGIN UPDATE users SET "
            "session_changes = session_changes + 1, session_change_kinds = "
            "substr(session_change_kinds || (session_changes + 1) || ':' || CASE WHEN OLD.role "
            "IS NOT NEW.role THEN 'r' ELSE '' END || CASE WHEN OLD.active IS NOT NEW.active THEN "
            "'a' ELSE '' END || CASE WHEN OLD.username IS NOT NEW.username THEN 'u' ELSE '' END || "
            "CASE WHEN NEW.must_choose_password <> 0 AND OLD.password_hash IS NOT "
            "NEW.password_hash THEN 'p' ELSE '' END || ';', -160) WHERE id = NEW.id; END"),
        QStringLiteral("CREATE TRIGGER students_guardian_phone_changes AFTER UPDATE OF guardian_phone ON "
                       "students WHEN OLD.guardian_phone IS NOT NEW.guardian_phone BEGIN UPDATE students SET "
                       "guardian_phone_changes = guardian_phone_changes + 1 WHERE id = NEW.id; END"),
    };
    return statements;
}

// Columns added since the first file format, each run only where its table still lacks the
// column, which is how a new file comes through them unchanged.
const QStringList &columnMigrations() {
    static const QStringList migrations = {
        QStringLiteral("ALTER TABLE users ADD COLUMN failed_attempts INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE users ADD COLUMN locked_until TEXT NOT NULL DEFAULT ''"),
        // Set while the account's password is one someone other than its owner set.
        QStringLiteral("ALTER TABLE users ADD COLUMN must_choose_password INTEGER NOT NULL DEFAULT 0"),
        // How often the account's role or state changed, and the guardian phone of a learner:
        // kept in the file, so a portal session made before a change stays ended whichever
        // program made it, and when the value is set back.
        QStringLiteral("ALTER TABLE users ADD COLUMN session_changes INTEGER NOT NULL DEFAULT 0"),
        // The desk whose clock wrote locked_until: another desk judges the lock by when it first
        // saw it, not by a clock that may run ahead or behind the writer's.
        QStringLiteral("ALTER TABLE users ADD COLUMN lock_stamped_by TEXT NOT NULL DEFAULT ''"),
        // What kind each of the latest of those changes was, with the count it gave ("12:r;"), so
        // a desk signed out by a change made and undone is told which.
        QStringLiteral("ALTER TABLE users ADD COLUMN session_change_kinds TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE staff ADD COLUMN assigned_class TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE staff ADD COLUMN network_username TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE staff ADD COLUMN teaching_subjects TEXT NOT NULL DEFAULT ''"),
        QStringLiteral(
            "ALTER TABLE students ADD COLUMN enrollment_type TEXT NOT NULL DEFAULT 'NEW_ADMISSION'"),
        QStringLiteral("ALTER TABLE students ADD COLUMN previous_school TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE students ADD COLUMN transfer_letter_no TEXT NOT NULL DEFAULT ''"),
        QStringLiteral(
            "ALTER TABLE students ADD COLUMN curriculum TEXT NOT NULL DEFAULT 'Kenyan CBC (2-6-3-3-3)'"),
        QStringLiteral("ALTER TABLE students ADD COLUMN curriculum_id TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE students ADD COLUMN transfer_notes TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE students ADD COLUMN blood_group TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE students ADD COLUMN allergies_notes TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE students ADD COLUMN admission_date TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE students ADD COLUMN medical_conditions TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE students ADD COLUMN emergency_phone TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE students ADD COLUMN birth_cert_no TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE students ADD COLUMN knec_assessment_no TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE students ADD COLUMN fee_locked INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE students ADD COLUMN guardian_phone_changes INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE assessments ADD COLUMN curriculum_id TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE assessments ADD COLUMN points_real REAL NOT NULL DEFAULT 0.0"),
        QStringLiteral("ALTER TABLE audit_logs ADD COLUMN prev_hash TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE audit_logs ADD COLUMN entry_hash TEXT NOT NULL DEFAULT ''"),
        QStringLiteral(
            "ALTER TABLE classes_and_streams ADD COLUMN curriculum_id TEXT NOT NULL DEFAULT 'kenyan_cbc'"),
        QStringLiteral(
            "ALTER TABLE school_subjects ADD COLUMN curriculum_id TEXT NOT NULL DEFAULT 'kenyan_cbc'"),
        QStringLiteral(
            "ALTER TABLE portal_request_answers ADD COLUMN request_digest TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE portal_request_answers ADD COLUMN account TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE portal_request_answers ADD COLUMN actor TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE portal_request_answers ADD COLUMN audit_mark INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE portal_sign_in_failures ADD COLUMN stamped_by TEXT NOT NULL DEFAULT ''"),
        // A reference as it compares (referenceKey), kept with its row when it is written so a
        // code already posted is one index search away. NULL until a program that keeps it has
        // keyed the row: an earlier version writes rows without one.
        QStringLiteral("ALTER TABLE fee_transactions ADD COLUMN reference_key TEXT"),
        QStringLiteral("ALTER TABLE pocket_money_ledger ADD COLUMN ref_key TEXT"),
        // A mark's subject and exam type as names compare (storedSittingKey), and whether a newer
        // mark of its sitting replaced it: settled as it is written, so readers count one mark a
        // sitting from an index. NULL until keyed: an earlier version writes marks without one.
        QStringLiteral("ALTER TABLE assessments ADD COLUMN sitting_key TEXT"),
        QStringLiteral("ALTER TABLE assessments ADD COLUMN superseded INTEGER NOT NULL DEFAULT 0"),
    };
    return migrations;
}

const QString kClassesKey = QStringLiteral("UNIQUE(curriculum_id, grade_level, stream_name)");

bool fail(QString *error, const QString &step, const QString &reason) {
    if (error) *error = step + QStringLiteral(": ") + reason;
    return false;
}

// The column names of each table, read once per open. A failed read is an error, not "no
// columns": adding every column again would only fail further on.
bool readColumns(const QSqlDatabase &db, QHash<QString, QSet<QString>> *columns, QString *error) {
    SqlQuery query(db,
                   QStringLiteral("SELECT m.name AS table_name, p.name AS column_name FROM sqlite_master m "
                                  "JOIN pragma_table_info(m.name) p WHERE m.type = 'table'"));
    if (!query.exec(error)) return false;
    while (query.next())
        (*columns)[query.text("table_name")].insert(query.text("column_name").toLower());
    if (query.failed() && error) *error = query.errorText();
    if (query.failed()) return false;
    return true;
}

bool addMissingColumns(const QSqlDatabase &db, QString *error) {
    QHash<QString, QSet<QString>> columns;
    QString reason;
    if (!readColumns(db, &columns, &reason)) return fail(error, QStringLiteral("Reading the tables"), reason);
    static const QRegularExpression shape(QStringLiteral("^ALTER TABLE (\\w+) ADD COLUMN (\\w+) "));
    for (const QString &migration : columnMigrations()) {
        const QRegularExpressionMatch match = shape.match(migration);
        const QString table = match.captured(1);
        const QString column = match.captured(2).toLower();
        if (columns.value(table).contains(column)) continue;
        if (!execStatement(db, migration, &reason)) return fail(error, migration, reason);
        columns[table].insert(column);
    }
    return true;
}

// The triggers are the opening program's: one an earlier or later version left under the same
// name counts what that version reads, and the sessions this one checks would never end. Made
// again in one transaction, so no write meanwhile goes uncounted; a file whose triggers are as
// written is only read.
bool settleTriggers(const QSqlDatabase &db, QString *error) {
    const QString step = QStringLiteral("Making the triggers");
    QString reason;
    QHash<QString, QString> stored;
    {
        SqlQuery query(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"));
        if (!query.exec(&reason)) return fail(error, step, reason);
        while (query.next())
            stored.insert(query.text("name"), query.text("sql"));
        if (query.failed()) return fail(error, step, query.errorText());
    }
    QList<std::pair<QString, QString>> due;
    for (const QStringList *triggers : {&sessionChangeTriggers(), &markSittingTriggers(),
                                        &referenceKeyTriggers(), &ledgerBalanceTriggers()})
        for (const QString &statement : *triggers) {
            const QString name = statement.section(QLatin1Char(' '), 2, 2);
            if (stored.value(name) != statement) due.append({name, statement});
        }
    if (due.isEmpty()) return true;
    TransactionGuard transaction(db);
    if (!transaction.isOpen()) return fail(error, step, transaction.openError());
    for (const auto &[name, statement] : due) {
        if (!execStatement(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name), &reason) ||
            !execStatement(db, statement, &reason))
            return fail(error, statement.simplified(), reason);
        if (ledgerBalanceTriggers().contains(statement)) {
            SqlQuery unsettle(db, QStringLiteral("DELETE FROM school_settings WHERE key = ?"));
            unsettle.add(QString(kBalancesMarkKey));
            if (!unsettle.exec(&reason)) return fail(error, step, reason);
        }
    }
    if (!transaction.commit(&reason)) return fail(error, step, reason);
    return true;
}

// Older files keyed streams on grade and stream only; the same stream name under two
// curricula needs the three-column key, which SQLite can only add by rebuilding.
bool rebuildClassesAndStreams(const QSqlDatabase &db, QString *error) {
    const QString step = QStringLiteral("Rebuilding the class list");
    QString reason;
    SqlQuery probe(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND "
                                      "name='classes_and_streams'"));
    if (!probe.exec(&reason)) return fail(error, step, reason);
    if (!probe.next() || probe.text("sql").contains(kClassesKey, Qt::CaseInsensitive)) return true;
    probe.finish();

    QString createV2;
    for (const QString &statement : baseStatements())
        if (statement.contains(QLatin1String("EXISTS classes_and_streams ("))) createV2 = statement;
    createV2.replace(QStringLiteral("EXISTS classes_and_streams ("),
                     QStringLiteral("EXISTS classes_and_streams_v2 ("));
    const QStringList steps = {
        createV2,
        QStringLiteral(
            "INSERT OR IGNORE INTO classes_and_streams_v2 (id, curriculum_id, grade_level, stream_name, "
            "class_teacher_id, class_teacher_name, room, capacity, academic_year, created_at) "
            "SELECT id, COALESCE(NULLIF(curriculum_id, ''), 'kenyan_cbc'), grade_level, stream_name, "
            "class_teacher_id, class_teacher_name, room, capacity, academic_year, created_at "
            "FROM classes_and_streams ORDER BY id"),
        QStringLiteral("DROP TABLE classes_and_streams"),
        QStringLiteral("ALTER TABLE classes_and_streams_v2 RENAME TO classes_and_streams"),
    };
    // Rolled back whole on any failure: the old table stays as it was. A file in the way of the
    // copy (a leftover table, a row the new key refuses) only keeps the old key, and the open goes
    // on; the database itself failing (locked, full, read-only) fails the open.
    TransactionGuard transaction(db);
    if (!transaction.isOpen()) return fail(error, step, transaction.openError());
    for (const QString &statement : steps) {
        SqlQuery query(db, statement);
        if (query.exec(&reason)) continue;
        if (query.databaseFault()) return fail(error, step, reason);
        qCWarning(lcSql).noquote() << "The class list keeps its old key:" << reason;
        return true;
    }
    if (!transaction.commit(&reason)) return fail(error, step, reason);
    return true;
}

// The highest learner id the back-fill has looked at. Ids only grow (the table numbers its rows
// with AUTOINCREMENT) and the program never stores an empty curriculum id, so only learners
// added since, by an older version or another tool, can need one: an open with none of them
// reads no learner at all. A file without the mark is looked at whole, once.
const QLatin1String kBackfillMarkKey("learner_curriculum_ids_filled_through");

// Gives learners of older files a curriculum id from their curriculum text and grade. The
// ids are read first and written in one transaction with the new mark; a failed commit fails
// the open rather than leaving some learners without an id and no word of it.
bool backfillLearnerCurriculumIds(const QSqlDatabase &db, QString *error) {
    const QString step = QStringLiteral("Filling in the learners' curriculum ids");
    QString reason;
    const auto newestLearner = [&db](qint64 *newest, QString *why) {
        SqlQuery query(db, QStringLiteral("SELECT COALESCE(MAX(id), 0) AS newest FROM students"));
        if (!query.exec(why) || !query.next()) return false;
        *newest = query.int64("newest");
        return true;
    };
    qint64 mark = 0;
    {
        SqlQuery query(db, QStringLiteral("SELECT value FROM school_settings WHERE key = ?"));
        query.add(kBackfillMarkKey);
        if (!query.exec(&reason)) return fail(error, step, reason);
        if (query.next()) mark = query.text("value").toLongLong();
    }
    qint64 newest = 0;
    if (!newestLearner(&newest, &reason)) return fail(error, step, reason);
    if (newest <= mark) return true;

    TransactionGuard batch(db);
    if (!batch.isOpen()) return fail(error, step, batch.openError());
    // Read again under the write lock: a learner added since the first look is covered too.
    if (!newestLearner(&newest, &reason)) return fail(error, step, reason);
    QList<std::pair<qint64, QString>> pending;
    {
        SqlQuery select(db, QStringLiteral("SELECT id, curriculum, grade_level FROM students WHERE id > ? "
                                           "AND (curriculum_id = '' OR curriculum_id IS NULL)"));
        select.add(mark);
        if (!select.exec(&reason)) return fail(error, step, reason);
        const CurriculumRegistry *registry = CurriculumRegistry::instance();
        while (select.next())
            pending.append({select.int64("id"), registry->normalizeCurriculumId(select.text("curriculum"),
                                                                                select.text("grade_level"))});
        if (select.failed()) return fail(error, step, select.errorText());
    }
    SqlQuery update(db, QStringLiteral("UPDATE students SET curriculum_id = ? WHERE id = ?"));
    // A learner whose row refuses the update keeps an empty id, which reads as the default
    // curriculum; only the database itself failing stops the open.
    for (const auto &[learnerId, curriculumId] : pending) {
        update.add(curriculumId).add(learnerId);
        if (!update.exec(&reason) && update.databaseFault()) return fail(error, step, reason);
    }
    SqlQuery remember(db, QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) "
                                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    remember.add(kBackfillMarkKey).add(QString::number(newest));
    if (!remember.exec(&reason)) return fail(error, step, reason);
    if (!batch.commit(&reason)) return fail(error, step, reason);
    return true;
}

// The rows the keying of an earlier version's file takes between two looks at its Cancel.
constexpr qint64 kKeyingSlice = 20000;
const QString kUpgradeStopped = QStringLiteral("The upgrade was stopped before it finished.");

// The tables whose rows keep their reference's key beside it, the columns, and the index that
// leads with the key.
struct KeyedReferences {
    QLatin1String table;
    QLatin1String code;
    QLatin1String key;
    QLatin1String index;
};
constexpr KeyedReferences kKeyedReferences[] = {
    {QLatin1String("fee_transactions"), QLatin1String("reference_code"), QLatin1String("reference_key"),
     QLatin1String("idx_fee_tx_reference_key")},
    {QLatin1String("pocket_money_ledger"), QLatin1String("ref_code"), QLatin1String("ref_key"),
     QLatin1String("idx_pocket_money_ref_key")},
};
const QLatin1String kReferenceKeysMarkKey("reference_keys_folded_as");

const QString kReferencesStep = QStringLiteral("Keying the ledgers' references");

// The folding a file's keys were made by, as it notes it under markKey; empty when never noted.
bool storedFolding(const QSqlDatabase &db, QLatin1String markKey, QString *folding, QString *reason) {
    SqlQuery query(db, QStringLiteral("SELECT value FROM school_settings WHERE key = ?"));
    query.add(markKey);
    if (!query.exec(reason)) return false;
    if (query.next()) *folding = query.text("value");
    if (query.failed()) {
        *reason = query.errorText();
        return false;
    }
    return true;
}

// Whether the statement selects any row; it reads one index entry at most.
bool anyRow(const QSqlDatabase &db, const QString &statement, bool *any, QString *reason) {
    SqlQuery query(db, statement + QLatin1String(" LIMIT 1"));
    if (!query.exec(reason)) return false;
    *any = query.next();
    if (query.failed()) {
        *reason = query.errorText();
        return false;
    }
    return true;
}

// The lowest and highest id of a table's rows; last stays below first when it holds none.
bool idRange(const QSqlDatabase &db, QLatin1String table, qint64 *first, qint64 *last, QString *reason) {
    SqlQuery range(db, QStringLiteral("SELECT MIN(id) AS first, MAX(id) AS last FROM %1").arg(table));
    if (!range.exec(reason)) return false;
    if (range.next() && !range.value("first").isNull()) {
        *first = range.int64("first");
        *last = range.int64("last");
    }
    if (range.failed()) {
        *reason = range.errorText();
        return false;
    }
    return true;
}

// The references to key: every one again, or those without a key, found through the index that
// leads with it. Named, since statistics gathered while the keys were still missing read as if
// every row lacked one, and the planner would then look for one through every row of the ledger
// at each open, its pages taking the connection's cache as they come.
QString unkeyedReferences(const KeyedReferences &table, bool again) {
    if (again) return QStringLiteral("SELECT id, %1 AS code FROM %2 WHERE 1").arg(table.code, table.table);
    return QStringLiteral("SELECT id, %1 AS code FROM %2 INDEXED BY %3 WHERE %4 IS NULL")
        .arg(table.code, table.table, table.index, table.key);
}

// Whether the references need keying, and whether every one again (another folding made them).
bool referencesToKey(const QSqlDatabase &db, bool *pending, bool *again, QString *error) {
    QString reason, folding;
    if (!storedFolding(db, kReferenceKeysMarkKey, &folding, &reason))
        return fail(error, kReferencesStep, reason);
    *again = folding != QString::number(kReferenceKeyVersion);
    *pending = *again;
    for (const KeyedReferences &table : kKeyedReferences) {
        if (*pending) break;
        if (!anyRow(db, unkeyedReferences(table, false), pending, &reason))
            return fail(error, kReferencesStep, reason);
    }
    return true;
}

// Keys the references an earlier version, or a tool, wrote without one, and every reference
// again when the keys were made by another folding than this program's: a code then compares
// as the writers of this version compare it. An open finding none to key reads one index entry.
// work's bar fills its first half here.
bool keyReferences(const QSqlDatabase &db, QString *error, const LongWork *work) {
    const QString &step = kReferencesStep;
    QString reason;
    bool pending = false, again = false;
    if (!referencesToKey(db, &pending, &again, error)) return false;
    if (!pending) return true;
    TransactionGuard batch(db);
    if (!batch.isOpen()) return fail(error, step, batch.openError());
    constexpr qsizetype kTables = qsizetype(std::size(kKeyedReferences));
    for (qsizetype t = 0; t < kTables; ++t) {
        const KeyedReferences &table = kKeyedReferences[t];
        qint64 first = 0, last = -1;
        if (!idRange(db, table.table, &first, &last, &reason)) return fail(error, step, reason);
        // A slice of rows at a time, in the order of their ids: a ledger of a large school held
        // whole, with a key for each row, would take memory in step with the school.
        SqlQuery select(db, unkeyedReferences(table, again) +
                                QStringLiteral(" AND id > ? ORDER BY id LIMIT %1").arg(kKeyingSlice));
        SqlQuery update(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(table.table, table.key));
        QList<std::pair<qint64, QString>> keys;
        keys.reserve(kKeyingSlice);
        for (qint64 after = first - 1; after < last;) {
            if (work) {
                if (work->cancelled()) return fail(error, step, kUpgradeStopped);
                work->reach(int((t * 100 + 100 * (after - first + 1) / (last - first + 1)) / kTables / 2),
                            step);
            }
            keys.clear();
            select.add(after);
            if (!select.exec(&reason)) return fail(error, step, reason);
            while (select.next())
                keys.append({select.int64("id"), referenceKey(select.text("code"))});
            if (select.failed()) return fail(error, step, select.errorText());
            if (keys.isEmpty()) break;
            for (const auto &[id, key] : std::as_const(keys)) {
                update.add(key).add(id);
                if (!update.exec(&reason)) return fail(error, step, reason);
            }
            after = keys.constLast().first;
        }
    }
    SqlQuery remember(db, QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) "
                                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    remember.add(kReferenceKeysMarkKey).add(QString::number(kReferenceKeyVersion));
    if (!remember.exec(&reason)) return fail(error, step, reason);
    if (!batch.commit(&reason)) return fail(error, step, reason);
    return true;
}

const QLatin1String kSittingKeysMarkKey("mark_sittings_folded_as");
// Raised whenever storedSittingKey folds otherwise, so every mark is keyed again at the next open.
// 2: exam types and subjects fold after NFKC, so a decomposed or full-width spelling is the
// sitting its composed spelling is.
constexpr int kSittingKeyVersion = 2;

const QString kSittingsStep = QStringLiteral("Keying the marks' sittings");

// Whether the marks need keying, and whether every one again (another folding made them).
bool sittingsToKey(const QSqlDatabase &db, bool *pending, bool *again, QString *error) {
    QString reason, folding;
    if (!storedFolding(db, kSittingKeysMarkKey, &folding, &reason)) return fail(error, kSittingsStep, reason);
    *again = folding != QString::number(kSittingKeyVersion);
    *pending = *again;
    // Through the partial index of the marks without a key, named for the reason the ledgers'
    // is (unkeyedReferences): statistics from before the keys were made would walk every mark.
    if (!*pending &&
        !anyRow(db,
                QStringLiteral(
                    "SELECT id FROM assessments INDEXED BY idx_assessments_unkeyed WHERE sitting_key IS "
                    "NULL"),
                pending, &reason))
        return fail(error, kSittingsStep, reason);
    return true;
}

// Keys the marks an earlier version, or a tool, wrote without a key, and every mark again when the
// keys were made by another folding: the triggers settle each sitting a key joins or leaves, so
// marks an earlier version filed twice (or under exam types differing only by blanks) become one
// sitting whose newest counts. An open finding none to key reads one index entry. The marks are
// keyed a stretch of ids at a time inside the one transaction, so that work's bar (its second
// half) moves and its Cancel is heeded until the keys commit.
bool keyMarkSittings(const QSqlDatabase &db, QString *error, const LongWork *work) {
    const QString &step = kSittingsStep;
    QString reason;
    bool pending = false, again = false;
    if (!sittingsToKey(db, &pending, &again, error)) return false;
    if (!pending) return true;
    TransactionGuard batch(db);
    if (!batch.isOpen()) return fail(error, step, batch.openError());
    qint64 first = 0, last = -1;
    if (!idRange(db, QLatin1String("assessments"), &first, &last, &reason)) return fail(error, step, reason);
    const QString key =
        QStringLiteral("quellora_name_fold(subject) || char(31) || quellora_name_fold(exam_type)");
    SqlQuery update(db,
                    QStringLiteral("UPDATE assessments SET sitting_key = %1 WHERE id BETWEEN ? AND ? AND %2")
                        .arg(key, again ? QStringLiteral("sitting_key IS NOT %1").arg(key)
                                        : QStringLiteral("sitting_key IS NULL")));
    for (qint64 from = first; from <= last; from += kKeyingSlice) {
        if (work) {
            if (work->cancelled()) return fail(error, step, kUpgradeStopped);
            work->reach(int(50 + 50 * (from - first) / (last - first + 1)), step);
        }
        update.add(from).add(from + kKeyingSlice - 1);
        if (!update.exec(&reason)) return fail(error, step, reason);
    }
    SqlQuery remember(db, QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) "
                                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    remember.add(kSittingKeysMarkKey).add(QString::number(kSittingKeyVersion));
    if (!remember.exec(&reason)) return fail(error, step, reason);
    if (!batch.commit(&reason)) return fail(error, step, reason);
    return true;
}

const QString kBalancesStep = QStringLiteral("Settling the learners' balances");

bool balancesToSettle(const QSqlDatabase &db, bool *pending, QString *error) {
    QString reason, settled;
    if (!storedFolding(db, kBalancesMarkKey, &settled, &reason)) return fail(error, kBalancesStep, reason);
    *pending = settled != QString::number(kBalancesVersion);
    return true;
}

// Settles every learner's balance from the whole ledger, in one transaction with the note that it
// is done, when the file has none: the triggers keep them from then on. An open finding the note
// reads one setting.
bool settleBalances(const QSqlDatabase &db, QString *error, const LongWork *work) {
    const QString &step = kBalancesStep;
    QString reason;
    bool pending = false;
    if (!balancesToSettle(db, &pending, error)) return false;
    if (!pending) return true;
    if (work) {
        if (work->cancelled()) return fail(error, step, kUpgradeStopped);
        work->reach(0, step);
    }
    TransactionGuard batch(db);
    if (!batch.isOpen()) return fail(error, step, batch.openError());
    const QStringList statements = {
        QStringLiteral("DELETE FROM learner_balances"),
        QStringLiteral("INSERT INTO learner_balances (student_id, balance_cents) SELECT student_id, "
                       "CAST(TOTAL(%1) AS INTEGER) FROM fee_transactions WHERE tx_type IN %2 GROUP BY "
                       "student_id")
            .arg(owedCents("fee_transactions"), kOwedTypes),
    };
    for (const QString &statement : statements)
        if (!execStatement(db, statement, &reason)) return fail(error, step, reason);
    SqlQuery remember(db, QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) "
                                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    remember.add(QString(kBalancesMarkKey)).add(QString::number(kBalancesVersion));
    if (!remember.exec(&reason)) return fail(error, step, reason);
    if (!batch.commit(&reason)) return fail(error, step, reason);
    return true;
}

} // namespace

const QStringList &schemaTables() {
    static const QStringList names = [] {
        QStringList found;
        const QString marker = QStringLiteral("CREATE TABLE IF NOT EXISTS ");
        for (const QString &statement : baseStatements()) {
            if (statement.startsWith(marker))
                found.append(statement.mid(marker.size()).section(QLatin1Char(' '), 0, 0));
        }
        return found;
    }();
    return names;
}

bool isSchemaTable(const QString &table) {
    static const QSet<QString> names(schemaTables().cbegin(), schemaTables().cend());
    return names.contains(table);
}

const QStringList &retiredIndexes() {
    static const QStringList names = [] {
        static const QRegularExpression drop(QStringLiteral("^DROP INDEX IF EXISTS (\\w+)$"));
        QStringList found;
        for (const QStringList *statements : {&baseStatements(), &migratedColumnIndexes()})
            for (const QString &statement : *statements)
                if (const QRegularExpressionMatch match = drop.match(statement); match.hasMatch())
                    found << match.captured(1);
        return found;
    }();
    return names;
}

const QStringList &earlierDefinitions() {
    // A trigger or index changed here keeps its earlier definition listed, as SQLite kept it: an
    // index is made only when missing, so a file made before keeps the one it has.
    static const QStringList statements = {
        QStringLiteral("CREATE TRIGGER users_session_changes AFTER UPDATE OF role, active ON users WHEN "
                       "OLD.role IS NOT NEW.role OR OLD.active IS NOT NEW.active BEGIN UPDATE users SET "
                       "session_changes = session_changes + 1 WHERE id = NEW.id; END"),
        QStringLiteral("CREATE TRIGGER users_session_changes AFTER UPDATE OF role, active, username, "
                       "password_hash ON users WHEN OLD.role IS NOT NEW.role OR OLD.active IS NOT NEW.active "
                       "OR OLD.username IS NOT NEW.username OR (NEW.must_choose_password <> 0 AND "
                       "OLD.password_hash IS NOT NEW.password_hash) BEGIN UPDATE users SET "
                       "session_changes = session_changes + 1 WHERE id = NEW.id; END"),
        QStringLiteral(
            "CREATE INDEX idx_assessments_year_counted ON assessments (academic_year COLLATE NOCASE, "
            "subject, curriculum_id, score, student_id) WHERE superseded = 0"),
        // Settled the whole sitting at every mark added, and at every correction of a figure.
        QStringLiteral("CREATE TRIGGER assessments_sitting_added AFTER INSERT ON assessments WHEN "
                       "NEW.sitting_key IS NOT NULL BEGIN ") +
            settleSitting("NEW") + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER assessments_sitting_moved AFTER UPDATE OF student_id, academic_year, "
                       "term, sitting_key ON assessments BEGIN ") +
            settleSitting("OLD") + settleSitting("NEW") + QStringLiteral("END"),
    };
    return statements;
}

QString balancesSettledCondition() {
    QStringList names;
    for (const QString &statement : ledgerBalanceTriggers())
        names << QLatin1Char('\'') + statement.section(QLatin1Char(' '), 2, 2) + QLatin1Char('\'');
    return QStringLiteral(
               "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = "
               "'fee_transactions' AND name IN (%1)) = %2 AND EXISTS (SELECT 1 FROM school_settings "
               "WHERE key = '%3' AND value = '%4')")
        .arg(names.join(QLatin1String(", ")))
        .arg(names.size())
        .arg(kBalancesMarkKey)
        .arg(kBalancesVersion);
}

QString missedMarkCondition() {
    return QStringLiteral("status IS NOT 'Present' AND status IS NOT 'Late'");
}

bool applySchema(const QSqlDatabase &db, QString *error, Keying keying) {
    QString reason;
    // The statement is named whole: cut short, it would hide the very column or table the
    // reason is about.
    for (const QString &statement : baseStatements()) {
        if (!execStatement(db, statement, &reason)) return fail(error, statement.simplified(), reason);
    }
    if (!addMissingColumns(db, error)) return false;
    for (const QString &statement : migratedColumnIndexes()) {
        if (!execStatement(db, statement, &reason)) return fail(error, statement.simplified(), reason);
    }
    return settleTriggers(db, error) && rebuildClassesAndStreams(db, error) &&
           backfillLearnerCurriculumIds(db, error) && carryAccountsOver(db, error) &&
           (keying == Keying::Later || keySchoolFile(db, error));
}

bool keyingPending(const QSqlDatabase &db, bool *pending, QString *error) {
    bool again = false, sittings = false;
    if (!balancesToSettle(db, pending, error)) return false;
    if (*pending) return true;
    if (!referencesToKey(db, pending, &again, error)) return false;
    if (*pending) return true;
    if (!sittingsToKey(db, &sittings, &again, error)) return false;
    *pending = sittings;
    return true;
}

bool keySchoolFile(const QSqlDatabase &db, QString *error, const LongWork *work) {
    return settleBalances(db, error, work) && keyReferences(db, error, work) &&
           keyMarkSittings(db, error, work);
}

} // namespace quellora
