// The school store: stock movements that never take more than the store holds and never
// leave half a change, item saves with their defaults, and the lists the store tab reads.

#include "../finance/FinanceSchoolTest.h"
#include "core/database/TransactionGuard.h"
#include "core/store/InventoryStore.h"
#include "core/store/StoreRecords.h"
#include "core/util/Money.h"
#include "support/EngineSentence.h"
#include "support/InterruptedReads.h"
#include "support/TestDatabase.h"
#include "support/WriteObstacle.h"

#include <QRegularExpression>
#include <QTest>

#include <optional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The date the store under test must take for today. The expected rows of
// movementRecordsWhoAndWhat() and of the item saves spell the same date out as text, so moving it
// here means moving it there too.
const QString kToday = u"2026-03-01"_s;
// The tables dumped before and after a refused write. The audit log is among them, so a refusal
// that still left an audit entry fails the comparison even when the stock and the ledger are
// untouched.
const QStringList kStoreTables = {u"inventory_items"_s, u"inventory_transactions"_s, u"audit_logs"_s};

// An item with no code and no category, so that saving it as new draws the next code and the
// default category; listsAndLowStock() relies on both. The January restock date lets a test see a
// movement bring it forward to today.
InventoryItemRecord item(const QString &name, int stock, const QString &unit = u"Pcs"_s) {
    InventoryItemRecord r;
    r.item_name = name;
    r.quantity_in_stock = stock;
    r.unit = unit;
    r.min_reorder_level = 5;
    r.unit_cost = Money::fromCents(4550);
    r.last_restocked = u"2026-01-15"_s;
    return r;
}

// A movement with its code, item name, recorder and date left empty, so that the store has to fill
// them in. Tests that check the caller's own values set those fields afterwards.
InventoryTransactionRecord movement(int itemId, const QString &type, int quantity,
                                    const QString &recipient = u"Kitchen"_s) {
    InventoryTransactionRecord r;
    r.item_id = itemId;
    r.tx_type = type;
    r.quantity = quantity;
    r.recipient_name = recipient;
    return r;
}

// One number from the database. toInt() gives 0 for a null or a text that is no number, so an
// expected 0 does not by itself show that a row was there.
int storeColumn(const QString &sql) {
    return scalar(DatabaseManager::instance()->database(), sql).toInt();
}

QString itemRow(int id) {
    const QStringList rows = queryRows(
        u"SELECT item_code, item_name, category, unit, quantity_in_stock, min_reorder_level, printf('%.2f', "
        "unit_cost), supplier, location, last_restocked FROM inventory_items WHERE id = %1"_s.arg(id));
    return rows.value(0, u"<none>"_s);
}

} // namespace

// The tests go through DatabaseManager as the program does, then look at the tables themselves
// with plain SQL. Their expected stocks and codes count on fillSchool() having saved the rice
// first: 3 bags, id 1, code STK-0001. A test of a refusal compares whole table dumps, so a change
// in a column it does not name is caught as well.
class InventoryStoreTest : public FinanceSchoolTest {
    Q_OBJECT

public:
    // SQLite waits out the busy timeout before it answers "database is locked". The locked row of
    // failedMovementLeavesNothing() runs into that wait, so a long timeout would hold up the whole
    // run.
    InventoryStoreTest() : FinanceSchoolTest(kShortBusyTimeoutMs) {}

private:
    // Set by fillSchool(). Qt Test calls a data function before the init() of its rows, so the
    // data rows write the id as a plain 1.
    int m_rice = 0;

