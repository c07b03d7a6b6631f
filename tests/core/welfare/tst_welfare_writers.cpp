// What the welfare writers that keep an audit entry or read before they write share: a
// write the database refuses (another program holds the lock, or the commit itself is
// refused) is a failure with the driver's text and leaves nothing behind.

#include "../finance/FinanceSchoolTest.h"
#include "WelfareFixture.h"
#include "core/welfare/WelfareRecords.h"
#include "support/AuditChain.h"
#include "support/WriteObstacle.h"

#include <QTest>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

using Write = std::function<bool(QString *)>;

// The name labels the data rows. The write is called twice in a test, first against an obstacle
// and then without it, so it must be repeatable.
struct Writer {
    const char *name;
    Write write;
};

// Each lambda builds its record afresh, so nothing a refused call did to the record reaches the
// second call. Learner 1 and route 1 are the ones fillSchool sets up. Billing reports a number
// rather than a bool, so only a result above zero counts as success.
QList<Writer> welfareWriters() {
    DatabaseManager *dbm = DatabaseManager::instance();
    return {
        {"sickbay visit",
         [dbm](QString *error) {
             SickbayVisitRecord r;
             r.student_id = 1;
             r.symptoms = u"Fever"_s;
             return dbm->recordSickbayVisit(r, error);
         }},
        {"discipline case",
         [dbm](QString *error) {
             DisciplineCaseRecord r;
             r.student_id = 1;
             r.description = u"Late"_s;
             return dbm->recordDisciplineCase(r, error);
         }},
        {"certificate collection",
         [dbm](QString *error) {
             CertificateCollectionRecord r;
             r.student_id = 1;
             r.collected_by = u"Mary"_s;
             return dbm->recordCertificateCollection(r, error);
         }},
        {"asset",
         [dbm](QString *error) {
             SchoolAssetRecord r;
             r.asset_name = u"Desk"_s;
             return dbm->saveSchoolAsset(r, error);
         }},
        {"pocket-money withdrawal",
         [dbm](QString *error) {
             PocketMoneyTxRecord r;
             r.student_id = 1;
             r.tx_type = u"WITHDRAWAL"_s;
             // Must stay within the 50.00 deposited by fillSchool: 50.00 less 10.00 leaves 40.00.
             r.amount = shillings(10);
             return dbm->recordPocketMoney(r, nullptr, error);
         }},
        {"transport billing",
         [dbm](QString *error) { return dbm->billTransportRoute(1, u"Term 1"_s, u"2026"_s, error) > 0; }},
    };
}

// Leftovers are only noticed in the tables listed here, so a new writer's tables belong in the
// list. With audit_logs in it, an audit entry that outlives its refused write fails the test too.
const QStringList kTables = {u"sickbay_visits"_s, u"discipline_records"_s,  u"certificate_collections"_s,
                             u"school_assets"_s,  u"pocket_money_ledger"_s, u"fee_transactions"_s,
                             u"audit_logs"_s};

} // namespace

Q_DECLARE_METATYPE(Write)

class WelfareWritersTest : public FinanceSchoolTest {
    Q_OBJECT

public:
    WelfareWritersTest() : FinanceSchoolTest(kShortBusyTimeoutMs) {}

private:
    // Learner 1 rides route 1 and has 50.00 in the wallet.
    void fillSchool() override {
        DatabaseManager *dbm = DatabaseManager::instance();
        // The writers refer to the learner by number, so the id is checked and not assumed.
        QCOMPARE(addLearner(u"ADM-1"_s, u"Amina Hassan"_s), 1);
        TransportRouteRecord route;
        route.route_name = u"Karen"_s;
        route.term_fee = shillings(100);
        QVERIFY(dbm->saveTransportRoute(route));
        QVERIFY(dbm->allocateTransport(1, 1, QString(), QString()));
        PocketMoneyTxRecord deposit;
        deposit.student_id = 1;
        // tx_type stays at the record's default here; only the withdrawal sets it.
        deposit.amount = shillings(50);
        QVERIFY(dbm->recordPocketMoney(deposit));
    }

private slots:
    // Two rows for each writer, one per obstacle: "asset" gives "asset, locked" and "asset, commit
    // refused".
    void refusedWriteLeavesNothing_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("obstacle");
        for (const Writer &writer : welfareWriters()) {
            QTest::addRow("%s, locked", writer.name) << writer.write << "lock";
            QTest::addRow("%s, commit refused", writer.name) << writer.write << "commit";
        }
    }

    void refusedWriteLeavesNothing() {
        QFETCH(Write, write);
        QFETCH(QString, obstacle);
        const QSqlDatabase db = m_school->db();
        // Taken before the obstacle goes up, so it shows the tables as fillSchool left them.
        const QString before = dumpTables(db, kTables);
        WriteObstacle blocked(obstacle, m_school->path(), db);
        // Without a working obstacle the write would go through, and the failure would wrongly
        // point at the writer.
        QVERIFY(blocked.ok());

        QString error;
        QVERIFY(!write(&error));
        QVERIFY2(error.contains(blocked.shownReason()), qPrintable(error));
        // Compared before the second write, which is meant to change these tables.
        QCOMPARE(dumpTables(db, kTables), before);

        QVERIFY(blocked.lift());
        // The same write on the same connection must now succeed, which also shows that the
        // refusal left no transaction open to block it.
        QVERIFY2(write(&error), qPrintable(error));
        QVERIFY(auditChainIntact());
    }
};

QTEST_GUILESS_MAIN(WelfareWritersTest)
#include "tst_welfare_writers.moc"
