#pragma once

// Which cells of a register would be drawn cut to "…": a cell is cut when the width the view
// needs for its text is more than its column gives it.

#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/RecordCellDelegate.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QTableView>

#include <algorithm>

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

// What a register's cell shows: its text whole, or as its delegate cuts it to the column's width
// and the view's edge.
inline QString shownCellText(const QTableView *table, const QModelIndex &index) {
    const auto *delegate = qobject_cast<const RecordCellDelegate *>(table->itemDelegateForIndex(index));
    if (!delegate) return index.data().toString();
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.widget = table;
    option.font = table->font();
    option.textElideMode = table->textElideMode();
    if (table->wordWrap()) option.features |= QStyleOptionViewItem::WrapText;
    option.rect = table->visualRect(index);
    return delegate->shownText(option, index);
}

// The cells in view whose text does not show whole in the part of the cell in view and does not
// say so: each shows its text whole there, or a part of it ending in "…" (a cut name may keep
// its joined code after it), never a text the view's edge cuts ("202" for "2026-11-12 09:00")
// and never nothing where "…" has room. The part in view is the cell's inside the viewport, less
// the identity columns standing over its left (a cell wholly under them is not in view), and
// less the margins the style keeps around a cell's text. As "<table> row r \"text\" shows
// \"shown\" in n px of \"header\"".
inline QStringList cutWithoutMark(const QTableView *table) {
    QStringList faults;
    const QAbstractItemModel *model = table->model();
    if (!model) return faults;
    int left = 0;
    if (const auto *identity =
            table->findChild<const QTableView *>(table->objectName() + QStringLiteral("Identity"));
        identity && identity->isVisible())
        left = identity->width();
    const int right = table->viewport()->width();
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const QChar mark(0x2026);
    for (int column = 0; column < model->columnCount(); ++column) {
        if (table->isColumnHidden(column)) continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            const QRect cell = table->visualRect(index);
            if (cell.right() < left || cell.left() >= right) break;
            const int room = std::min(cell.right() + 1, right) - std::max(cell.left(), 0) - 2 * margin;
            const QString text = index.data().toString();
            if (text.isEmpty()) continue;
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : table->font());
            const QString shown = shownCellText(table, index);
            // Nothing shows only where not even "…" has room.
            const bool said = shown.isEmpty() ? room < metrics.horizontalAdvance(mark)
                                              : (shown == text || shown.contains(mark)) &&
                                                    metrics.horizontalAdvance(shown) <= room;
            if (said) continue;
            faults << QStringLiteral("%1 row %2 \"%3\" shows \"%4\" in %5 px of \"%6\"")
                          .arg(table->objectName())
                          .arg(row)
                          .arg(text, shown)
                          .arg(room)
                          .arg(model->headerData(column, Qt::Horizontal).toString());
        }
    }
    return faults;
}

} // namespace quellora::test
