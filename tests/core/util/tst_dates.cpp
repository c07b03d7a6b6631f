// Dates as schools type them and spreadsheets save them, read one way on every desk (day first)
// and stored as yyyy-MM-dd; a day the calendar does not have is refused, never guessed.

#include "core/util/Clock.h"
#include "core/util/Dates.h"

#include "support/TextCases.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order declared and calls a slot once for each row that its
// _data partner filled. Two test slots share the name of the function they check, so the calls
// inside them are written with quellora:: in front; without it the name would find the slot
// itself.
class DatesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. The pin makes today 2 February 2026, so the row 3/4/2026,
    // read as 3 April 2026, lies after today on whatever day the suite runs.
    void initTestCase() { Clock::pin(QDateTime(QDate(2026, 2, 2), QTime(8, 0, 0))); }
    void cleanupTestCase() { Clock::unpin(); }

    // "date": the date read as yyyy-MM-dd, empty for an empty text, "no date" or "no day".
    void readTypedDate_data() {
        // The headings must match the names given to QFETCH below, which finds its columns by
        // name. Day first has no fallback: 12/25/2013 is read as day 12 of month 25 and refused,
        // not turned round into 25 December.
        addTextCases({"typed", "date"},
                     {
                         {"stored form", {u"2013-02-02"_s, u"2013-02-02"_s}},
                         {"year first with slashes", {u"2013/4/3"_s, u"2013-04-03"_s}},
                         {"day first", {u"3/4/2013"_s, u"2013-04-03"_s}},
                         {"day first, the other reader's day", {u"3/7/2013"_s, u"2013-07-03"_s}},
                         {"day first with noughts", {u"03/04/2013"_s, u"2013-04-03"_s}},
                         {"day first with dashes", {u"03-04-2013"_s, u"2013-04-03"_s}},
                         {"day first with dots", {u"3.4.2013"_s, u"2013-04-03"_s}},
                         {"two-figure year", {u"3/4/13"_s, u"2013-04-03"_s}},
                         {"two-figure year of the last century", {u"3/4/98"_s, u"1998-04-03"_s}},
                         {"a spreadsheet's time of day", {u"03/04/2013 00:00"_s, u"2013-04-03"_s}},
                         {"an ISO time of day", {u"2013-04-03T00:00:00"_s, u"2013-04-03"_s}},
                         {"month written", {u"3 Apr 2013"_s, u"2013-04-03"_s}},
                         {"month written with dashes", {u"3-April-13"_s, u"2013-04-03"_s}},
                         {"ordinal", {u"3rd of September 2013"_s, u"2013-09-03"_s}},
                         {"month first when written", {u"April 3, 2013"_s, u"2013-04-03"_s}},
                         {"blanks round it", {u"  3/4/2013 "_s, u"2013-04-03"_s}},
                         {"empty", {u"  "_s, QString()}},
                         {"month first in figures", {u"12/25/2013"_s, u"no day"_s}},
                         {"31 February", {u"31/02/2013"_s, u"no day"_s}},
                         {"29 February of a common year", {u"29/2/2013"_s, u"no day"_s}},
                         {"29 February of a leap year", {u"29/2/2012"_s, u"2012-02-29"_s}},
                         {"month 0", {u"2013-00-10"_s, u"no day"_s}},
                         {"two parts", {u"3/2013"_s, u"no date"_s}},
                         {"words", {u"unknown"_s, u"no date"_s}},
                         {"a year of three figures", {u"3/4/201"_s, u"no date"_s}},
                         {"a spreadsheet's serial number", {u"41367"_s, u"no date"_s}},
                     });
    }
    void readTypedDate() {
        QFETCH(QString, typed);
        QFETCH(QString, date);
        const TypedDate read = quellora::readTypedDate(typed);
        // "no date" and "no day" are marks for the two kinds of refusal, never compared as dates.
        // A refused text must also leave the date null.
        if (date == u"no date"_s || date == u"no day"_s) {
            QVERIFY(!read.ok());
            QVERIFY(read.date.isNull());
            // Just the start of the reason is compared, so 31/02/2013 must fail as a missing day
            // and 3/2013 as text that is no date; the words after that may change freely.
            QVERIFY2(read.why.startsWith(date == u"no day"_s ? u"there is no such day"_s
                                                             : u"it is not written as a date"_s),
                     qPrintable(read.why));
            return;
        }
        QVERIFY2(read.ok(), qPrintable(read.why));
        // A null QDate turns into an empty string, so the blank row passes here: empty text is
        // read successfully and gives no date.
        QCOMPARE(read.date.toString(Qt::ISODate), date);
    }

    // What a learner's writer stores, or the sentence it refuses with.
    void dateOfBirthToStore_data() {
        // An empty refusal marks a row that must succeed. The empty row has neither a stored date
        // nor a refusal, because a birth date left out is accepted and stored as empty text.
        addTextCases(
            {"typed", "stored", "refusal"},
            {
                {"day first", {u"3/4/2013"_s, u"2013-04-03"_s, QString()}},
                {"empty", {QString(), QString(), QString()}},
                {"no such day",
                 {u"31/02/2013"_s, QString(),
                  u"DOB \"31/02/2013\" was not read as a date of birth: there is no such day (figures are "
                  "read day first, 3/4/2013 being 3 April 2013, or year-month-day when the year comes "
                  "first)."_s}},
                {"after today",
                 {u"3/4/2026"_s, QString(),
                  u"DOB \"3/4/2026\" was not read as a date of birth: a date of birth "
                  "cannot lie after today."_s}},
                {"before 1900",
                 {u"1899-12-31"_s, QString(),
                  u"DOB \"1899-12-31\" was not read as a date of birth: a date of "
                  "birth cannot lie before 1900."_s}},
            });
    }
    void dateOfBirthToStore() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        // The starting text shows whether the function wrote to its output. A refusal must leave
        // it as it was, while an empty input must replace it with an empty string.
        QString kept = u"untouched"_s;
        QString why;
        QCOMPARE(quellora::dateOfBirthToStore(u"DOB"_s, typed, &kept, &why), refusal.isEmpty());
        // The whole sentence is compared, including the field name passed in and the text as
        // typed. On success the reason must still be empty.
        QCOMPARE(why, refusal);
        QCOMPARE(kept, refusal.isEmpty() ? stored : u"untouched"_s);
    }
};

QTEST_GUILESS_MAIN(DatesTest)
#include "tst_dates.moc"
