// The data layer's own machinery: the query helper, the transaction guard, the acting user,
// worker-thread connections, and what a busy or unusable file does to writes and opens.

#include "AcademicFixture.h"
#include "core/accounts/ActingUser.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/welfare/WelfareRecords.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/OtherConnection.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

int count(const QString &sql) {
    return scalar(DatabaseManager::instance()->database(), sql).toInt();
}

} // namespace

class DataLayerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }
    void cleanup() {
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        DatabaseManager::setBusyTimeout(5000);
    }

    // Columns are read by their names (aliases included) whatever their order; a failed
    // read is told apart from an empty one and leaves its statement in the log; rows are read
    // inside the open transaction.
    void queryHelperReadsByNameAndReportsFailures() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();

        SqlQuery row(db, QStringLiteral("SELECT 'b' AS second, 7 AS first, NULL AS absent, 12.345 AS amount, "
                                        "'' AS blank, 'Wanjirũ' AS name, x'00ff' AS bytes"));
        QVERIFY(row.exec());
        QVERIFY(row.next());
        QCOMPARE(row.integer("first"), 7);
        QCOMPARE(row.text("second"), QStringLiteral("b"));
        QVERIFY(!row.text("absent").isNull());
        QVERIFY(row.value("absent").isNull());
        QVERIFY(!row.text("blank").isNull());
        QCOMPARE(row.text("name"), QStringLiteral("Wanjirũ"));
        QCOMPARE(row.text("first"), QStringLiteral("7"));
        QCOMPARE(row.value("bytes").toByteArray(), QByteArray("\x00\xff", 2));
        QCOMPARE(row.money("amount").cents(), qint64(1235));
        QVERIFY(!row.next());

        SqlQuery empty(db, QStringLiteral("SELECT id FROM students"));
        QVERIFY(empty.exec());
        QVERIFY(!empty.failed());
        QVERIFY(!empty.next());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "Statement failed.*no such table.*missing_table")));
        SqlQuery broken(db, QStringLiteral("SELECT id FROM missing_table"));
        QString error;
        QVERIFY(!broken.exec(&error));
        QVERIFY(broken.failed());
        QVERIFY(error.contains(sentenceForEngineWords(u"no such table"_s)));

        // A statement prepared once runs for every row of a loop with fresh values.
        QVERIFY(execStatement(db, QStringLiteral("CREATE TABLE t (v INTEGER, w TEXT)")));
        SqlQuery insert(db, QStringLiteral("INSERT INTO t (v, w) VALUES (?, ?)"));
        for (int v = 1; v <= 3; ++v)
            QVERIFY(insert.add(v).add(QStringLiteral("w%1").arg(v)).exec());
        QCOMPARE(count(QStringLiteral("SELECT SUM(v) FROM t")), 6);
        // Run again without new values, it writes the last ones again.
        QVERIFY(insert.exec());
        QCOMPARE(count(QStringLiteral("SELECT SUM(v) FROM t WHERE w = 'w3'")), 6);

        // Values by name, one name used twice, read back within a transaction not yet committed.
        TransactionGuard guard(db);
        QVERIFY(execStatement(db, QStringLiteral("DELETE FROM t WHERE rowid = (SELECT MAX(rowid) FROM t)")));
        QVERIFY(execStatement(db, QStringLiteral("INSERT INTO t (v, w) VALUES (4, 'w4')")));
        SqlQuery named(db, QStringLiteral("SELECT v, w FROM t WHERE v >= :low OR w = :low ORDER BY v"));
        named.bind(QStringLiteral(":low"), 3);
        QVERIFY(named.exec());
        QStringList read;
        while (named.next())
            read << QString::number(named.integer("v")) + named.text("w");
        QCOMPARE(read, QStringList({QStringLiteral("3w3"), QStringLiteral("4w4")}));
        QVERIFY(guard.commit());
    }

    // Guards nest: an inner failure undoes only the inner work, an outer one undoes both,
    // and a guard left without a commit undoes its own.
    void transactionsNestAsSavepoints() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, QStringLiteral("CREATE TABLE t (v INTEGER)")));
        const auto insert = [&db](int v) {
            return execStatement(db, QStringLiteral("INSERT INTO t (v) VALUES (%1)").arg(v));
        };
        {
            TransactionGuard outer(db);
            QVERIFY(outer.isOpen() && !outer.isNested());
            QVERIFY(TransactionGuard::inTransaction(db));
            QVERIFY(insert(1));
            {
                TransactionGuard inner(db);
                QVERIFY(inner.isOpen() && inner.isNested());
                QVERIFY(insert(2));
            } // rolled back
            {
                TransactionGuard inner(db);
                QVERIFY(insert(3));
                QVERIFY(inner.commit());
            }
            QVERIFY(outer.commit());
        }
        QVERIFY(!TransactionGuard::inTransaction(db));
        QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(v) FROM t")).toString(),
                 QStringLiteral("1,3"));
        {
            TransactionGuard outer(db);
            QVERIFY(insert(4));
            TransactionGuard inner(db);
            QVERIFY(insert(5));
            QVERIFY(inner.commit());
        } // the outer guard was never committed
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM t")), 2);
    }

    // While another program holds the write lock, a save fails with the driver's reason and
    // leaves neither the learner nor an audit entry; the audit writer reports its own failure
    // instead of dropping the entry silently. Once the lock is gone both work.
    void busyFileFailsWritesInsteadOfDroppingThem() {
        DatabaseManager::setBusyTimeout(100);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int entriesBefore = count(QStringLiteral("SELECT COUNT(*) FROM audit_logs"));

        OtherConnection other(scratch.path());
        QVERIFY(other.ok());
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));

        StudentRecord learner;
        learner.admission_no = QStringLiteral("ADM-900");
        learner.full_name = QStringLiteral("Locked Out");
        QString error;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("locked")));
        QVERIFY(!dbm->saveStudent(learner, &error));
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Busy)), qPrintable(error));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("locked")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Audit entry NOTE not written")));
        QVERIFY(!dbm->logAudit(QStringLiteral("NOTE"), QStringLiteral("while locked")));

        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM students")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM audit_logs")), entriesBefore);
        QVERIFY(dbm->saveStudent(learner, &error));
        QVERIFY(dbm->logAudit(QStringLiteral("NOTE"), QStringLiteral("after")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM audit_logs")), entriesBefore + 2);
        QVERIFY(auditChainIntact());
    }

    // A change whose audit entry cannot be written is not kept either.
    void changeAndAuditEntryShareOneTransaction() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(exec(scratch.db(), QStringLiteral("CREATE TRIGGER no_audit BEFORE INSERT ON audit_logs "
                                                  "BEGIN SELECT RAISE(ABORT, 'audit refused'); END")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("audit refused")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("could not be read or updated")));
        StudentRecord learner;
        learner.admission_no = QStringLiteral("ADM-901");
        learner.full_name = QStringLiteral("Never Traced");
        QString error;
        QVERIFY(!DatabaseManager::instance()->saveStudent(learner, &error));
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM students")), 0);
    }

    // The acting user signs entries while the scope lives, scopes nest, and the desktop's
    // signed-in user is never touched.
    void actingUserScopeSignsWithoutSwappingTheDesk() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        dbm->setCurrentUser(userWith(QStringLiteral("Principal"), QStringLiteral("desk")));
        {
            ActingUserScope portal(userWith(QStringLiteral("Teacher"), QStringLiteral("phone")));
            QVERIFY(dbm->logAudit(QStringLiteral("A"), QString()));
            {
                ActingUserScope inner(userWith(QStringLiteral("Bursar"), QStringLiteral("inner")));
                QVERIFY(dbm->logAudit(QStringLiteral("B"), QString()));
            }
            QVERIFY(dbm->logAudit(QStringLiteral("C"), QString()));
            QCOMPARE(dbm->currentUser().username, QStringLiteral("desk"));
        }
        QVERIFY(dbm->logAudit(QStringLiteral("D"), QString()));
        QCOMPARE(
            scalar(scratch.db(), QStringLiteral("SELECT group_concat(actor, ',') FROM (SELECT actor FROM "
                                                "audit_logs WHERE action IN ('A','B','C','D') ORDER BY id)"))
                .toString(),
            QStringLiteral("phone,inner,phone,desk"));

        // The enrolment rule asks the acting user, not whoever sits at the desk.
        ActingUserScope teacher(userWith(QStringLiteral("Teacher"), QStringLiteral("tr")));
        StudentRecord learner;
        learner.admission_no = QStringLiteral("ADM-902");
        learner.full_name = QStringLiteral("Not Enrolled");
        QString error;
        QVERIFY(!dbm->saveStudent(learner, &error));
        QVERIFY(error.contains(QStringLiteral("'Teacher' does not have authorization")));
        QVERIFY(!dbm->deleteStudent(1, &error));
        QCOMPARE(dbm->importStudentsCsv(QStringLiteral("ADM-1,Someone\n")).imported, 0);
    }

    // Who writes is asked at the commit: nobody signed in writes no money, mark or account, at
    // the desk or carried to a worker; and a session carried to a worker (a long part, a phone's
    // request) writes none once its account was changed at another desk, even changed back,
    // whatever role it remembers.
    void writersAskTheSessionAtTheirCommit_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("session");
        for (const char *writer :
             {"fee payment", "pocket-money deposit", "mark", "account's role", "account switched off"})
            for (const char *session :
                 {"head as she signed in", "nobody at the desk", "nobody, carried to a worker",
                  "head made Teacher elsewhere", "head switched off and on elsewhere"}) {
                QTest::addRow("%s, %s", writer, session) << writer << session;
            }
    }

    void writersAskTheSessionAtTheirCommit() {
        QFETCH(QString, writer);
        QFETCH(QString, session);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        signInHead();
        QVERIFY(holdSchoolSubjects(scratch.db(), {QStringLiteral("Mathematics")}));
        const int learner = addLearner(QStringLiteral("ADM-1"), QStringLiteral("Amina Njeri"));
        QVERIFY(learner > 0);
        UserRecord teacher;
        teacher.username = QStringLiteral("tom");
        teacher.role = QStringLiteral("Teacher");
        QVERIFY(onTheAccounts(teacher).id > 0);
        const auto written = [&] {
            QStringList rows;
            for (const char *table : {"fee_transactions", "pocket_money_ledger", "assessments", "audit_logs"})
                rows << tableRows(scratch.db(), QLatin1String(table));
            rows << queryRows(scratch.db(), QStringLiteral("SELECT username, role, active FROM users "
                                                           "WHERE username = 'tom'"));
            return rows;
        };

        const auto write = [&](QString *error) {
            if (writer == QLatin1String("fee payment")) {
                FeeTransactionRecord record;
                record.student_id = learner;
                record.tx_type = QStringLiteral("PAYMENT");
                record.amount = Money::fromCents(150000);
                record.term = QStringLiteral("Term 1");
                record.academic_year = QStringLiteral("2026");
                return dbm->recordFeeTransaction(record, error);
            }
            if (writer == QLatin1String("pocket-money deposit")) {
                PocketMoneyTxRecord deposit;
                deposit.student_id = learner;
                deposit.tx_type = QStringLiteral("DEPOSIT");
                deposit.amount = Money::fromCents(50000);
                return dbm->recordPocketMoney(deposit, nullptr, error);
            }
            if (writer == QLatin1String("mark"))
                return dbm->saveAssessment(assessmentMark(learner, QStringLiteral("Mathematics"), 70,
                                                          QStringLiteral("Term 1"), QStringLiteral("CAT 1"),
                                                          QStringLiteral("2026")),
                                           error);
            if (writer == QLatin1String("account's role"))
                return dbm->setUserRole(QStringLiteral("tom"), QStringLiteral("Bursar"), error);
            return dbm->setUserActive(QStringLiteral("tom"), false, error);
        };

        if (session.startsWith(QLatin1String("nobody"))) dbm->setCurrentUser(UserRecord());
        const QStringList before = written();
        // Taken where the operation starts, on the desk's thread, as a long part or a route takes it.
        const ActingSession carried = dbm->actingSession();
        if (session.endsWith(QLatin1String("elsewhere"))) {
            OtherConnection otherDesk(scratch.path());
            QVERIFY(otherDesk.ok());
            if (session == QLatin1String("head made Teacher elsewhere")) {
                QVERIFY(otherDesk.exec(
                    QStringLiteral("UPDATE users SET role = 'Teacher' WHERE username = 'head'")));
            } else {
                QVERIFY(
                    otherDesk.exec(QStringLiteral("UPDATE users SET active = 0 WHERE username = 'head'")));
                QVERIFY(
                    otherDesk.exec(QStringLiteral("UPDATE users SET active = 1 WHERE username = 'head'")));
            }
        }
        QString error;
        bool done = false;
        if (session == QLatin1String("nobody at the desk")) {
            done = write(&error);
        } else {
            std::unique_ptr<QThread> worker(QThread::create([&] {
                const ActingUserScope acting(carried);
                done = write(&error);
            }));
            worker->start();
            worker->wait();
        }
        dbm->setCurrentUser(UserRecord());
        if (session == QLatin1String("head as she signed in")) {
            QVERIFY2(done, qPrintable(error));
            QVERIFY(written() != before);
            return;
        }
        QVERIFY2(!done, "written for a session that no longer stands");
        QVERIFY(!error.isEmpty());
        QCOMPARE(written(), before);
    }

    // A worker thread writes through its own connection while the window's thread reads the
    // register; both see one file.
    void workerThreadWritesWhileTheWindowReads() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const QString mainConnection = dbm->database().connectionName();
        constexpr int kLearners = 60;

        QString workerConnection;
        int workerSaved = 0;
        QThread *worker = QThread::create([&] {
            workerConnection = dbm->database().connectionName();
            for (int i = 0; i < kLearners; ++i) {
                StudentRecord learner;
                learner.admission_no = QStringLiteral("ADM-W%1").arg(i, 3, 10, QLatin1Char('0'));
                learner.full_name = QStringLiteral("Worker Learner %1").arg(i);
                if (dbm->saveStudent(learner)) ++workerSaved;
            }
        });
        worker->start();
        int reads = 0;
        while (!worker->isFinished()) {
            dbm->fetchStudents(QString(), QString(), QString()).value();
            ++reads;
            QThread::msleep(1);
        }
        worker->wait();
        delete worker;

        QVERIFY(reads > 0);
        QCOMPARE(workerSaved, kLearners);
        QVERIFY(!workerConnection.isEmpty());
        QVERIFY(workerConnection != mainConnection);
        QCOMPARE(dbm->fetchStudents(QString(), QString(), QString()).value().size(), kLearners);
        QVERIFY(auditChainIntact());
        // The worker's connection went with its thread.
        QVERIFY(!QSqlDatabase::contains(workerConnection));
    }

    // A migration that fails for any reason but its column being there stops the open with
    // the step and the reason; the file is left to be mended, not half-migrated.
    void failingMigrationFailsTheOpen_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        // The reason is the sentence for the trouble; the engine's own words are in the log.
        const QString busy = engineSentence(EngineTrouble::Busy);
        const QString other = engineSentence(EngineTrouble::Other);
        QTest::newRow("locked by another program") << u"lock"_s << busy;
        QTest::newRow("view in place of a table") << u"view"_s << other;
        // Nothing to migrate but learners without a curriculum id: the back-fill cannot write.
        QTest::newRow("back-fill while locked") << u"backfill"_s << u"curriculum ids: "_s + busy;
        // The statement the file refused, whole, and the reason, whole.
        QTest::newRow("index on a column the file lacks")
            << u"column"_s
            << u"CREATE INDEX IF NOT EXISTS idx_students_grade ON students (grade_level, status): "_s + other;
    }

    void failingMigrationFailsTheOpen() {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        DatabaseManager::setBusyTimeout(100);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->openDatabase(path));
        dbm->closeDatabase();
        {
            OtherConnection older(path);
            QVERIFY(older.ok());
            if (setup == QLatin1String("view")) {
                // An older file where the subjects are a view without the curriculum column.
                QVERIFY(older.exec(QStringLiteral("DROP TABLE school_subjects")));
                QVERIFY(older.exec(QStringLiteral("CREATE VIEW school_subjects AS SELECT 1 AS id")));
            } else if (setup == QLatin1String("backfill")) {
                QVERIFY(older.exec(QStringLiteral(
                    "INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, "
                    "stream, "
                    "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, created_at, "
                    "curriculum, curriculum_id) VALUES ('A1', 'Old Learner', '', '', '', 'Form 2', '', '', "
                    "'', "
                    "'', '', '', 'then', '8-4-4', '')")));
            } else if (setup == QLatin1String("column")) {
                QVERIFY(older.exec(QStringLiteral("DROP INDEX idx_students_grade")));
                QVERIFY(older.exec(QStringLiteral("ALTER TABLE students DROP COLUMN grade_level")));
            } else {
                QVERIFY(older.exec(QStringLiteral("DROP INDEX idx_assessments_term_marks")));
                QVERIFY(older.exec(QStringLiteral("ALTER TABLE assessments DROP COLUMN points_real")));
            }
        }
        OtherConnection other(path);
        if (setup == QLatin1String("lock")) QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        if (setup == QLatin1String("backfill")) QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(!dbm->openDatabase(path));
        QVERIFY2(dbm->openError().contains(reason, Qt::CaseInsensitive), qPrintable(dbm->openError()));
        QVERIFY(!dbm->isOpen());
        if (setup == QLatin1String("backfill")) {
            QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
            QVERIFY(dbm->openDatabase(path));
            QCOMPARE(scalar(dbm->database(), QStringLiteral("SELECT curriculum_id FROM students")).toString(),
                     QStringLiteral("kenyan_844"));
            dbm->closeDatabase();
        }
        if (setup == QLatin1String("lock")) {
            QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
            QVERIFY(dbm->openDatabase(path));
            QCOMPARE(scalar(dbm->database(),
                            QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('assessments') "
                                           "WHERE name = 'points_real'"))
                         .toInt(),
                     1);
            dbm->closeDatabase();
        }
    }
};

QTEST_GUILESS_MAIN(DataLayerTest)
#include "tst_data_layer.moc"
