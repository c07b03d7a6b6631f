/*
 * Runs school registration against a scratch database and checks what the file, the signed-in
 * user, the curriculum selection and the audit chain hold afterwards. Tests fill a Form and send
 * it through registerForm() or straight to registerSchool(), then read the result back with plain
 * SQL through the helpers at the top, so a wrong value cannot hide behind the code that wrote it.
 * Successful runs check stored values and sign-in; refused runs take a picture of the file first
 * and compare it after. DatabaseManager, CurriculumRegistry and the clock are shared by the whole
 * process, so each test starts from a new scratch file with nobody signed in, under one pinned
 * time.
 */
#include "core/accounts/ActingUser.h"
#include "core/audit/AuditLogRecord.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/util/Clock.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/RefusedWrites.h"
#include "support/TestDatabase.h"
#include "support/WriteObstacle.h"

#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

namespace {

// Expected values derive from this moment: the academic year "2027" in the settings and the
// default classes, and the new account's created_at of "2027-02-03T08:30:00". Moving the date
// means changing those texts too.
const QDateTime kNow(QDate(2027, 2, 3), QTime(8, 30, 0), Qt::LocalTime);
// The outer blanks are deliberate. Trimmed, the text still has 9 characters, so a registration
// that trimmed it would pass the length rule unnoticed; only the sign-in with the trimmed form,
// which must fail, tells the two apart.
const QString kPassword = QStringLiteral(" Mvua 2027 ");

// A registration that succeeds on an empty school as it stands, so a test changes only the fields
// it is about. Several tests compare stored settings and audit texts with these defaults
// literally, and the username "admin" is also the one addEarlierAdmin() occupies.
struct Form {
    QString school = QStringLiteral("Mwangaza Academy");
    QString campus = QStringLiteral("Main Campus");
    QStringList curricula = {QStringLiteral("kenyan_cbc")};
    QString principal = QStringLiteral("Dr. Wanjiru Kamau");
    QString username = QStringLiteral("admin");
    QString password = kPassword;
    QString phone = QStringLiteral("0712 345 678");
    QString email = QStringLiteral("office@mwangaza.example");
    QString motto = QStringLiteral("Light and Learning");
    QString address = QStringLiteral("Thika");
    QString county = QStringLiteral("Kiambu");
};

// Uses the overload that takes a list of curricula; the one taking a single text is called
// directly in curriculumListIsCleaned(). The result is registerSchool()'s own, and the error text
// is filled only for callers that pass a pointer.
bool registerForm(const Form &form, bool clearDemoData, QString *error = nullptr) {
    return DatabaseManager::instance()->registerSchool(
        form.school, form.campus, form.curricula, form.principal, form.username, form.password, form.phone,
        form.email, form.motto, form.address, form.county, clearDemoData, error);
}

// The fallback text makes a key that was never stored differ from one stored empty: a comparison
// with an empty string fails on "<missing>" instead of passing by accident.
QString setting(const QString &key) {
    return DatabaseManager::instance()->getSetting(key, QStringLiteral("<missing>")).value();
}

// Tables named with the engine's own prefix, such as sqlite_sequence, are left out because they
// cannot be filled like ordinary ones. Temporary tables do not appear either, as SQLite lists them
// in a separate schema table.
QStringList tableNames(const QSqlDatabase &db) {
    QStringList names;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                              "'sqlite_%' ORDER BY name"));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// The name goes into the SQL unquoted, since a table name cannot be bound as a parameter; callers
// pass names read from the schema or fixed literals.
int rowCount(const QSqlDatabase &db, const QString &table) {
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// One row in the table with a value for every column that needs one; integer keys point at
// row 1 of their parent, so parents have to be filled first.
bool insertDemoRow(const QSqlDatabase &db, const QString &table) {
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')'))) return false;
    QStringList columns;
    QVariantList values;
    while (info.next()) {
        const QString name = info.value(1).toString();
        const QString type = info.value(2).toString().toUpper();
        const bool notNull = info.value(3).toInt() != 0;
        const bool hasDefault = !info.value(4).isNull();
        const bool key = info.value(5).toInt() != 0;
        // An integer key is left for SQLite to assign. The first row of an empty table gets 1,
        // which is the number the integer columns of child tables are given below.
        if (key && type.contains(QLatin1String("INT"))) continue;
        // Columns that may be null or have a default are left out, so the row holds the least the
        // schema accepts. A text key is kept whatever its NOT NULL flag says, because SQLite does
        // not imply that flag for such keys.
        if (!key && (!notNull || hasDefault)) continue;
        columns << name;
        // Text columns get a value naming the column, so created_at becomes "demo-created_at".
        // clearingDemoData() finds the demonstration rows by exactly that text; changing the
        // pattern here means changing its query.
        if (type.contains(QLatin1String("INT")))
            values << 1;
        else if (type.contains(QLatin1String("REAL")))
            values << 1.0;
        else
            values << QStringLiteral("demo-%1").arg(name);
    }
    QSqlQuery insert(db);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    // SQLite does not accept an empty column list, so a table in which nothing has to be given a
    // value takes DEFAULT VALUES instead.
    QString sql = QStringLiteral("INSERT INTO ") + table;
    if (columns.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
               marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    insert.prepare(sql);
    for (const QVariant &value : values)
        insert.addBindValue(value);
    // A refused insert is an ordinary outcome here: a child whose parent has no row 1 yet returns
    // false, and fillDemoTables() tries it again in a later pass.
    return insert.exec();
}

// A demonstration row in every table but the settings and the audit trail, which the
// system writes itself; passes repeat until every child finds its parent.
QStringList fillDemoTables(const QSqlDatabase &db) {
    // Returns the tables that never took a row, so callers compare the result with an empty list.
    // A failure then names the tables that need special care in insertDemoRow().
    QStringList pending = tableNames(db);
    pending.removeAll(QStringLiteral("school_settings"));
    pending.removeAll(QStringLiteral("audit_logs"));
    // Tables come in alphabetical order, not in order of dependency. A child listed before its
    // parent fails in the first pass and succeeds in the second; six passes leave room for longer
    // chains, and the limit ends the loop when a table can never be filled.
    for (int pass = 0; pass < 6 && !pending.isEmpty(); ++pass) {
        // The pass walks a copy because filled tables are taken out of the pending list while it
        // runs.
        const QStringList round = pending;
        for (const QString &table : round)
            if (insertDemoRow(db, table)) pending.removeAll(table);
    }
    return pending;
}

