/*
 * Seeds scratch databases with a demonstration school and checks what lands in them, by row counts
 * and by whole rows. Two tables of expectations pair a label and a SQL statement with its result,
 * and the cases run them against the database that the DatabaseManager singleton has open. The
 * clock is pinned for the whole run, so dates and numbers built from it can be written out as
 * constants. The account hashes are made once and handed to the seed by most cases, while others
 * go through seedDemoData() as a whole. Further cases seed over rows a school already has, over a
 * table that cannot be counted, or register a real school on top of the demonstration.
 */
#include "core/audit/AuditTrail.h"
#include "core/demo/DemoReferenceSeeders.h"
#include "core/demo/DemoSeed.h"
#include "core/finance/ExpenseRecords.h"
#include "core/util/Clock.h"
#include "core/util/Phones.h"
#include "support/AuditChain.h"
#include "support/InterruptedReads.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The moment the clock is pinned to, on which many expected values below depend. Marks and
// attendance are looked up under 2027-03-09, a loan due in 14 days falls on 2027-03-23, and new
// vouchers take the year 2027. Moving this date means changing those constants with it.
const QDateTime kNow(QDate(2027, 3, 9), QTime(7, 45, 0), Qt::LocalTime);

// Lists the tables from the schema itself, so that a table added later enters the dumps and
// comparisons without a change here. Sorting by name gives two databases with the same schema the
// same list, which lets their dumps be compared as plain text.
QStringList schemaTables(const QSqlDatabase &db) {
    QStringList names;
    QSqlQuery query(db);
    // Names beginning with sqlite_ belong to SQLite. Leaving them out keeps sqlite_sequence, with
    // its record of the highest ids given out, from making two databases differ when their own
    // rows agree.
    query.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
               "ORDER BY name"_s);
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// Reads through the manager's open database and takes no handle, so a ScratchDatabase has to be in
// scope when it is called. It suits statements that give one number, such as SELECT COUNT(*).
int count(const QString &sql) {
    return scalar(DatabaseManager::instance()->database(), sql).toInt();
}

// What a statement on the demonstration school gives: its row count, or its rows.
template <typename Value> struct Expected {
    // Names the row in a failure message. It is a plain char literal, which the cases wrap in
    // QLatin1String, so it must stay within Latin-1.
    const char *what;
    QString sql;
    // An int for a row count, or a QStringList for rows in the order the statement returns them.
    Value value;
};

// The demonstration school's rows, counted as a user of each page would count them.
QList<Expected<int>> schoolCounts() {
    // Rows are found by admission number, staff number or house name and not by id, because these
    // counts are also checked on a database whose ids do not start at 1. Fees and streams are
    // expected under 2026, the school's academic_year setting, while projects and memberships
    // carry 2027, the pinned clock's year. "Learners owing" sums the "Term 3" voteheads alone:
    // learner 002 paid 22000 of 22000 and would become a seventh debtor if the 9500 transport
    // invoice were counted. The 90 marks are ten learners by nine learning areas.
    return {
        {"accounts and staff logins", u"SELECT COUNT(*) FROM users"_s, 9},
        {"one bursar account", u"SELECT COUNT(*) FROM users WHERE username = 'bursar' AND role = 'Bursar'"_s,
         1},
        {"no login for the bursar's staff row",
         u"SELECT COUNT(*) FROM users u JOIN staff s ON s.network_username = u.username WHERE s.staff_no = "
         "'STF-006' AND u.role = 'Teacher'"_s,
         0},
        {"staff", u"SELECT COUNT(*) FROM staff"_s, 6},
        {"duties", u"SELECT COUNT(*) FROM teacher_duties"_s, 5},
        {"learners", u"SELECT COUNT(*) FROM students WHERE status = 'Active'"_s, 10},
        {"fee structures",
         u"SELECT COUNT(*) FROM fee_structures WHERE term = 'Term 3' AND academic_year = '2026'"_s, 9},
        {"invoices and payments of the seed",
         u"SELECT COUNT(*) FROM fee_transactions WHERE reference_code LIKE 'BILL-T3-%' OR reference_code "
         u"LIKE "
         "'REF-DEMO-%'"_s,
         20},
        {"learners owing",
         u"SELECT COUNT(*) FROM (SELECT student_id FROM fee_transactions WHERE votehead LIKE "
         "'Term 3%' GROUP BY student_id HAVING SUM(CASE tx_type WHEN 'INVOICE' THEN amount "
         "ELSE -amount END) > 0)"_s,
         6},
        {"marks", u"SELECT COUNT(*) FROM assessments WHERE assessed_at = '2027-03-09'"_s, 90},
        {"54 is AE1", u"SELECT COUNT(*) FROM assessments WHERE score = 54 AND rubric_level = 'AE1'"_s, 1},
        {"96 is EE1 with its points",
         u"SELECT COUNT(*) FROM assessments WHERE score = 96 AND rubric_level = 'EE1' AND points = 8"_s, 1},
        {"attendance today", u"SELECT COUNT(*) FROM attendance WHERE att_date = '2027-03-09'"_s, 10},
        {"one late", u"SELECT COUNT(*) FROM attendance WHERE status = 'Late'"_s, 1},
        {"timetable", u"SELECT COUNT(*) FROM timetable_entries WHERE grade_level = 'Grade 8 (JSS)'"_s, 25},
        {"books", u"SELECT COUNT(*) FROM library_books WHERE available_copies = total_copies - 1"_s, 5},
        {"open loans due in 14 days",
         u"SELECT COUNT(*) FROM book_loans WHERE status = 'Borrowed' AND due_date = '2027-03-23'"_s, 3},
        {"enrolments", u"SELECT COUNT(*) FROM biometric_enrollments"_s, 8},
        {"projects of this year", u"SELECT COUNT(*) FROM cbc_projects WHERE academic_year = '2027'"_s, 3},
        {"clubs", u"SELECT COUNT(*) FROM cocurricular_clubs"_s, 4},
        {"memberships of this year", u"SELECT COUNT(*) FROM club_memberships WHERE academic_year = '2027'"_s,
         4},
        {"assets", u"SELECT COUNT(*) FROM school_assets"_s, 3},
        {"pocket money", u"SELECT COUNT(*) FROM pocket_money_ledger WHERE receipt_no = 'PKT-SEED-001'"_s, 1},
        {"store items", u"SELECT COUNT(*) FROM inventory_items WHERE item_code LIKE 'ITM-%'"_s, 8},
        {"vouchers", u"SELECT COUNT(*) FROM school_expenses WHERE voucher_no LIKE 'VCH-2026-%'"_s, 5},
        {"streams", u"SELECT COUNT(*) FROM classes_and_streams WHERE academic_year = '2026'"_s, 7},
        {"subjects", u"SELECT COUNT(*) FROM school_subjects"_s, 17},
        {"gate passes", u"SELECT COUNT(*) FROM gate_passes"_s, 3},
        {"returned before expected",
         u"SELECT COUNT(*) FROM gate_passes WHERE status = 'RETURNED' AND actual_return_time < "
         "expected_return_time"_s,
         2},
        {"one init entry by admin",
         u"SELECT COUNT(*) FROM audit_logs WHERE action = 'SYSTEM_INIT' AND actor = 'admin'"_s, 1},
        // The operations seed, on the ten demonstration learners.
        {"houses", u"SELECT COUNT(*) FROM dormitories"_s, 2},
        {"girls' beds",
         u"SELECT COUNT(*) FROM dorm_allocations a JOIN students s ON s.id = a.student_id JOIN "
         "dormitories d ON d.id = a.dormitory_id WHERE d.house_name = 'Mt. Kenya House' AND "
         "s.admission_no IN ('ADM-2026-001', 'ADM-2026-003')"_s,
         2},
        {"boys' beds",
         u"SELECT COUNT(*) FROM dorm_allocations a JOIN students s ON s.id = a.student_id JOIN "
         "dormitories d ON d.id = a.dormitory_id WHERE d.house_name = 'Kilimanjaro House' AND "
         "s.admission_no IN ('ADM-2026-004', 'ADM-2026-006')"_s,
         2},
        {"routes", u"SELECT COUNT(*) FROM transport_routes"_s, 2},
        {"riders",
         u"SELECT COUNT(*) FROM transport_allocations a JOIN students s ON s.id = a.student_id WHERE "
         "s.admission_no IN ('ADM-2026-002', 'ADM-2026-005')"_s,
         2},
        {"one transport invoice of 9500",
         u"SELECT COUNT(*) FROM fee_transactions f JOIN students s ON s.id = f.student_id WHERE f.votehead "
         u"LIKE "
         "'Transport%' AND f.amount = 9500 AND f.term = 'Term 3' AND f.academic_year = '2026' AND "
         "s.admission_no = 'ADM-2026-002'"_s,
         1},
        {"all transport invoices",
         u"SELECT COUNT(*) FROM fee_transactions WHERE votehead LIKE 'Transport%'"_s, 1},
        {"sickbay",
         u"SELECT COUNT(*) FROM sickbay_visits v JOIN students s ON s.id = v.student_id WHERE "
         "s.admission_no = 'ADM-2026-001'"_s,
         1},
        {"discipline",
         u"SELECT COUNT(*) FROM discipline_records r JOIN students s ON s.id = r.student_id WHERE "
         "s.admission_no = 'ADM-2026-004'"_s,
         1},
        {"no PV vouchers", u"SELECT COUNT(*) FROM school_expenses WHERE voucher_no LIKE 'PV-%'"_s, 0},
        {"no STR items", u"SELECT COUNT(*) FROM inventory_items WHERE item_code LIKE 'STR-%'"_s, 0},
    };
}

