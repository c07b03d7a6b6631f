#include "ui/widgets/ColumnFit.h"

#include "ui/widgets/RecordTableModel.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

#include <QFontMetrics>

#include <algorithm>
#include <array>

namespace quellora {

ColumnFit columnFitOf(const QTableView *table, int column) {
    const QAbstractItemModel *model = table ? table->model() : nullptr;
    if (!model) return ColumnFit::Content;
    const QVariant fit = model->headerData(column, Qt::Horizontal, ColumnFitRole);
    return fit.isValid() ? ColumnFit(fit.toInt()) : ColumnFit::Content;
}

namespace {

// How many of a column's widest texts are measured as the view draws them. They are chosen by a
// cheap estimate, each character's own advance added up, so that among codes of one length the
// one of wide letters is not passed over; the few widest by estimate hold the widest on any
// register.
constexpr int kMeasured = 5;
// Characters whose advance is kept once looked up: Latin and its accents cover nearly every text.
constexpr char16_t kKnownAdvances = 0x250;
// How many measured texts a column keeps.
constexpr qsizetype kKnownTexts = 512;

std::array<qint16, kKnownAdvances> makeUnknownAdvances() {
    std::array<qint16, kKnownAdvances> advances;
    advances.fill(-1);
    return advances;
}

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
            m_advances.fill(-1);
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

    // A text's width as the sum of its characters' advances in the view's font: no shaping, so
    // it costs a look-up a character, and it ranks texts as their drawn widths do.
    qint64 estimatedWidth(const QString &text, const QFontMetrics &metrics) {
        qint64 width = 0;
        for (const QChar c : text) {
            const char16_t code = c.unicode();
            if (code >= kKnownAdvances) {
                width += metrics.horizontalAdvance(c);
                continue;
            }
            if (m_advances[code] < 0) m_advances[code] = qint16(metrics.horizontalAdvance(c));
            width += m_advances[code];
        }
        return width;
    }

    // The width the widest value of the column needs: the widest texts by estimate, measured as
    // the view draws them. A text many rows share ("Female", "✓ Cleared") is measured once.
    int widestValue(const QAbstractItemModel *model, int column) {
        const int rows = model->rowCount();
        struct Candidate {
            QString text;
            int row;
            qint64 estimate;
        };
        QList<Candidate> widest;
        widest.reserve(kMeasured + 1);
        const auto *records = qobject_cast<const RecordTableModelBase *>(model);
        const QFontMetrics metrics = m_table->fontMetrics();
        for (int row = 0; row < rows; ++row) {
            QString text = records ? records->cellTextAt(row, column)
                                   : model->data(model->index(row, column), Qt::DisplayRole).toString();
            const qint64 estimate = estimatedWidth(text, metrics);
            if (widest.size() == kMeasured && estimate <= widest.last().estimate) continue;
            if (std::any_of(widest.cbegin(), widest.cend(),
                            [&](const Candidate &c) { return c.text == text; }))
                continue;
            const auto at = std::upper_bound(widest.begin(), widest.end(), estimate,
                                             [](qint64 e, const Candidate &c) { return e > c.estimate; });
            widest.insert(at, Candidate{std::move(text), row, estimate});
            if (widest.size() > kMeasured) widest.removeLast();
        }
        int width = 0;
        const int grid = m_table->showGrid() ? 1 : 0;
        for (const Candidate &candidate : std::as_const(widest))
            width = std::max(width, measuredWidth(model->index(candidate.row, column)) + grid);
        return width;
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
    // Advances of the first characters in the view's font, -1 until looked up.
    std::array<qint16, kKnownAdvances> m_advances = makeUnknownAdvances();
    int m_scroll = 0;
    bool m_held = false;
};

} // namespace

void fitColumnsToView(QTableView *table, int stretchColumn, int textFloor) {
    if (table) new ColumnFitter(table, stretchColumn, textFloor);
}

} // namespace quellora
