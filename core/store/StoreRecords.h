#pragma once

#include "core/util/Money.h"

#include <QString>

namespace quellora {

// One stock item of the school store (inventory_items). An item at or below its reorder level
// counts as low on stock.
struct InventoryItemRecord {
    int id = 0;
    QString item_code;
    QString item_name;
    QString category;
    QString unit;
    int quantity_in_stock = 0;
    int min_reorder_level = 10;
    Money unit_cost;
    QString supplier;
    QString location;
    QString last_restocked;

    friend bool operator==(const InventoryItemRecord &, const InventoryItemRecord &) = default;
};

// One stock movement (inventory_transactions): goods received ("IN_RESTOCK"), an issue
// ("OUT_ISSUED") or a write-off ("DAMAGE_WRITE_OFF"). The item's code and name are kept as they
// were at the time, so renaming an item does not rewrite its history.
struct InventoryTransactionRecord {
    int id = 0;
    int item_id = 0;
    QString item_code;
    QString item_name;
    QString tx_type;
    int quantity = 0;
    QString recipient_name;
    QString recipient_role;
    QString recorded_by;
    QString tx_date;
    QString notes;
};

} // namespace quellora

Q_DECLARE_TYPEINFO(quellora::InventoryItemRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(quellora::InventoryTransactionRecord, Q_RELOCATABLE_TYPE);