    // Item 1: "Rice (50kg)" with 3 bags in stock, last restocked in January.
    void fillSchool() override {
        QVERIFY(DatabaseManager::instance()->saveInventoryItem(item(u"Rice (50kg)"_s, 3, u"Bags"_s)));
        // The first row of an empty table gets id 1. The comparison below proves it: itemRow(1)
        // has to be the rice with the first code.
        m_rice = 1;
        QCOMPARE(itemRow(m_rice).section(u'|', 0, 1), u"STK-0001|Rice (50kg)"_s);
    }

private slots:
    // Item 99 is not on record. A refused movement writes nothing at all.
    void movementChangesStock_data() {
        // An empty error means the movement is accepted. The stock is checked in both cases, the
        // stored type and the audit entry after an accepted movement, so refused rows leave those
        // two empty.
        QTest::addColumn<InventoryTransactionRecord>("given");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("stock");
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QString>("audit");
        // The refusal names the item's own unit and what is left of it, so this text depends on
        // the 3 "Bags" that fillSchool() saved.
        const QString tooMany = u"Insufficient stock for Rice (50kg): only 3 Bags available."_s;
        QTest::newRow("issue above the stock")
            << movement(1, u"OUT_ISSUED"_s, 5) << tooMany << 3 << u""_s << u""_s;
        QTest::newRow("write-off above the stock")
            << movement(1, u"DAMAGE_WRITE_OFF"_s, 4) << tooMany << 3 << u""_s << u""_s;
        // The limit itself is allowed: 3 of 3 leaves 0, while the 4 and 5 above are refused.
        QTest::newRow("issue of exactly the stock")
            << movement(1, u"OUT_ISSUED"_s, 3) << u""_s << 0 << u"OUT_ISSUED"_s
            << u"INVENTORY_TX|OUT_ISSUED 3 of Rice (50kg) (Kitchen)|system"_s;
        QTest::newRow("restock of any size")
            << movement(1, u"IN_RESTOCK"_s, 500, u"Mwea Millers"_s) << u""_s << 503 << u"IN_RESTOCK"_s
            << u"INVENTORY_TX|IN_RESTOCK 500 of Rice (50kg) (Mwea Millers)|system"_s;
        // The ledger stores the trimmed type, but the audit entry quotes the type as it was given.
        // Its blanks stay there, hence the two spaces before the 2.
        QTest::newRow("restock typed with blanks")
            << movement(1, u" IN_RESTOCK "_s, 2) << u""_s << 5 << u"IN_RESTOCK"_s
            << u"INVENTORY_TX| IN_RESTOCK  2 of Rice (50kg) (Kitchen)|system"_s;
        QTest::newRow("write-off") << movement(1, u"DAMAGE_WRITE_OFF"_s, 2) << u""_s << 1
                                   << u"DAMAGE_WRITE_OFF"_s
                                   << u"INVENTORY_TX|DAMAGE_WRITE_OFF 2 of Rice (50kg) (Kitchen)|system"_s;
        // The ledger gets OUT_ISSUED and the trimmed "Form 2", while the audit entry keeps the
        // empty type and the blanks round the recipient. Its text therefore starts with the space
        // that stands before the quantity.
        QTest::newRow("no type is an issue")
            << movement(1, QString(), 1, u" Form 2 "_s) << u""_s << 2 << u"OUT_ISSUED"_s
            << u"INVENTORY_TX| 1 of Rice (50kg) ( Form 2 )|system"_s;
        // A word that is none of the store's is refused: "RESTOCK" taken for an issue took stock out.
        const QString words =
            u"The movement type must be IN_RESTOCK, OUT_ISSUED or DAMAGE_WRITE_OFF, not \"%1\"."_s;
        // The word is refused after trimming, so the message quotes "Loan" without the blanks it
        // was given with.
        QTest::newRow("another type is refused")
            << movement(1, u" Loan "_s, 1) << words.arg(u"Loan"_s) << 3 << u""_s << u""_s;
        QTest::newRow("RESTOCK is refused")
            << movement(1, u"RESTOCK"_s, 1) << words.arg(u"RESTOCK"_s) << 3 << u""_s << u""_s;
        // Case is ignored when the type is matched, and the ledger stores the upper-case word. The
        // audit entry again shows what the caller wrote.
        QTest::newRow("a restock in another case adds")
            << movement(1, u"in_restock"_s, 2) << u""_s << 5 << u"IN_RESTOCK"_s
            << u"INVENTORY_TX|in_restock 2 of Rice (50kg) (Kitchen)|system"_s;
        // One sentence answers both a missing item and a quantity of 0 or less. The sign matters:
        // an issue of -2 simply subtracted from 3 would raise the stock to 5.
        const QString noQuantity = u"Select an inventory item and enter a quantity greater than 0."_s;
        QTest::newRow("no quantity") << movement(1, u"IN_RESTOCK"_s, 0) << noQuantity << 3 << u""_s << u""_s;
        QTest::newRow("negative quantity")
            << movement(1, u"OUT_ISSUED"_s, -2) << noQuantity << 3 << u""_s << u""_s;
        QTest::newRow("no item") << movement(0, u"IN_RESTOCK"_s, 1) << noQuantity << 3 << u""_s << u""_s;
        QTest::newRow("item not on record") << movement(99, u"IN_RESTOCK"_s, 1)
                                            << u"Selected store item was not found."_s << 3 << u""_s << u""_s;
        // 3 + 2147483646 is 2147483649, two more than an int holds, so a plain int sum would
        // overflow. The largest restock that fits on top of 3 is 2147483644.
        QTest::newRow("restock past what a stock count holds")
            << movement(1, u"IN_RESTOCK"_s, 2147483646)
            << u"Stock of Rice (50kg) cannot exceed 2147483647 Bags."_s << 3 << u""_s << u""_s;
    }
    // Runs one movement against the fresh school. The dump is taken before the call, and a refused
    // row ends with the comparison against it, because the ledger and audit checks further down
    // expect a movement that was written.
    void movementChangesStock() {
        QFETCH(InventoryTransactionRecord, given);
        QFETCH(QString, error);
        QFETCH(int, stock);
        QFETCH(QString, storedType);
        QFETCH(QString, audit);
        DatabaseManager *dbm = DatabaseManager::instance();
        const QString before = dumpTables(m_school->db(), kStoreTables);
        QString reason;
        QCOMPARE(dbm->recordStockMovement(given, &reason), error.isEmpty());
        QCOMPARE(reason, error);
        QCOMPARE(storeColumn(u"SELECT quantity_in_stock FROM inventory_items WHERE id = 1"_s), stock);
        if (!error.isEmpty()) {
            QCOMPARE(dumpTables(m_school->db(), kStoreTables), before);
            return;
        }
        // Every movement, an issue too, dates the item's last restock today; the ledger row
        // carries the item's code and name, the recorder's fallback and today's date.
        QCOMPARE(itemRow(m_rice).section(u'|', 9), kToday);
        // The four values go in with one arg() call, so a "%" inside one of them could not be
        // taken for another's place. The empty field before "Storekeeper" is the recipient's role,
        // and the empty one at the end is the notes.
        QCOMPARE(fetchMovementRows(),
                 (QStringList{u"1|STK-0001|Rice (50kg)|%1|%2|%3||Storekeeper|%4|"_s.arg(
                     storedType, QString::number(given.quantity), given.recipient_name.trimmed(), kToday)}));
        QCOMPARE(lastAuditEntry(), audit);
    }

