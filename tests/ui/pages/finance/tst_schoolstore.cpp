// The finance page's store tab offscreen: items at or below their reorder level in red and
// counted, the summary following the search and the category, the item dialog's defaults and
// how it opens an item on record, goods received, issues and write-offs at the edge of the
// stock, writes the database refuses (the dialog keeps what was typed), the movements' inks,
// the stock report of the whole store, and how the tab and its dialogs look.

#include "FinancePageFixture.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/store/StoreRecords.h"
#include "documents/store/StoreStockReport.h"
#include "support/ContrastCheck.h"
#include "support/EngineSentence.h"
#include "support/InterruptedReads.h"
#include "support/PdfProbe.h"
#include "support/TestFiles.h"
#include "support/UnreadableColumn.h"
#include "support/UrlCatcher.h"
#include "ui/pages/finance/SchoolStoreTab.h"
#include "ui/widgets/ThemeTokens.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kIssue = u"Issue Ration / Uniform (-)"_s;
const QString kWriteOff = u"Damage / Write-Off"_s;
const QString kRestock = u"Restock (+ Goods Received)"_s;

struct StockItem {
    QString code;
    QString name;
    QString category = u"Food & Kitchen Rations"_s;
    QString unit = u"Bags"_s;
    int stock = 0;
    int level = 10;
    qint64 costCents = 0;
    QString supplier;
    QString location = u"Main School Store"_s;
};

// Saved as the item dialog saves it; the new item's id, 0 when refused.
int addItem(const StockItem &given) {
    InventoryItemRecord item;
    item.item_code = given.code;
    item.item_name = given.name;
    item.category = given.category;
    item.unit = given.unit;
    item.quantity_in_stock = given.stock;
    item.min_reorder_level = given.level;
    item.unit_cost = Money::fromCents(given.costCents);
    item.supplier = given.supplier;
    item.location = given.location;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->saveInventoryItem(item)) return 0;
    for (const InventoryItemRecord &stored : dbm->fetchInventoryItems(given.code, QString()).value())
        if (stored.item_code == given.code) return stored.id;
    return 0;
}

bool addMovement(int itemId, const QString &kind, int quantity, const QString &recipient = u"Head Cook"_s,
                 const QString &notes = QString()) {
    InventoryTransactionRecord movement;
    movement.item_id = itemId;
    movement.tx_type = kind;
    movement.quantity = quantity;
    movement.recipient_name = recipient;
    movement.notes = notes;
    return DatabaseManager::instance()->recordStockMovement(movement);
}

// Three items, the trousers and the rice at or below their level: 2 alerts and a value of
// 28 x 4,200.35 + 5 x 0.10 + 3 x 0.20, the three costs doubles cannot hold exactly.
bool seedStore() {
    return addItem({.code = u"STK-0001"_s,
                    .name = u"Dry Maize (90kg Bag)"_s,
                    .stock = 28,
                    .level = 10,
                    .costCents = 420035,
                    .supplier = u"Mwea Millers"_s,
                    .location = u"Kitchen Store"_s}) == 1 &&
           addItem({.code = u"STK-0002"_s,
                    .name = u"Boys Grey Trousers"_s,
                    .category = u"Uniforms"_s,
                    .unit = u"Pcs"_s,
                    .stock = 5,
                    .level = 10,
                    .costCents = 10}) == 2 &&
           addItem(
               {.code = u"STK-0003"_s, .name = u"Rice (50kg)"_s, .stock = 3, .level = 3, .costCents = 20}) ==
               3;
}

QString money(qint64 cents) {
    return LocalizationManager::instance()->formatCurrency(Money::fromCents(cents));
}

QString summaryText(int items, int low, qint64 cents) {
    return u"Store Summary — Active SKUs: %1   |   Low-Stock Reorder Alerts: %2   |   Total Valuation: %3"_s
        .arg(QString::number(items), QString::number(low), money(cents));
}

QStringList viewRow(const QTableView *table, int row) {
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts << table->model()->index(row, column).data().toString();
    return texts;
}

QStringList viewHeaders(const QTableView *table) {
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts << table->model()->headerData(column, Qt::Horizontal).toString();
    return texts;
}

QColor viewColour(const QTableView *table, int row, int column, int role) {
    return table->model()->index(row, column).data(role).value<QColor>();
}

QStringList itemNames(const SchoolStoreTab *store) {
    QStringList names;
    for (const InventoryItemRecord &item : store->items())
        names << item.item_name;
    return names;
}

// "code|name|category|unit|stock|level|cost|supplier|location|restocked" of an item on record.
QString storedItem(int id) {
    return queryRows(DatabaseManager::instance()->database(),
                     u"SELECT item_code, item_name, category, unit, quantity_in_stock, min_reorder_level, "
                     "printf('%.2f', unit_cost), supplier, location, last_restocked FROM inventory_items "
                     "WHERE id = %1"_s.arg(id))
        .value(0, u"<none>"_s);
}

QStringList storedMovements() {
    return queryRows(
        DatabaseManager::instance()->database(),
        u"SELECT item_id, item_code, item_name, tx_type, quantity, recipient_name, recipient_role, "
        "recorded_by, tx_date, notes FROM inventory_transactions ORDER BY id"_s);
}

} // namespace

class SchoolStoreTest : public PageTest<FinancePageFixture> {
    Q_OBJECT

