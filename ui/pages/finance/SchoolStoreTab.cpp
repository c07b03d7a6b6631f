// The third tab of the finance page: the school store's stock, its movements and its report.

#include "ui/pages/finance/SchoolStoreTab.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/store/InventoryStore.h"
#include "documents/store/StoreStockReport.h"
#include "ui/pages/finance/StoreForms.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/SuggestedCode.h"
#include "ui/widgets/ThemeTokens.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace quellora {

namespace {

using Item = InventoryItemRecord;
using Movement = InventoryTransactionRecord;

// Gives the ink token for one cell, or nullptr when the item is not low and keeps the ordinary
// ink. Each item column takes this same function, so a low row changes ink across its whole width,
// together with the ground that StockItemTableModel::data gives it.
const char *lowStockInk(const Item &item) {
    return isLowOnStock(item) ? "stock-low-ink" : nullptr;
}

QString money(Money amount) {
    return LocalizationManager::instance()->formatCurrency(amount);
}

// An item's name and its supplier are names: whole up to 40 characters, and on a laptop they
// give way together, down to their first 24, before a cost or valuation leaves the view.
QList<RecordColumn<Item>> itemColumns() {
    // Turns a pointer to a QString field into a column getter. The getter holds the member pointer
    // by value, so it goes on working after this function has returned and the model owns the
    // columns.
    const auto text = [](QString Item::*field) { return [field](const Item &i) { return i.*field; }; };
    return {
        {QStringLiteral("Code"), text(&Item::item_code), ColumnFit::Code, lowStockInk},
        {QStringLiteral("Item Name"), text(&Item::item_name), ColumnFit::Name, lowStockInk},
        {QStringLiteral("Category"), text(&Item::category), ColumnFit::Content, lowStockInk},
        {QStringLiteral("In Stock"),
         [](const Item &i) {
             // Both values go in with a single arg call: 40 in stock with the unit "kg" reads "40
             // kg", and a "%1" typed into a unit is left as text.
             return QStringLiteral("%1 %2").arg(QString::number(i.quantity_in_stock), i.unit);
         },
         ColumnFit::Content, lowStockInk},
        {QStringLiteral("Reorder Min"), [](const Item &i) { return QString::number(i.min_reorder_level); },
         ColumnFit::Content, lowStockInk},
        {QStringLiteral("Unit Cost"), [](const Item &i) { return money(i.unit_cost); }, ColumnFit::Content,
         lowStockInk},
        {QStringLiteral("Valuation"), [](const Item &i) { return money(storeStockValue(i)); },
         ColumnFit::Content, lowStockInk},
        {QStringLiteral("Supplier / Location"),
         [](const Item &i) {
             // Without a supplier the location stands alone, not behind an empty name. With both,
             // supplier "Mills" and location "Shelf 2" read "Mills (Shelf 2)".
             return i.supplier.isEmpty() ? i.location : QStringLiteral("%1 (%2)").arg(i.supplier, i.location);
         },
         ColumnFit::Name, lowStockInk},
    };
}

// The order here is the order on screen, and buildTables refers to the Item column by its
// position, 2. Moving a column means changing that number too.
QList<RecordColumn<Movement>> movementColumns() {
    const auto text = [](QString Movement::*field) {
        return [field](const Movement &m) { return m.*field; };
    };
    return {
        {QStringLiteral("Date"), text(&Movement::tx_date), ColumnFit::Content},
        {QStringLiteral("Movement"), text(&Movement::tx_type), ColumnFit::Content,
         [](const Movement &m) {
             // Only a restock is inked as goods coming in. An issue, a write-off and any other
             // type fall to the outgoing ink.
             return m.tx_type == QLatin1String("IN_RESTOCK") ? "stock-in" : "stock-out";
         }},
        {QStringLiteral("Item"), text(&Movement::item_name)},
        {QStringLiteral("Qty"), [](const Movement &m) { return QString::number(m.quantity); }},
        {QStringLiteral("Recipient / Dept"), text(&Movement::recipient_name)},
        {QStringLiteral("Notes"), text(&Movement::notes), ColumnFit::Text},
    };
}

} // namespace

// The item register, every cell of an item at or below its reorder level on the alert ground.
class StockItemTableModel : public RecordTableModel<Item> {
public:
    explicit StockItemTableModel(QObject *parent) : RecordTableModel<Item>(itemColumns(), parent) {}

