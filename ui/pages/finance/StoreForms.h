#pragma once

#include "core/store/StoreRecords.h"
#include "ui/widgets/RecordTables.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace quellora {

// What the store keeps, in the order its lists offer them.
const QStringList &storeCategories();
const QStringList &storeUnits();

// The modal form of one stock item, new or on record, with Save and Cancel.
struct StockItemForm {
    FormDialog form;
    QLineEdit *code = nullptr;
    QLineEdit *name = nullptr;
    QComboBox *category = nullptr;
    QComboBox *unit = nullptr;
    QSpinBox *quantity = nullptr;
    QSpinBox *reorderLevel = nullptr;
    QDoubleSpinBox *unitCost = nullptr;
    QLineEdit *supplier = nullptr;
    QLineEdit *location = nullptr;
};

// Built over parent, filled from item: a category the store does not list opens as its first,
// an empty unit as "Bags", an empty location as "Main School Store".
StockItemForm makeStockItemForm(QWidget *parent, const QString &title, const InventoryItemRecord &item);
// The item as the form now holds it; what the form does not show (id, last restocked) is
// item's.
InventoryItemRecord itemFromForm(const StockItemForm &form, const InventoryItemRecord &item);

// The modal form of one stock movement of an item, of the kind given, with Save and Cancel.
struct StockMovementForm {
    FormDialog form;
    QLabel *heading = nullptr;
    QSpinBox *quantity = nullptr;
    QLineEdit *recipient = nullptr;
    QLineEdit *department = nullptr;
    QLineEdit *notes = nullptr;
};

StockMovementForm makeStockMovementForm(QWidget *parent, const InventoryItemRecord &item,
                                        const QString &txType);
// The movement the form describes, dated today; whoever records it is left for the store to
// name, and a blank recipient is the store itself.
InventoryTransactionRecord movementFromForm(const StockMovementForm &form, const InventoryItemRecord &item,
                                            const QString &txType);

} // namespace quellora
