/*
 * Builds the two modal forms for the store's stock, one for an item and one for a movement of it,
 * and reads each back into a record. A make function creates the dialog, fills its fields from the
 * item and returns a struct of pointers to them; its partner takes that struct with the same item
 * and, for a movement, the same kind. Nothing here runs a dialog or stores a record. The caller
 * must read the fields while the dialog still exists, because they are created as its children.
 * The category and unit lists fill the item form's boxes, and their first entries are its
 * fallbacks.
 */
#include "ui/pages/finance/StoreForms.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/util/Clock.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

namespace quellora {

namespace {

const QLatin1String kRestock("IN_RESTOCK");

// Shared by the count fields of both forms; the box belongs to the parent given, so callers do not
// delete it.
QSpinBox *countBox(const char *objectName, int minimum, int maximum, int value, QWidget *parent) {
    auto *box = new CheckedSpinBox(parent);
    box->setObjectName(QLatin1String(objectName));
    // The range has to come before the value: a new QSpinBox runs from 0 to 99 and clamps what it
    // is given, so a stock of 250 set first would turn into 99.
    box->setRange(minimum, maximum);
    box->setSingleStep(1);
    box->setValue(value);
    return box;
}

} // namespace

// The order matters: makeStockItemForm uses a category's position here as its index in the combo
// box, and entry 0 is what an unlisted category falls back to. The list is built on the first call
// and lives on, so the reference stays valid.
const QStringList &storeCategories() {
    static const QStringList categories = {QStringLiteral("Food & Kitchen Rations"),
                                           QStringLiteral("Uniforms"),
                                           QStringLiteral("Textbooks"),
                                           QStringLiteral("Exercise Books"),
                                           QStringLiteral("Lab Supplies"),
                                           QStringLiteral("Sports Gear"),
                                           QStringLiteral("Stationery"),
                                           QStringLiteral("Cleaning Supplies")};
    return categories;
}

// The first entry is the unit offered when an item has none, so moving another to the front
// changes that default. The other entries are suggestions, since the form's unit box also takes
// typed text.
const QStringList &storeUnits() {
    static const QStringList units = {QStringLiteral("Bags"),   QStringLiteral("Kg"),
                                      QStringLiteral("Litres"), QStringLiteral("Pcs"),
                                      QStringLiteral("Sets"),   QStringLiteral("Boxes")};
    return units;
}

StockItemForm makeStockItemForm(QWidget *parent, const QString &title, const InventoryItemRecord &item) {
    StockItemForm stock;
    stock.form = makeFormDialog(parent, title, 500, 440, 380, 340);
    QWidget *dialog = stock.form.dialog;

    stock.code = makeFormLine(QStringLiteral("itemCodeEdit"), QString(), dialog);
    stock.code->setText(item.item_code);
    stock.name = makeFormLine(QStringLiteral("itemNameEdit"),
                              QStringLiteral("e.g. Dry Maize (90kg Bag) / Boys Grey Trousers"), dialog);
    stock.name->setText(item.item_name);

    stock.category = new QComboBox(dialog);
    stock.category->setObjectName(QStringLiteral("categoryBox"));
    stock.category->addItems(storeCategories());
    // Only an exact match is kept: anything else opens, and is saved, as the first category.
    stock.category->setCurrentIndex(std::max(0, int(storeCategories().indexOf(item.category))));

    stock.unit = new QComboBox(dialog);
    stock.unit->setObjectName(QStringLiteral("unitBox"));
    // Being editable lets setCurrentText below show a unit that is not on the list, such as
    // "Rolls". A fixed list would ignore that text and stay on its first entry, and saving would
    // then change the unit.
    stock.unit->setEditable(true);
    stock.unit->addItems(storeUnits());
    stock.unit->setCurrentText(item.unit.isEmpty() ? storeUnits().first() : item.unit);

    // Restocks and the portal can take a figure past the form's range; a stored figure widens
    // the range instead of being cut down by an edit that never touched it.
    stock.quantity = countBox("quantitySpin", 0, std::max(1000000, item.quantity_in_stock),
                              item.quantity_in_stock, dialog);
    stock.reorderLevel =
        countBox("reorderSpin", 0, std::max(100000, item.min_reorder_level), item.min_reorder_level, dialog);

    stock.unitCost = new CheckedDoubleSpinBox(dialog);
    stock.unitCost->setObjectName(QStringLiteral("unitCostSpin"));
    stock.unitCost->setDecimals(2);
    // Set before the value, as a new QDoubleSpinBox stops at 99.99 and would cut a cost of 1250
    // down to that. A stored cost of 6000000 raises the ceiling to 6000000, while one of 1250
    // leaves it at 5000000.
    stock.unitCost->setRange(0, std::max(5000000.0, item.unit_cost.toDouble()));
    stock.unitCost->setSingleStep(1);
    stock.unitCost->setValue(item.unit_cost.toDouble());
    // A new item's cost is what the storekeeper types; an item edited keeps its own.
    if (item.id <= 0) startEmpty(stock.unitCost);

    stock.supplier = makeFormLine(QStringLiteral("supplierEdit"), QString(), dialog);
    stock.supplier->setText(item.supplier);
    stock.location = makeFormLine(QStringLiteral("locationEdit"), QString(), dialog);
    stock.location->setText(item.location.isEmpty() ? QStringLiteral("Main School Store") : item.location);

    QFormLayout *rows = stock.form.form;
    rows->addRow(QStringLiteral("Item Code:"), stock.code);
    rows->addRow(QStringLiteral("Item Name *:"), stock.name);
    rows->addRow(QStringLiteral("Category:"), stock.category);
    rows->addRow(QStringLiteral("Unit (Bags/Kg/Pcs):"), stock.unit);
    rows->addRow(QStringLiteral("Quantity In Stock:"), stock.quantity);
    rows->addRow(QStringLiteral("Min Reorder Level:"), stock.reorderLevel);
    rows->addRow(QStringLiteral("Unit Cost (%1):").arg(LocalizationManager::instance()->currencyCode()),
                 stock.unitCost);
    rows->addRow(QStringLiteral("Supplier:"), stock.supplier);
    rows->addRow(QStringLiteral("Store Location:"), stock.location);
    addSaveCancel(stock.form);
    return stock;
}

// Starts from a copy of the item and overwrites only what the form shows, so pass the record the
// form was built from. It refuses nothing: a blank name comes back as an empty string for the
// caller to deal with.
InventoryItemRecord itemFromForm(const StockItemForm &form, const InventoryItemRecord &item) {
    InventoryItemRecord saved = item;
    saved.item_code = form.code->text().trimmed();
    saved.item_name = form.name->text().trimmed();
    // Not trimmed like the typed fields, because this box is not editable and its text is one of
    // the listed categories.
    saved.category = form.category->currentText();
    saved.unit = form.unit->currentText().trimmed();
    saved.quantity_in_stock = form.quantity->value();
    saved.min_reorder_level = form.reorderLevel->value();
    saved.unit_cost = Money::fromDouble(form.unitCost->value());
    saved.supplier = form.supplier->text().trimmed();
    // A location the user clears is returned empty; the default is not put back here, but appears
    // again the next time the item's form is opened.
    saved.location = form.location->text().trimmed();
    return saved;
}

// The kind only shapes the title, hints and preset department; it is not kept in the struct, so
// movementFromForm must be given the same one. A kind that is neither a restock nor a write-off
// gets the issue title, and a write-off shares the hints of an issue.
StockMovementForm makeStockMovementForm(QWidget *parent, const InventoryItemRecord &item,
                                        const QString &txType) {
    const bool restock = txType == kRestock;
    const QString title = restock ? QStringLiteral("Restock (Goods Received)")
                          : txType == QLatin1String("DAMAGE_WRITE_OFF")
                              ? QStringLiteral("Record Damage / Write-Off")
                              : QStringLiteral("Issue Stock / Kitchen Ration / Uniform");
    StockMovementForm movement;
    movement.form = makeFormDialog(parent, title, 460, 320, 360, 260);
    QWidget *dialog = movement.form.dialog;

    // One pass over the four values, so a name holding "%2" shows as typed.
    movement.heading = new QLabel(
        QStringLiteral("%1 (%2) — Current Stock: %3 %4")
            .arg(item.item_name, item.item_code, QString::number(item.quantity_in_stock), item.unit),
        dialog);
    movement.heading->setObjectName(QStringLiteral("movementHeading"));
    // A QLabel guesses the format by default, so an item named "<b>Maize</b>" would otherwise
    // appear in bold without its tags.
    movement.heading->setTextFormat(Qt::PlainText);
    movement.heading->setWordWrap(true);
    setStyleRole(movement.heading, "paneHeading");

    // The count starts at 1 for every kind, as the kind and not a sign tells the direction:
    // writing off 3 bags is 3 with "DAMAGE_WRITE_OFF", not -3.
    movement.quantity = countBox("movementQuantitySpin", 1, 1000000, 1, dialog);
    // Every other field may be left blank, so a preset count would let Save alone post a movement
    // of one nobody counted: the storekeeper types the count.
    startEmpty(movement.quantity);
    movement.recipient =
        makeFormLine(QStringLiteral("recipientEdit"),
                     restock ? QStringLiteral("Supplier / Delivery Note No")
                             : QStringLiteral("e.g. Head Cook / Boarding Kitchen / Grade 7 Student"),
                     dialog);
    movement.department = makeFormLine(QStringLiteral("departmentEdit"), QString(), dialog);
    // This is real text in the field, so it is saved as the role unless the storekeeper changes
    // it.
    movement.department->setText(restock ? QStringLiteral("Supplier")
                                         : QStringLiteral("Kitchen / Department"));
    movement.notes = makeFormLine(QStringLiteral("notesEdit"),
                                  QStringLiteral("Optional GRN / Issue Slip remarks"), dialog);

    QFormLayout *rows = movement.form.form;
    rows->addRow(movement.heading);
    // The unit is the item's own text: shown as typed, never read as markup.
    auto *quantityLabel = new QLabel(QStringLiteral("Quantity (%1):").arg(item.unit), dialog);
    quantityLabel->setTextFormat(Qt::PlainText);
    // The label is passed as a widget because addRow given a string would make its own label,
    // without the plain text format set above.
    rows->addRow(quantityLabel, movement.quantity);
    rows->addRow(QStringLiteral("Recipient / Source *:"), movement.recipient);
    rows->addRow(QStringLiteral("Department / Role:"), movement.department);
    rows->addRow(QStringLiteral("Notes:"), movement.notes);
    addSaveCancel(movement.form);
    return movement;
}

// Copies the item's code and name beside its id, and leaves the item's own stock figure untouched.
InventoryTransactionRecord movementFromForm(const StockMovementForm &form, const InventoryItemRecord &item,
                                            const QString &txType) {
    InventoryTransactionRecord movement;
    movement.item_id = item.id;
    movement.item_code = item.item_code;
    movement.item_name = item.item_name;
    movement.tx_type = txType;
    movement.quantity = form.quantity->value();
    const QString recipient = form.recipient->text().trimmed();
    // Tested after trimming, so a recipient of spaces alone counts as blank too; a blank
    // department gets no such substitute and stays empty.
    movement.recipient_name = recipient.isEmpty() ? QStringLiteral("Main Store") : recipient;
    movement.recipient_role = form.department->text().trimmed();
    // The day is taken when the form is read, not when it was opened, and written as
    // year-month-day, such as 2024-03-07.
    movement.tx_date = Clock::currentDate().toString(Qt::ISODate);
    movement.notes = form.notes->text().trimmed();
    return movement;
}

} // namespace quellora
