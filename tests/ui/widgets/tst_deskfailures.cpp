// Every message the desk shows goes through Prompts, and none shows the database engine's words:
// "database disk image is malformed Unable to fetch row" under Period Closing Failed, "database
// is locked Unable to fetch row" for a backup under another program's lock. The run of engine
// words in a refusal is shown as a sentence a school can act on, the caller's own words around it
// stay, and the text as it was is written to the log.

#include "core/database/EngineWords.h"
#include "support/ScriptedPrompts.h"
#include "support/TextCases.h"

#include <QRegularExpression>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kLocked =
    u"Another program is using the school's database just now. Wait a moment or close that "
    "program, then try again."_s;
const QString kDamaged =
    u"The school's database file is damaged. Restore the latest backup, or ask your support "
    "contact to check the database, before going on."_s;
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
    void engineWordsBecomeASentence_data() {
        addTextCases(
            {"kind", "text", "shown"},
            {
                {"period closing, damaged file",
                 {u"critical"_s, u"database disk image is malformed Unable to fetch row"_s, kDamaged}},
                {"backup under another program's lock",
                 {u"warning"_s, u"The backup could not be made: database is locked Unable to fetch row"_s,
                  u"The backup could not be made: "_s + kLocked}},
                {"words in brackets, then the caller's",
                 {u"warning"_s,
                  u"Payment not saved (database is locked Unable to commit transaction). Nothing "
                  "was posted."_s,
                  u"Payment not saved: "_s + kLocked + u" Nothing was posted."_s}},
                {"a full disk",
                 {u"information"_s, u"database or disk is full Unable to execute statement"_s, kDisk}},
                {"read-only", {u"question"_s, u"attempt to write a readonly database"_s, kDisk}},
                {"a refused commit",
                 {u"critical"_s, u"Save failed: FOREIGN KEY constraint failed Unable to commit transaction"_s,
                  u"Save failed: "_s + kClash}},
                {"a unique number",
                 {u"warning"_s, u"UNIQUE constraint failed: students.admission_no Unable to fetch row"_s,
                  kClash}},
                {"a table away",
                 {u"warning"_s, u"no such table: students Unable to execute statement"_s, kOther}},
                {"a column unreadable", {u"warning"_s, u"malformed JSON Unable to fetch row"_s, kOther}},
                {"two runs",
                 {u"critical"_s, u"Read: no such table: x. Write: database is locked"_s,
                  u"Read: "_s + kOther + u" Write: "_s + kLocked}},
                {"the desk's own words",
                 {u"information"_s, u"Saved attendance register for 3 learners."_s,
                  u"Saved attendance register for 3 learners."_s}},
            });
    }
    void engineWordsBecomeASentence() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        ScriptedPrompts prompts;
        const bool engine = holdsEngineWords(text);
        if (engine)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"shown as a sentence: "_s +
                                                                  QRegularExpression::escape(text)));
        Prompts *desk = Prompts::instance();
        if (kind == u"information") desk->information(nullptr, u"Title"_s, text);
        if (kind == u"warning") desk->warning(nullptr, u"Title"_s, text);
        if (kind == u"critical") desk->critical(nullptr, u"Title"_s, text);
        if (kind == u"question") desk->question(nullptr, u"Title"_s, text);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().kind, kind);
        QCOMPARE(prompts.messages.first().text, shown);
        QVERIFY2(!holdsEngineWords(prompts.messages.first().text), qPrintable(prompts.messages.first().text));
        QCOMPARE(engine, shown != text);
    }

    // The details a person can open under a message are the desk's too.
    void detailsAreSentencesToo() {
        ScriptedPrompts prompts;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"shown as a sentence: "_s));
        Prompts::instance()->informationWithDetails(nullptr, u"Import"_s, u"2 rows not imported."_s,
                                                    u"Row 3: database is locked"_s);
        QCOMPARE(prompts.messages.value(0).details, u"Row 3: "_s + kLocked);
    }
};

QTEST_MAIN(DeskFailuresTest)
#include "tst_deskfailures.moc"
