// Phones as schools write them, each read into the one form every writer stores: the same
// phone compares equal however it was typed or stored before, and two numbers in a cell stay
// two numbers.

#include "core/util/Phones.h"

#include "support/TextCases.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

// The cells are all text, so "yes" and "no" stand in for booleans and "|" for a list. Reading a
// cell comes first; comparing two phones and storing one in a field are then checked on the same
// stored forms.
class PhonesTest : public QObject {
    Q_OBJECT

private slots:
    // "numbers": the stored forms, "|" between them; "refused" when the text is not phones;
    // "zero": whether a spreadsheet's lost 0 was put back.
    void readPhoneNumbers_data() {
        // Blanks alone do not settle where a number ends: 0712 345 678 is one number, while
        // 0712000004 0722000004 is two. A zero is put back only for nine figures from 7 or 1, so
        // 712000001 becomes 0712000001, but 72996262 and 829962626 are refused. Numbers abroad
        // keep + and the country code and drop a bracketed trunk 0: +44 (0)20 7946 0958 becomes
        // +442079460958. Figures left over refuse the whole text instead of being dropped.
        addTextCases(
            {"typed", "numbers", "zero"},
            {
                {"local with blanks", {u"0712 345 678"_s, u"0712345678"_s, u"no"_s}},
                {"local with dashes and dots", {u"0712-345.678"_s, u"0712345678"_s, u"no"_s}},
                {"01 number", {u"0112 345 678"_s, u"0112345678"_s, u"no"_s}},
                {"international with blanks", {u"+254 712 000002"_s, u"0712000002"_s, u"no"_s}},
                {"international without the plus", {u"254712000001"_s, u"0712000001"_s, u"no"_s}},
                {"international prefix 00", {u"00254 712 345 678"_s, u"0712345678"_s, u"no"_s}},
                {"international prefix 00 apart", {u"00 254 712 345 678"_s, u"0712345678"_s, u"no"_s}},
                {"international with the trunk 0", {u"+254 0712 345 678"_s, u"0712345678"_s, u"no"_s}},
                {"brackets and a trailing word", {u"(+254) 711-222-333 mobile"_s, u"0711222333"_s, u"no"_s}},
                {"a spreadsheet took the 0 of a 07", {u"712000001"_s, u"0712000001"_s, u"yes"_s}},
                {"a spreadsheet took the 0 of a 01", {u"112345678"_s, u"0112345678"_s, u"yes"_s}},
                {"a spreadsheet took the 0, blanks", {u" 729 962 626 "_s, u"0729962626"_s, u"yes"_s}},
                {"a label before it", {u"Mum: 0712345678"_s, u"0712345678"_s, u"no"_s}},
                {"full-width figures",
                 {u"\uFF10\uFF17\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18"_s, u"0712345678"_s,
                  u"no"_s}},
                {"abroad", {u"+44 20 7946 0958"_s, u"+442079460958"_s, u"no"_s}},
                {"abroad with the trunk 0 in brackets",
                 {u"+44 (0)20 7946 0958"_s, u"+442079460958"_s, u"no"_s}},
                {"abroad through 00", {u"0044 20 7946 0958"_s, u"+442079460958"_s, u"no"_s}},
                {"abroad with brackets", {u"+1 (202) 555-0143"_s, u"+12025550143"_s, u"no"_s}},
                {"two with a slash", {u"0712000004 / 0722000004"_s, u"0712000004|0722000004"_s, u"no"_s}},
                {"two with a slash, no blanks",
                 {u"0712000004/0722000004"_s, u"0712000004|0722000004"_s, u"no"_s}},
                {"two with a blank", {u"0712000004 0722000004"_s, u"0712000004|0722000004"_s, u"no"_s}},
                {"two with a word",
                 {u"0712 000 004 or +254 722 000 004"_s, u"0712000004|0722000004"_s, u"no"_s}},
                {"two with labels",
                 {u"Mum 0712000004, Dad 0722000004"_s, u"0712000004|0722000004"_s, u"no"_s}},
                {"two that lost their 0", {u"712000004 / 722000004"_s, u"0712000004|0722000004"_s, u"yes"_s}},
                {"three",
                 {u"0712000004 / 0722000004 / 0733000004"_s, u"0712000004|0722000004|0733000004"_s, u"no"_s}},
                {"empty", {QString(), QString(), u"no"_s}},
                {"no figure in it", {u"N/A"_s, QString(), u"no"_s}},
                {"a dash", {u"-"_s, QString(), u"no"_s}},
                {"too short", {u"0711"_s, u"refused"_s, u"no"_s}},
                {"nine figures from 0", {u"071234567"_s, u"refused"_s, u"no"_s}},
                {"eight figures from 7", {u"72996262"_s, u"refused"_s, u"no"_s}},
                {"nine figures from 8", {u"829962626"_s, u"refused"_s, u"no"_s}},
                {"a figure left over", {u"0712345678 9"_s, u"refused"_s, u"no"_s}},
                {"two numbers run together", {u"07120000040722000004"_s, u"refused"_s, u"no"_s}},
                {"a plus inside", {u"0711+222"_s, u"refused"_s, u"no"_s}},
                {"too short abroad", {u"+7"_s, u"refused"_s, u"no"_s}},
                {"too long abroad", {u"+44 1234 5678 9012 3456"_s, u"refused"_s, u"no"_s}},
                {"the national part from 0", {u"+254 012 345 678"_s, u"refused"_s, u"no"_s}},
            });
    }
    void readPhoneNumbers() {
        QFETCH(QString, typed);
        QFETCH(QString, numbers);
        QFETCH(QString, zero);
        const PhoneNumbers read = quellora::readPhoneNumbers(typed);
        // A refused text must give no numbers at all, so a caller cannot pick up a part of
        // 07120000040722000004 by mistake.
        if (numbers == u"refused"_s) {
            QVERIFY2(!read.ok(), qPrintable(read.numbers.join(u'|')));
            QVERIFY(read.numbers.isEmpty());
            return;
        }
        // Text without figures, such as N/A or a dash, is not refused. It reads as an empty list,
        // which joins to the empty string in the table.
        QVERIFY2(read.ok(), qPrintable(read.why));
        QCOMPARE(read.numbers.join(u'|'), numbers);
        // The two lists run side by side: the text at an index is what the number at that index
        // was written as. The loop below indexes both and needs equal sizes.
        QCOMPARE(read.written.size(), read.numbers.size());
        // One flag serves the whole cell, not each number: 712000004 / 722000004 has both zeros
        // put back and sets it once.
        QCOMPARE(read.leadingZeroRestored, zero == u"yes"_s);
        // What each number was written as reads back as that number alone.
        for (qsizetype i = 0; i < read.written.size(); ++i)
            QCOMPARE(canonicalPhone(read.written.at(i)), read.numbers.at(i));
    }

