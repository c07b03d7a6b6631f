/*
 * Keeps the school store's items and the ledger of movements that raise or lower their stock.
 * Items are written by saveInventoryItem and movements by recordStockMovement, each in one
 * transaction that also holds its audit entry. A movement reads the stock, judges the type and
 * quantity against it, adds a ledger row and then adjusts the item. The item readers share one
 * column list and one row reader, so a list, a refresh and a single lookup yield the same record.
 */
#include "core/store/InventoryStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/NarrowedList.h"
#include "core/util/Amounts.h"
#include "core/util/Clock.h"

#include <algorithm>
#include <limits>

namespace quellora {

namespace {

// The one movement type that adds to the stock; recordStockMovement compares against it, and the
// other words of the table take stock out.
const QLatin1String kRestock("IN_RESTOCK");

// Pads the number with zeros to at least four digits: 7 gives "STK-0007", while 12345 is not cut
// and gives "STK-12345".
QString stockItemCode(qint64 row) {
    return QStringLiteral("STK-%1").arg(row, 4, 10, QLatin1Char('0'));
}

// ISO dates put the year first, so dates stored as text also sort in order of time.
QString today() {
    return Clock::currentDate().toString(Qt::ISODate);
}

// Ends before any WHERE, so that itemsUnder and fetchInventoryItem can each add their own
// condition. It must name the columns readItem and readsAs look up.
const QString kItemColumns =
    QStringLiteral("SELECT id, item_code, item_name, category, unit, quantity_in_stock, min_reorder_level, "
                   "unit_cost, supplier, location, last_restocked FROM inventory_items");

InventoryItemRecord readItem(const SqlQuery &q) {
    InventoryItemRecord r;
    r.id = q.integer("id");
    r.item_code = q.text("item_code");
    r.item_name = q.text("item_name");
    r.category = q.text("category");
    r.unit = q.text("unit");
    r.quantity_in_stock = q.integer("quantity_in_stock");
    r.min_reorder_level = q.integer("min_reorder_level");
    r.unit_cost = q.money("unit_cost");
    r.supplier = q.text("supplier");
    r.location = q.text("location");
    r.last_restocked = q.text("last_restocked");
    return r;
}

// Whether the row reads as the item already held.
bool readsAs(const SqlQuery &q, const InventoryItemRecord &held) {
    // Has to cover the fields readItem fills; one missing here would leave a stale value in a
    // refreshed list.
    return held.id == q.integer("id") && q.textEquals("item_code", held.item_code) &&
           q.textEquals("item_name", held.item_name) && q.textEquals("category", held.category) &&
           q.textEquals("unit", held.unit) && held.quantity_in_stock == q.integer("quantity_in_stock") &&
           held.min_reorder_level == q.integer("min_reorder_level") &&
           held.unit_cost == q.money("unit_cost") && q.textEquals("supplier", held.supplier) &&
           q.textEquals("location", held.location) && q.textEquals("last_restocked", held.last_restocked);
}

// Both list methods build their query here, so a refresh narrows the items by the same search and
// category as the first fetch did.
NarrowedList itemsUnder(const QString &search, const QString &category) {
    return NarrowedList(kItemColumns)
        .search(search, {"item_code", "item_name", "supplier"})
        .equal("category", category, QLatin1String("All Categories"));
}

} // namespace

// Built on the first call and kept for the life of the program, so the reference returned stays
// valid.
const WordTable &stockMovementTypes() {
    static const WordTable types(
        {QString(kRestock), QStringLiteral("OUT_ISSUED"), QStringLiteral("DAMAGE_WRITE_OFF")});
    return types;
}

Fetched<QString> InventoryStore::nextStockItemCode() const {
    const Fetched<qint64> row = nextRowId(m_db, QStringLiteral("inventory_items"));
    if (!row.ok()) return failedAs<QString>(row);
    // The number is held at 1 or more, so the lowest code is "STK-0001". Outside a transaction the
    // result is only a preview: another save may take the code first, which is why
    // saveInventoryItem reads it again under its lock.
    return Fetched<QString>::rows(stockItemCode(std::max<qint64>(row.value(), 1)));
}

// Quantity, reorder level and cost are checked together and the first refusal in that order is the
// one shown. An edit writes the quantity straight into the item and adds no ledger row; only
// recordStockMovement does that.
bool InventoryStore::saveInventoryItem(const InventoryItemRecord &item, QString *error, QString *savedCode) {
    const QString name = trimmedOrEmpty(item.item_name);
    if (name.isEmpty()) return refuse(error, QStringLiteral("Item name is required."));
    // A count or a cost below zero is a mistake to show, not one to store quietly as 0.
    for (const QString &refusal :
         {countRefusal(item.quantity_in_stock, AmountSign::NotNegative,
                       QStringLiteral("The quantity in stock")),
          countRefusal(item.min_reorder_level, AmountSign::NotNegative, QStringLiteral("The reorder level")),
          amountRefusal(item.unit_cost, AmountSign::NotNegative, QStringLiteral("The unit cost"))})
        if (!refusal.isEmpty()) return refuse(error, refusal);

    // The default code is read and taken under one write lock, so no other writer can be
    // given it in between.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    QString code = trimmedOrEmpty(item.item_code);
    // Runs for an edit as well, so an item whose code was cleared is given a new one instead of
    // being stored without.
    if (code.isEmpty()) {
        const Fetched<QString> next = nextStockItemCode();
        if (!next.ok())
            return refuse(error, QStringLiteral("The next item code could not be read: %1").arg(next.why()));
        code = next.value();
    }
    const bool isNew = item.id <= 0;
    SqlQuery save(m_db,
                  isNew ? QStringLiteral("INSERT INTO inventory_items (item_code, item_name, category, unit, "
                                         "quantity_in_stock, min_reorder_level, unit_cost, supplier, "
                                         "location, last_restocked) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        : QStringLiteral("UPDATE inventory_items SET item_code = ?, item_name = ?, "
                                         "category = ?, unit = ?, quantity_in_stock = ?, "
                                         "min_reorder_level = ?, unit_cost = ?, supplier = ?, location = ?, "
                                         "last_restocked = ? WHERE id = ?"));
    // Only a new item takes the defaults; an edit stores what the dialog holds, empty or not.
    const auto field = [isNew](const QString &text, const QString &fallback) {
        // On an insert a blank unit becomes "Pcs"; on an edit the same blank is stored as an empty
        // text, so a field can be cleared on purpose.
        return isNew ? trimmedOr(text, fallback) : trimmedOrEmpty(text);
    };
    // Bound by position for both statements, which name the same ten columns in the same order.
    // The id follows last, for the WHERE of the UPDATE alone.
    save.add(code)
        .add(name)
        .add(field(item.category, QStringLiteral("Stationery")))
        .add(field(item.unit, QStringLiteral("Pcs")))
        .add(item.quantity_in_stock)
        .add(item.min_reorder_level)
        .add(item.unit_cost.toDouble())
        .add(trimmedOrEmpty(item.supplier))
        .add(field(item.location, QStringLiteral("Main School Store")))
        .add(field(item.last_restocked, today()));
    if (!isNew) save.add(item.id);
    if (!save.exec(error)) return false;
    // The audit entry comes before the commit, and a failure of either fails the save, so no item
    // change is committed without its entry.
    if (!audit().append(QStringLiteral("INVENTORY_UPDATE"), QStringLiteral("%1 (%2)").arg(name, code),
                        error) ||
        !transaction.commit(error))
        return false;
    // Filled only once the commit has gone through, so the caller learns the code the item really
    // has, generated or typed.
    if (savedCode) *savedCode = code;
    return true;
}

bool InventoryStore::recordStockMovement(const InventoryTransactionRecord &movement, QString *error) {
    // A quantity is given without a sign, as the type alone decides the direction. Letting a
    // negative one through would turn an issue into a restock.
    if (movement.item_id <= 0 || movement.quantity <= 0)
        return refuse(error, QStringLiteral("Select an inventory item and enter a quantity greater than 0."));

    // The stock is read under the write lock, so two issues cannot both take the last units.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SqlQuery item(m_db,
                  QStringLiteral("SELECT quantity_in_stock, item_code, item_name, unit FROM inventory_items "
                                 "WHERE id = ?"));
    item.add(movement.item_id);
    // A stock that could not be read is no item that is not there.
    if (!item.exec(error)) return false;
    // No row can mean a read that broke off or an item that does not exist, and the two get
    // different messages.
    if (!item.next()) {
        if (item.failed()) return refuse(error, item.errorText());
        return refuse(error, QStringLiteral("Selected store item was not found."));
    }
    // Held in 64 bits so that the ceiling check below can add a restock to it without overflowing.
    const qint64 stock = item.int64("quantity_in_stock");
    // The ledger row carries its own code and name, the caller's if given and otherwise the
    // item's, so past movements still read as they were written after the item is renamed.
    const QString code = trimmedOr(movement.item_code, item.text("item_code"));
    const QString name = trimmedOr(movement.item_name, item.text("item_name"));
    const QString unit = item.text("unit");
    // Ends the read once its values are copied out, before the writes to the same table below.
    item.finish();