// The demonstration school's own values, as the pages show them: a title, a name or an amount
// changed in the seed changes a row here.
QList<Expected<QStringList>> schoolValues() {
    // queryRows() gives a row as one string with its cells parted by bars, so an empty cell shows
    // as two bars together, as in STF-006, who has no class. Amounts go through printf('%.2f') in
    // the SQL to fix their decimals, which keeps 68000.00 from depending on how a real number is
    // turned into text. Row order is part of the comparison. The duties are listed by raw
    // teacher_id 1 to 5, which holds only where staff ids start at 1, so this table belongs to a
    // newly made database.
    return {
        {"school profile",
         u"SELECT key, value FROM school_settings WHERE key IN ('school_name', 'school_motto', 'nemis_code', "
         "'county', 'academic_year', 'current_term', 'principal_name') ORDER BY key"_s,
         {u"academic_year|2026"_s, u"county|Nairobi County"_s, u"current_term|Term 3"_s,
          u"nemis_code|KE-SCH-40912"_s, u"principal_name|Dr. Jane Njeri Karanja"_s,
          u"school_motto|Excellence, Integrity & Competency"_s, u"school_name|Viruvuvi Radad Ezeveve"_s}},
        {"accounts",
         u"SELECT username, role, full_name FROM users ORDER BY id"_s,
         {u"admin|Principal|Jane Njeri Karanja (Principal)"_s,
          u"bursar|Bursar|Joseph Mutua Musyoka (Senior Bursar)"_s,
          u"teacher|Teacher|Grace Wanjiru Mwangi (CBC Coordinator)"_s,
          u"secretary|Secretary|Ann Wambui Kariuki (Admissions)"_s,
          u"mwangi|Teacher|Grace Wanjiru Mwangi (Grade 8 (JSS))"_s,
          u"ochieng|Teacher|Peter Otieno Ochieng (Grade 9 (JSS))"_s,
          u"odhiambo|Teacher|Faith Akinyi Odhiambo (Grade 7 (JSS))"_s,
          u"kiptoo|Teacher|Samuel Kiprop Kiptoo (Grade 6)"_s,
          u"kamau|Teacher|Mercy Nduta Kamau (Grade 5)"_s}},
        {"staff",
         u"SELECT staff_no, full_name, tsc_number, role_department, qualification, printf('%.1f', "
         "tpad_score), printf('%.2f', basic_salary), assigned_class, network_username FROM staff ORDER BY "
         "staff_no"_s,
         {u"STF-001|Grace Wanjiru Mwangi|TSC-801120|STEM & Mathematics|B.Ed (Science)|94.5|68000.00|Grade 8 "
          "(JSS)|mwangi"_s,
          u"STF-002|Peter Otieno Ochieng|TSC-801121|Languages & Kiswahili|B.Ed (Arts)|91.0|62000.00|Grade 9 "
          "(JSS)|ochieng"_s,
          u"STF-003|Faith Akinyi Odhiambo|TSC-801122|Pre-Technical & Digital|B.Sc Computer Ed|93.2|65000.00|"
          "Grade 7 (JSS)|odhiambo"_s,
          u"STF-004|Samuel Kiprop Kiptoo|TSC-801123|Agriculture & Nutrition|B.Ed Agriculture|89.5|59000.00|"
          "Grade 6|kiptoo"_s,
          u"STF-005|Mercy Nduta Kamau|TSC-801124|Creative Arts & Sports|Dip. Education|88.0|52000.00|Grade 5|"
          "kamau"_s,
          u"STF-006|Joseph Mutua Musyoka|N/A-FIN-01|Finance & Bursary|CPA(K), B.Com|95.0|72000.00||bursar"_s}},
        {"duties",
         u"SELECT teacher_id, duty_area FROM teacher_duties ORDER BY teacher_id"_s,
         {u"1|Morning Assembly, Flag Raising & Main Gate Biometric Check"_s,
          u"2|Dining Hall, School Meals Quality & Tea/Lunch Supervision"_s,
          u"3|Games, Clubs, ICT Lab & Co-Curricular Supervision"_s,
          u"4|Agriculture Plot, Sanitation & Compound Inspection"_s,
          u"5|Boarding Dormitory Roll-Call & Evening Prep Supervision"_s}},
        {"learners",
         u"SELECT admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, pathway, "
         "boarding_status, guardian_name FROM students ORDER BY admission_no"_s,
         {u"ADM-2026-001|Amani Wanjiku Njoroge|Female|2012-03-14|UPI-KE-9001A|Grade 8 (JSS)|East|STEM "
          "(Science, Technology, Engineering & Mathematics)|Boarding|Guardian A01"_s,
          u"ADM-2026-002|Brian Kipchumba Rotich|Male|2012-07-22|UPI-KE-9002B|Grade 8 (JSS)|East|STEM "
          "(Science, Technology, Engineering & Mathematics)|Day Scholar|Guardian A02"_s,
          u"ADM-2026-003|Chebet Nasimiyu Wekesa|Female|2011-11-05|UPI-KE-9003C|Grade 9 (JSS)|North|Social "
          "Sciences & Humanities|Boarding|Guardian A03"_s,
          u"ADM-2026-004|David Mwenda Kirimi|Male|2011-05-19|UPI-KE-9004D|Grade 9 (JSS)|North|STEM (Science, "
          "Technology, Engineering & Mathematics)|Boarding|Guardian A04"_s,
          u"ADM-2026-005|Esther Atieno Owino|Female|2013-02-10|UPI-KE-9005E|Grade 7 (JSS)|West|Arts & "
          "Sports Science|Day Scholar|Guardian A05"_s,
          u"ADM-2026-006|Felix Kamau Gitau|Male|2013-09-28|UPI-KE-9006F|Grade 7 (JSS)|West|STEM (Science, "
          "Technology, Engineering & Mathematics)|Boarding|Guardian A06"_s,
          u"ADM-2026-007|Gladys Moraa Nyaboke|Female|2014-04-12|UPI-KE-9007G|Grade 6|Green|General CBC (PP1 "
          "- Grade 9)|Day Scholar|Guardian A07"_s,
          u"ADM-2026-008|Hassan Abdi Omar|Male|2014-08-30|UPI-KE-9008H|Grade 6|Green|General CBC (PP1 - "
          "Grade 9)|Day Scholar|Guardian A08"_s,
          u"ADM-2026-009|Imani Zawadi Mutiso|Female|2015-01-17|UPI-KE-9009J|Grade 5|Blue|General CBC (PP1 - "
          "Grade 9)|Day Scholar|Guardian A09"_s,
          u"ADM-2026-010|Joel Kibet Langat|Male|2016-06-25|UPI-KE-9010K|Grade 4|Gold|General CBC (PP1 - "
          "Grade 9)|Day Scholar|Guardian A10"_s}},
        {"fee structures",
         u"SELECT grade_level, votehead, printf('%.2f', amount) FROM fee_structures ORDER BY id"_s,
         {u"Grade 8 (JSS)|Tuition & CBC Lab Levy|18500.00"_s, u"Grade 8 (JSS)|Boarding & Meals|14000.00"_s,
          u"Grade 8 (JSS)|Activity, Sports & ICT|3500.00"_s,
          u"Grade 9 (JSS)|Tuition & KNEC KJSEA Prep|21000.00"_s, u"Grade 9 (JSS)|Boarding & Meals|14000.00"_s,
          u"Grade 7 (JSS)|Tuition & CBC Lab Levy|17500.00"_s, u"Grade 6|Tuition & KPSEA Materials|14500.00"_s,
          u"Grade 5|Tuition & Learning Materials|12500.00"_s,
          u"Grade 4|Tuition & Learning Materials|12500.00"_s}},
        {"each learner's invoice and payment",
         u"SELECT s.admission_no, i.receipt_no, i.votehead, printf('%.2f', i.amount), i.recorded_by, "
         "p.receipt_no, p.votehead, printf('%.2f', p.amount), p.payment_method, p.reference_code, "
         "p.recorded_by FROM fee_transactions i JOIN fee_transactions p ON p.student_id = i.student_id AND "
         "p.tx_type = 'PAYMENT' JOIN students s ON s.id = i.student_id WHERE i.reference_code LIKE "
         "'BILL-T3-%' ORDER BY s.admission_no"_s,
         [] {
             // One entry per learner in admission-number order, so fees[0] is ADM-2026-001. The
             // invoiced sums agree with the fee structures above: learner 001 boards in Grade 8
             // and owes 18500 + 14000 + 3500 = 36000, while learner 002, a day scholar in the same
             // grade, goes without the 14000 for boarding and owes 22000. Six entries have paid
             // less than invoiced, which is the count of learners owing in schoolCounts(). A
             // change to a sum here must keep both in step.
             const struct {
                 // Whole shillings; the pattern below adds the ".00" that the SQL's printf gives
                 // the stored amounts.
                 int invoiced, paid;
                 const char *method;
             } fees[] = {{36000, 32000, "Mobile Money"}, {22000, 22000, "Bank Transfer"},
                         {35000, 28500, "Mobile Money"}, {35000, 35000, "Bank Transfer"},
                         {17500, 12000, "Cash"},         {31500, 25000, "Mobile Money"},
                         {14500, 14500, "Cheque"},       {14500, 9500, "Mobile Money"},
                         {12500, 10000, "Cash"},         {12500, 12500, "Mobile Money"}};
             QStringList rows;
             // Builds the ten rows from the learner's number, as the references follow it. For n =
             // 3 the markers become 003, 0003, 35000, 28500, "Mobile Money" and 1003, giving
             // ADM-2026-003 with INV-2026-0003, RCT-2026-0003 and REF-DEMO-1003. Marker %2 stands
             // twice and both places are filled by one arg() call, which is why invoice and
             // receipt share their number.
             for (int n = 1; n <= 10; ++n)
                 rows << u"ADM-2026-%1|INV-2026-%2|Term 3 Consolidated Fees|%3.00|System Billing|RCT-2026-%2|"
                         "Term 3 Fee Payment|%4.00|%5|REF-DEMO-%6|Joseph Mutua Musyoka"_s
                             .arg(n, 3, 10, QLatin1Char('0'))
                             .arg(n, 4, 10, QLatin1Char('0'))
                             .arg(fees[n - 1].invoiced)
                             .arg(fees[n - 1].paid)
                             .arg(QLatin1String(fees[n - 1].method))
                             .arg(1000 + n);
             // The join behind these rows pairs an invoice with the learner's payments, so a
             // second payment for a learner would return that learner twice and break the match
             // with one row per learner.
             return rows;
         }()},
        {"marks by learner in learning-area order",
         u"SELECT s.admission_no, group_concat(a.score, ' ') FROM (SELECT * FROM assessments ORDER BY id) a "
         "JOIN students s ON s.id = a.student_id GROUP BY s.admission_no ORDER BY s.admission_no"_s,
         {u"ADM-2026-001|92.0 88.0 84.0 91.0 86.0 82.0 95.0 89.0 90.0"_s,
          u"ADM-2026-002|78.0 74.0 71.0 82.0 76.0 73.0 85.0 79.0 80.0"_s,
          u"ADM-2026-003|85.0 91.0 89.0 77.0 83.0 92.0 79.0 88.0 94.0"_s,
          u"ADM-2026-004|94.0 82.0 79.0 96.0 88.0 81.0 93.0 84.0 87.0"_s,
          u"ADM-2026-005|64.0 72.0 68.0 61.0 75.0 70.0 66.0 91.0 78.0"_s,
          u"ADM-2026-006|73.0 69.0 74.0 81.0 77.0 72.0 84.0 76.0 79.0"_s,
          u"ADM-2026-007|88.0 85.0 83.0 86.0 90.0 84.0 82.0 87.0 91.0"_s,
          u"ADM-2026-008|56.0 62.0 59.0 54.0 65.0 61.0 58.0 72.0 68.0"_s,
          u"ADM-2026-009|79.0 83.0 80.0 75.0 82.0 78.0 77.0 85.0 84.0"_s,
          u"ADM-2026-010|82.0 79.0 76.0 84.0 80.0 77.0 81.0 88.0 86.0"_s}},
        {"books",
         u"SELECT isbn, title, author, category, total_copies, available_copies FROM library_books ORDER BY "
         "isbn"_s,
         {u"978-9966-01-101-1|KLB Top Scholar Integrated Science Grade 8|KLB Publishers|STEM / Science|40|39"_s,
          u"978-9966-01-102-8|Oxford Active Mathematics Grade 8|Oxford East Africa|Mathematics|45|44"_s,
          u"978-9966-01-103-5|Longhorn Kiswahili Kitukuzwe Gredi 8|Longhorn Publishers|Languages|38|37"_s,
          u"978-9966-01-104-2|Moran Pre-Technical & Computer Studies JSS|Moran Publishers|Technical & ICT|30|29"_s,
          u"978-9966-01-105-9|Spotlight Agriculture & Nutrition Grade 9|Spotlight Publishers|Applied "
          "Sciences|35|34"_s}},
        {"store items",
         u"SELECT item_code, item_name, category, unit, quantity_in_stock, min_reorder_level, printf('%.2f', "
         "unit_cost), supplier, location FROM inventory_items ORDER BY id"_s,
         {u"ITM-BK-001|CBC Grade 7 Integrated Science Course Book|Textbooks|Pcs|140|25|650.00|Kenya "
          u"Literature "
          "Bureau (KLB)|Main School Store"_s,
          u"ITM-BK-002|CBC Grade 8 Mathematics Learner's Book|Textbooks|Pcs|120|20|720.00|Oxford University "
          "Press EA|Main School Store"_s,
          u"ITM-ST-001|A4 Ruled 200 Pages Exercise Books|Exercise Books|Pcs|450|50|85.00|Kartasi Industries "
          "Ltd|Main School Store"_s,
          u"ITM-UN-001|School Blazer & Cardigan (Navy Blue)|Uniforms|Sets|85|15|2400.00|Rivatex East Africa|"
          "Main School Store"_s,
          u"ITM-LB-001|Microscope Glass Slides & Cover Slips|Lab Supplies|Boxes|8|25|450.00|School Science "
          "Supplies Ltd|Main School Store"_s,
          u"ITM-SP-001|Football & Volleyball Match Balls|Sports Gear|Pcs|18|5|2800.00|Nairobi Sports House|"
          "Main School Store"_s,
          u"ITM-ST-002|A4 Printing Paper (80gsm Cartons)|Stationery|Boxes|4|10|3200.00|Kensta Paper "
          "Merchants|Main School Store"_s,
          u"ITM-CL-001|Hand Sanitizer & Disinfectant (5L)|Cleaning Supplies|Jugs|24|8|1200.00|Kapa Oil "
          "Refineries|Main School Store"_s}},
        {"vouchers",
         u"SELECT voucher_no, category, printf('%.2f', amount), payee, payment_mode, ref_code, approved_by, "
         "status FROM school_expenses ORDER BY voucher_no"_s,
         {u"VCH-2026-0001|Teacher & Staff Salary|145000.00|TSC & Board Teachers Payroll|Bank EFT|EFT-NOV-01|"
          "Dr. Jane Njeri Karanja|Disbursed"_s,
          u"VCH-2026-0002|Food & Dining Supplies|38500.00|Molo Grain & Cereals Wholesalers|M-Pesa B2C|"
          "MP-FOOD-92|Dr. Jane Njeri Karanja|Disbursed"_s,
          u"VCH-2026-0003|Electricity & Water Utilities|14200.00|Kenya Power & Lighting Co / Water|M-Pesa "
          "Paybill|KPLC-T3-44|Dr. Jane Njeri Karanja|Disbursed"_s,
          u"VCH-2026-0004|Science Lab & CBC Consumables|22000.00|School Science Supplies Ltd|Bank EFT|"
          "EFT-LAB-88|Dr. Jane Njeri Karanja|Disbursed"_s,
          u"VCH-2026-0005|School Bus Fuel & Fleet Service|18400.00|TotalEnergies Service Station|Corporate "
          "Card|CARD-BUS-12|Dr. Jane Njeri Karanja|Disbursed"_s}},
        {"classes and streams",
         u"SELECT grade_level, stream_name, class_teacher_name, room, capacity FROM classes_and_streams "
         u"ORDER "
         "BY id"_s,
         {u"Grade 8 (JSS)|East|Grace Wanjiru Mwangi|Room 201 (JSS Wing)|45"_s,
          u"Grade 8 (JSS)|West|Unassigned|Room 202 (JSS Wing)|45"_s,
          u"Grade 9 (JSS)|North|Peter Otieno Ochieng|Room 301 (Senior Wing)|45"_s,
          u"Grade 7 (JSS)|West|Faith Akinyi Odhiambo|Room 105 (JSS Wing)|45"_s,
          u"Grade 6|Green|Samuel Kiprop Kiptoo|Room 101 (Primary Wing)|40"_s,
          u"Grade 5|Blue|Mercy Nduta Kamau|Room 102 (Primary Wing)|40"_s,
          u"Grade 4|Gold|Unassigned|Room 103 (Primary Wing)|40"_s}},
        {"clubs",
         u"SELECT c.club_name, c.category, c.patron_name, c.meeting_day, s.admission_no, m.role_in_club, "
         "m.achievement FROM cocurricular_clubs c JOIN club_memberships m ON m.club_id = c.id JOIN students "
         "s "
         "ON s.id = m.student_id ORDER BY c.id"_s,
         {u"Kenya Science & Engineering Fair (KSEF)|Academic Club|Mrs. Grace Wanjiru Mwangi|Wednesday 3:45 "
          "PM|ADM-2026-001|Club Captain|Regional Finalist"_s,
          u"Kenya Scouts Association|Scouting & Community|Mr. Peter Otieno Ochieng|Friday 3:30 "
          "PM|ADM-2026-002|Member|Active"_s,
          u"School Football & Athletics Squad|Games & Sports|Mr. Samuel Kiprop Kiptoo|Tuesday & Thursday "
          "4:00 PM|ADM-2026-003|Member|Active"_s,
          u"Drama & Kenya Music Festival Choir|Music & Drama|Ms. Mercy Nduta Kamau|Thursday 3:30 "
          "PM|ADM-2026-004|Member|Active"_s}},
        {"assets",
         u"SELECT asset_tag, asset_name, category, serial_or_reg_no, location, printf('%.2f', "
         "purchase_value), custodian FROM school_assets ORDER BY asset_tag"_s,
         {u"BOM-ICT-001|Epson EB-X49 Classroom Projector|ICT & Tablets|EPS-994021|Grade 8 "
          "Lab|72000.00|Deputy Principal"_s,
          u"BOM-LAB-014|Olympus Compound Microscopes (Set of 10)|Lab Equipment|OLY-ML-441|Integrated Science "
          "Lab|145000.00|Lab Technician"_s,
          u"BOM-VEH-001|Isuzu 51-Seater School Bus (KDK 412J)|School Bus/Vehicle|KDK 412J|Transport "
          "Yard|5800000.00|Transport Officer"_s}},
        {"CBC projects",
         u"SELECT s.admission_no, p.subject, p.project_title, printf('%.1f', p.score), p.rubric_level FROM "
         "cbc_projects p JOIN students s ON s.id = p.student_id ORDER BY p.id"_s,
         {u"ADM-2026-001|Integrated Science|Solar Water Distiller Model|17.5|EE2"_s,
          u"ADM-2026-003|Agriculture & Nutrition|Kitchen Sack Garden Yield Log|16.0|ME1"_s,
          u"ADM-2026-005|Pre-Technical Studies|Bridge Truss Load Prototype|18.0|EE1"_s}},
        {"pocket money",
         u"SELECT receipt_no, tx_type, printf('%.2f', amount), payment_mode, ref_code, description FROM "
         "pocket_money_ledger"_s,
         {u"PKT-SEED-001|DEPOSIT|2500.00|M-Pesa|UJK9912AB|Termly Pocket Money Deposit"_s}},
        {"gate passes",
         u"SELECT admission_no, student_name, pass_type, reason, authorized_by, accompanied_by, status FROM "
         "gate_passes ORDER BY id"_s,
         {u"ADM-2026-001|Amani Wanjiku Njoroge|Medical / Hospital|Dental Appointment & Medical Review at "
          "Sub-County Hospital|Dr. Jane Njeri Karanja (Principal)|Matron Lucy Wairimu|ACTIVE"_s,
          u"ADM-2026-003|Chebet Nasimiyu Wekesa|Official Function|Regional KICD / KNEC Science & Tech "
          "Symposium Delegation|Paul Ndegwa Maina (Deputy)|Samuel Kiprop Kiptoo (Activities "
          "Master)|RETURNED"_s,
          u"ADM-2026-006|Felix Kamau Gitau|Family Emergency / Bereavement|Family Bereavement & Funeral "
          "Attendance|Dr. Jane Njeri Karanja (Principal)|Guardian A06 (Father)|RETURNED"_s}},
        // The operations seed.
        {"houses",
         u"SELECT house_name, gender, bed_capacity, matron_patron, house_points, notes FROM dormitories "
         u"ORDER "
         "BY id"_s,
         {u"Mt. Kenya House|Girls|60|Matron Lucy Wairimu|145|Girls Upper Boarding Wing"_s,
          u"Kilimanjaro House|Boys|60|Mr. Daniel Kiprono|132|Boys East Compound Block"_s}},
        {"routes",
         u"SELECT route_name, vehicle_reg, driver_name, pickup_zones, printf('%.2f', term_fee), "
         "insurance_expiry, inspection_expiry FROM transport_routes ORDER BY route_name"_s,
         {u"RT-01 Thika Road / Ruiru Express|KDK 412B|Hassan Juma Mwinyi|Kahawa Sukari, Membley, "
          "Kimbo|9500.00|2027-08-09|2027-10-09"_s,
          u"RT-02 Karen / Langata Shuttle|KDL 805M|Patrick Kamande Gachie|Galleria, Bomas, Karen "
          "Hardy|11000.00|2027-03-29|2027-07-09"_s}},
        {"sickbay and discipline",
         u"SELECT s.admission_no, v.diagnosis, v.recorded_by, v.status FROM sickbay_visits v JOIN students s "
         "ON s.id = v.student_id UNION ALL SELECT s.admission_no, r.category, r.recorded_by, r.status FROM "
         "discipline_records r JOIN students s ON s.id = r.student_id"_s,
         {u"ADM-2026-001|Dehydration / mild exhaustion|Nurse Rose Chepkoech|Treated & Returned to Class"_s,
          u"ADM-2026-004|Routine Punctuality|Deputy Principal|Resolved"_s}},
    };
}

} // namespace