    // Only the ground is answered here, whatever the column, so it covers the whole row. A row
    // without a record, or with enough stock, gives an empty QVariant and so no ground of its own.
    // Text, ink and alignment still come from the column list through the base class.
    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::BackgroundRole) {
            const Item *item = recordAt(index.row());
            return item && isLowOnStock(*item) ? QVariant(themeColour("stock-low")) : QVariant();
        }
        return RecordTableModel<Item>::data(index, role);
    }
};

SchoolStoreTab::SchoolStoreTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("storeSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    setStyleRole(m_summary, "storeSummary");
    layout->addWidget(m_summary);
    // Adds its row to layout(), so the layout must already be installed on the tab. The place of
    // this call, after the summary and before the filters, is what puts the buttons between them.
    buildActions();

    auto *filters = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("storeSearch"));
    m_search->setPlaceholderText(
        QStringLiteral("Search by item code, name, or supplier (e.g. Maize, Rice, Uniform)..."));
    m_categoryFilter = new QComboBox(this);
    m_categoryFilter->setObjectName(QStringLiteral("storeCategoryFilter"));
    // This entry's text is handed to refreshInventoryItems as the category, just as a real
    // category would be. Rewording it changes what the store is asked for, not only the label.
    m_categoryFilter->addItem(QStringLiteral("All Categories"));
    m_categoryFilter->addItems(storeCategories());
    markRegisterFilter(m_search);
    markRegisterFilter(m_categoryFilter);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_categoryFilter);
    layout->addLayout(filters);

    // Creates m_splitter, which the next line adds to the layout. FinancePage asks for the
    // splitter as soon as the tab is built, so it has to exist by the end of this constructor.
    buildTables();
    layout->addWidget(m_splitter, 1);

    // Every keystroke and every category reads the store again; off screen the read waits until
    // the tab is shown.
    connect(m_search, &QLineEdit::textChanged, this, &PageTab::refreshWhereShown);
    // Connected last on purpose: filling an empty combo box changes its current text, and a
    // connection made earlier would ask for a refresh before the tables and models exist.
    connect(m_categoryFilter, &QComboBox::currentTextChanged, this, &PageTab::refreshWhereShown);
}

void SchoolStoreTab::buildActions() {
    QPushButton *add = makeStyledButton(QStringLiteral("+ Add Stock Item"), "SuccessButton", this);
    connect(add, &QPushButton::clicked, this, [this] { onSaveInventoryItem(false); });
    QPushButton *edit = makeStyledButton(QStringLiteral("Edit Selected Item"), "SecondaryButton", this);
    connect(edit, &QPushButton::clicked, this, [this] { onSaveInventoryItem(true); });
    QPushButton *restock = makeStyledButton(QStringLiteral("Restock (+ Goods Received)"), nullptr, this);
    // Named as the desk's main button, it keeps the plain button look.
    restock->setObjectName(QStringLiteral("PrimaryButton"));
    // Wires a button to one movement type and hands it back, so it can be written straight into
    // the row below. The lambda keeps only the pointer to the type, so txType must be a string
    // literal or something else that outlives the button.
    const auto records = [this](QPushButton *button, const char *txType) {
        connect(button, &QPushButton::clicked, this,
                [this, txType] { onRecordStockMovement(QLatin1String(txType)); });
        return button;
    };
    QPushButton *report = makeStyledButton(QStringLiteral("Print Stock Sheet PDF"), "SecondaryButton", this);
    connect(report, &QPushButton::clicked, this, &SchoolStoreTab::onExportStoreInventoryPdf);
    const QList<QWidget *> row = {
        add,
        edit,
        records(restock, "IN_RESTOCK"),
        records(makeStyledButton(QStringLiteral("Issue Ration / Uniform (-)"), "GoldButton", this),
                "OUT_ISSUED"),
        records(makeStyledButton(QStringLiteral("Damage / Write-Off"), "DangerButton", this),
                "DAMAGE_WRITE_OFF"),
        report};
    layout()->addWidget(makeFlowContainer(row, this, 8, 8));
}

