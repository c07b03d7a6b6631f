// The timestamp texts writers store, against Qt's own formatting of the same instants.

#include "core/util/Clock.h"

#include <QTest>
#include <QTimeZone>

using namespace quellora;
using namespace Qt::StringLiterals;

class ClockTest : public QObject {
    Q_OBJECT

private slots:
    // Stored texts must not change with the way they are written: local times as Qt writes
    // them, and the instants Qt writes another way (a zone or offset, a year of other than four
    // digits, no time at all) exactly as Qt writes them.
    void timestampsAsQtWritesThem_data() {
        QTest::addColumn<QDateTime>("instant");
        QTest::newRow("afternoon, milliseconds dropped")
            << QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26, 535));
        QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        QTest::newRow("last second of a year") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999));
        QTest::newRow("first four-digit year") << QDateTime(QDate(1000, 1, 2), QTime(3, 4, 5));
        QTest::newRow("last four-digit year") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59));
        QTest::newRow("three-digit year") << QDateTime(QDate(999, 7, 4), QTime(8, 5, 3));
        QTest::newRow("five-digit year") << QDateTime(QDate(10000, 1, 1), QTime(1, 2, 3));
        QTest::newRow("UTC") << QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26), QTimeZone::utc());
        QTest::newRow("offset") << QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26), QTimeZone(3 * 3600));
        QTest::newRow("invalid") << QDateTime();
    }
    void timestampsAsQtWritesThem() {
        QFETCH(QDateTime, instant);
        QCOMPARE(timestampText(instant), instant.toString(u"yyyy-MM-dd HH:mm:ss"_s));
        QCOMPARE(isoTimestampText(instant), instant.toString(Qt::ISODate));
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "tst_clock.moc"
