/*
 * Takes amounts kept as whole cents through their ways in (a rounded double, decimal text, a
 * figure from outside), through arithmetic, and out again as fixed-point or screen text. Results
 * are compared as integer cents or exact strings, so no tolerance can hide a lost cent. The screen
 * tests share the process-wide default QLocale, and each sets it before it formats, so neither
 * depends on the other having run.
 */
#include "core/curriculum/LocalizationManager.h"
#include "core/util/Amounts.h"
#include "core/util/Money.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quellora;

// The ways in fail differently: fromDouble has no empty result and saturates at the ends of the
// range, while parse and wholeCents return an empty optional that the caller has to test.
class MoneyTest : public QObject {
    Q_OBJECT

private slots:
    // Amounts from SQL are rounded once, half away from zero; what cannot be an amount saturates,
    // so no operation takes it for a zero.
    void fromDouble_data() {
        // Values streamed into a row must follow the order and the exact types of these columns,
        // hence the qint64 casts; a plain int would not match.
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << 5000.0 << qint64(500000);
        // Cutting off the fraction instead of rounding would give 499999 here and lose a cent.
        QTest::newRow("binary fraction below the cent") << 4999.9999999999991 << qint64(500000);
        // The double sum is slightly more than 0.3 and still rounds to 30 cents. wholeCents
        // refuses the same sum further down.
        QTest::newRow("binary fraction above the cent") << 0.1 + 0.2 << qint64(30);
        // The tiny addition puts the value clearly past half a cent, so the row does not hang on
        // how 0.005 is held in binary.
        QTest::newRow("half cent up") << 0.005 + 1e-12 << qint64(1);
        QTest::newRow("negative") << -2.67 << qint64(-267);
        QTest::newRow("large with cents") << 1234567.89 << qint64(123456789);
        QTest::newRow("nan") << std::nan("") << std::numeric_limits<qint64>::max();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity()
                                  << std::numeric_limits<qint64>::max();
        // The lower end is one above the smallest qint64, which has no positive counterpart; this
        // way the saturated amount can still be negated without overflow.
        QTest::newRow("minus infinity")
            << -std::numeric_limits<double>::infinity() << std::numeric_limits<qint64>::min() + 1;
        // This is finite, yet a hundred times it is beyond the range of a double as well as of
        // qint64, so checking the input for infinity alone would not be enough.
        QTest::newRow("beyond cents") << 1e308 << std::numeric_limits<qint64>::max();
    }
    void fromDouble() {
        QFETCH(double, amount);
        QFETCH(qint64, cents);
        QCOMPARE(Money::fromDouble(amount).cents(), cents);
    }