    // The type is judged as it is stored, so the ledger and the stock never disagree on
    // whether a movement was a restock; one that is none of the store's words ("RESTOCK",
    // "in_restock" once took stock out) is refused rather than taken for an issue.
    const QString type = movement.tx_type.trimmed().isEmpty() ? QStringLiteral("OUT_ISSUED")
                                                              : stockMovementTypes().match(movement.tx_type);
    // An empty type can only mean a word that matched nothing, since a blank one has already
    // become OUT_ISSUED.
    if (type.isEmpty())
        return refuse(error,
                      stockMovementTypes().refusal(QStringLiteral("The movement type"), movement.tx_type));
    const bool restock = type == kRestock;
    // Taking exactly what is there is allowed: with 5 in stock an issue of 5 leaves 0, and one of
    // 6 is refused. Write-offs are held to the same limit as issues.
    if (!restock && movement.quantity > stock)
        return refuse(error, QStringLiteral("Insufficient stock for %1: only %2 %3 available.")
                                 .arg(name, QString::number(stock), unit));
    // The stock is read back into records as an int, whose largest value is 2147483647. With
    // 2147483640 in stock a restock of 10 would make 2147483650 and is refused.
    if (restock && stock + movement.quantity > std::numeric_limits<int>::max())
        return refuse(error, QStringLiteral("Stock of %1 cannot exceed %2 %3.")
                                 .arg(name, QString::number(std::numeric_limits<int>::max()), unit));

