/*
 * Lays down a complete demonstration school and decides whether that may happen at all.
 * schoolSeedWanted refuses when accounts exist or the school is registered, hashDemoAccounts
 * prepares the logins, and seedSchool writes the rows in one transaction that ends with an audit
 * entry and the commit. The order of the steps matters: staff, learners, books and clubs go in
 * before the rows that refer to them, and their new ids are kept for that use. A refused parent
 * row leaves an id of 0, which the later loops test for.
 */
#include "core/demo/DemoSeed.h"

#include "core/audit/AuditTrail.h"
#include "core/curriculum/CbcRubric.h"
#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/demo/DemoPeople.h"
#include "core/demo/DemoReferenceSeeders.h"
#include "core/security/PasswordHash.h"
#include "core/util/Clock.h"
#include "core/util/References.h"

#include <QUuid>

namespace quellora {

namespace {

using demo::kLearnerCount;

// Fixed rather than taken from the clock. They go into the settings as current_term and
// academic_year and into the fee and mark rows, so the settings and those rows name the same term.
const QLatin1String kTerm("Term 3");
const QLatin1String kYear("2026");

// The demonstration passwords are settings, so a school can change them; the defaults are the
// ones the demonstration has always documented.
struct DemoPassword {
    const char *setting;
    const char *fallback;
};
// A further password has to be added here, be pointed to by an account and be listed in
// publishedDemoPasswords, which names the four one by one.
const DemoPassword kAdminPassword{"demo_admin_password", "admin123"};
const DemoPassword kBursarPassword{"demo_bursar_password", "bursar123"};
const DemoPassword kTeacherPassword{"demo_teacher_password", "teacher123"};
const DemoPassword kSecretaryPassword{"demo_secretary_password", "secretary123"};

struct DemoAccount {
    // The title is appended to the person's name as it stands, which is why it starts with a
    // space.
    const char16_t *username, *role, *title;
    const DemoPassword *password;
};
// The order is bound in two ways: entry i belongs to kAccountPeople[i], and the first must stay
// the administrator, because seedSchool takes the id of entry 0 as adminId.
const DemoAccount kAccounts[] = {
    {u"admin", u"Principal", u" (Principal)", &kAdminPassword},
    {u"bursar", u"Bursar", u" (Senior Bursar)", &kBursarPassword},
    {u"teacher", u"Teacher", u" (CBC Coordinator)", &kTeacherPassword},
    {u"secretary", u"Secretary", u" (Admissions)", &kSecretaryPassword},
};
// Kept outside the account table because two of the names come from DemoPeople functions, while
// the table holds literals.
const QString kAccountPeople[] = {QStringLiteral("Jane Njeri Karanja"), demo::bursarName(),
                                  demo::staffName(1), QStringLiteral("Ann Wambui Kariuki")};

// Name and staff number are not stored here: they come from staffName and staffNumber, called with
// the row's index plus 1.
struct DemoStaff {
    const char16_t *tsc, *department, *qualification;
    double tpad;
    int salary;
    const char16_t *assignedClass, *login;
};
// The last row has no class and the login bursar, which is already one of the four accounts.
// hashDemoAccounts and seedSchool compare with that very text to avoid a second account, so a
// change of the login here has to be made in both.
const DemoStaff kStaff[demo::kStaffCount] = {
    {u"TSC-801120", u"STEM & Mathematics", u"B.Ed (Science)", 94.5, 68000, u"Grade 8 (JSS)", u"mwangi"},
    {u"TSC-801121", u"Languages & Kiswahili", u"B.Ed (Arts)", 91.0, 62000, u"Grade 9 (JSS)", u"ochieng"},
    {u"TSC-801122", u"Pre-Technical & Digital", u"B.Sc Computer Ed", 93.2, 65000, u"Grade 7 (JSS)",
     u"odhiambo"},
    {u"TSC-801123", u"Agriculture & Nutrition", u"B.Ed Agriculture", 89.5, 59000, u"Grade 6", u"kiptoo"},
    {u"TSC-801124", u"Creative Arts & Sports", u"Dip. Education", 88.0, 52000, u"Grade 5", u"kamau"},
    {u"N/A-FIN-01", u"Finance & Bursary", u"CPA(K), B.Com", 95.0, 72000, u"", u"bursar"},
};

struct DemoLearner {
    const char16_t *gender, *dob, *upi, *grade, *stream, *pathway, *boarding;
};
const char16_t kStem[] = u"STEM (Science, Technology, Engineering & Mathematics)";
const char16_t kGeneral[] = u"General CBC (PP1 - Grade 9)";
// Row n - 1 is learner n of DemoPeople. Grades and streams are spelled as in the class streams of
// the reference seeders. Other seeds lean on these rows: beds go to positions 1, 3, 4 and 6, the
// boarders here, and transport places to 2 and 5, who are day scholars.
const DemoLearner kLearners[kLearnerCount] = {
    {u"Female", u"2012-03-14", u"UPI-KE-9001A", u"Grade 8 (JSS)", u"East", kStem, u"Boarding"},
    {u"Male", u"2012-07-22", u"UPI-KE-9002B", u"Grade 8 (JSS)", u"East", kStem, u"Day Scholar"},
    {u"Female", u"2011-11-05", u"UPI-KE-9003C", u"Grade 9 (JSS)", u"North", u"Social Sciences & Humanities",
     u"Boarding"},
    {u"Male", u"2011-05-19", u"UPI-KE-9004D", u"Grade 9 (JSS)", u"North", kStem, u"Boarding"},
    {u"Female", u"2013-02-10", u"UPI-KE-9005E", u"Grade 7 (JSS)", u"West", u"Arts & Sports Science",
     u"Day Scholar"},
    {u"Male", u"2013-09-28", u"UPI-KE-9006F", u"Grade 7 (JSS)", u"West", kStem, u"Boarding"},
    {u"Female", u"2014-04-12", u"UPI-KE-9007G", u"Grade 6", u"Green", kGeneral, u"Day Scholar"},
    {u"Male", u"2014-08-30", u"UPI-KE-9008H", u"Grade 6", u"Green", kGeneral, u"Day Scholar"},
    {u"Female", u"2015-01-17", u"UPI-KE-9009J", u"Grade 5", u"Blue", kGeneral, u"Day Scholar"},
    {u"Male", u"2016-06-25", u"UPI-KE-9010K", u"Grade 4", u"Gold", kGeneral, u"Day Scholar"},
};

// The position in this list is also the column in kScores, and the timetable steps through it
// modulo 9. Reordering it moves marks to other subjects.
const char16_t *const kLearningAreas[9] = {u"Mathematics",
                                           u"English Language",
                                           u"Kiswahili Lugha",
                                           u"Integrated Science",
                                           u"Agriculture & Nutrition",
                                           u"Social Studies & Citizenship",
                                           u"Pre-Technical & Computer Studies",
                                           u"Creative Arts & Sports",
                                           u"Religious Education (CRE/IRE/HRE)"};

// One row per learner, one column per learning area. Learner 5 is the fifth row, and its third
// value, 68, is the mark for Kiswahili Lugha.
const int kScores[kLearnerCount][9] = {
    {92, 88, 84, 91, 86, 82, 95, 89, 90}, {78, 74, 71, 82, 76, 73, 85, 79, 80},
    {85, 91, 89, 77, 83, 92, 79, 88, 94}, {94, 82, 79, 96, 88, 81, 93, 84, 87},
    {64, 72, 68, 61, 75, 70, 66, 91, 78}, {73, 69, 74, 81, 77, 72, 84, 76, 79},
    {88, 85, 83, 86, 90, 84, 82, 87, 91}, {56, 62, 59, 54, 65, 61, 58, 72, 68},
    {79, 83, 80, 75, 82, 78, 77, 85, 84}, {82, 79, 76, 84, 80, 77, 81, 88, 86},
};

struct DemoFees {
    int invoiced, paid;
    const char16_t *method;
};
// The invoiced sums are typed in, not added up from the fee structures. For learner 1, a Grade 8
// boarder, 18500 + 14000 + 3500 gives the 36000, and learner 2, a day scholar, has 22000 without
// the boarding part. With 32000 paid, learner 1 still owes 4000.
const DemoFees kFees[kLearnerCount] = {
    {36000, 32000, u"Mobile Money"},  {22000, 22000, u"Bank Transfer"}, {35000, 28500, u"Mobile Money"},
    {35000, 35000, u"Bank Transfer"}, {17500, 12000, u"Cash"},          {31500, 25000, u"Mobile Money"},
    {14500, 14500, u"Cheque"},        {14500, 9500, u"Mobile Money"},   {12500, 10000, u"Cash"},
    {12500, 12500, u"Mobile Money"},
};

QString text(const char16_t *literal) {
    return QString::fromUtf16(literal);
}

// The row id a plain insert gave, or 0 when the row was refused or ignored: its dependants are
// then left out rather than pointed at an id that is somebody else's or nobody's.
int insertedId(SqlQuery &insert) {
    // The affected rows are checked as well because INSERT OR IGNORE succeeds when it skips a row,
    // and SQLite then still reports the id of an earlier insert. Without the check an ignored club
    // could pass on that older id.
    if (!insert.exec() || insert.rowsAffected() <= 0) return 0;
    return insert.lastInsertId().toInt();
}

// A failed read is handed back as it is, so the caller can tell it from a setting that was read
// and found empty. In the second case the built-in password is used.
Fetched<QString> passwordSetting(const SettingsStore &store, const DemoPassword &password) {
    const QString fallback = QString::fromLatin1(password.fallback);
    const Fetched<QString> stored = store.secretValue(QString::fromLatin1(password.setting), fallback);
    // One that could not be read is not the built-in one: the school may have set its own.
    if (!stored.ok()) return stored;
    // An emptied setting, or one encrypted on another workstation, must not give passwordless logins.
    return Fetched<QString>::rows(stored.value().isEmpty() ? fallback : stored.value());
}

// A fresh UUID is the salt for each account, so the logins that share the teacher password get
// different hashes. The salt is returned with the hash because the users row needs both.
DemoAccountHash hashOne(const QString &username, const QString &password) {
    const QString salt = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return {username, salt, hashPassword(password, salt)};
}

} // namespace

// Answers yes only if both reads succeed, no account exists and the school is not marked as
// registered; in doubt the answer is no.
bool DemoSeed::schoolSeedWanted() const {
    const Fetched<int> accounts = countTableRows(m_db, QStringLiteral("users"));
    // Accounts that cannot be counted may well exist: never lay a demonstration over them.
    if (!accounts.ok() || accounts.value() > 0) return false;
    // A flag that could not be read may well say registered.
    const Fetched<QString> registered =
        settings().read(QStringLiteral("school_registered"), QString(QLatin1String("")));
    // Just the exact text 1 counts as registered; other text that was read lets the seed go on.
    return registered.ok() && registered.value() != QLatin1String("1");
}

// Makes nine logins: the four accounts and the five teachers. It writes nothing, so the hashing
// can be done ahead and the list passed to seedSchool later. The list is complete or empty: an
// unreadable password or an empty hash gives an empty one, which seedSchool refuses.
QList<DemoAccountHash> DemoSeed::hashDemoAccounts() const {
    const SettingsStore store = settings();
    QList<DemoAccountHash> hashes;
    // A password that could not be read gives no accounts, so no seed.
    for (const DemoAccount &account : kAccounts) {
        const Fetched<QString> password = passwordSetting(store, *account.password);
        if (!password.ok()) return {};
        hashes.append(hashOne(text(account.username), password.value()));
    }
    const Fetched<QString> teacherPassword = passwordSetting(store, kTeacherPassword);
    if (!teacherPassword.ok()) return {};
    // The bursar is left out because the accounts above already hold that username.
    for (const DemoStaff &member : kStaff)
        if (text(member.login) != QLatin1String("bursar"))
            hashes.append(hashOne(text(member.login), teacherPassword.value()));
    for (const DemoAccountHash &account : std::as_const(hashes))
        if (account.hash.isEmpty()) return {};
    return hashes;
}

bool DemoSeed::seedSchool(UserRecord *administrator) {
    // Asked before hashing, so a database already in use costs no password work. The other
    // overload asks again because it can also be called directly with a list made earlier.
    if (!schoolSeedWanted()) return false;
    return seedSchool(hashDemoAccounts(), administrator);
}

// Writes the school step by step and returns true once the commit has gone through. A single row
// that a table refuses does not end the run. It gives up on an empty account list, an unwanted
// seed, a transaction that does not open, or a failed audit entry or commit. The administrator
// pointer may be null.
bool DemoSeed::seedSchool(const QList<DemoAccountHash> &accounts, UserRecord *administrator) {
    // An account without a hash could never sign in.
    if (accounts.isEmpty() || !schoolSeedWanted()) return false;
    // Returns a pointer into the caller's list, valid as long as that list is unchanged. The
    // return type is written out because one path returns a pointer and the other nullptr, which
    // are different types.
    const auto hashFor = [&accounts](const QString &username) -> const DemoAccountHash * {
        for (const DemoAccountHash &account : accounts)
            if (account.username == username) return &account;
        return nullptr;
    };

    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return false;

    // One stamp is taken for accounts, learners and enrolments, so they carry the same time
    // however long the run takes.
    const QString stamp = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The year of the clock, bound to the projects and club memberships; the settings, fees and
    // marks take kYear.
    const QString currentYear = QString::number(Clock::currentDate().year());

    // Step 1: the school's identity.
    SettingsStore store = settings();
    // academic_year and current_term are the keys seedOperations reads. school_registered is not
    // set here; once the accounts below are stored, schoolSeedWanted turns a second run away
    // because the users table is no longer empty.
    const std::pair<const char *, QString> profile[] = {
        {"school_name", QStringLiteral("Viruvuvi Radad Ezeveve")},
        {"school_motto", QStringLiteral("Excellence, Integrity & Competency")},
        {"nemis_code", QStringLiteral("KE-SCH-40912")},
        {"county", QStringLiteral("Nairobi County")},
        {"school_phone", QStringLiteral("+254700100200")},
        {"school_email", QStringLiteral("office@viruvuvi.example")},
        {"school_address", QStringLiteral("P.O. Box 40912-00100, Nairobi")},
        {"academic_year", QString(kYear)},
        {"current_term", QString(kTerm)},
        {"principal_name", demo::principalName()},
    };
    for (const auto &[key, value] : profile)
        store.setValue(QString::fromLatin1(key), value);

    // Step 2: the four accounts.
    SqlQuery account(m_db, QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                          "password_hash, active, created_at) VALUES (?, ?, ?, ?, ?, 1, ?)"));
    int adminId = 0;
    for (int i = 0; i < 4; ++i) {
        const DemoAccount &demoAccount = kAccounts[i];
        const DemoAccountHash *hash = hashFor(text(demoAccount.username));
        // A username missing from the list costs that account alone; the others still go in.
        if (!hash) continue;
        account.add(hash->username)
            .add(QString(kAccountPeople[i] + text(demoAccount.title)))
            .add(text(demoAccount.role))
            .add(hash->salt)
            .add(hash->hash)
            .add(stamp);
        const int id = insertedId(account);
        if (i == 0) adminId = id;
    }

