#pragma once

// The one-page store report: the headline figures of the whole store, the first rows of its
// items with those at or below their reorder level in red, and the latest stock movements.

#include "core/store/StoreRecords.h"

#include <QList>
#include <QString>

namespace quellora {

// Counted and valued over every item given, not only the rows that fit the page.
struct StoreStockSummary {
    int items = 0;
    int low = 0;
    Money value;
};

// An item is low when its reorder level is at or above its stock.
bool isLowOnStock(const InventoryItemRecord &item);
// The item's stock at its unit cost, to the cent.
Money storeStockValue(const InventoryItemRecord &item);
StoreStockSummary summariseStoreStock(const QList<InventoryItemRecord> &items);

// The item rows and movement rows one page holds.
inline constexpr int kStoreReportItemRows = 16;
inline constexpr int kStoreReportMovementRows = 6;

// Items as the store lists them (by name), movements newest first.
bool writeStoreStockReportPdf(const QList<InventoryItemRecord> &items,
                              const QList<InventoryTransactionRecord> &movements, const QString &path,
                              QString *error = nullptr);

} // namespace quellora
