#pragma once

// Which cells of a register would be drawn cut to "…": a cell is cut when the width the view
// needs for its text is more than its column gives it.

#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/RecordCellDelegate.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

namespace quellora::test {

// Whether a column of the table says how it takes its width.
inline bool declaresFit(const QTableView *table, int column) {
    return table->model() && table->model()->headerData(column, Qt::Horizontal, ColumnFitRole).isValid();
}

// The characters of a name as a register counts them: those before its joined code, when it is
// joined to one ("Guardian A01 (0700100101)" is a name of 12), which a cut keeps whole.
inline qsizetype nameLength(const QString &text) {
    const qsizetype joined = joinedCodeStart(text);
    return joined > 0 ? joined : text.size();
}

// What a name shows at its first cap characters: whole when it is no longer, else those characters
// and "…", and a code joined to it whole.
inline QString nameShownAt(const QString &text, int cap) {
    if (nameLength(text) <= cap) return text;
    const qsizetype joined = joinedCodeStart(text);
    return text.left(cap) + QChar(0x2026) + (joined > 0 ? text.mid(joined) : QString());
}

// The cells of the columns chosen that do not fit their column, as
// "<table> row r column c \"text\"". A name (ColumnFit::Name) counts only up to wholeName
// characters: a longer one may be cut, its tooltip holding it whole (where a register's columns
// do not fit with names at 40 characters, names give way down to kShortestNameLength).
inline QStringList elidedCells(const QTableView *table, const QList<ColumnFit> &fits,
                               int wholeName = kWholeNameLength) {
    QStringList cut;
    const QAbstractItemModel *model = table->model();
    if (!model) return cut;
    const int grid = table->showGrid() ? 1 : 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (table->isColumnHidden(column) || !declaresFit(table, column)) continue;
        const ColumnFit fit = columnFitOf(table, column);
        if (!fits.contains(fit)) continue;
        const int width = table->horizontalHeader()->sectionSize(column);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data().toString();
            if (fit == ColumnFit::Name && nameLength(text) > wholeName) continue;
            if (table->sizeHintForIndex(index).width() + grid > width)
                cut << QStringLiteral("%1 row %2 column %3 \"%4\"")
                           .arg(table->objectName())
                           .arg(row)
                           .arg(column)
                           .arg(text);
        }
    }
    return cut;
}

// The code cells (columns a register marks ColumnFit::Code) that do not fit their column.
inline QStringList elidedCodeCells(const QTableView *table) {
    return elidedCells(table, {ColumnFit::Code});
}

// Codes, names, amounts, dates and counts: every cell a register never cuts.
inline QStringList elidedRegisterCells(const QTableView *table) {
    return elidedCells(table, {ColumnFit::Code, ColumnFit::Name, ColumnFit::Content});
}

} // namespace quellora::test
