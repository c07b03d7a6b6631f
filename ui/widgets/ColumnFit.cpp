#include "ui/widgets/ColumnFit.h"

#include "ui/widgets/RecordTableModel.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace quellora {

ColumnFit columnFitOf(const QTableView *table, int column) {
    const QAbstractItemModel *model = table ? table->model() : nullptr;
    if (!model) return ColumnFit::Content;
    const QVariant fit = model->headerData(column, Qt::Horizontal, ColumnFitRole);
    return fit.isValid() ? ColumnFit(fit.toInt()) : ColumnFit::Content;
}

namespace {

// How many of a column's longest texts are measured: lengths in characters stand in for widths
// in pixels, and the few longest hold the widest on any register.
constexpr int kMeasured = 5;
// How many measured texts a column keeps.
constexpr qsizetype kKnownTexts = 512;

class ColumnFitter : public QObject {
public:
    // Kept by the viewport, not the table: a dying table deletes its children in the order they
    // came, the viewport before a model the table owns (a table widget's), and that model tells
    // of a reset as it goes. Gone with the viewport, the fitter never hears it and never lays
    // out a half-destroyed view.
    ColumnFitter(QTableView *table, int stretchColumn, int textFloor)
        : QObject(table->viewport()), m_table(table), m_stretch(stretchColumn), m_floor(textFloor) {
        m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        m_table->horizontalHeader()->setStretchLastSection(false);
        m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_table->viewport()->installEventFilter(this);
        m_table->horizontalHeader()->installEventFilter(this);
        watchModel();
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The type is checked first: while the table is being destroyed its viewport still
        // sends events here, and the table is no longer a table then.
        if (event->type() == QEvent::Resize && watched == m_table->viewport()) fitKeepingScroll();
        // Another look or font measures every text anew.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
            m_headerWidths.clear();
            m_textWidths.clear();
        }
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

    // The width the widest value of the column needs: the longest texts, by length, measured
    // as the view draws them. A text many rows share ("Female", "✓ Cleared") is measured once.
    int widestValue(const QAbstractItemModel *model, int column) {
        const int rows = model->rowCount();
        struct Candidate {
            QString text;
            int row;
        };
        QList<Candidate> longest;
        longest.reserve(kMeasured + 1);
        const auto *records = qobject_cast<const RecordTableModelBase *>(model);
        for (int row = 0; row < rows; ++row) {
            QString text = records ? records->cellTextAt(row, column)
                                   : model->data(model->index(row, column), Qt::DisplayRole).toString();
            const qsizetype length = text.size();
            if (longest.size() == kMeasured && length <= longest.last().text.size()) continue;
            if (std::any_of(longest.cbegin(), longest.cend(),
                            [&](const Candidate &c) { return c.text == text; }))
                continue;
            const auto at =
                std::upper_bound(longest.begin(), longest.end(), length,
                                 [](qsizetype l, const Candidate &c) { return l > c.text.size(); });
            longest.insert(at, Candidate{std::move(text), row});
            if (longest.size() > kMeasured) longest.removeLast();
        }
        int widest = 0;
        const int grid = m_table->showGrid() ? 1 : 0;
        for (const Candidate &candidate : std::as_const(longest))
            widest = std::max(widest, measuredWidth(model->index(candidate.row, column)) + grid);
        return widest;
    }

    // The width the view needs for a cell. A refill brings back mostly the texts measured last
    // time, and shaping a text is most of a fit's cost, so a plain text's width is kept by its
    // text; a cell with a font, icon or check box of its own is measured every time.
    int measuredWidth(const QModelIndex &index) {
        const QAbstractItemModel *model = index.model();
        const bool plain = !model->data(index, Qt::FontRole).isValid() &&
                           !model->data(index, Qt::DecorationRole).isValid() &&
                           !model->data(index, Qt::CheckStateRole).isValid();
        if (!plain) return m_table->sizeHintForIndex(index).width();
        QHash<QString, int> &known = m_textWidths[index.column()];
        const QString text = model->data(index, Qt::DisplayRole).toString();
        const auto found = known.constFind(text);
        if (found != known.cend()) return *found;
        // Bounded: a column of ever new texts (times, serials) would otherwise grow without end.
        if (known.size() >= kKnownTexts) known.clear();
        const int width = m_table->sizeHintForIndex(index).width();
        known.insert(text, width);
        return width;
    }