    // A phone stored before in any of the forms schools and earlier versions wrote is the same
    // phone as the one its family types now; another family's number ending alike is not.
    void oneFormComparesAsOnePhone_data() {
        // Of two stored numbers only the first counts, so 0712000004 / 0722000004 matches the
        // first and not the second. The whole form is compared, not its ending: 0712345678 and
        // 0799345678 share their last six figures and still differ.
        addTextCases(
            {"stored", "typed", "same"},
            {
                {"stored with +254 and blanks", {u"+254 712 000002"_s, u"0712000002"_s, u"yes"_s}},
                {"stored with 254", {u"254712000001"_s, u"0712 000 001"_s, u"yes"_s}},
                {"stored without its 0", {u"712000003"_s, u"+254712000003"_s, u"yes"_s}},
                {"stored with a second number", {u"0712000004 / 0722000004"_s, u"0712000004"_s, u"yes"_s}},
                {"the second number is not the guardian's",
                 {u"0712000004 / 0722000004"_s, u"0722000004"_s, u"no"_s}},
                {"the same last six figures", {u"0712345678"_s, u"0799345678"_s, u"no"_s}},
                {"a stored text that is no phone", {u"0711"_s, u"0711"_s, u"no"_s}},
                {"both empty", {QString(), QString(), u"no"_s}},
            });
    }
    void oneFormComparesAsOnePhone() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, same);
        // Text that is no phone gives an empty form, not an error, so the caller has to look for
        // that before comparing.
        const QString a = canonicalPhone(stored);
        const QString b = canonicalPhone(typed);
        // Two empty forms are equal. Without the first condition, two missing phones, or 0711
        // against 0711, would pass as the same phone.
        QCOMPARE(!a.isEmpty() && a == b, same == u"yes"_s);
    }

    // A field that takes one number stores it in its form, or says why not, naming the field.
    void phoneToStore_data() {
        // Two numbers are refused here, although readPhoneNumbers accepts them and canonicalPhone
        // takes the first: a field for one number must not drop the other silently. The refusal
        // quotes the text without its outer blanks, so " 0711 " appears as "0711".
        addTextCases(
            {"typed", "stored", "refusal"},
            {
                {"one number", {u"+254 712 345 678"_s, u"0712345678"_s, QString()}},
                {"empty", {u"  "_s, QString(), QString()}},
                {"two numbers",
                 {u"0712000004 / 0722000004"_s, QString(),
                  u"Driver Mobile \"0712000004 / 0722000004\" holds 2 numbers; it takes one."_s}},
                {"not a phone",
                 {u" 0711 "_s, QString(),
                  u"Driver Mobile \"0711\" is not a phone number: a Kenyan number has ten digits from "
                  "0 (or +254 and nine more), a number abroad starts with + and its country code."_s}},
            });
    }
    void phoneToStore() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        // Any text that is no expected result will do. It must survive a refusal, and a blank
        // input must overwrite it with an empty string, which clears the field.
        QString kept = u"untouched"_s;
        QString why;
        // The field name is passed in and opens the refusal, so the expected sentences in the
        // table must begin with the same words.
        QCOMPARE(quellora::phoneToStore(u"Driver Mobile"_s, typed, &kept, &why), refusal.isEmpty());
        // Also checks the rows that succeed: the reason starts empty and has to stay so.
        QCOMPARE(why, refusal);
        QCOMPARE(kept, refusal.isEmpty() ? stored : u"untouched"_s);
    }
};

// Supplies a main with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(PhonesTest)
#include "tst_phones.moc"
