// A failure of the database reaches the desk as the sentence the query helper chose by SQLite's
// result code where the failure arose: another program's lock, a number already taken, a file
// that takes no writes, a table that cannot be read. The message shows it as it came, with the
// caller's own words around it, and no engine words reach the screen; they are in the log.

#include "core/database/EngineWords.h"
#include "core/database/SqlQuery.h"
#include "support/OtherConnection.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kLocked =
    u"Another program is using the school's database just now. Wait a moment or close that "
    "program, then try again."_s;
const QString kDisk = u"The school's database could not be written on this computer: its disk may be full, "
                      "removed or read-only. Free space or put the disk back, then try again."_s;
const QString kClash =
    u"This clashes with records already stored (a number that must be unique, or a record it "
    "needs that is not there), so nothing was saved. Check what was entered and try again."_s;
const QString kOther = u"The school's records could not be read or updated. Try again; if it happens again, "
                       "restore the latest backup or ask your support contact."_s;

} // namespace

class DeskFailuresTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }

    void failuresReachTheDeskAsSentences_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("engineWords");
        QTest::addColumn<QString>("shown");
        QTest::newRow("another program's lock")
            << u"warning"_s << u"lock"_s << u"database is locked"_s << kLocked;
        QTest::newRow("a number already taken")
            << u"critical"_s << u"unique"_s << u"UNIQUE constraint failed: t.code"_s << kClash;
        QTest::newRow("a file that takes no writes")
            << u"information"_s << u"readonly"_s << u"attempt to write a readonly database"_s << kDisk;
        QTest::newRow("a table away") << u"question"_s << u"away"_s << u"no such table: t"_s << kOther;
    }
    void failuresReachTheDeskAsSentences() {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QFETCH(QString, engineWords);
        QFETCH(QString, shown);
        DatabaseManager::setBusyTimeout(50);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QSqlDatabase db = scratch.db();
        QVERIFY(execStatement(db, u"CREATE TABLE t (id INTEGER PRIMARY KEY, code TEXT UNIQUE)"_s));
        QVERIFY(execStatement(db, u"INSERT INTO t (code) VALUES ('A-1')"_s));
        OtherConnection other(scratch.path());
        QVERIFY(other.ok());
        if (fault == u"lock") QVERIFY(other.exec(u"BEGIN IMMEDIATE"_s));
        if (fault == u"readonly") QVERIFY(execStatement(db, u"PRAGMA query_only = 1"_s));
        if (fault == u"away") QVERIFY(execStatement(db, u"ALTER TABLE t RENAME TO away"_s));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Statement failed to \\w+ : "_s +
                                                              QRegularExpression::escape(engineWords)));
        SqlQuery insert(db, u"INSERT INTO t (code) VALUES (?)"_s);
        QString error;
        QVERIFY(!insert.add(u"A-1"_s).exec(&error));
        QCOMPARE(error, shown);

        ScriptedPrompts prompts;
        const QString text = u"Item not saved: "_s + error;
        Prompts *desk = Prompts::instance();
        if (kind == u"information") desk->information(nullptr, u"Title"_s, text);
        if (kind == u"warning") desk->warning(nullptr, u"Title"_s, text);
        if (kind == u"critical") desk->critical(nullptr, u"Title"_s, text);
        if (kind == u"question") desk->question(nullptr, u"Title"_s, text);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().kind, kind);
        QCOMPARE(prompts.messages.first().text, text);
        QVERIFY2(!holdsEngineWords(prompts.messages.first().text), qPrintable(prompts.messages.first().text));
        if (fault == u"lock") QVERIFY(other.exec(u"ROLLBACK"_s));
        if (fault == u"readonly") QVERIFY(execStatement(db, u"PRAGMA query_only = 0"_s));
    }

    // Each trouble has a sentence of its own in the school's words; which trouble it was travels
    // with the failure (Failure, Fetched::trouble), never read back out of the words.
    void sentencesTellTheirTrouble() {
        QSet<QString> sentences;
        for (const EngineTrouble trouble :
             {EngineTrouble::Busy, EngineTrouble::Damaged, EngineTrouble::Disk, EngineTrouble::Clash,
              EngineTrouble::Memory, EngineTrouble::Other}) {
            const QString sentence = engineSentence(trouble);
            // "ran out of memory" says what the engine's "out of memory" does, in the school's words.
            if (trouble != EngineTrouble::Memory) QVERIFY2(!holdsEngineWords(sentence), qPrintable(sentence));
            sentences.insert(sentence);
        }
        QCOMPARE(sentences.size(), 6);
    }
};

QTEST_MAIN(DeskFailuresTest)
#include "tst_deskfailures.moc"