    int headerHint(int column) {
        const QString text = m_table->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const auto found = m_headerWidths.constFind(column);
        if (found != m_headerWidths.cend() && found->first == text) return found->second;
        const int width = m_table->horizontalHeader()->sectionSizeHint(column);
        m_headerWidths.insert(column, {text, width});
        return width;
    }

    void fit() {
        QAbstractItemModel *model = m_table->model();
        QHeaderView *header = m_table->horizontalHeader();
        if (!model || model->columnCount() == 0) return;
        const int columns = model->columnCount();
        QList<int> widths(columns, 0);
        QList<int> floors(columns, 0);
        QList<bool> fixed(columns, false);
        int total = 0;
        for (int column = 0; column < columns; ++column) {
            if (header->isSectionHidden(column)) continue;
            const int start = model->headerData(column, Qt::Horizontal, ColumnStartWidthRole).toInt();
            if (start > 0) {
                // Started once; after that the width is the user's.
                if (!m_started.contains(column)) {
                    m_started.append(column);
                    header->resizeSection(column, start);
                }
                fixed[column] = true;
                widths[column] = header->sectionSize(column);
                total += widths[column];
                continue;
            }
            const ColumnFit kind = columnFitOf(m_table, column);
            const int headerWidth = headerHint(column);
            widths[column] = std::max(headerWidth, widestValue(model, column));
            switch (kind) {
            case ColumnFit::Name:
                floors[column] = headerWidth;
                break;
            case ColumnFit::Text:
                // A header cut at both ends ("ymptom") reads as a fault, whatever the cells hold.
                floors[column] =
                    std::min(widths[column], std::max({m_floor, header->minimumSectionSize(), headerWidth}));
                break;
            default:
                floors[column] = widths[column];
            }
            total += widths[column];
        }
        const int room = m_table->viewport()->width();
        if (total < room && m_stretch == ShareRoomAmongColumns) {
            QList<int> sharing;
            for (int column = 0; column < columns; ++column)
                if (!header->isSectionHidden(column) && !fixed[column]) sharing.append(column);
            // The pixels that do not divide evenly go to the first columns, one each.
            const int left = room - total;
            for (int i = 0; i < sharing.size(); ++i)
                widths[sharing.at(i)] +=
                    left / int(sharing.size()) + (i < left % int(sharing.size()) ? 1 : 0);
        } else if (total < room && m_stretch >= 0 && m_stretch < columns && !fixed[m_stretch]) {
            widths[m_stretch] += room - total;
        } else if (total > room) {
            // Narrow the widest column that may give way, down to the next widest one or its
            // floor, until everything fits or none may give more.
            int excess = total - room;
            while (excess > 0) {
                int widest = -1;
                for (int column = 0; column < columns; ++column) {
                    if (fixed[column] || widths[column] <= floors[column]) continue;
                    if (widest < 0 || widths[column] > widths[widest]) widest = column;
                }
                if (widest < 0) break;
                int next = floors[widest];
                for (int column = 0; column < columns; ++column)
                    if (!fixed[column] && widths[column] > floors[column] && widths[column] < widths[widest])
                        next = std::max(next, widths[column]);
                const int target = std::max(next, widths[widest] - excess);
                excess -= widths[widest] - target;
                widths[widest] = target;
            }
        }
        for (int column = 0; column < columns; ++column)
            if (!header->isSectionHidden(column) && !fixed[column])
                header->resizeSection(column, widths[column]);
    }

    QPointer<QTableView> m_table;
    int m_stretch;
    int m_floor;
    QList<int> m_started;
    QHash<int, std::pair<QString, int>> m_headerWidths;
    QHash<int, QHash<QString, int>> m_textWidths;
    int m_scroll = 0;
    bool m_held = false;
};

} // namespace

void fitColumnsToView(QTableView *table, int stretchColumn, int textFloor) {
    if (table) new ColumnFitter(table, stretchColumn, textFloor);
}

} // namespace quellora
