/*
 * Checks how parent notices are logged, read back and reconciled with rows an SMS gateway has
 * already written, going through the DatabaseManager singleton. Tests open a ScratchDatabase,
 * confirm it is ok, write through the manager, then judge the outcome from its readers or from SQL
 * run directly on the scratch connection. Both routes must therefore reach the same database. The
 * clock stays pinned for the whole run, so a default sent time can be compared as an exact string.
 */
#include "core/database/DatabaseManager.h"
#include "core/notices/NoticeRecords.h"
#include "core/util/Clock.h"
#include "support/EngineSentence.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a complete notice that a test can then spoil or vary one field at a time. The id, status
// and sent_at are left untouched, so a caller that doesn't set them relies on what logging fills
// in.
ParentNoticeRecord feeReminder(const QString &title = u"Fee Balance Reminder"_s) {
    ParentNoticeRecord r;
    r.notice_type = u"FEE_REMINDER"_s;
    r.channel = u"SMS_AND_EMAIL"_s;
    r.recipient_name = u"Grace Wanjiru"_s;
    r.recipient_contact = u"+254700000001 / grace@example.org"_s;
    r.student_admission = u"ADM-001"_s;
    r.title = title;
    r.message_text = u"Dear parent, the balance is KES 4,500.00."_s;
    return r;
}

// Maps each required column name to the record member that holds it. The key serves both as the
// test row's name and as the column expected in the driver's message, so it must match the
// schema's spelling. The admission is absent because a notice without one is accepted and reads
// back as empty text.
const QHash<QString, QString ParentNoticeRecord::*> kRequiredTexts = {
    {u"notice_type"_s, &ParentNoticeRecord::notice_type},
    {u"channel"_s, &ParentNoticeRecord::channel},
    {u"recipient_name"_s, &ParentNoticeRecord::recipient_name},
    {u"recipient_contact"_s, &ParentNoticeRecord::recipient_contact},
    {u"title"_s, &ParentNoticeRecord::title},
    {u"message_text"_s, &ParentNoticeRecord::message_text},
};

} // namespace

