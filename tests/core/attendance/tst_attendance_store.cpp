#include "../database/AcademicFixture.h"
#include "core/attendance/AttendanceRecords.h"
#include "core/attendance/AttendanceStore.h"
#include "core/database/DataHelpers.h"
#include "core/database/EngineWords.h"
#include "core/util/Clock.h"
#include "support/QueryPlans.h"

#include <QMutex>
#include <QTest>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Collects the warnings of one logging category while it lives; every other message goes on
// to the handler that was installed before.
class CategoryWarnings {
public:
    explicit CategoryWarnings(const char *category) {
        s_category = category;
        s_seen.clear();
        s_previous = qInstallMessageHandler(&CategoryWarnings::handle);
    }
    ~CategoryWarnings() { qInstallMessageHandler(s_previous); }
    QStringList seen() const { return s_seen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (type == QtWarningMsg && context.category && qstrcmp(context.category, s_category) == 0) {
            s_seen << message;
            return;
        }
        if (s_previous) s_previous(type, context, message);
    }

    static inline const char *s_category = nullptr;
    static inline QStringList s_seen;
    static inline QtMessageHandler s_previous = nullptr;
};

AttendanceRecord mark(int learner, const QString &status) {
    AttendanceRecord r;
    r.student_id = learner;
    r.att_date = u"2026-03-02"_s;
    r.status = status;
    return r;
}

QString storedStatus(const QSqlDatabase &db, int learner) {
    return scalar(db, u"SELECT status FROM attendance WHERE student_id = %1"_s.arg(learner)).toString();
}

// What a reader found, as a count of rows; -1 when it failed.
using AttendanceRead = std::function<qsizetype(const AttendanceStore &, int learner)>;

template <typename T> qsizetype found(const Fetched<T> &read, qsizetype (*count)(const T &)) {
    return read.ok() ? count(read.value()) : -1;
}

} // namespace

Q_DECLARE_METATYPE(AttendanceRead)

class AttendanceStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(7, 45, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }

    void registerWhoseAuditEntryIsRefusedLeavesNothing_data() {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<bool>("markedBefore");
        QTest::newRow("empty register") << QStringList{} << false;
        QTest::newRow("two new marks") << QStringList{u"Absent"_s, u"Late"_s} << false;
        QTest::newRow("changing a stored mark") << QStringList{u"Absent"_s, u"Late"_s} << true;
    }
    void registerWhoseAuditEntryIsRefusedLeavesNothing() {
        QFETCH(QStringList, statuses);
        QFETCH(bool, markedBefore);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const QList<int> learners = {addLearner(u"A"_s, u"A"_s), addLearner(u"B"_s, u"B"_s)};
        if (markedBefore) {
            for (int learner : learners)
                QVERIFY(dbm->saveAttendanceMark(learner, u"2026-03-02"_s, u"Present"_s, QString()));
        }
        const int rowsBefore = countTableRows(scratch.db(), u"attendance"_s).value();
        const int auditBefore = countTableRows(scratch.db(), u"audit_logs"_s).value();
        QVERIFY(exec(scratch.db(),
                     u"CREATE TRIGGER t BEFORE INSERT ON audit_logs BEGIN SELECT RAISE(ABORT,'no'); END;"_s));

        QList<AttendanceRecord> records;
        for (qsizetype i = 0; i < statuses.size(); ++i)
            records << mark(learners.at(i), statuses.at(i));
        QString error;
        QVERIFY(!dbm->saveAttendanceRegister(records, &error));
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));

        QCOMPARE(countTableRows(scratch.db(), u"attendance"_s).value(), rowsBefore);
        QCOMPARE(countTableRows(scratch.db(), u"audit_logs"_s).value(), auditBefore);
        if (markedBefore) {
            for (int learner : learners)
                QCOMPARE(storedStatus(scratch.db(), learner), u"Present"_s);
        }
        // The rolled-back register leaves the connection free for the next change.
        QVERIFY(exec(scratch.db(), u"DROP TRIGGER t"_s));
        QVERIFY(dbm->saveAttendanceRegister({mark(learners.first(), u"Excused"_s)}, &error));
        QCOMPARE(storedStatus(scratch.db(), learners.first()), u"Excused"_s);
    }

    // Both writers refuse a day that has not come and one more than a year back, whoever calls
    // them (the desk's register, a phone, a terminal's punch), and store nothing; the days
    // between are taken.
    void writersRefuseDaysNoRegisterHas_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("today") << u"2026-03-02"_s << QString();
        QTest::newRow("a year ago to the day") << u"2025-03-02"_s << QString();
        QTest::newRow("tomorrow")
            << u"2026-03-03"_s
            << u"Attendance cannot be recorded for 2026-03-03: that day has not come yet "
               "(today is 2026-03-02)."_s;
        QTest::newRow("a day more than a year ago")
            << u"2025-03-01"_s
            << u"Attendance cannot be recorded for 2025-03-01: that day is more than a year ago (today is "
               "2026-03-02)."_s;
        QTest::newRow("1990")
            << u"1990-01-01"_s
            << u"Attendance cannot be recorded for 1990-01-01: that day is more than a year "
               "ago (today is 2026-03-02)."_s;
    }
    void writersRefuseDaysNoRegisterHas() {
        QFETCH(QString, date);
        QFETCH(QString, refusal);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"A"_s, u"A"_s);
        QString error;
        QCOMPARE(dbm->saveAttendanceMark(learner, date, u"Present"_s, QString(), &error), refusal.isEmpty());
        QCOMPARE(error, refusal);
        AttendanceRecord record = mark(learner, u"Late"_s);
        record.att_date = date;
        error.clear();
        QCOMPARE(dbm->saveAttendanceRegister({record}, &error), refusal.isEmpty());
        QCOMPARE(error, refusal);
        QCOMPARE(countTableRows(scratch.db(), u"attendance"_s).value(), refusal.isEmpty() ? 1 : 0);
    }

    // A status in another case or with blanks round it is that status, stored in the register's
    // spelling; any other word, or none, is refused by both writers and nothing is written.
    void writersTakeTheRegistersStatuses_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("stored"); // else the refusal
        QTest::newRow("lower case") << u"present"_s << u"Present"_s;
        QTest::newRow("capitals, blanks") << u" EXCUSED "_s << u"Excused"_s;
        const QString words = u"The attendance status must be Present, Late, Absent or Excused"_s;
        QTest::newRow("another word") << u"Sick"_s << words + u", not \"Sick\"."_s;
        QTest::newRow("none") << QString() << words + u"."_s;
    }
    void writersTakeTheRegistersStatuses() {
        QFETCH(QString, status);
        QFETCH(QString, stored);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"A"_s, u"A"_s);
        const bool taken = !stored.contains(u' ');
        QString error;
        QCOMPARE(dbm->saveAttendanceMark(learner, u"2026-03-02"_s, status, QString(), &error), taken);
        QCOMPARE(error, taken ? QString() : stored);
        AttendanceRecord record = mark(learner, status);
        record.att_date = u"2026-03-01"_s;
        error.clear();
        QCOMPARE(dbm->saveAttendanceRegister({record}, &error), taken);
        QCOMPARE(error, taken ? QString() : stored);
        QCOMPARE(queryRows(scratch.db(), u"SELECT status FROM attendance ORDER BY att_date"_s),
                 taken ? (QStringList{stored, stored}) : QStringList());
    }

    // Whoever calls it, a teacher's register is refused whole when it marks a learner outside
    // the classes they teach; within them it is saved. Other roles mark anyone.
    void teacherMarksOnlyTheirClasses_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("withOutsider");
        QTest::addColumn<QString>("refusal");
        const QString outside =
            u"The attendance of Outsider (G7-1) is not available to you: the learner is not in a class you teach."_s;
        QTest::newRow("teacher, own class") << u"Teacher"_s << u"jachieng"_s << false << QString();
        QTest::newRow("teacher, another class too") << u"Teacher"_s << u"jachieng"_s << true << outside;
        QTest::newRow("teacher bound to nobody")
            << u"Teacher"_s << u"ghost"_s << false
            << u"The attendance of Insider (G5-1) is not available to you: the learner is not in a class you "
               "teach."_s;
        QTest::newRow("deputy principal") << u"Deputy Principal"_s << u"ghost"_s << true << QString();
    }
    void teacherMarksOnlyTheirClasses() {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(bool, withOutsider);
        QFETCH(QString, refusal);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(addStaff(u"TSC-1"_s, u"Janet Achieng"_s, u"jachieng"_s, u"Grade 5 (North)"_s) > 0);
        QList<int> learners = {addLearner(u"G5-1"_s, u"Insider"_s, u"Grade 5"_s, u"North"_s)};
        if (withOutsider) learners << addLearner(u"G7-1"_s, u"Outsider"_s, u"Grade 7"_s, u"North"_s);
        QList<AttendanceRecord> records;
        for (int learner : learners)
            records << mark(learner, u"Absent"_s);
        // The names the caller gives are not the ones the refusal reads.
        records.last().full_name = u"Someone Else"_s;
        dbm->setCurrentUser(userWith(role, username, u"Nobody Known"_s));
        QString error;
        const bool saved = dbm->saveAttendanceRegister(records, &error);
        dbm->setCurrentUser(UserRecord());
        QCOMPARE(saved, refusal.isEmpty());
        QCOMPARE(error, refusal);
        QCOMPARE(countTableRows(scratch.db(), u"attendance"_s).value(), saved ? int(records.size()) : 0);
        QCOMPARE(auditCount(u"ATTENDANCE_SAVE"_s), saved ? 1 : 0);
    }

    // The portal's learner list counts each learner's newest marks, whatever the case they were
    // typed in, and reads the day's own mark; every one of them is read from the learner's
    // covering index. Read through the register's unique index, the day's mark cost a page of
    // that index and one of the table per learner, and a large school's list no longer fit the
    // page cache.
    void summariesCountAnyCaseFromTheCoveringIndex() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int amina = addLearner(u"A"_s, u"A"_s);
        const int baraka = addLearner(u"B"_s, u"B"_s);
        const int chege = addLearner(u"C"_s, u"C"_s);
        const QList<std::tuple<int, const char *, const char *>> marks = {
            {amina, "2026-02-26", "Absent"},  {amina, "2026-02-27", "late"},
            {amina, "2026-03-01", "PRESENT"}, {amina, "2026-03-02", "Present"},
            {baraka, "2026-02-27", "Sick"},   {baraka, "2026-03-01", "Excused"},
            {baraka, "2026-03-02", "Late"},   {baraka, "2026-03-03", "Present"}};
        // As earlier versions stored them: in any case, and with words the register's writers no
        // longer take.
        for (const auto &[learner, date, status] : marks)
            QVERIFY(exec(scratch.db(), u"INSERT INTO attendance (student_id, att_date, status, remarks) "
                                       "VALUES (%1, '%2', '%3', '')"_s.arg(learner)
                                           .arg(QLatin1String(date), QLatin1String(status))));
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(7, 45, 0)));

        QHash<int, AttendanceSummary> summaries;
        const QStringList statements = statementsRunBy(scratch.db(), [&] {
            // The newest three of each learner: Amina's oldest mark and Baraka's falls outside.
            const Fetched<QHash<int, AttendanceSummary>> summed =
                dbm->attendance().fetchAttendanceSummaries({amina, baraka, chege}, 3, u"2026-03-02"_s);
            QVERIFY2(summed.ok(), qPrintable(summed.why()));
            summaries = summed.value();
        });

        QCOMPARE(summaries.size(), 2);
        QCOMPARE(summaries.value(amina).entries, 3);
        QCOMPARE(summaries.value(amina).presentOrLate, 3);
        QCOMPARE(summaries.value(amina).statusOnDate, u"Present"_s);
        QCOMPARE(summaries.value(baraka).entries, 3);
        QCOMPARE(summaries.value(baraka).presentOrLate, 2);
        QCOMPARE(summaries.value(baraka).statusOnDate, u"Late"_s);
        QVERIFY(!summaries.contains(chege));

        QCOMPARE(statements.size(), 1);
        // The plan as SQLite makes it for the statement's own text, its values left unbound.
        QStringList reads;
        for (const QString &step : planOf(scratch.db(), statements.first())) {
            // The list of learners and the newest marks taken from it are not the register.
            if (step.startsWith(u"SCAN l "_s) || step == u"SCAN n"_s) continue;
            if (step.startsWith(u"SEARCH"_s) || step.startsWith(u"SCAN"_s)) reads << step;
        }
        QVERIFY(!reads.isEmpty());
        QCOMPARE(reads.size(), 2);
        for (const QString &read : reads)
            QVERIFY2(read.contains(u"USING COVERING INDEX idx_attendance_learner_recent"_s),
                     qPrintable(read));
    }

    // A register that cannot be read is a failed read, never a class of nobody or a count of 0.
    void failingReadIsAFailureAndLogged_data() {
        QTest::addColumn<AttendanceRead>("read");
        const auto rows = [](const QList<AttendanceRecord> &list) { return qsizetype(list.size()); };
        QTest::newRow("register") << AttendanceRead([rows](const AttendanceStore &store, int) {
            return found<QList<AttendanceRecord>>(
                store.fetchAttendanceRegister(u"All Grades"_s, u"2026-03-02"_s), rows);
        });
        QTest::newRow("register as the user sees it") << AttendanceRead(
            [rows](const AttendanceStore &store, int) {
                UserRecord principal;
                principal.username = u"head"_s;
                principal.role = u"Principal"_s;
                return found<QList<AttendanceRecord>>(
                    store.fetchAttendanceRegisterForUser(principal, u"All Grades"_s, u"2026-03-02"_s), rows);
            });
        QTest::newRow("history") << AttendanceRead([rows](const AttendanceStore &store, int learner) {
            return found<QList<AttendanceRecord>>(store.fetchStudentAttendanceHistory(learner, 10), rows);
        });
        QTest::newRow("single entry") << AttendanceRead([](const AttendanceStore &store, int learner) {
            return found<std::optional<AttendanceRecord>>(
                store.fetchAttendanceEntry(learner, u"2026-03-02"_s),
                [](const std::optional<AttendanceRecord> &entry) { return qsizetype(entry ? 1 : 0); });
        });
        QTest::newRow("summaries") << AttendanceRead([](const AttendanceStore &store, int learner) {
            return found<QHash<int, AttendanceSummary>>(
                store.fetchAttendanceSummaries({learner}, 10, u"2026-03-02"_s),
                [](const QHash<int, AttendanceSummary> &summaries) { return qsizetype(summaries.size()); });
        });
        QTest::newRow("present today") << AttendanceRead([](const AttendanceStore &store, int) {
            return found<int>(store.countPresentToday(u"Grade 7"_s, QString()),
                              [](const int &present) { return qsizetype(present); });
        });
    }
    void failingReadIsAFailureAndLogged() {
        QFETCH(AttendanceRead, read);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"A"_s, u"A"_s);
        QVERIFY(dbm->saveAttendanceMark(learner, u"2026-03-02"_s, u"Present"_s, QString()));
        QCOMPARE(read(dbm->attendance(), learner), qsizetype(1));

        QVERIFY(exec(scratch.db(), u"DROP TABLE attendance"_s));
        CategoryWarnings warnings("quellora.sql");
        QCOMPARE(read(dbm->attendance(), learner), qsizetype(-1));
        QCOMPARE(warnings.seen().size(), 1);
        QVERIFY2(warnings.seen().first().contains(u"no such table: attendance"_s),
                 qPrintable(warnings.seen().first()));
    }
};

QTEST_GUILESS_MAIN(AttendanceStoreTest)
#include "tst_attendance_store.moc"