// Qt Test runs the private slots as cases, except for initTestCase(), cleanupTestCase() and
// init(), which it calls around them, and the slots ending in _data, which supply the rows for the
// case of the same name. Cases make their own ScratchDatabase; what they share is the manager
// singleton, the pinned clock and m_hashes, so a new case must not rely on rows left by another.
class DemoSeedTest : public QObject {
    Q_OBJECT

    // The logins' key derivations cost most of a seed; most cases reuse one set.
    QList<DemoAccountHash> m_hashes;

    // Does the work of a full seed without deriving keys again. The order matters: the school
    // comes first, then its administrator is signed in, then the operations are written, because
    // the operations' audit entries take the signed-in user as their actor. Without the sign-in
    // they would be written as "system", as operationsOnASchoolOfItsOwn() shows.
    static void seedWithHashes(const QList<DemoAccountHash> &hashes) {
        DatabaseManager *database = DatabaseManager::instance();
        UserRecord administrator;
        // The administrator record is used only when seedSchool() reports that it seeded. On a
        // refusal the current user stays as it was, and the operations seed still runs.
        if (database->demoSeed().seedSchool(hashes, &administrator)) database->setCurrentUser(administrator);
        database->seedDemoOperations();
    }

private slots:
    // Sets up what the whole run shares. A failed check here makes Qt Test skip the cases, so they
    // never run with an incomplete set of hashes.
    void initTestCase() {
        setApplicationIdentity();
        // Pinned before any database is opened, so that times taken from the clock, even while a
        // new file is being created, come from the fixed moment.
        Clock::pin(kNow);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // The demonstration seeder is reached through the manager, hence the scratch database
        // above. The set is made with the demo passwords as they stand in a new database, so a
        // case that changes one of those settings has to seed through seedDemoData(); these hashes
        // would not know about the change.
        m_hashes = DatabaseManager::instance()->demoSeed().hashDemoAccounts();
        // Nine accounts: admin, bursar, teacher and secretary, and the five logins of the teaching
        // staff.
        QCOMPARE(m_hashes.size(), 9);
    }
    // Gives the process its running clock back, since the pin was set once for all cases and not
    // per case.
    void cleanupTestCase() { Clock::unpin(); }
    // Runs before each case and each data row. The manager is a single shared instance, so a user
    // signed in by one case could otherwise sign the next one's audit entries. The cases that
    // expect the actor "system" or an empty current user depend on this reset.
    void init() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }

    // One numbering for vouchers whatever makes them: the demonstration school's and the one the
    // desk records after them run on in the same form (the sixth "VCH-<year>-0006" after
    // "VCH-2026-0005", not beside "VCH-2026-005").
    void vouchersShareOneNumbering() {
        // Seeding leaves five vouchers, VCH-2026-0001 to VCH-2026-0005, and the one recorded here
        // must come out as VCH-2027-0006. The year comes from the pinned clock, while the running
        // number carries on across the change of year and does not start again at 0001.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        seedWithHashes(m_hashes);
        ExpenseRecord expense;
        expense.payee = u"Nairobi Water"_s;
        // Money counts in cents, so this is 5000.00.
        expense.amount = Money::fromCents(500000);
        QString error;
        QString number;
        // The number is assigned while recording and handed back through the last argument; the
        // expense itself is passed in without one.
        QVERIFY2(DatabaseManager::instance()->recordExpense(expense, &error, &number), qPrintable(error));
        QCOMPARE(number, u"VCH-%1-0006"_s.arg(kNow.date().year()));
        // Read back from the table, so the form is checked on what was stored and not just on the
        // number returned to the caller. Ordering by id puts the recorded voucher after the seeded
        // five.
        const QStringList numbers =
            queryRows(scratch.db(), u"SELECT voucher_no FROM school_expenses ORDER BY id"_s);
        QCOMPARE(numbers.size(), 6);
        // Anchored at both ends, so a prefix such as PV- or a three-digit number such as
        // VCH-2026-005 does not match.
        static const QRegularExpression oneForm(u"^VCH-\\d{4}-\\d{4}$"_s);
        for (const QString &voucher : numbers)
            QVERIFY2(oneForm.match(voucher).hasMatch(), qPrintable(voucher));
    }

    // A fresh file, and one whose tables were filled and emptied before: ids then start past 1,
    // and every row that points at a learner, a member of staff, a book or a club still lands.
    void seedsTheWholeSchool_data() {
        // Qt Test runs seedsTheWholeSchool() once per row and hands it this flag through QFETCH.
        QTest::addColumn<bool>("emptiedBefore");
        QTest::newRow("fresh file") << false;
        QTest::newRow("tables emptied before") << true;
    }

    // Goes through seedDemoData() and so derives the account keys anew, which checks the seed as a
    // whole, its sign-in included. The counts come first; the checks after them cover the
    // settings, the stock levels, SQLite's own consistency, the audit chain and the phone numbers.
    void seedsTheWholeSchool() {
        QFETCH(bool, emptiedBefore);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        if (emptiedBefore) {
            // SQLite gives an AUTOINCREMENT table an id one above the seq kept here, so with 40
            // the first learner gets id 41. That imitates tables which once held rows, without
            // inserting and deleting any. A seed that assumed ids from 1 would then leave its
            // child rows pointing at parents that do not exist, which the joins in schoolCounts()
            // and the foreign key check below bring out.
            for (const QString &table :
                 {u"students"_s, u"staff"_s, u"library_books"_s, u"cocurricular_clubs"_s})
                QVERIFY(exec(db, u"INSERT INTO sqlite_sequence (name, seq) VALUES ('%1', 40)"_s.arg(table)));
        }
        DatabaseManager *database = DatabaseManager::instance();
        database->seedDemoData();

        // The same counts are expected for both data rows, because none of the statements names an
        // id.
        for (const Expected<int> &expected : schoolCounts())
            QVERIFY2(count(expected.sql) == expected.value,
                     qPrintable(u"%1: %2 rows"_s.arg(QLatin1String(expected.what)).arg(count(expected.sql))));

        // The seed leaves its administrator signed in, and the actor check further down builds on
        // that.
        QCOMPARE(database->currentUser().username, u"admin"_s);
        QCOMPARE(database->currentUser().role, u"Principal"_s);
        QCOMPARE(database->getSetting(u"academic_year"_s).value(), u"2026"_s);
        QCOMPARE(database->getSetting(u"current_term"_s).value(), u"Term 3"_s);
        // Not set up: the sign-in window offers registration over it and the window its set-up
        // wizard, until the school registers or goes through the wizard.
        QCOMPARE(database->getSetting(u"setup_completed"_s, u"<unset>"_s).value(), u"<unset>"_s);
        // Two store items stand below their reorder level: the microscope slides with 8 against 25
        // and the printing paper with 4 against 10. The other six are above theirs, the closest
        // being the sanitizer with 24 against 8.
        QCOMPARE(database->countLowStockItems().value(), 2);
        // integrity_check answers with the single word "ok" when it finds nothing wrong with the
        // file's structure; it does not look at foreign keys, which is why the next check is
        // needed too.
        QCOMPARE(scalar(db, u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        // foreign_key_check returns one row per broken reference, so an empty list means that all
        // declared references have their parent row.
        QCOMPARE(queryRows(db, u"PRAGMA foreign_key_check"_s), QStringList());
        // The result has two layers: ok() tells whether the log could be read at all, and value()
        // holds the verdict. ok() has to be checked first, and why() explains a failed read.
        const Fetched<ChainCheck> chain = database->verifyAuditChain();
        QVERIFY2(chain.ok(), qPrintable(chain.why()));
        QVERIFY(chain.value().intact);
        // A chain without entries, or with a single one, has no link to compare, so "intact" would
        // say little. More than one entry shows that real links were followed.
        QVERIFY(chain.value().examined > 1);
        // The actor of the operations' writers is the demonstration administrator.
        QCOMPARE(count(u"SELECT COUNT(*) FROM audit_logs WHERE actor <> 'admin'"_s), 0);
        // Every phone stands in the one form the writers store, written past them or through them.
        const QStringList phones = queryRows(
            db, u"SELECT guardian_phone FROM students UNION ALL SELECT emergency_phone FROM students "
                "WHERE emergency_phone <> '' UNION ALL SELECT phone FROM staff UNION ALL "
                "SELECT guardian_phone FROM gate_passes UNION ALL "
                "SELECT driver_phone FROM transport_routes"_s);
        // The ten learners' guardian phones alone make ten rows, so more than ten shows that the
        // other tables in the UNION ALL gave phones as well. It also keeps the loop below from
        // passing on an empty list.
        QVERIFY(phones.size() > 10);
        // A stored phone must be one that canonicalPhone() leaves unchanged. Comparing it with
        // itself in this way spares the case a copy of the format.
        for (const QString &phone : phones)
            QVERIFY2(canonicalPhone(phone) == phone, qPrintable(phone));
    }

    // Complements the counts: a row with a wrong title or amount still counts as one, but differs
    // here. It runs on a new database alone, since some of the statements show ids.
    void seedsTheSchoolsOwnValues() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        seedWithHashes(m_hashes);
        for (const Expected<QStringList> &pinned : schoolValues()) {
            const QStringList rows = queryRows(scratch.db(), pinned.sql);
            // The message prints all the rows found, which makes it easy to compare them with the
            // table and to carry an intended change of the seed over into schoolValues().
            QVERIFY2(rows == pinned.value,
                     qPrintable(u"%1:\n%2"_s.arg(QLatin1String(pinned.what), rows.join(u'\n'))));
        }
    }

    // Grace Wanjiru Mwangi's row names the login "mwangi"; the demonstration's "teacher" login
    // carries her name but no row names it. Opened again as a file an earlier version left, the
    // school ties no login to her by a name: both stay as they were, and her row still names hers.
    void reopenedDemonstrationTiesNoLoginByName() {
        // Passes through a real close and open, because the behaviour under test belongs to
        // opening a file and not to seeding it.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        seedWithHashes(m_hashes);
        const QSqlDatabase db = scratch.db();
        // Removing this marker is what turns the newly seeded database into the earlier file
        // described above. With the row still in place, the reopening would not put the question
        // to the test.
        QVERIFY(exec(db, u"DELETE FROM school_settings WHERE key = 'persons_logins_gathered'"_s));
        DatabaseManager *database = DatabaseManager::instance();
        database->closeDatabase();
        // Opens the same file again. The checks after this call scratch.db() anew and leave the
        // handle taken before the close alone.
        QVERIFY(database->openDatabase(scratch.path()));
        // No account may have been switched off. The audit query below asks the same of the log,
        // so a login disabled and then enabled again would still be noticed there.
        QCOMPARE(queryRows(scratch.db(), u"SELECT username FROM users WHERE active = 0"_s), QStringList());
        QCOMPARE(queryRows(scratch.db(), u"SELECT network_username FROM staff WHERE staff_no = 'STF-001'"_s),
                 QStringList{u"mwangi"_s});
        QCOMPARE(queryRows(scratch.db(), u"SELECT details FROM audit_logs WHERE action = 'USER_DISABLED'"_s),
                 QStringList());
        // Signing in shows that both accounts still work in practice, beyond their active flags.
        // The two logins stay separate accounts although they carry the same person's name.
        QVERIFY(database->authenticateUser(u"teacher"_s, u"teacher123"_s));
        QVERIFY(database->authenticateUser(u"mwangi"_s, u"teacher123"_s));
        database->setCurrentUser(UserRecord());
    }

    // The passwords are settings: stored only as hashes salted with a UUID, and they sign in.
    void demoAccountsSignInWithTheirSettings() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *database = DatabaseManager::instance();
        // Set before the seed, because the hashes are made from the settings while it runs. For
        // the same reason the shared m_hashes cannot be used here.
        QVERIFY(database->setSecretSetting(u"demo_bursar_password"_s, u"kilimo456"_s));
        database->seedDemoData();
        const QSqlDatabase db = scratch.db();
        // A UUID written without braces is 32 hex digits and 4 hyphens, hence the length of 36.
        // The pattern ties the hash to its scheme and to the figure 210000, so changing either in
        // the program has to be followed here. All nine accounts must match.
        QCOMPARE(count(u"SELECT COUNT(*) FROM users WHERE length(password_salt) = 36 AND password_hash LIKE "
                       "'pbkdf2_sha256$210000$%'"_s),
                 9);
        // Searches the text of all tables and not just users, so a password that stayed readable
        // in a setting or in an audit detail is found too. The list holds the bursar password set
        // above along with the defaults of the other accounts.
        const QString dump = dumpTables(db, schemaTables(db));
        for (const QString &password : {u"admin123"_s, u"teacher123"_s, u"secretary123"_s, u"kilimo456"_s})
            QVERIFY2(!dump.contains(password), qPrintable(password));

        struct Login {
            QString username, password, role;
        };
        // Three kinds of login: an office account with its default password, the account whose
        // setting was changed, and a member of staff using the password that the teaching logins
        // share.
        const Login logins[] = {{u"admin"_s, u"admin123"_s, u"Principal"_s},
                                {u"bursar"_s, u"kilimo456"_s, u"Bursar"_s},
                                {u"mwangi"_s, u"teacher123"_s, u"Teacher"_s}};
        for (const Login &login : logins) {
            // Declared inside the loop so that each login starts from an empty record, and a role
            // left over from the previous one cannot pass the check.
            UserRecord user;
            QVERIFY2(database->authenticateUser(login.username, login.password, &user),
                     qPrintable(login.username));
            QCOMPARE(user.role, login.role);
        }
        // The setting replaces the default password; it does not add a second one that also works.
        QVERIFY(!database->authenticateUser(u"bursar"_s, u"bursar123"_s));
    }

    // The first seed uses the shared hashes, the second goes through seedDemoData(). Comparing
    // whole dumps covers changed rows as well as added ones: accounts written again would show,
    // since new hashes come with new salts, and so would a single further audit entry.
    void seedingTwiceAddsNothing() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        seedWithHashes(m_hashes);
        const QSqlDatabase db = scratch.db();
        // Taken after the operations seed as well, so both halves of the second run are held
        // against it.
        const QString before = dumpTables(db, schemaTables(db));
        DatabaseManager::instance()->seedDemoData();
        QCOMPARE(dumpTables(db, schemaTables(db)), before);
    }

    // Accounts or a registered school keep the school seed away; the signed-in user stays.
    void schoolSeedLeavesAnExistingSchool_data() {
        QTest::addColumn<QString>("preparation");
        // One account is enough to mark the school as in use. The hash 'x' is a filler, as nobody
        // signs in with it here.
        QTest::newRow("an account") << u"INSERT INTO users (username, full_name, role, password_salt, "
                                       "password_hash, created_at) VALUES ('head', 'Head', 'Principal', "
                                       "'pbkdf2_v1', 'x', '2027-01-01T00:00:00')"_s;
        // OR REPLACE lets the statement work whether or not the key already has a row. This data
        // row adds no account, so the setting alone has to hold the seed back.
        QTest::newRow("registered") << u"INSERT OR REPLACE INTO school_settings (key, value) VALUES "
                                       "('school_registered', '1')"_s;
    }

    // Calls seedDemoSchool() alone, so the operations, which do run on a school of its own, do not
    // blur the counts.
    void schoolSeedLeavesAnExistingSchool() {
        QFETCH(QString, preparation);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(exec(scratch.db(), preparation));
        // Both values are read after the preparation and before the seed, because they differ
        // between the data rows: one account in the first, none in the second.
        const int accounts = count(u"SELECT COUNT(*) FROM users"_s);
        const QString name = DatabaseManager::instance()->getSetting(u"school_name"_s).value();
        // The return value tells whether the school was seeded, so a refusal gives false. The
        // checks after it make sure that the refusal came before any write.
        QVERIFY(!DatabaseManager::instance()->seedDemoSchool());
        QCOMPARE(count(u"SELECT COUNT(*) FROM users"_s), accounts);
        QCOMPARE(count(u"SELECT COUNT(*) FROM students"_s), 0);
        // The preparation is plain SQL that bypasses the program's writers, so the log is empty
        // beforehand and an entry found here would come from the seed.
        QCOMPARE(count(u"SELECT COUNT(*) FROM audit_logs"_s), 0);
        QCOMPARE(DatabaseManager::instance()->getSetting(u"school_name"_s).value(), name);
        // The fallback "<unset>" tells a setting that was never written from one stored as an
        // empty string.
        QCOMPARE(DatabaseManager::instance()->getSetting(u"setup_completed"_s, u"<unset>"_s).value(),
                 u"<unset>"_s);
        // init() signed everybody out, so a name here would mean that the refused seed had signed
        // its administrator in.
        QVERIFY(DatabaseManager::instance()->currentUser().username.isEmpty());
    }

    // On a school of its own the operations blocks fill only empty tables, with its learners.
    void operationsOnASchoolOfItsOwn_data() {
        QTest::addColumn<int>("learners");
        QTest::addColumn<QStringList>("beds");
        QTest::addColumn<QStringList>("riders");
        // Learners are picked by position: beds go to the 1st, 3rd, 4th and 6th, the bus to the
        // 2nd and 5th. A block is left out as a whole when one of its positions is missing. Five
        // learners therefore fill the bus but no beds, although positions 1, 3 and 4 exist, and
        // four fill neither.
        QTest::newRow("four learners") << 4 << QStringList() << QStringList();
        QTest::newRow("five learners") << 5 << QStringList() << QStringList{u"L02"_s, u"L05"_s};
        QTest::newRow("six learners")
            << 6 << QStringList{u"L01"_s, u"L03"_s, u"L04"_s, u"L06"_s} << QStringList{u"L02"_s, u"L05"_s};
    }

    // Checks the operations seed on learners it did not make. The discipline record and the
    // sickbay visit need positions 4 and 1, which exist in all three data rows, so their
    // expectations are not part of the data.
    void operationsOnASchoolOfItsOwn() {
        QFETCH(int, learners);
        QFETCH(QStringList, beds);
        QFETCH(QStringList, riders);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        // The account makes this a school in use: the school half of seedDemoData() then stays out
        // and leaves just the operations to run.
        QVERIFY(exec(db, u"INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                         "created_at) VALUES ('head', 'Head', 'Principal', 'pbkdf2_v1', 'x', "
                         "'2027-01-01T00:00:00')"_s));
        // Inserted out of order: positions follow the admission numbers.
        for (int n = learners; n >= 1; --n)
            QVERIFY(exec(
                db, u"INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, "
                    "stream, pathway, boarding_status, guardian_name, guardian_phone, guardian_email, "
                    "created_at) VALUES ('L%1', 'Learner %1', 'Female', '', '', 'Grade 6', 'Green', '', "
                    "'Boarding', '', '', '', '')"_s.arg(n, 2, 10, QLatin1Char('0'))));
        // With the school half refusing, nobody gets signed in, which the actor check further down
        // relies on.
        DatabaseManager::instance()->seedDemoData();

        // The houses do not depend on the learners; they are written even where no bed is given
        // out.
        QCOMPARE(count(u"SELECT COUNT(*) FROM dormitories"_s), 2);
        QCOMPARE(queryRows(db, u"SELECT s.admission_no FROM dorm_allocations a JOIN students s ON s.id = "
                               "a.student_id ORDER BY s.admission_no"_s),
                 beds);
        QCOMPARE(queryRows(db,
                           u"SELECT s.admission_no FROM transport_allocations a JOIN students s ON s.id = "
                           "a.student_id ORDER BY s.admission_no"_s),
                 riders);
        // Two riders but a single invoice, the same as in the demonstration school, where learner
        // 002 is invoiced and learner 005 is not. Without riders there is nothing to invoice.
        QCOMPARE(count(u"SELECT COUNT(*) FROM fee_transactions WHERE votehead LIKE 'Transport%'"_s),
                 riders.isEmpty() ? 0 : 1);
        QCOMPARE(queryRows(db, u"SELECT s.admission_no FROM discipline_records r JOIN students s ON s.id = "
                               "r.student_id"_s),
                 QStringList{u"L04"_s});
        QCOMPARE(queryRows(db, u"SELECT s.admission_no FROM sickbay_visits v JOIN students s ON s.id = "
                               "v.student_id"_s),
                 QStringList{u"L01"_s});
        // The numbers start at 0001 because the table was empty, and they take the pinned clock's
        // year. The item codes checked next carry 2026 whatever the clock says. The parentheses
        // around the lists keep the preprocessor from splitting the macro's arguments at the
        // commas inside the braces.
        QCOMPARE(queryRows(db, u"SELECT voucher_no FROM school_expenses ORDER BY voucher_no"_s),
                 (QStringList{u"VCH-2027-0001"_s, u"VCH-2027-0002"_s, u"VCH-2027-0003"_s}));
        QCOMPARE(
            queryRows(db, u"SELECT item_code, quantity_in_stock FROM inventory_items ORDER BY item_code"_s),
            (QStringList{u"STR-2026-001|25"_s, u"STR-2026-002|45"_s, u"STR-2026-003|18"_s}));
        // Nobody is signed in: the writers sign as the program itself.
        QCOMPARE(queryRows(db, u"SELECT DISTINCT actor FROM audit_logs"_s), QStringList{u"system"_s});
        // The name on a stock movement is a value of the row and separate from the audit actor, so
        // it reads "Storekeeper" even though the log says "system".
        QCOMPARE(scalar(db, u"SELECT recorded_by FROM inventory_transactions"_s).toString(),
                 u"Storekeeper"_s);
        QVERIFY(auditChainIntact());
        // The seed uses the school's learners and adds none of its own.
        QCOMPARE(count(u"SELECT COUNT(*) FROM students"_s), learners);
    }

    // A table the operations seed cannot count may hold the school's own rows: nothing of the
    // demonstration is laid over it, while a table counted empty is still filled.
    void operationsLeaveATableTheyCannotCount() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        {
            // The text is a piece of the seed's own counting query and picks out the read to be
            // interrupted. If that query is reworded, this text has to follow. The plain COUNT(*)
            // statements at the end of the case do not contain it. The block around it ends the
            // interruption before the results are read.
            InterruptedReads uncounted(db, "AS n FROM school_expenses");
            QVERIFY(uncounted.ok());
            // Has to come before the call that warns. Qt Test also fails the case if the announced
            // warning does not appear, so this line proves that the interruption took place.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"interrupted"_s));
            DatabaseManager::instance()->seedDemoOperations();
        }
        // The table really is empty, so zero shows that a failed count is not treated as a count
        // of zero. The three store items below show that the seed went on to the next table.
        QCOMPARE(count(u"SELECT COUNT(*) FROM school_expenses"_s), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM inventory_items"_s), 3);
    }

    // Each reference seeder looks at its own table only.
    void referenceSeedersFillOnlyEmptyTables() {
        // Calls the seeders directly on the handle, with no account and no school around them. The
        // two rows inserted first belong to the school and must survive untouched.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(exec(db, u"INSERT INTO school_expenses (voucher_no, expense_date, category, amount, payee, "
                         "payment_mode) VALUES ('OWN-1', '2027-01-01', 'Fuel', 10, 'Depot', 'Cash')"_s));
        // The row belongs to another curriculum than the demonstration's classes. It still stops
        // them, because what counts is whether the table has rows and not which ones.
        QVERIFY(exec(db,
                     u"INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, created_at) "
                     "VALUES ('british_cambridge', 'Year 7', 'Oak', '')"_s));
        // This seeder fills two tables and decides for each by itself: the inventory is empty and
        // gets its 8 items, while the expenses keep the one row of the school.
        seedDemoFinance(db);
        seedDemoClassStreams(db);
        seedDemoSubjects(db);
        QCOMPARE(count(u"SELECT COUNT(*) FROM inventory_items"_s), 8);
        QCOMPARE(count(u"SELECT COUNT(*) FROM school_expenses"_s), 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM classes_and_streams"_s), 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM school_subjects"_s), 17);
        // One compulsory and one optional subject stand for the 17. Ordering by sort_order also
        // checks that mathematics comes before French.
        QCOMPARE(
            queryRows(db, u"SELECT code, category, applicable_grades, weekly_lessons FROM school_subjects "
                          "WHERE code IN ('MAT', 'FRE') ORDER BY sort_order"_s),
            (QStringList{u"MAT|Compulsory|All Grades|5"_s, u"FRE|Optional|Grade 7, Grade 8, Grade 9|3"_s}));
        // Without their learners the passes would point at nobody: none is written.
        seedDemoGatePasses(db);
        QCOMPARE(count(u"SELECT COUNT(*) FROM gate_passes"_s), 0);
        QCOMPARE(queryRows(db, u"PRAGMA foreign_key_check"_s), QStringList());
    }

    // Registering a real school leaves nothing of the demonstration: every table reads as a
    // registration on a new file does.
    void registrationClearsTheDemonstration() {
        // A lambda, so that both registrations use exactly the same arguments and a difference
        // between the two databases can only come from what was there before.
        const auto registerSchool = [] {
            return DatabaseManager::instance()->registerSchool(
                u"Mwangaza Academy"_s, u"Main Campus"_s, QStringList{u"kenyan_cbc"_s}, u"Dr. Wanjiru Kamau"_s,
                u"head"_s, u"Mvua 2027 ok"_s, u"0712 345 678"_s, u"office@mwangaza.example"_s, u"Light"_s,
                u"Thika"_s, u"Kiambu"_s, true);
        };
        // Gives one line per table with its row count, such as "users: 1". Counts are compared and
        // not values, since ids, salts and hashes may differ between two registrations that are
        // otherwise alike.
        const auto contents = [](const QSqlDatabase &db) {
            QStringList rows;
            for (const QString &table : schemaTables(db)) {
                // These two tables stay out of the comparison, so the case says nothing about the
                // settings or log entries that a registration leaves behind.
                if (table == u"school_settings"_s || table == u"audit_logs"_s) continue;
                rows << table + u": "_s +
                            queryRows(db, u"SELECT COUNT(*) FROM %1"_s.arg(table)).join(QString());
            }
            return rows;
        };
        // Declared outside the block because it has to outlive the first scratch database. That
        // one is closed at the end of the block, before the second is opened, as the manager works
        // on one database at a time.
        QStringList registeredFresh;
        {
            ScratchDatabase scratch;
            QVERIFY(scratch.ok());
            QVERIFY(registerSchool());
            registeredFresh = contents(scratch.db());
        }
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // The second database holds the full demonstration, operations included, with its
        // administrator signed in when the registration starts.
        seedWithHashes(m_hashes);
        QVERIFY(registerSchool());
        QCOMPARE(contents(scratch.db()), registeredFresh);
        // The counts alone could not tell a demonstration account left in place of the new one
        // from the right result, since both make one row. The name settles it.
        QCOMPARE(queryRows(scratch.db(), u"SELECT username FROM users"_s), QStringList{u"head"_s});
        QCOMPARE(queryRows(scratch.db(), u"PRAGMA foreign_key_check"_s), QStringList());
    }
};

// Runs the cases under a QCoreApplication, so no display is needed. The moc output is included
// after it because a class with Q_OBJECT declared in a .cpp file needs its generated code in the
// same translation unit.
QTEST_GUILESS_MAIN(DemoSeedTest)
#include "tst_demo_seed.moc"
