#include "core/database/DataHelpers.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;

class DatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }

    void opensScratchFile()
    {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")).toInt(), 39);
    }
};

QTEST_GUILESS_MAIN(DatabaseTest)
#include "tst_database.moc"
