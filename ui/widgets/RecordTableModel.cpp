/*
 * Answers a view's questions about a register from two sources: the column headers kept here, and
 * the records, reached only through the virtual readers recordCount, cellText, cellInk and
 * cellColour. Cell answers are worked out afresh at each request, so nothing here goes stale when
 * the records are replaced. The two setters change a header entry and then signal the view, which
 * asks again.
 */
#include "ui/widgets/RecordTableModel.h"

#include "ui/widgets/ThemeTokens.h"

#include <QFont>

namespace quellora {

RecordTableModelBase::RecordTableModelBase(QList<Header> headers, QObject *parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers)) {}

int RecordTableModelBase::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : recordCount();
}

int RecordTableModelBase::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant RecordTableModelBase::data(const QModelIndex &index, int role) const {
    // The template's readers index their lists with at(), which needs a row and column in range,
    // so a foreign or out-of-range index must end here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::ToolTipRole:
        return m_cellTooltips
                   ? QVariant(cellText(index.row(), index.column()))
                   : wholeNameTip(m_headers.at(index.column()).fit, cellText(index.row(), index.column()));
    case Qt::ForegroundRole:
        // A theme token wins over the record's own colour; with neither, the empty answer leaves
        // the view its own ink.
        if (const char *ink = cellInk(index.row(), index.column())) return themeColour(ink);
        if (const QColor colour = cellColour(index.row(), index.column()); colour.isValid()) return colour;
        return {};
    case Qt::FontRole: {
        if (!m_headers.at(index.column()).bold) return {};
        // Only the weight is set: the view resolves family and size from its own font.
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case Qt::TextAlignmentRole: {
        const Qt::Alignment alignment = m_headers.at(index.column()).alignment;
        return alignment ? QVariant(int(alignment)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant RecordTableModelBase::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Header &header = m_headers.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return header.text;
    // The same two roles that makeRecordTableWidget stores on its header items.
    case ColumnFitRole:
        return int(header.fit);
    case ColumnStartWidthRole:
        return header.startWidth;
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

void RecordTableModelBase::setHeaderText(int column, const QString &text) {
    if (column < 0 || column >= m_headers.size() || m_headers.at(column).text == text) return;
    m_headers[column].text = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void RecordTableModelBase::setColumnBold(int column, bool bold) {
    if (column < 0 || column >= m_headers.size() || m_headers.at(column).bold == bold) return;
    m_headers[column].bold = bold;
    // With 3 rows and column 2 this covers (0, 2) to (2, 2); with no rows the last index would
    // have row -1, so nothing is emitted.
    if (rowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::FontRole});
}

} // namespace quellora