// Qt Test runs a slot ending in _data first, then calls its namesake once per row. Each call makes
// its own ScratchDatabase, so row counts and ids don't carry over from one case to the next.
class ParentNoticesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // This instant is the "2026-03-02 10:15:07" written out in the expected values below;
        // change them together.
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 7)));
    }
    void cleanupTestCase() { Clock::unpin(); }

    void loggedNoticeTakesItsDefaults_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sentAt");
        QTest::addColumn<QString>("admission");
        QTest::addColumn<QString>("storedStatus");
        QTest::addColumn<QString>("storedSentAt");
        QTest::addColumn<QString>("storedAdmission");
        // An empty string and a null QString are separate cases because Qt SQL binds a null
        // QString as NULL, and both have to end up with the same defaults.
        QTest::newRow("empty status and time")
            << u""_s << u""_s << u"ADM-001"_s << u"SENT"_s << u"2026-03-02 10:15:07"_s << u"ADM-001"_s;
        QTest::newRow("unset status and time") << QString() << QString() << u"ADM-001"_s << u"SENT"_s
                                               << u"2026-03-02 10:15:07"_s << u"ADM-001"_s;
        // Values the sender supplies must survive: neither the status nor the earlier time may be
        // replaced by SENT or by the pinned clock.
        QTest::newRow("held back, with its own time")
            << u"QUEUED_AWAITING_CONFIG"_s << u"2026-02-01 08:00:00"_s << u""_s << u"QUEUED_AWAITING_CONFIG"_s
            << u"2026-02-01 08:00:00"_s << u""_s;
        QTest::newRow("a broadcast concerning no learner")
            << u"SENT"_s << u""_s << QString() << u"SENT"_s << u"2026-03-02 10:15:07"_s << u""_s;
    }
    void loggedNoticeTakesItsDefaults() {
        QFETCH(QString, status);
        QFETCH(QString, sentAt);
        QFETCH(QString, admission);
        QFETCH(QString, storedStatus);
        QFETCH(QString, storedSentAt);
        QFETCH(QString, storedAdmission);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        ParentNoticeRecord notice = feeReminder();
        notice.status = status;
        notice.sent_at = sentAt;
        notice.student_admission = admission;
        QString error;
        QVERIFY2(dbm->logParentNotice(notice, &error), qPrintable(error));

        const QList<ParentNoticeRecord> log = dbm->fetchParentNotices().value();
        QCOMPARE(log.size(), 1);
        const ParentNoticeRecord &stored = log.first();
        QVERIFY(stored.id > 0);
        QCOMPARE(stored.status, storedStatus);
        QCOMPARE(stored.sent_at, storedSentAt);
        QCOMPARE(stored.student_admission, storedAdmission);
        QCOMPARE(stored.notice_type, notice.notice_type);
        QCOMPARE(stored.channel, notice.channel);
        QCOMPARE(stored.recipient_name, notice.recipient_name);
        QCOMPARE(stored.recipient_contact, notice.recipient_contact);
        QCOMPARE(stored.title, notice.title);
        QCOMPARE(stored.message_text, notice.message_text);
    }

    // A sender that leaves a needed text unset is told so by the driver, and nothing is logged.
    void unsetRequiredTextIsRefused_data() {
        QTest::addColumn<QString>("field");
        for (auto it = kRequiredTexts.cbegin(); it != kRequiredTexts.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
    void unsetRequiredTextIsRefused() {
        QFETCH(QString, field);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        ParentNoticeRecord notice = feeReminder();
        // The text must be a null QString, not an empty one, since only NULL trips a NOT NULL
        // constraint. The member pointer looked up by name picks the field to clear.
        notice.*kRequiredTexts.value(field) = QString();
        QString error;
        // Must come before the call that triggers the warning. Qt Test also fails the test if the
        // expected message never arrives, so for "title" this proves that parent_notices.title was
        // the column refused.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"NOT NULL constraint failed: parent_notices\\."_s + field));
        QVERIFY(!DatabaseManager::instance()->logParentNotice(notice, &error));
        QVERIFY2(error.contains(sentenceForEngineWords(u"NOT NULL constraint failed"_s)), qPrintable(error));
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM parent_notices"_s).toInt(), 0);
    }

    void readerReturnsTheNewestHundred_data() {
        QTest::addColumn<int>("logged");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("newest");
        QTest::addColumn<QString>("oldestListed");
        QTest::newRow("none") << 0 << 0 << u""_s << u""_s;
        QTest::newRow("three") << 3 << 3 << u"Notice 3"_s << u"Notice 1"_s;
        QTest::newRow("exactly a page") << 100 << 100 << u"Notice 100"_s << u"Notice 1"_s;
        // With ids 1 to 150 and a page of 100, the list runs from 150 down to 51.
        QTest::newRow("one hundred and fifty") << 150 << 100 << u"Notice 150"_s << u"Notice 51"_s;
    }
    void readerReturnsTheNewestHundred() {
        QFETCH(int, logged);
        QFETCH(int, listed);
        QFETCH(QString, newest);
        QFETCH(QString, oldestListed);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        for (int i = 1; i <= logged; ++i)
            QVERIFY(dbm->logParentNotice(feeReminder(u"Notice %1"_s.arg(i))));
        // Sent times out of order do not move a notice: the newest is the last one logged.
        QVERIFY(exec(scratch.db(), u"UPDATE parent_notices SET sent_at = '2020-01-01 00:00:00' "
                                   "WHERE id = (SELECT MAX(id) FROM parent_notices)"_s));
        // With nothing logged, MAX(id) is NULL, so the update above matches no row yet still
        // succeeds, and the empty case reaches this read.
        const QList<ParentNoticeRecord> log = dbm->fetchParentNotices().value();
        QCOMPARE(log.size(), listed);
        // first() and last() must not be called on an empty list.
        if (listed == 0) return;
        QCOMPARE(log.first().title, newest);
        QCOMPARE(log.last().title, oldestListed);
        for (qsizetype i = 1; i < log.size(); ++i)
            QVERIFY(log.at(i - 1).id > log.at(i).id);
    }

    // A delivered message is one row: the gateway's first "SENT" row of the same text after the
    // mark becomes the sender's notice (older rows, failed attempts and other messages stay as
    // they are); with no such row the notice is added.
    void deliveredNoticeTakesOverTheGatewayRow_data() {
        // The leading SENT row in each expected list is the one logged before the mark. In the
        // first case ids 2 and 3 follow it, and row 3 is taken over. The last two cases expect the
        // same list by different routes: in one, row 4 is converted; in the other, only three rows
        // exist and a fourth is added.
        QTest::addColumn<QStringList>("gatewayStatuses");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("gateway logged the delivery")
            << QStringList{u"FAILED"_s, u"SENT"_s}
            << QStringList{u"SMS_BROADCAST|SENT|"_s, u"SMS_BROADCAST|FAILED|"_s,
                           u"FEE_REMINDER|SENT|ADM-001|2026-03-02 10:15:07"_s};
        QTest::newRow("another sender's message meanwhile")
            << QStringList{u"FAILED"_s, u"SENT other"_s, u"SENT"_s}
            << QStringList{u"SMS_BROADCAST|SENT|"_s, u"SMS_BROADCAST|FAILED|"_s, u"SMS_BROADCAST|SENT|"_s,
                           u"FEE_REMINDER|SENT|ADM-001|2026-03-02 10:15:07"_s};
        QTest::newRow("nothing logged by the gateway")
            << QStringList{u"FAILED"_s, u"SENT other"_s}
            << QStringList{u"SMS_BROADCAST|SENT|"_s, u"SMS_BROADCAST|FAILED|"_s, u"SMS_BROADCAST|SENT|"_s,
                           u"FEE_REMINDER|SENT|ADM-001|2026-03-02 10:15:07"_s};
    }
    void deliveredNoticeTakesOverTheGatewayRow() {
        QFETCH(QStringList, gatewayStatuses);
        QFETCH(QStringList, stored);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // "SENT other": another message delivered meanwhile.
        const auto gatewayRow = [](const QString &status) {
            // The title differs from the sender's while the message text is the same, so a
            // takeover can't depend on the titles matching.
            ParentNoticeRecord row = feeReminder(u"SMS Notice"_s);
            row.notice_type = u"SMS_BROADCAST"_s;
            row.student_admission = QString();
            // Keeps the word before the first space, so "SENT other" is stored as SENT and differs
            // from a matching row only by its text.
            row.status = status.section(u' ', 0, 0);
            if (status.endsWith(u" other"_s)) row.message_text = u"Another message."_s;
            // A day earlier than the pinned clock, so the expected 10:15:07 on a converted row
            // shows that the gateway's time was replaced.
            row.sent_at = u"2026-03-01T09:00:00"_s;
            return row;
        };
        // Same text and status as a genuine match, but logged before the mark is read; it would be
        // converted if the mark were ignored.
        QVERIFY(dbm->logParentNotice(gatewayRow(u"SENT"_s)));
        const int mark = dbm->lastParentNoticeId().value();
        for (const QString &status : gatewayStatuses)
            QVERIFY(dbm->logParentNotice(gatewayRow(status)));
        QString error;
        QVERIFY2(dbm->logDeliveredNotice(mark, feeReminder(), &error), qPrintable(error));
        // In SQL, joining anything to NULL gives NULL, so the expected "SMS_BROADCAST|SENT|" also
        // shows that an unset admission is stored as empty text. The time is added only for the
        // sender's notice, and ordering by id reveals whether a row was converted in place or
        // appended.
        QCOMPARE(queryRows(scratch.db(), u"SELECT notice_type || '|' || status || '|' || "
                                         "student_admission || CASE WHEN notice_type = "
                                         "'FEE_REMINDER' THEN '|' || sent_at ELSE '' END "
                                         "FROM parent_notices ORDER BY id"_s),
                 stored);
    }

    // A log that cannot be read is a failure of every reader, never an empty log or a last id of
    // 0 (which would hand a sender every row ever logged as its own).
    void unreadLogIsAFailure() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->logParentNotice(feeReminder()));
        // Renaming the table makes reads fail with "no such table" while keeping its row for the
        // final check.
        QVERIFY(exec(scratch.db(), u"ALTER TABLE parent_notices RENAME TO away"_s));
        // The three results are collected first and judged only after the table has its name back,
        // because a failing QVERIFY returns at once and would skip the restoring rename.
        const Fetched<int> last = dbm->lastParentNoticeId();
        const Fetched<QList<ParentNoticeRecord>> after = dbm->fetchParentNoticesAfter(0);
        const Fetched<QList<ParentNoticeRecord>> newest = dbm->fetchParentNotices();
        QVERIFY(exec(scratch.db(), u"ALTER TABLE away RENAME TO parent_notices"_s));
        QVERIFY(!last.ok());
        QVERIFY(!after.ok());
        QVERIFY(!newest.ok());
        QVERIFY2(last.why().contains(sentenceForEngineWords(u"no such table"_s)), qPrintable(last.why()));
        // The same manager reads id 1 again, so the earlier failure doesn't linger once the table
        // is back.
        QCOMPARE(dbm->lastParentNoticeId().value(), 1);
    }
};

QTEST_GUILESS_MAIN(ParentNoticesTest)
#include "tst_parent_notices.moc"