    // The finance page on the store tab, as the side menu's store entry opens it.
    static std::unique_ptr<FinancePage> openStore(QSize size = kLaptopPage) {
        auto page = FinancePageFixture::openPage(size);
        page->showTab(2);
        return page;
    }

    QStringList messageLines() const {
        QStringList lines;
        for (const ScriptedPrompts::Message &message : m_fixture->prompts.messages)
            lines << message.kind + u'|' + message.title + u'|' + message.text;
        return lines;
    }

private slots:
    void initTestCase() {
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
    }

    // An item is low at or below its reorder level, at 0 with a level of 0 too: every cell of
    // its row is red, and it counts as an alert; an item above its level keeps the table's look.
    void lowStockIsRedAndCounted_data() {
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("low");
        QTest::newRow("above its level") << 11 << 10 << false;
        QTest::newRow("at its level") << 10 << 10 << true;
        QTest::newRow("below its level") << 4 << 10 << true;
        QTest::newRow("none at level 0") << 0 << 0 << true;
        QTest::newRow("one at level 0") << 1 << 0 << false;
    }
    void lowStockIsRedAndCounted() {
        QFETCH(int, stock);
        QFETCH(int, level);
        QFETCH(bool, low);
        QVERIFY(addItem({.code = u"STK-0001"_s,
                         .name = u"Beans"_s,
                         .stock = stock,
                         .level = level,
                         .costCents = 15000}) > 0);
        QVERIFY(addItem({.code = u"STK-0002"_s, .name = u"Chalk"_s, .stock = 500, .level = 10}) > 0);
        const auto page = openStore();
        SchoolStoreTab *store = page->storeTab();
        QCOMPARE(itemNames(store), (QStringList{u"Beans"_s, u"Chalk"_s}));
        for (int column = 0; column < 8; ++column) {
            QCOMPARE(viewColour(store->itemTable(), 0, column, Qt::BackgroundRole),
                     low ? themeColour("stock-low") : QColor());
            QCOMPARE(viewColour(store->itemTable(), 0, column, Qt::ForegroundRole),
                     low ? themeColour("stock-low-ink") : QColor());
            QCOMPARE(viewColour(store->itemTable(), 1, column, Qt::BackgroundRole), QColor());
        }
        QCOMPARE(store->summary()->text(), summaryText(2, low ? 1 : 0, stock * qint64(15000)));
        QCOMPARE(store->summary()->property("low").toBool(), low);
    }