void SchoolStoreTab::buildTables() {
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("storeSplitter"));
    // Neither table can be dragged down to nothing, so a pane is not lost by accident.
    m_splitter->setChildrenCollapsible(false);

    m_items = new StockItemTableModel(this);
    m_itemTable = makeRecordTable(m_items, QStringLiteral("storeItemTable"), m_splitter);
    // Redrawn at every keystroke of the search: each text is shaped once.
    m_itemTable->setItemDelegate(new RecordCellDelegate(m_itemTable));
    // Column 1 is Item Name in itemColumns(); the number must follow if the columns are reordered.
    fitColumnsToView(m_itemTable, 1);
    connect(m_itemTable, &QTableView::doubleClicked, this, &SchoolStoreTab::editItemAt);

    m_movements = new RecordTableModel<Movement>(movementColumns(), this);
    m_movementTable = makeRecordTable(m_movements, QStringLiteral("storeMovementTable"), m_splitter);
    m_movementTable->setItemDelegate(new RecordCellDelegate(m_movementTable));
    fitColumnsToView(m_movementTable, 2);

    m_splitter->addWidget(m_itemTable);
    m_splitter->addWidget(m_movementTable);
    m_splitter->setStretchFactor(0, 6);
    m_splitter->setStretchFactor(1, 4);
    // The splitter treats these as proportions of the width it really has: 640 of 1060 gives the
    // items about 60%, in line with the 6 to 4 stretch factors.
    m_splitter->setSizes({640, 420});
}

// A reference to the model's own list, not a snapshot. Copy it if it has to outlast the next
// refresh.
const QList<InventoryItemRecord> &SchoolStoreTab::items() const {
    return m_items->records();
}

const QList<InventoryTransactionRecord> &SchoolStoreTab::movements() const {
    return m_movements->records();
}

// Reads the items under the current filters, then the movements, then works out the summary from
// the items now in the model. The two reads are independent: when one fails it is warned about and
// the other still goes ahead.
void SchoolStoreTab::refreshTab() {
    DatabaseManager *dbm = DatabaseManager::instance();
    // The item the storekeeper chose stays chosen while listed; no other is chosen for them.
    Failure unreadItems;
    // The reading is passed in as a callback because the chosen record has to be noted before the
    // rows are replaced and found again afterwards. The failure is carried out through
    // unreadItems, so the warning box opens only after the table has settled.
    keepChosenRecord(m_itemTable, m_items, [&] {
        m_items->refreshRecords([&](QList<InventoryItemRecord> *items) {
            // The store does the filtering and no proxy model sits over the table, so a row number
            // in the view is the same row in m_items. chosenItem and editItemAt depend on that.
            const Fetched<bool> read = dbm->inventory().refreshInventoryItems(
                items, m_search->text(), m_categoryFilter->currentText());
            unreadItems = read.failure();
        });
    });
    // An empty register is not an empty store.
    if (!unreadItems.isEmpty()) warnUnreadRecords(this, QStringLiteral("store items"), unreadItems);
    // The latest movements of the whole store, whatever the filters.
    const Fetched<QList<InventoryTransactionRecord>> movements = dbm->fetchInventoryTransactions(0);
    if (!movements.ok()) warnUnreadRecords(this, QStringLiteral("stock movements"), movements.failure());
    // A failed read empties the table, so earlier movements do not stay on screen looking current.
    m_movements->setRecords(movements.ok() ? movements.value() : QList<InventoryTransactionRecord>());

    // Counted over the items shown.
    const StoreStockSummary shown = summariseStoreStock(items());
    m_summary->setText(
        QStringLiteral("Store Summary — Active SKUs: %1   |   Low-Stock Reorder Alerts: %2   |   "
                       "Total Valuation: %3")
            .arg(QString::number(shown.items), QString::number(shown.low), money(shown.value)));
    // Set at each refresh, to false as well as true, so the label loses its alert look once no
    // shown item is low.
    setStyleFlag(m_summary, "low", shown.low > 0);
}

// Returns a pointer into the model's list, or null when no row is chosen. A refresh can replace
// that list, so callers copy the record before they open a form.
const InventoryItemRecord *SchoolStoreTab::chosenItem() const {
    return m_items->recordAt(chosenRow(m_itemTable));
}

void SchoolStoreTab::editItemAt(const QModelIndex &index) {
    if (!index.isValid()) return;
    // onSaveInventoryItem takes no index and edits whatever chosenItem() finds, so the
    // double-clicked row has to be made the current one first.
    m_itemTable->setCurrentIndex(m_items->index(index.row(), 0));
    onSaveInventoryItem(true);
}

