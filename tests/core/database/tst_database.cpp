/*
 * Exercises opening, migrating, switching and closing the program's SQLite file through the shared
 * DatabaseManager instance, and judges the outcome by reading SQLite's own catalogue and rows
 * rather than the manager's word. A test starts from a new scratch file, from the default file, or
 * from an old file written by hand over a separate connection that is closed before the manager
 * opens the path. The helpers turn a schema or a table into sorted text, so that one comparison
 * covers a whole file before and after an open. The manager outlives each test, so its open file
 * and its sandbox state have to be reset between tests. The program can also run as a small child
 * process that opens one path and exits, which the read-only test needs in order to act as another
 * user.
 */
#include "core/database/DataHelpers.h"
#include "core/database/EngineWords.h"
#include "core/util/Files.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>

#include <unistd.h>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A textual description of the whole schema: every column with its type, NOT NULL flag,
// default and key position, whether the key counts up without reuse, every index with the
// columns it covers and every foreign key, in a stable order.
QString describeSchema(const QSqlDatabase &db) {
    QStringList lines;
    QSqlQuery tables(db);
    // Names beginning with sqlite_ are SQLite's own, such as the sqlite_sequence table that any
    // AUTOINCREMENT key brings along. Sorting by name keeps the description independent of the
    // order in which the tables were created.
    tables.exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        if (scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table))
                .toString()
                .contains(QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")))
            lines << table + QStringLiteral("|autoincrement");
        QSqlQuery info(db);
        info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (info.next())
            lines << QStringLiteral("%1|%2|%3|%4|%5|%6")
                         .arg(table, info.value(1).toString(), info.value(2).toString(),
                              info.value(3).toString(), info.value(4).toString(), info.value(5).toString());
        QSqlQuery keys(db);
        // Answer columns 2, 3, 4 and 6 are the parent table, the child column, the parent column
        // and the ON DELETE action. A cascading student_id key of assessments reads
        // "assessments|fk|student_id->students.id|CASCADE". The ON UPDATE action, column 5, is not
        // part of the description.
        keys.exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table));
        while (keys.next())
            lines << QStringLiteral("%1|fk|%2->%3.%4|%5")
                         .arg(table, keys.value(3).toString(), keys.value(2).toString(),
                              keys.value(4).toString(), keys.value(6).toString());
    }
    QSqlQuery indexes(db);
    // This list also holds the indexes SQLite makes by itself for UNIQUE constraints. Those have
    // no CREATE text, so their line ends with an empty last field, and the covered columns are
    // what tells them apart.
    indexes.exec(
        QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type='index' ORDER BY name"));
    while (indexes.next()) {
        QStringList covered;
        QSqlQuery columns(db);
        // index_info lists the columns in index order, and they are joined unsorted, because the
        // same columns in another order make a different index.
        columns.exec(QStringLiteral("PRAGMA index_info(%1)").arg(indexes.value(0).toString()));
        while (columns.next())
            covered << columns.value(2).toString();
        lines << QStringLiteral("index|%1|%2|%3|%4")
                     .arg(indexes.value(0).toString(), indexes.value(1).toString(), covered.join(u','),
                          indexes.value(2).toString());
    }
    // The final newline is part of the comparison with the golden file, which is made on the whole
    // text at once.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Gives the stored CREATE text of every catalogue entry, triggers included, which describeSchema
// leaves out. Tests compare two dumps of one file to show that a second open altered no
// declaration. It holds no rows, so changed data has to be looked for with rowsOf.
QString masterDump(const QSqlDatabase &db) {
    QStringList rows;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    while (query.next())
        rows << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString() + QLatin1Char('|') +
                    query.value(2).toString();
    return rows.join(QLatin1Char('\n'));
}

QStringList columnsOf(const QSqlDatabase &db, const QString &table) {
    QStringList names;
    QSqlQuery info(db);
    info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (info.next())
        names << info.value(1).toString();
    return names;
}

// Each column as "name|type|notnull|default|pk", sorted: a migrated table may hold its columns
// in another physical order, but each must be declared as in a new file.
QStringList columnDeclarations(const QSqlDatabase &db, const QString &table) {
    QStringList declarations;
    QSqlQuery info(db);
    info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    // The default comes back as SQL text, quotes included, as in
    // "curriculum_id|TEXT|1|'kenyan_cbc'|0". A default of '' therefore differs from no default at
    // all, which leaves the field empty.
    while (info.next())
        declarations << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(info.value(1).toString(), info.value(2).toString(), info.value(3).toString(),
                                 info.value(4).toString(), info.value(5).toString());
    declarations.sort();
    return declarations;
}

// Every row of a table in id order, every column included.
QStringList rowsOf(const QSqlDatabase &db, const QString &table) {
    QStringList rows;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
    while (query.next()) {
        // Each field is written as name=value and the fields are sorted, so that two tables with
        // the same data in another column order compare equal. NULL is spelled out because
        // toString would turn it into the same empty text as a blank value.
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields << query.record().fieldName(i) + u'=' +
                          (query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
        fields.sort();
        rows << fields.join(u'|');
    }
    return rows;
}

// Tables as the first file format declared them, before any column migration.
QString legacyUsersTable() {
    // Has none of failed_attempts, locked_until, must_choose_password and session_changes, so a
    // test that reads one of them after opening such a file proves that the open added it.
    return QStringLiteral(
        "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE NOT NULL, full_name "
        "TEXT NOT NULL, role TEXT NOT NULL, password_salt TEXT NOT NULL, password_hash TEXT NOT NULL, active "
        "INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL)");
}

// Has no prev_hash or entry_hash column. The migration tests expect both to be blank for rows
// written before those columns existed.
QString legacyAuditTable() {
    return QStringLiteral("CREATE TABLE audit_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, actor TEXT NOT "
                          "NULL, action TEXT NOT NULL, details TEXT NOT NULL, created_at TEXT NOT NULL)");
}

// Lacks assigned_class, network_username and teaching_subjects. The defaults given here have to
// agree with those of a new file, because everyMigrationMatchesANewFile compares them as text.
QString legacyStaffTable() {
    return QStringLiteral(
        "CREATE TABLE staff (id INTEGER PRIMARY KEY AUTOINCREMENT, staff_no TEXT UNIQUE NOT NULL, full_name "
        "TEXT NOT NULL, tsc_number TEXT NOT NULL, role_department TEXT NOT NULL, phone TEXT NOT NULL, email "
        "TEXT NOT NULL, qualification TEXT NOT NULL, tpad_score REAL NOT NULL DEFAULT 85.0, basic_salary "
        "REAL NOT NULL DEFAULT 0.0, status TEXT NOT NULL DEFAULT 'Active')");
}

// Streams keyed on grade and stream only, without a curriculum.
QString legacyClassesTable() {
    // SQLite cannot alter a table's UNIQUE constraint in place. Moving from this key to one that
    // includes the curriculum means building another table and copying the rows, which the rebuild
    // tests below rely on.
    return QStringLiteral(
        "CREATE TABLE classes_and_streams (id INTEGER PRIMARY KEY AUTOINCREMENT, grade_level TEXT NOT NULL, "
        "stream_name TEXT NOT NULL, class_teacher_id INTEGER DEFAULT 0, class_teacher_name TEXT NOT NULL "
        "DEFAULT '', room TEXT NOT NULL DEFAULT '', capacity INTEGER NOT NULL DEFAULT 45, academic_year TEXT "
        "NOT NULL DEFAULT '2025', created_at TEXT NOT NULL, UNIQUE(grade_level, stream_name))");
}

// Builds a file by hand, as an older version of the program would have left it.
bool makeLegacyFile(const QString &path, const QStringList &statements) {
    // The connection has its own name so that it never replaces the manager's. The inner block
    // ends the lives of the query and the QSqlDatabase handle before removeDatabase is called,
    // since Qt warns about a connection still in use if either is left. Removing it also lets the
    // next test use the same name.
    const QString name = QStringLiteral("legacy_fixture");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery query(db);
        // Once a statement fails, or if the open itself failed, ok stays false and the remaining
        // statements are skipped, so the log shows the first failing statement and not the errors
        // that follow from it.
        for (const QString &sql : statements) {
            if (ok && !query.exec(sql)) {
                qWarning() << sql << query.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Inserts one row into any schema table, filling every required column with a plain
// value and the given columns with the given values.
bool insertRow(const QSqlDatabase &db, const QString &table, const QVariantMap &given) {
    QStringList names;
    QVariantList values;
    QSqlQuery info(db);
    info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    // The counter lives across calls and tables, so each filler text differs ("v1", "v2" and so
    // on) and two rows of one table do not collide on a UNIQUE text column.
    static int serial = 0;
    while (info.next()) {
        const QString column = info.value(1).toString();
        const QString type = info.value(2).toString();
        // Walking the table's columns, and not the given map, means that a given name the table
        // does not have is ignored. deletingALearnerRemovesExactlyTheirRows depends on this when
        // it passes the same four parent ids to every child table. A column that was not given is
        // filled only if it is NOT NULL, has no default and is not part of the key; the others are
        // left to SQLite.
        if (given.contains(column)) {
            names << column;
            values << given.value(column);
        } else if (info.value(3).toInt() == 1 && info.value(4).isNull() && info.value(5).toInt() == 0) {
            names << column;
            // Each column not typed TEXT gets 1, which also serves as a parent id when the parent
            // row was inserted with id 1. A second row would repeat that 1, so a unique number
            // column has to be given by the caller.
            values << (type == QLatin1String("TEXT") ? QVariant(QStringLiteral("v%1").arg(++serial))
                                                     : QVariant(1));
        }
    }
    QSqlQuery insert(db);
    // One question mark is made per name, so three names give "?, ?, ?". The values are bound by
    // position below, which is why names and values are appended to in pairs above.
    insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, names.join(QStringLiteral(", ")),
                            QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
    for (const QVariant &value : values)
        insert.addBindValue(value);
    if (!insert.exec()) {
        qWarning() << table << insert.lastError().text();
        return false;
    }
    return true;
}

} // namespace

// QTest runs the private slots in the order they are declared, with initTestCase once before them
// and cleanup after each one. A slot whose name ends in _data supplies the rows for the slot it is
// named after and is not a test itself. As the class has Q_OBJECT inside a .cpp file, the moc
// output has to be included at the end of that file.
class DatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }
    // Runs even when a test stopped at a failed check. Without it the next openDatabase() with no
    // path would find a file open and do nothing, and that test would work on its predecessor's
    // data.
    void cleanup() { DatabaseManager::instance()->closeDatabase(); }

    // Needs the default file's folder to be made by this open, since the permissions of a new
    // folder are checked. Qt reports the rights of the current user beside those of the owner, so
    // the User flags are masked out and the comparison covers owner, group and others.
    void defaultFileLocationAndConnection() {
        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->openDatabase());
        // The expected path is built from the environment and not asked of the manager, so a
        // change in the manager's choice of folder shows here. XDG_DATA_HOME has to be set for the
        // run: unset, it reads as empty and the expected path would begin at the file system's
        // root.
        const QString expected =
            qEnvironmentVariable("XDG_DATA_HOME") +
            QStringLiteral("/Tavori Code Solutions/Quellora/quellora_standalone.sqlite3");
        QCOMPARE(dbm->databasePath(), expected);
        QVERIFY(QFile::exists(expected));
        // The new data folder, which the per-machine key will share, is the owner's alone.
        QCOMPARE(QFileInfo(QFileInfo(expected).absolutePath()).permissions() &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(dbm->connectionName(), QStringLiteral("quellora_main_conn"));

        const QSqlDatabase db = dbm->database();
        // SQLite keeps the WAL journal mode in the file, but foreign_keys, synchronous and
        // cache_size belong to the connection and are lost when it closes. They have to be set at
        // each open; without foreign_keys the declared cascades would do nothing.
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA synchronous")).toInt(), 1); // NORMAL
        // A negative cache_size is a size in KiB and a positive one a number of pages, hence the
        // minus sign before the constant.
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA cache_size")).toInt(), -DatabaseManager::kPageCacheKiB);

        // The same or an empty path while open does nothing at all.
        QVERIFY(exec(db, QStringLiteral("DELETE FROM school_settings")));
        // A real open would put the default settings back, as it does for a new file. With the
        // table emptied first, a count of 0 afterwards proves that neither call went through the
        // schema and default steps.
        QVERIFY(dbm->openDatabase());
        QVERIFY(dbm->openDatabase(expected));
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM school_settings")).toInt(), 0);
    }

    // The two counts are checked ahead of the full text, so a lost or added table or index is
    // reported as a number. Adding either on purpose means changing the count here as well as
    // schema.golden.txt. The idx_ pattern leaves out the indexes SQLite makes for UNIQUE
    // constraints.
    void newFileHasFullSchemaAndDefaults() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QCOMPARE(
            scalar(db,
                   QStringLiteral(
                       "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"))
                .toInt(),
            43);
        QCOMPARE(
            scalar(db, QStringLiteral(
                           "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'"))
                .toInt(),
            47);

        QFile golden(QStringLiteral(QUELLORA_TESTS_DIR "/core/database/schema.golden.txt"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QString actual = describeSchema(db);
        if (actual != QString::fromUtf8(golden.readAll())) {
            // On a mismatch the description just read is left in the temporary folder, in the same
            // format as the golden file, so that the two can be compared with a diff tool. The
            // failure message alone does not say which line differs.
            QFile out(QDir::temp().filePath(QStringLiteral("schema.actual.txt")));
            if (out.open(QIODevice::WriteOnly)) out.write(actual.toUtf8());
            QFAIL("schema differs from schema.golden.txt");
        }

        // A new file's learners end with the eight columns the migrations add, in their order.
        const QStringList students = columnsOf(db, QStringLiteral("students"));
        // mid(22) takes indexes 22 to 29, the last 30 - 22 = 8 names. ALTER TABLE adds a column at
        // the end, so a new file that declared these in another place would differ in physical
        // order from a migrated one.
        QCOMPARE(students.size(), 30);
        QCOMPARE(students.mid(22),
                 (QStringList{QStringLiteral("enrollment_type"), QStringLiteral("previous_school"),
                              QStringLiteral("transfer_letter_no"), QStringLiteral("curriculum"),
                              QStringLiteral("medical_conditions"), QStringLiteral("emergency_phone"),
                              QStringLiteral("fee_locked"), QStringLiteral("guardian_phone_changes")}));

        auto *dbm = DatabaseManager::instance();
        // The default year follows the machine's clock, so the expected value is computed and not
        // written out.
        QCOMPARE(dbm->getSetting(QStringLiteral("academic_year")).value(),
                 QString::number(QDate::currentDate().year()));
        QCOMPARE(dbm->getSetting(QStringLiteral("current_term")).value(), QStringLiteral("Term 1"));
        QCOMPARE(dbm->getSetting(QStringLiteral("campus_name")).value(), QStringLiteral("Main Campus"));
        QCOMPARE(dbm->getSetting(QStringLiteral("school_registered")).value(), QStringLiteral("0"));
        // The four defaults, and the marks of the one-time steps an opened file has been through
        // (reference keys and marks' sittings made by their foldings, persons' logins gathered,
        // learners' balances settled).
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM school_settings")).toInt(), 8);
    }

    void reopeningChangesNothing() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2031")));
        QVERIFY(dbm->setSetting(QStringLiteral("current_term"), QString(QLatin1String(""))));
        const QString before = masterDump(scratch.db());

        // The dump was taken before the close and is compared with one from the new connection.
        // scratch.db() is asked for again after the open because a handle from before the close no
        // longer refers to an open connection.
        dbm->closeDatabase();
        QVERIFY(dbm->openDatabase(scratch.path()));
        QCOMPARE(masterDump(scratch.db()), before);
        // A stored year stays; an empty stored value is treated as missing.
        QCOMPARE(dbm->getSetting(QStringLiteral("academic_year")).value(), QStringLiteral("2031"));
        QCOMPARE(dbm->getSetting(QStringLiteral("current_term")).value(), QStringLiteral("Term 1"));
    }

    // The triggers that count role, state and phone changes (and settle marks' sittings) are those
    // of the program that opens the file: one another version left under the same name (here
    // counting nothing) is made again, and a file whose triggers are already as written is not
    // written at its open.
    void triggersAreTheOpeningPrograms() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(addFixtureAccount(scratch.db()));
        auto *dbm = DatabaseManager::instance();
        // The replacement keeps the trigger's name but fires on full_name and counts nothing, so a
        // check by name alone would accept it and the role change below would go uncounted. The
        // third statement covers the other case, a trigger that is not there at all.
        for (const QString &statement :
             {QStringLiteral("DROP TRIGGER users_session_changes"),
              QStringLiteral("CREATE TRIGGER users_session_changes AFTER UPDATE OF full_name ON users BEGIN "
                             "SELECT 1; END"),
              QStringLiteral("DROP TRIGGER students_guardian_phone_changes")})
            QVERIFY2(exec(scratch.db(), statement), qPrintable(statement));
        dbm->closeDatabase();
        QVERIFY(dbm->openDatabase(scratch.path()));
        // One role change has to move session_changes to exactly 1: the foreign trigger would
        // leave it at 0, and the program's trigger installed twice would make it 2.
        QVERIFY(exec(scratch.db(), QStringLiteral("UPDATE users SET role = 'Bursar'")));
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT session_changes FROM users")).toInt(), 1);
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                                     "'trigger'"))
                     .toInt(),
                 12);
        // SQLite raises schema_version at each schema change. Dropping a trigger and creating it
        // again word for word would leave masterDump the same but raise this number, so the number
        // is what shows that the second open wrote no schema.
        const int schema = scalar(scratch.db(), QStringLiteral("PRAGMA schema_version")).toInt();
        dbm->closeDatabase();
        QVERIFY(dbm->openDatabase(scratch.path()));
        QCOMPARE(scalar(scratch.db(), QStringLiteral("PRAGMA schema_version")).toInt(), schema);
    }

    // The second path is opened while the first file is still open, and its folders nested/deeper
    // do not exist yet, so the open has to leave the first file and create the folders. Finding
    // the default campus name shows that the schema and default steps ran for the new file too.
    void switchingFilesRunsSchemaOnTheNewOne() {
        ScratchDatabase first;
        QVERIFY(first.ok());
        QTemporaryDir other;
        const QString otherPath = other.filePath(QStringLiteral("nested/deeper/other.sqlite3"));
        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->openDatabase(otherPath));
        QCOMPARE(dbm->databasePath(), otherPath);
        QCOMPARE(scalar(dbm->database(),
                        QStringLiteral("SELECT value FROM school_settings WHERE key='campus_name'"))
                     .toString(),
                 QStringLiteral("Main Campus"));
    }

    // The kind chooses the branch in the test below, whose last branch takes whatever is neither
    // "folder" nor "garbage". A further row therefore needs a branch of its own.
    void unopenableFileFails_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder at the path") << "folder";
        QTest::newRow("random bytes") << "garbage";
        QTest::newRow("parent is a file") << "parentfile";
    }

    void unopenableFileFails() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("school.sqlite3"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("garbage")) {
            // SQLite opens a file lazily and notices that it is no database only at the first
            // read, so the manager has to run a statement before it reports success. The bytes
            // follow a formula and are the same at each run: they begin 7, 138, 18, and a SQLite
            // file begins with the letter S, which is 83. The QFile closes at the end of this
            // block, which writes the bytes out before the open.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray noise(8192, '\0');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 131 + 7) % 251);
            file.write(noise);
        } else {
            // An ordinary file stands where the path needs a folder, so neither creating the
            // folder nor opening the database beneath it can work.
            QFile file(dir.filePath(QStringLiteral("plain")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            path = dir.filePath(QStringLiteral("plain/school.sqlite3"));
        }
        QVERIFY(!DatabaseManager::instance()->openDatabase(path));
    }

    void cascadesFollowDeclaredKeys() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        // Parents come before their children: with foreign keys enforced, a mark or duty naming a
        // learner or teacher not yet inserted would be refused.
        const QStringList setup = {
            QStringLiteral(
                "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, grade_level, "
                "stream, "
                "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, created_at) "
                "VALUES (1, 'ADM-1', 'Amani', 'F', '2015-01-01', '', 'Grade 5', 'East', '', 'Day', '', '', "
                "'', 'now')"),
            QStringLiteral("INSERT INTO assessments (student_id, subject, term, academic_year, exam_type, "
                           "score, rubric_level, "
                           "points, competency_summary, teacher_remarks, assessed_at) "
                           "VALUES (1, 'Mathematics', 'Term 1', '2026', 'CAT', 80, 'EE2', 7, '', '', 'now')"),
            QStringLiteral("INSERT INTO attendance (student_id, att_date, status, remarks) VALUES (1, "
                           "'2026-01-05', 'Present', '')"),
            QStringLiteral("INSERT INTO cbc_projects (student_id, subject, project_title, term, "
                           "academic_year, assessed_at) "
                           "VALUES (1, 'Science', 'Water filter', 'Term 1', '2026', 'now')"),
            QStringLiteral("INSERT INTO staff (id, staff_no, full_name, tsc_number, role_department, phone, "
                           "email, qualification) "
                           "VALUES (1, 'STF-1', 'Mr Otieno', '', 'Teacher', '', '', '')"),
            QStringLiteral("INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days) VALUES "
                           "(1, 'W1', 'Gate', 'Mon')"),
            QStringLiteral("INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, subject, "
                           "teacher_id, room) "
                           "VALUES ('Grade 5', 'Monday', '08:00', 'Maths', 1, 'R1')"),
        };
        for (const QString &sql : setup)
            QVERIFY2(exec(db, sql), qPrintable(sql));

        // The register's unique day mark.
        QVERIFY(!exec(db, QStringLiteral("INSERT INTO attendance (student_id, att_date, status, remarks) "
                                         "VALUES (1, '2026-01-05', 'Absent', '')")));

        QVERIFY(exec(db, QStringLiteral("DELETE FROM students WHERE id = 1")));
        for (const char *table : {"assessments", "attendance", "cbc_projects"})
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(),
                     0);

        QVERIFY(exec(db, QStringLiteral("DELETE FROM staff WHERE id = 1")));
        // The duty goes with its teacher, but the timetable entry stays although its teacher_id
        // named the same staff row. A lesson slot outlives the teacher, so code that reads
        // timetable entries has to cope with a teacher who no longer exists.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM teacher_duties")).toInt(), 0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM timetable_entries")).toInt(), 1);
    }

    // Gives each child table one row for learner 1 and one for learner 2, then deletes learner 1.
    // The second learner's rows are the control that shows the deletion took no more than it
    // should.
    void deletingALearnerRemovesExactlyTheirRows() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(insertRow(db, QStringLiteral("students"), {{QStringLiteral("id"), 1}}));
        QVERIFY(insertRow(db, QStringLiteral("students"), {{QStringLiteral("id"), 2}}));
        QVERIFY(insertRow(db, QStringLiteral("library_books"), {{QStringLiteral("id"), 1}}));
        QVERIFY(insertRow(db, QStringLiteral("dormitories"), {{QStringLiteral("id"), 1}}));
        QVERIFY(insertRow(db, QStringLiteral("transport_routes"), {{QStringLiteral("id"), 1}}));
        QVERIFY(insertRow(db, QStringLiteral("cocurricular_clubs"), {{QStringLiteral("id"), 1}}));

        // Every table that declares a key to the learners, found from the schema itself.
        QStringList children;
        QSqlQuery tables(db);
        QVERIFY(tables.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")));
        while (tables.next()) {
            QSqlQuery keys(db);
            keys.exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(tables.value(0).toString()));
            while (keys.next()) {
                if (keys.value(2).toString() == QLatin1String("students"))
                    children << tables.value(0).toString();
            }
        }
        // The list is drawn from the declared keys, so a table that lost its key would simply drop
        // out of the loops below and go unnoticed. The count guards against that, and it has to be
        // raised when another table gains a key to the learners.
        QCOMPARE(children.size(), 14);
        for (const QString &table : children) {
            for (int learner : {1, 2}) {
                // All four parent ids are given to every table, and insertRow drops those the
                // table has no column for. Each id is 1, matching the book, dormitory, route and
                // club inserted above, so the foreign keys hold.
                QVariantMap values{{QStringLiteral("student_id"), learner}};
                for (const char *parent : {"book_id", "dormitory_id", "route_id", "club_id"})
                    values.insert(QLatin1String(parent), 1);
                QVERIFY2(insertRow(db, table, values), qPrintable(table));
            }
        }
        // A row naming learner 1 without a declared key stays.
        QVERIFY(insertRow(
            db, QStringLiteral("biometric_enrollments"),
            {{QStringLiteral("person_type"), QStringLiteral("STUDENT")}, {QStringLiteral("person_id"), 1}}));

        QVERIFY(exec(db, QStringLiteral("DELETE FROM students WHERE id = 1")));
        for (const QString &table : children) {
            // A count of 2 would mean that the key does not cascade and 0 that the other learner's
            // row went as well. With one row left, the student_id read next has to be 2.
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1);
            QCOMPARE(scalar(db, QStringLiteral("SELECT student_id FROM %1").arg(table)).toInt(), 2);
        }
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM biometric_enrollments")).toInt(), 1);

        // Parents other than learners cascade to their own children.
        QVERIFY(exec(db, QStringLiteral("DELETE FROM dormitories")));
        QVERIFY(exec(db, QStringLiteral("DELETE FROM cocurricular_clubs")));
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM dorm_allocations")).toInt(), 0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM club_memberships")).toInt(), 0);
        // The loan of learner 2 is still there because no book was deleted; only the dormitories
        // and clubs were.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM book_loans")).toInt(), 1);
    }

    void streamAndSubjectKeys() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        const QString stream =
            QStringLiteral("INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, "
                           "created_at) VALUES ('%1', 'Grade 7', 'North', 'now')");
        // The same grade and stream are accepted once per curriculum: the second insert differs in
        // curriculum alone and passes, while the third repeats the first in all three key columns
        // and is refused.
        QVERIFY(exec(db, stream.arg(QLatin1String("kenyan_cbc"))));
        QVERIFY(exec(db, stream.arg(QLatin1String("british_cambridge"))));
        QVERIFY(!exec(db, stream.arg(QLatin1String("kenyan_cbc"))));
        // A stream without a class teacher may hold NULL and not only the column's default. The
        // curriculum is left out here and falls to its default.
        QVERIFY(exec(
            db,
            QStringLiteral(
                "INSERT INTO classes_and_streams (grade_level, stream_name, class_teacher_id, created_at) "
                "VALUES ('Grade 8', 'North', NULL, 'now')")));

        // A subject's code is unique by itself, unlike a stream's key: MATH under a second
        // curriculum is refused although the curriculum differs.
        const QString subject =
            QStringLiteral("INSERT INTO school_subjects (curriculum_id, code, name, department, created_at) "
                           "VALUES ('%1', 'MATH', 'Mathematics', 'Sciences', 'now')");
        QVERIFY(exec(db, subject.arg(QLatin1String("kenyan_cbc"))));
        QVERIFY(!exec(db, subject.arg(QLatin1String("british_cambridge"))));
    }

    // Opens a file holding only three tables of the first format. The accounts and the audit log
    // need added columns, while the streams table needs a rebuild because its key changes.
    void olderFileIsMigratedAndRebuilt() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
        QVERIFY(makeLegacyFile(
            path,
            {
                legacyUsersTable(),
                QStringLiteral(
                    "INSERT INTO users (username, full_name, role, password_salt, password_hash, created_at) "
                    "VALUES ('admin', 'Admin', 'Principal', 's', 'h', 'then')"),
                legacyAuditTable(),
                QStringLiteral("INSERT INTO audit_logs (actor, action, details, created_at) VALUES ('admin', "
                               "'USER_LOGIN', '', 'then')"),
                legacyClassesTable(),
                QStringLiteral("INSERT INTO classes_and_streams (id, grade_level, stream_name, room, "
                               "created_at) VALUES (4, 'Grade 1', 'East', 'R4', 'then')"),
                QStringLiteral("INSERT INTO classes_and_streams (id, grade_level, stream_name, room, "
                               "created_at) VALUES (9, 'Grade 1', 'West', 'R9', 'then')"),
            }));

        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->openDatabase(path));
        const QSqlDatabase db = dbm->database();

        QVERIFY(columnsOf(db, QStringLiteral("users")).contains(QStringLiteral("locked_until")));
        // In SQL, joining text with NULL gives NULL, so the expected "0//admin" also proves that
        // neither added column is NULL: 0 failed attempts, a blank locked_until, then the old
        // username. The later checks that join several columns work the same way.
        QCOMPARE(
            scalar(db, QStringLiteral(
                           "SELECT failed_attempts || '/' || locked_until || '/' || username FROM users"))
                .toString(),
            QStringLiteral("0//admin"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT prev_hash || entry_hash FROM audit_logs")).toString(),
                 QString());

        const QString sql =
            scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name='classes_and_streams'"))
                .toString();
        QVERIFY2(sql.contains(QStringLiteral("UNIQUE(curriculum_id, grade_level, stream_name)")),
                 qPrintable(sql));
        QSqlQuery rows(db);
        QVERIFY(rows.exec(QStringLiteral(
            "SELECT id, curriculum_id, stream_name, room FROM classes_and_streams ORDER BY id")));
        // Ids 4 and 9 were chosen with gaps, so a rebuild that let SQLite number the copied rows
        // afresh would give 1 and 2 and fail. The room shows that the other columns were copied as
        // well.
        QStringList seen;
        while (rows.next())
            seen << QStringLiteral("%1:%2:%3:%4")
                        .arg(rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                             rows.value(3).toString());
        QCOMPARE(seen, (QStringList{QStringLiteral("4:kenyan_cbc:East:R4"),
                                    QStringLiteral("9:kenyan_cbc:West:R9")}));

        // Once rebuilt, the same stream name may exist under another curriculum.
        QVERIFY(exec(
            db, QStringLiteral(
                    "INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, created_at) "
                    "VALUES ('british_cambridge', 'Grade 1', 'East', 'now')")));

        // The dump is taken after the first open, when the migration is done. A rebuild or index
        // step that ran again at the second open and left other text behind would show here.
        const QString after = masterDump(db);
        dbm->closeDatabase();
        QVERIFY(dbm->openDatabase(path));
        QCOMPARE(masterDump(dbm->database()), after);
    }

    // The cohort analysis reads a term's marks from one index alone; a file made before it, whose
    // marks lack the columns the migrations add, gets it in place of the narrower one it held.
    void olderMarksGainTheSittingIndex() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
        QVERIFY(makeLegacyFile(
            path,
            {
                QStringLiteral("CREATE TABLE assessments (id INTEGER PRIMARY KEY AUTOINCREMENT, student_id "
                               "INTEGER NOT NULL, subject TEXT NOT NULL, term TEXT NOT NULL, academic_year "
                               "TEXT NOT NULL, exam_type TEXT NOT NULL, score REAL NOT NULL, rubric_level "
                               "TEXT NOT NULL, points INTEGER NOT NULL, competency_summary TEXT NOT NULL, "
                               "teacher_remarks TEXT NOT NULL, assessed_at TEXT NOT NULL)"),
                QStringLiteral("CREATE INDEX idx_assessments_student_year ON assessments (student_id, "
                               "academic_year, term)"),
            }));

        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->openDatabase(path));
        const QSqlDatabase db = dbm->database();
        // The old index leads with the same three columns as the new one, in the same order, so
        // keeping it would add work to each write of a mark and serve no lookup the new one
        // cannot.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                           "'idx_assessments_student_year'"))
                     .toInt(),
                 0);
        QStringList columns;
        QSqlQuery info(db);
        QVERIFY(info.exec(QStringLiteral("PRAGMA index_info(idx_assessments_sitting_key)")));
        while (info.next())
            columns << info.value(2).toString();
        // The order matters: student, year and term come first because the query below looks them
        // up by equality, and the remaining columns are there so that the query finds its values
        // in the index. The mark's id is not listed but is still available, since an INTEGER
        // PRIMARY KEY is the rowid, which each index entry carries.
        QCOMPARE(
            columns.join(QLatin1Char(',')),
            QStringLiteral("student_id,academic_year,term,sitting_key,superseded,subject,exam_type,score,"
                           "points,curriculum_id"));

        // A term's marks, learner by learner, never reach the marks' own rows.
        QSqlQuery plan(db);
        // In SQLite a CROSS JOIN keeps the tables in the order written, so the learners form the
        // outer loop and the marks are looked up by student_id inside it. A plain join would leave
        // that order to the planner.
        QVERIFY(plan.exec(QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT a.student_id, a.id, a.subject, a.exam_type, COALESCE(a.score, 0), "
            "CAST(a.points AS INTEGER), a.curriculum_id FROM students s CROSS JOIN assessments a ON "
            "a.student_id = s.id WHERE a.superseded = 0 AND a.term = 'Term 1' AND a.academic_year = "
            "'2026'")));
        // Column 3 of the plan is the readable step. SQLite writes COVERING INDEX there only when
        // the index supplies all the columns the query uses, so adding a column to the query that
        // the index lacks makes this check fail.
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        QVERIFY2(steps.join(QLatin1Char('\n'))
                     .contains(QStringLiteral("COVERING INDEX idx_assessments_sitting_key")),
                 qPrintable(steps.join(QLatin1Char('\n'))));
        dbm->closeDatabase();
    }

    // A broadsheet reads every figure it shows of a class's term from one index alone, never the
    // marks' own rows; a file that held the narrower index of a term's counted marks has it
    // replaced at its next open.
    void broadsheetMarksComeFromOneIndex() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        // Plants the narrower index by hand and then closes and reopens, because the replacement
        // is made at the open. That index held just the three lookup columns, so every mark's
        // score and points would need a read of its own row.
        QVERIFY(exec(scratch.db(),
                     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_assessments_term_counted ON assessments "
                                    "(student_id, academic_year, term) WHERE superseded = 0")));
        dbm->closeDatabase();
        QVERIFY(dbm->openDatabase(scratch.path()));
        const QSqlDatabase db = dbm->database();
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                           "'idx_assessments_term_counted'"))
                     .toInt(),
                 0);
        QSqlQuery plan(db);
        // The points expression treats a stored 0.0 in points_real as not set and falls back to
        // the whole-number points: 0.0 with points 5 gives 5.0, and 6.5 stays 6.5. Migrated marks
        // hold 0.0 there, so this fallback is what gives them a figure. It also means that the
        // index has to carry both points columns.
        QVERIFY(plan.exec(QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT a.student_id, a.subject, a.exam_type, a.score, a.rubric_level, "
            "COALESCE(NULLIF(a.points_real, 0.0), CAST(a.points AS REAL)) AS points_real FROM assessments a "
            "WHERE a.term = 'Term 2' AND a.academic_year = '2026' AND a.superseded = 0 AND a.student_id IN "
            "(1, 2, 3) ORDER BY a.id ASC")));
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        QVERIFY2(steps.join(QLatin1Char('\n'))
                     .contains(QStringLiteral("COVERING INDEX idx_assessments_term_marks")),
                 qPrintable(steps.join(QLatin1Char('\n'))));
    }

    // Opens old students, assessments and staff tables that already hold rows. ALTER TABLE can add
    // a NOT NULL column only with a default other than NULL, so the old rows must come out with
    // that default in each added column.
    void olderTablesGainEveryMissingColumn() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
        QVERIFY(makeLegacyFile(
            path,
            {
                QStringLiteral("CREATE TABLE students (id INTEGER PRIMARY KEY AUTOINCREMENT, admission_no "
                               "TEXT UNIQUE NOT NULL, "
                               "full_name TEXT NOT NULL, gender TEXT NOT NULL, dob TEXT NOT NULL, nemis_upi "
                               "TEXT NOT NULL, "
                               "grade_level TEXT NOT NULL, stream TEXT NOT NULL, pathway TEXT NOT NULL, "
                               "boarding_status TEXT NOT NULL, guardian_name TEXT NOT NULL, guardian_phone "
                               "TEXT NOT NULL, "
                               "guardian_email TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'Active', "
                               "created_at TEXT NOT NULL)"),
                QStringLiteral(
                    "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, grade_level, "
                    "stream, "
                    "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, created_at) "
                    "VALUES (12, 'ADM-12', 'Wanjiru', 'F', '2012-02-02', 'U1', 'Grade 8', 'North', '', "
                    "'Boarding', "
                    "'Mama', '0711', '', 'then')"),
                QStringLiteral("CREATE TABLE assessments (id INTEGER PRIMARY KEY AUTOINCREMENT, student_id "
                               "INTEGER NOT NULL, "
                               "subject TEXT NOT NULL, term TEXT NOT NULL, academic_year TEXT NOT NULL, "
                               "exam_type TEXT NOT NULL, "
                               "score REAL NOT NULL, rubric_level TEXT NOT NULL, points INTEGER NOT NULL, "
                               "competency_summary TEXT NOT NULL, teacher_remarks TEXT NOT NULL, assessed_at "
                               "TEXT NOT NULL)"),
                QStringLiteral(
                    "INSERT INTO assessments (student_id, subject, term, academic_year, exam_type, score, "
                    "rubric_level, "
                    "points, competency_summary, teacher_remarks, assessed_at) "
                    "VALUES (12, 'English', 'Term 2', '2025', 'CAT', 64.5, 'ME1', 5, '', '', 'then')"),
                legacyStaffTable(),
                QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                               "email, qualification) "
                               "VALUES ('STF-9', 'Ms Achieng', 'T9', 'Teacher', '', '', 'BEd')"),
            }));
        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->openDatabase(path));
        const QSqlDatabase db = dbm->database();

        // The old table above has 15 columns, so the open has to add 15 more to reach the 30 of a
        // new file.
        QCOMPARE(columnsOf(db, QStringLiteral("students")).size(), 30);
        QCOMPARE(
            scalar(db,
                   QStringLiteral(
                       "SELECT full_name || '|' || enrollment_type || '|' || curriculum || '|' || fee_locked "
                       "|| '|' || knec_assessment_no FROM students WHERE id = 12"))
                .toString(),
            QStringLiteral("Wanjiru|NEW_ADMISSION|Kenyan CBC (2-6-3-3-3)|0|"));
        QVERIFY(!scalar(db, QStringLiteral("SELECT curriculum_id FROM students WHERE id = 12")).isNull());
        // The score is kept, while the added curriculum id is blank and points_real is 0.0 even
        // though the old points were 5: the migration does not copy the old points over.
        QCOMPARE(
            scalar(db, QStringLiteral(
                           "SELECT score || '|' || curriculum_id || '|' || points_real FROM assessments"))
                .toString(),
            QStringLiteral("64.5||0.0"));
        QCOMPARE(
            scalar(db,
                   QStringLiteral(
                       "SELECT full_name || '|' || assigned_class || network_username || teaching_subjects "
                       "FROM staff"))
                .toString(),
            QStringLiteral("Ms Achieng|"));
        // The learner's marks still cascade once migrated.
        QVERIFY(exec(db, QStringLiteral("DELETE FROM students WHERE id = 12")));
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM assessments")).toInt(),
                 1); // no key was declared in the old file
    }

    // A file from before every one of the 26 migrations: each table they touch ends up declared
    // exactly as in a new file (only the learners' curriculum id keeps the migration's '' default),
    // every row keeps its id and values, and a second open changes nothing.
    void everyMigrationMatchesANewFile() {
        const QStringList migrated = {
            QStringLiteral("users"),           QStringLiteral("staff"),
            QStringLiteral("students"),        QStringLiteral("assessments"),
            QStringLiteral("audit_logs"),      QStringLiteral("classes_and_streams"),
            QStringLiteral("school_subjects"),
        };
        // Filled from a new file in a scope of its own. The manager holds one file at a time, so
        // the declarations are copied out as text before the old file is built and opened.
        QHash<QString, QStringList> expected;
        {
            ScratchDatabase fresh;
            QVERIFY(fresh.ok());
            for (const QString &table : migrated)
                expected.insert(table, columnDeclarations(fresh.db(), table));
        }
        QStringList &students = expected[QStringLiteral("students")];
        // A new file defaults this column to 'kenyan_cbc', but an added column starts at '' so
        // that an old learner counts as having no id yet and is filled from the display curriculum
        // or the grade. Were the new default used, a British learner would look as if the id had
        // been set already.
        const qsizetype idColumn = students.indexOf(QStringLiteral("curriculum_id|TEXT|1|'kenyan_cbc'|0"));
        QVERIFY(idColumn >= 0);
        // The reference points into the hash, so this edit changes what the later comparison
        // expects. The list is sorted again because columnDeclarations returns sorted lists.
        students[idColumn] = QStringLiteral("curriculum_id|TEXT|1|''|0");
        students.sort();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
        // The ids do not start at 1 and leave gaps, so a copy that numbered rows afresh would be
        // noticed. The three learners cover the ways to find a curriculum id: 5 has a British
        // display curriculum, 8 has a blank one and must be judged by the grade Form 3, and 11 has
        // the Kenyan default. Stream 2 has a NULL teacher to show that NULL is not turned into the
        // column's default.
        QVERIFY(makeLegacyFile(
            path,
            {
                legacyUsersTable(),
                QStringLiteral(
                    "INSERT INTO users (id, username, full_name, role, password_salt, password_hash, "
                    "created_at) VALUES (3, 'bursar', 'Bursar', 'Bursar', 's', 'h', 'then')"),
                legacyStaffTable(),
                QStringLiteral(
                    "INSERT INTO staff (id, staff_no, full_name, tsc_number, role_department, phone, "
                    "email, qualification, basic_salary) VALUES (6, 'STF-6', 'Mr Kamau', 'T6', "
                    "'Teacher', '0700', 'k@example.org', 'BEd', 41000.5)"),
                // The display curriculum existed before its id did.
                QStringLiteral(
                    "CREATE TABLE students (id INTEGER PRIMARY KEY AUTOINCREMENT, admission_no TEXT "
                    "UNIQUE NOT NULL, full_name TEXT NOT NULL, gender TEXT NOT NULL, dob TEXT NOT "
                    "NULL, nemis_upi TEXT NOT NULL, grade_level TEXT NOT NULL, stream TEXT NOT NULL, "
                    "pathway TEXT NOT NULL, boarding_status TEXT NOT NULL, guardian_name TEXT NOT "
                    "NULL, guardian_phone TEXT NOT NULL, guardian_email TEXT NOT NULL, status TEXT "
                    "NOT NULL DEFAULT 'Active', created_at TEXT NOT NULL, curriculum TEXT NOT NULL "
                    "DEFAULT 'Kenyan CBC (2-6-3-3-3)')"),
                QStringLiteral(
                    "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, "
                    "grade_level, stream, pathway, boarding_status, guardian_name, guardian_phone, "
                    "guardian_email, status, created_at, curriculum) VALUES "
                    "(5, 'ADM-5', 'Amani', 'F', '2011-01-01', '', 'Year 10', 'Red', '', 'Day', '', "
                    "'', '', 'Active', 'then', 'British Curriculum (IGCSE)'), "
                    "(8, 'ADM-8', 'Baraka', 'M', '2009-02-02', '', 'Form 3', 'East', '', 'Boarding', "
                    "'', '', '', 'Transferred', 'then', ''), "
                    "(11, 'ADM-11', 'Chebet', 'F', '2013-03-03', '', 'Grade 8', 'West', '', 'Day', "
                    "'', '', '', 'Active', 'then', 'Kenyan CBC (2-6-3-3-3)')"),
                QStringLiteral(
                    "CREATE TABLE assessments (id INTEGER PRIMARY KEY AUTOINCREMENT, student_id "
                    "INTEGER NOT NULL, subject TEXT NOT NULL, term TEXT NOT NULL, academic_year TEXT "
                    "NOT NULL, exam_type TEXT NOT NULL, score REAL NOT NULL, rubric_level TEXT NOT "
                    "NULL, points INTEGER NOT NULL, competency_summary TEXT NOT NULL, teacher_remarks "
                    "TEXT NOT NULL, assessed_at TEXT NOT NULL, FOREIGN KEY(student_id) REFERENCES "
                    "students(id) ON DELETE CASCADE)"),
                QStringLiteral(
                    "INSERT INTO assessments (id, student_id, subject, term, academic_year, "
                    "exam_type, score, rubric_level, points, competency_summary, teacher_remarks, "
                    "assessed_at) VALUES (21, 11, 'English', 'Term 2', '2025', 'CAT', 64.5, 'ME1', "
                    "5, '', 'Good', 'then')"),
                legacyAuditTable(),
                QStringLiteral("INSERT INTO audit_logs (id, actor, action, details, created_at) VALUES (40, "
                               "'bursar', 'FINANCE_PAYMENT', 'RCT-1', 'then')"),
                legacyClassesTable(),
                QStringLiteral(
                    "INSERT INTO classes_and_streams (id, grade_level, stream_name, class_teacher_id, "
                    "room, created_at) VALUES (2, 'Grade 8', 'West', NULL, 'R2', 'then'), "
                    "(15, 'Grade 8', 'East', 6, 'R15', 'then')"),
                QStringLiteral(
                    "CREATE TABLE school_subjects (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT "
                    "UNIQUE NOT NULL, name TEXT NOT NULL, department TEXT NOT NULL, category TEXT NOT "
                    "NULL DEFAULT 'Compulsory', applicable_grades TEXT NOT NULL DEFAULT 'All "
                    "Grades', weekly_lessons INTEGER NOT NULL DEFAULT 5, status TEXT NOT NULL "
                    "DEFAULT 'Active', sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT "
                    "NULL)"),
                QStringLiteral("INSERT INTO school_subjects (id, code, name, department, created_at) VALUES "
                               "(9, 'ENG', 'English', 'Languages', 'then')"),
            }));

        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->openDatabase(path));
        const QSqlDatabase db = dbm->database();
        for (const QString &table : migrated)
            QCOMPARE(columnDeclarations(db, table), expected.value(table));

        // Old rows keep their ids and values; the added columns hold their defaults.
        QCOMPARE(scalar(db, QStringLiteral("SELECT id || username || failed_attempts || locked_until || "
                                           "must_choose_password FROM users"))
                     .toString(),
                 QStringLiteral("3bursar00"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT id || '|' || basic_salary || '|' || assigned_class || "
                                           "network_username || teaching_subjects FROM staff"))
                     .toString(),
                 QStringLiteral("6|41000.5|"));
        // Read in order: id 21, score 64.5, remark Good, a blank curriculum id, then 0.0 for
        // points_real. The blank shows as two bars side by side.
        QCOMPARE(scalar(db, QStringLiteral("SELECT id || '|' || score || '|' || teacher_remarks || '|' || "
                                           "curriculum_id || '|' || points_real FROM assessments"))
                     .toString(),
                 QStringLiteral("21|64.5|Good||0.0"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT id || details || prev_hash || entry_hash FROM audit_logs"))
                     .toString(),
                 QStringLiteral("40RCT-1"));
        // A subject without a curriculum receives kenyan_cbc, unlike a mark, whose curriculum id
        // stays blank.
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT id || code || curriculum_id FROM school_subjects")).toString(),
            QStringLiteral("9ENGkenyan_cbc"));
        QCOMPARE(rowsOf(db, QStringLiteral("classes_and_streams")).size(), 2);
        // The inner SELECT sorts first because group_concat takes rows in the order they reach it.
        // IFNULL is needed since one NULL would make the whole joined text NULL, and group_concat
        // skips NULLs, so stream 2 would vanish from the result without an error.
        QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(id || ':' || curriculum_id || ':' || "
                                           "IFNULL(class_teacher_id, 'NULL') || ':' || room, ' ') FROM "
                                           "(SELECT * FROM classes_and_streams ORDER BY id)"))
                     .toString(),
                 QStringLiteral("2:kenyan_cbc:NULL:R2 15:kenyan_cbc:6:R15"));

        // Each learner's curriculum id comes from the display curriculum, else from the grade.
        QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(id || ':' || curriculum_id || ':' || status "
                                           "|| ':' || enrollment_type || ':' || fee_locked, ' ') FROM "
                                           "(SELECT * FROM students ORDER BY id)"))
                     .toString(),
                 QStringLiteral("5:british_cambridge:Active:NEW_ADMISSION:0 8:kenyan_844:Transferred:"
                                "NEW_ADMISSION:0 11:kenyan_cbc:Active:NEW_ADMISSION:0"));

        // Rows are saved as well as the schema: a migration that filled or reset values again at
        // each open would leave the CREATE text unchanged and show only in the data.
        QHash<QString, QStringList> rows;
        for (const QString &table : migrated)
            rows.insert(table, rowsOf(db, table));
        const QString schema = masterDump(db);
        dbm->closeDatabase();
        QVERIFY(dbm->openDatabase(path));
        QCOMPARE(masterDump(dbm->database()), schema);
        for (const QString &table : migrated)
            QCOMPARE(rowsOf(dbm->database(), table), rows.value(table));
    }

    // Only learners without a curriculum id are filled, a NULL counting as none.
    void missingLearnerCurriculumIdsAreFilled() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
        // Learner 1 has NULL and no display curriculum, so the grade Year 7 decides. Learner 2 has
        // a blank id and the WAEC display text, which wins over the grade Grade 4. Learner 3
        // already has ib_international and keeps it, although both the display text and the grade
        // point to the British curriculum.
        QVERIFY(makeLegacyFile(
            path, {
                      QStringLiteral(
                          "CREATE TABLE students (id INTEGER PRIMARY KEY AUTOINCREMENT, admission_no TEXT "
                          "UNIQUE NOT NULL, full_name TEXT NOT NULL, gender TEXT NOT NULL, dob TEXT NOT "
                          "NULL, nemis_upi TEXT NOT NULL, grade_level TEXT NOT NULL, stream TEXT NOT NULL, "
                          "pathway TEXT NOT NULL, boarding_status TEXT NOT NULL, guardian_name TEXT NOT "
                          "NULL, guardian_phone TEXT NOT NULL, guardian_email TEXT NOT NULL, status TEXT "
                          "NOT NULL DEFAULT 'Active', created_at TEXT NOT NULL, curriculum_id TEXT, "
                          "curriculum TEXT NOT NULL DEFAULT 'Kenyan CBC (2-6-3-3-3)')"),
                      QStringLiteral(
                          "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, "
                          "grade_level, stream, pathway, boarding_status, guardian_name, guardian_phone, "
                          "guardian_email, created_at, curriculum_id, curriculum) VALUES "
                          "(1, 'A1', 'A', 'F', '', '', 'Year 7', '', '', '', '', '', '', 'then', NULL, ''), "
                          "(2, 'A2', 'B', 'F', '', '', 'Grade 4', '', '', '', '', '', '', 'then', '', "
                          "'WAEC (WASSCE)'), "
                          "(3, 'A3', 'C', 'F', '', '', 'Year 7', '', '', '', '', '', '', 'then', "
                          "'ib_international', 'British Curriculum')"),
                  }));
        QVERIFY(DatabaseManager::instance()->openDatabase(path));
        QCOMPARE(
            scalar(DatabaseManager::instance()->database(),
                   QStringLiteral("SELECT group_concat(id || ':' || curriculum_id, ' ') FROM (SELECT id, "
                                  "curriculum_id FROM students ORDER BY id)"))
                .toString(),
            QStringLiteral("1:british_cambridge 2:waec_west_africa 3:ib_international"));
    }

    // The old key covers curriculum and grade only, and one of the two rows has a blank
    // curriculum, so both fit in the old table. After the blank is filled they agree in
    // curriculum, grade and stream, and the new key admits just one of them.
    void rebuildKeepsLowerIdOfRepeatedStreams() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
        // Empty curriculum ids become kenyan_cbc and then collide with an existing row.
        QVERIFY(makeLegacyFile(
            path, {
                      QStringLiteral(
                          "CREATE TABLE classes_and_streams (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "curriculum_id TEXT NOT NULL DEFAULT '', "
                          "grade_level TEXT NOT NULL, stream_name TEXT NOT NULL, class_teacher_id INTEGER "
                          "DEFAULT 0, "
                          "class_teacher_name TEXT NOT NULL DEFAULT '', room TEXT NOT NULL DEFAULT '', "
                          "capacity INTEGER NOT NULL DEFAULT 45, academic_year TEXT NOT NULL DEFAULT '2026', "
                          "created_at TEXT NOT NULL, UNIQUE(curriculum_id, grade_level))"),
                      QStringLiteral(
                          "INSERT INTO classes_and_streams (id, curriculum_id, grade_level, stream_name, "
                          "room, created_at) VALUES (7, '', 'Grade 2', 'Blue', 'late', 'x')"),
                      QStringLiteral(
                          "INSERT INTO classes_and_streams (id, curriculum_id, grade_level, stream_name, "
                          "room, created_at) VALUES (3, 'kenyan_cbc', 'Grade 2', 'Blue', 'early', 'x')"),
                  }));
        QVERIFY(DatabaseManager::instance()->openDatabase(path));
        const QSqlDatabase db = DatabaseManager::instance()->database();
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM classes_and_streams")).toInt(), 1);
        // Row 3 was inserted after row 7 and is still the one kept, so it is the lower id that
        // decides and not the order of insertion. The room "early" shows that the row kept its own
        // values and was not merged with the other.
        QCOMPARE(scalar(db, QStringLiteral("SELECT id || room FROM classes_and_streams")).toString(),
                 QStringLiteral("3early"));
    }

    void failedRebuildLeavesTheOldTable() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
        // A leftover table in the way of the rebuild makes the copy fail part-way.
        QVERIFY(makeLegacyFile(
            path,
            {
                QStringLiteral("CREATE TABLE classes_and_streams (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "grade_level TEXT, stream_name TEXT, class_teacher_id INTEGER DEFAULT 0, "
                               "class_teacher_name TEXT, room TEXT, capacity INTEGER, "
                               "academic_year TEXT, created_at TEXT, UNIQUE(grade_level, stream_name))"),
                QStringLiteral("INSERT INTO classes_and_streams (id, grade_level, stream_name, created_at) "
                               "VALUES (1, 'Grade 3', 'East', 'then')"),
                QStringLiteral("INSERT INTO classes_and_streams (id, grade_level, stream_name, created_at) "
                               "VALUES (2, 'Grade 3', 'West', 'then')"),
                QStringLiteral("CREATE TABLE classes_and_streams_v2 (id INTEGER PRIMARY KEY)"),
            }));
        auto *dbm = DatabaseManager::instance();
        // The open still succeeds when the rebuild fails: the school can go on with the narrower
        // key. This differs from a failing index statement, which makes the open return false.
        QVERIFY(dbm->openDatabase(path));
        const QSqlDatabase db = dbm->database();
        const QString sql =
            scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name='classes_and_streams'"))
                .toString();
        QVERIFY(!sql.contains(QStringLiteral("UNIQUE(curriculum_id")));
        // Both rows have to be in the old table and none in the one that stood in the way, so a
        // failed attempt neither drops the old table nor leaves part of a copy behind.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM classes_and_streams")).toInt(), 2);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM classes_and_streams_v2")).toInt(), 0);
    }

    // The table already has the wanted key, written with a lower-case "unique". The test for
    // whether a rebuild is due therefore has to ignore letter case.
    void keyInLowerCaseNeedsNoRebuild() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
        QVERIFY(makeLegacyFile(
            path, {
                      QStringLiteral(
                          "CREATE TABLE classes_and_streams (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "curriculum_id TEXT NOT NULL DEFAULT 'kenyan_cbc', "
                          "grade_level TEXT NOT NULL, stream_name TEXT NOT NULL, class_teacher_id INTEGER "
                          "DEFAULT 0, "
                          "class_teacher_name TEXT NOT NULL DEFAULT '', room TEXT NOT NULL DEFAULT '', "
                          "capacity INTEGER NOT NULL DEFAULT 45, academic_year TEXT NOT NULL DEFAULT '2026', "
                          "created_at TEXT NOT NULL, unique(curriculum_id, grade_level, stream_name))"),
                  }));
        QVERIFY(DatabaseManager::instance()->openDatabase(path));
        const QString sql =
            scalar(DatabaseManager::instance()->database(),
                   QStringLiteral("SELECT sql FROM sqlite_master WHERE name='classes_and_streams'"))
                .toString();
        // A rebuild writes the key as "UNIQUE(", as olderFileIsMigratedAndRebuilt checks, so
        // finding the lower-case spelling afterwards proves that the table was left alone.
        QVERIFY(sql.contains(QStringLiteral("unique(curriculum_id")));
    }

    void brokenIndexColumnFailsTheOpen() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
        // A students table without the indexed status column: the index statement fails.
        QVERIFY(makeLegacyFile(
            path, {QStringLiteral("CREATE TABLE students (id INTEGER PRIMARY KEY, grade_level TEXT)")}));
        QVERIFY(!DatabaseManager::instance()->openDatabase(path));
    }

    void leavingSandbox() {
        ScratchDatabase school;
        QVERIFY(school.ok());
        auto *dbm = DatabaseManager::instance();

        // Not in a sandbox: nothing to delete.
        QVERIFY(dbm->reopenDatabase());
        QVERIFY(QFile::exists(school.path()));
        QCOMPARE(dbm->databasePath(), school.path());

        const QString sandbox = school.folder() + QStringLiteral("/consultant_workspaces/client.sqlite3");
        QVERIFY(dbm->openDatabase(sandbox));
        // The state is set after the sandbox file is opened: it records the school file to go back
        // to and the label of the client's data. From then on isSandboxOpen answers true and
        // reopenDatabase returns to the recorded path.
        dbm->setSandboxState(school.path(), QStringLiteral("Client School (client.qlabackup)"));
        QVERIFY(dbm->isSandboxOpen());
        QVERIFY(QFile::exists(sandbox));

        QString error;
        QVERIFY(dbm->reopenDatabase(&error));
        QCOMPARE(dbm->databasePath(), school.path());
        QCOMPARE(dbm->primaryDatabasePath(), school.path());
        QVERIFY(dbm->sandboxLabel().isEmpty());
        QVERIFY(!dbm->isSandboxOpen());
        // In WAL mode, recent changes can be held in the -wal file and not yet in the main one, so
        // deleting the main file alone could leave some of the client's data on the disk.
        for (const char *suffix : {"", "-wal", "-shm"})
            QVERIFY(!QFile::exists(sandbox + QLatin1String(suffix)));
        // The manager lives on after this test and cleanup only closes its file, so the sandbox
        // state is cleared here for the tests that follow.
        dbm->setSandboxState(QString(), QString());
    }

    // An older copy, a restore or another program may have left the data open to every local
    // user; each open makes the default folder and the file the owner's alone again.
    void filesAreMadeOwnerOnlyAtEveryOpen() {
        const QString folder = DatabaseManager::defaultDatabaseFolder();
        const QString file = folder + QStringLiteral("/quellora_standalone.sqlite3");
        auto *dbm = DatabaseManager::instance();
        // The first open makes sure that folder and file exist. They are loosened only after the
        // close, so that the second call is a real open; a call with the file still open would do
        // nothing.
        QVERIFY(dbm->openDatabase());
        dbm->closeDatabase();
        const QFile::Permissions open =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(folder, open | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(file, open));

        QVERIFY(dbm->openDatabase());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // The -wal and -shm files are there only while the database is in use, so they are checked
        // before the close. SQLite gives them the permissions of the main file when it creates
        // them, so the main file has to be narrowed first for these two to come out closed to
        // others.
        for (const QString &path : QStringList{folder, file, file + u"-wal"_s, file + u"-shm"_s}) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            QVERIFY2(!(QFileInfo(path).permissions() & others), qPrintable(path));
        }
    }

    // A file that can only be read would open as if all were well and then lose every save;
    // the open fails and says why. Run as an ordinary user, since root may write anyway.
    void readOnlyFileFailsTheOpen_data() {
        // The rows reach the refusal in different ways. With a writable folder SQLite can create
        // its -wal and -shm files and read the database, so the manager has to notice for itself
        // that the file cannot be written. With a closed folder those files cannot be created and
        // SQLite itself reports the failure.
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<QString>("reason");
        QTest::newRow("file read-only") << true << "can only be read";
        // SQLite's "readonly" goes to the log; the open is refused with the disk's sentence.
        QTest::newRow("file and folder read-only") << false << engineSentence(EngineTrouble::Disk);
    }

    void readOnlyFileFailsTheOpen() {
        QFETCH(bool, folderWritable);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Qt's permission flags use one hex digit each for owner, user, group and others. All four
        // are opened here so that a child under another user id can create files in the folder, as
        // the first row needs.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::Permissions(0x7777)));
        const QString path = dir.filePath(QStringLiteral("school.sqlite3"));
        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->openDatabase(path));
        // Closing the last connection moves the WAL content into the main file and removes the
        // side files, so the child meets a complete database with nothing beside it.
        dbm->closeDatabase();
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Execute is kept so that the child can still reach the file by its path; taking away
        // write stops it from creating files beside it.
        if (!folderWritable)
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                          QFile::ExeGroup | QFile::ReadOther |
                                                          QFile::ExeOther));

        // The other user must be able to reach the file through the test's private folders.
        for (QDir up(dir.path()); up.cdUp() && up.path() != QDir::rootPath();) {
            const QFileInfo info(up.path());
            // Only folders owned by the current user are changed, since the rights of others'
            // folders cannot be set without root. Execute alone is added, which lets the child
            // pass through without being able to list what is there.
            if (info.ownerId() == ::geteuid())
                QFile::setPermissions(up.path(), info.permissions() | QFile::ExeGroup | QFile::ExeOther);
        }
        // The child is this same test program, started in the mode main handles before any test. A
        // separate process is needed because the user id has to differ from that of the running
        // tests.
        QStringList command = {QCoreApplication::applicationFilePath(), QStringLiteral("--open-only"), path};
        // Root is not held back by permission bits, so when the tests run as root the setpriv tool
        // starts the child under an unprivileged id with no extra groups. The switches go in front
        // because setpriv takes the program and its arguments after its own.
        if (::geteuid() == 0)
            command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")} +
                      command;
        QProcess child;
        // Without root, takeFirst removes the program path from the list and returns it. start
        // takes the list by reference, so it sees what is left: --open-only and the path. With
        // root the list is passed whole to setpriv.
        child.start(::geteuid() == 0 ? QStringLiteral("setpriv") : command.takeFirst(), command);
        QVERIFY(child.waitForFinished(30000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        // Write permission is given back before the two checks below, because a failed check
        // leaves the function at once and QTemporaryDir could then not delete the folder's
        // contents.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::Permissions(0x7700)));
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(output.contains(reason), qPrintable(output));
    }

    // The recorded school path is a folder, so going back to it cannot work. The caller has to get
    // a message, and the label has to stay, since the return from the sandbox did not happen.
    void failingReturnFromSandboxReportsIt() {
        QTemporaryDir dir;
        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->openDatabase(dir.filePath(QStringLiteral("sandbox.sqlite3"))));
        const QString unopenable = dir.filePath(QStringLiteral("school-is-a-folder"));
        QVERIFY(QDir().mkpath(unopenable));
        dbm->setSandboxState(unopenable, QStringLiteral("label"));
        QString error;
        QVERIFY(!dbm->reopenDatabase(&error));
        QCOMPARE(error, QStringLiteral("Failed to re-open primary school database."));
        QCOMPARE(dbm->sandboxLabel(), QStringLiteral("label"));
        // Needed here above all, as the label is still set: the next test would otherwise begin
        // with the manager believing that a sandbox is open.
        dbm->setSandboxState(QString(), QString());
    }

    void textHelpers() {
        // Covers null, empty and blank text. The result has to be empty but not null, because Qt
        // SQL binds a null QString as NULL, which a NOT NULL column refuses.
        for (const QString &input : {QString(), QString(QLatin1String("")), QStringLiteral("   \t ")}) {
            QVERIFY(trimmedOrEmpty(input).isEmpty());
            QVERIFY(!trimmedOrEmpty(input).isNull());
        }
        QCOMPARE(trimmedOrEmpty(QStringLiteral("  Grade 4 ")), QStringLiteral("Grade 4"));
        // Unlike trimmedOrEmpty, this helper keeps surrounding spaces and only replaces null with
        // empty text.
        QVERIFY(!textOrEmpty(QString()).isNull());
        QCOMPARE(textOrEmpty(QStringLiteral("  keep  ")), QStringLiteral("  keep  "));

        QTemporaryDir dir;
        // A file that does not exist counts as 0 bytes and not as a negative error value, so
        // callers can show or add up sizes without a separate check.
        QCOMPARE(databaseFileSize(dir.filePath(QStringLiteral("missing"))), qint64(0));
        const QString five = dir.filePath(QStringLiteral("five"));
        QVERIFY(writeFileBytes(five, "12345"));
        QCOMPARE(databaseFileSize(five), qint64(5));
    }
};

// "--open-only <path>" opens one file and prints why it failed: the read-only case runs it as
// another user.
int main(int argc, char *argv[]) {
    // This has to come before qExec: a child that went on to the tests would not open the given
    // path, and QTest would not know the switch. The mode needs exactly one path after it; any
    // other command line is left to QTest.
    if (argc == 3 && qstrcmp(argv[1], "--open-only") == 0) {
        QCoreApplication app(argc, argv);
        auto *dbm = DatabaseManager::instance();
        const bool opened = dbm->openDatabase(QString::fromLocal8Bit(argv[2]));
        // The reason goes to standard output, where the parent test looks for the expected
        // sentence, and the exit code says whether the open worked: 0 for opened, 1 for refused.
        QTextStream(stdout) << dbm->openError() << Qt::endl;
        return opened ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    DatabaseTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_database.moc"
