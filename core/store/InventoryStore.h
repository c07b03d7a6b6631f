#pragma once

#include "core/database/DataStore.h"
#include "core/store/StoreRecords.h"
#include "core/util/Words.h"

#include <QList>

#include <optional>

namespace quellora {

// A stock movement's types, as stored: a restock adds, the others take away.
const WordTable &stockMovementTypes();

// The school store: stock items and the ledger of stock movements. A movement writes its
// ledger row, the item's new stock and its audit entry in one transaction, and an issue or
// write-off never takes more than the store holds.
class InventoryStore : public DataStore {
public:
    InventoryStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // The code the next new item saved without one would get ("STK-0001"), for showing only:
    // an item saved without a code is given one by saveInventoryItem under its write lock.
    Fetched<QString> nextStockItemCode() const;
    // Inserts (id 0 or less) or updates the item with its "INVENTORY_UPDATE" entry; savedCode
    // receives the code it was stored under.
    bool saveInventoryItem(const InventoryItemRecord &item, QString *error = nullptr,
                           QString *savedCode = nullptr);
    // The movement's id is ignored; item_id, tx_type and quantity drive it. A type that is none
    // of stockMovementTypes (in any case, trimmed) is refused; none is an issue.
    bool recordStockMovement(const InventoryTransactionRecord &movement, QString *error = nullptr);
    // By item name; the search matches code, name or supplier anywhere, the category exactly
    // unless it is empty or "All Categories".
    Fetched<QList<InventoryItemRecord>> fetchInventoryItems(const QString &search,
                                                            const QString &category) const;
    // The same items read again into the list an earlier read gave (a register refreshed as the
    // search is typed): an item read as the list holds it is kept. Whether the list changed, or
    // why the items could not be read (the list is then empty).
    Fetched<bool> refreshInventoryItems(QList<InventoryItemRecord> *items, const QString &search,
                                        const QString &category) const;
    // The one item with that id, nothing when there is none.
    Fetched<std::optional<InventoryItemRecord>> fetchInventoryItem(int id) const;
    // The 200 newest movements of one item (id above 0) or of the whole store.
    Fetched<QList<InventoryTransactionRecord>> fetchInventoryTransactions(int itemId) const;
    // Items at or below their reorder level.
    Fetched<int> countLowStockItems() const;
};

} // namespace quellora
