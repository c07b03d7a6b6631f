/*
 * Checks the gate-pass register through DatabaseManager and the store behind gatePasses():
 * issuing, editing, checking in, deleting, filtering and paging. Tests open a fresh scratch
 * database, add learners, save passes built by one helper, then compare what the API returns with
 * what plain SQL reads from the table. The pinned clock and the signed-in user are shared by the
 * whole process, so they are set again before each row of test data. Failure paths are driven by
 * real constraints, a held lock, a refused commit, an unreadable column and a closed database, and
 * the table is read afterwards where it is still open.
 */
#include "../database/AcademicFixture.h"
#include "core/gatepasses/GatePassRecords.h"
#include "core/gatepasses/GatePassStore.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "support/EngineSentence.h"
#include "support/UnreadableColumn.h"
#include "support/WriteObstacle.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The odd 42 seconds matter. An issue time keeps them (08:15:42), while a check-in without a time
// is stored as 08:15, which shows that the seconds are cut off and not rounded up to 08:16.
const QDateTime kIssued(QDate(2026, 3, 14), QTime(8, 15, 42));

// Builds an unsaved record, leaving the id, the status and the optional texts at the record's own
// defaults. The admission number is made from the learner's id, padded to three digits, so id 1
// gives ADM-001; it is not looked up, and a test that needs another number must set it afterwards.
GatePassRecord pass(int learner, const QString &name, const QString &type = u"Day Exeat"_s,
                    const QString &reason = u"Dental appointment"_s) {
    GatePassRecord r;
    r.student_id = learner;
    r.admission_no = u"ADM-%1"_s.arg(learner, 3, 10, QLatin1Char('0'));
    r.student_name = name;
    r.grade_level = u"Grade 8"_s;
    r.stream = u"North"_s;
    r.pass_type = type;
    r.reason = reason;
    r.authorized_by = u"Deputy Principal"_s;
    r.departure_time = u"2026-03-14 09:00"_s;
    r.expected_return_time = u"2026-03-14 17:00"_s;
    return r;
}

// Reads one value by SQL instead of through the store's readers, so a fault in a reader cannot
// hide a fault in a writer. The column goes into the statement unquoted, which lets callers pass
// an expression such as status || '|' || actual_return_time. A NULL comes back as an empty text,
// so this helper cannot tell NULL from ''.
QString storedText(int id, const QString &column) {
    return scalar(DatabaseManager::instance()->database(),
                  u"SELECT %1 FROM gate_passes WHERE id = %2"_s.arg(column).arg(id))
        .toString();
}

// Counts the whole table whatever the status, so a row inserted or removed by mistake shows even
// when the list readers would filter it out.
int passCount() {
    return scalar(DatabaseManager::instance()->database(), u"SELECT COUNT(*) FROM gate_passes"_s).toInt();
}

} // namespace

