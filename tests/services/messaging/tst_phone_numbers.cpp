#include "services/messaging/PhoneNumber.h"

#include <QTest>

using namespace quellora;
using namespace Qt::StringLiterals;

class PhoneNumbersTest : public QObject {
    Q_OBJECT

private slots:
    // Numbers as schools type them in each country the gateways know: nothing is added but the
    // leading 0 a spreadsheet took from a local number, nothing but the one leading "+" and what
    // is not a digit is taken away.
    void normalisePhone_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("KE local with blanks") << u"0711 222 333"_s << u"0711222333"_s;
        QTest::newRow("KE international") << u"+254711222333"_s << u"254711222333"_s;
        QTest::newRow("KE without plus") << u"254711222333"_s << u"254711222333"_s;
        QTest::newRow("KE brackets, dashes, trailing word")
            << u"(+254) 711-222-333 mobile"_s << u"254711222333"_s;
        QTest::newRow("NG local with dashes") << u"0803-123-4567"_s << u"08031234567"_s;
        QTest::newRow("NG international") << u"+234 803 123 4567"_s << u"2348031234567"_s;
        QTest::newRow("GH international, dots") << u"+233.24.123.4567"_s << u"233241234567"_s;
        QTest::newRow("GB trunk zero in brackets stays") << u"+44 (0)20 7946 0958"_s << u"4402079460958"_s;
        QTest::newRow("US punctuation") << u"+1 (202) 555-0143"_s << u"12025550143"_s;
        QTest::newRow("IN international") << u"+91 98765 43210"_s << u"919876543210"_s;
        QTest::newRow("FR local") << u"01 23 45 67 89"_s << u"0123456789"_s;
        QTest::newRow("tabs and line breaks") << u"\t0711\n222\r333 "_s << u"0711222333"_s;
        // Stored before the writers put the 0 back, such a number reaches every gateway with it.
        QTest::newRow("KE spreadsheet dropped the 0 of a 07 number") << u"729962626"_s << u"0729962626"_s;
        QTest::newRow("KE spreadsheet dropped the 0 of a 01 number") << u"112345678"_s << u"0112345678"_s;
        QTest::newRow("KE dropped 0, typed with blanks") << u"729 962 626"_s << u"0729962626"_s;
        QTest::newRow("nine digits after a plus are international") << u"+729962626"_s << u"729962626"_s;
        QTest::newRow("nine digits from another figure stay") << u"829962626"_s << u"829962626"_s;
        QTest::newRow("eight digits from 7 stay") << u"72996262"_s << u"72996262"_s;
        QTest::newRow("too short stays as typed") << u"12"_s << u"12"_s;
        QTest::newRow("single digit after plus") << u"+7"_s << u"7"_s;
        QTest::newRow("plus alone") << u"+"_s << u""_s;
        QTest::newRow("empty") << u""_s << u""_s;
        QTest::newRow("letters only") << u"call the office"_s << u""_s;
        QTest::newRow("letters in place of digits") << u"07ll 222 333"_s << u"07222333"_s;
        QTest::newRow("two leading plus signs keep one") << u"++254711222333"_s << u"+254711222333"_s;
        QTest::newRow("plus after a digit stays") << u"0711+222"_s << u"0711+222"_s;
        QTest::newRow("plus after a letter leads") << u"tel:+254711222333"_s << u"254711222333"_s;
        QTest::newRow("full-width digits are not ASCII") << QStringLiteral("０７１１２２２３３３") << u""_s;
        QTest::newRow("Arabic-Indic digits are not ASCII") << QStringLiteral("٠٧١١ 222") << u"222"_s;
        QTest::newRow("full-width plus is not a plus") << QStringLiteral("＋254711") << u"254711"_s;
        // Two numbers in one cell, as earlier versions stored a guardian's and an emergency
        // contact's: the first, never the digits of both run together.
        QTest::newRow("two numbers give the first") << u"0712000004 / 0722000004"_s << u"0712000004"_s;
        QTest::newRow("two international numbers give the first")
            << u"+254 712 000004, +254 722 000004"_s << u"254712000004"_s;
        QTest::newRow("two numbers that lost their 0 give the first")
            << u"712000004 722000004"_s << u"0712000004"_s;
    }

    void normalisePhone() {
        QFETCH(QString, typed);
        QFETCH(QString, normalised);
        QCOMPARE(quellora::normalisePhone(typed), normalised);
    }
};

QTEST_GUILESS_MAIN(PhoneNumbersTest)
#include "tst_phone_numbers.moc"