// Every row of every table of the file, the engine's own included, each table's rows sorted:
// equal texts, a file that holds the same school.
QString fileContents(const QSqlDatabase &db) {
    // Unlike tableNames(), this keeps the engine's tables, so even a moved AUTOINCREMENT counter
    // shows as a difference. Table definitions, indexes and triggers are not part of the text, so
    // a test compares data only.
    QString contents;
    const QStringList tables =
        queryRows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    for (const QString &table : tables) {
        QStringList rows = queryRows(db, QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        // SQLite promises no row order without ORDER BY, so the rows are sorted as text; otherwise
        // a table whose rows came back in another order would look changed.
        rows.sort();
        contents += table + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return contents;
}

// The defaults stand for "no such account": id is 0, which the tests check with id > 0, and
// failedAttempts is -1, so a missing account cannot pass for one with no failed sign-ins.
struct Account {
    int id = 0;
    QString username;
    QString fullName;
    QString role;
    QString salt;
    QString hash;
    int active = 0;
    int failedAttempts = -1;
    QString lockedUntil;
    QString createdAt;
};

// Reads the row straight from the table, past DatabaseManager, so the tests see the stored hash,
// lock and counters. An unknown username or a failed query gives the default Account, not an
// error.
Account account(const QSqlDatabase &db, const QString &username) {
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT id, username, full_name, role, password_salt, password_hash, active, "
                       "failed_attempts, locked_until, created_at FROM users WHERE username = ?"));
    query.addBindValue(username);
    Account found;
    if (query.exec() && query.next()) {
        // The fields are filled by position: the SELECT list, the value() indexes and the members
        // of Account must stay in the same order. Two swapped text columns would still compile.
        found = {query.value(0).toInt(),    query.value(1).toString(), query.value(2).toString(),
                 query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                 query.value(6).toInt(),    query.value(7).toInt(),    query.value(8).toString(),
                 query.value(9).toString()};
    }
    return found;
}

// A teacher's account under the username a registration takes, from an earlier school.
bool addEarlierAdmin(const QSqlDatabase &db) {
    // The username equals the Form default, so a registration has to update this row instead of
    // inserting one. That is how the tests with "existing" rows reach a trigger set on UPDATE.
    return exec(db,
                QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                               "active, failed_attempts, locked_until, created_at) VALUES ('admin', 'Old', "
                               "'Teacher', 'pbkdf2_v1', 'x', 1, 0, '', '2025-05-05T10:00:00')"));
}