// Qt Test calls these slots in the order they are declared and runs a test once for each row of
// its _data slot. QVERIFY and QCOMPARE return from the slot when they fail, so anything that must
// be undone has to be undone before them or by a destructor.
class GatePassesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }
    // Runs before each data row, not just once per test. That matters because one test moves the
    // clock on by a day and another signs in other users; without this reset the tests after them
    // would start from the wrong time or role.
    void init() {
        Clock::pin(kIssued);
        // The register is kept by a head unless a test says otherwise.
        DatabaseManager::instance()->setCurrentUser(userWith(u"Principal"_s, u"head"_s, u"Head Teacher"_s));
    }
    // Runs once, after the last test; until then the clock stays pinned from one test to the next.
    void cleanupTestCase() { Clock::unpin(); }

    // A new pass without a status goes out "ACTIVE" and gets its id; an edit stores the status
    // it is given, even an empty one, and keeps the learner's copied details and issue time.
    void statusThroughIssueAndEdit_data() {
        QTest::addColumn<QString>("issued");
        QTest::addColumn<QString>("storedAtIssue");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("storedAfterEdit");
        // The edited column is empty here to show that the default belongs to issuing alone: the
        // same empty text becomes ACTIVE on a new pass and stays empty on an existing one.
        QTest::newRow("empty, then empty") << u""_s << u"ACTIVE"_s << u""_s << u""_s;
        QTest::newRow("unset, then returned") << QString() << u"ACTIVE"_s << u"RETURNED"_s << u"RETURNED"_s;
        // A status given at issue is kept, not replaced by the default, and an edit may take a
        // returned pass back to active.
        QTest::newRow("returned, then active again")
            << u"RETURNED"_s << u"RETURNED"_s << u"ACTIVE"_s << u"ACTIVE"_s;
        // ON HOLD is neither of the two statuses the register sets itself, so this row shows that
        // an edit does not hold the text to a fixed list.
        QTest::newRow("a status of the caller's own")
            << u"ACTIVE"_s << u"ACTIVE"_s << u"ON HOLD"_s << u"ON HOLD"_s;
    }
    void statusThroughIssueAndEdit() {
        QFETCH(QString, issued);
        QFETCH(QString, storedAtIssue);
        QFETCH(QString, edited);
        QFETCH(QString, storedAfterEdit);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s);
        QVERIFY(learner > 0);
        GatePassRecord r = pass(learner, u"Amina Wanjiru"_s);
        r.status = issued;
        // Starts at 1 so that the 0 found after the edit must have been written by the edit and
        // cannot be left over from a default.
        r.sms_sent = 1;
        QString error;
        QVERIFY2(dbm->saveGatePass(r, &error), qPrintable(error));
        QVERIFY(r.id > 0);
        QCOMPARE(storedText(r.id, u"status"_s), storedAtIssue);
        QCOMPARE(storedText(r.id, u"created_at"_s), u"2026-03-14T08:15:42"_s);
        QVERIFY(r.created_at.isEmpty()); // the issue time is not written back

        // Moves the clock on before the edit. If saving an existing pass stamped it again,
        // created_at would read 2026-03-15T08:15:42 and the last comparison would fail.
        Clock::pin(kIssued.addDays(1));
        // value(0) gives a default record when the list is empty, so a pass that was not found
        // fails at the id comparison below instead of reading past the end.
        GatePassRecord edit = dbm->fetchGatePasses(QString(), QString()).value().value(0);
        QCOMPARE(edit.id, r.id);
        edit.status = edited;
        // The edit mixes two kinds of change: the reason and sms_sent must be stored, while the
        // name and admission number must be ignored in favour of those copied at issue.
        edit.reason = u"Orthodontist"_s;
        edit.student_name = u"Renamed Elsewhere"_s;
        edit.admission_no = u"ADM-999"_s;
        edit.sms_sent = 0;
        QVERIFY2(dbm->saveGatePass(edit, &error), qPrintable(error));
        // A record that already has an id is updated in place: the id stays the same and the count
        // below stays at 1.
        QCOMPARE(edit.id, r.id);
        const GatePassRecord stored = dbm->fetchGatePasses(QString(), QString()).value().value(0);
        QCOMPARE(passCount(), 1);
        QCOMPARE(stored.status, storedAfterEdit);
        QCOMPARE(stored.reason, u"Orthodontist"_s);
        QCOMPARE(stored.sms_sent, 0);
        QCOMPARE(stored.student_name, u"Amina Wanjiru"_s);
        QCOMPARE(stored.admission_no, u"ADM-001"_s);
        QCOMPARE(stored.student_id, learner);
        QCOMPARE(stored.created_at, u"2026-03-14T08:15:42"_s);
    }

    // The three optional texts may be left unset; any other text left unset, or a learner
    // that does not exist, is refused with the driver's reason and leaves the id at 0.
    void unsetTextsAtIssue_data() {
        // The field is both the key that picks which member to clear and the column read back
        // later, so it must be spelt as in the table. An empty error means that the save is
        // expected to succeed.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        QTest::newRow("accompanied by") << u"accompanied_by"_s << u""_s;
        QTest::newRow("actual return time") << u"actual_return_time"_s << u""_s;
        QTest::newRow("guardian phone") << u"guardian_phone"_s << u""_s;
        QTest::newRow("reason") << u"reason"_s << u"NOT NULL constraint failed: gate_passes.reason"_s;
        QTest::newRow("authorised by")
            << u"authorized_by"_s << u"NOT NULL constraint failed: gate_passes.authorized_by"_s;
        QTest::newRow("unknown learner") << u"student_id"_s << u"FOREIGN KEY constraint failed"_s;
    }
    void unsetTextsAtIssue() {
        QFETCH(QString, field);
        QFETCH(QString, error);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const int learner = addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s);
        GatePassRecord r = pass(learner, u"Amina Wanjiru"_s);
        // Filled first so that the rows for these two fields clear a real value. The return time
        // is not set by the helper, so its row just assigns an unset text explicitly.
        r.accompanied_by = u"Mother"_s;
        r.guardian_phone = u"0700000001"_s;
        if (field == u"student_id"_s) r.student_id = 9999;
        if (field == u"accompanied_by"_s) r.accompanied_by = QString();
        if (field == u"actual_return_time"_s) r.actual_return_time = QString();
        if (field == u"guardian_phone"_s) r.guardian_phone = QString();
        if (field == u"reason"_s) r.reason = QString();
        if (field == u"authorized_by"_s) r.authorized_by = QString();
        QString reason;
        // Must be registered before the save, since the warning is logged during it. An expected
        // message that does not arrive also fails the test, so this is set just for the rows that
        // break a constraint.
        if (!error.isEmpty()) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"constraint failed"_s));
        const bool saved = DatabaseManager::instance()->saveGatePass(r, &reason);
        QCOMPARE(saved, error.isEmpty());
        if (saved) {
            QCOMPARE(storedText(r.id, field), u""_s);
            // Reading the value alone would give an empty text for NULL as well. typeof answers
            // 'null' for a NULL and 'text' for '', so this proves that an unset optional text is
            // stored as an empty one. No WHERE is needed, as the table holds a single pass.
            QCOMPARE(scalar(scratch.db(), u"SELECT typeof(%1) FROM gate_passes"_s.arg(field)).toString(),
                     u"text"_s);
        } else {
            // The engine's words are first turned into the sentence expected for them, and the
            // reason has to contain that sentence, not equal it.
            QVERIFY2(reason.contains(sentenceForEngineWords(error)), qPrintable(reason));
            QCOMPARE(r.id, 0);
            QCOMPARE(passCount(), 0);
        }
    }

    void checkIn_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty time is now, to the minute") << u""_s << false << u"2026-03-14 08:15"_s;
        QTest::newRow("unset time is now") << QString() << false << u"2026-03-14 08:15"_s;
        QTest::newRow("a given time as passed") << u"2026-03-14 17:05"_s << false << u"2026-03-14 17:05"_s;
        // For this row the test first checks the pass in at 16:00; the later 18:30 must win. The
        // phone's check-in, tested further down, behaves the other way and keeps the first time.
        QTest::newRow("a second check-in replaces the time")
            << u"2026-03-14 18:30"_s << true << u"2026-03-14 18:30"_s;
    }
    void checkIn() {
        QFETCH(QString, time);
        QFETCH(bool, twice);
        QFETCH(QString, stored);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        GatePassRecord r = pass(addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s), u"Amina Wanjiru"_s);
        QVERIFY(dbm->saveGatePass(r));
        // A second pass for the same learner. It must stay ACTIVE with no return time, which would
        // fail if the update matched on the learner instead of the pass id.
        GatePassRecord other = pass(r.student_id, u"Amina Wanjiru"_s);
        QVERIFY(dbm->saveGatePass(other));
        if (twice) QVERIFY(dbm->markGatePassReturned(r.id, u"2026-03-14 16:00"_s));
        QString error;
        QVERIFY2(dbm->markGatePassReturned(r.id, time, &error), qPrintable(error));
        QCOMPARE(storedText(r.id, u"status"_s), u"RETURNED"_s);
        QCOMPARE(storedText(r.id, u"actual_return_time"_s), stored);
        QCOMPARE(storedText(other.id, u"status"_s), u"ACTIVE"_s);
        QCOMPARE(storedText(other.id, u"actual_return_time"_s), u""_s);
    }

    // A phone's check-in and its "GATE_PASS_RETURNED" entry are one write: kept together, and
    // when the entry cannot be kept (a lock held elsewhere, a commit refused) the pass stays out.
    void phoneCheckInKeepsItsEntry_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("written") << QString();
        QTest::newRow("locked") << u"lock"_s;
        QTest::newRow("commit refused") << u"commit"_s;
    }
    void phoneCheckInKeepsItsEntry() {
        QFETCH(QString, obstacle);
        // A lock held elsewhere is waited for a tenth of a second, not the desk's five.
        DatabaseManager::setBusyTimeout(100);
        ScratchDatabase scratch;
        // Put back straight after the database is opened and before the first check, so that a
        // failed check cannot leave the short wait to later tests. The order also relies on the
        // connection taking its timeout when it opens.
        DatabaseManager::setBusyTimeout(5000);
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        GatePassRecord r = pass(addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s), u"Amina Wanjiru"_s);
        QVERIFY(dbm->saveGatePass(r));
        // Placed after the pass is saved, because the obstacle would get in the way of that write
        // too. It is declared after the scratch database, so it is destroyed first if a check
        // returns early.
        std::unique_ptr<WriteObstacle> blocked;
        if (!obstacle.isEmpty()) {
            blocked = std::make_unique<WriteObstacle>(obstacle, scratch.path(), scratch.db());
            QVERIFY(blocked->ok());
        }
        QString error;
        bool found = false;
        // Success is reported in two parts: the result says whether this call made the return, and
        // found whether the pass exists. A false result can therefore mean a failed write or, as
        // at the end of this test, a pass that is already back.
        const bool returned = dbm->gatePasses().checkInPassOnce(r.id, nullptr, &error, &found);
        if (blocked) {
            // The obstacle is lifted before the table is read, so the checks below see what was
            // really kept and are not hindered by it themselves.
            blocked.reset();
            QVERIFY(!returned);
            QVERIFY2(!error.isEmpty(), "a return that was not kept was told as done");
            // Joining both columns checks them in one read. In SQL a NULL on either side would
            // make the whole text NULL, so "ACTIVE|" also proves that the return time is an empty
            // text.
            QCOMPARE(storedText(r.id, u"status || '|' || actual_return_time"_s), u"ACTIVE|"_s);
            QCOMPARE(auditCount(u"GATE_PASS_RETURNED"_s), 0);
            return;
        }
        QVERIFY2(returned && found, qPrintable(error));
        QCOMPARE(storedText(r.id, u"status || '|' || actual_return_time"_s), u"RETURNED|2026-03-14 08:15"_s);
        QCOMPARE(auditCount(u"GATE_PASS_RETURNED"_s), 1);
        QCOMPARE(lastAuditDetails(u"GATE_PASS_RETURNED"_s),
                 u"Gate pass #%1 of Student #%2 returned at 2026-03-14 08:15"_s.arg(r.id).arg(r.student_id));
        // A second tap keeps the first return and writes no second entry.
        QVERIFY(!dbm->gatePasses().checkInPassOnce(r.id, nullptr, &error));
        QCOMPARE(auditCount(u"GATE_PASS_RETURNED"_s), 1);
    }

    // Writers report whether their statement ran: an id that names no pass is no failure,
    // and nothing changes.
    void unknownPassIsNoFailure() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        GatePassRecord r = pass(addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s), u"Amina Wanjiru"_s);
        QVERIFY(dbm->saveGatePass(r));
        // Snapshot of the fields that the three calls below would change if one of them hit the
        // wrong row.
        const QString before = storedText(r.id, u"status || actual_return_time || reason"_s);
        QVERIFY(dbm->markGatePassReturned(r.id + 7, QString()));
        QVERIFY(dbm->deleteGatePass(r.id + 7));
        // A copy with a non-zero id takes the edit path, so the save updates no row and still
        // succeeds. The count of 1 afterwards shows that it did not fall back to inserting a new
        // pass.
        GatePassRecord ghost = r;
        ghost.id = r.id + 7;
        ghost.reason = u"Never stored"_s;
        QVERIFY(dbm->saveGatePass(ghost));
        QCOMPARE(passCount(), 1);
        QCOMPARE(storedText(r.id, u"status || actual_return_time || reason"_s), before);
    }

    // Only a role that keeps the register deletes a pass, and a teacher only a pass of a learner
    // of their own classes; a refusal says why and deletes nothing, and a teacher's classes that
    // cannot be read delete nothing either.
    void deleteIsKeptToTheRegistersKeepers_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("ownClass");
        QTest::addColumn<bool>("bindingUnread");
        QTest::addColumn<QString>("refusal");
        // Taken from the policy itself, so the test checks that the refusal reaches the caller
        // unchanged, without repeating its wording here.
        const QString outside = AccessPolicy::gatePassScopeRefusal(u"Amina Wanjiru"_s, u"ADM-001"_s);
        QTest::newRow("head") << u"Principal"_s << u"head"_s << false << false << QString();
        QTest::newRow("secretary") << u"Secretary"_s << u"sec"_s << false << false << QString();
        QTest::newRow("teacher of the learner's class")
            << u"Teacher"_s << u"jachieng"_s << true << false << QString();
        QTest::newRow("teacher of another class")
            << u"Teacher"_s << u"jachieng"_s << false << false << outside;
        // ownClass is true, but the learner's class is then held by the staff member with the
        // username jachieng. This account matches no staff row, so it has no class and is refused
        // like an outsider.
        QTest::newRow("teacher of no class") << u"Teacher"_s << u"cook01"_s << true << false << outside;
        // The "?" is a marker, not a message: the pass must stay and some reason must be given,
        // but the wording is left open.
        QTest::newRow("teacher, classes unread") << u"Teacher"_s << u"jachieng"_s << true << true << u"?"_s;
        QTest::newRow("bursar") << u"Bursar"_s << u"bursar"_s << false << false
                                << u"Your current role 'Bursar' does not have authorization to delete gate "
                                   "passes.\n\nPlease contact the School Administrator to adjust your role "
                                   "permissions."_s;
        QTest::newRow("nobody signed in")
            << QString() << QString() << false << false
            << u"Nobody is signed in. Sign in with your own account to delete gate "
               "passes."_s;
    }
    void deleteIsKeptToTheRegistersKeepers() {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(bool, ownClass);
        QFETCH(bool, bindingUnread);
        QFETCH(QString, refusal);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s, u"Grade 8"_s, u"North"_s);
        // The other class differs in grade but shares the stream North, so a match on the stream
        // alone would wrongly let the teacher delete.
        QVERIFY(addStaff(u"S1"_s, u"Jane Achieng"_s, u"jachieng"_s,
                         ownClass ? u"Grade 8 (North)"_s : u"Grade 5 (North)"_s) > 0);
        GatePassRecord r = pass(learner, u"Amina Wanjiru"_s);
        QVERIFY(dbm->saveGatePass(r));
        std::unique_ptr<UnreadableColumn> binding;
        if (bindingUnread) {
            // Makes the column that links an account to its staff row unreadable. The teacher does
            // own the class in this row, so deleting would be allowed if the classes could be
            // read; the refusal must come from the failed read.
            binding = std::make_unique<UnreadableColumn>(dbm->database(), u"staff"_s, u"network_username"_s);
            QVERIFY(binding->ok());
        }
        // Switched after the pass is saved, so the setup runs as the head and just the deletion is
        // judged by the role under test.
        dbm->setCurrentUser(userWith(role, username, username));
        QString error;
        const bool deleted = dbm->deleteGatePass(r.id, &error);
        binding.reset();
        QCOMPARE(deleted, refusal.isEmpty());
        QCOMPARE(passCount(), refusal.isEmpty() ? 0 : 1);
        if (refusal == u"?"_s)
            QVERIFY(!error.isEmpty());
        else
            QCOMPARE(error, refusal);
    }

    // The pass number comes from the table's counter: a deleted pass's number, even the
    // newest, is never handed out again.
    void passNumbersAreNeverReused_data() {
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<int>("next");
        QTest::newRow("nothing deleted") << QList<int>{} << 4;
        QTest::newRow("the newest deleted") << QList<int>{3} << 4;
        // Passes 1, 2 and 3 are issued, then 3 and 2 deleted. Counting on from the highest number
        // left would give 2; the table's counter gives 4.
        QTest::newRow("the two newest deleted") << QList<int>{3, 2} << 4;
        QTest::newRow("every pass deleted") << QList<int>{1, 2, 3} << 4;
    }
    void passNumbersAreNeverReused() {
        QFETCH(QList<int>, deleted);
        QFETCH(int, next);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s);
        for (int i = 0; i < 3; ++i) {
            GatePassRecord r = pass(learner, u"Amina Wanjiru"_s);
            QVERIFY(dbm->saveGatePass(r));
            // Relies on a fresh database numbering from 1, which lets the rows name the passes to
            // delete by fixed ids.
            QCOMPARE(r.id, i + 1);
        }
        for (int id : deleted)
            QVERIFY(dbm->deleteGatePass(id));
        GatePassRecord r = pass(learner, u"Amina Wanjiru"_s);
        QVERIFY(dbm->saveGatePass(r));
        QCOMPARE(r.id, next);
        // Four passes were issued in all, so deleting {3, 2} leaves 4 - 2 = 2.
        QCOMPARE(passCount(), 4 - int(deleted.size()));
    }

    void listFilters_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        // Expected names stand in list order, newest pass first, which is the reverse of the order
        // in which the test saves them.
        const QStringList every = {u"Mary O'Brien"_s, u"Brian Otieno"_s, u"Amina Wanjiru"_s};
        QTest::newRow("All Statuses") << u"All Statuses"_s << u""_s << every;
        QTest::newRow("no status") << u""_s << u""_s << every;
        QTest::newRow("ACTIVE") << u"ACTIVE"_s << u""_s << QStringList{u"Mary O'Brien"_s, u"Amina Wanjiru"_s};
        QTest::newRow("RETURNED") << u"RETURNED"_s << u""_s << QStringList{u"Brian Otieno"_s};
        // Statuses are compared with their case. The same holds for "All Statuses" in the next
        // row: in lower case it is no longer the word for no filter and is looked up as a status
        // that no pass has.
        QTest::newRow("active in lower case") << u"active"_s << u""_s << QStringList{};
        QTest::newRow("All Statuses in another case") << u"all statuses"_s << u""_s << QStringList{};
        QTest::newRow("a surname with an apostrophe")
            << u""_s << u"O'Brien"_s << QStringList{u"Mary O'Brien"_s};
        QTest::newRow("blanks only") << u"All Statuses"_s << u"   "_s << every;
        // Found inside "Medical / Hospital", so the search matches part of a text and ignores
        // case, unlike the status filter.
        QTest::newRow("part of a pass type") << u""_s << u"hosp"_s << QStringList{u"Brian Otieno"_s};
        QTest::newRow("part of an admission number") << u""_s << u"ADM-00"_s << every;
        QTest::newRow("reason, with a status")
            << u"ACTIVE"_s << u"funeral"_s << QStringList{u"Mary O'Brien"_s};
        // The one pass with a funeral as its reason is still active. Both filters must hold at
        // once, so nothing is left.
        QTest::newRow("search and status apart") << u"RETURNED"_s << u"funeral"_s << QStringList{};
    }
    void listFilters() {
        QFETCH(QString, status);
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const QList<std::pair<QString, QString>> learners = {
            {u"Amina Wanjiru"_s, u"Day Exeat"_s},
            {u"Brian Otieno"_s, u"Medical / Hospital"_s},
            {u"Mary O'Brien"_s, u"Family Emergency / Bereavement"_s}};
        // Departures run backwards, so the newest pass leaves first: the list follows the ids.
        int n = 0;
        for (const auto &[name, type] : learners) {
            ++n;
            GatePassRecord r = pass(addLearner(u"ADM-00%1"_s.arg(n), name), name, type,
                                    n == 3 ? u"Grandmother's funeral"_s : u"Appointment"_s);
            r.admission_no = u"ADM-00%1"_s.arg(n);
            // Gives departures on 19, 18 and 17 March for ids 1, 2 and 3. Sorting by latest
            // departure would put id 1 first, while the expected lists put id 3 first.
            r.departure_time = u"2026-03-%1 09:00"_s.arg(20 - n);
            QVERIFY(dbm->saveGatePass(r));
            if (n == 2) QVERIFY(dbm->markGatePassReturned(r.id, QString()));
        }
        QStringList found;
        for (const GatePassRecord &r : dbm->fetchGatePasses(status, search).value())
            found << r.student_name;
        QCOMPARE(found, names);
    }

    // The page reader agrees with the whole list under every filter: the same passes in the same
    // order, cut to the window, with the number of all that pass the filters.
    void pagesOfTheList_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("limit");
        QTest::newRow("first page") << u"All Statuses"_s << QString() << 0 << 4;
        QTest::newRow("last page, short") << QString() << QString() << 8 << 4;
        // Past the end there are no rows, but the total must still be 10, so a caller can tell an
        // empty window from an empty register.
        QTest::newRow("beyond the end") << QString() << QString() << 20 << 4;
        // Passes 4, 5, 7 and 8 are returned, and the odd numbers are clinic visits, which leaves 7
        // and 5. With offset 1 the page holds just 5, while the total is 2.
        QTest::newRow("status and search") << u"RETURNED"_s << u"  clinic "_s << 1 << 2;
        QTest::newRow("a search holding a quote") << QString() << u"O'Brien"_s << 0 << 10;
    }
    void pagesOfTheList() {
        QFETCH(QString, status);
        QFETCH(QString, search);
        QFETCH(int, offset);
        QFETCH(int, limit);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"ADM-001"_s, u"Mary O'Brien"_s);
        // The three remainders overlap on purpose, giving each filter a different subset: 3, 6 and
        // 9 carry the name with the apostrophe, odd numbers the clinic visit, and 4, 5, 7 and 8 a
        // return.
        for (int n = 1; n <= 10; ++n) {
            GatePassRecord r = pass(learner, n % 3 ? u"Amina Wanjiru"_s : u"Mary O'Brien"_s, u"Day Exeat"_s,
                                    n % 2 ? u"Clinic visit"_s : u"Sports day"_s);
            QVERIFY(dbm->saveGatePass(r));
            if (n % 4 == 0 || n == 5 || n == 7) QVERIFY(dbm->markGatePassReturned(r.id, QString()));
        }
        const QList<GatePassRecord> all = dbm->fetchGatePasses(status, search).value();
        const Fetched<RecordPage<GatePassRecord>> read =
            dbm->gatePasses().fetchGatePassPage(status, search, {offset, limit});
        QVERIFY2(read.ok(), qPrintable(read.why()));
        const RecordPage<GatePassRecord> &page = read.value();
        QCOMPARE(page.total, int(all.size()));
        QStringList expected;
        // mid() shortens the slice at the end of the list and gives an empty one beyond it, the
        // same cut the page reader must make: offset 8 with limit 4 leaves two of ten.
        for (const GatePassRecord &r : all.mid(offset, limit))
            expected << gatePassNumber(r.id);
        QStringList found;
        for (const GatePassRecord &r : page.rows)
            found << gatePassNumber(r.id);
        QCOMPARE(found, expected);
    }

    void deletingALearnerRemovesTheirPasses() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int amina = addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s);
        const int brian = addLearner(u"ADM-002"_s, u"Brian Otieno"_s);
        // The surviving pass is saved between the two that must go, so removing a run of
        // neighbouring rows or just the newest would not pass.
        for (int learner : {amina, brian, amina}) {
            GatePassRecord r = pass(learner, learner == amina ? u"Amina Wanjiru"_s : u"Brian Otieno"_s);
            QVERIFY(dbm->saveGatePass(r));
        }
        QVERIFY(dbm->deleteStudent(amina));
        const QList<GatePassRecord> left = dbm->fetchGatePasses(u"All Statuses"_s, QString()).value();
        // Checked before first() is called, which must not be used on an empty list.
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().student_id, brian);
    }

    // With no open database the writers fail (the save saying why) and the readers fail too,
    // never answering an empty register.
    void closedDatabase() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        GatePassRecord r = pass(addLearner(u"ADM-001"_s, u"Amina Wanjiru"_s), u"Amina Wanjiru"_s);
        QVERIFY(dbm->saveGatePass(r));
        const int id = r.id;
        dbm->closeDatabase();

        GatePassRecord another = pass(1, u"Amina Wanjiru"_s);
        QString error;
        QVERIFY(!dbm->saveGatePass(another, &error));
        QCOMPARE(error, u"Database not open."_s);
        QCOMPARE(another.id, 0);
        // A marker text shows that this writer fails without touching the error, unlike the save
        // above. Callers must go by the result and not wait for a reason.
        error = u"untouched"_s;
        QVERIFY(!dbm->markGatePassReturned(id, QString(), &error));
        QCOMPARE(error, u"untouched"_s);
        QVERIFY(!dbm->deleteGatePass(id));
        // ok() is what separates a failed read from a register with no passes, so callers have to
        // ask it before they take the value.
        QVERIFY(!dbm->fetchGatePasses(QString(), QString()).ok());
        QVERIFY(!dbm->gatePasses().fetchGatePassPage(QString(), QString(), {0, 100}).ok());
    }
};

// The main function needs no GUI, as these tests open no window. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(GatePassesTest)
#include "tst_gate_passes.moc"
