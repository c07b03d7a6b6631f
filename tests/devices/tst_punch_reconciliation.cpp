/*
 * Checks how a single punch becomes a matched person, a register mark, a log row and an audit
 * entry, and that no mark or log row stays behind when a read, a write or the commit fails. Each
 * test gets a new ScratchDatabase filled by init(), sends punches through punch(), and reads the
 * outcome from the returned record, from mark() or by plain SQL. The database is replaced between
 * tests but the manager's memory of earlier punches is not, so a new test needs a day on which its
 * person has not yet punched.
 */
#include "core/attendance/AttendanceRecords.h"
#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "devices/PunchFixture.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/TextCases.h"
#include "support/WriteObstacle.h"

#include <QSignalSpy>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Each test uses days of its own: the debounce memory lives as long as the process.
QDateTime at(const QString &day, const QString &time) {
    // The text carries no offset, so Qt reads it as local time: "2026-04-20" and "07:00:00" become
    // 2026-04-20T07:00:00 on the machine's own clock.
    return QDateTime::fromString(day + u'T' + time, Qt::ISODate);
}

} // namespace

class TestPunchReconciliation : public QObject {
    Q_OBJECT

private:
    // Made anew in init() and destroyed in cleanup(), so no row written by one test or data row is
    // seen by the next.
    std::unique_ptr<ScratchDatabase> m_database;
    // Why the last punch was not recorded; empty when it was.
    QString m_failure;

    // Sends one fingerprint punch from a fixed device, so tests vary only the id, the time and the
    // name hint. The reason is cleared first because m_failure is a member: without that, a reason
    // left by an earlier refused punch could pass for this one's. The record comes back filled in
    // even when the punch was refused, so check m_failure, not the record, to learn whether it was
    // stored.
    BiometricPunchLogRecord punch(const QString &id, const QDateTime &time, const QString &hint = {}) {
        m_failure.clear();
        return BiometricDeviceManager::instance()->processBiometricPunch(
            u"Gate"_s, u"10.0.0.5:4370"_s, id, u"FINGERPRINT"_s, time, hint, {}, &m_failure);
    }
    QString mark(int learner, const QString &day) {
        const Fetched<std::optional<AttendanceRecord>> row =
            DatabaseManager::instance()->fetchAttendanceEntry(learner, day);
        if (!row.ok()) return u"<unread>"_s;
        if (!row.value()) return u"<none>"_s;
        return row.value()->status + u" / "_s + row.value()->remarks;
    }

private slots:
    void initTestCase() { setApplicationIdentity(); }
    void init() {
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
        // ADM-1, ADM-12 and ADM-123 are prefixes of one another on purpose: a matcher that
        // compared only part of a code would pick the wrong learner. Only learner 2 has a UPI
        // number, which the matching test relies on.
        QVERIFY(addLearners(m_database->db(), {{1, "ADM-001", "Amina Otieno", ""},
                                               {2, "ADM-002", "Brian Kamau", "UPI-7788"},
                                               {3, "ADM-1", "Cate One", ""},
                                               {4, "ADM-12", "Dan Twelve", ""},
                                               {5, "ADM-123", "Eve Onetwothree", ""}}));
        QVERIFY(addStaffMember(m_database->db(), "TSC-STAFF-9", "Grace Teacher", "TSC998877"));
    }
    void cleanup() { m_database.reset(); }