    // The recorder, code, name and date of a movement: the caller's, trimmed, else the item's,
    // the signed-in user's name or "Storekeeper", and today. The ledger keeps the item's name
    // as it was.
    void movementRecordsWhoAndWhat() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // Each text the caller may supply is given with blanks round it, and the ledger must hold
        // it without them. This also shows that the caller's code, name, recorder and date win
        // over the item's and today's.
        InventoryTransactionRecord own = movement(m_rice, u"IN_RESTOCK"_s, 1);
        own.item_code = u" GRN-RICE "_s;
        own.item_name = u" Pishori rice "_s;
        own.recorded_by = u" Head Cook "_s;
        own.tx_date = u" 2026-02-27 "_s;
        own.recipient_role = u" Supplier "_s;
        own.notes = u" GRN 114 "_s;
        QVERIFY(dbm->recordStockMovement(own));
        // The ledger takes the user's full name, trimmed, and the audit entry the login name. The
        // user stays signed in for the rest of the test, so the last movement carries the same
        // two.
        dbm->setCurrentUser(userWith(u"Storekeeper"_s, u"jmwangi"_s, u" John Mwangi "_s));
        QVERIFY(dbm->recordStockMovement(movement(m_rice, u"OUT_ISSUED"_s, 1)));
        InventoryItemRecord renamed = item(u"Rice (25kg)"_s, 9);
        renamed.id = m_rice;
        // An edit with an empty code would be given a new one, so the present code is passed along
        // to make the name the change under test. The second ledger row must still say "Rice
        // (50kg)" after this save.
        renamed.item_code = u"STK-0001"_s;
        QVERIFY(dbm->saveInventoryItem(renamed));
        QVERIFY(dbm->recordStockMovement(movement(m_rice, u"OUT_ISSUED"_s, 1)));
        QCOMPARE(fetchMovementRows(),
                 (QStringList{
                     u"1|GRN-RICE|Pishori rice|IN_RESTOCK|1|Kitchen|Supplier|Head Cook|2026-02-27|GRN 114"_s,
                     u"1|STK-0001|Rice (50kg)|OUT_ISSUED|1|Kitchen||John Mwangi|2026-03-01|"_s,
                     u"1|STK-0001|Rice (25kg)|OUT_ISSUED|1|Kitchen||John Mwangi|2026-03-01|"_s}));
        QCOMPARE(lastAuditEntry(), u"INVENTORY_TX|OUT_ISSUED 1 of Rice (25kg) (Kitchen)|jmwangi"_s);
    }

    // A movement that fails once its transaction has begun leaves neither its ledger row, nor
    // the stock change, nor an audit entry: the stock update refused, the write lock held by
    // another program, or the commit refused by the database.
    void failedMovementLeavesNothing_data() {
        // The last two rows give the engine's own words, which the test turns into the sentence
        // the user reads with sentenceForEngineWords() before it looks for them in the error.
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        QTest::newRow("stock update refused") << u"trigger"_s << engineSentence(EngineTrouble::Other);
        QTest::newRow("locked") << u"lock"_s << u"database is locked"_s;
        // SQLite checks a deferred foreign key at COMMIT, and a COMMIT that fails for it leaves
        // the transaction open. The store has to roll back itself, which is what the
        // inTransaction() check below looks for.
        QTest::newRow("commit refused") << u"commit"_s << u"FOREIGN KEY constraint failed"_s;
    }
    void failedMovementLeavesNothing() {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        DatabaseManager *dbm = DatabaseManager::instance();
        const QSqlDatabase db = m_school->db();
        // Stays empty for the trigger row, which needs no obstacle object. Whether it holds one
        // later decides how the obstacle is taken away.
        std::optional<WriteObstacle> blocked;
        // RAISE(ABORT) undoes the failing statement but not the transaction round it. Whatever the
        // movement wrote earlier stays until a rollback, so the dump shows whether the store did
        // one.
        if (obstacle == u"trigger"_s)
            QVERIFY(exec(db,
                         u"CREATE TRIGGER freeze BEFORE UPDATE OF quantity_in_stock ON inventory_items BEGIN "
                         "SELECT RAISE(ABORT, 'stock is frozen'); END"_s));
        else
            QVERIFY(blocked.emplace(obstacle, m_school->path(), db).ok());
        const QString before = dumpTables(db, kStoreTables);
        // Both directions ask for 2, which the 3 bags cover, so the issue gets past the stock
        // check and fails at the obstacle. The second pass also shows that the first failure left
        // the connection fit for another try.
        for (const QString &type : {u"OUT_ISSUED"_s, u"IN_RESTOCK"_s}) {
            QString error;
            QVERIFY(!dbm->recordStockMovement(movement(m_rice, type, 2), &error));
            QVERIFY2(error.contains(sentenceForEngineWords(reason)), qPrintable(error));
            QVERIFY(!TransactionGuard::inTransaction(db));
            QCOMPARE(dumpTables(db, kStoreTables), before);
        }
        // With the obstacle gone the same connection must accept the issue, and 3 - 2 = 1 shows
        // that the refused attempts took nothing.
        QVERIFY(blocked ? blocked->lift() : exec(db, u"DROP TRIGGER freeze"_s));
        QVERIFY(dbm->recordStockMovement(movement(m_rice, u"OUT_ISSUED"_s, 2)));
        QCOMPARE(storeColumn(u"SELECT quantity_in_stock FROM inventory_items WHERE id = 1"_s), 1);
    }

    // A new item takes the defaults; an edit stores what it is given, empty texts included.
    void itemSaveCompletesNewItemsOnly_data() {
        // The counter is the value to put into SQLite's id counter before the save; 0 leaves it as
        // the rice left it, at 1.
        QTest::addColumn<int>("id");
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<int>("stock");
        QTest::addColumn<qint64>("costCents");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("audit");
        QTest::newRow("new item, defaults")
            << 0 << qint64(0) << 12 << qint64(1000)
            << u"STK-0002|Exercise books|Stationery|Pcs|12|0|10.00||Main School Store|2026-03-01"_s
            << u"INVENTORY_UPDATE|Exercise books (STK-0002)|system"_s;
        // The code follows the id counter and not the highest id in the table. With the counter at
        // 41 and the rice still the one item, the next code is STK-0042, so the code of a removed
        // item is not given out again.
        QTest::newRow("new item after removed rows")
            << 0 << qint64(41) << 1 << qint64(0)
            << u"STK-0042|Exercise books|Stationery|Pcs|1|0|0.00||Main School Store|2026-03-01"_s
            << u"INVENTORY_UPDATE|Exercise books (STK-0042)|system"_s;
        // An edit with an empty code is given a new one.
        QTest::newRow("edit stores empty texts")
            << 1 << qint64(0) << 7 << qint64(1) << u"STK-0002|Exercise books|||7|0|0.01|||"_s
            << u"INVENTORY_UPDATE|Exercise books (STK-0002)|system"_s;
    }
    // Takes the next code as the item form would show it, saves one item, and requires the stored
    // row, the shown code and the code handed back by the save to agree.
    void itemSaveCompletesNewItemsOnly() {
        QFETCH(int, id);
        QFETCH(qint64, counter);
        QFETCH(int, stock);
        QFETCH(qint64, costCents);
        QFETCH(QString, stored);
        QFETCH(QString, audit);
        DatabaseManager *dbm = DatabaseManager::instance();
        if (counter > 0) {
            // SQLite lets an ordinary UPDATE change this table, and an AUTOINCREMENT insert then
            // takes an id above the stored value. This stands in for rows that were added and
            // removed.
            QVERIFY(
                exec(m_school->db(),
                     u"UPDATE sqlite_sequence SET seq = %1 WHERE name = 'inventory_items'"_s.arg(counter)));
        }
        // Read before the save, because inserting a new item moves the counter on and the answer
        // would then be the code after this one.
        const Fetched<QString> shown = dbm->nextStockItemCode();
        QVERIFY2(shown.ok(), qPrintable(shown.why()));
        InventoryItemRecord r;
        r.id = id;
        r.item_name = u"  Exercise books "_s;
        // A category of blanks counts as empty: a new item gets "Stationery" for it, an edit
        // stores an empty text.
        r.category = u"  "_s;
        r.quantity_in_stock = stock;
        r.min_reorder_level = 0;
        r.unit_cost = Money::fromCents(costCents);
        QString error, savedCode;
        QVERIFY2(dbm->saveInventoryItem(r, &error, &savedCode), qPrintable(error));
        // A new item has the highest id, since AUTOINCREMENT does not go back to smaller ones. An
        // edit is read under the id it was given.
        QCOMPARE(itemRow(id > 0 ? id : storeColumn(u"SELECT MAX(id) FROM inventory_items"_s)), stored);
        QCOMPARE(lastAuditEntry(), audit);
        QCOMPARE(stored.section(u'|', 0, 0), shown.value());
        QCOMPARE(savedCode, shown.value());
    }

    // A read of the store that fails is no answer: not a guessed code that may be another
    // item's, not an item that is not there. Each says it failed and writes nothing.
    void unreadStoreIsNoGuess_data() {
        // The second column is a piece of the SQL whose read is to fail. It must match the text of
        // the store's query, so rewording that query means changing the row here. An empty refusal
        // marks calls that fill no reason; contains() accepts it for any text.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("unread");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the next code") << u"next code"_s << QByteArray("sqlite_sequence") << QString();
        QTest::newRow("a new item's code")
            << u"save"_s << QByteArray("sqlite_sequence") << u"The next item code could not be read: "_s;
        QTest::newRow("an item by its id")
            << u"item"_s << QByteArray("FROM inventory_items WHERE id") << QString();
        QTest::newRow("a movement's item")
            << u"movement"_s << QByteArray("SELECT quantity_in_stock, item_code")
            << engineSentence(EngineTrouble::Other);
    }
    void unreadStoreIsNoGuess() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, unread);
        QFETCH(QString, refusal);
        DatabaseManager *dbm = DatabaseManager::instance();
        // The two reads before the interruption set the measure: an item on record comes back with
        // a value, and id 999 is a successful read without one. A failed read must differ from
        // both.
        const Fetched<std::optional<InventoryItemRecord>> stored =
            dbm->inventory().fetchInventoryItem(m_rice);
        QVERIFY(stored.ok() && stored.value() && stored.value()->item_name == u"Rice (50kg)"_s);
        const Fetched<std::optional<InventoryItemRecord>> none = dbm->inventory().fetchInventoryItem(999);
        QVERIFY(none.ok() && !none.value());
        const QString before = dumpTables(m_school->db(), kStoreTables);
        InterruptedReads failing(m_school->db(), unread);
        QVERIFY(failing.ok());
        // Has to stand before the call that logs the warning. Qt Test also fails the test if the
        // announced message does not come, so this proves that the read really was interrupted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"interrupted"_s));
        QString reason;
        if (reader == u"next code"_s) {
            QVERIFY(!dbm->nextStockItemCode().ok());
        } else if (reader == u"item"_s) {
            QVERIFY(!dbm->inventory().fetchInventoryItem(m_rice).ok());
        } else if (reader == u"save"_s) {
            QVERIFY(!dbm->saveInventoryItem(item(u"Chalk"_s, 4), &reason));
        } else {
            QVERIFY(!dbm->recordStockMovement(movement(m_rice, u"OUT_ISSUED"_s, 1), &reason));
            // A failed read must not be reported as a missing item, which would tell the user that
            // the rice is not on record.
            QVERIFY2(!reason.contains(u"not found"_s), qPrintable(reason));
        }
        QVERIFY2(reason.contains(refusal), qPrintable(reason));
        QCOMPARE(dumpTables(m_school->db(), kStoreTables), before);
    }

    // The test looks for the error inside the reason, so a row may give just a part of the
    // sentence, as the cost below zero does.
    void refusedItemWritesNothing_data() {
        QTest::addColumn<InventoryItemRecord>("given");
        QTest::addColumn<QString>("error");
        QTest::newRow("no name") << item(u"   "_s, 1) << u"Item name is required."_s;
        InventoryItemRecord costly = item(u"Projector"_s, 1);
        costly.unit_cost = Money::fromDouble(1e308);
        QTest::newRow("cost beyond any school's")
            << costly << u"The unit cost must be 0 or more and below 10,000,000,000,000."_s;
        // Below zero is a mistake to show, never one stored as 0 and answered as saved.
        InventoryItemRecord cheap = item(u"Projector"_s, 1);
        cheap.unit_cost = Money::fromCents(-100);
        QTest::newRow("cost below zero") << cheap << u"The unit cost must be 0 or more and below"_s;
        QTest::newRow("stock below zero")
            << item(u"Projector"_s, -1) << u"The quantity in stock must be 0 or more."_s;
        InventoryItemRecord level = item(u"Projector"_s, 1);
        level.min_reorder_level = -1;
        QTest::newRow("reorder level below zero") << level << u"The reorder level must be 0 or more."_s;
        // This item passes the store's own checks and is stopped by the unique code in the
        // database, because STK-0001 is the rice's. Its error therefore starts as the engine's
        // words.
        InventoryItemRecord taken = item(u"Maize flour"_s, 1);
        taken.item_code = u"STK-0001"_s;
        QTest::newRow("code of another item") << taken << u"UNIQUE constraint failed"_s;
    }
    void refusedItemWritesNothing() {
        QFETCH(InventoryItemRecord, given);
        QFETCH(QString, error);
        const QString before = dumpTables(m_school->db(), kStoreTables);
        // Announced for this row alone: the other refusals log no such warning, and an announced
        // message that does not come fails the test.
        if (error.startsWith(u"UNIQUE"_s)) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(error));
        QString reason;
        QVERIFY(!DatabaseManager::instance()->saveInventoryItem(given, &reason));
        QVERIFY2(reason.contains(sentenceForEngineWords(error)), qPrintable(reason));
        QCOMPARE(dumpTables(m_school->db(), kStoreTables), before);
    }

    void listsAndLowStock() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // Saved second and third, flour and chalk get the ids 2 and 3 and the codes STK-0002 and
        // STK-0003, which the code search and the movements below rely on.
        InventoryItemRecord flour = item(u"Maize flour"_s, 5);
        flour.category = u"Kitchen"_s;
        flour.supplier = u"Unga Ltd"_s;
        QVERIFY(dbm->saveInventoryItem(flour));
        InventoryItemRecord chalk = item(u"Chalk"_s, 6);
        QVERIFY(dbm->saveInventoryItem(chalk));
        // Rice (3) and flour (exactly at 5) are low; chalk (6 over 5) is not.
        QCOMPARE(dbm->countLowStockItems().value(), 2);

        const auto names = [](const QList<InventoryItemRecord> &items) {
            QStringList out;
            for (const InventoryItemRecord &r : items)
                out << r.item_name;
            return out;
        };
        // "All Categories" and an empty category both leave the list unfiltered, and the items
        // come sorted by name.
        QCOMPARE(names(dbm->fetchInventoryItems(QString(), u"All Categories"_s).value()),
                 (QStringList{u"Chalk"_s, u"Maize flour"_s, u"Rice (50kg)"_s}));
        // The search text is trimmed, ignores case and also looks at the supplier: " unga " finds
        // the flour through "Unga Ltd".
        QCOMPARE(names(dbm->fetchInventoryItems(u" unga "_s, QString()).value()),
                 QStringList{u"Maize flour"_s});
        // All three codes contain "STK-000", so it is the category that drops the flour. Chalk and
        // rice were saved without one and hold the default "Stationery".
        QCOMPARE(names(dbm->fetchInventoryItems(u"STK-000"_s, u"Stationery"_s).value()),
                 (QStringList{u"Chalk"_s, u"Rice (50kg)"_s}));
        // Unlike the search, the category is matched with its case: "kitchen" does not find the
        // flour's "Kitchen".
        QCOMPARE(names(dbm->fetchInventoryItems(QString(), u"kitchen"_s).value()), QStringList{});
        const InventoryItemRecord read = dbm->fetchInventoryItems(u"Chalk"_s, QString()).value().value(0);
        QCOMPARE(read.unit_cost, Money::fromCents(4550));
        QCOMPARE(read.item_code, u"STK-0003"_s);

        // 250 movements: each list holds the 200 newest, newest first.
        for (int i = 0; i < 125; ++i) {
            // The two items take turns, so rice gets the odd ledger ids and chalk the even ones.
            // Of ids 1 to 250 the newest 200 are 51 to 250, and the newest of rice is 249.
            QVERIFY(dbm->recordStockMovement(movement(1, u"IN_RESTOCK"_s, 1)));
            QVERIFY(dbm->recordStockMovement(movement(3, u"IN_RESTOCK"_s, 1)));
        }
        // Item id 0 asks for the movements of all items. Rice alone has 125, below the limit of
        // 200, so its list is complete.
        const QList<InventoryTransactionRecord> all = dbm->fetchInventoryTransactions(0).value();
        QCOMPARE(all.size(), 200);
        QCOMPARE(all.first().id, 250);
        QCOMPARE(all.last().id, 51);
        const QList<InventoryTransactionRecord> rice = dbm->fetchInventoryTransactions(1).value();
        QCOMPARE(rice.size(), 125);
        QCOMPARE(rice.first().id, 249);
        QCOMPARE(rice.first().item_name, u"Rice (50kg)"_s);
        QCOMPARE(dbm->fetchInventoryTransactions(3).value().first().id, 250);
    }

    // Read again into the list the tab holds, the items come out as a fresh read gives them
    // whichever column changed; an item that did not change keeps the texts already held. A
    // column the comparison forgot would leave its old value on screen.
    void itemsAreReadIntoTheHeldList_data() {
        // The change is the SET part of an UPDATE on Chalk, the word DELETE to remove it, or empty
        // to leave the table alone and narrow the list by the search instead.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("search");
        QTest::newRow("code") << u"item_code = 'STK-0099'"_s << QString();
        QTest::newRow("name, moving the row") << u"item_name = 'Aprons'"_s << QString();
        QTest::newRow("category") << u"category = 'Kitchen'"_s << QString();
        QTest::newRow("unit") << u"unit = 'Boxes'"_s << QString();
        QTest::newRow("stock") << u"quantity_in_stock = 7"_s << QString();
        QTest::newRow("reorder level") << u"min_reorder_level = 9"_s << QString();
        // The item helper saves 45.50, so this is the smallest difference the cost can have.
        QTest::newRow("unit cost, a cent") << u"unit_cost = 45.51"_s << QString();
        QTest::newRow("supplier") << u"supplier = 'Crayon House'"_s << QString();
        QTest::newRow("location") << u"location = 'Shelf B'"_s << QString();
        QTest::newRow("restocked") << u"last_restocked = '2026-02-01'"_s << QString();
        QTest::newRow("narrowed by the search") << QString() << u"chalk"_s;
        QTest::newRow("gone") << u"DELETE"_s << QString();
    }
    void itemsAreReadIntoTheHeldList() {
        QFETCH(QString, change);
        QFETCH(QString, search);
        DatabaseManager *dbm = DatabaseManager::instance();
        const InventoryStore store = dbm->inventory();
        QVERIFY(dbm->saveInventoryItem(item(u"Chalk"_s, 6)));
        QVERIFY(dbm->saveInventoryItem(item(u"Maize flour"_s, 5)));
        const QString all = u"All Categories"_s;

        QList<InventoryItemRecord> held;
        // The answer says whether the held list changed: true here, where it was empty, and false
        // for the same read repeated below.
        QVERIFY(store.refreshInventoryItems(&held, QString(), all).value());
        QCOMPARE(held, dbm->fetchInventoryItems(QString(), all).value());
        const QList<InventoryItemRecord> before = held;
        QVERIFY(!store.refreshInventoryItems(&held, QString(), all).value());
        // Equal texts would not be enough. isSharedWith() asks whether both strings still use the
        // same memory, so it fails if the refresh put freshly read copies in place of the held
        // ones.
        QVERIFY(held.at(0).item_name.isSharedWith(before.at(0).item_name));

        // The change goes straight into the table, past the store, so the refresh can learn of it
        // just by reading.
        if (change == u"DELETE"_s)
            QVERIFY(exec(dbm->database(), u"DELETE FROM inventory_items WHERE item_name = 'Chalk'"_s));
        else if (!change.isEmpty())
            QVERIFY(exec(dbm->database(),
                         u"UPDATE inventory_items SET %1 WHERE item_name = 'Chalk'"_s.arg(change)));
        QVERIFY(store.refreshInventoryItems(&held, search, all).value());
        QCOMPARE(held, dbm->fetchInventoryItems(search, all).value());
        // Maize flour, unchanged on the row it held, keeps what was held.
        if (held.size() == before.size()) QVERIFY(held.at(1).item_name.isSharedWith(before.at(1).item_name));

        // A read that fails leaves nothing that could pass for the store, and says so.
        QVERIFY(exec(dbm->database(), u"ALTER TABLE inventory_items RENAME TO inventory_items_away"_s));
        // Renaming the table away makes the read fail with "no such table". The list was filled
        // until now and must come back empty, or the tab would go on showing old stock as if it
        // had been read.
        const Fetched<bool> unread = store.refreshInventoryItems(&held, QString(), all);
        QVERIFY2(unread.why().contains(sentenceForEngineWords(u"no such table"_s)), qPrintable(unread.why()));
        QVERIFY(held.isEmpty());
        QVERIFY(exec(dbm->database(), u"ALTER TABLE inventory_items_away RENAME TO inventory_items"_s));
    }

private:
    // The ledger as texts, oldest first. The store returns the newest first, so the list is walked
    // backwards to let expected rows stand in the order the movements were made. It sees no more
    // than the 200 newest.
    static QStringList fetchMovementRows() {
        QStringList rows;
        const QList<InventoryTransactionRecord> movements =
            DatabaseManager::instance()->fetchInventoryTransactions(0).value();
        for (auto it = movements.crbegin(); it != movements.crend(); ++it)
            rows << QStringList{QString::number(it->item_id),
                                it->item_code,
                                it->item_name,
                                it->tx_type,
                                QString::number(it->quantity),
                                it->recipient_name,
                                it->recipient_role,
                                it->recorded_by,
                                it->tx_date,
                                it->notes}
                        .join(u'|');
        return rows;
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(InventoryStoreTest)
#include "tst_inventory_store.moc"
