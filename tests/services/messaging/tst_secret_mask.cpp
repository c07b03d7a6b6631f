/*
 * Pins down how a secret is shortened for display. Each row gives a secret and its expected mask,
 * and the rows sit closely around the length where the ends begin to show.
 */
#include "services/messaging/SecretMask.h"

#include <QTest>

using namespace quellora;
using namespace Qt::StringLiterals;

class SecretMaskTest : public QObject {
    Q_OBJECT

private slots:
    void maskSecret_data() {
        // Eight bullets whatever the length, so the mask does not tell how long the secret is.
        const QString bullets = u"••••••••"_s;
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("mask");
        QTest::newRow("empty") << u""_s << u""_s;
        QTest::newRow("blanks only") << u"   "_s << u""_s;
        QTest::newRow("one character") << u"k"_s << bullets;
        QTest::newRow("eight characters") << u"abcd1234"_s << bullets;
        QTest::newRow("ten characters") << u"abcdef7890"_s << bullets;
        QTest::newRow("19 characters") << u"ABCDEF-789012-WXYZ9"_s << bullets;
        // 23 characters as typed but 19 once trimmed, so it stays fully hidden: blanks are dropped
        // before counting.
        QTest::newRow("19 characters with blanks around") << u"  ABCDEF-789012-WXYZ9  "_s << bullets;
        // From 20 characters on, the first six and last four show, here ABCDEF and XYZ9, with ten
        // hidden.
        QTest::newRow("20 characters") << u"ABCDEF-789012-3WXYZ9"_s << u"ABCDEF"_s + bullets + u"XYZ9"_s;
        QTest::newRow("40 characters")
            << u"AT-live-0123456789abcdef0123456789abcdEF"_s << u"AT-liv"_s + bullets + u"cdEF"_s;
        QTest::newRow("blanks around a long key")
            << u"\tsk_live_0123456789abcdefgh \n"_s << u"sk_liv"_s + bullets + u"efgh"_s;
    }

    void maskSecret() {
        QFETCH(QString, secret);
        QFETCH(QString, mask);
        // Qualified because this slot has the same name and hides the free function inside the
        // class.
        QCOMPARE(quellora::maskSecret(secret), mask);
    }
};

QTEST_GUILESS_MAIN(SecretMaskTest)
#include "tst_secret_mask.moc"