    // A punch whose every statement succeeded but whose commit the database refused is told
    // not recorded, keeps neither its mark nor its log row, and is no repeat of itself once the
    // database takes it.
    void punchWhoseCommitIsRefused() {
        const QString day = u"2026-04-20"_s;
        QSignalSpy processed(BiometricDeviceManager::instance(), &BiometricDeviceManager::punchProcessed);
        {
            // The obstacle blocks only the commit, so the statements before it still succeed. It
            // lives in its own scope and is lifted there, leaving the database writable for the
            // checks and the second punch below.
            WriteObstacle gate(u"commit"_s, m_database->path(), m_database->db(), u"biometric_punch_logs"_s);
            QVERIFY(gate.ok());
            const BiometricPunchLogRecord refused = punch(u"ADM-001"_s, at(day, u"07:00:00"_s));
            QVERIFY2(m_failure.contains(gate.shownReason()), qPrintable(m_failure));
            // Matching happens apart from storing: the refused record still names the learner it
            // was matched to.
            QCOMPARE(refused.mapped_code, u"ADM-001"_s);
            QVERIFY(gate.lift());
        }
        QCOMPARE(mark(1, day), u"<none>"_s);
        QCOMPARE(scalar(m_database->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt(), 0);
        // Listeners must not hear of a punch that was not stored, so the signal may come only
        // after a successful commit.
        QCOMPARE(processed.size(), 0);

        // One minute after the refused punch, well inside the 10-minute debounce window. Had the
        // refused punch been remembered, this one would be ignored as a duplicate instead of
        // marking the learner present.
        const BiometricPunchLogRecord again = punch(u"ADM-001"_s, at(day, u"07:01:00"_s));
        QVERIFY2(m_failure.isEmpty(), qPrintable(m_failure));
        QCOMPARE(again.attendance_action, u"MARKED_PRESENT"_s);
        QCOMPARE(mark(1, day).section(u" / "_s, 0, 0), u"Present"_s);
        QCOMPARE(processed.size(), 1);
    }

    // A punch whose entry in the trail cannot be written keeps neither its mark nor its log row;
    // once the trail takes it, the mark goes in with its one entry, chained to the trail.
    void punchWhoseTrailEntryIsRefused() {
        const QString day = u"2026-04-22"_s;
        const QSqlDatabase db = m_database->db();
        // A lambda rather than a stored list, because the trail is read twice: once after the
        // refusal and once after the retry.
        const auto entries = [&db] {
            return queryRows(db, u"SELECT details FROM audit_logs WHERE action = 'ATTENDANCE_PUNCH'"_s);
        };
        // In SQLite, RAISE(ABORT) undoes only the failing statement and leaves the transaction
        // open. A mark or log row written earlier in the same transaction would survive unless the
        // whole punch is rolled back, which is what the checks below test.
        QVERIFY(exec(db, u"CREATE TRIGGER refuse_entry BEFORE INSERT ON audit_logs BEGIN "
                         "SELECT RAISE(ABORT, 'disk I/O error'); END"_s));
        punch(u"ADM-001"_s, at(day, u"07:00:00"_s));
        QVERIFY2(m_failure.contains(sentenceForEngineWords(u"disk I/O error"_s)), qPrintable(m_failure));
        QCOMPARE(mark(1, day), u"<none>"_s);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt(), 0);
        QCOMPARE(entries(), QStringList());

        QVERIFY(exec(db, u"DROP TRIGGER refuse_entry"_s));
        punch(u"ADM-001"_s, at(day, u"07:01:00"_s));
        QVERIFY2(m_failure.isEmpty(), qPrintable(m_failure));
        QCOMPARE(mark(1, day).section(u" / "_s, 0, 0), u"Present"_s);
        // Comparing the whole list checks the count as well as the wording: one entry, carrying
        // 07:01 from the retry and nothing from the refused 07:00 punch.
        QCOMPARE(entries(),
                 QStringList({u"Amina Otieno (ADM-001) marked Present on 2026-04-22 by a punch at 07:01 "
                              "(FINGERPRINT)"_s}));
        QVERIFY(auditChainIntact());
    }