// Looks for the action text that a completed registration records. Tests of refused registrations
// expect 0, which shows that no entry claims a registration that did not happen.
int registrationEntries(const QSqlDatabase &db) {
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = 'SCHOOL_REGISTERED'"))
        .toInt();
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, not just around every function, so rows
// cannot influence each other through the file. A function ending in _data only fills the table
// that the function of the same name reads with QFETCH.
class RegistrationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // The pin holds for the whole run, so the expected times are fixed texts and no test can
        // fail by crossing midnight or a new year.
        Clock::pin(kNow);
    }
    void cleanupTestCase() { Clock::unpin(); }

    void init() {
        // The signed-in user lives in the DatabaseManager singleton and would outlast the scratch
        // file, so it is reset here; an empty record means nobody is signed in. If the check on
        // the file fails, Qt Test skips the test function instead of running it without a
        // database.
        m_scratch = std::make_unique<ScratchDatabase>();
        QVERIFY(m_scratch->ok());
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }
    // Destroys the database now. Left to the assignment in init(), the old one would still exist
    // while the next was being created, since make_unique runs before the old pointer is released.
    void cleanup() { m_scratch.reset(); }

    // Every write of the settings table is logged in order by a temporary trigger.
    void settingsAreWrittenInOrder_data() {
        QTest::addColumn<bool>("clearDemoData");
        QTest::newRow("clearing demo data") << true;
        QTest::newRow("keeping demo data") << false;
    }

    void settingsAreWrittenInOrder() {
        QFETCH(bool, clearDemoData);
        const QSqlDatabase db = m_scratch->db();
        // The log is temporary, so it stays out of the school's file. The triggers have to be
        // temporary too: in SQLite an ordinary trigger may not write to a table of another schema,
        // such as this one.
        QVERIFY(exec(db, QStringLiteral("CREATE TEMP TABLE setting_writes (seq INTEGER PRIMARY KEY "
                                        "AUTOINCREMENT, key TEXT, value TEXT)")));
        // A setting may be written by an insert or by an update, depending on whether its key
        // already exists, so each kind has its own trigger. Both write to one table, whose rising
        // seq gives the order across the two.
        QVERIFY(
            exec(db, QStringLiteral("CREATE TEMP TRIGGER log_setting_insert AFTER INSERT ON school_settings "
                                    "BEGIN INSERT INTO setting_writes (key, value) VALUES (new.key, "
                                    "new.value); END")));
        QVERIFY(
            exec(db, QStringLiteral("CREATE TEMP TRIGGER log_setting_update AFTER UPDATE ON school_settings "
                                    "BEGIN INSERT INTO setting_writes (key, value) VALUES (new.key, "
                                    "new.value); END")));
        // The British curriculum goes first on purpose: the first of the list becomes the single
        // curriculum_type, so an accidental fallback to kenyan_cbc would show.
        Form form;
        form.curricula = {QStringLiteral("british_cambridge"), QStringLiteral("kenyan_cbc")};
        QVERIFY(registerForm(form, clearDemoData));

        // curriculum_type appears twice, once with the profile and once after curriculum_ids and
        // curriculum_id, when the selection is stored. The order is part of what is checked, so
        // moving a write in registerSchool() means moving its line here.
        QList<QPair<QString, QString>> expected = {
            {QStringLiteral("school_name"), QStringLiteral("Mwangaza Academy")},
            {QStringLiteral("campus_name"), QStringLiteral("Main Campus")},
            {QStringLiteral("school_motto"), QStringLiteral("Light and Learning")},
            {QStringLiteral("school_address"), QStringLiteral("Thika")},
            {QStringLiteral("county"), QStringLiteral("Kiambu")},
            {QStringLiteral("school_phone"), QStringLiteral("0712 345 678")},
            {QStringLiteral("school_email"), QStringLiteral("office@mwangaza.example")},
            {QStringLiteral("principal_name"), QStringLiteral("Dr. Wanjiru Kamau")},
            {QStringLiteral("curriculum_type"), QStringLiteral("british_cambridge")},
            {QStringLiteral("curriculum_types"), QStringLiteral("british_cambridge,kenyan_cbc")},
            {QStringLiteral("school_registered"), QStringLiteral("1")},
            {QStringLiteral("setup_completed"), QStringLiteral("1")},
            {QStringLiteral("academic_year"), QStringLiteral("2027")},
            {QStringLiteral("curriculum_ids"), QStringLiteral("british_cambridge,kenyan_cbc")},
            {QStringLiteral("curriculum_id"), QStringLiteral("british_cambridge")},
            {QStringLiteral("curriculum_type"), QStringLiteral("british_cambridge")},
        };
        // Clearing the demonstration data resets two settings before the profile is written. As
        // each is put at the front, the later prepend comes first: nemis_code, then current_term,
        // then school_name, which makes 18 writes instead of 16.
        if (clearDemoData) {
            expected.prepend({QStringLiteral("current_term"), QStringLiteral("Term 1")});
            expected.prepend({QStringLiteral("nemis_code"), QString(QLatin1String(""))});
        }

        QSqlQuery writes(db);
        QVERIFY(writes.exec(QStringLiteral("SELECT key, value FROM setting_writes ORDER BY seq")));
        QList<QPair<QString, QString>> actual;
        // Reading stops at the expected number of writes, so the comparison covers the first 16 or
        // 18 in order. Too few writes give a shorter list and fail.
        while (writes.next() && actual.size() < expected.size())
            actual.append({writes.value(0).toString(), writes.value(1).toString()});
        QCOMPARE(actual, expected);
    }

    void profileValues_data() {
        // The first four columns are what is typed, the other five what must be stored. The
        // principal has two results, because the setting and the account's full name differ when
        // the field is left empty.
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("campus");
        QTest::addColumn<QString>("principal");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("storedSchool");
        QTest::addColumn<QString>("storedCampus");
        QTest::addColumn<QString>("storedPrincipal");
        QTest::addColumn<QString>("accountName");
        QTest::addColumn<QString>("accountFullName");
        QTest::newRow("trimmed") << QStringLiteral("  Mwangaza Academy ") << QStringLiteral(" Westlands ")
                                 << QStringLiteral(" Dr. Wanjiru Kamau ") << QStringLiteral(" head ")
                                 << QStringLiteral("Mwangaza Academy") << QStringLiteral("Westlands")
                                 << QStringLiteral("Dr. Wanjiru Kamau") << QStringLiteral("head")
                                 << QStringLiteral("Dr. Wanjiru Kamau");
        // An empty campus becomes "Main Campus" and an empty username "admin". An empty principal
        // stays empty in the settings, but the account still needs a name to show and gets "School
        // Administrator".
        QTest::newRow("empty campus, principal and username")
            << QStringLiteral("Mwangaza Academy") << QStringLiteral("   ") << QString()
            << QStringLiteral("  ") << QStringLiteral("Mwangaza Academy") << QStringLiteral("Main Campus")
            << QString(QLatin1String("")) << QStringLiteral("admin")
            << QStringLiteral("School Administrator");
        // Stored in its composed form, so the name typed either way signs in.
        QTest::newRow("an accent typed as a mark of its own")
            << QStringLiteral("Mwangaza Academy") << QStringLiteral("Westlands")
            << QStringLiteral("Jos\u00e9 Kamau") << QStringLiteral(" jose\u0301 ")
            << QStringLiteral("Mwangaza Academy") << QStringLiteral("Westlands")
            << QStringLiteral("Jos\u00e9 Kamau") << QStringLiteral("jos\u00e9")
            << QStringLiteral("Jos\u00e9 Kamau");
        // Names holding %1 or %2 catch texts built by chained arg() calls. After .arg(school), a
        // following .arg(username) would replace the %1 inside the school's name, giving "St. %2
        // Academy admin" and leaving the real place for the username unfilled.
        QTest::newRow("placeholders stay as typed")
            << QStringLiteral("St. %2 Academy %1") << QStringLiteral("Main Campus")
            << QStringLiteral("Mr. %1") << QStringLiteral("admin") << QStringLiteral("St. %2 Academy %1")
            << QStringLiteral("Main Campus") << QStringLiteral("Mr. %1") << QStringLiteral("admin")
            << QStringLiteral("Mr. %1");
    }

    void profileValues() {
        QFETCH(QString, school);
        QFETCH(QString, campus);
        QFETCH(QString, principal);
        QFETCH(QString, username);
        QFETCH(QString, storedSchool);
        QFETCH(QString, storedCampus);
        QFETCH(QString, storedPrincipal);
        QFETCH(QString, accountName);
        QFETCH(QString, accountFullName);
        // A second registration replaces every profile value, empty ones included.
        auto *database = DatabaseManager::instance();
        // Seeding these five optional settings makes the check below meaningful: an empty form
        // field must overwrite "earlier", not be skipped as having nothing to store.
        for (const char *key : {"school_motto", "school_address", "county", "school_phone", "school_email"})
            QVERIFY(database->setSetting(QString::fromLatin1(key), QStringLiteral("earlier")));

        Form form;
        form.school = school;
        form.campus = campus;
        form.principal = principal;
        form.username = username;
        form.phone = form.email = form.motto = form.address = form.county = QString();
        QVERIFY(registerForm(form, true));

        QCOMPARE(setting(QStringLiteral("school_name")), storedSchool);
        QCOMPARE(setting(QStringLiteral("campus_name")), storedCampus);
        QCOMPARE(setting(QStringLiteral("principal_name")), storedPrincipal);
        for (const char *key : {"school_motto", "school_address", "county", "school_phone", "school_email"})
            QCOMPARE(setting(QString::fromLatin1(key)), QString(QLatin1String("")));
        // Looking the account up by the expected name checks the trimming and the composed accent
        // at once; a username stored any other way gives id 0 and stops the test here.
        const Account admin = account(m_scratch->db(), accountName);
        QVERIFY(admin.id > 0);
        QCOMPARE(admin.fullName, accountFullName);
        QCOMPARE(database->currentUser().username, accountName);
        QCOMPARE(database->currentUser().fullName, accountFullName);
        const QList<AuditLogRecord> newest = database->fetchAuditLogs(1).value();
        // Both values go into one arg() call, which fills the places in a single pass and leaves
        // any %1 or %2 inside the school's name alone.
        QCOMPARE(newest.first().details, QStringLiteral("Registered '%1' under curriculum [kenyan_cbc] by %2")
                                             .arg(storedSchool, accountName));
    }

    void curriculumListIsCleaned_data() {
        // The single column picks the overload: a null string sends the list, anything else sends
        // the text. A blank text is not null, so the row with two blanks does reach the overload
        // for one curriculum.
        QTest::addColumn<QStringList>("curricula");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("storedList");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("inAudit");
        // Three entries shrink to one: the first is trimmed, the second is then a repeat, and the
        // empty one is dropped.
        QTest::newRow("blanks, repeats and empties")
            << QStringList{QStringLiteral(" kenyan_cbc "), QStringLiteral("kenyan_cbc"), QString()}
            << QString() << QStringLiteral("kenyan_cbc") << QStringLiteral("kenyan_cbc")
            << QStringLiteral("[kenyan_cbc]");
        // With nothing chosen the registration does not fail; it falls back to kenyan_cbc, in the
        // stored list as well as in the selection.
        QTest::newRow("empty list") << QStringList() << QString() << QStringLiteral("kenyan_cbc")
                                    << QStringLiteral("kenyan_cbc") << QStringLiteral("[kenyan_cbc]");
        QTest::newRow("two curricula, order kept")
            << QStringList{QStringLiteral("british_cambridge"), QStringLiteral("kenyan_cbc")} << QString()
            << QStringLiteral("british_cambridge,kenyan_cbc") << QStringLiteral("british_cambridge")
            << QStringLiteral("[british_cambridge, kenyan_cbc]");
        // The list keeps what the caller passed; the selection holds the catalogue id.
        QTest::newRow("name instead of id")
            << QStringList{QStringLiteral("IGCSE")} << QString() << QStringLiteral("IGCSE")
            << QStringLiteral("british_cambridge") << QStringLiteral("[IGCSE]");
        QTest::newRow("one curriculum text, blank")
            << QStringList() << QStringLiteral("  ") << QStringLiteral("kenyan_cbc")
            << QStringLiteral("kenyan_cbc") << QStringLiteral("[kenyan_cbc]");
        QTest::newRow("one curriculum text")
            << QStringList() << QStringLiteral(" american_k12 ") << QStringLiteral("american_k12")
            << QStringLiteral("american_k12") << QStringLiteral("[american_k12]");
    }

    void curriculumListIsCleaned() {
        QFETCH(QStringList, curricula);
        QFETCH(QString, single);
        QFETCH(QString, storedList);
        QFETCH(QString, primary);
        QFETCH(QString, inAudit);
        auto *database = DatabaseManager::instance();
        const Form form;
        // The test asks isNull(), not isEmpty(), because an empty list and a blank text are
        // separate cases that go through different overloads and must end in the same fallback.
        const bool ok = single.isNull()
                            ? database->registerSchool(form.school, form.campus, curricula, form.principal,
                                                       form.username, form.password, form.phone, form.email,
                                                       form.motto, form.address, form.county, true)
                            : database->registerSchool(form.school, form.campus, single, form.principal,
                                                       form.username, form.password, form.phone, form.email,
                                                       form.motto, form.address, form.county, true);
        QVERIFY(ok);
        // The same list is stored in two forms: joined by a bare comma in the setting, and by a
        // comma and a blank, in brackets, in the audit entry. For "IGCSE" both keep the typed
        // name, while curriculum_type and the registry hold british_cambridge.
        QCOMPARE(setting(QStringLiteral("curriculum_types")), storedList);
        QCOMPARE(setting(QStringLiteral("curriculum_type")), primary);
        QCOMPARE(CurriculumRegistry::instance()->activeCurriculumId(), primary);
        QVERIFY(database->fetchAuditLogs(1).value().first().details.contains(inAudit));
    }

    void registrationCreatesTheSchoolAndSignsIn() {
        const QSqlDatabase db = m_scratch->db();
        auto *database = DatabaseManager::instance();
        // An entry written before the registration gives the chain a known end, whose hash the
        // next entry has to carry as its prev_hash.
        database->logAudit(QStringLiteral("BEFORE_REGISTRATION"), QStringLiteral("earlier entry"));
        const QString lastHash = database->fetchAuditLogs(1).value().first().entry_hash;

        Form form;
        form.curricula = {QStringLiteral("kenyan_cbc"), QStringLiteral("british_cambridge")};
        QString error;
        QVERIFY(registerForm(form, true, &error));
        QVERIFY(error.isEmpty());

        // One account, the principal, stored with its fresh hash.
        QCOMPARE(rowCount(db, QStringLiteral("users")), 1);
        const Account admin = account(db, QStringLiteral("admin"));
        QCOMPARE(admin.fullName, QStringLiteral("Dr. Wanjiru Kamau"));
        QCOMPARE(admin.role, QStringLiteral("Principal"));
        QCOMPARE(admin.salt, QStringLiteral("pbkdf2_v1"));
        // Only the start of the hash is compared, as the rest depends on the salt and the
        // password. That it belongs to the typed password is shown by the sign-in at the end of
        // this test.
        QVERIFY(admin.hash.startsWith(QLatin1String("pbkdf2_sha256$210000$")));
        QCOMPARE(admin.active, 1);
        QCOMPARE(admin.failedAttempts, 0);
        QCOMPARE(admin.lockedUntil, QString(QLatin1String("")));
        QCOMPARE(admin.createdAt, QStringLiteral("2027-02-03T08:30:00"));

        const UserRecord current = database->currentUser();
        QCOMPARE(current.id, admin.id);
        QCOMPARE(current.username, QStringLiteral("admin"));
        QCOMPARE(current.fullName, QStringLiteral("Dr. Wanjiru Kamau"));
        QCOMPARE(current.role, QStringLiteral("Principal"));
        QVERIFY(current.active);

        // The entry is the new administrator's and continues the chain.
        const AuditLogRecord entry = database->fetchAuditLogs(1).value().first();
        QCOMPARE(entry.action, QStringLiteral("SCHOOL_REGISTERED"));
        QCOMPARE(entry.actor, QStringLiteral("admin"));
        QCOMPARE(
            entry.details,
            QStringLiteral(
                "Registered 'Mwangaza Academy' under curriculum [kenyan_cbc, british_cambridge] by admin"));
        // The total is a lower limit, because a registration may log more than its own entry. The
        // count that must be exact is the next one: a single entry follows lastHash, so the chain
        // neither forked there nor started again.
        QVERIFY(rowCount(db, QStringLiteral("audit_logs")) >= 2);
        QVERIFY(auditChainIntact());
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE prev_hash = '%1'").arg(lastHash))
                .toInt(),
            1);

        // Default classes and subjects of both curricula, in the year just stored.
        auto *registry = CurriculumRegistry::instance();
        // Grades are compared as sets, since a grade may have several classes and their order
        // means nothing. The year in the query ties the classes to the academic year of the
        // registration; classes made for another year would leave the set empty.
        for (const QString &id : form.curricula) {
            const CurriculumDefinition definition = registry->findCurriculum(id);
            QSqlQuery grades(db);
            grades.prepare(QStringLiteral("SELECT DISTINCT grade_level FROM classes_and_streams WHERE "
                                          "curriculum_id = ? AND academic_year = '2027'"));
            grades.addBindValue(id);
            QVERIFY(grades.exec());
            QStringList stored;
            while (grades.next())
                stored << grades.value(0).toString();
            QCOMPARE(QSet<QString>(stored.begin(), stored.end()),
                     QSet<QString>(definition.gradeLevels.begin(), definition.gradeLevels.end()));
            QSqlQuery subjects(db);
            subjects.prepare(QStringLiteral("SELECT COUNT(*) FROM school_subjects WHERE curriculum_id = ?"));
            subjects.addBindValue(id);
            QVERIFY(subjects.exec() && subjects.next());
            // Subjects are compared by number only: one for each learning area the definition
            // lists. A repeated or a skipped default shows here, a misspelt name does not.
            QCOMPARE(subjects.value(0).toInt(), int(definition.learningAreas.size()));
        }

        // The password is the one typed, blanks and all.
        database->setCurrentUser(UserRecord());
        // The registration signed the administrator in, so the session is emptied first. The
        // trimmed password must fail before the typed one succeeds, which also shows that a single
        // failed attempt does not lock the new account.
        QVERIFY(!database->authenticateUser(QStringLiteral("admin"), kPassword.trimmed()));
        QVERIFY(database->authenticateUser(QStringLiteral("admin"), kPassword));
    }

    void clearingDemoData_data() {
        QTest::addColumn<bool>("clearDemoData");
        QTest::newRow("cleared") << true;
        QTest::newRow("kept") << false;
    }

    void clearingDemoData() {
        QFETCH(bool, clearDemoData);
        const QSqlDatabase db = m_scratch->db();
        // Every table except the two the system writes now holds one row, so the loop below can
        // tell for each table whether the clearing reached it, including tables added to the
        // schema later.
        QCOMPARE(fillDemoTables(db), QStringList());
        QVERIFY(
            DatabaseManager::instance()->setSetting(QStringLiteral("nemis_code"), QStringLiteral("12345")));
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("current_term"),
                                                        QStringLiteral("Term 3")));
        // Written through logAudit(), not as a bare row, so it is a proper link of the chain that
        // auditChainIntact() follows at the end.
        DatabaseManager::instance()->logAudit(QStringLiteral("DEMO"), QStringLiteral("seeded"));
        // A school with accounts is registered over by a head only.
        QVERIFY(signInHead().id > 0);

        QVERIFY(registerForm(Form(), clearDemoData));

        QCOMPARE(setting(QStringLiteral("nemis_code")),
                 clearDemoData ? QString(QLatin1String("")) : QStringLiteral("12345"));
        // The demonstration's term goes with its records: the new school starts in the first term.
        QCOMPARE(setting(QStringLiteral("current_term")),
                 clearDemoData ? QStringLiteral("Term 1") : QStringLiteral("Term 3"));
        // The loop asks the schema for its tables, so a new one falls into the last branch: empty
        // after clearing, its one row kept otherwise. A table that registration fills by default
        // needs a branch of its own, as classes and subjects have.
        for (const QString &table : tableNames(db)) {
            const int rows = rowCount(db, table);
            if (table == QLatin1String("school_settings") || table == QLatin1String("audit_logs")) {
                QVERIFY2(rows > 1, qPrintable(table));
            } else if (table == QLatin1String("users")) {
                // Kept, the three accounts are the demonstration row, the head who signed in and
                // the new administrator. Cleared, the head's own account goes with the others and
                // only the administrator is left.
                QCOMPARE(rows, clearDemoData ? 1 : 3);
            } else if (table == QLatin1String("classes_and_streams") ||
                       table == QLatin1String("school_subjects")) {
                // The defaults are added; the demonstration row goes only when asked.
                const int demo = scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + table +
                                                QStringLiteral(" WHERE created_at = 'demo-created_at'"))
                                     .toInt();
                QVERIFY2(rows > 1, qPrintable(table));
                QCOMPARE(demo, clearDemoData ? 0 : 1);
            } else {
                QVERIFY2(rows == (clearDemoData ? 0 : 1), qPrintable(table));
            }
        }
        // Audit entries survive even when the demonstration data is cleared. Each entry builds on
        // the hash of the one before, so removing some would break the chain checked next.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = 'DEMO'")).toInt(),
                 1);
        QVERIFY(auditChainIntact());
    }

    void existingUsernameIsReset() {
        const QSqlDatabase db = m_scratch->db();
        // Each column starts with a value the registration has to replace: a disabled account,
        // three failed attempts, a lock until 2099 and an old salt and hash. Any one left behind
        // would differ from what is expected below.
        QVERIFY(exec(
            db,
            QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                           "active, failed_attempts, locked_until, created_at) VALUES ('admin', 'Old Name', "
                           "'Teacher', 'legacy-salt', 'legacy', 0, 3, '2099-01-01T00:00:00Z', "
                           "'2025-05-05T10:00:00')")));
        QVERIFY(exec(db, QStringLiteral(
                             "INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                             "active, failed_attempts, locked_until, created_at) VALUES ('bursar', 'Bursar', "
                             "'Bursar', 'pbkdf2_v1', 'x', 1, 0, '', '2025-05-05T10:00:00')")));
        // The id is kept for later: the row must be updated in place, not deleted and inserted
        // again, or other records pointing at the account would lose it. The unchanged created_at
        // shows the same.
        const int id = account(db, QStringLiteral("admin")).id;
        QVERIFY(signInHead().id > 0);

        QVERIFY(registerForm(Form(), false));

        const Account admin = account(db, QStringLiteral("admin"));
        QCOMPARE(admin.id, id);
        QCOMPARE(admin.createdAt, QStringLiteral("2025-05-05T10:00:00"));
        QCOMPARE(admin.fullName, QStringLiteral("Dr. Wanjiru Kamau"));
        QCOMPARE(admin.role, QStringLiteral("Principal"));
        QCOMPARE(admin.salt, QStringLiteral("pbkdf2_v1"));
        QCOMPARE(admin.active, 1);
        QCOMPARE(admin.failedAttempts, 0);
        QCOMPARE(admin.lockedUntil, QString(QLatin1String("")));
        QCOMPARE(DatabaseManager::instance()->currentUser().id, id);
        // Without clearing, only the account whose username is taken changes; the bursar's stays
        // on file.
        QVERIFY(account(db, QStringLiteral("bursar")).id > 0);
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        // A real sign-in checks what the columns cannot: the new hash fits the new password, and
        // neither the old lock nor the disabled flag still holds the account back.
        QVERIFY(DatabaseManager::instance()->authenticateUser(QStringLiteral("admin"), kPassword));
    }

    // A principal's username that looks like an account the school keeps (Unicode's confusable
    // skeleton) is refused naming that account, and nothing is registered; an ordinary name in
    // its own letters is not, and with the demonstration's accounts cleared none is compared.
    void lookAlikeUsernameIsRefused_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("clearDemoData");
        // An empty looksLike means the registration must succeed; otherwise it names the account
        // the refusal has to quote.
        QTest::addColumn<QString>("looksLike");
        QTest::newRow("a Latin alpha") << QStringLiteral("k\u0251mau") << false << QStringLiteral("kamau");
        QTest::newRow("a small capital") << QStringLiteral("\u1D0Bamau") << false << QStringLiteral("kamau");
        // These four Cyrillic letters look like "jose" but share no character with it, so
        // comparing the texts, even without regard to case, would find nothing.
        QTest::newRow("all Cyrillic")
            << QStringLiteral("\u0458\u043E\u0455\u0435") << false << QStringLiteral("jose");
        QTest::newRow("the accounts cleared") << QStringLiteral("k\u0251mau") << true << QString();
        QTest::newRow("a Kikuyu tilde") << QStringLiteral("wanjir\u0169") << false << QString();
    }
    void lookAlikeUsernameIsRefused() {
        QFETCH(QString, username);
        QFETCH(bool, clearDemoData);
        QFETCH(QString, looksLike);
        const QSqlDatabase db = m_scratch->db();
        for (const QString &name :
             {QStringLiteral("kamau"), QStringLiteral("jose"), QStringLiteral("wanjiru")})
            QVERIFY(exec(db, QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                            "password_hash, active, created_at) VALUES ('%1', 'Staff', "
                                            "'Teacher', 'pbkdf2_v1', '', 1, '2025-05-05T10:00:00')")
                                 .arg(name)));
        // The school already has accounts, so without a head signed in the registration would be
        // refused for that reason and the username rule would never be reached.
        QVERIFY(signInHead().id > 0);
        const QStringList accountsBefore =
            queryRows(db, QStringLiteral("SELECT username FROM users ORDER BY id"));
        Form form;
        form.username = username;
        QString error;
        const bool registered = registerForm(form, clearDemoData, &error);
        if (looksLike.isEmpty()) {
            QVERIFY2(registered, qPrintable(error));
            QCOMPARE(account(db, username).role, QStringLiteral("Principal"));
            return;
        }
        QVERIFY(!registered);
        QCOMPARE(error, QStringLiteral("The username \"%1\" looks like the login \"%2\", which is already "
                                       "in use, so one could be taken for the other. Type another username; "
                                       "nothing was saved.")
                            .arg(username, looksLike));
        QCOMPARE(registrationEntries(db), 0);
        // Comparing the whole list of usernames, in order of id, shows that the refused name was
        // not added and that no existing account was renamed or removed.
        QCOMPARE(queryRows(db, QStringLiteral("SELECT username FROM users ORDER BY id")), accountsBefore);
    }

    // When the account fails, nobody is signed in as the administrator, no registration is
    // recorded and nothing written before it stays.
    void refusedAccountFailsTheRegistration_data() {
        // The existing flag decides which statement registration uses on users: an insert for a
        // new username, an update for one on file. Each trigger refuses only the statement its row
        // is about.
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("new account refused")
            << false
            << QStringLiteral("CREATE TRIGGER refuse_accounts BEFORE INSERT ON users BEGIN "
                              "SELECT RAISE(ABORT, 'accounts are frozen'); END");
        QTest::newRow("existing account refused")
            << true
            << QStringLiteral("CREATE TRIGGER refuse_accounts BEFORE UPDATE ON users BEGIN "
                              "SELECT RAISE(ABORT, 'accounts are frozen'); END");
    }

    void refusedAccountFailsTheRegistration() {
        QFETCH(bool, existing);
        QFETCH(QString, trigger);
        const QSqlDatabase db = m_scratch->db();
        if (existing) QVERIFY(addEarlierAdmin(db));
        UserRecord head;
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        head = onTheAccounts(head);
        // The trigger is created after the accounts the test needs are in place, so the first
        // write it refuses is the registration's own.
        QVERIFY(exec(db, trigger));
        const QStringList settingsBefore =
            queryRows(db, QStringLiteral("SELECT key, value FROM school_settings ORDER BY key"));
        // The desk's user is a made-up record with an id and a name that belong to neither the
        // head nor the administrator, so any change to the session by the failed registration
        // would show.
        UserRecord before;
        before.id = 42;
        before.username = QStringLiteral("earlier");
        DatabaseManager::instance()->setCurrentUser(before);

        QString error;
        {
            // The head who consented at the sign-in window acts; the desk's user stays as it was.
            const ActingUserScope consenting(head);
            // The registration runs as the head while the scope lasts. The checks come after the
            // block has closed, so currentUser() is read with no acting user in force.
            QVERIFY(!registerForm(Form(), false, &error));
        }

        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));
        QCOMPARE(registrationEntries(db), 0);
        QCOMPARE(DatabaseManager::instance()->currentUser().id, 42);
        QCOMPARE(DatabaseManager::instance()->currentUser().username, QStringLiteral("earlier"));
        // The earlier teacher must not have become a principal. In the other row no such account
        // exists, and account() returns its default with an empty role.
        QCOMPARE(account(db, QStringLiteral("admin")).role, existing ? QStringLiteral("Teacher") : QString());
        QCOMPARE(queryRows(db, QStringLiteral("SELECT key, value FROM school_settings ORDER BY key")),
                 settingsBefore);
    }

    // A registration is one change: a write refused at its start, half-way or at its very end
    // refuses the registration with the database's sentence and leaves every table and setting
    // of the file, the desk's user and the curriculum selection in use as they were.
    void aRefusedWriteLeavesTheSchoolAsItWas_data() {
        QTest::addColumn<QStringList>("triggers");
        // The rows follow the order of the writes, from the first deletion to the commit, so each
        // leaves more finished work behind to be undone than the one before.
        QTest::newRow("the first demonstration table") << QStringList{
            refusingWrites(QStringLiteral("DELETE"), QStringLiteral("certificate_collections"), QString())};
        QTest::newRow("the first setting") << refusingSetting(QStringLiteral("nemis_code"));
        QTest::newRow("the last profile setting") << refusingSetting(QStringLiteral("academic_year"));
        QTest::newRow("the curriculum selection") << refusingSetting(QStringLiteral("curriculum"));
        QTest::newRow("a default class") << QStringList{
            refusingWrites(QStringLiteral("INSERT"), QStringLiteral("classes_and_streams"), QString())};
        // The condition lets the other subjects in and refuses just this one, so the failure comes
        // after classes and most subjects have been written.
        QTest::newRow("the last default subject")
            << QStringList{refusingWrites(QStringLiteral("INSERT"), QStringLiteral("school_subjects"),
                                          QStringLiteral("WHEN NEW.name = 'Religious Education (CRE/IRE)'"))};
        QTest::newRow("the audit entry")
            << QStringList{refusingWrites(QStringLiteral("INSERT"), QStringLiteral("audit_logs"),
                                          QStringLiteral("WHEN NEW.action = 'SCHOOL_REGISTERED'"))};
        // This is a marker, not SQL: the test compares the list with it and sets up a
        // WriteObstacle instead of running a trigger.
        QTest::newRow("the commit") << QStringList{QStringLiteral("commit")};
    }

    void aRefusedWriteLeavesTheSchoolAsItWas() {
        QFETCH(QStringList, triggers);
        const QSqlDatabase db = m_scratch->db();
        auto *database = DatabaseManager::instance();
        auto *registry = CurriculumRegistry::instance();
        // With a row in every table, the clearing has something to delete, and a deletion that is
        // not rolled back shows in the comparison of the file.
        QCOMPARE(fillDemoTables(db), QStringList());
        QVERIFY(database->setSetting(QStringLiteral("nemis_code"), QStringLiteral("12345")));
        // The selection differs from both curricula of the form, so the registry's state
        // afterwards tells whether the refused choice was undone in memory as well as in the file.
        QVERIFY(registry->setSelectedCurricula({QStringLiteral("american_k12")}));
        database->logAudit(QStringLiteral("DEMO"), QStringLiteral("seeded"));
        const UserRecord head = signInHead();
        QVERIFY(head.id > 0);
        std::unique_ptr<WriteObstacle> obstacle;
        QString expected = engineSentence(EngineTrouble::Other);
        // A commit cannot be refused by a trigger, so this row blocks it from outside through the
        // database's path. The reason shown then differs from the triggers' sentence, and the
        // obstacle supplies the text to expect.
        if (triggers == QStringList{QStringLiteral("commit")}) {
            obstacle = std::make_unique<WriteObstacle>(QStringLiteral("commit"), m_scratch->path(), db);
            QVERIFY(obstacle->ok());
            expected = obstacle->shownReason();
        } else {
            for (const QString &trigger : triggers)
                QVERIFY(exec(db, trigger));
        }
        // The picture is taken after all the preparation and right before the attempt, so every
        // difference found later comes from the registration.
        const QString before = fileContents(db);
        const QStringList inForce = schoolChoicesInForce();
        // The spy is created after the selection above, so it records only what the refused
        // registration announces.
        QSignalSpy told(LocalizationManager::instance(), &LocalizationManager::curriculumChanged);

        Form form;
        form.curricula = {QStringLiteral("kenyan_cbc"), QStringLiteral("british_cambridge")};
        QString error;
        QVERIFY(!registerForm(form, true, &error));

        QVERIFY2(error.contains(expected), qPrintable(error));
        // Compares every row of every table, the engine's counters included: a rollback that
        // missed a single write, or a second transaction committed along the way, would show here.
        QCOMPARE(fileContents(db), before);
        QCOMPARE(database->currentUser().id, head.id);
        QCOMPARE(schoolChoicesInForce(), inForce);
        QCOMPARE(registry->activeCurriculumId(), QStringLiteral("american_k12"));
        // Pages that rebuilt on the selection stored meanwhile are told it again.
        if (!told.isEmpty()) QCOMPARE(told.last().at(0).toString(), QStringLiteral("american_k12"));
        // The file still takes the registration once nothing refuses it.
        if (obstacle) QVERIFY(obstacle->lift());
        // Each data row created only some of these triggers, so all the possible names are dropped
        // with IF EXISTS. Adding a row with a trigger on another table or operation means adding
        // its name here, or the second registration is still refused.
        QVERIFY(exec(db, QStringLiteral("DROP TRIGGER IF EXISTS refuse_DELETE_certificate_collections")));
        for (const char *name : {"refuse_INSERT_school_settings", "refuse_UPDATE_school_settings",
                                 "refuse_INSERT_classes_and_streams", "refuse_INSERT_school_subjects",
                                 "refuse_INSERT_audit_logs"})
            QVERIFY(exec(db, QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name)));
        // The same form now has to succeed, which shows that the failure left no open transaction
        // or half-changed state behind. The head is still signed in, as a school with accounts
        // requires.
        QVERIFY2(registerForm(form, true, &error), qPrintable(error));
        QCOMPARE(setting(QStringLiteral("school_registered")), QStringLiteral("1"));
        QCOMPARE(registry->selectedCurriculumIds(), form.curricula);
    }

    // The desk signs in as the account the registration wrote, never as another: an account row
    // the file did not write (a trigger skipping it) refuses the registration whole.
    void anAccountNotWrittenSignsNobodyIn_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new account skipped") << false;
        QTest::newRow("existing account skipped") << true;
    }

    void anAccountNotWrittenSignsNobodyIn() {
        QFETCH(bool, existing);
        const QSqlDatabase db = m_scratch->db();
        const UserRecord head = signInHead();
        QVERIFY(head.id > 0);
        if (existing) QVERIFY(addEarlierAdmin(db));
        // RAISE(IGNORE) drops the row without an error: the statement reports success and nothing
        // is written. A registration that trusted the result of the statement alone would go on
        // and sign in an account that is not there.
        QVERIFY(exec(db, QStringLiteral("CREATE TRIGGER skip_accounts BEFORE %1 ON users BEGIN "
                                        "SELECT RAISE(IGNORE); END")
                             .arg(existing ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"))));
        const QString before = fileContents(db);

        QString error;
        QVERIFY(!registerForm(Form(), false, &error));

        // With an existing account a row named "admin" can still be read, but it is the old
        // teacher's. Finding some row under the username is therefore not enough; the registration
        // has to see that it holds what was just written.
        QCOMPARE(error, QStringLiteral("The administrator's account could not be read back, so nothing was "
                                       "registered. Please try again."));
        QCOMPARE(fileContents(db), before);
        QCOMPARE(DatabaseManager::instance()->currentUser().id, head.id);
        QCOMPARE(DatabaseManager::instance()->currentUser().username, head.username);
    }

    // The principal's password is the principal's own, checked before anything is written: at
    // least 8 characters that are not all blanks, not the username, and never a password the
    // program publishes (a demonstration sign-in's, the default staff password every school
    // shares, in any case).
    void weakPrincipalPasswordsAreRefused_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("refusal");
        // Shared by the rows that must give the general refusal for published passwords, to set
        // them apart from the sentence about the default staff password, which a different rule
        // gives.
        const QString published =
            QStringLiteral("The principal's password cannot be a demonstration or default "
                           "password: those are published. Choose a password of your own.");
        QTest::newRow("the default staff password")
            << QStringLiteral("plimbow804") << QStringLiteral("admin")
            << QStringLiteral("The new password cannot be the default staff password.");
        // The blank counts as a character: "Mvua 27" has seven, one short of the limit.
        QTest::newRow("seven characters")
            << QStringLiteral("Mvua 27") << QStringLiteral("admin")
            << QStringLiteral("The new password must be at least 8 characters long.");
        QTest::newRow("empty") << QString() << QStringLiteral("admin")
                               << QStringLiteral("The new password must be at least 8 characters long.");
        QTest::newRow("eight blanks")
            << QStringLiteral("        ") << QStringLiteral("admin")
            << QStringLiteral("The principal's password cannot be made of blanks only.");
        // Three blanks, a tab and four blanks make eight characters, so the length rule is met and
        // the rule about blanks has to recognise the tab as well.
        QTest::newRow("blanks and a tab")
            << QStringLiteral("   \t    ") << QStringLiteral("admin")
            << QStringLiteral("The principal's password cannot be made of blanks only.");
        // The username is typed with blanks around it and the password without, so the two are
        // equal only when the username is trimmed before the comparison.
        QTest::newRow("the username") << QStringLiteral("wkamau2027") << QStringLiteral(" wkamau2027 ")
                                      << QStringLiteral("The principal's password cannot be the username.");
        QTest::newRow("the username in capitals")
            << QStringLiteral("WKamau2027") << QStringLiteral("wkamau2027")
            << QStringLiteral("The principal's password cannot be the username.");
        QTest::newRow("the demonstration principal's")
            << QStringLiteral("admin123") << QStringLiteral("admin") << published;
        QTest::newRow("a demonstration password in capitals")
            << QStringLiteral("TEACHER123") << QStringLiteral("admin") << published;
        // In capitals this no longer equals the staff password in force, which is compared
        // exactly, so the rule for published passwords, which ignores case, is the one that
        // answers.
        QTest::newRow("the default staff password in capitals")
            << QStringLiteral("PLIMBOW804") << QStringLiteral("admin") << published;
        QTest::newRow("the school's own default staff password")
            << QStringLiteral("Karibu-Shule1") << QStringLiteral("admin")
            << QStringLiteral("The new password cannot be the default staff password.");
        // Once the school has its own default staff password, the built-in one is no longer the
        // password in force. It is still published, so it stays refused, with the other sentence.
        QTest::newRow("the built-in default under the school's own")
            << QStringLiteral("plimbow804") << QStringLiteral("admin") << published;
        // Judged by the desktop's own checker against cracklib's word list, in its words.
        const auto common = [](const char *why) {
            // Wraps the checker's reason in the sentence the user sees, so the rows below state
            // only the reason. Those reasons are cracklib's wording and have to match it exactly.
            return QStringLiteral(
                       "The password fails the dictionary check - %1. Choose a password that is not "
                       "among the commonly used ones.")
                .arg(QLatin1String(why));
        };
        QTest::newRow("a commonly used password: password")
            << QStringLiteral("password") << QStringLiteral("admin")
            << common("it is based on a dictionary word");
        QTest::newRow("a commonly used password: 12345678")
            << QStringLiteral("12345678") << QStringLiteral("admin")
            << common("it is too simplistic/systematic");
        QTest::newRow("a commonly used password: qwerty123")
            << QStringLiteral("qwerty123") << QStringLiteral("admin")
            << common("it is based on a dictionary word");
        // A principal's username that reads as another is refused as a row's would be.
        QTest::newRow("a username with a Cyrillic letter")
            << QStringLiteral("Mvua-Nyingi#2027") << QStringLiteral("k\u0430mau")
            << QStringLiteral(
                   "The username \"k\u0430mau\" holds the letter \"\u0430\" (U+0430), which is not a "
                   "letter of the Latin alphabet like the others, so the name would look like "
                   "another. Type the username again in Latin letters; nothing was saved.");
    }

    void weakPrincipalPasswordsAreRefused() {
        QFETCH(QString, password);
        QFETCH(QString, username);
        QFETCH(QString, refusal);
        const QSqlDatabase db = m_scratch->db();
        // The text of the row's tag decides whether the school gets a default staff password of
        // its own. Renaming either of the two rows that hold "school's own" would skip this step
        // and change the refusal they meet.
        if (QByteArray(QTest::currentDataTag()).contains("school's own"))
            QVERIFY(DatabaseManager::instance()->setSecretSetting(QStringLiteral("default_staff_password"),
                                                                  QStringLiteral("Karibu-Shule1")));
        // Read after the staff password has been stored, so that preparation is not mistaken for
        // something the registration wrote.
        const QStringList before =
            queryRows(db, QStringLiteral("SELECT key, value FROM school_settings ORDER BY key"));
        Form form;
        form.password = password;
        form.username = username;
        QString error;
        QVERIFY(!registerForm(form, true, &error));
        QCOMPARE(error, refusal);
        // No account existed at the start, so the refusal cannot come from the rule about who may
        // register over accounts; it is the password's or the username's alone, and no account may
        // appear.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 0);
        QCOMPARE(registrationEntries(db), 0);
        QCOMPARE(queryRows(db, QStringLiteral("SELECT key, value FROM school_settings ORDER BY key")),
                 before);
        QCOMPARE(DatabaseManager::instance()->currentUser().id, 0);
    }

    // Registering replaces every account and record of the school: over a school that has
    // accounts only a head may, as the file holds the accounts at that moment, whoever the
    // desk's session remembers. A refusal writes nothing at all; a school without accounts is
    // registered by whoever sets it up.
    void registrationOverAccountsIsAHeads_data() {
        QTest::addColumn<QString>("actor");
        // An empty refusal marks the one actor who may register; the others name the exact
        // sentence, which differs between an account that is disabled and one without the right
        // role.
        QTest::addColumn<QString>("refusal");
        const QString notHead =
            QStringLiteral("Only a principal or an administrator can register the school.");
        QTest::newRow("nobody acting") << QString() << notHead;
        QTest::newRow("a bursar") << QStringLiteral("bursar") << notHead;
        QTest::newRow("a head disabled at another desk")
            << QStringLiteral("disabled head") << QStringLiteral("This user account has been disabled.");
        QTest::newRow("a head demoted at another desk") << QStringLiteral("demoted head") << notHead;
        QTest::newRow("a head") << QStringLiteral("head") << QString();
    }

    void registrationOverAccountsIsAHeads() {
        QFETCH(QString, actor);
        QFETCH(QString, refusal);
        const QSqlDatabase db = m_scratch->db();
        // Puts an account on file and returns its record, so the test holds both the stored row
        // and the copy a desk's session would remember.
        const auto onFile = [](const QString &username, const QString &role) {
            UserRecord user;
            user.username = username;
            user.role = role;
            return onTheAccounts(user);
        };
        const UserRecord bursar = onFile(QStringLiteral("bursar"), QStringLiteral("Bursar"));
        const UserRecord head = onFile(QStringLiteral("head"), QStringLiteral("Principal"));
        UserRecord acting;
        if (actor == QLatin1String("bursar")) acting = bursar;
        // Matches "head", "disabled head" and "demoted head" alike: in all three the session holds
        // the same record of an active principal, and only the stored row differs.
        if (actor.endsWith(QLatin1String("head"))) acting = head;
        // The row is changed with SQL after the record was taken, as another desk would do it. The
        // session's copy still says active principal, so a check that trusted it would let the
        // registration through.
        if (actor == QLatin1String("disabled head"))
            QVERIFY(exec(db, QStringLiteral("UPDATE users SET active = 0 WHERE username = 'head'")));
        if (actor == QLatin1String("demoted head"))
            QVERIFY(exec(db, QStringLiteral("UPDATE users SET role = 'Teacher' WHERE username = 'head'")));
        DatabaseManager::instance()->setCurrentUser(acting);
        // Taken after the account has been disabled or demoted, so that change is part of the
        // expected state. These four tables cover the accounts and what a registration writes
        // first and last.
        const QString before =
            dumpTables(db, {QStringLiteral("users"), QStringLiteral("school_settings"),
                            QStringLiteral("audit_logs"), QStringLiteral("classes_and_streams")});

        QString error;
        const bool registered = registerForm(Form(), true, &error);

        if (refusal.isEmpty()) {
            QVERIFY2(registered, qPrintable(error));
            // Clearing removes the bursar and even the head who gave the order, which leaves the
            // new administrator as the only account. Each row is read as its columns joined by a
            // bar.
            QCOMPARE(queryRows(db, QStringLiteral("SELECT username, role FROM users")),
                     QStringList{QStringLiteral("admin|Principal")});
            return;
        }
        QVERIFY(!registered);
        QCOMPARE(error, refusal);
        QCOMPARE(dumpTables(db, {QStringLiteral("users"), QStringLiteral("school_settings"),
                                 QStringLiteral("audit_logs"), QStringLiteral("classes_and_streams")}),
                 before);
    }

private:
    // Owned by the fixture and replaced for every data row: set in init(), released in cleanup().
    // Tests take their connection from it and must not keep that connection beyond their own run.
    std::unique_ptr<ScratchDatabase> m_scratch;
};

// The guiless main starts a QCoreApplication, so the tests need no display. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RegistrationTest)
#include "tst_registration.moc"
