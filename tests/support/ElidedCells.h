#pragma once

// Which cells of a register would be drawn cut to "…": a cell is cut when the width the view
// needs for its text is more than its column gives it.

#include "ui/widgets/ColumnFit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

namespace quellora::test {

// The code cells (columns a register marks ColumnFit::Code) that do not fit their column, as
// "<table> row r column c \"text\"".
inline QStringList elidedCodeCells(const QTableView *table) {
    QStringList cut;
    const QAbstractItemModel *model = table->model();
    if (!model) return cut;
    const int grid = table->showGrid() ? 1 : 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (table->isColumnHidden(column) || columnFitOf(table, column) != ColumnFit::Code) continue;
        const int width = table->horizontalHeader()->sectionSize(column);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            if (table->sizeHintForIndex(index).width() + grid > width)
                cut << QStringLiteral("%1 row %2 column %3 \"%4\"")
                           .arg(table->objectName())
                           .arg(row)
                           .arg(column)
                           .arg(index.data().toString());
        }
    }
    return cut;
}

} // namespace quellora::test
