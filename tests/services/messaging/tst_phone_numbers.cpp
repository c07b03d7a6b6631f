#include "services/messaging/PhoneNumber.h"

#include <QTest>

using namespace quellora;

class PhoneNumbersTest : public QObject {
    Q_OBJECT

private slots:
    // Numbers as schools type them in each country the gateways know: nothing is added,
    // nothing but the one leading "+" and what is not a digit is taken away.
    void normalisePhone_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("KE local with blanks") << "0711 222 333"
                                              << "0711222333";
        QTest::newRow("KE international") << "+254711222333"
                                          << "254711222333";
        QTest::newRow("KE without plus") << "254711222333"
                                         << "254711222333";
        QTest::newRow("KE brackets, dashes, trailing word") << "(+254) 711-222-333 mobile"
                                                            << "254711222333";
        QTest::newRow("NG local with dashes") << "0803-123-4567"
                                              << "08031234567";
        QTest::newRow("NG international") << "+234 803 123 4567"
                                          << "2348031234567";
        QTest::newRow("GH international, dots") << "+233.24.123.4567"
                                                << "233241234567";
        QTest::newRow("GB trunk zero in brackets stays") << "+44 (0)20 7946 0958"
                                                         << "4402079460958";
        QTest::newRow("US punctuation") << "+1 (202) 555-0143"
                                        << "12025550143";
        QTest::newRow("IN international") << "+91 98765 43210"
                                          << "919876543210";
        QTest::newRow("FR local") << "01 23 45 67 89"
                                  << "0123456789";
        QTest::newRow("tabs and line breaks") << "\t0711\n222\r333 "
                                              << "0711222333";
        QTest::newRow("too short stays as typed") << "12"
                                                  << "12";
        QTest::newRow("single digit after plus") << "+7"
                                                 << "7";
        QTest::newRow("plus alone") << "+"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("letters only") << "call the office"
                                      << "";
        QTest::newRow("letters in place of digits") << "07ll 222 333"
                                                    << "07222333";
        QTest::newRow("two leading plus signs keep one") << "++254711222333"
                                                         << "+254711222333";
        QTest::newRow("plus after a digit stays") << "0711+222"
                                                  << "0711+222";
        QTest::newRow("plus after a letter leads") << "tel:+254711222333"
                                                   << "254711222333";
        QTest::newRow("full-width digits are not ASCII") << QStringLiteral("０７１１２２２３３３") << "";
        QTest::newRow("Arabic-Indic digits are not ASCII") << QStringLiteral("٠٧١١ 222") << "222";
        QTest::newRow("full-width plus is not a plus") << QStringLiteral("＋254711") << "254711";
    }

    void normalisePhone() {
        QFETCH(QString, typed);
        QFETCH(QString, normalised);
        QCOMPARE(quellora::normalisePhone(typed), normalised);
    }
};

QTEST_GUILESS_MAIN(PhoneNumbersTest)
#include "tst_phone_numbers.moc"