    SqlQuery insert(m_db,
                    QStringLiteral("INSERT INTO inventory_transactions (item_id, item_code, item_name, "
                                   "tx_type, quantity, recipient_name, recipient_role, recorded_by, tx_date, "
                                   "notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The recorder is the name given with the movement, else the acting user's full name, else
    // "Storekeeper", so the ledger row does not go without one.
    insert.add(movement.item_id)
        .add(code)
        .add(name)
        .add(type)
        .add(movement.quantity)
        .add(trimmedOrEmpty(movement.recipient_name))
        .add(trimmedOrEmpty(movement.recipient_role))
        .add(trimmedOr(movement.recorded_by, trimmedOr(m_actor.fullName, QStringLiteral("Storekeeper"))))
        .add(trimmedOr(movement.tx_date, today()))
        .add(trimmedOrEmpty(movement.notes));
    if (!insert.exec(error)) return false;

    SqlQuery update(m_db,
                    QStringLiteral("UPDATE inventory_items SET quantity_in_stock = MAX(0, quantity_in_stock "
                                   "+ ?), last_restocked = ? WHERE id = ?"));
    // The change is added to the stored figure, not written as a new total: from 12, a restock of
    // 10 gives 22 and an issue of 3 gives 9.
    update.add(restock ? movement.quantity : -movement.quantity).add(today()).add(movement.item_id);
    if (!update.exec(error)) return false;

    // The type and recipient are quoted as the caller gave them, so a defaulted type shows as
    // a leading blank.
    const QString details = QStringLiteral("%1 %2 of %3 (%4)")
                                .arg(textOrEmpty(movement.tx_type), QString::number(movement.quantity), name,
                                     textOrEmpty(movement.recipient_name));
    // The commit is reached only if the audit entry was written; otherwise ledger row and stock
    // change are both undone.
    return audit().append(QStringLiteral("INVENTORY_TX"), details, error) && transaction.commit(error);
}

Fetched<QList<InventoryItemRecord>> InventoryStore::fetchInventoryItems(const QString &search,
                                                                        const QString &category) const {
    return itemsUnder(search, category).fetched(m_db, "item_name ASC", readItem);
}

// The same query and order as fetchInventoryItems, but read into the list the caller holds, with
// readsAs deciding which records are still current.
Fetched<bool> InventoryStore::refreshInventoryItems(QList<InventoryItemRecord> *items, const QString &search,
                                                    const QString &category) const {
    return itemsUnder(search, category).rowsInto(m_db, "item_name ASC", items, readItem, readsAs);
}

// A successful result may still hold no item, when the id is unknown; callers have to check for a
// failed read first and then for an empty value.
Fetched<std::optional<InventoryItemRecord>> InventoryStore::fetchInventoryItem(int id) const {
    SqlQuery query(m_db, kItemColumns + QLatin1String(" WHERE id = ?"));
    query.add(id);
    return fetchOneRow(query, readItem);
}

// An itemId of 0 or less lists the movements of all items. The newest 200 are chosen by row id and
// not by tx_date, since a caller may give a movement a date of its own; older ones are left out.
Fetched<QList<InventoryTransactionRecord>> InventoryStore::fetchInventoryTransactions(int itemId) const {
    SqlQuery query(
        m_db, QStringLiteral("SELECT id, item_id, item_code, item_name, tx_type, quantity, recipient_name, "
                             "recipient_role, recorded_by, tx_date, notes FROM inventory_transactions") +
                  (itemId > 0 ? QStringLiteral(" WHERE item_id = ?") : QString()) +
                  QLatin1String(" ORDER BY id DESC LIMIT 200"));
    // The placeholder exists only when the WHERE was added, so this condition must stay the same
    // as the one in the query text.
    if (itemId > 0) query.add(itemId);
    return fetchRows(query, [](const SqlQuery &q) {
        InventoryTransactionRecord r;
        r.id = q.integer("id");
        r.item_id = q.integer("item_id");
        r.item_code = q.text("item_code");
        r.item_name = q.text("item_name");
        r.tx_type = q.text("tx_type");
        r.quantity = q.integer("quantity");
        r.recipient_name = q.text("recipient_name");
        r.recipient_role = q.text("recipient_role");
        r.recorded_by = q.text("recorded_by");
        r.tx_date = q.text("tx_date");
        r.notes = q.text("notes");
        return r;
    });
}

// An item counts as low once it reaches its level, not only below it: with a level of 10, a stock
// of 10 counts and 11 does not. An item with level 0 counts when it has run out.
Fetched<int> InventoryStore::countLowStockItems() const {
    SqlQuery count(m_db,
                   QStringLiteral("SELECT COUNT(*) AS low FROM inventory_items WHERE quantity_in_stock <= "
                                  "min_reorder_level"));
    if (!count.exec()) return Fetched<int>::failed(count.failure());
    // COUNT gives a row even for an empty table, so having none is a failed read and must not be
    // shown as "nothing is low".
    if (!count.next()) return Fetched<int>::failed(count.failure());
    return Fetched<int>::rows(count.integer("low"));
}

} // namespace quellora
