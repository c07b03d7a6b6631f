/*
 * Runs whole attendance syncs against a scripted terminal on the loopback address and checks four
 * things: the returned count, the message for the desk, the requests the terminal received and the
 * rows left in the database. A handler passed to FakeTerminal maps each request to the bytes sent
 * back, so a test changes the terminal's behaviour by changing that function. The device manager
 * is a shared instance that outlives each test, while the database is new for each one, so init()
 * also puts the session limits back. Several tests hold a lock, refuse a write or watch from a
 * second connection to show how the log is committed.
 */
#include "core/database/DatabaseManager.h"
#include "devices/FakeTerminal.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/OtherConnection.h"
#include "support/SilentPeer.h"
#include "support/TestDatabase.h"
#include "support/TextCases.h"
#include "support/WriteObstacle.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

using namespace quellora;
using namespace Qt::StringLiterals;
using namespace quellora::test;

namespace {

// The replies carry this session, and requests after the handshake must repeat it. The key test's
// expected payload also depends on it, so changing the value means computing that payload again.
constexpr quint16 kSession = 0x1234;

// Five punches of 14 March 2026; two name nobody.
QByteArray textLog() {
    // Against the people added in init(), 1001 and ADM-002 are learners, T-0007 is staff and the
    // last two match nobody. A full sync therefore returns 3, stores 5 log rows and makes 2
    // attendance marks, numbers the tests below repeat. The last line has no line feed and must
    // still be read.
    return QByteArrayLiteral("1001|FINGERPRINT|2026-03-14T07:42:10\n"
                             "ADM-002|RFID_CARD|2026-03-14T07:44:00\n"
                             "T-0007|FINGERPRINT|2026-03-14T07:50:00\n"
                             "9|PIN|2026-03-14T07:55:00\n"
                             "ZZZ-NOBODY|FACE|2026-03-14T08:30:00");
}

// Wraps one block of bytes as the list a handler returns; a handler that returns an empty list
// leaves the request unanswered.
QList<QByteArray> one(const QByteArray &bytes) {
    return {bytes};
}

// The four-byte, low-byte-first total that a 1500 reply announces before the chunks of the log.
QByteArray sizeHeader(quint32 size) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(size, bytes.data());
    return bytes;
}

// A terminal that opens without a key and serves the log in the read acknowledgement.
QList<QByteArray> plainTerminal(const TerminalRequest &r) {
    if (r.command == 1000) return one(reply(2000, kSession, r));
    if (r.command == 13) return one(reply(2000, kSession, r, textLog()));
    return one(reply(2000, kSession, r));
}

} // namespace

class TestTerminalSync : public QObject {
    Q_OBJECT

private:
    // Made anew in init() and dropped in cleanup(), so rows, triggers and settings from one test
    // can't reach the next.
    std::unique_ptr<ScratchDatabase> m_database;

    // Blocks until the sync is over and returns the number of punches matched to a person. Zero
    // can mean a failure, a log already taken or a log of unknown ids, so callers need the message
    // or the row counts to tell these apart.
    int sync(const FakeTerminal &terminal, QString *message) {
        return BiometricDeviceManager::instance()->syncAttendanceTerminal(QStringLiteral("127.0.0.1"),
                                                                          terminal.port(), message);
    }
    // The port differs from one FakeTerminal to the next, so expected messages are filled in at
    // run time.
    QString failure(const char *text, const FakeTerminal &terminal) {
        return QString::fromLatin1(text).arg(QStringLiteral("127.0.0.1")).arg(terminal.port());
    }
    // Counts stored punches, matched or not, so it can be higher than what sync() returns.
    int logged() {
        return scalar(m_database->db(), QStringLiteral("SELECT COUNT(*) FROM biometric_punch_logs")).toInt();
    }

private slots:
    void initTestCase() { setApplicationIdentity(); }