    // Whom a punch belongs to cannot be told when the enrolments or the staff cannot be read:
    // it is not matched past them to another person, it is not recorded, and nothing is written.
    void punchWithItsDirectoryUnread_data() {
        // Both ids could still find someone if the unreadable table were treated as empty. ADM-002
        // is learner 2's own code, and 1003 would be PIN 3 by the rule that makes 1002 PIN 2 in
        // trailingNumberEnrolsThePunch.
        addTextCases({"table", "id"},
                     {{"enrolments, an admission number", {u"biometric_enrollments"_s, u"ADM-002"_s}},
                      {"staff, a terminal number", {u"staff"_s, u"1003"_s}}});
    }
    void punchWithItsDirectoryUnread() {
        QFETCH(QString, table);
        QFETCH(QString, id);
        const QString day = u"2026-04-21"_s;
        // Renaming makes every query on the table fail with "no such table" yet keeps its rows, so
        // the table can be put back as it was before the checks.
        QVERIFY(exec(m_database->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        punch(id, at(day, u"07:00:00"_s));
        const QString failure = m_failure;
        QVERIFY(exec(m_database->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        QVERIFY2(failure.contains(sentenceForEngineWords(u"no such table"_s)), qPrintable(failure));
        QCOMPARE(scalar(m_database->db(), u"SELECT COUNT(*) FROM attendance"_s).toInt(), 0);
        QCOMPARE(scalar(m_database->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt(), 0);
    }

    // Only learner 1 is enrolled, with a terminal number and a card. The other people can
    // therefore be reached only by their codes, numbers or names, which takes the punches through
    // the strategies from an exact enrolment at 100% down to a name match at 86%.
    void matchingStrategies() {
        DatabaseManager *database = DatabaseManager::instance();
        BiometricEnrollmentRecord enrolment;
        enrolment.person_type = u"STUDENT"_s;
        enrolment.person_id = 1;
        enrolment.person_code = u"ADM-001"_s;
        enrolment.person_name = u"Amina Otieno"_s;
        enrolment.device_user_id = u"1001"_s;
        enrolment.card_uid = u"RFID-KE-9003"_s;
        QVERIFY(database->saveBiometricEnrollment(enrolment));
        QSignalSpy processed(BiometricDeviceManager::instance(), &BiometricDeviceManager::punchProcessed);

        const QString day = u"2026-04-01"_s;
        // Flattens a record to "id|code|strategy|confidence|type", so one comparison covers all
        // five. The first arg() call fills %1 to %3 together; the next two take the lowest markers
        // left, %4 and %5.
        const auto describe = [](const BiometricPunchLogRecord &r) {
            return QStringLiteral("%1|%2|%3|%4|%5")
                .arg(r.device_user_id, r.mapped_code, r.match_strategy)
                .arg(r.confidence_pct)
                .arg(r.mapped_person_type);
        };
        // The spaces around the id are dropped before matching, and the record keeps the trimmed
        // form.
        QCOMPARE(describe(punch(u" 1001 "_s, at(day, u"07:00:00"_s))),
                 u"1001|ADM-001|EXACT_ENROLLMENT|100|STUDENT"_s);
        // Case is ignored in the comparison, but the record keeps the id as the device sent it.
        QCOMPARE(describe(punch(u"rfid-ke-9003"_s, at(day, u"07:01:00"_s))),
                 u"rfid-ke-9003|ADM-001|CARD_UID_MATCH|99|STUDENT"_s);
        // Codes compare whole: "ADM-12" is the twelfth learner, not the first one whose code it contains.
        QCOMPARE(describe(punch(u"QUELLORA|ID|adm-12"_s, at(day, u"07:02:00"_s))),
                 u"QUELLORA|ID|adm-12|ADM-12|QR_BARCODE_MATCH|98|STUDENT"_s);
        QCOMPARE(describe(punch(u"upi-7788"_s, at(day, u"07:03:00"_s))),
                 u"upi-7788|ADM-002|QR_BARCODE_MATCH|98|STUDENT"_s);
        QCOMPARE(describe(punch(u"tsc998877"_s, at(day, u"07:04:00"_s))),
                 u"tsc998877|TSC-STAFF-9|STAFF_ID_MATCH|98|STAFF"_s);
        QCOMPARE(describe(punch(u"abc"_s, at(day, u"07:05:00"_s))), u"abc||UNMAPPED|0|UNKNOWN"_s);
        // The id is no code at all; it matches because it contains "kamau", a part of Brian
        // Kamau's name.
        QCOMPARE(describe(punch(u"card of kamau"_s, at(day, u"07:06:00"_s))),
                 u"card of kamau|ADM-002|FUZZY_NAME_MATCH|86|STUDENT"_s);
        // Here the id matches nothing and the hint "Eve" decides, leading to Eve Onetwothree,
        // whose code is ADM-123.
        QCOMPARE(describe(punch(u"xy"_s, at(day, u"07:07:00"_s), u"Eve"_s)),
                 u"xy|ADM-123|FUZZY_NAME_MATCH|86|STUDENT"_s);
        // All eight punches so far are signalled and logged, including the second one for learner
        // 1 a minute after the first and the unmapped "abc".
        QCOMPARE(processed.size(), 8);
        QCOMPARE(scalar(m_database->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt(), 8);

        // A staff punch touches no register; an unknown one says how to assign it.
        const BiometricPunchLogRecord staff = punch(u"TSC-STAFF-9"_s, at(day, u"07:10:00"_s));
        QCOMPARE(staff.attendance_action, u"STAFF_CLOCK_IN"_s);
        QCOMPARE(staff.notes, u"Staff attendance recorded at 07:10 via FINGERPRINT"_s);
        // "abc" also came at 07:05, yet six minutes later it is again reported as unrecognized
        // rather than as a duplicate.
        QCOMPARE(punch(u"abc"_s, at(day, u"07:11:00"_s)).notes,
                 u"Unrecognized biometric ID 'abc' — available for 1-click assignment."_s);
    }

    // The digits at the end of an id give a learner's number once a base is taken off: 1002 leaves
    // 2, and K2026001 leaves 1. That number also shapes the generated card and template values, as
    // in RFID-KE-9002 and ZKFP10-AUTO-0002. 1000 is not reduced, and no learner has that number.
    void trailingNumberEnrolsThePunch_data() {
        addTextCases({"id", "expected"},
                     {{"1002 is PIN 2", {u"1002"_s, u"ADM-002|RFID-KE-9002|ZKFP10-AUTO-0002"_s}},
                      {"past 2026000", {u"K2026001"_s, u"ADM-001|RFID-KE-9001|ZKFP10-AUTO-0001"_s}},
                      {"1000 stays 1000", {u"1000"_s, u""_s}}});
    }

    // A guess by number is made once: the first punch saves an enrolment, so the same id a day
    // later is an exact match. Without the saved row the second punch would be guessed again at
    // 94%.
    void trailingNumberEnrolsThePunch() {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        const BiometricPunchLogRecord first = punch(id, at(u"2026-04-02"_s, u"07:30:00"_s));
        const QStringList enrolled = queryRows(
            m_database->db(), u"SELECT person_code, card_uid, template_hash FROM biometric_enrollments"_s);
        QCOMPARE(enrolled.join(u';'), expected);
        if (expected.isEmpty()) return;
        QCOMPARE(first.match_strategy, u"NUMERIC_PIN_HEURISTIC"_s);
        QCOMPARE(first.confidence_pct, 94);
        QCOMPARE(punch(id, at(u"2026-04-03"_s, u"07:30:00"_s)).match_strategy, u"EXACT_ENROLLMENT"_s);
    }

    // The day's rules as a school sees them: one learner's punches in order, each with the
    // action it took and what the register said after it.
    void dayRules_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("expected");
        // 08:03 is 8 minutes after the arrival, so it counts as a repeat. 15:20 adds the check-out
        // to the remarks; 15:40 reports the same action but leaves the 15:20 text alone, so the
        // remarks do not grow with each further punch.
        QTest::newRow("arrival, repeat, departure twice")
            << u""_s << QStringList{u"07:55:00"_s, u"08:03:00"_s, u"15:20:00"_s, u"15:40:00"_s}
            << QStringList{
                   u"MARKED_PRESENT|Present / Arrived 07:55 (FINGERPRINT - 100% match)"_s,
                   u"DUPLICATE_IGNORED|Present / Arrived 07:55 (FINGERPRINT - 100% match)"_s,
                   u"CHECKOUT_UPDATED|Present / Arrived 07:55 (FINGERPRINT - 100% match) | Checked Out 15:20 (FINGERPRINT)"_s,
                   u"CHECKOUT_UPDATED|Present / Arrived 07:55 (FINGERPRINT - 100% match) | Checked Out 15:20 (FINGERPRINT)"_s};
        // This row and the next hold the edge of the grace period: 08:05:59 is still on time and
        // 08:06:00 is late. Lateness is counted from 08:00, not from the end of the grace period,
        // hence +6m.
        QTest::newRow("last second on time")
            << u""_s << QStringList{u"08:05:59"_s}
            << QStringList{u"MARKED_PRESENT|Present / Arrived 08:05 (FINGERPRINT - 100% match)"_s};
        QTest::newRow("first second late")
            << u""_s << QStringList{u"08:06:00"_s}
            << QStringList{u"MARKED_LATE|Late / Arrived 08:06 (+6m late via FINGERPRINT)"_s};
        QTest::newRow("absent corrected to present")
            << u"Absent"_s << QStringList{u"08:01:30"_s}
            << QStringList{
                   u"CORRECTED_ABSENT_TO_PRESENT|Present / Auto-corrected Absent -> Present (Biometric FINGERPRINT at 08:01 via EXACT_ENROLLMENT)"_s};
        // 09:10 is 70 minutes past 08:00. A correction follows the same time rule as a first
        // arrival, so an absent learner becomes Late here but Present at 08:01.
        QTest::newRow("absent corrected to late")
            << u"Absent"_s << QStringList{u"09:10:00"_s}
            << QStringList{
                   u"CORRECTED_ABSENT_TO_LATE|Late / Auto-corrected Absent -> Late (Arrived 09:10, +70m late via FINGERPRINT)"_s};
        // A mark made by hand outranks the clock: at 10:00 the learner stays Present with the
        // remark untouched, although no punch came before.
        QTest::newRow("present kept") << u"Present"_s << QStringList{u"10:00:00"_s}
                                      << QStringList{u"DUPLICATE_IGNORED|Present / by hand"_s};
        // Time of day alone does not make a check-out. With no arrival on record, 16:00 is taken
        // as an arrival, 480 minutes after 08:00.
        QTest::newRow("first punch after school")
            << u""_s << QStringList{u"16:00:00"_s}
            << QStringList{u"MARKED_LATE|Late / Arrived 16:00 (+480m late via FINGERPRINT)"_s};
    }

    void dayRules() {
        QFETCH(QString, before);
        QFETCH(QStringList, times);
        QFETCH(QStringList, expected);
        // Static so that it survives between data rows: the first runs on 2026-05-01, the seventh
        // on 2026-05-07. Every row punches as id 77, so on a shared day the debounce memory of one
        // row would change the result of the next, even with a new database.
        static int dayOffset = 0;
        const QString day = QDate(2026, 5, 1).addDays(dayOffset++).toString(Qt::ISODate);
        BiometricEnrollmentRecord enrolment;
        // person_type is left at its default, and the punches must still reach learner 3's
        // register.
        enrolment.person_id = 3;
        enrolment.person_code = u"ADM-1"_s;
        enrolment.person_name = u"Cate One"_s;
        enrolment.device_user_id = u"77"_s;
        QVERIFY(DatabaseManager::instance()->saveBiometricEnrollment(enrolment));
        // The earlier mark has to be in place before the first punch; its remark "by hand" is what
        // the "present kept" row expects to find again.
        if (!before.isEmpty())
            QVERIFY(DatabaseManager::instance()->saveAttendanceMark(3, day, before, u"by hand"_s));
        QStringList actual;
        for (const QString &time : times) {
            const BiometricPunchLogRecord record = punch(u"77"_s, at(day, time));
            // The register is read after each punch, not once at the end, so a wrong step shows
            // even if a later punch would cover it.
            actual << record.attendance_action + u'|' + mark(3, day);
        }
        QCOMPARE(actual, expected);
    }

    // The note gives the gap in seconds: 07:55 to 08:03 is 8 × 60 = 480, under the 600 of the
    // 10-minute window. It also names the status that was kept.
    void duplicateNoteCountsTheSeconds() {
        BiometricEnrollmentRecord enrolment;
        enrolment.person_id = 4;
        enrolment.person_code = u"ADM-12"_s;
        enrolment.device_user_id = u"88"_s;
        QVERIFY(DatabaseManager::instance()->saveBiometricEnrollment(enrolment));
        punch(u"88"_s, at(u"2026-06-01"_s, u"07:55:00"_s));
        QCOMPARE(punch(u"88"_s, at(u"2026-06-01"_s, u"08:03:00"_s)).notes,
                 u"Duplicate scan within 10-min debounce window (480s); preserved 'Present'."_s);
    }
};

// Runs on QCoreApplication, so no display is needed, while the signals and the manager still have
// an application object.
QTEST_GUILESS_MAIN(TestPunchReconciliation)
#include "tst_punch_reconciliation.moc"
