#pragma once

#include "core/store/StoreRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QSplitter;
class QTableView;

namespace quellora {

class StockItemTableModel;
template <class Record> class RecordTableModel;

// The storekeeper's desk: the stock items (searched and filtered, those at or below their
// reorder level in red) with their count, alerts and value, the store's latest movements,
// goods received, issues and write-offs, and the stock report. Table row i is entry i of the
// list shown, which the actions on the chosen item rely on.
class SchoolStoreTab : public PageTab {
    Q_OBJECT

public:
    explicit SchoolStoreTab(QWidget *parent = nullptr);

    QSplitter *splitter() const { return m_splitter; }
    QLabel *summary() const { return m_summary; }
    QLineEdit *search() const { return m_search; }
    QComboBox *categoryFilter() const { return m_categoryFilter; }
    QTableView *itemTable() const { return m_itemTable; }
    QTableView *movementTable() const { return m_movementTable; }
    const QList<InventoryItemRecord> &items() const;
    const QList<InventoryTransactionRecord> &movements() const;

public slots:
    // The item dialog: a new item, or the chosen one to edit.
    void onSaveInventoryItem(bool editExisting = false);
    // The movement dialog of the chosen item: "IN_RESTOCK", "OUT_ISSUED" or "DAMAGE_WRITE_OFF".
    void onRecordStockMovement(const QString &txType);
    // The stock report of the whole store, whatever the filters, written and opened.
    void onExportStoreInventoryPdf();

protected:
    void refreshTab() override;

private:
    void buildActions();
    void buildTables();
    // The item on the chosen row; nullptr when no row is chosen.
    const InventoryItemRecord *chosenItem() const;
    void editItemAt(const QModelIndex &index);

    QLabel *m_summary = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_categoryFilter = nullptr;
    QSplitter *m_splitter = nullptr;
    QTableView *m_itemTable = nullptr;
    QTableView *m_movementTable = nullptr;
    StockItemTableModel *m_items = nullptr;
    RecordTableModel<InventoryTransactionRecord> *m_movements = nullptr;
};

} // namespace quellora
