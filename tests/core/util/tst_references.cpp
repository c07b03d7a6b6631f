// A reference compares as the one code it stands for however it is typed, and one that could
// pass for another code without comparing as it is refused, naming what it holds.

#include "core/util/References.h"

#include <QTest>

using namespace quellora;
using namespace Qt::StringLiterals;

class ReferencesTest : public QObject {
    Q_OBJECT

private slots:
    // References compare whole: blanks, separators and symbols inside, width, case and accents
    // aside.
    void referencesCompare_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("blank inside") << u"QK 40762ABC"_s << u"QK40762ABC"_s << true;
        QTest::newRow("no-break and thin spaces") << u"QK\u00a040762\u2009ABC"_s << u"qk40762abc"_s << true;
        QTest::newRow("hyphens, slashes, dots") << u"QKS-4Y7/Z2.CD"_s << u"QKS4Y7Z2CD"_s << true;
        QTest::newRow("tab and zero-width space") << u"QK\t857\u200B89"_s << u"QK85789"_s << true;
        QTest::newRow("full width") << u"\uff31\uff2b\uff18\uff15"_s << u"QK85"_s << true;
        QTest::newRow("minus sign for a hyphen") << u"QK\u221205619"_s << u"QK-05619"_s << true;
        QTest::newRow("plus and dollar") << u"QK+056$19"_s << u"QK05619"_s << true;
        QTest::newRow("accented Latin letter") << u"\u00c9COLE-1"_s << u"ECOLE1"_s << true;
        QTest::newRow("another digit") << u"QK 85189"_s << u"QK85188"_s << false;
        QTest::newRow("Cyrillic look-alike") << u"Q\u041a85189"_s << u"QK85189"_s << false;
        QTest::newRow("small capital") << u"Q\u1d0b05619ABC"_s << u"QK05619ABC"_s << false;
    }
    void referencesCompare() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(referenceKey(a) == referenceKey(b), same);
        QVERIFY(referenceKey(u" - \u00a0\u2212"_s).isEmpty());
        // A key is stored for every row; a null one would be stored as a row not yet keyed.
        QVERIFY(!referenceKey(QString()).isNull());
    }

    // Whatever would not fold to A-Z or 0-9 is refused, named with its code point; letters of
    // other scripts are told to be typed in Latin letters.
    void refusals_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("named"); // empty: taken
        QTest::addColumn<QString>("said");
        QTest::newRow("Latin and digits") << u"QK-85189 ab"_s << QString() << QString();
        QTest::newRow("Latin with accents") << u"\u00c9COLE-1"_s << QString() << QString();
        QTest::newRow("full width Latin") << u"\uff31\uff2b1"_s << QString() << QString();
        QTest::newRow("minus sign") << u"QK\u221205619"_s << QString() << QString();
        QTest::newRow("Cyrillic") << u"Q\u041a85189"_s << u"\"\u041a\" (U+041A)"_s << u"Latin"_s;
        QTest::newRow("Greek") << u"QK\u039185"_s << u"\"\u0391\" (U+0391)"_s << u"Latin"_s;
        QTest::newRow("small capital") << u"Q\u1d0b05619ABC"_s << u"letter \"\u1d0b\" (U+1D0B)"_s << u"A-Z"_s;
        QTest::newRow("Arabic-Indic digit")
            << u"QK\u0660\u0665619ABC"_s << u"digit \"\u0660\" (U+0660)"_s << u"0-9"_s;
        QTest::newRow("grapheme joiner")
            << u"Q\u034fK05619ABC"_s << u"mark \"\u034f\" (U+034F)"_s << u"A-Z"_s;
        QTest::newRow("variation selector")
            << u"QK05619ABC\ufe0f"_s << u"mark \"\ufe0f\" (U+FE0F)"_s << u"A-Z"_s;
        // A card scanned onto the end of a code: its key would be a code of its own.
        QTest::newRow("card glued onto a code")
            << u"QK12ABCQUELLORA|ID|ADM-2026-006|UPI-6|2026"_s << u"learner card's reading"_s << u"alone"_s;
        QTest::newRow("card alone, small letters")
            << u"quellora|id|adm-2026-006||2026"_s << u"learner card's reading"_s << u"alone"_s;
    }
    void refusals() {
        QFETCH(QString, reference);
        QFETCH(QString, named);
        QFETCH(QString, said);
        const QString refusal = referenceRefusal(reference);
        if (named.isEmpty()) {
            QCOMPARE(refusal, QString());
            return;
        }
        QVERIFY2(refusal.contains(named), qPrintable(refusal));
        QVERIFY2(refusal.contains(said), qPrintable(refusal));
        QVERIFY2(refusal.contains(u"nothing was posted"_s), qPrintable(refusal));
    }
};

QTEST_GUILESS_MAIN(ReferencesTest)
#include "tst_references.moc"