// Serves both adding and editing. An edit starts from a copy of the chosen item, an addition from
// a blank record with a suggested code; from there both share the form, the save and the refresh.
void SchoolStoreTab::onSaveInventoryItem(bool editExisting) {
    DatabaseManager *dbm = DatabaseManager::instance();
    InventoryItemRecord item;
    Fetched<QString> suggestion = Fetched<QString>::rows(QString());
    QString title = QStringLiteral("Add New Store / Kitchen Item");
    if (editExisting) {
        title = QStringLiteral("Edit Store Item");
        const InventoryItemRecord *chosen = chosenItem();
        if (!chosen) {
            Prompts::instance()->information(this, title,
                                             QStringLiteral("Select an inventory item row first."));
            return;
        }
        item = *chosen;
    } else {
        // The whole Fetched is kept, so a code that could not be read reaches SuggestedCode with
        // its failure instead of passing for an empty one.
        suggestion = dbm->nextStockItemCode();
    }

    const StockItemForm form = makeStockItemForm(this, title, item);
    // An edit shows the item's own code; only a new item is offered the next one.
    std::optional<SuggestedCode> suggested;
    if (!editExisting) suggested.emplace(form.code, suggestion, QStringLiteral("item code"));
    // Written while the form is open: a refusal keeps the form and what was typed.
    const bool saved = runFormDialog(form.form, [&] {
        // Built afresh at each attempt while item stays unchanged, so a try after a refusal starts
        // from the same record and takes what the form holds by then.
        InventoryItemRecord record = itemFromForm(form, item);
        if (suggested) record.item_code = suggested->toSave();
        QString error;
        if (dbm->saveInventoryItem(record, &error)) return true;
        // The box belongs to the form's dialog, not the tab, so it opens over the form that is
        // still waiting.
        Prompts::instance()->warning(form.form.dialog, QStringLiteral("Save Stock Item"), error);
        return false;
    });
    if (saved) refreshAfterPosting();
}

// The movement type comes from the button pressed and goes to both the form and the record
// written, so the two agree on it. Nothing is opened without a chosen item, and the tab is read
// again only once a movement is stored.
void SchoolStoreTab::onRecordStockMovement(const QString &txType) {
    const InventoryItemRecord *chosen = chosenItem();
    if (!chosen) {
        Prompts::instance()->information(this, QStringLiteral("Store Movement"),
                                         QStringLiteral("Select an item in the Store Stock table first."));
        return;
    }
    const InventoryItemRecord item = *chosen;
    const StockMovementForm form = makeStockMovementForm(this, item, txType);
    const bool saved = runFormDialog(form.form, [&] {
        QString error;
        if (DatabaseManager::instance()->recordStockMovement(movementFromForm(form, item, txType), &error))
            return true;
        Prompts::instance()->warning(form.form.dialog, QStringLiteral("Stock Movement Failed"), error);
        return false;
    });
    if (saved) refreshAfterPosting();
}

// The path is asked for first, so cancelling costs no read. Both lists must then be read before
// the report is written, and the first failure ends the export.
void SchoolStoreTab::onExportStoreInventoryPdf() {
    const QString path = Prompts::instance()->saveFileName(
        this, QStringLiteral("Save Store Inventory & Rations Report PDF"),
        QStringLiteral("School_Store_Inventory_Report.pdf"), QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty()) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    // A store that could not be read writes no report of an empty store.
    const Fetched<QList<InventoryTransactionRecord>> movements = dbm->fetchInventoryTransactions(0);
    // True means the read failed and the user was told, so value() is reached below only for lists
    // that were read.
    if (unreadWarned(this, movements, QStringLiteral("stock movements"))) return;
    // The whole store, whatever the tab's filters show.
    const Fetched<QList<InventoryItemRecord>> everything = dbm->fetchInventoryItems(QString(), QString());
    if (unreadWarned(this, everything, QStringLiteral("store items"))) return;
    QString error;
    if (!writeStoreStockReportPdf(everything.value(), movements.value(), path, &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Store PDF"), error);
        return;
    }
    // Reached only after the report was written. fromLocalFile builds a proper file URL, so a path
    // with spaces or a "#" in it still points to the file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace quellora