    // Plain decimal text only; an amount never comes back from text it was not written as.
    void parse_data() {
        // In the rows marked false the cents are a filler and are not compared.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("integer") << "2500" << true << qint64(250000);
        QTest::newRow("one decimal") << "2500.5" << true << qint64(250050);
        QTest::newRow("two decimals, blanks") << " 0.10 " << true << qint64(10);
        QTest::newRow("leading point") << ".75" << true << qint64(75);
        QTest::newRow("negative") << "-300.01" << true << qint64(-30001);
        QTest::newRow("plus sign") << "+7" << true << qint64(700);
        // Text with a third decimal is refused, not rounded, unlike a double given to fromDouble.
        QTest::newRow("three decimals") << "1.005" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        // A comma is refused outright, since it groups thousands in some locales and marks the
        // decimals in others.
        QTest::newRow("grouping") << "1,000" << false << qint64(0);
        QTest::newRow("nan") << "nan" << false << qint64(0);
        QTest::newRow("inf") << "inf" << false << qint64(0);
        QTest::newRow("sign alone") << "-" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("overflow") << "99999999999999999999" << false << qint64(0);
        // These are the Arabic-Indic digits one and two. A check by Unicode digit class would let
        // them through; just 0 to 9 count here.
        QTest::newRow("arabic digits") << QString::fromUtf8("\u0661\u0662") << false << qint64(0);
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, cents);
        const std::optional<Money> parsed = Money::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        // An empty optional must not be dereferenced. A failed QCOMPARE leaves the function, so
        // this line is reached only when the presence of a value is as expected.
        if (valid) QCOMPARE(parsed->cents(), cents);
    }

    // Files and documents get plain fixed-point, never exponent notation.
    void toFixed_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("millions") << qint64(123456789) << 2 << "1234567.89";
        QTest::newRow("round million") << qint64(125000000) << 2 << "1250000.00";
        QTest::newRow("one cent") << qint64(1) << 2 << "0.01";
        QTest::newRow("negative") << qint64(-30000) << 2 << "-300.00";
        QTest::newRow("zero") << qint64(0) << 2 << "0.00";
        // 2500.50 lies exactly halfway and goes up to 2501.
        QTest::newRow("no decimals rounds half up") << qint64(250050) << 0 << "2501";
        QTest::newRow("one decimal") << qint64(-1234) << 1 << "-12.3";
        // Minus four cents is -0.04, which rounds to nought at one decimal; the sign has to go
        // with it, or the text would read -0.0.
        QTest::newRow("negative that rounds to zero") << qint64(-4) << 1 << "0.0";
    }
    void toFixed() {
        QFETCH(qint64, cents);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(Money::fromCents(cents).toFixed(decimals), text);
    }

    // A figure read from outside is the cents it names, or none: a part of a cent is never rounded
    // into a sum nobody sent, and a figure beyond the ceiling is no amount.
    void wholeCentsFromOutside_data() {
        QTest::addColumn<double>("figure");
        // With -1 standing for none, an expected amount of minus one cent cannot be written in
        // this table.
        QTest::addColumn<qint64>("cents"); // -1: none
        QTest::newRow("whole") << 15000.0 << qint64(1500000);
        QTest::newRow("cents") << 1000.01 << qint64(100001);
        QTest::newRow("a tenth") << 0.1 << qint64(10);
        QTest::newRow("negative") << -2.67 << qint64(-267);
        QTest::newRow("nought") << 0.0 << qint64(0);
        // Doubles of this size are about 0.002 apart, still fine enough to tell one cent from the
        // next. The ceiling of 1e13 is itself refused, so the range stops one cent short of it.
        QTest::newRow("just below the ceiling") << 9999999999999.99 << qint64(999999999999999);
        QTest::newRow("a part of a cent") << 1000.005 << qint64(-1);
        QTest::newRow("below a cent") << 0.004 << qint64(-1);
        // This sum is not the double nearest to 0.30, so it names no cent exactly. Being close is
        // not enough here, though fromDouble takes it as 30.
        QTest::newRow("a sum of binary fractions") << 0.1 + 0.2 << qint64(-1);
        QTest::newRow("the ceiling") << 1e13 << qint64(-1);
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(-1);
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << qint64(-1);
    }
    void wholeCentsFromOutside() {
        QFETCH(double, figure);
        QFETCH(qint64, cents);
        const std::optional<Money> read = wholeCents(figure);
        QCOMPARE(read.has_value(), cents != -1);
        if (read) QCOMPARE(read->cents(), cents);
    }

    void arithmeticAndComparisonAreExact() {
        // 500030 cents less three times 10 is exactly 500000. Each double is rounded to cents
        // before the subtraction, so binary error cannot build up over the loop.
        Money owed = Money::fromDouble(5000.30);
        for (int i = 0; i < 3; ++i)
            owed -= Money::fromDouble(0.10);
        QVERIFY(owed == Money::fromCents(500000));
        QVERIFY(owed >= Money::fromCents(500000));
        // A default Money is compared as zero, below a single cent.
        QVERIFY(Money::fromCents(1) > Money());
        QCOMPARE((-owed).cents(), qint64(-500000));
        QCOMPARE((owed + owed - Money::fromCents(1)).cents(), qint64(999999));
    }

    // The money text on screens: the locale's grouping and two decimals, to the cent.
    void screenTextKeepsEveryCent() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(LocalizationManager::formatAmount(Money::fromCents(123456789)),
                 QStringLiteral("1,234,567.89"));
        // The whole part of minus one cent is 0, which carries no sign, so the minus must be taken
        // from the amount and not from its whole part.
        QCOMPARE(LocalizationManager::formatAmount(Money::fromCents(-1)), QStringLiteral("-0.01"));
        // The whole part is 2 to the power 53 plus one, which a double cannot hold; formatting by
        // way of a double would end in 992 instead of 993.
        QCOMPARE(LocalizationManager::formatAmount(Money::fromCents(900719925474099301)),
                 QStringLiteral("9,007,199,254,740,993.01"));
    }

    // Whatever the locale groups its digits by (threes, the Indian lakh, none at all) and
    // whatever digits it writes, the amount reads as QLocale writes the whole part, followed by
    // the locale's decimal point and the cents.
    void screenTextFollowsTheLocale_data() {
        QTest::addColumn<QLocale>("locale");
        // The option is kept inside the QLocale object, so it stays in force when this locale
        // becomes the default: 123456789 cents has to read 1234567.89.
        QLocale plain(QLocale::English, QLocale::UnitedStates);
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France);
        QTest::newRow("hi_IN") << QLocale(QLocale::Hindi, QLocale::India);
        QTest::newRow("en_IN") << QLocale(QLocale::English, QLocale::India);
        QTest::newRow("ar_EG") << QLocale(QLocale::Arabic, QLocale::Egypt);
        QTest::newRow("es_ES") << QLocale(QLocale::Spanish, QLocale::Spain);
        QTest::newRow("no grouping") << plain;
        QTest::newRow("C") << QLocale::c();
    }

    // The expected text is built from QLocale's own pieces rather than written out, so the test
    // follows the locale data of the Qt it runs with.
    void screenTextFollowsTheLocale() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        // The amounts cover nought, cents that need a padding zero, a negative with no whole part,
        // 999.99 just below the first grouping, and a whole part too big for a double.
        for (const qint64 cents : {qint64(0), qint64(7), qint64(-5), qint64(99999), qint64(123456),
                                   qint64(-123456789), qint64(100000000000), qint64(900719925474099301)}) {
            // The sign is taken off first. Otherwise -5 would give a whole part of 0 and a
            // remainder of -5, putting a minus after the decimal point.
            const quint64 magnitude = quint64(cents < 0 ? -cents : cents);
            // The cents are padded to two places: 7 becomes the whole part 0, the decimal point
            // and 07, not 7, which would read as seventy cents.
            const QString expected =
                (cents < 0 ? locale.negativeSign() : QString()) +
                locale.toString(qulonglong(magnitude / 100)) + locale.decimalPoint() +
                QStringLiteral("%1").arg(qulonglong(magnitude % 100), 2, 10, QLatin1Char('0'));
            QCOMPARE(LocalizationManager::formatAmount(Money::fromCents(cents)), expected);
        }
        // The default locale belongs to the whole process, so the row's locale would otherwise
        // stay in force for code that runs later.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

QTEST_GUILESS_MAIN(MoneyTest)
#include "tst_money.moc"
