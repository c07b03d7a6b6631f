/*
 * Fills five reference tables with fixed sample rows by plain SQL: store items, vouchers, class
 * streams, subjects and gate passes. Each seeder checks that its table is empty, turns a constant
 * table of literals into value lists in the column order of its INSERT, and lets insertRows run
 * the statement once per list. Class streams and gate passes also look up ids in staff and
 * students through idByCode, so those two tables have to be filled first. Everything runs on the
 * connection passed in, within whatever transaction the caller has open.
 */
#include "core/demo/DemoReferenceSeeders.h"

#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/demo/DemoPeople.h"
#include "core/util/Clock.h"

#include <QVariantList>

#include <initializer_list>

namespace quellora {

namespace {

// Only a table that answers with a count of 0 is filled: one that cannot be counted may hold a
// school's own rows.
bool tableIsEmpty(const QSqlDatabase &db, const QString &table) {
    const Fetched<int> count = countTableRows(db, table);
    return count.ok() && count.value() == 0;
}

// Date and time to the second with no zone, in the same format seedSchool uses for its own stamp.
QString nowIso() {
    return Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The id a demo row of another table got, looked up by its code: a table emptied earlier hands
// out new ids, and a reference to the old ones would point at nothing.
int idByCode(const QSqlDatabase &db, const QString &statement, const QString &code) {
    // The statement must take one placeholder and select a column called id.
    SqlQuery lookup(db, statement);
    lookup.add(code);
    // 0 covers a failed query and a code with no row alike, so callers test for an id above 0
    // before they rely on it.
    return lookup.exec() && lookup.next() ? lookup.integer("id") : 0;
}

// Runs one prepared statement per row; a row the table refuses is left out and the rest go in.
void insertRows(const QSqlDatabase &db, const QString &statement, const QList<QVariantList> &rows) {
    // One statement is reused for all rows. Values are bound by position, so a list has to hold as
    // many values as the statement has placeholders, in the same order.
    SqlQuery insert(db, statement);
    for (const QVariantList &row : rows) {
        for (const QVariant &value : row)
            insert.add(value);
        insert.exec();
    }
}

} // namespace

void seedDemoFinance(const QSqlDatabase &db) {
    // The two tables are tested separately: existing store items do not keep the vouchers out.
    if (tableIsEmpty(db, QStringLiteral("inventory_items"))) {
        struct Item {
            const char16_t *code, *name, *category, *unit;
            // The cost is in whole currency units, not cents, and goes into the row as a double.
            int quantity, reorder, cost;
            const char16_t *supplier;
        };
        // Two rows sit below their reorder level: the glass slides with 8 against 25 and the
        // printing paper with 4 against 10. The other six are above it.
        static const Item items[] = {
            {u"ITM-BK-001", u"CBC Grade 7 Integrated Science Course Book", u"Textbooks", u"Pcs", 140, 25, 650,
             u"Kenya Literature Bureau (KLB)"},
            {u"ITM-BK-002", u"CBC Grade 8 Mathematics Learner's Book", u"Textbooks", u"Pcs", 120, 20, 720,
             u"Oxford University Press EA"},
            {u"ITM-ST-001", u"A4 Ruled 200 Pages Exercise Books", u"Exercise Books", u"Pcs", 450, 50, 85,
             u"Kartasi Industries Ltd"},
            {u"ITM-UN-001", u"School Blazer & Cardigan (Navy Blue)", u"Uniforms", u"Sets", 85, 15, 2400,
             u"Rivatex East Africa"},
            {u"ITM-LB-001", u"Microscope Glass Slides & Cover Slips", u"Lab Supplies", u"Boxes", 8, 25, 450,
             u"School Science Supplies Ltd"},
            {u"ITM-SP-001", u"Football & Volleyball Match Balls", u"Sports Gear", u"Pcs", 18, 5, 2800,
             u"Nairobi Sports House"},
            {u"ITM-ST-002", u"A4 Printing Paper (80gsm Cartons)", u"Stationery", u"Boxes", 4, 10, 3200,
             u"Kensta Paper Merchants"},
            {u"ITM-CL-001", u"Hand Sanitizer & Disinfectant (5L)", u"Cleaning Supplies", u"Jugs", 24, 8, 1200,
             u"Kapa Oil Refineries"},
        };
        QList<QVariantList> rows;
        // Ten values in the order of the ten columns below. Location and restock date are the same
        // for all items and so are not in the table above; the date is fixed, not taken from the
        // clock.
        for (const Item &item : items)
            rows.append({QString::fromUtf16(item.code), QString::fromUtf16(item.name),
                         QString::fromUtf16(item.category), QString::fromUtf16(item.unit), item.quantity,
                         item.reorder, double(item.cost), QString::fromUtf16(item.supplier),
                         QStringLiteral("Main School Store"), QStringLiteral("2026-11-01")});
        insertRows(db,
                   QStringLiteral("INSERT INTO inventory_items (item_code, item_name, category, unit, "
                                  "quantity_in_stock, min_reorder_level, unit_cost, supplier, location, "
                                  "last_restocked) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   rows);
    }

    if (tableIsEmpty(db, QStringLiteral("school_expenses"))) {
        // The voucher number is part of the data because these rows go straight into the table and
        // bypass ExpenseStore, which does the numbering for vouchers made through it.
        struct Voucher {
            const char16_t *number, *category;
            int amount;
            const char16_t *payee, *mode, *reference;
        };
        static const Voucher vouchers[] = {
            {u"VCH-2026-0001", u"Teacher & Staff Salary", 145000, u"TSC & Board Teachers Payroll",
             u"Bank EFT", u"EFT-NOV-01"},
            {u"VCH-2026-0002", u"Food & Dining Supplies", 38500, u"Molo Grain & Cereals Wholesalers",
             u"M-Pesa B2C", u"MP-FOOD-92"},
            {u"VCH-2026-0003", u"Electricity & Water Utilities", 14200, u"Kenya Power & Lighting Co / Water",
             u"M-Pesa Paybill", u"KPLC-T3-44"},
            {u"VCH-2026-0004", u"Science Lab & CBC Consumables", 22000, u"School Science Supplies Ltd",
             u"Bank EFT", u"EFT-LAB-88"},
            {u"VCH-2026-0005", u"School Bus Fuel & Fleet Service", 18400, u"TotalEnergies Service Station",
             u"Corporate Card", u"CARD-BUS-12"},
        };
        QList<QVariantList> rows;
        // Every voucher gets the same date, approver, status and note. The approver comes from
        // DemoPeople, so the name agrees with the school profile and the gate passes.
        for (const Voucher &voucher : vouchers)
            rows.append({QString::fromUtf16(voucher.number), QStringLiteral("2026-11-05"),
                         QString::fromUtf16(voucher.category), double(voucher.amount),
                         QString::fromUtf16(voucher.payee), QString::fromUtf16(voucher.mode),
                         QString::fromUtf16(voucher.reference), demo::principalName(),
                         QStringLiteral("Disbursed"), QStringLiteral("Term 3 Institutional Operations")});
        insertRows(db,
                   QStringLiteral("INSERT INTO school_expenses (voucher_no, expense_date, category, amount, "
                                  "payee, payment_mode, ref_code, approved_by, status, notes) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   rows);
    }
}

void seedDemoClassStreams(const QSqlDatabase &db) {
    if (!tableIsEmpty(db, QStringLiteral("classes_and_streams"))) return;
    struct Stream {
        const char16_t *grade, *stream;
        // Number of the staff member in DemoPeople, counted from 1; 0 means that the stream has no
        // class teacher.
        int teacher;
        const char16_t *room;
        int capacity;
    };
    static const Stream streams[] = {
        {u"Grade 8 (JSS)", u"East", 1, u"Room 201 (JSS Wing)", 45},
        {u"Grade 8 (JSS)", u"West", 0, u"Room 202 (JSS Wing)", 45},
        {u"Grade 9 (JSS)", u"North", 2, u"Room 301 (Senior Wing)", 45},
        {u"Grade 7 (JSS)", u"West", 3, u"Room 105 (JSS Wing)", 45},
        {u"Grade 6", u"Green", 4, u"Room 101 (Primary Wing)", 40},
        {u"Grade 5", u"Blue", 5, u"Room 102 (Primary Wing)", 40},
        {u"Grade 4", u"Gold", 0, u"Room 103 (Primary Wing)", 40},
    };
    const QString created = nowIso();
    // Ids are looked up by staff number because the ids in the table need not run from 1 to 6.
    const QString staffLookup = QStringLiteral("SELECT id FROM staff WHERE staff_no = ?");
    QList<QVariantList> rows;
    for (const Stream &stream : streams) {
        // For Grade 9 North, teacher 2 gives the code STF-002 and from it the id of that row. A
        // stream with teacher 0 skips the query.
        const int teacherId =
            stream.teacher > 0 ? idByCode(db, staffLookup, demo::staffNumber(stream.teacher)) : 0;
        // The name depends on the id that was found, not on the number in the table: a teacher
        // whose staff row is missing is entered as id 0 and Unassigned, so id and name do not
        // contradict each other.
        rows.append({QString::fromUtf16(stream.grade), QString::fromUtf16(stream.stream), teacherId,
                     teacherId > 0 ? demo::staffName(stream.teacher) : QStringLiteral("Unassigned"),
                     QString::fromUtf16(stream.room), stream.capacity, QStringLiteral("2026"), created});
    }
    // OR IGNORE makes SQLite pass over a row that breaks a unique rule of the table without
    // reporting an error.
    insertRows(
        db,
        QStringLiteral("INSERT OR IGNORE INTO classes_and_streams (grade_level, stream_name, "
                       "class_teacher_id, class_teacher_name, room, capacity, academic_year, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        rows);
}

void seedDemoSubjects(const QSqlDatabase &db) {
    if (!tableIsEmpty(db, QStringLiteral("school_subjects"))) return;
    struct Subject {
        const char16_t *code, *name, *department;
        // allGrades chooses between the text All Grades and the list of grades 7, 8 and 9.
        bool compulsory, allGrades;
        int lessons;
    };
    static const Subject subjects[] = {
        {u"MAT", u"Mathematics", u"Mathematics & Computing", true, true, 5},
        {u"ENG", u"English Language", u"Languages & Linguistics", true, true, 5},
        {u"KIS", u"Kiswahili Lugha", u"Languages & Linguistics", true, true, 5},
        {u"INT", u"Integrated Science", u"Pure & Applied Sciences", true, false, 5},
        {u"AGR", u"Agriculture & Nutrition", u"Pure & Applied Sciences", true, true, 4},
        {u"PRE", u"Pre-Technical & Computer Studies", u"Technical & Vocational", true, false, 4},
        {u"SST", u"Social Studies & Citizenship", u"Humanities & Social Sciences", true, true, 4},
        {u"CRE", u"Christian Religious Education", u"Humanities & Social Sciences", true, true, 3},
        {u"CAS", u"Creative Arts & Sports", u"Creative Arts & Sports", true, true, 4},
        {u"FRE", u"French Language", u"Foreign Languages", false, false, 3},
        {u"GER", u"German Language", u"Foreign Languages", false, false, 3},
        {u"ARA", u"Arabic Language", u"Foreign Languages", false, false, 3},
        {u"CMP", u"Computer Studies & Coding", u"Mathematics & Computing", false, true, 3},
        {u"HOM", u"Home Science & Hospitality", u"Technical & Vocational", false, false, 3},
        {u"MUS", u"Music & Performing Arts", u"Creative Arts & Sports", false, true, 3},
        {u"BST", u"Business Studies", u"Humanities & Social Sciences", false, false, 3},
        {u"IRE", u"Islamic Religious Education", u"Humanities & Social Sciences", false, true, 3},
    };
    const QString created = nowIso();
    QList<QVariantList> rows;
    // Raised before it is used, so Mathematics gets 1 and the last of the rows gets 17. Moving a
    // row in the table above therefore changes the sort order of its neighbours too.
    int order = 0;
    for (const Subject &subject : subjects)
        rows.append(
            {QString::fromUtf16(subject.code), QString::fromUtf16(subject.name),
             QString::fromUtf16(subject.department),
             subject.compulsory ? QStringLiteral("Compulsory") : QStringLiteral("Optional"),
             subject.allGrades ? QStringLiteral("All Grades") : QStringLiteral("Grade 7, Grade 8, Grade 9"),
             subject.lessons, QStringLiteral("Active"), ++order, created});
    insertRows(db,
               QStringLiteral("INSERT OR IGNORE INTO school_subjects (code, name, department, category, "
                              "applicable_grades, weekly_lessons, status, sort_order, created_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               rows);
}

void seedDemoGatePasses(const QSqlDatabase &db) {
    if (!tableIsEmpty(db, QStringLiteral("gate_passes"))) return;
    struct Pass {
        // Learner number in DemoPeople. Grade and stream are written out again here and have to
        // agree with that learner's row in the school seed.
        int learner;
        const char16_t *grade, *stream, *type, *reason;
        bool deputy;
        const char16_t *departure, *expected, *returned, *status;
    };
    // The ACTIVE pass has an empty return time. The two RETURNED ones came back before the
    // expected time, 17:45 against 18:00 and 16:20 against 17:00.
    static const Pass passes[] = {
        {1, u"Grade 8 (JSS)", u"East", u"Medical / Hospital",
         u"Dental Appointment & Medical Review at Sub-County Hospital", false, u"2026-11-12 09:00",
         u"2026-11-12 16:30", u"", u"ACTIVE"},
        {3, u"Grade 9 (JSS)", u"North", u"Official Function",
         u"Regional KICD / KNEC Science & Tech Symposium Delegation", true, u"2026-11-10 07:30",
         u"2026-11-10 18:00", u"2026-11-10 17:45", u"RETURNED"},
        {6, u"Grade 7 (JSS)", u"West", u"Family Emergency / Bereavement",
         u"Family Bereavement & Funeral Attendance", false, u"2026-11-08 14:00", u"2026-11-11 17:00",
         u"2026-11-11 16:20", u"RETURNED"},
    };
    // Runs parallel to passes: the first escort belongs to the first pass and so on. Two of the
    // texts are built from DemoPeople at run time, so they cannot sit in the table of literals.
    const QString escorts[] = {demo::matronName(),
                               demo::staffName(4) + QStringLiteral(" (Activities Master)"),
                               QStringLiteral("Guardian A06 (Father)")};
    const QString created = nowIso();
    const QString learnerLookup = QStringLiteral("SELECT id FROM students WHERE admission_no = ?");
    QList<QVariantList> rows;
    int index = 0;
    for (const Pass &pass : passes) {
        const QString admissionNo = demo::learnerAdmissionNo(pass.learner);
        const int studentId = idByCode(db, learnerLookup, admissionNo);
        // The index moves on before the check that may skip the row. If learner 1 were missing,
        // learner 3 would still get the second escort and not the first.
        const QString &escort = escorts[index++];
        // Without its learner the row would break the register's foreign key.
        if (studentId <= 0) continue;
        // Sixteen values for the sixteen columns. The QString around the conditional hands
        // QVariant a finished string even where Qt is set to build strings with + lazily.
        rows.append({studentId, admissionNo, demo::learnerName(pass.learner), QString::fromUtf16(pass.grade),
                     QString::fromUtf16(pass.stream), QString::fromUtf16(pass.type),
                     QString::fromUtf16(pass.reason),
                     QString(pass.deputy ? demo::deputyName() + QStringLiteral(" (Deputy)")
                                         : demo::principalName() + QStringLiteral(" (Principal)")),
                     escort, QString::fromUtf16(pass.departure), QString::fromUtf16(pass.expected),
                     QString::fromUtf16(pass.returned), QString::fromUtf16(pass.status),
                     demo::guardianPhone(pass.learner), 1, created});
    }
    insertRows(db,
               QStringLiteral("INSERT INTO gate_passes (student_id, admission_no, student_name, grade_level, "
                              "stream, pass_type, reason, authorized_by, accompanied_by, departure_time, "
                              "expected_return_time, actual_return_time, status, guardian_phone, sms_sent, "
                              "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               rows);
}

} // namespace quellora
