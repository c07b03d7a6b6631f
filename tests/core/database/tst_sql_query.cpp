// The query helper against SQLite itself: what it reads and stores for each type, the errors
// it reports (each also checked against Qt's own SQLite driver on the same connection, which
// the rest of the program was written against), and its statements' life on the connection.

#include "core/database/DataHelpers.h"
#include "core/database/EngineWords.h"
#include "core/database/PagedRead.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"
#include "support/OtherConnection.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <sqlite3.h>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

QString describe(const QSqlError &error) {
    return QStringLiteral("type %1, code '%2', database '%3', driver '%4'")
        .arg(int(error.type()))
        .arg(error.nativeErrorCode(), error.databaseText(), error.driverText());
}

// What Qt's driver reports for the same statement and values on the same connection.
QSqlError qtDriverError(const QSqlDatabase &db, const QString &statement, const QVariantList &values) {
    QSqlQuery query(db);
    if (query.prepare(statement)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        query.exec();
    }
    return query.lastError();
}

// The failure's log line, carrying the engine's own words when given.
void expectFailureLog(const QString &engineWords = QString()) {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Statement failed to \\w+ : .*") +
                                                          QRegularExpression::escape(engineWords)));
}

} // namespace

class SqlQueryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }

    // A value taken from a read that failed ends a test run there, naming the read's reason: a
    // broken reader never passes a check of an empty list or a zero. Run in a child of this
    // program, which must end so.
    void valueOfAFailedReadEndsTheRun() {
        if (qEnvironmentVariableIsSet("QUELLORA_TAKE_FAILED_VALUE")) {
            const Fetched<QList<int>> read = Fetched<QList<int>>::failed(u"no such table: ghosts"_s);
            QVERIFY(read.value().isEmpty());
            return;
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QUELLORA_TAKE_FAILED_VALUE"_s, u"1"_s);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {u"valueOfAFailedReadEndsTheRun"_s});
        QVERIFY(child.waitForFinished(-1));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        const QByteArray said = child.readAllStandardOutput() + child.readAllStandardError();
        QVERIFY2(said.contains("A value was taken from a read that failed: no such table: ghosts"),
                 said.constData());
        QVERIFY2(!said.contains("PASS   : SqlQueryTest::valueOfAFailedReadEndsTheRun()"), said.constData());
    }
    void cleanup() { DatabaseManager::setBusyTimeout(5000); }

    // Each storage class comes back as the type callers convert from, and the typed readers
    // turn it (NULL included) into what a record field holds. Column names match whatever
    // their case in the statement.
    void valuesReadBackByType_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");
        QTest::addColumn<qint64>("int64");
        QTest::addColumn<double>("real");

        QTest::newRow("integer") << u"12"_s << QVariant(qlonglong(12)) << u"12"_s << 12 << qint64(12) << 12.0;
        QTest::newRow("integer past 32 bits")
            << u"9999999999"_s << QVariant(qlonglong(9999999999)) << u"9999999999"_s << int(1410065407)
            << qint64(9999999999) << 9999999999.0;
        QTest::newRow("real rounds to whole numbers")
            << u"2.5"_s << QVariant(2.5) << u"2.5"_s << 3 << qint64(3) << 2.5;
        QTest::newRow("negative real")
            << u"-3.7"_s << QVariant(-3.7) << u"-3.7"_s << -4 << qint64(-4) << -3.7;
        QTest::newRow("text") << u"'Wanjiru Kamau'"_s << QVariant(u"Wanjiru Kamau"_s) << u"Wanjiru Kamau"_s
                              << 0 << qint64(0) << 0.0;
        QTest::newRow("text beyond ASCII") << u"'Ñjoki – Čech 测试'"_s << QVariant(u"Ñjoki – Čech 测试"_s)
                                           << u"Ñjoki – Čech 测试"_s << 0 << qint64(0) << 0.0;
        QTest::newRow("numeric text")
            << u"'12'"_s << QVariant(u"12"_s) << u"12"_s << 12 << qint64(12) << 12.0;
        QTest::newRow("empty text") << u"''"_s << QVariant(u""_s) << u""_s << 0 << qint64(0) << 0.0;
        QTest::newRow("blob") << u"x'00ff'"_s << QVariant(QByteArray("\x00\xff", 2))
                              << QString::fromUtf8(QByteArray("\x00\xff", 2)) << 0 << qint64(0) << 0.0;
        QTest::newRow("null") << u"NULL"_s << QVariant() << u""_s << 0 << qint64(0) << 0.0;
    }
    void valuesReadBackByType() {
        QFETCH(QString, expression);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());

        SqlQuery query(scratch.db(), QStringLiteral("SELECT %1 AS Value").arg(expression));
        QVERIFY(query.exec());
        QVERIFY(query.next());
        const QVariant read = query.value("value");
        QCOMPARE(read.metaType(), value.metaType());
        QCOMPARE(read, value);
        if (value.typeId() == QMetaType::QString) QVERIFY(!read.toString().isNull());
        QCOMPARE(query.text("value"), text);
        QVERIFY(!query.text("value").isNull());
        QTEST(query.integer("value"), "integer");
        QTEST(query.int64("value"), "int64");
        QTEST(query.real("value"), "real");
        QCOMPARE(query.money("value").cents(), Money::fromDouble(query.real("value")).cents());
        QVERIFY(!query.next());
        // Off the row every reader answers as for NULL.
        QVERIFY(!query.value("value").isValid());
        QCOMPARE(query.integer("value"), 0);
    }

    // One statement, prepared once, stores each bound value as Qt's driver stores it: the
    // storage class and the stored value are read back in SQL and compared with a row written
    // through Qt's driver.
    void boundValuesStoreAsQtsDriverStoresThem() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY, x)")));
        const QDateTime stamp(QDate(2026, 2, 3), QTime(4, 5, 6, 7));
        const struct {
            const char *name;
            QVariant value;
            QString stored;
        } cases[] = {
            {"text", QVariant(u"Bed 12"_s), u"text 'Bed 12'"_s},
            {"empty text", QVariant(u""_s), u"text ''"_s},
            {"null text", QVariant(QString()), u"null NULL"_s},
            {"int", QVariant(42), u"integer 42"_s},
            {"bool", QVariant(true), u"integer 1"_s},
            {"double", QVariant(2.5), u"real 2.5"_s},
            {"qint64", QVariant(qint64(1) << 40), u"integer 1099511627776"_s},
            {"unsigned", QVariant(uint(7)), u"integer 7"_s},
            {"unsigned 64 bits", QVariant(quint64(1) << 40), u"text '1099511627776'"_s},
            {"bytes", QVariant(QByteArray("ab\0c", 4)), u"blob X'61620063'"_s},
            {"empty bytes", QVariant(QByteArray("")), u"blob X''"_s},
            {"null bytes", QVariant(QByteArray()), u"null NULL"_s},
            {"no value", QVariant(), u"null NULL"_s},
            {"typed null", QVariant(QMetaType::fromType<int>()), u"null NULL"_s},
            {"date", QVariant(QDate(2026, 2, 3)), u"text '2026-02-03'"_s},
            {"null date", QVariant(QDate()), u"null NULL"_s},
            {"date and time", QVariant(stamp), u"text '2026-02-03T04:05:06.007'"_s},
            {"time", QVariant(QTime(4, 5, 6, 7)), u"text '04:05:06.007'"_s},
        };
        SqlQuery insert(db, QStringLiteral("INSERT INTO v (x) VALUES (?)"));
        for (const auto &entry : cases) {
            QVERIFY2(insert.add(entry.value).exec(), entry.name);
            const qlonglong ours = insert.lastInsertId().toLongLong();
            QSqlQuery qt(db);
            QVERIFY(qt.prepare(QStringLiteral("INSERT INTO v (x) VALUES (?)")));
            qt.addBindValue(entry.value);
            QVERIFY2(qt.exec(), entry.name);
            const qlonglong theirs = qt.lastInsertId().toLongLong();
            const auto stored = [&db](qlonglong id) {
                return scalar(
                           db,
                           QStringLiteral("SELECT typeof(x) || ' ' || quote(x) FROM v WHERE id = %1").arg(id))
                    .toString();
            };
            QCOMPARE(stored(ours), entry.stored);
            QCOMPARE(stored(theirs), entry.stored);
        }
    }

    // A statement run again and again stores each run's own texts, whatever was bound before
    // (longer, shorter, empty, beyond ASCII), as the UTF-8 QString makes of them, a lone
    // surrogate included. A statement kept after its query ends holds none of that query's
    // texts: the next query on it reads a name it leaves unbound as NULL.
    void textsStoreRunAfterRun() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, u"CREATE TABLE t (id INTEGER PRIMARY KEY, a, b)"_s));
        const QStringList texts = {u"Wanjiku Nyambura Achieng-Odhiambo"_s,
                                   u"Ann"_s,
                                   u""_s,
                                   u"Ñjoki – Čech 测试 😀"_s,
                                   u"x"_s + QChar(0xD800) + u"y"_s,
                                   u"ADM-2026-00042-B"_s,
                                   QString(5000, u'w')};
        const qsizetype count = texts.size();
        SqlQuery insert(db, u"INSERT INTO t (a, b) VALUES (?, ?)"_s);
        for (qsizetype run = 0; run < count; ++run)
            QVERIFY(insert.add(texts.at(run)).add(texts.at((run + 3) % count)).exec());
        const QStringList stored =
            queryRows(db, u"SELECT typeof(a), hex(a), typeof(b), hex(b) FROM t ORDER BY id"_s);
        QCOMPARE(stored.size(), count);
        for (qsizetype run = 0; run < count; ++run) {
            const auto hex = [](const QString &text) {
                return QString::fromLatin1(text.toUtf8().toHex().toUpper());
            };
            QCOMPARE(stored.at(run),
                     u"text|%1|text|%2"_s.arg(hex(texts.at(run)), hex(texts.at((run + 3) % count))));
        }

        const QString pair = u"SELECT :a AS a, :b AS b"_s;
        {
            SqlQuery first(db, pair);
            QVERIFY(first.bind(u":a"_s, u"gone"_s).bind(u":b"_s, QString(300, u'g')).exec() && first.next());
        }
        SqlQuery second(db, pair);
        QVERIFY(second.bind(u":a"_s, u"kept"_s).exec() && second.next());
        QCOMPARE(second.text("a"), u"kept"_s);
        QVERIFY(!second.value("b").isValid());
    }

    // Failures carry the type and SQLite result code Qt's driver gives (the extended code where
    // SQLite has one), so the fault and clash tests read them alike; their text is the sentence
    // the code chooses (a table away, a unique number taken, another program's lock), and the
    // engine's own words, as Qt's driver puts them, go to the log and to no caller.
    void failuresAreSentencesWithQtsCodes_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("lockedByAnother");
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("databaseText");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<QString>("sentence");

        const QString insert = u"INSERT INTO p (name, n) VALUES (?, ?)"_s;
        const QString prepare = u"Unable to execute statement"_s;
        const QString fetch = u"Unable to fetch row"_s;
        const int statementError = int(QSqlError::StatementError);
        const int connectionError = int(QSqlError::ConnectionError);
        const QString other = engineSentence(EngineTrouble::Other);
        const QString clash = engineSentence(EngineTrouble::Clash);
        const QString busy = engineSentence(EngineTrouble::Busy);
        QTest::newRow("syntax error") << u"SELEC 1"_s << QVariantList() << false << prepare << statementError
                                      << u"1"_s << u"near \"SELEC\": syntax error"_s << false << other;
        QTest::newRow("missing table")
            << u"SELECT * FROM nowhere"_s << QVariantList() << false << prepare << statementError << u"1"_s
            << u"no such table: nowhere"_s << false << other;
        QTest::newRow("two statements") << u"SELECT 1; SELECT 2"_s << QVariantList() << false
                                        << u"Unable to execute multiple statements at a time"_s
                                        << statementError << u"21"_s << QString() << false << other;
        QTest::newRow("unique") << insert << QVariantList{u"taken"_s, 1} << false << fetch << connectionError
                                << u"2067"_s << u"UNIQUE constraint failed: p.name"_s << false << clash;
        QTest::newRow("not null") << insert << QVariantList{QVariant(), 1} << false << fetch
                                  << connectionError << u"1299"_s << u"NOT NULL constraint failed: p.name"_s
                                  << false << clash;
        QTest::newRow("check") << insert << QVariantList{u"b"_s, -1} << false << fetch << connectionError
                               << u"275"_s << u"CHECK constraint failed: n >= 0"_s << false << clash;
        QTest::newRow("foreign key") << u"INSERT INTO c (pid) VALUES (?)"_s << QVariantList{99} << false
                                     << fetch << connectionError << u"787"_s
                                     << u"FOREIGN KEY constraint failed"_s << false << clash;
        QTest::newRow("busy") << insert << QVariantList{u"b"_s, 1} << true << fetch << connectionError
                              << u"5"_s << u"database is locked"_s << true << busy;
        QTest::newRow("too few values")
            << insert << QVariantList{u"b"_s} << false << u"Parameter count mismatch"_s << statementError
            << QString() << QString() << false << other;
        QTest::newRow("too many values")
            << insert << QVariantList{u"b"_s, 1, 2} << false << u"Parameter count mismatch"_s
            << statementError << QString() << QString() << false << other;
    }
    void failuresAreSentencesWithQtsCodes() {
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        QFETCH(bool, lockedByAnother);
        QFETCH(QString, databaseText);
        QFETCH(QString, sentence);
        DatabaseManager::setBusyTimeout(50);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        for (
            const QString &table :
            {u"CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, n INTEGER CHECK (n >= 0))"_s,
             u"CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id))"_s,
             u"INSERT INTO p (name, n) VALUES ('taken', 1)"_s})
            QVERIFY(execStatement(db, table));
        OtherConnection other(scratch.path());
        QVERIFY(other.ok());
        if (lockedByAnother) QVERIFY(other.exec(u"BEGIN IMMEDIATE"_s));

        const QSqlError theirs = qtDriverError(db, statement, values);
        QTEST(theirs.driverText(), "driverText");
        if (!databaseText.isEmpty()) QCOMPARE(theirs.databaseText(), databaseText);

        expectFailureLog(theirs.text());
        SqlQuery query(db, statement);
        for (const QVariant &value : values)
            query.add(value);
        QString error;
        QVERIFY(!query.exec(&error));
        QVERIFY(query.failed());
        const QSqlError ours = query.lastError();
        QCOMPARE(error, sentence);
        QCOMPARE(ours.text(), sentence);
        QCOMPARE(query.errorText(), sentence);
        QVERIFY2(!holdsEngineWords(error), qPrintable(describe(ours)));
        QTEST(int(ours.type()), "type");
        QTEST(ours.nativeErrorCode(), "code");
        QCOMPARE(ours.type(), theirs.type());
        QCOMPARE(ours.nativeErrorCode(), theirs.nativeErrorCode());
        QTEST(query.databaseFault(), "fault");
        QCOMPARE(query.clash(), sentence == engineSentence(EngineTrouble::Clash));
        QCOMPARE(query.rowsAffected(), -1);
        QVERIFY(!query.lastInsertId().isValid());

        // The same failure met by a whole read and by a statement run alone.
        expectFailureLog(theirs.text());
        SqlQuery read(db, statement);
        for (const QVariant &value : values)
            read.add(value);
        const Fetched<qsizetype> walked = forEachRow(read, [](const SqlQuery &) {});
        QVERIFY(!walked.ok());
        QCOMPARE(walked.why(), sentence);
        if (values.isEmpty()) {
            expectFailureLog(theirs.text());
            QString alone;
            QVERIFY(!execStatement(db, statement, &alone));
            QCOMPARE(alone, sentence);
        }
        if (lockedByAnother) QVERIFY(other.exec(u"ROLLBACK"_s));
    }

    // A read that fails after its first rows (interrupted here, as a damaged page or a failing
    // disk would stop it) is a failure with SQLite's reason, not a shorter list.
    void aReadFailingHalfwayIsAFailure() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, u"CREATE TABLE t (v INTEGER)"_s));
        QVERIFY(execStatement(db, u"INSERT INTO t (v) VALUES (1), (2), (3)"_s));
        SqlQuery read(db, u"SELECT v FROM t ORDER BY v"_s);
        QVERIFY(read.exec() && read.next());
        QCOMPARE(read.integer("v"), 1);
        sqlite3_interrupt(sqliteConnection(db));
        expectFailureLog(u"interrupted Unable to fetch row"_s);
        QVERIFY(!read.next());
        QVERIFY(read.failed());
        QCOMPARE(read.lastError().text(), engineSentence(EngineTrouble::Other));
        QCOMPARE(read.lastError().nativeErrorCode(), QString::number(SQLITE_INTERRUPT));
        QVERIFY(read.exec() && read.next());
        QVERIFY(!read.failed());
    }

    // Every list reader built on the helper, whatever the store: a step that fails after some
    // rows (here the third row's value overflows) gives no rows and a failure its caller sees,
    // never the rows before it, which would pass for a shorter register.
    void listReadersNeverReturnAShorterList() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, u"CREATE TABLE t (v INTEGER)"_s));
        QVERIFY(execStatement(db, u"INSERT INTO t (v) VALUES (1), (2), (-9223372036854775807 - 1), (4)"_s));
        const QString overflowing = u"SELECT abs(v) AS v FROM t ORDER BY rowid"_s;
        const auto readV = [](const SqlQuery &row) { return row.int64("v"); };

        SqlQuery list(db, overflowing);
        expectFailureLog(u"integer overflow"_s);
        const auto listed = fetchRows(list, readV);
        QVERIFY(!listed.ok());
        QVERIFY(list.failed());
        QCOMPARE(listed.why(), engineSentence(EngineTrouble::Other));

        SqlQuery each(db, overflowing);
        int handed = 0;
        expectFailureLog(u"integer overflow"_s);
        const Fetched<qsizetype> walked = forEachRow(each, [&](const SqlQuery &) { ++handed; });
        QVERIFY(!walked.ok());
        QCOMPARE(walked.why(), engineSentence(EngineTrouble::Other));
        QCOMPARE(handed, 2);

        expectFailureLog(u"integer overflow"_s);
        const Fetched<RecordPage<qint64>> page =
            fetchRecordPage(db, u"SELECT COUNT(*) AS total FROM t"_s, overflowing + u" LIMIT ? OFFSET ?"_s,
                            {}, {0, 10}, readV);
        QVERIFY(!page.ok());
        QCOMPARE(page.why(), engineSentence(EngineTrouble::Other));

        // Read whole, the same helpers give every row.
        SqlQuery whole(db, u"SELECT v FROM t WHERE v > 0 ORDER BY rowid"_s);
        const auto wholeList = fetchRows(whole, readV);
        QVERIFY2(wholeList.ok(), qPrintable(wholeList.why()));
        QCOMPARE(wholeList.value(), (QList<qint64>{1, 2, 4}));
    }

    // Amounts added up as cents never stop a statement, whatever a row holds: a figure no
    // operation takes any more (an older file's 1e308) is held at the ceiling, not overflowed.
    void centsTotalsNeverOverflow() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, u"CREATE TABLE t (amount REAL)"_s));
        QVERIFY(
            execStatement(db, u"INSERT INTO t (amount) VALUES (0.1), (0.2), (1e308), (-1e308), (1e308)"_s));
        SqlQuery sum(db, u"SELECT "_s + centsTotalSql(u"amount"_s) + u" AS total_cents FROM t"_s);
        QVERIFY(sum.exec() && sum.next());
        QVERIFY(!sum.failed());
        QCOMPARE(sum.centsTotal("total_cents"), Money::fromCents(1'000'000'000'000'000 + 30));

        SqlQuery none(db, u"SELECT "_s + centsTotalSql(u"amount"_s) + u" AS total_cents FROM t WHERE 0"_s);
        QVERIFY(none.exec() && none.next());
        QCOMPARE(none.centsTotal("total_cents"), Money());
    }

    // Values by position and by name, the row a run inserted and the rows it changed.
    void bindsAndRunCounts() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, u"CREATE TABLE t (id INTEGER PRIMARY KEY, a, b)"_s));

        SqlQuery insert(db, u"INSERT INTO t (a, b) VALUES (?, ?)"_s);
        QVERIFY(!insert.lastInsertId().isValid());
        QCOMPARE(insert.rowsAffected(), -1);
        for (int row = 1; row <= 3; ++row) {
            QVERIFY(insert.add(row).add(row * 10).exec());
            QCOMPARE(insert.lastInsertId(), QVariant(qlonglong(row)));
            QCOMPARE(insert.rowsAffected(), 1);
        }
        // A value not given again keeps the last run's.
        QVERIFY(insert.add(4).exec());
        QCOMPARE(queryRows(db, u"SELECT a, b FROM t WHERE id = 4"_s), QStringList{u"4|30"_s});

        SqlQuery update(db, u"UPDATE t SET b = :b WHERE a >= :low AND a <> :b"_s);
        update.bind(u":b"_s, 7).bind(u":low"_s, 2).bind(u":absent"_s, 1);
        QVERIFY(update.exec());
        QCOMPARE(update.rowsAffected(), 3);
        QCOMPARE(queryRows(db, u"SELECT group_concat(b) FROM (SELECT b FROM t ORDER BY id)"_s),
                 QStringList{u"10,7,7,7"_s});

        // A name left unbound reads as NULL; a named statement also takes values in order.
        SqlQuery named(db, u"SELECT :x AS x, :y AS y"_s);
        QVERIFY(named.bind(u":y"_s, u"given"_s).exec() && named.next());
        QVERIFY(!named.value("x").isValid());
        QCOMPARE(named.text("y"), u"given"_s);
        QVERIFY(named.add(1).add(2).exec() && named.next());
        QCOMPARE(named.integer("x") * 10 + named.integer("y"), 12);
    }

    // A write through the helper inside a transaction opened by either way is the
    // transaction's: its own reads see it, another connection does not, and a rollback takes
    // it away.
    void statementsRunInsideTheConnectionsTransaction() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, u"CREATE TABLE t (v INTEGER)"_s));
        const std::function<bool()> opens[] = {[&db] { return db.transaction(); },
                                               [&db] { return execStatement(db, u"BEGIN IMMEDIATE"_s); }};
        for (const auto &open : opens) {
            QVERIFY(open());
            SqlQuery insert(db, u"INSERT INTO t (v) VALUES (?)"_s);
            QVERIFY(insert.add(5).exec());
            SqlQuery read(db, u"SELECT COUNT(*) AS n FROM t"_s);
            QVERIFY(read.exec() && read.next());
            QCOMPARE(read.integer("n"), 1);
            {
                OtherConnection other(scratch.path());
                QVERIFY(other.ok());
                QCOMPARE(scalar(QSqlDatabase::database(u"other_program"_s), u"SELECT COUNT(*) FROM t"_s),
                         QVariant(qlonglong(0)));
            }
            QVERIFY(db.rollback());
            QVERIFY(read.exec() && read.next());
            QCOMPARE(read.integer("n"), 0);
        }
    }

    // A statement read to its end, or kept for reuse after its query, holds nothing: a table
    // can be dropped on the same connection, which SQLite refuses while any statement is still
    // on a row.
    void statementsLetGoAtTheirEnd() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        for (const QString &table : {u"a"_s, u"b"_s, u"c"_s}) {
            QVERIFY(execStatement(db, u"CREATE TABLE %1 (v)"_s.arg(table)));
            QVERIFY(execStatement(db, u"INSERT INTO %1 VALUES (1), (2)"_s.arg(table)));
        }
        SqlQuery readToEnd(db, u"SELECT v FROM a"_s);
        QVERIFY(readToEnd.exec());
        while (readToEnd.next()) {
        }
        {
            SqlQuery kept(db, u"SELECT v FROM b"_s);
            QVERIFY(kept.exec() && kept.next());
        }
        QVERIFY(execStatement(db, u"DROP TABLE a"_s));

        SqlQuery onRow(db, u"SELECT v FROM b"_s);
        QVERIFY(onRow.exec() && onRow.next());
        expectFailureLog();
        QVERIFY(!execStatement(db, u"DROP TABLE c"_s));
        onRow.finish();
        QVERIFY(execStatement(db, u"DROP TABLE c"_s));
    }

    // Closing the database finalises the statements kept for reuse and those of queries still
    // alive, so the file closes cleanly (its write-ahead log folded and removed); the queries
    // left over then fail instead of touching the closed connection. Statements run from the
    // shelf still count as statements.
    void closingLetsGoOfEveryStatement() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, u"CREATE TABLE t (v INTEGER)"_s));
        {
            const SqliteStatementCounter counter(db);
            for (int v = 0; v < 3; ++v) {
                SqlQuery insert(db, u"INSERT INTO t (v) VALUES (?)"_s);
                QVERIFY(insert.add(v).exec());
            }
            QCOMPARE(counter.statements(), 3);
        }
        auto alive = std::make_unique<SqlQuery>(db, u"SELECT v FROM t"_s);
        QVERIFY(alive->exec() && alive->next());
        QVERIFY(QFile::exists(scratch.path() + u"-wal"_s));

        db = QSqlDatabase();
        DatabaseManager::instance()->closeDatabase();
        QVERIFY(!QFile::exists(scratch.path() + u"-wal"_s));
        QVERIFY(!alive->next());
        expectFailureLog(u"database not open Unable to fetch row"_s);
        QVERIFY(!alive->exec());
        QCOMPARE(alive->lastError().text(), engineSentence(EngineTrouble::Other));
        alive.reset();

        QVERIFY(DatabaseManager::instance()->openDatabase(scratch.path()));
        SqlQuery again(DatabaseManager::instance()->database(), u"SELECT COUNT(*) AS n FROM t"_s);
        QVERIFY(again.exec() && again.next());
        QCOMPARE(again.integer("n"), 3);
    }

    // A bulk writer has the log folded every 10,000 pages; one whose commits write the same pages
    // over again (term billing) not before the log holds as many pages as the file, so a larger
    // school does not fold them twice. The usual fold is back when either ends.
    // One classification of SQLite's result codes: whether a failure is the database's own fault
    // (a bulk writer stops there) is what its kind says, for every code, permission refused
    // (SQLITE_PERM) included, which the two used to classify differently.
    void oneClassificationOfResultCodes() {
        for (int primary = 1; primary <= 28; ++primary)
            for (const int extended : {primary, primary | (1 << 8), primary | (7 << 8)}) {
                const QSqlError error(QString(), QStringLiteral("words"), QSqlError::ConnectionError,
                                      QString::number(extended));
                QCOMPARE(isDatabaseFault(error), isDatabaseFault(engineTrouble(error)));
            }
        const QSqlError permission(QString(), QStringLiteral("access permission denied"),
                                   QSqlError::ConnectionError, QString::number(SQLITE_PERM));
        QCOMPARE(engineTrouble(permission), EngineTrouble::Disk);
        QVERIFY(isDatabaseFault(permission));
    }

    // Which trouble a failure was travels with it from the statement that failed, never read back
    // out of its words: a writer that hands the statement's sentence on (as it is, or within
    // words of its own) is known by it, busy as busy; a refusal in the writer's own words, or a
    // note quoting an engine's sentence while no statement failed, is no trouble of the database.
    void theKindTravelsWithTheFailure() {
        using Kind = std::optional<EngineTrouble>;
        DatabaseManager::setBusyTimeout(50);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, u"CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT UNIQUE)"_s));
        QVERIFY(execStatement(db, u"INSERT INTO p (name) VALUES ('taken')"_s));
        const QString plain = u"the school's records could not be read or updated"_s;
        const QString busy = u"the database was busy"_s;
        const QString quoted = u"Nurse's note: \"%1\""_s.arg(engineSentence(EngineTrouble::Busy));
        {
            const FailureWatch watch;
            QCOMPARE(watch.failure(quoted).trouble, Kind());
            QCOMPARE(failureReason(watch.failure(quoted)), plain);
        }
        QCOMPARE(failureReason(Fetched<int>::failed(quoted).failure()), plain);
        QCOMPARE(failureReason(Failure{quoted, std::nullopt}), plain);

        OtherConnection other(scratch.path());
        QVERIFY(other.ok());
        QVERIFY(other.exec(u"BEGIN IMMEDIATE"_s));
        {
            const FailureWatch watch;
            expectFailureLog(u"database is locked"_s);
            SqlQuery insert(db, u"INSERT INTO p (name) VALUES ('new')"_s);
            QString error;
            QVERIFY(!insert.exec(&error));
            QCOMPARE(insert.failure().trouble, Kind(EngineTrouble::Busy));
            QCOMPARE(watch.failure(error).trouble, Kind(EngineTrouble::Busy));
            QCOMPARE(watch.failure(u"Row 3: "_s + error).trouble, Kind(EngineTrouble::Busy));
            QCOMPARE(failureReason(watch.failure(error)), busy);
            QCOMPARE(watch.failure(u"The current term could not be read, so nothing was saved."_s).trouble,
                     Kind());
        }
        QVERIFY(other.exec(u"ROLLBACK"_s));

        // A clash carried by a whole read, and on to a reader of another type.
        expectFailureLog(u"UNIQUE constraint failed"_s);
        SqlQuery taken(db, u"INSERT INTO p (name) VALUES ('taken')"_s);
        const Fetched<qsizetype> walked = forEachRow(taken, [](const SqlQuery &) {});
        QVERIFY(!walked.ok());
        QCOMPARE(walked.trouble(), Kind(EngineTrouble::Clash));
        QCOMPARE(failedAs<int>(walked).trouble(), Kind(EngineTrouble::Clash));
        QCOMPARE(failedAs<int>(walked).why(), engineSentence(EngineTrouble::Clash));
    }

    // The desk's refusal is a kind of its own: no database fault, no clash, its reason its
    // sentence, and never mistaken for an engine's failure.
    void theDesksRefusalIsItsOwnKind() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QString why = QStringLiteral("Your user account was disabled at another desk.");
        const QSqlError refusal = deskRefusalError(why);
        QCOMPARE(engineTrouble(refusal), EngineTrouble::SignedOut);
        QVERIFY(!isDatabaseFault(refusal));
        QVERIFY(!isConstraintClash(refusal));
        QCOMPARE(engineSentence(refusal), why);

        setDeskAdmission(scratch.db(), [why] { return why; });
        expectFailureLog();
        SqlQuery read(scratch.db(), QStringLiteral("SELECT COUNT(*) AS n FROM students"));
        QString error;
        QVERIFY(!read.exec(&error));
        QCOMPARE(error, why);
        QCOMPARE(read.trouble(), EngineTrouble::SignedOut);
        QVERIFY(read.signedOut());
        QVERIFY(!read.databaseFault());
        QVERIFY(!read.clash());
        QCOMPARE(deskRefusalOn(scratch.db()), why);
        // A transaction is asked once it holds the write lock, and does not open: its refusal is
        // the desk's, of the same kind, and nothing of it is left open.
        {
            const FailureWatch watch;
            TransactionGuard transaction(scratch.db());
            QVERIFY(!transaction.isOpen());
            QCOMPARE(transaction.openError(), why);
            QVERIFY(!transaction.databaseFault());
            QVERIFY(watch.failure(transaction.openError()).is(EngineTrouble::SignedOut));
        }
        QVERIFY(!TransactionGuard::inTransaction(scratch.db()));
        // A write outside any transaction is refused before it runs.
        {
            expectFailureLog();
            SqlQuery write(scratch.db(), QStringLiteral("DELETE FROM students"));
            QVERIFY(!write.exec());
            QVERIFY(write.signedOut());
        }
        setDeskAdmission(scratch.db(), {});
        QCOMPARE(deskRefusalOn(scratch.db()), QString());
        QVERIFY(read.exec());
    }

    void bulkCommitsPutFoldsOff() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QSqlDatabase db = scratch.db();
        const auto foldAt = [&] { return scalar(db, u"PRAGMA wal_autocheckpoint"_s).toInt(); };
        const int usual = foldAt();
        QVERIFY(usual < 10000);
        {
            const SqliteBulkCommits bulk(db, BulkFolds::AtTheFilesSize);
            QCOMPARE(foldAt(), 10000);
        }
        QVERIFY(exec(db, u"CREATE TABLE filler (b BLOB)"_s));
        QVERIFY(exec(db, u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                         "INSERT INTO filler SELECT zeroblob(3000) FROM n"_s));
        const int pages = scalar(db, u"PRAGMA page_count"_s).toInt();
        QVERIFY(pages > 12000);
        {
            const SqliteBulkCommits bulk(db);
            QCOMPARE(foldAt(), 10000);
        }
        QCOMPARE(foldAt(), usual);
        {
            const SqliteBulkCommits bulk(db, BulkFolds::AtTheFilesSize);
            QCOMPARE(foldAt(), pages);
        }
        QCOMPARE(foldAt(), usual);
    }
};

QTEST_GUILESS_MAIN(SqlQueryTest)
#include "tst_sql_query.moc"
