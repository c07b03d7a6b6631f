#include "core/audit/AuditTrail.h"
#include "core/demo/DemoReferenceSeeders.h"
#include "core/demo/DemoSeed.h"
#include "core/util/Clock.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2027, 3, 9), QTime(7, 45, 0), Qt::LocalTime);

QStringList schemaTables(const QSqlDatabase &db) {
    QStringList names;
    QSqlQuery query(db);
    query.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
               "ORDER BY name"_s);
    while (query.next())
        names << query.value(0).toString();
    return names;
}

int count(const QString &sql) {
    return scalar(DatabaseManager::instance()->database(), sql).toInt();
}

// The demonstration school's rows, counted as a user of each page would count them.
struct Expected {
    const char *what;
    QString sql;
    int rows;
};

QList<Expected> schoolCounts() {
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

} // namespace

class DemoSeedTest : public QObject {
    Q_OBJECT

    // The logins' key derivations cost most of a seed; most cases reuse one set.
    QList<DemoAccountHash> m_hashes;

    static void seedWithHashes(const QList<DemoAccountHash> &hashes) {
        DatabaseManager *database = DatabaseManager::instance();
        UserRecord administrator;
        if (database->demoSeed().seedSchool(hashes, &administrator)) database->setCurrentUser(administrator);
        database->seedDemoOperations();
    }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        Clock::pin(kNow);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        m_hashes = DatabaseManager::instance()->demoSeed().hashDemoAccounts();
        QCOMPARE(m_hashes.size(), 9);
    }
    void cleanupTestCase() { Clock::unpin(); }
    void init() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }

    // A fresh file, and one whose tables were filled and emptied before: ids then start past 1,
    // and every row that points at a learner, a member of staff, a book or a club still lands.
    void seedsTheWholeSchool_data() {
        QTest::addColumn<bool>("emptiedBefore");
        QTest::newRow("fresh file") << false;
        QTest::newRow("tables emptied before") << true;
    }

    void seedsTheWholeSchool() {
        QFETCH(bool, emptiedBefore);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        if (emptiedBefore) {
            for (const QString &table :
                 {u"students"_s, u"staff"_s, u"library_books"_s, u"cocurricular_clubs"_s})
                QVERIFY(exec(db, u"INSERT INTO sqlite_sequence (name, seq) VALUES ('%1', 40)"_s.arg(table)));
        }
        DatabaseManager *database = DatabaseManager::instance();
        database->seedDemoData();

        for (const Expected &expected : schoolCounts())
            QVERIFY2(count(expected.sql) == expected.rows,
                     qPrintable(u"%1: %2 rows"_s.arg(QLatin1String(expected.what)).arg(count(expected.sql))));

        QCOMPARE(database->currentUser().username, u"admin"_s);
        QCOMPARE(database->currentUser().role, u"Principal"_s);
        QCOMPARE(database->getSetting(u"academic_year"_s), u"2026"_s);
        QCOMPARE(database->getSetting(u"current_term"_s), u"Term 3"_s);
        QCOMPARE(database->countLowStockItems(), 2);
        QCOMPARE(scalar(db, u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QCOMPARE(queryRows(db, u"PRAGMA foreign_key_check"_s), QStringList());
        int examined = 0;
        QVERIFY(database->verifyAuditChain(&examined));
        QVERIFY(examined > 1);
        // The actor of the operations' writers is the demonstration administrator.
        QCOMPARE(count(u"SELECT COUNT(*) FROM audit_logs WHERE actor <> 'admin'"_s), 0);
    }

    // The passwords are settings: stored only as hashes salted with a UUID, and they sign in.
    void demoAccountsSignInWithTheirSettings() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *database = DatabaseManager::instance();
        QVERIFY(database->setSecretSetting(u"demo_bursar_password"_s, u"kilimo456"_s));
        database->seedDemoData();
        const QSqlDatabase db = scratch.db();
        QCOMPARE(count(u"SELECT COUNT(*) FROM users WHERE length(password_salt) = 36 AND password_hash LIKE "
                       "'pbkdf2_sha256$210000$%'"_s),
                 9);
        const QString dump = dumpTables(db, schemaTables(db));
        for (const QString &password : {u"admin123"_s, u"teacher123"_s, u"secretary123"_s, u"kilimo456"_s})
            QVERIFY2(!dump.contains(password), qPrintable(password));

        struct Login {
            QString username, password, role;
        };
        const Login logins[] = {{u"admin"_s, u"admin123"_s, u"Principal"_s},
                                {u"bursar"_s, u"kilimo456"_s, u"Bursar"_s},
                                {u"mwangi"_s, u"teacher123"_s, u"Teacher"_s}};
        for (const Login &login : logins) {
            UserRecord user;
            QVERIFY2(database->authenticateUser(login.username, login.password, &user),
                     qPrintable(login.username));
            QCOMPARE(user.role, login.role);
        }
        QVERIFY(!database->authenticateUser(u"bursar"_s, u"bursar123"_s));
    }

    void seedingTwiceAddsNothing() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        seedWithHashes(m_hashes);
        const QSqlDatabase db = scratch.db();
        const QString before = dumpTables(db, schemaTables(db));
        DatabaseManager::instance()->seedDemoData();
        QCOMPARE(dumpTables(db, schemaTables(db)), before);
    }

    // Accounts or a registered school keep the school seed away; the signed-in user stays.
    void schoolSeedLeavesAnExistingSchool_data() {
        QTest::addColumn<QString>("preparation");
        QTest::newRow("an account") << u"INSERT INTO users (username, full_name, role, password_salt, "
                                       "password_hash, created_at) VALUES ('head', 'Head', 'Principal', "
                                       "'pbkdf2_v1', 'x', '2027-01-01T00:00:00')"_s;
        QTest::newRow("registered") << u"INSERT OR REPLACE INTO school_settings (key, value) VALUES "
                                       "('school_registered', '1')"_s;
    }

    void schoolSeedLeavesAnExistingSchool() {
        QFETCH(QString, preparation);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(exec(scratch.db(), preparation));
        const int accounts = count(u"SELECT COUNT(*) FROM users"_s);
        const QString name = DatabaseManager::instance()->getSetting(u"school_name"_s);
        QVERIFY(!DatabaseManager::instance()->seedDemoSchool());
        QCOMPARE(count(u"SELECT COUNT(*) FROM users"_s), accounts);
        QCOMPARE(count(u"SELECT COUNT(*) FROM students"_s), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM audit_logs"_s), 0);
        QCOMPARE(DatabaseManager::instance()->getSetting(u"school_name"_s), name);
        QVERIFY(DatabaseManager::instance()->currentUser().username.isEmpty());
    }

    // On a school of its own the operations blocks fill only empty tables, with its learners.
    void operationsOnASchoolOfItsOwn_data() {
        QTest::addColumn<int>("learners");
        QTest::addColumn<QStringList>("beds");
        QTest::addColumn<QStringList>("riders");
        QTest::newRow("four learners") << 4 << QStringList() << QStringList();
        QTest::newRow("five learners") << 5 << QStringList() << QStringList{u"L02"_s, u"L05"_s};
        QTest::newRow("six learners")
            << 6 << QStringList{u"L01"_s, u"L03"_s, u"L04"_s, u"L06"_s} << QStringList{u"L02"_s, u"L05"_s};
    }

    void operationsOnASchoolOfItsOwn() {
        QFETCH(int, learners);
        QFETCH(QStringList, beds);
        QFETCH(QStringList, riders);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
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
        DatabaseManager::instance()->seedDemoData();

        QCOMPARE(count(u"SELECT COUNT(*) FROM dormitories"_s), 2);
        QCOMPARE(queryRows(db, u"SELECT s.admission_no FROM dorm_allocations a JOIN students s ON s.id = "
                               "a.student_id ORDER BY s.admission_no"_s),
                 beds);
        QCOMPARE(queryRows(db,
                           u"SELECT s.admission_no FROM transport_allocations a JOIN students s ON s.id = "
                           "a.student_id ORDER BY s.admission_no"_s),
                 riders);
        QCOMPARE(count(u"SELECT COUNT(*) FROM fee_transactions WHERE votehead LIKE 'Transport%'"_s),
                 riders.isEmpty() ? 0 : 1);
        QCOMPARE(queryRows(db, u"SELECT s.admission_no FROM discipline_records r JOIN students s ON s.id = "
                               "r.student_id"_s),
                 QStringList{u"L04"_s});
        QCOMPARE(queryRows(db, u"SELECT s.admission_no FROM sickbay_visits v JOIN students s ON s.id = "
                               "v.student_id"_s),
                 QStringList{u"L01"_s});
        QCOMPARE(queryRows(db, u"SELECT voucher_no FROM school_expenses ORDER BY voucher_no"_s),
                 (QStringList{u"PV-2026-0001"_s, u"PV-2026-0002"_s, u"PV-2026-0003"_s}));
        QCOMPARE(
            queryRows(db, u"SELECT item_code, quantity_in_stock FROM inventory_items ORDER BY item_code"_s),
            (QStringList{u"STR-2026-001|25"_s, u"STR-2026-002|45"_s, u"STR-2026-003|18"_s}));
        // Nobody is signed in: the writers sign as the program itself.
        QCOMPARE(queryRows(db, u"SELECT DISTINCT actor FROM audit_logs"_s), QStringList{u"system"_s});
        QCOMPARE(scalar(db, u"SELECT recorded_by FROM inventory_transactions"_s).toString(),
                 u"Storekeeper"_s);
        QVERIFY(DatabaseManager::instance()->verifyAuditChain());
        QCOMPARE(count(u"SELECT COUNT(*) FROM students"_s), learners);
    }

    // Each reference seeder looks at its own table only.
    void referenceSeedersFillOnlyEmptyTables() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(exec(db, u"INSERT INTO school_expenses (voucher_no, expense_date, category, amount, payee, "
                         "payment_mode) VALUES ('OWN-1', '2027-01-01', 'Fuel', 10, 'Depot', 'Cash')"_s));
        QVERIFY(exec(db,
                     u"INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, created_at) "
                     "VALUES ('british_cambridge', 'Year 7', 'Oak', '')"_s));
        seedDemoFinance(db);
        seedDemoClassStreams(db);
        seedDemoSubjects(db);
        QCOMPARE(count(u"SELECT COUNT(*) FROM inventory_items"_s), 8);
        QCOMPARE(count(u"SELECT COUNT(*) FROM school_expenses"_s), 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM classes_and_streams"_s), 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM school_subjects"_s), 17);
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
        const auto registerSchool = [] {
            return DatabaseManager::instance()->registerSchool(
                u"Mwangaza Academy"_s, u"Main Campus"_s, QStringList{u"kenyan_cbc"_s}, u"Dr. Wanjiru Kamau"_s,
                u"head"_s, u"Mvua 2027 ok"_s, u"0712 345 678"_s, u"office@mwangaza.example"_s, u"Light"_s,
                u"Thika"_s, u"Kiambu"_s, true);
        };
        const auto contents = [](const QSqlDatabase &db) {
            QStringList rows;
            for (const QString &table : schemaTables(db)) {
                if (table == u"school_settings"_s || table == u"audit_logs"_s) continue;
                rows << table + u": "_s +
                            queryRows(db, u"SELECT COUNT(*) FROM %1"_s.arg(table)).join(QString());
            }
            return rows;
        };
        QStringList registeredFresh;
        {
            ScratchDatabase scratch;
            QVERIFY(scratch.ok());
            QVERIFY(registerSchool());
            registeredFresh = contents(scratch.db());
        }
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        seedWithHashes(m_hashes);
        QVERIFY(registerSchool());
        QCOMPARE(contents(scratch.db()), registeredFresh);
        QCOMPARE(queryRows(scratch.db(), u"SELECT username FROM users"_s), QStringList{u"head"_s});
        QCOMPARE(queryRows(scratch.db(), u"PRAGMA foreign_key_check"_s), QStringList());
    }
};

QTEST_GUILESS_MAIN(DemoSeedTest)
#include "tst_demo_seed.moc"
