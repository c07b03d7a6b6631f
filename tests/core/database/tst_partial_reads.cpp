// Readers that act on every row of a list: a read that fails after some rows (a damaged page,
// an I/O error) is a failure told as one, never the rows before it taken for the whole list.

#include "AcademicFixture.h"
#include "core/backup/PeriodClose.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/EngineWords.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "support/UnreadableColumn.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

DatabaseManager *dbm() {
    return DatabaseManager::instance();
}

// What the caller is told, or shown, after the operation.
using Operation = std::function<QString()>;
// Puts the school's rows in place; false when it could not.
using Seed = std::function<bool(const QSqlDatabase &)>;

bool addAccount(const QSqlDatabase &db, const QString &username, const QString &role) {
    return exec(db,
                u"INSERT INTO users (username, full_name, role, password_salt, password_hash, active, "
                "failed_attempts, locked_until, created_at) VALUES ('%1', '%1', '%2', 'pbkdf2_v1', '', 1, "
                "0, '', '2026-01-01T08:00:00')"_s.arg(username, role));
}

bool addLearners(int count) {
    for (int i = 1; i <= count; ++i)
        if (addLearner(u"ADM-%1"_s.arg(i, 4, 10, QChar(u'0')), u"Learner %1"_s.arg(i), u"Grade 5"_s) <= 0)
            return false;
    return true;
}

bool addEntries(const QSqlDatabase &db, int count) {
    for (int i = 1; i <= count; ++i)
        if (!exec(db, u"INSERT INTO audit_logs (created_at, actor, action, details, prev_hash, entry_hash) "
                      "VALUES ('2026-03-0%1 08:00', 'head', 'NOTE', 'Entry %1', '', '')"_s.arg(i)))
            return false;
    return true;
}

const QStringList kSchoolTables = {u"students"_s, u"users"_s, u"classes_and_streams"_s};

// The school as a failed operation must leave it: its rows, its settings and its activity log.
QString schoolDump(const QSqlDatabase &db) {
    return dumpTables(db, kSchoolTables) +
           queryRows(db, u"SELECT key, value FROM school_settings ORDER BY key"_s).join(u'\n') +
           queryRows(db, u"SELECT action, details FROM audit_logs ORDER BY id"_s).join(u'\n');
}

} // namespace

class PartialReadsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        Clock::pin(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }
    void cleanup() { dbm()->setCurrentUser(UserRecord()); }

    // Each reader meets a column that reads for the first rows and fails after them.
    void readFailingPartWay_data() {
        QTest::addColumn<Seed>("seed");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("when");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("told");

        // Promoting the learners read before the failure would move part of the school on, under
        // a closing told done. Sorted, the learners are all read before the first is handed out;
        // walked in admission order (a file without the index by status), one by one.
        QTest::newRow("closing promotes the learners")
            << Seed([](const QSqlDatabase &db) {
                   return addLearners(5) && exec(db, u"DROP INDEX idx_students_status_gender_boarding"_s);
               })
            << u"students"_s << u"grade_level"_s << u"rowid > 2"_s << Operation([]() -> QString {
                   PeriodCloseOptions options;
                   options.target_year = u"2026"_s;
                   options.target_term = u"Term 2"_s;
                   options.promote_classes = true;
                   PeriodCloseResult result;
                   QString error;
                   if (!dbm()->closeAcademicPeriod(options, &result, &error)) return error;
                   return u"closed, %1 promoted"_s.arg(result.promoted);
               })
            << u"malformed JSON"_s;
        // An admission number missed would let a second learner in under it in another case.
        QTest::newRow("import checks the numbers given")
            << Seed([](const QSqlDatabase &) { return addLearners(3); }) << u"students"_s << u"admission_no"_s
            << u"rowid > 2"_s << Operation([]() -> QString {
                   const CsvImportResult result =
                       dbm()->importStudentsCsv(u"Admission No,Full Name\nadm-0003,Brian Otieno\n"_s);
                   return u"imported %1: %2"_s.arg(result.imported).arg(result.messages.join(u'\n'));
               })
            << u"imported 0: The admission numbers already on the register could not be read ("_s +
                   engineSentence(EngineTrouble::Other);
        // The head left, past the account that could not be read, is never looked at.
        QTest::newRow("switching off a head looks for another") << Seed([](const QSqlDatabase &db) {
            return addAccount(db, u"clerk"_s, u"Bursar"_s) && addAccount(db, u"deputy"_s, u"Principal"_s) &&
                   addAccount(db, u"other"_s, u"Teacher"_s) && addFixtureAccount(db);
        }) << u"users"_s << u"role"_s << u"username = 'other'"_s << Operation([]() -> QString {
            QString error;
            if (!dbm()->setUserActive(u"deputy"_s, false, &error)) return error;
            return u"switched off"_s;
        }) << u"The user accounts could not be read."_s;
        // The newest entries before the failure are not the newest fifteen.
        QTest::newRow("dashboard lists the latest activity")
            << Seed([](const QSqlDatabase &db) { return addEntries(db, 5); }) << u"audit_logs"_s
            << u"details"_s << u"id < (SELECT MAX(id) - 1 FROM audit_logs_unread)"_s
            << Operation([]() -> QString {
                   const DashboardSummary summary = dbm()->fetchDashboardSummary();
                   if (summary.recentActivity.ok())
                       return u"shown: "_s + summary.recentActivity.value().join(u'\n');
                   return summary.recentActivity.why();
               })
            << u"malformed JSON"_s;
    }

    void readFailingPartWay() {
        QFETCH(Seed, seed);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, when);
        QFETCH(Operation, operation);
        QFETCH(QString, told);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        dbm()->setCurrentUser(userWith(u"Principal"_s, u"head"_s, u"Head Teacher"_s));
        QVERIFY(dbm()->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 1"_s));
        QVERIFY(seed(scratch.db()));
        const QString before = schoolDump(scratch.db());

        UnreadableColumn unreadable(scratch.db(), table, column, when);
        QVERIFY(unreadable.ok());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"malformed JSON"_s));
        const QString said = operation();
        QVERIFY(unreadable.putBack());

        // The engine's words went to the log; the caller is told the sentence.
        QVERIFY2(said.contains(told == u"malformed JSON"_s ? engineSentence(EngineTrouble::Other) : told),
                 qPrintable(said));
        QCOMPARE(schoolDump(scratch.db()), before);
    }
};

QTEST_GUILESS_MAIN(PartialReadsTest)
#include "tst_partial_reads.moc"