    void init() {
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
        const QSqlDatabase db = m_database->db();
        // arg() replaces every %1 in the statement, so id 1 gives ADM-001 and Learner 1. The punch
        // 9 in textLog() stays unknown because only ids 1 to 3 exist.
        for (int id = 1; id <= 3; ++id)
            QVERIFY(exec(db, QStringLiteral(
                                 "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, "
                                 "grade_level, stream, pathway, boarding_status, guardian_name, "
                                 "guardian_phone, guardian_email, created_at) VALUES (%1, 'ADM-00%1', "
                                 "'Learner %1', 'F', '2014-01-01', '', 'Grade 4', 'East', '', 'Day', "
                                 "'G', '0700', '', '2026-01-01')")
                                 .arg(id)));
        QVERIFY(exec(
            db, QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                               "email, qualification) VALUES ('T-0007', 'Teacher Seven', '', 'Maths', '', "
                               "'', '')")));
        // Two minutes and 64 MiB are ample for an ordinary session. They are set before every test
        // because some tests tighten them on the shared manager.
        BiometricDeviceManager::instance()->setSessionLimits(120000, 64 * 1024 * 1024);
    }
    void cleanup() { m_database.reset(); }

    void plainSessionReconcilesTheLog() {
        FakeTerminal terminal(plainTerminal);
        QSignalSpy completed(BiometricDeviceManager::instance(),
                             &BiometricDeviceManager::terminalSyncCompleted);
        QString message;
        QCOMPARE(sync(terminal, &message), 3);
        QCOMPARE(message, QStringLiteral("Synced 3 biometric punches from 127.0.0.1:%1 (0 attendance records "
                                         "auto-corrected).")
                              .arg(terminal.port()));
        QCOMPARE(completed.size(), 1);
        // Each entry is a command and a number that rises by one with each request. QTRY_COMPARE
        // keeps the event loop running until the closing 1001 has been recorded, so the check does
        // not depend on its having arrived when sync() returned.
        QTRY_COMPARE(terminal.sequence(), QStringList({u"1000/1"_s, u"13/2"_s, u"1001/3"_s}));
        // The handshake goes out with session 0, since the terminal assigns the session in its
        // reply.
        for (const TerminalRequest &r : terminal.requests())
            QCOMPARE(r.session, r.command == 1000 ? quint16(0) : kSession);
        // The rows keep the order of the log, and each match strategy shows which kind of id was
        // recognised. Unknown ids are stored as pending rather than dropped.
        QCOMPARE(queryRows(m_database->db(),
                           QStringLiteral(
                               "SELECT device_user_id, mapped_person_type, match_strategy, attendance_action "
                               "FROM biometric_punch_logs ORDER BY id")),
                 QStringList({u"1001|STUDENT|NUMERIC_PIN_HEURISTIC|MARKED_PRESENT"_s,
                              u"ADM-002|STUDENT|QR_BARCODE_MATCH|MARKED_PRESENT"_s,
                              u"T-0007|STAFF|STAFF_ID_MATCH|STAFF_CLOCK_IN"_s,
                              u"9|UNKNOWN|UNMAPPED|UNMAPPED_PENDING"_s,
                              u"ZZZ-NOBODY|UNKNOWN|UNMAPPED|UNMAPPED_PENDING"_s}));

        // The terminal sends its whole log again: nothing it sent before is decided twice.
        QCOMPARE(sync(terminal, &message), 0);
        QCOMPARE(logged(), 5);
        QCOMPARE(scalar(m_database->db(), QStringLiteral("SELECT COUNT(*) FROM attendance")).toInt(), 2);
    }

    // A punch whose mark cannot be written fails the sync as a whole: the log is kept whole or
    // not at all, and the desk is told why rather than given a count of punches not kept.
    void punchThatCannotBeWrittenFailsTheSync() {
        // The trigger refuses every new mark, so the sync already fails at the first learner's
        // punch.
        QVERIFY(
            exec(m_database->db(), QStringLiteral("CREATE TRIGGER refuse_mark BEFORE INSERT ON attendance "
                                                  "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")));
        FakeTerminal terminal(plainTerminal);
        QString message;
        QCOMPARE(sync(terminal, &message), 0);
        // The desk is shown a sentence made from the engine's error, so the expected text goes
        // through the same conversion.
        QVERIFY2(message.contains(sentenceForEngineWords(u"disk I/O error"_s)), qPrintable(message));
        QCOMPARE(logged(), 0);
        QCOMPARE(scalar(m_database->db(), QStringLiteral("SELECT COUNT(*) FROM attendance")).toInt(), 0);
    }

    // A write refused at the second learner's punch, after the first learner's mark, trail entry
    // and log row went in, leaves none of the log: the desk is told why, and the next sync takes
    // every punch once, each learner's mark with its one entry in an unbroken trail.
    void punchRefusedMidLogKeepsNothing_data() {
        // Each row names a table and a condition that only the second learner's punch meets, so
        // the refusal comes at a different one of the three writes while the first learner's
        // writes have gone through.
        addTextCases(
            {"table", "refusedRow"},
            {{"the mark", {u"attendance"_s, u"NEW.student_id = 2"_s}},
             {"the trail entry", {u"audit_logs"_s, u"NEW.details LIKE 'Learner 2 (ADM-002) marked%'"_s}},
             {"the log row", {u"biometric_punch_logs"_s, u"NEW.device_user_id = 'ADM-002'"_s}}});
    }
    void punchRefusedMidLogKeepsNothing() {
        QFETCH(QString, table);
        QFETCH(QString, refusedRow);
        const QSqlDatabase db = m_database->db();
        const auto count = [&db](const char *what) { return scalar(db, QString::fromLatin1(what)).toInt(); };
        // Only learners' marks leave this kind of trail entry, so the staff punch and the two
        // unknown ones add nothing to the expected list.
        const auto entries = [&] {
            return queryRows(
                db, u"SELECT details FROM audit_logs WHERE action = 'ATTENDANCE_PUNCH' ORDER BY id"_s);
        };
        // RAISE(ABORT) undoes only the refused statement and leaves the transaction open. The
        // empty tables checked below therefore depend on the sync rolling back the first learner's
        // writes itself.
        QVERIFY(exec(db, u"CREATE TRIGGER refuse_second BEFORE INSERT ON %1 WHEN %2 BEGIN "
                         "SELECT RAISE(ABORT, 'disk I/O error'); END"_s.arg(table, refusedRow)));
        FakeTerminal terminal(plainTerminal);
        QString message;
        QCOMPARE(sync(terminal, &message), 0);
        QVERIFY2(message.contains(sentenceForEngineWords(u"disk I/O error"_s)), qPrintable(message));
        QCOMPARE(logged(), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM attendance"), 0);
        QCOMPARE(entries(), QStringList());

        QVERIFY(exec(db, u"DROP TRIGGER refuse_second"_s));
        // The first run must take all five punches, so the refused attempt may not have marked any
        // of them as already seen. The second run gets the same log, must return 0 and must leave
        // every count and trail entry as it was.
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(sync(terminal, &message), run == 0 ? 3 : 0);
            QCOMPARE(logged(), 5);
            QCOMPARE(count("SELECT COUNT(*) FROM attendance WHERE status = 'Present'"), 2);
            QCOMPARE(entries(),
                     QStringList({u"Learner 1 (ADM-001) marked Present on 2026-03-14 by a punch at 07:42 "
                                  "(FINGERPRINT)"_s,
                                  u"Learner 2 (ADM-002) marked Present on 2026-03-14 by a punch at 07:44 "
                                  "(RFID_CARD)"_s}));
            QVERIFY(auditChainIntact());
        }
    }

    // Every punch's statements go through and the log's commit alone is refused: nothing of the
    // log is kept, and the next sync takes every punch once.
    void logRefusedAtItsCommitKeepsNothing() {
        const QSqlDatabase db = m_database->db();
        // The obstacle lets the inserts succeed and refuses only the commit, so an error that
        // surfaces after the last punch must still turn the result into 0 and reach the message.
        WriteObstacle gate(u"commit"_s, m_database->path(), db, u"biometric_punch_logs"_s);
        QVERIFY(gate.ok());
        FakeTerminal terminal(plainTerminal);
        QString message;
        QCOMPARE(sync(terminal, &message), 0);
        QVERIFY2(message.contains(gate.shownReason()), qPrintable(message));
        QCOMPARE(logged(), 0);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM attendance"_s).toInt(), 0);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM audit_logs WHERE action = 'ATTENDANCE_PUNCH'"_s).toInt(),
                 0);

        // With the obstacle gone, the same log has to go in whole, which shows that the failed
        // commit left neither rows nor an open transaction behind.
        QVERIFY(gate.lift());
        QCOMPARE(sync(terminal, &message), 3);
        QCOMPARE(logged(), 5);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM audit_logs WHERE action = 'ATTENDANCE_PUNCH'"_s).toInt(),
                 2);
        QVERIFY(auditChainIntact());
    }

    // The log is reconciled off the window: while another program holds the write lock, the
    // reconciliation waits for it on its worker and the window goes on, here lifting the lock
    // once the terminal's session is over. Reconciled on the window, it would wait out the busy
    // limit with the window held and take nothing.
    void logIsReconciledOffTheWindow() {
        OtherConnection other(m_database->path());
        QVERIFY(other.ok());
        // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the
        // lock is already held when the sync starts.
        QVERIFY(other.exec(u"BEGIN IMMEDIATE"_s));
        FakeTerminal terminal(plainTerminal);
        int ticksAfterSession = 0;
        QTimer lift;
        // The lock is released only from this timer, so it is released in time only if sync()
        // keeps the event loop of this thread running. Ticks count once the terminal has received
        // 1001, and the tenth, about 100 ms later, commits. The test for exactly 10 makes the
        // commit happen once, though the timer goes on firing.
        connect(&lift, &QTimer::timeout, this, [&] {
            if (!terminal.sequence().join(u' ').contains(u"1001/"_s)) return;
            if (++ticksAfterSession == 10) QVERIFY(other.exec(u"COMMIT"_s));
        });
        lift.start(10);
        QString message;
        QCOMPARE(sync(terminal, &message), 3);
        QVERIFY2(ticksAfterSession >= 10, "the window did not run while the log was reconciled");
        QCOMPARE(logged(), 5);
    }

    // A log longer than a slice is taken slice by slice: a save at the desk waiting on the write
    // lock gets in between two slices and finds part of the log stored, and the whole log stands
    // at the end. Taken in one transaction, the save would find none of it or all of it.
    void longLogLeavesTheLockBetweenSlices() {
        // Two full slices and a remainder give at least two gaps between transactions in which a
        // save can get in.
        const int punches = 2 * BiometricDeviceManager::kPunchesPerSlice + 50;
        QByteArray log;
        // Each id is different, so no punch is taken for a repeat. The minute is i / 60, so the
        // times stay within the hour only up to 3600 punches; a much larger slice size would need
        // another way to spread them.
        for (int i = 0; i < punches; ++i)
            log += u"NOBODY-%1|FACE|2026-03-14T08:%2:%3\n"_s.arg(i)
                       .arg(i / 60, 2, 10, QLatin1Char('0'))
                       .arg(i % 60, 2, 10, QLatin1Char('0'))
                       .toLatin1();
        FakeTerminal terminal([log](const TerminalRequest &r) {
            return one(reply(2000, kSession, r, r.command == 13 ? log : QByteArray()));
        });
        QSqlDatabase db = m_database->db();
        QList<int> seen;
        QTimer save;
        // Every 2 ms this tries a write, as a save at the desk would. A refused write is simply
        // tried again at the next tick; after one that succeeds, the number of log rows then
        // visible is noted.
        connect(&save, &QTimer::timeout, this, [&] {
            QSqlQuery write(db);
            if (!write.exec(u"INSERT INTO school_settings (key, value) VALUES ('desk_save', '%1') ON "
                            u"CONFLICT(key) DO UPDATE SET value = excluded.value"_s.arg(seen.size())))
                return;
            seen << scalar(db, u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt();
        });
        save.start(2);
        QString message;
        // The count is not checked because nobody in this log is known, so it would be 0 on
        // success as well as on failure. The message tells the two apart.
        sync(terminal, &message);
        save.stop();
        QVERIFY2(message.startsWith(u"Synced "_s), qPrintable(message));
        QCOMPARE(logged(), punches);
        // A count strictly between 0 and the total can only be seen if a slice was committed while
        // others were still to come.
        QVERIFY2(std::any_of(seen.cbegin(), seen.cend(), [&](int n) { return n > 0 && n < punches; }),
                 "no save got in between two slices of the log");
    }

    // The whole log is one transaction, reconciled off the window and told to the desk's pages
    // once it stands: each punch announced finds the whole log (five punches, two marks of the
    // day) in the file, seen from another connection.
    void logCommitsAsOneBatch() {
        // A second connection sees only committed rows, so it can tell a finished log from one
        // still inside its transaction.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(m_database->path());
        QVERIFY(other.open());
        QList<int> seenByOther;
        const QMetaObject::Connection watch =
            connect(BiometricDeviceManager::instance(), &BiometricDeviceManager::punchProcessed, this, [&] {
                seenByOther
                    << scalar(other, QStringLiteral("SELECT COUNT(*) FROM biometric_punch_logs")).toInt() +
                           scalar(other, QStringLiteral("SELECT COUNT(*) FROM attendance")).toInt();
            });
        FakeTerminal terminal(plainTerminal);
        QString message;
        QCOMPARE(sync(terminal, &message), 3);
        // The slot holds references to locals of this test while the manager lives on, so it has
        // to be disconnected before they go away.
        disconnect(watch);
        // Each of the five punches is announced, known or not, and each time 5 log rows + 2 marks
        // = 7 are already in the file. Signals sent during the transaction would have seen 0.
        QCOMPARE(seenByOther, QList<int>({7, 7, 7, 7, 7}));
        QCOMPARE(scalar(other, QStringLiteral("SELECT COUNT(*) FROM biometric_punch_logs")).toInt(), 5);
        other.close();
        // The handle must let go of the connection before removeDatabase(), or Qt warns that the
        // connection is still in use.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    // A terminal that keeps sending within every step's time limit is stopped by the session's
    // deadline, not by the memory running out.
    void deadlineEndsAnEndlessSession() {
        // The deadline is 1.5 seconds and the size limit is 2^40 bytes, far more than can arrive
        // in that time, so only the deadline can end the session.
        BiometricDeviceManager::instance()->setSessionLimits(1500, qint64(1) << 40);
        FakeTerminal terminal([](const TerminalRequest &r) -> QList<QByteArray> {
            // The announced size is 0, so there is no total at which the download could count as
            // complete, and the chunks then keep coming.
            if (r.command == 13) return {reply(1500, kSession, r, sizeHeader(0)), kEndlessChunks};
            return one(reply(2000, kSession, r));
        });
        QElapsedTimer timer;
        timer.start();
        QString message;
        QCOMPARE(sync(terminal, &message), 0);
        // The bound is ten times the deadline, which leaves room for a slow machine and still
        // catches a session that only ends by some longer limit.
        QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(message, failure("Attendance buffer read timed out on %1:%2.", terminal));
        QCOMPARE(logged(), 0);
    }

    void commKeyAndChunkedDownload() {
        // The key is stored as a setting before the sync, which has to pick it up itself, as
        // sync() passes only an address and a port.
        QVERIFY(DatabaseManager::instance()->setSecretSetting(QStringLiteral("biometric_comm_key"),
                                                              QStringLiteral("123456")));
        const QByteArray data = textLog();
        FakeTerminal terminal([&data](const TerminalRequest &r) -> QList<QByteArray> {
            switch (r.command) {
            case 1000:
                return one(reply(2005, kSession, r));
            case 1102:
                // Only the payload computed from key 123456 and session 0x1234 is accepted; any
                // other gets 2001, which the sync reports as a rejected key.
                return one(reply(r.payload == QByteArray::fromHex("267f32eb") ? 2000 : 2001, kSession, r));
            case 13: {
                // Announcement and every chunk in one segment, the closing acknowledgement too.
                return one(reply(1500, kSession, r, sizeHeader(quint32(data.size()))) +
                           reply(1501, kSession, r, data.left(50)) + reply(1501, kSession, r, data.mid(50)) +
                           reply(2000, kSession, r));
            }
            default:
                return one(reply(2000, kSession, r));
            }
        });
        QString message;
        QCOMPARE(sync(terminal, &message), 3);
        // Compared with the plain session, the key adds request 1102 and the chunked download adds
        // 1502 before the closing 1001, and the numbering runs on through both.
        QTRY_COMPARE(terminal.sequence(),
                     QStringList({u"1000/1"_s, u"1102/2"_s, u"13/3"_s, u"1502/4"_s, u"1001/5"_s}));
        QCOMPARE(terminal.requests().at(1).payload.toHex(), QByteArray("267f32eb"));
        QCOMPARE(logged(), 5);
    }

    void repliesSplitByteByByte() {
        // Sent one byte at a time, even the packet header is spread over several pieces, so the
        // reader must gather bytes until a whole packet is there.
        FakeTerminal terminal([](const TerminalRequest &r) { return bytewise(plainTerminal(r).first()); });
        QString message;
        QCOMPARE(sync(terminal, &message), 3);
        QCOMPARE(logged(), 5);
    }

    // Every hostile or broken terminal ends with its step's text, writes nothing, and sends
    // no closing command. A terminal that let the time run out is said to have timed out; one
    // that hung up, spoke something else or sent too much is said to have done that.
    void hostileTerminals_data() {
        // The number selects a branch in the handler of hostileTerminals(), so a new row needs a
        // branch of its own there. A number without one acts like a working terminal.
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QString>("expected");
        const QString notTheProtocol =
            u"Attendance terminal handshake failed on %1:%2: the reply is not the terminal protocol."_s;
        QTest::newRow("wrong marker") << 0 << notTheProtocol;
        QTest::newRow("bad checksum") << 1 << notTheProtocol;
        QTest::newRow("silent at the handshake")
            << 2 << u"Attendance terminal handshake timed out on %1:%2."_s;
        QTest::newRow("unknown handshake reply") << 3 << u"Invalid handshake response from %1:%2."_s;
        QTest::newRow("key refused") << 4
                                     << u"Attendance terminal rejected CommKey authentication on %1:%2."_s;
        QTest::newRow("silent at the key")
            << 5 << u"Attendance terminal CommKey authentication timed out on %1:%2."_s;
        QTest::newRow("silent at the read") << 6 << u"Attendance buffer read timed out on %1:%2."_s;
        QTest::newRow("4 GB declared length")
            << 7 << u"Attendance buffer read failed on %1:%2: the reply is too large."_s;
        QTest::newRow("4 GB announced log")
            << 8 << u"Attendance buffer read failed on %1:%2: the log is too large."_s;
        QTest::newRow("silent between chunks") << 9 << u"Attendance buffer read timed out on %1:%2."_s;
        QTest::newRow("endless chunks")
            << 10 << u"Attendance buffer read failed on %1:%2: the log is too large."_s;
        QTest::newRow("unknown read reply") << 11 << u"Failed to decode attendance buffer from %1:%2."_s;
        QTest::newRow("web server") << 12 << notTheProtocol;
        QTest::newRow("hangs up at the handshake")
            << 13 << u"Attendance terminal handshake failed on %1:%2: the terminal closed the connection."_s;
        QTest::newRow("hangs up between chunks")
            << 14 << u"Attendance buffer read failed on %1:%2: the terminal closed the connection."_s;
    }

    void hostileTerminals() {
        QFETCH(int, behaviour);
        QFETCH(QString, expected);
        // The 256 KiB limit is small enough for the endless chunks to hit it well before the 10
        // second deadline, which is why that row expects "too large" while
        // deadlineEndsAnEndlessSession() expects a timeout.
        BiometricDeviceManager::instance()->setSessionLimits(10000, 256 * 1024);
        FakeTerminal terminal([behaviour](const TerminalRequest &r) -> QList<QByteArray> {
            QByteArray answer = reply(2000, kSession, r);
            if (r.command == 1000) {
                // Bytes 0-3 of a packet are the marker and bytes 10-11 the checksum, so these two
                // lines each damage one field and leave the rest of the reply valid.
                if (behaviour == 0) answer[1] = 'X';
                if (behaviour == 1) answer[10] = char(answer[10] ^ 0x40);
                if (behaviour == 2) return {};
                if (behaviour == 3) return one(reply(1234, kSession, r));
                // Both rows ask for a key: row 4 then refuses the one it gets, and row 5 never
                // answers it.
                if (behaviour == 4 || behaviour == 5) return one(reply(2005, kSession, r));
                if (behaviour == 12) return one("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                if (behaviour == 13) return {kHangUp};
                return one(answer);
            }
            if (r.command == 1102)
                return behaviour == 5 ? QList<QByteArray>() : one(reply(2001, kSession, r));
            if (r.command == 13) {
                if (behaviour == 6) return {};
                if (behaviour == 7) {
                    // This overwrites the packet's own length field, whereas the next case keeps a
                    // valid packet and announces a huge log inside it. The two must be refused
                    // with different texts.
                    qToLittleEndian<quint32>(0xFFFFFFF0u, answer.data() + 4);
                    return one(answer);
                }
                if (behaviour == 8) return one(reply(1500, kSession, r, sizeHeader(0xFFFFFFFFu)));
                // Of 4000 announced bytes only 5 arrive. The size is below the limit, so the
                // session waits for the rest and ends by timeout here, or by the closed connection
                // in row 14.
                if (behaviour == 9)
                    return one(reply(1500, kSession, r, sizeHeader(4000)) +
                               reply(1501, kSession, r, "x|y|z"));
                if (behaviour == 10) return {reply(1500, kSession, r, sizeHeader(0)), kEndlessChunks};
                if (behaviour == 11) return one(reply(1600, kSession, r));
                if (behaviour == 14)
                    return {reply(1500, kSession, r, sizeHeader(4000)) + reply(1501, kSession, r, "x|y|z"),
                            kHangUp};
            }
            return one(answer);
        });
        QString message;
        QCOMPARE(sync(terminal, &message), 0);
        QCOMPARE(message, expected.arg(QStringLiteral("127.0.0.1")).arg(terminal.port()));
        QCOMPARE(logged(), 0);
        // After a failed step the sync must leave without the closing 1001, even when the
        // handshake had succeeded.
        for (const TerminalRequest &r : terminal.requests())
            QVERIFY(r.command != 1001);
    }

    void configuredTerminal() {
        DatabaseManager *database = DatabaseManager::instance();
        // Zero, text and a number above 65535 all fall back to 4370. Cut to 16 bits without a
        // range check, 70000 would have become port 4464.
        for (const char *text : {"0", "abc", "70000"}) {
            database->setSetting(QStringLiteral("biometric_terminal_port"), QLatin1String(text));
            QCOMPARE(BiometricDeviceManager::instance()->terminalEndpoint().value().port, quint16(4370));
        }
        QString message;
        // The text for an unconfigured terminal is checked only when no demo terminal is
        // listening, so the test does not depend on what else runs on the machine.
        if (!BiometricDeviceManager::instance()->isDemoTerminalListening()) {
            QCOMPARE(BiometricDeviceManager::instance()->syncConfiguredTerminal(&message), 0);
            QVERIFY(
                message.startsWith(QLatin1String("No attendance terminal IP address is configured yet.")));
        }
        FakeTerminal terminal(plainTerminal);
        // The spaces around the address must be removed, or the sync at the end of this test could
        // not connect.
        database->setSetting(QStringLiteral("biometric_terminal_host"), QStringLiteral(" 127.0.0.1 "));
        database->setSetting(QStringLiteral("biometric_terminal_port"), QString::number(terminal.port()));
        // Settings that could not be read are no terminal nobody configured: the configured one
        // is not asked, and the message says what could not be read.
        QVERIFY(exec(database->database(), QStringLiteral("ALTER TABLE school_settings RENAME TO away")));
        // The result is kept and compared only after the table has its name back, because a failed
        // check leaves the function at once.
        const int unreadTaken = BiometricDeviceManager::instance()->syncConfiguredTerminal(&message);
        QVERIFY(exec(database->database(), QStringLiteral("ALTER TABLE away RENAME TO school_settings")));
        QCOMPARE(unreadTaken, 0);
        QCOMPARE(message,
                 QStringLiteral("The attendance terminal's address or key could not be read from the "
                                "school's settings, so nothing was synced. Please try again."));
        // No request arrived, so the sync stopped before opening a session with the terminal. The
        // same terminal then serves the last sync with the settings readable again.
        QCOMPARE(terminal.requests().size(), 0);
        QCOMPARE(BiometricDeviceManager::instance()->syncConfiguredTerminal(&message), 3);
    }

    void closedPortFailsToConnect() {
        quint16 port = 0;
        {
            // The inner scope closes the listener at its end, which leaves a port number that was
            // just in use and now has nobody behind it.
            FakeTerminal gone(plainTerminal);
            port = gone.port();
        }
        QString message;
        QCOMPARE(BiometricDeviceManager::instance()->syncAttendanceTerminal(QStringLiteral("127.0.0.1"), port,
                                                                            &message),
                 0);
        QCOMPARE(message,
                 QStringLiteral("Failed to connect to attendance terminal at 127.0.0.1:%1.").arg(port));

        // A terminal that never answers is not said to have refused.
        UnansweringPeer unanswering;
        QVERIFY(unanswering.ok());
        // The 300 ms limit must also cover the connection attempt, since this peer never gets as
        // far as a session.
        BiometricDeviceManager::instance()->setSessionLimits(300, 64 * 1024 * 1024);
        QCOMPARE(BiometricDeviceManager::instance()->syncAttendanceTerminal(QStringLiteral("127.0.0.1"),
                                                                            unanswering.port(), &message),
                 0);
        // The reason in brackets appears when the attempt ran out of time; the closed port above
        // gets the plain sentence without it.
        QCOMPARE(message, QStringLiteral("Failed to connect to attendance terminal at 127.0.0.1:%1 (Socket "
                                         "operation timed out).")
                              .arg(unanswering.port()));
    }
};

QTEST_GUILESS_MAIN(TestTerminalSync)
#include "tst_terminal_sync.moc"