    // The items are ordered by name; the search finds code, name or supplier in any case, the
    // category narrows to its own; the count, the alerts and the value are those of the items
    // shown, to the cent. The movements stay the store's latest whatever the filters.
    void summaryFollowsTheFilters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("low");
        QTest::addColumn<qint64>("cents");
        const QString maize = u"Dry Maize (90kg Bag)"_s, trousers = u"Boys Grey Trousers"_s,
                      rice = u"Rice (50kg)"_s;
        QTest::newRow("the whole store") << QString() << u"All Categories"_s
                                         << QStringList{trousers, maize, rice} << 2 << qint64(11761090);
        QTest::newRow("a name in small letters")
            << u"maize"_s << u"All Categories"_s << QStringList{maize} << 0 << qint64(11760980);
        QTest::newRow("a code") << u"stk-0002"_s << u"All Categories"_s << QStringList{trousers} << 1
                                << qint64(50);
        QTest::newRow("a supplier") << u"Mwea"_s << u"All Categories"_s << QStringList{maize} << 0
                                    << qint64(11760980);
        QTest::newRow("a category") << QString() << u"Uniforms"_s << QStringList{trousers} << 1 << qint64(50);
        QTest::newRow("a search within a category")
            << u"r"_s << u"Food & Kitchen Rations"_s << QStringList{maize, rice} << 1 << qint64(11761040);
        QTest::newRow("nothing matches")
            << u"zzz"_s << u"All Categories"_s << QStringList() << 0 << qint64(0);
    }
    void summaryFollowsTheFilters() {
        QFETCH(QString, typed);
        QFETCH(QString, category);
        QFETCH(QStringList, shown);
        QFETCH(int, low);
        QFETCH(qint64, cents);
        QVERIFY(seedStore());
        // Written as another desk would have, so that the stock stays as seeded.
        QVERIFY(exec(m_fixture->db(),
                     u"INSERT INTO inventory_transactions (item_id, item_code, item_name, tx_type, "
                     "quantity, tx_date) VALUES (3, 'STK-0003', 'Rice (50kg)', 'OUT_ISSUED', 1, "
                     "'2026-02-27')"_s));
        const auto page = openStore();
        SchoolStoreTab *store = page->storeTab();
        QCOMPARE(comboTexts(store->categoryFilter()),
                 (QStringList{u"All Categories"_s, u"Food & Kitchen Rations"_s, u"Uniforms"_s, u"Textbooks"_s,
                              u"Exercise Books"_s, u"Lab Supplies"_s, u"Sports Gear"_s, u"Stationery"_s,
                              u"Cleaning Supplies"_s}));
        store->categoryFilter()->setCurrentText(category);
        QTest::keyClicks(store->search(), typed);

        QCOMPARE(itemNames(store), shown);
        QCOMPARE(store->itemTable()->model()->rowCount(), shown.size());
        QCOMPARE(summariseStoreStock(store->items()).value.cents(), cents);
        QCOMPARE(store->summary()->text(), summaryText(int(shown.size()), low, cents));
        QCOMPARE(store->summary()->property("low").toBool(), low > 0);
        QCOMPARE(store->movements().size(), 1);
        // A search chooses no item for the storekeeper.
        QVERIFY(!store->itemTable()->currentIndex().isValid());
    }

    // The two registers' columns as the storekeeper reads them: the stock with its unit, money to
    // the cent, the supplier with the location (the location alone without a supplier); the
    // movements newest first.
    void registersShowTheStore() {
        QVERIFY(seedStore());
        QVERIFY(addMovement(1, u"IN_RESTOCK"_s, 12, u"Mwea Millers"_s, u"GRN 0042"_s));
        QVERIFY(addMovement(3, u"DAMAGE_WRITE_OFF"_s, 1, u"Boarding Kitchen"_s, u"Weevils"_s));
        const auto page = openStore();
        SchoolStoreTab *store = page->storeTab();
        QCOMPARE(viewHeaders(store->itemTable()),
                 (QStringList{u"Code"_s, u"Item Name"_s, u"Category"_s, u"In Stock"_s, u"Reorder Min"_s,
                              u"Unit Cost"_s, u"Valuation"_s, u"Supplier / Location"_s}));
        QCOMPARE(viewRow(store->itemTable(), 1),
                 (QStringList{u"STK-0001"_s, u"Dry Maize (90kg Bag)"_s, u"Food & Kitchen Rations"_s,
                              u"40 Bags"_s, u"10"_s, u"KES 4,200.35"_s, u"KES 168,014.00"_s,
                              u"Mwea Millers (Kitchen Store)"_s}));
        QCOMPARE(viewRow(store->itemTable(), 2),
                 (QStringList{u"STK-0003"_s, u"Rice (50kg)"_s, u"Food & Kitchen Rations"_s, u"2 Bags"_s,
                              u"3"_s, u"KES 0.20"_s, u"KES 0.40"_s, u"Main School Store"_s}));
        QCOMPARE(
            viewHeaders(store->movementTable()),
            (QStringList{u"Date"_s, u"Movement"_s, u"Item"_s, u"Qty"_s, u"Recipient / Dept"_s, u"Notes"_s}));
        QCOMPARE(viewRow(store->movementTable(), 0),
                 (QStringList{u"2026-03-01"_s, u"DAMAGE_WRITE_OFF"_s, u"Rice (50kg)"_s, u"1"_s,
                              u"Boarding Kitchen"_s, u"Weevils"_s}));
        QCOMPARE(viewRow(store->movementTable(), 1).at(1), u"IN_RESTOCK"_s);
    }

    // "IN_RESTOCK" exactly reads green, every other kind amber, each as near the colour the desk
    // was designed with as reads clearly on the table's rows in either theme.
    void movementKindsAreInked_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("designed");
        QTest::newRow("goods received") << u"IN_RESTOCK"_s << u"IN_RESTOCK"_s << u"#047857"_s;
        QTest::newRow("an issue") << u"OUT_ISSUED"_s << u"OUT_ISSUED"_s << u"#b45309"_s;
        QTest::newRow("a write-off") << u"DAMAGE_WRITE_OFF"_s << u"DAMAGE_WRITE_OFF"_s << u"#b45309"_s;
        // Stored in the store's own spelling, so it is the restock it was meant as.
        QTest::newRow("a restock in small letters") << u"in_restock"_s << u"IN_RESTOCK"_s << u"#047857"_s;
    }
    void movementKindsAreInked() {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        QFETCH(QString, designed);
        QVERIFY(seedStore());
        QVERIFY(addMovement(1, kind, 1));
        const auto page = openStore();
        QTableView *movements = page->storeTab()->movementTable();
        QCOMPARE(viewRow(movements, 0).at(1), shown);
        // In the light theme the very colour designed, which reads on its rows as it is.
        QCOMPARE(viewColour(movements, 0, 1, Qt::ForegroundRole).name(), designed);
        const QStringList faults =
            inkFaults(QColor(designed), [&] { return viewColour(movements, 0, 1, Qt::ForegroundRole); });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Items that cannot be read are said to be unread, once: an empty register with no word would
    // pass for a store holding nothing.
    void unreadItemsAreSaid() {
        QVERIFY(addItem({.code = u"STK-0001"_s, .name = u"Chalk"_s, .stock = 500, .supplier = u"Kalamu"_s}) >
                0);
        const auto page = openStore();
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        UnreadableColumn suppliers(m_fixture->db(), u"inventory_items"_s, u"supplier"_s);
        QVERIFY(suppliers.ok());
        page->storeTab()->refresh();
        QVERIFY(suppliers.putBack());
        QVERIFY(itemNames(page->storeTab()).isEmpty());
        QCOMPARE(messageLines(),
                 QStringList{u"warning|Records Not Read|The store items could not be read (the "
                             "school's records could not be read or updated). Please try again."_s});
    }

    // The code a new item is offered is a suggestion only: one that cannot be read is said in
    // the box, never guessed (the guess would be the code already on record), and one kept while
    // another desk took it is not refused as a duplicate. The store gives the code as it saves.
    void suggestedCodeIsOnlyShown_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("stored");
        QTest::newRow("the next code unread")
            << u"unread"_s << QString() << u"Could not be read; numbered on saving"_s << u"STK-0002"_s;
        QTest::newRow("the suggestion taken by another desk")
            << u"taken"_s << u"STK-0002"_s << QString() << u"STK-0003"_s;
    }
    void suggestedCodeIsOnlyShown() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, shown);
        QFETCH(QString, placeholder);
        QFETCH(QString, stored);
        QVERIFY(addItem({.code = u"STK-0001"_s, .name = u"Chalk"_s, .stock = 500}) > 0);
        const auto page = openStore();
        std::optional<InterruptedReads> unread;
        if (meanwhile == u"unread"_s) {
            unread.emplace(m_fixture->db(), "sqlite_sequence");
            QVERIFY(unread->ok());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"interrupted"_s));
        }
        QStringList offered;
        bool other = false;
        QStringList faults;
        bool kept = true;
        m_fixture->prompts.onDialog = fillAndSave([&](QDialog *dialog) {
            auto *code = dialogField<QLineEdit>(dialog, "itemCodeEdit");
            offered = {code->text(), code->placeholderText(), code->toolTip().section(u" ("_s, 0, 0)};
            // Kept as pictures when asked.
            lookInBothThemes(u"store-item-"_s + meanwhile, &faults, &kept)(dialog);
            unread.reset();
            if (meanwhile == u"taken"_s) {
                InventoryItemRecord elsewhere;
                elsewhere.item_name = u"Rice"_s;
                other = DatabaseManager::instance()->saveInventoryItem(elsewhere);
            }
            dialogField<QLineEdit>(dialog, "itemNameEdit")->setText(u"Dry Maize"_s);
            dialogField<QDoubleSpinBox>(dialog, "unitCostSpin")->setValue(0);
        });
        buttonWithText(page.get(), u"+ Add Stock Item"_s)->click();

        QCOMPARE(offered, (QStringList{shown, placeholder,
                                       placeholder.isEmpty() ? QString()
                                                             : u"The next item code could not be read"_s}));
        QVERIFY(kept);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QCOMPARE(other, meanwhile == u"taken"_s);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QCOMPARE(
            scalar(m_fixture->db(), u"SELECT item_code FROM inventory_items WHERE item_name = 'Dry Maize'"_s)
                .toString(),
            stored);
    }

    // A new item proposes the next code and starts at 0 in "Bags" of "Food & Kitchen Rations",
    // reordering at 10, in the main store, its cost empty; saved with its name and a cost of 0
    // typed, it is stored so and heads the alerts.
    void newItemTakesTheDefaults() {
        QVERIFY(addItem({.code = u"STK-0001"_s, .name = u"Chalk"_s, .stock = 500}) > 0);
        const auto page = openStore();
        QStringList seen;
        m_fixture->prompts.onDialog = fillAndSave([&](QDialog *dialog) {
            auto *category = dialogField<QComboBox>(dialog, "categoryBox");
            auto *unit = dialogField<QComboBox>(dialog, "unitBox");
            auto *quantity = dialogField<QSpinBox>(dialog, "quantitySpin");
            auto *level = dialogField<QSpinBox>(dialog, "reorderSpin");
            auto *cost = dialogField<QDoubleSpinBox>(dialog, "unitCostSpin");
            seen << formLabels(dialog).join(u'|') << comboTexts(category).join(u'|')
                 << comboTexts(unit).join(u'|')
                 << QStringList{dialogField<QLineEdit>(dialog, "itemCodeEdit")->text(),
                                category->currentText(),
                                unit->currentText(),
                                unit->isEditable() ? u"any unit"_s : u"listed units"_s,
                                u"%1 of %2-%3"_s.arg(quantity->value())
                                    .arg(quantity->minimum())
                                    .arg(quantity->maximum()),
                                u"%1 of %2-%3"_s.arg(level->value())
                                    .arg(level->minimum())
                                    .arg(level->maximum()),
                                u"%1 of %2-%3, %4 decimals"_s.arg(
                                    cost->text().isEmpty() ? u"empty"_s
                                                           : QString::number(cost->value(), 'f', 0),
                                    QString::number(cost->minimum(), 'f', 0),
                                    QString::number(cost->maximum(), 'f', 0),
                                    QString::number(cost->decimals())),
                                dialogField<QLineEdit>(dialog, "locationEdit")->text()}
                        .join(u'|');
            dialogField<QLineEdit>(dialog, "itemNameEdit")->setText(u"  Dry Maize  "_s);
            // Its cost is what the storekeeper types, nothing typed for them.
            cost->setValue(0);
        });
        buttonWithText(page.get(), u"+ Add Stock Item"_s)->click();

        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Add New Store / Kitchen Item"_s});
        QCOMPARE(seen,
                 (QStringList{u"Item Code:|Item Name *:|Category:|Unit (Bags/Kg/Pcs):|Quantity In Stock:|"
                              "Min Reorder Level:|Unit Cost (KES):|Supplier:|Store Location:"_s,
                              u"Food & Kitchen Rations|Uniforms|Textbooks|Exercise Books|Lab Supplies|"
                              "Sports Gear|Stationery|Cleaning Supplies"_s,
                              u"Bags|Kg|Litres|Pcs|Sets|Boxes"_s,
                              u"STK-0002|Food & Kitchen Rations|Bags|any unit|0 of 0-1000000|10 of 0-100000|"
                              "empty of 0-5000000, 2 decimals|Main School Store"_s}));
        QCOMPARE(storedItem(2),
                 u"STK-0002|Dry Maize|Food & Kitchen Rations|Bags|0|10|0.00||Main School Store|2026-03-01"_s);
        QCOMPARE(scalar(m_fixture->db(), u"SELECT details FROM audit_logs WHERE action = 'INVENTORY_UPDATE' "
                                         "ORDER BY id DESC LIMIT 1"_s)
                     .toString(),
                 u"Dry Maize (STK-0002)"_s);
        SchoolStoreTab *store = page->storeTab();
        QCOMPARE(itemNames(store), (QStringList{u"Chalk"_s, u"Dry Maize"_s}));
        QCOMPARE(store->summary()->text(), summaryText(2, 1, 0));
        QCOMPARE(viewColour(store->itemTable(), 1, 0, Qt::BackgroundRole), themeColour("stock-low"));
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    // An item opens as it is stored, but a category the store does not list (in any letter
    // case) opens, and is saved, as "Food & Kitchen Rations"; a unit of any text is kept, an
    // empty location proposes the main store. The quantity typed becomes the stock without a
    // movement; the id and the last restock stay the item's. A double-click opens it too.
    void editOpensTheItemAsStored_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("opened"); // category|unit|location
        QTest::newRow("a listed category")
            << u"Uniforms"_s << u"Boarding Store"_s << false << u"Uniforms|90Kg Bags|Boarding Store"_s;
        QTest::newRow("an unlisted category, double-clicked")
            << u"Kitchen"_s << QString() << true << u"Food & Kitchen Rations|90Kg Bags|Main School Store"_s;
        QTest::newRow("a listed category in other letters")
            << u"uniforms"_s << u"Boarding Store"_s << false
            << u"Food & Kitchen Rations|90Kg Bags|Boarding Store"_s;
    }
    void editOpensTheItemAsStored() {
        QFETCH(QString, category);
        QFETCH(QString, location);
        QFETCH(bool, doubleClick);
        QFETCH(QString, opened);
        QVERIFY(addItem({.code = u"STK-0001"_s, .name = u"Chalk"_s, .stock = 500}) > 0);
        const int maize = addItem({.code = u"STR-2026-001"_s,
                                   .name = u"Dry Maize"_s,
                                   .category = category,
                                   .unit = u"90Kg Bags"_s,
                                   .stock = 28,
                                   .costCents = 420000});
        QVERIFY(maize > 0);
        QVERIFY(exec(m_fixture->db(), u"UPDATE inventory_items SET location = '%1', last_restocked = "
                                      "'2026-01-15' WHERE id = %2"_s.arg(location)
                                          .arg(maize)));
        const auto page = openStore();
        QTableView *items = page->storeTab()->itemTable();
        QString seen;
        m_fixture->prompts.onDialog = fillAndSave([&](QDialog *dialog) {
            seen = QStringList{dialogField<QComboBox>(dialog, "categoryBox")->currentText(),
                               dialogField<QComboBox>(dialog, "unitBox")->currentText(),
                               dialogField<QLineEdit>(dialog, "locationEdit")->text()}
                       .join(u'|');
            dialogField<QSpinBox>(dialog, "quantitySpin")->setValue(40);
        });
        if (doubleClick) {
            items->setCurrentIndex(items->model()->index(0, 0));
            emit items->doubleClicked(items->model()->index(1, 2));
        } else {
            items->setCurrentIndex(items->model()->index(1, 0));
            buttonWithText(page.get(), u"Edit Selected Item"_s)->click();
        }
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Edit Store Item"_s});
        QCOMPARE(seen, opened);
        QCOMPARE(storedItem(maize), u"STR-2026-001|Dry Maize|%1|90Kg Bags|40|10|4200.00||%2|2026-01-15"_s.arg(
                                        opened.section(u'|', 0, 0), opened.section(u'|', 2, 2)));
        QVERIFY(storedMovements().isEmpty());
        QCOMPARE(viewRow(items, 1).at(3), u"40 90Kg Bags"_s);
    }

    // Restocks and the portal may leave an item above what the form offers for a new one;
    // editing only its supplier keeps its stock, reorder level and cost as they stand.
    void editKeepsFiguresAboveTheFormRange() {
        const int paper = addItem({.code = u"STK-0001"_s,
                                   .name = u"Ruled Paper"_s,
                                   .stock = 1000000,
                                   .level = 150000,
                                   .costCents = 600000050});
        QVERIFY(paper > 0);
        QVERIFY(addMovement(paper, u"IN_RESTOCK"_s, 250000));
        const auto page = openStore();
        page->storeTab()->itemTable()->setCurrentIndex(page->storeTab()->itemTable()->model()->index(0, 0));
        m_fixture->prompts.onDialog = fillAndSave([](QDialog *dialog) {
            dialogField<QLineEdit>(dialog, "supplierEdit")->setText(u"Kasuku Mills"_s);
        });
        buttonWithText(page.get(), u"Edit Selected Item"_s)->click();
        QCOMPARE(storedItem(paper).section(u'|', 4, 7), u"1250000|150000|6000000.50|Kasuku Mills"_s);
    }

    // With an empty store the summary is green and empty, and every action on an item asks for
    // one and opens nothing. The actions stand in the desk's order and looks.
    void emptyStoreAsksForAnItem() {
        const auto page = openStore();
        SchoolStoreTab *store = page->storeTab();
        QCOMPARE(page->tabWidget()->currentWidget(), static_cast<QWidget *>(store));
        QCOMPARE(store->summary()->text(), summaryText(0, 0, 0));
        QVERIFY(!store->summary()->property("low").toBool());
        QCOMPARE(buttonClassMismatches(store, {{u"+ Add Stock Item"_s, u"SuccessButton"_s},
                                               {u"Edit Selected Item"_s, u"SecondaryButton"_s},
                                               {kRestock, QString()},
                                               {kIssue, u"GoldButton"_s},
                                               {kWriteOff, u"DangerButton"_s},
                                               {u"Print Stock Sheet PDF"_s, u"SecondaryButton"_s}}),
                 QStringList());
        QCOMPARE(buttonWithText(store, kRestock)->objectName(), u"PrimaryButton"_s);
        for (const QString &action : {u"Edit Selected Item"_s, kRestock, kIssue, kWriteOff})
            buttonWithText(store, action)->click();
        const QString askForItem =
            u"information|Store Movement|Select an item in the Store Stock table first."_s;
        QCOMPARE(messageLines(),
                 (QStringList{u"information|Edit Store Item|Select an inventory item row first."_s,
                              askForItem, askForItem, askForItem}));
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
    }

    // A storekeeper, who sees the store alone, moves stock through the dialog of each kind: an
    // issue or a write-off of exactly the stock leaves 0, one more is refused with the store's
    // words and changes nothing while the dialog stays open with what was typed; a restock is
    // taken up to the dialog's limit. A blank recipient is the main store.
    void movementsAtTheEdgeOfTheStock_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("stockAfter");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("form"); // title|placeholder|department
        const QString issueForm =
            u"Issue Stock / Kitchen Ration / Uniform|e.g. Head Cook / Boarding Kitchen / Grade 7 Student|"
            "Kitchen / Department"_s;
        const QString writeOffForm =
            u"Record Damage / Write-Off|e.g. Head Cook / Boarding Kitchen / Grade 7 Student|Kitchen / Department"_s;
        const QString tooMany = u"Insufficient stock for Rice (50kg): only 12 Bags available."_s;
        QTest::newRow("issue of exactly the stock") << kIssue << 12 << 0 << QString() << issueForm;
        QTest::newRow("write-off of exactly the stock") << kWriteOff << 12 << 0 << QString() << writeOffForm;
        QTest::newRow("issue of one more") << kIssue << 13 << 12 << tooMany << issueForm;
        QTest::newRow("write-off of one more") << kWriteOff << 13 << 12 << tooMany << writeOffForm;
        QTest::newRow("restock up to the limit")
            << kRestock << 1000000 << 1000012 << QString()
            << u"Restock (Goods Received)|Supplier / Delivery Note No|Supplier"_s;
    }
    void movementsAtTheEdgeOfTheStock() {
        QFETCH(QString, button);
        QFETCH(int, quantity);
        QFETCH(int, stockAfter);
        QFETCH(QString, refusal);
        QFETCH(QString, form);
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"Storekeeper"_s, u"jstore"_s, u"Juma Mwangi"_s));
        QVERIFY(addItem({.code = u"STK-0001"_s, .name = u"Rice (50kg)"_s, .stock = 12, .costCents = 650000}) >
                0);
        const auto page = FinancePageFixture::openPage();
        QVERIFY(!page->tabWidget()->isTabVisible(0) && !page->tabWidget()->isTabVisible(1));
        QCOMPARE(page->tabWidget()->currentWidget(), static_cast<QWidget *>(page->storeTab()));

        QStringList seen;
        m_fixture->prompts.onDialog = fillAndSave(
            [&](QDialog *dialog) {
                seen << dialog->windowTitle() + u'|' +
                            dialogField<QLineEdit>(dialog, "recipientEdit")->placeholderText() + u'|' +
                            dialogField<QLineEdit>(dialog, "departmentEdit")->text();
                seen << dialogField<QLabel>(dialog, "movementHeading")->text() + u'|' +
                            formLabels(dialog).join(u'|');
                auto *amount = dialogField<QSpinBox>(dialog, "movementQuantitySpin");
                // The count is typed: the box opens with none, its old preset only the example.
                seen << u"'%1' (%2) of %3-%4"_s
                            .arg(amount->text(), amount->findChild<QLineEdit *>()->placeholderText())
                            .arg(amount->minimum())
                            .arg(amount->maximum());
                typeIntoBox(amount, QString::number(quantity));
                dialogField<QLineEdit>(dialog, "notesEdit")->setText(u" Slip 42 "_s);
            },
            [&](QDialog *dialog) {
                seen << (dialog->result() == QDialog::Accepted ? u"closed with %1"_s : u"open with %1"_s)
                            .arg(dialogField<QSpinBox>(dialog, "movementQuantitySpin")->value());
            });
        page->storeTab()->itemTable()->selectRow(0);
        buttonWithText(page.get(), button)->click();

        QCOMPARE(seen,
                 (QStringList{form,
                              u"Rice (50kg) (STK-0001) — Current Stock: 12 Bags|Quantity (Bags):|"
                              "Recipient / Source *:|Department / Role:|Notes:"_s,
                              u"'' (e.g. 1) of 1-1000000"_s,
                              (refusal.isEmpty() ? u"closed with %1"_s : u"open with %1"_s).arg(quantity)}));
        QCOMPARE(storedItem(1).section(u'|', 4, 4), QString::number(stockAfter));
        SchoolStoreTab *store = page->storeTab();
        QCOMPARE(viewRow(store->itemTable(), 0).at(3), u"%1 Bags"_s.arg(stockAfter));
        if (!refusal.isEmpty()) {
            QCOMPARE(messageLines(), QStringList{u"warning|Stock Movement Failed|"_s + refusal});
            QVERIFY(storedMovements().isEmpty());
            QVERIFY(store->movements().isEmpty());
            return;
        }
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        const QString department = form.section(u'|', 2, 2);
        const QString kind = button == kRestock ? u"IN_RESTOCK"_s
                             : button == kIssue ? u"OUT_ISSUED"_s
                                                : u"DAMAGE_WRITE_OFF"_s;
        QCOMPARE(storedMovements(),
                 QStringList{u"1|STK-0001|Rice (50kg)|%1|%2|Main Store|%3|Juma Mwangi|2026-03-01|"
                             "Slip 42"_s.arg(kind, QString::number(quantity), department)});
        QCOMPARE(viewRow(store->movementTable(), 0),
                 (QStringList{u"2026-03-01"_s, kind, u"Rice (50kg)"_s, QString::number(quantity),
                              u"Main Store"_s, u"Slip 42"_s}));
    }

    // A write the database refuses (another program holding the write lock, a code already on
    // record) leaves nothing behind and the driver's words in the box, over a dialog that stays
    // open with what was typed; once the cause is gone, Save in the same dialog stores it.
    void refusedWritesKeepTheDialog_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("cause");
        QTest::newRow("a movement, write lock held") << kIssue << u"lock"_s;
        QTest::newRow("an item, write lock held") << u"+ Add Stock Item"_s << u"lock"_s;
        QTest::newRow("an item, code on record") << u"+ Add Stock Item"_s << u"code"_s;
    }
    void refusedWritesKeepTheDialog() {
        QFETCH(QString, action);
        QFETCH(QString, cause);
        QVERIFY(addItem({.code = u"STK-0001"_s, .name = u"Rice (50kg)"_s, .stock = 12}) > 0);
        const auto page = openStore();
        const QStringList tables{u"inventory_items"_s, u"inventory_transactions"_s, u"audit_logs"_s};
        const QString before = dumpTables(m_fixture->db(), tables);
        const bool movement = action == kIssue;
        const char *typedField = movement ? "recipientEdit" : "itemNameEdit";

        std::unique_ptr<WriteObstacle> lock;
        QString refused, keptTyped, keptCode;
        bool stayedOpen = false;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialogField<QLineEdit>(dialog, typedField)->setText(u"Typed by hand"_s);
            if (movement) dialogField<QSpinBox>(dialog, "movementQuantitySpin")->setValue(5);
            if (!movement) dialogField<QDoubleSpinBox>(dialog, "unitCostSpin")->setValue(120);
            if (cause == u"lock"_s)
                lock = m_fixture->holdWriteLock();
            else
                dialogField<QLineEdit>(dialog, "itemCodeEdit")->setText(u"STK-0001"_s);
            stayedOpen = pressSave(dialog) == QDialog::Rejected;
            keptTyped = dialogField<QLineEdit>(dialog, typedField)->text();
            if (!movement) keptCode = dialogField<QLineEdit>(dialog, "itemCodeEdit")->text();
            // Read once the other program has let go, before Save is pressed again.
            if (lock) DIALOG_COMPARE(lock->lift(), true);
            refused = dumpTables(m_fixture->db(), tables);
            if (!lock) dialogField<QLineEdit>(dialog, "itemCodeEdit")->setText(u"STK-0002"_s);
            return pressSave(dialog);
        };
        if (movement) page->storeTab()->itemTable()->selectRow(0);
        buttonWithText(page.get(), action)->click();

        QVERIFY(stayedOpen);
        QCOMPARE(refused, before);
        QCOMPARE(keptTyped, u"Typed by hand"_s);
        if (!movement) QCOMPARE(keptCode, cause == u"lock"_s ? u"STK-0002"_s : u"STK-0001"_s);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const ScriptedPrompts::Message said = m_fixture->prompts.messages.first();
        QCOMPARE(said.title, movement ? u"Stock Movement Failed"_s : u"Save Stock Item"_s);
        const QString driver = sentenceForEngineWords(cause == u"lock"_s ? u"database is locked"_s
                                                                         : u"UNIQUE constraint failed"_s);
        QVERIFY2(said.text.contains(driver), qPrintable(said.text));
        SchoolStoreTab *store = page->storeTab();
        if (movement) {
            QCOMPARE(storedMovements().size(), 1);
            QCOMPARE(storedItem(1).section(u'|', 4, 4), u"7"_s);
            QCOMPARE(viewRow(store->movementTable(), 0).at(4), u"Typed by hand"_s);
        } else {
            QCOMPARE(storedItem(2).section(u'|', 0, 1), u"STK-0002|Typed by hand"_s);
            QCOMPARE(itemNames(store), (QStringList{u"Rice (50kg)"_s, u"Typed by hand"_s}));
        }
    }

    // The report holds the whole store whatever the tab shows, is written over the file chosen
    // (no temporary file left beside it) and opened with the desktop's program.
    void stockReportCoversTheWholeStore() {
        QVERIFY(seedStore());
        QVERIFY(addMovement(1, u"IN_RESTOCK"_s, 12, u"Mwea Millers"_s));
        const auto page = openStore();
        SchoolStoreTab *store = page->storeTab();
        store->search()->setText(u"Rice"_s);
        QCOMPARE(store->items().size(), 1);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(u"store.pdf"_s);
        QVERIFY(writeFileBytes(path, "an older report"));
        UrlCatcher urls;
        m_fixture->prompts.fileNames.enqueue(path);

        buttonWithText(page.get(), u"Print Stock Sheet PDF"_s)->click();
        QCOMPARE(m_fixture->prompts.suggestedFileNames, QStringList{u"School_Store_Inventory_Report.pdf"_s});
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        const PdfProbe pdf(path);
        QCOMPARE(pdf.info().title, u"School Store Stock & Movement Report"_s);
        const QString text = foldBlanks(pdf.text());
        QVERIFY2(text.contains(u"SKUs: 3 | Low Stock: 2 | Value: KES 168,015.10"_s) &&
                     text.contains(u"Boys Grey Trousers"_s) && text.contains(u"Dry Maize (90kg Bag)"_s) &&
                     text.contains(u"Rice (50kg)"_s) && text.contains(u"IN_RESTOCK"_s),
                 qPrintable(text));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"store.pdf"_s});
    }

    // No file chosen: nothing is written or opened. A link planted where the report goes is
    // refused with the writer's words, and the file it points at stays as it was.
    void stockReportRefusals_data() {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("no file chosen") << false;
        QTest::newRow("a link at the file chosen") << true;
    }
    void stockReportRefusals() {
        QFETCH(bool, chosen);
        QVERIFY(seedStore());
        const auto page = openStore();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.filePath(u"kept.pdf"_s);
        QVERIFY(writeFileBytes(target, "kept as it was"));
        const QString link = folder.filePath(u"store.pdf"_s);
        QVERIFY(QFile::link(target, link));
        if (chosen) m_fixture->prompts.fileNames.enqueue(link);
        UrlCatcher urls;

        buttonWithText(page.get(), u"Print Stock Sheet PDF"_s)->click();
        QVERIFY(urls.opened.isEmpty());
        QCOMPARE(readFileBytes(target), QByteArray("kept as it was"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);
        if (!chosen) {
            QVERIFY(m_fixture->prompts.messages.isEmpty());
            return;
        }
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Store PDF"_s);
        QVERIFY2(m_fixture->prompts.messages.first().text.startsWith(u"Cannot write store inventory PDF: "_s),
                 qPrintable(m_fixture->prompts.messages.first().text));
    }

    // The tab with an item at its reorder level, and both dialogs, on a laptop in both themes:
    // kept as pictures, no code cut to "…", every text readable.
    void looksInBothThemes() {
        QVERIFY(seedStore());
        QVERIFY(addItem({.code = u"STK-KITCHEN-2026-000123"_s,
                         .name = u"Cooking Oil (20 Litre Jerrican)"_s,
                         .unit = u"Litres"_s,
                         .stock = 40,
                         .level = 10,
                         .costCents = 520000,
                         .supplier = u"Bidco Africa"_s,
                         .location = u"Boarding Kitchen"_s}) > 0);
        QVERIFY(addMovement(3, u"OUT_ISSUED"_s, 1, u"Head Cook"_s, u"Lunch, Grade 7"_s));
        QVERIFY(addMovement(1, u"IN_RESTOCK"_s, 12, u"Mwea Millers"_s, u"GRN 0042"_s));
        const auto page = openStore();
        SchoolStoreTab *store = page->storeTab();
        QStringList faults;
        bool kept = true;
        // Kept in both themes, with what is cut and what cannot be read under each.
        const auto look = [&](QWidget *widget, const QString &name, const std::function<void()> &refresh) {
            kept = keepBothThemes(widget, name, refresh, &faults,
                                  [&faults, widget, name](bool dark) {
                                      const QList<ContrastFault> found = contrastFaults(widget);
                                      if (!found.isEmpty())
                                          faults << name + (dark ? u" dark: "_s : u" light: "_s) +
                                                        describe(found);
                                  }) &&
                   kept;
        };
        look(page.get(), u"finance-store"_s, [&] { page->refreshNow(); });
        const auto dialogLook = [&](const QString &name) {
            return [&, name](QDialog *dialog) {
                look(dialog, name, [] {});
                dialog->hide();
                return int(QDialog::Rejected);
            };
        };
        // The rice, at its reorder level, is the item chosen.
        store->itemTable()->setCurrentIndex(store->itemTable()->model()->index(3, 0));
        QCOMPARE(store->items().at(3).item_name, u"Rice (50kg)"_s);
        m_fixture->prompts.onDialog = dialogLook(u"finance-store-item-dialog"_s);
        buttonWithText(page.get(), u"Edit Selected Item"_s)->click();
        m_fixture->prompts.onDialog = dialogLook(u"finance-store-movement-dialog"_s);
        buttonWithText(page.get(), kIssue)->click();
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 (QStringList{u"Edit Store Item"_s, u"Issue Stock / Kitchen Ration / Uniform"_s}));
        QVERIFY(kept);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(SchoolStoreTest)
#include "tst_schoolstore.moc"
