// The fee-lock rule over plain values, without a database.

#include "core/learners/FeeLock.h"

#include <QTest>

using namespace quellora;

// QTest runs each slot once for every row of the _data slot that shares its name. Amounts go in
// and come out as whole cents, so the comparisons are exact.
class FeeLockTest : public QObject {
    Q_OBJECT

private slots:
    // The threshold itself locks: with 500000 cents, a balance of 500000 is locked and 499999 is
    // not. A stored lock holds even with the rule off and a balance of 0, so switching the rule
    // off does not release it.
    void rule_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qint64>("thresholdCents");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("balanceCents");
        QTest::addColumn<bool>("locked");
        QTest::newRow("at the threshold") << true << qint64(500000) << false << qint64(500000) << true;
        QTest::newRow("a cent below") << true << qint64(500000) << false << qint64(499999) << false;
        QTest::newRow("lock off") << false << qint64(500000) << false << qint64(900000) << false;
        QTest::newRow("stored lock, lock off") << false << qint64(500000) << true << qint64(0) << true;
        QTest::newRow("zero threshold never locks") << true << qint64(0) << false << qint64(100) << false;
        QTest::newRow("negative threshold never locks")
            << true << qint64(-1000) << false << qint64(0) << false;
        QTest::newRow("credit balance") << true << qint64(1) << false << qint64(-500) << false;
    }
    void rule() {
        QFETCH(bool, enabled);
        QFETCH(qint64, thresholdCents);
        QFETCH(bool, stored);
        QFETCH(qint64, balanceCents);
        QFETCH(bool, locked);
        // The braces fill the policy by position: the switch first, then the threshold.
        const FeeLockPolicy policy{enabled, Money::fromCents(thresholdCents)};
        QCOMPARE(feeLockApplies(policy, stored, Money::fromCents(balanceCents)), locked);
    }

    // Text that gives no finite number falls back to 500000 cents. "0" is a number and stays 0, a
    // threshold which by rule() locks nobody.
    void thresholdText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("stored default") << "5000.0" << qint64(500000);
        QTest::newRow("cents") << "4999.99" << qint64(499999);
        QTest::newRow("empty") << "" << qint64(500000);
        QTest::newRow("words") << "lots" << qint64(500000);
        QTest::newRow("nan") << "nan" << qint64(500000);
        QTest::newRow("inf") << "inf" << qint64(500000);
        QTest::newRow("zero") << "0" << qint64(0);
    }
    void thresholdText() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(feeLockThresholdFromText(text).cents(), cents);
    }
};

QTEST_GUILESS_MAIN(FeeLockTest)
#include "tst_fee_lock.moc"
