#include "ui/widgets/ColumnFit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace quellora {

namespace {

class ColumnFitter : public QObject {
public:
    // Kept by the viewport, not the table: a dying table deletes its children in the order they
    // came, the viewport before a model the table owns (a table widget's), and that model tells
    // of a reset as it goes. Gone with the viewport, the fitter never hears it and never lays
    // out a half-destroyed view.
    ColumnFitter(QTableView *table, int stretchColumn, QList<int> elasticColumns, int elasticFloor)
        : QObject(table->viewport()), m_table(table), m_stretch(stretchColumn),
          m_elastic(std::move(elasticColumns)), m_floor(elasticFloor) {
        m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        m_table->horizontalHeader()->setStretchLastSection(false);
        m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_table->viewport()->installEventFilter(this);
        watchModel();
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The type is checked first: while the table is being destroyed its viewport still
        // sends events here, and the table is no longer a table then.
        if (event->type() == QEvent::Resize && watched == m_table->viewport()) fitKeepingScroll();
        return false;
    }

private:
    void watchModel() {
        QAbstractItemModel *model = m_table->model();
        if (!model) return;
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &ColumnFitter::rememberScroll);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &ColumnFitter::holdForLayout);
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::fitRestoringScroll);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::fitRestoringScroll);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::fitKeepingScroll);
        connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnFitter::fitKeepingScroll);
    }

    void rememberScroll() { m_scroll = m_table->horizontalScrollBar()->value(); }

    // Rows inserted while the model changes its layout (a table refilled in one pass, see
    // fillRecordTable) are still blank: the columns are measured once, when the layout is done.
    void holdForLayout() {
        rememberScroll();
        m_held = true;
    }

    void fitRestoringScroll() {
        m_held = false;
        fit();
        // The view works out the scroll range only when it next lays itself out; the range it
        // will set is known now, so the place is not lost to a range of zero in between.
        QScrollBar *scroll = m_table->horizontalScrollBar();
        scroll->setRange(0,
                         std::max(0, m_table->horizontalHeader()->length() - m_table->viewport()->width()));
        scroll->setValue(m_scroll);
    }

    void fitKeepingScroll() {
        if (m_held) return;
        rememberScroll();
        fitRestoringScroll();
    }

    void fit() {
        QAbstractItemModel *model = m_table->model();
        QHeaderView *header = m_table->horizontalHeader();
        if (!model || model->columnCount() == 0) return;
        const int columns = model->columnCount();
        QList<int> widths(columns, 0);
        int total = 0;
        for (int column = 0; column < columns; ++column) {
            if (header->isSectionHidden(column)) continue;
            widths[column] =
                std::max(header->sectionSizeHint(column),
                         static_cast<QAbstractItemView *>(m_table.data())->sizeHintForColumn(column));
            total += widths[column];
        }
        const int room = m_table->viewport()->width();
        if (total < room && m_stretch >= 0 && m_stretch < columns) {
            widths[m_stretch] += room - total;
        } else if (total > room) {
            // Narrow the widest elastic column, down to the next widest one or the floor, until
            // everything fits or every elastic column is at the floor.
            int excess = total - room;
            while (excess > 0) {
                int widest = -1;
                for (int column : m_elastic) {
                    if (column < 0 || column >= columns || widths[column] <= m_floor) continue;
                    if (widest < 0 || widths[column] > widths[widest]) widest = column;
                }
                if (widest < 0) break;
                int next = m_floor;
                for (int column : m_elastic)
                    if (column >= 0 && column < columns && widths[column] < widths[widest])
                        next = std::max(next, widths[column]);
                const int target = std::max(next, widths[widest] - excess);
                excess -= widths[widest] - target;
                widths[widest] = target;
            }
        }
        for (int column = 0; column < columns; ++column)
            if (!header->isSectionHidden(column)) header->resizeSection(column, widths[column]);
    }

    QPointer<QTableView> m_table;
    int m_stretch;
    QList<int> m_elastic;
    int m_floor;
    int m_scroll = 0;
    bool m_held = false;
};

} // namespace

void fitColumnsToView(QTableView *table, int stretchColumn, const QList<int> &elasticColumns,
                      int elasticFloor) {
    if (table) new ColumnFitter(table, stretchColumn, elasticColumns, elasticFloor);
}

} // namespace quellora