    // Step 3: from here on the entries are signed by the demonstration administrator.
    UserRecord admin;
    admin.id = adminId > 0 ? adminId : 1;
    // This username signs the audit entry at the end. The full name set next equals the one in the
    // users row, where the person's name plus the title of entry 0 gives the same text.
    admin.username = QStringLiteral("admin");
    admin.fullName = demo::principalAccountName();
    admin.role = QStringLiteral("Principal");
    admin.active = true;

    // Step 4: staff, each teacher with a login of their own.
    SqlQuery staff(m_db,
                   QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, "
                                  "phone, email, qualification, tpad_score, basic_salary, status, "
                                  "assigned_class, network_username) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'Active', ?, ?)"));
    // OR IGNORE here, unlike the staff insert: a username that already exists keeps its account,
    // and the staff row stands either way.
    SqlQuery login(m_db,
                   QStringLiteral("INSERT OR IGNORE INTO users (username, full_name, role, password_salt, "
                                  "password_hash, active, created_at) VALUES (?, ?, 'Teacher', ?, ?, 1, ?)"));
    // Starts as zeros. A slot still 0 after the loop marks a staff row that was refused; the
    // duties and the timetable look at it.
    int staffIds[demo::kStaffCount] = {};
    for (int n = 1; n <= demo::kStaffCount; ++n) {
        const DemoStaff &member = kStaff[n - 1];
        const QString staffNo = demo::staffNumber(n);
        staff.add(staffNo)
            .add(demo::staffName(n))
            .add(text(member.tsc))
            .add(text(member.department))
            .add(QStringLiteral("07112003%1").arg(n, 2, 10, QLatin1Char('0')))
            .add(QString(staffNo.toLower() + QStringLiteral("@viruvuvi.example")))
            .add(text(member.qualification))
            .add(member.tpad)
            .add(double(member.salary))
            .add(text(member.assignedClass))
            .add(text(member.login));
        staffIds[n - 1] = insertedId(staff);
        // The bursar's login came in with the four accounts, so the staff row is all that is
        // needed.
        if (text(member.login) == QLatin1String("bursar")) continue;
        if (const DemoAccountHash *hash = hashFor(text(member.login))) {
            // The class goes in brackets behind the name. Giving arg() both texts at once fills
            // the two places in one pass, so a percent sign inside a name would not be taken for a
            // place.
            login.add(hash->username)
                .add(QStringLiteral("%1 (%2)").arg(demo::staffName(n), text(member.assignedClass)))
                .add(hash->salt)
                .add(hash->hash)
                .add(stamp);
            login.exec();
        }
    }

    // Step 5: the week's duties.
    static const char16_t *const duties[5] = {u"Morning Assembly, Flag Raising & Main Gate Biometric Check",
                                              u"Dining Hall, School Meals Quality & Tea/Lunch Supervision",
                                              u"Games, Clubs, ICT Lab & Co-Curricular Supervision",
                                              u"Agriculture Plot, Sanitation & Compound Inspection",
                                              u"Boarding Dormitory Roll-Call & Evening Prep Supervision"};
    SqlQuery duty(m_db,
                  QStringLiteral("INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days, "
                                 "occurrence_report, status) VALUES (?, ?, ?, ?, ?, 'Active')"));
    // Five duties for the five teachers; the sixth staff member, the bursar, gets none.
    for (int i = 0; i < 5; ++i) {
        if (staffIds[i] <= 0) continue;
        duty.add(staffIds[i])
            .add(QStringLiteral("Current Week (Term 3)"))
            .add(text(duties[i]))
            .add(QStringLiteral("Monday - Friday"))
            .add(QStringLiteral("All learners punctual; school meals inspected and approved."));
        duty.exec();
    }

    // Step 6: the learners.
    SqlQuery learner(m_db,
                     QStringLiteral("INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, "
                                    "grade_level, stream, pathway, boarding_status, guardian_name, "
                                    "guardian_phone, guardian_email, status, created_at) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Active', ?)"));
    // Same scheme as staffIds: index n - 1 holds the row id of learner n, or 0. Fees, marks,
    // attendance, loans, enrolments, projects, clubs and pocket money all depend on it.
    int learnerIds[kLearnerCount] = {};
    for (int n = 1; n <= kLearnerCount; ++n) {
        const DemoLearner &row = kLearners[n - 1];
        const QString admissionNo = demo::learnerAdmissionNo(n);
        // Thirteen values for fourteen columns, because the status is a literal in the statement.
        // The guardian gets a label instead of a name, Guardian A01 for learner 1, and the email
        // name is the admission number in lower case.
        learner.add(admissionNo)
            .add(demo::learnerName(n))
            .add(text(row.gender))
            .add(text(row.dob))
            .add(text(row.upi))
            .add(text(row.grade))
            .add(text(row.stream))
            .add(text(row.pathway))
            .add(text(row.boarding))
            .add(QStringLiteral("Guardian A%1").arg(n, 2, 10, QLatin1Char('0')))
            .add(demo::guardianPhone(n))
            .add(QString(admissionNo.toLower() + QStringLiteral("@parents.viruvuvi.example")))
            .add(stamp);
        learnerIds[n - 1] = insertedId(learner);
    }

    // Step 7: the term's fee structures.
    static const struct {
        const char16_t *grade, *votehead;
        int amount;
    } structures[] = {
        {u"Grade 8 (JSS)", u"Tuition & CBC Lab Levy", 18500},
        {u"Grade 8 (JSS)", u"Boarding & Meals", 14000},
        {u"Grade 8 (JSS)", u"Activity, Sports & ICT", 3500},
        {u"Grade 9 (JSS)", u"Tuition & KNEC KJSEA Prep", 21000},
        {u"Grade 9 (JSS)", u"Boarding & Meals", 14000},
        {u"Grade 7 (JSS)", u"Tuition & CBC Lab Levy", 17500},
        {u"Grade 6", u"Tuition & KPSEA Materials", 14500},
        {u"Grade 5", u"Tuition & Learning Materials", 12500},
        {u"Grade 4", u"Tuition & Learning Materials", 12500},
    };
    SqlQuery structure(m_db, QStringLiteral("INSERT INTO fee_structures (grade_level, term, academic_year, "
                                            "votehead, amount) VALUES (?, ?, ?, ?, ?)"));
    // A row holds one part of a grade's fee, so a grade can have several: the three of Grade 8
    // come to 36000.
    for (const auto &row : structures) {
        structure.add(text(row.grade)).add(QString(kTerm)).add(QString(kYear)).add(text(row.votehead));
        structure.add(double(row.amount));
        structure.exec();
    }

    const QDate todayDate = Clock::currentDate();
    const QString today = todayDate.toString(Qt::ISODate);

    // Step 8: each learner's invoice, then payment.
    SqlQuery fee(m_db,
                 QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                                "payment_method, reference_code, reference_key, amount, term, academic_year, "
                                "tx_date, recorded_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Two rows per learner go through the same statement, so its twelve values are bound twice in
    // a round. The amounts are positive in both; tx_type tells the charge from the payment.
    for (int n = 1; n <= kLearnerCount; ++n) {
        const int id = learnerIds[n - 1];
        if (id <= 0) continue;
        const DemoFees &fees = kFees[n - 1];
        // Invoice numbers are padded to four digits and bill references to three: learner 3 gets
        // INV-2026-0003 and BILL-T3-003. The reference key is derived from the same text as the
        // reference code, so the two expressions have to be changed together.
        fee.add(QStringLiteral("INV-2026-%1").arg(n, 4, 10, QLatin1Char('0')))
            .add(id)
            .add(QStringLiteral("INVOICE"))
            .add(QStringLiteral("Term 3 Consolidated Fees"))
            .add(QStringLiteral("Invoice"))
            .add(QStringLiteral("BILL-T3-%1").arg(n, 3, 10, QLatin1Char('0')))
            .add(referenceKey(QStringLiteral("BILL-T3-%1").arg(n, 3, 10, QLatin1Char('0'))))
            .add(double(fees.invoiced))
            .add(QString(kTerm))
            .add(QString(kYear))
            .add(today)
            .add(QStringLiteral("System Billing"));
        fee.exec();
        // Payment references count from 1001, so learner 3 pays under REF-DEMO-1003 with receipt
        // RCT-2026-0003.
        fee.add(QStringLiteral("RCT-2026-%1").arg(n, 4, 10, QLatin1Char('0')))
            .add(id)
            .add(QStringLiteral("PAYMENT"))
            .add(QStringLiteral("Term 3 Fee Payment"))
            .add(text(fees.method))
            .add(QStringLiteral("REF-DEMO-%1").arg(1000 + n))
            .add(referenceKey(QStringLiteral("REF-DEMO-%1").arg(1000 + n)))
            .add(double(fees.paid))
            .add(QString(kTerm))
            .add(QString(kYear))
            .add(today)
            .add(demo::bursarName());
        fee.exec();
    }

    // Step 9: end-of-term marks, graded on the CBC rubric.
    SqlQuery mark(m_db,
                  QStringLiteral("INSERT INTO assessments (student_id, subject, term, academic_year, "
                                 "exam_type, score, rubric_level, points, competency_summary, "
                                 "teacher_remarks, assessed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int n = 1; n <= kLearnerCount; ++n) {
        if (learnerIds[n - 1] <= 0) continue;
        for (int area = 0; area < 9; ++area) {
            const int score = kScores[n - 1][area];
            // Code, points and remarks are taken from this one level, so they agree with each
            // other and follow when a mark in kScores is changed.
            const CbcRubricLevel level = cbcRubricForScore(score);
            mark.add(learnerIds[n - 1])
                .add(text(kLearningAreas[area]))
                .add(QString(kTerm))
                .add(QString(kYear))
                .add(QStringLiteral("End-Term Assessment"))
                .add(double(score))
                .add(level.code)
                .add(level.points)
                .add(QStringLiteral("Strong Digital Literacy, Critical Thinking & Collaboration"))
                .add(level.descriptor)
                .add(today);
            mark.exec();
        }
    }

    // Step 10: today's register.
    SqlQuery attendance(m_db, QStringLiteral("INSERT INTO attendance (student_id, att_date, status, remarks) "
                                             "VALUES (?, ?, ?, ?)"));
    for (int n = 1; n <= kLearnerCount; ++n) {
        if (learnerIds[n - 1] <= 0) continue;
        // Learner 8 is the one marked late; the others are present.
        const bool late = n == 8;
        attendance.add(learnerIds[n - 1])
            .add(today)
            .add(late ? QStringLiteral("Late") : QStringLiteral("Present"))
            .add(late ? QStringLiteral("Arrived 08:15 AM") : QStringLiteral("On time - Biometric Check-in"));
        attendance.exec();
    }

    // Step 11: one class's week.
    static const char16_t *const days[5] = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday"};
    static const char16_t *const periods[5] = {u"08:00 - 08:40", u"08:40 - 09:20", u"09:20 - 10:00",
                                               u"10:30 - 11:10", u"11:10 - 11:50"};
    SqlQuery lesson(m_db,
                    QStringLiteral("INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, "
                                   "subject, teacher_id, room) VALUES (?, ?, ?, ?, ?, ?)"));
    // Five days of five periods make 25 lessons. The periods leave a gap from 10:00 to 10:30.
    for (int d = 0; d < 5; ++d)
        for (int s = 0; s < 5; ++s) {
            // The teachers shift by one a day: Monday runs through index 0 to 4, Tuesday through
            // 1, 2, 3, 4, 0. Modulo 5 gives each teacher one lesson a day and never reaches index
            // 5, the bursar.
            const int teacher = staffIds[(d + s) % 5];
            // The subject moves on by two a day: Monday takes areas 0 to 4, Tuesday 2 to 6,
            // Thursday 6, 7, 8, 0, 1. Modulo 9 keeps the index inside kLearningAreas.
            lesson.add(QStringLiteral("Grade 8 (JSS)"))
                .add(text(days[d]))
                .add(text(periods[s]))
                .add(text(kLearningAreas[(2 * d + s) % 9]))
                .add(teacher > 0 ? teacher : (d + s) % 5 + 1)
                .add(QStringLiteral("JSS Block B-02"));
            lesson.exec();
        }

    // Step 12: the library, with one copy of each of the first three books out on loan.
    static const struct {
        const char16_t *isbn, *title, *author, *category;
        int copies;
    } books[] = {
        {u"978-9966-01-101-1", u"KLB Top Scholar Integrated Science Grade 8", u"KLB Publishers",
         u"STEM / Science", 40},
        {u"978-9966-01-102-8", u"Oxford Active Mathematics Grade 8", u"Oxford East Africa", u"Mathematics",
         45},
        {u"978-9966-01-103-5", u"Longhorn Kiswahili Kitukuzwe Gredi 8", u"Longhorn Publishers", u"Languages",
         38},
        {u"978-9966-01-104-2", u"Moran Pre-Technical & Computer Studies JSS", u"Moran Publishers",
         u"Technical & ICT", 30},
        {u"978-9966-01-105-9", u"Spotlight Agriculture & Nutrition Grade 9", u"Spotlight Publishers",
         u"Applied Sciences", 35},
    };
    SqlQuery book(m_db,
                  QStringLiteral("INSERT INTO library_books (isbn, title, author, category, total_copies, "
                                 "available_copies) VALUES (?, ?, ?, ?, ?, ?)"));
    int bookIds[5] = {};
    for (int i = 0; i < 5; ++i) {
        book.add(text(books[i].isbn)).add(text(books[i].title)).add(text(books[i].author));
        book.add(text(books[i].category)).add(books[i].copies).add(books[i].copies - 1);
        bookIds[i] = insertedId(book);
    }
    SqlQuery loan(m_db, QStringLiteral("INSERT INTO book_loans (book_id, student_id, borrow_date, due_date, "
                                       "return_date, status) VALUES (?, ?, ?, ?, '', 'Borrowed')"));
    // Book n goes to learner n; a pair with either id missing is left out.
    for (int n = 1; n <= 3; ++n) {
        if (bookIds[n - 1] <= 0 || learnerIds[n - 1] <= 0) continue;
        // Due 14 days after today. The empty return_date and the status Borrowed are literals in
        // the statement, so the loan starts out open.
        loan.add(bookIds[n - 1])
            .add(learnerIds[n - 1])
            .add(today)
            .add(todayDate.addDays(14).toString(Qt::ISODate));
        loan.exec();
    }

    // Step 13: fingerprints and cards of the first eight learners.
    SqlQuery enrolment(
        m_db, QStringLiteral("INSERT OR IGNORE INTO biometric_enrollments (person_type, person_id, "
                             "person_code, person_name, device_user_id, card_uid, finger_index, "
                             "template_hash, enrolled_at) VALUES ('STUDENT', ?, ?, ?, ?, ?, 6, ?, ?)"));
    for (int n = 1; n <= 8; ++n) {
        if (learnerIds[n - 1] <= 0) continue;
        // The identifiers are derived from n, so no two of the eight collide: learner 1 gets
        // device user 1001 and card RFID-KE-9001. The template_hash is a label built the same way,
        // not something computed from a fingerprint.
        enrolment.add(learnerIds[n - 1])
            .add(demo::learnerAdmissionNo(n))
            .add(demo::learnerName(n))
            .add(QString::number(1000 + n))
            .add(QStringLiteral("RFID-KE-%1").arg(9000 + n))
            .add(QStringLiteral("ZKFP10-SHA256-%1").arg(n, 4, 10, QLatin1Char('0')))
            .add(stamp);
        enrolment.exec();
    }

    // Step 14: the reference tables, inside this same transaction.
    seedDemoFinance(m_db);
    // Needs the staff rows of step 4, since class teachers are looked up by staff number.
    seedDemoClassStreams(m_db);
    seedDemoSubjects(m_db);
    // Needs the learners of step 6: a pass whose admission number is not found is skipped.
    seedDemoGatePasses(m_db);

    // Step 15: portfolio projects; their rubric level is the facilitator's, not computed.
    static const struct {
        int learner;
        const char16_t *subject, *title, *strand, *evidence;
        double score;
        const char16_t *level, *remarks;
    } projects[] = {
        {1, u"Integrated Science", u"Solar Water Distiller Model", u"Energy Transformation", u"Prototype",
         17.5, u"EE2", u"Constructed functional solar purifier using local materials."},
        {3, u"Agriculture & Nutrition", u"Kitchen Sack Garden Yield Log", u"Conservation Farming",
         u"Field Observation", 16.0, u"ME1", u"Sustained kale crop for 8 weeks with organic compost."},
        {5, u"Pre-Technical Studies", u"Bridge Truss Load Prototype", u"Structures & Materials",
         u"Portfolio Artifact", 18.0, u"EE1", u"Clean geometric joints supporting 5kg test load."},
    };
    // The maximum of 20 is fixed in the statement, so 17.5 in the table above means 17.5 out of
    // 20.
    SqlQuery project(m_db,
                     QStringLiteral("INSERT INTO cbc_projects (student_id, subject, project_title, "
                                    "strand_substrand, evidence_type, term, academic_year, score, max_score, "
                                    "rubric_level, facilitator_remarks, assessed_at) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 20.0, ?, ?, ?)"));
    for (const auto &row : projects) {
        if (learnerIds[row.learner - 1] <= 0) continue;
        project.add(learnerIds[row.learner - 1])
            .add(text(row.subject))
            .add(text(row.title))
            .add(text(row.strand))
            .add(text(row.evidence))
            .add(QString(kTerm))
            .add(currentYear)
            .add(row.score)
            .add(text(row.level))
            .add(text(row.remarks))
            .add(today);
        project.exec();
    }

    // Step 16: four clubs, one member each.
    static const struct {
        // Patron names are written out with their titles and not taken from DemoPeople, so a
        // renamed staff member has to be changed here as well.
        const char16_t *name, *category, *patron, *day;
    } clubs[] = {
        {u"Kenya Science & Engineering Fair (KSEF)", u"Academic Club", u"Mrs. Grace Wanjiru Mwangi",
         u"Wednesday 3:45 PM"},
        {u"Kenya Scouts Association", u"Scouting & Community", u"Mr. Peter Otieno Ochieng",
         u"Friday 3:30 PM"},
        {u"School Football & Athletics Squad", u"Games & Sports", u"Mr. Samuel Kiprop Kiptoo",
         u"Tuesday & Thursday 4:00 PM"},
        {u"Drama & Kenya Music Festival Choir", u"Music & Drama", u"Ms. Mercy Nduta Kamau",
         u"Thursday 3:30 PM"},
    };
    SqlQuery club(
        m_db, QStringLiteral("INSERT OR IGNORE INTO cocurricular_clubs (club_name, category, patron_name, "
                             "meeting_day) VALUES (?, ?, ?, ?)"));
    SqlQuery membership(m_db, QStringLiteral("INSERT OR IGNORE INTO club_memberships (club_id, student_id, "
                                             "role_in_club, achievement, term, academic_year) "
                                             "VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= 4; ++i) {
        const auto &row = clubs[i - 1];
        club.add(text(row.name)).add(text(row.category)).add(text(row.patron)).add(text(row.day));
        // An ignored club yields 0 as well, so no membership is attached to a club that this run
        // did not insert.
        const int clubId = insertedId(club);
        if (clubId <= 0 || learnerIds[i - 1] <= 0) continue;
        // Club i gets learner i. The first is captain and finalist, the other three are plain
        // members.
        membership.add(clubId)
            .add(learnerIds[i - 1])
            .add(i == 1 ? QStringLiteral("Club Captain") : QStringLiteral("Member"))
            .add(i == 1 ? QStringLiteral("Regional Finalist") : QStringLiteral("Active"))
            .add(QString(kTerm))
            .add(currentYear);
        membership.exec();
    }

    // Step 17: the board's assets.
    static const struct {
        const char16_t *tag, *name, *category, *serial, *location;
        int value;
        const char16_t *custodian;
    } assets[] = {
        {u"BOM-ICT-001", u"Epson EB-X49 Classroom Projector", u"ICT & Tablets", u"EPS-994021", u"Grade 8 Lab",
         72000, u"Deputy Principal"},
        {u"BOM-LAB-014", u"Olympus Compound Microscopes (Set of 10)", u"Lab Equipment", u"OLY-ML-441",
         u"Integrated Science Lab", 145000, u"Lab Technician"},
        {u"BOM-VEH-001", u"Isuzu 51-Seater School Bus (KDK 412J)", u"School Bus/Vehicle", u"KDK 412J",
         u"Transport Yard", 5800000, u"Transport Officer"},
    };
    // Condition and notes are fixed in the statement, and the acquisition date bound below is the
    // day of the seed.
    SqlQuery asset(m_db,
                   QStringLiteral("INSERT OR IGNORE INTO school_assets (asset_tag, asset_name, category, "
                                  "serial_or_reg_no, location, acquisition_date, purchase_value, "
                                  "condition_status, custodian, notes) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, 'Good', ?, '')"));
    for (const auto &row : assets) {
        asset.add(text(row.tag)).add(text(row.name)).add(text(row.category)).add(text(row.serial));
        asset.add(text(row.location)).add(today).add(double(row.value)).add(text(row.custodian));
        asset.exec();
    }

    // Step 18: the first learner's pocket money.
    if (learnerIds[0] > 0) {
        // Receipt number, amount and reference are written into the statement, which leaves the
        // learner and the date to bind. ref_code and ref_key hold the same text, so both have to
        // be changed together.
        SqlQuery pocket(
            m_db, QStringLiteral("INSERT OR IGNORE INTO pocket_money_ledger (receipt_no, student_id, "
                                 "tx_type, amount, payment_mode, ref_code, ref_key, description, tx_date, "
                                 "recorded_by) VALUES ('PKT-SEED-001', ?, 'DEPOSIT', 2500.0, 'M-Pesa', "
                                 "'UJK9912AB', 'UJK9912AB', 'Termly Pocket Money Deposit', ?, "
                                 "'Bursar')"));
        pocket.add(learnerIds[0]).add(today);
        pocket.exec();
    }

    // Steps 20 and 21: the entry and the rows are one change.
    if (!AuditTrail(m_db, admin.username)
             .append(QStringLiteral("SYSTEM_INIT"), QStringLiteral("School database initialized cleanly.")) ||
        !transaction.commit())
        return false;
    // Reached after the commit, so a caller does not get an administrator for a school that was
    // not stored.
    if (administrator) *administrator = admin;
    return true;
}

// Lists the built-in passwords, not the ones a school may have put in the settings, and needs no
// database to do so.
QStringList publishedDemoPasswords() {
    QStringList passwords;
    for (const DemoPassword *password :
         {&kAdminPassword, &kBursarPassword, &kTeacherPassword, &kSecretaryPassword})
        passwords << QString::fromLatin1(password->fallback);
    return passwords;
}

} // namespace quellora
