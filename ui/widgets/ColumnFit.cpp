#include "ui/widgets/ColumnFit.h"

#include "ui/widgets/RecordTableModel.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>

#include <QFontMetrics>

#include <algorithm>
#include <array>

namespace quellora {

QVariant wholeNameTip(ColumnFit fit, const QString &text) {
    return (fit == ColumnFit::Name || fit == ColumnFit::Text) && text.size() > kWholeNameLength
               ? QVariant(text)
               : QVariant();
}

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
        connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int column) { noteUserWidth(column); });
        watchModel();
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The type is checked first: while the table is being destroyed its viewport still
        // sends events here, and the table is no longer a table then.
        if (event->type() == QEvent::Resize && watched == m_table->viewport()) fitKeepingScroll();
        if (event->type() == QEvent::ToolTip && watched == m_table->viewport())
            return showWholeText(static_cast<QHelpEvent *>(event));
        // Another look or font measures every text anew.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
            m_headerWidths.clear();
            m_textWidths.clear();
            m_advances.fill(-1);
        }
        return false;
    }

private:
    // A cell that gave way shows its whole text as its tooltip where the model gives it none (a
    // short free text cut at the column's floor): what a register cuts is never out of reach.
    bool showWholeText(const QHelpEvent *help) {
        const QModelIndex index = m_table->indexAt(help->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return false;
        const QString text = index.data(Qt::DisplayRole).toString();
        const int grid = m_table->showGrid() ? 1 : 0;
        if (text.isEmpty() ||
            m_table->sizeHintForIndex(index).width() + grid <= m_table->columnWidth(index.column()))
            return false;
        // A text that looks like markup is shown as typed, not drawn as markup.
        QToolTip::showText(help->globalPos(),
                           Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal)
                                                     : text,
                           m_table->viewport(), m_table->visualRect(index));
        return true;
    }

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
    // longerThanCap, when given, tells whether any text is longer than kWholeNameLength, and
    // padding what the view adds around the widest text.
    int widestValue(const QAbstractItemModel *model, int column, bool *longerThanCap = nullptr,
                    int *padding = nullptr) {
        const QFontMetrics metrics = m_table->fontMetrics();
        const QList<Candidate> widest = widestByEstimate(model, column, 0, metrics, longerThanCap);
        int width = 0;
        const int grid = m_table->showGrid() ? 1 : 0;
        for (const Candidate &candidate : widest) {
            const int needed = measuredWidth(model->index(candidate.row, column)) + grid;
            if (needed <= width) continue;
            width = needed;
            if (padding) *padding = needed - metrics.horizontalAdvance(candidate.text);
        }
        return width;
    }

    // What a name column keeps when room is short: its widest name of up to kWholeNameLength
    // characters as the view measures it, for such a name always shows whole, and the first
    // kWholeNameLength characters of a longer one with the padding the view adds around a text.
    // A whole name is not worked out from the font: the view rounds a text's width up, and a
    // pixel short ends the name in "…". Those measured are mostly the texts the column's fit
    // measured already.
    int widestNameStart(const QAbstractItemModel *model, int column, int padding) {
        const QFontMetrics metrics = m_table->fontMetrics();
        const int grid = m_table->showGrid() ? 1 : 0;
        int width = 0;
        for (const Candidate &candidate : widestByEstimate(model, column, kWholeNameLength, metrics, nullptr))
            width =
                std::max(width, candidate.cut ? padding + metrics.horizontalAdvance(candidate.text)
                                              : measuredWidth(model->index(candidate.row, column)) + grid);
        return width;
    }

    struct Candidate {
        QString text;
        int row;
        qint64 estimate;
        // Whether text is the start of a longer one.
        bool cut;
    };

    // The few widest texts of a column by estimate (each cut to its first cap characters when
    // cap is not 0), widest first.
    QList<Candidate> widestByEstimate(const QAbstractItemModel *model, int column, int cap,
                                      const QFontMetrics &metrics, bool *longerThanCap) {
        const int rows = model->rowCount();
        QList<Candidate> widest;
        widest.reserve(kMeasured + 1);
        const auto *records = qobject_cast<const RecordTableModelBase *>(model);
        for (int row = 0; row < rows; ++row) {
            QString text = records ? records->cellTextAt(row, column)
                                   : model->data(model->index(row, column), Qt::DisplayRole).toString();
            if (longerThanCap && text.size() > kWholeNameLength) *longerThanCap = true;
            const bool cut = cap > 0 && text.size() > cap;
            if (cut) text.truncate(cap);
            const qint64 estimate = estimatedWidth(text, metrics);
            if (widest.size() == kMeasured && estimate <= widest.last().estimate) continue;
            const auto same = std::find_if(widest.begin(), widest.end(),
                                           [&](const Candidate &c) { return c.text == text; });
            if (same != widest.end()) {
                // A name that is the start of a longer one is measured as the whole name it is.
                if (same->cut && !cut) *same = Candidate{std::move(text), row, estimate, false};
                continue;
            }
            const auto at = std::upper_bound(widest.begin(), widest.end(), estimate,
                                             [](qint64 e, const Candidate &c) { return e > c.estimate; });
            widest.insert(at, Candidate{std::move(text), row, estimate, cut});
            if (widest.size() > kMeasured) widest.removeLast();
        }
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
            if (start > 0 && m_userSized.contains(column)) {
                // Once the user has sized it, the width is theirs.
                fixed[column] = true;
                widths[column] = header->sectionSize(column);
                total += widths[column];
                continue;
            }
            const ColumnFit kind = columnFitOf(m_table, column);
            const int headerWidth = headerHint(column);
            bool longNames = false;
            int padding = 0;
            widths[column] = std::max(headerWidth, widestValue(model, column, &longNames, &padding));
            switch (kind) {
            case ColumnFit::Name:
                // A name keeps its whole width up to kWholeNameLength characters; only a
                // longer one is cut, and the cell's tooltip holds it whole.
                floors[column] =
                    longNames ? std::min(widths[column],
                                         std::max(headerWidth, widestNameStart(model, column, padding)))
                              : widths[column];
                break;
            case ColumnFit::Text:
                // A header cut at both ends ("ymptom") reads as a fault, whatever the cells hold.
                floors[column] =
                    std::min(widths[column], std::max({m_floor, header->minimumSectionSize(), headerWidth}));
                break;
            default:
                floors[column] = widths[column];
            }
            // A column the user may size starts at least at its starting width, and gives way
            // no further than that; what it holds may make it wider, as for any other column.
            if (start > 0) {
                widths[column] = std::max(widths[column], start);
                floors[column] = std::max(floors[column], start);
            }
            total += widths[column];
        }
        int least = 0;
        for (int column = 0; column < columns; ++column)
            if (!header->isSectionHidden(column)) least += fixed[column] ? widths[column] : floors[column];
        // Told as a property, so whoever lays the table out beside others hears when it changes.
        if (m_table->property(kLeastColumnsProperty).toInt() != least)
            m_table->setProperty(kLeastColumnsProperty, least);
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
            // Free text gives way first, then names: within each, narrow the widest column that
            // may give way, down to the next widest one or its floor, until everything fits or
            // none may give more.
            int excess = total - room;
            for (const ColumnFit giving : {ColumnFit::Text, ColumnFit::Name}) {
                const auto mayGive = [&](int column) {
                    return !fixed[column] && widths[column] > floors[column] &&
                           columnFitOf(m_table, column) == giving;
                };
                while (excess > 0) {
                    int widest = -1;
                    for (int column = 0; column < columns; ++column)
                        if (mayGive(column) && (widest < 0 || widths[column] > widths[widest]))
                            widest = column;
                    if (widest < 0) break;
                    int next = floors[widest];
                    for (int column = 0; column < columns; ++column)
                        if (mayGive(column) && widths[column] < widths[widest])
                            next = std::max(next, widths[column]);
                    const int target = std::max(next, widths[widest] - excess);
                    excess -= widths[widest] - target;
                    widths[widest] = target;
                }
            }
        }
        m_resizing = true;
        for (int column = 0; column < columns; ++column)
            if (!header->isSectionHidden(column) && !fixed[column])
                header->resizeSection(column, widths[column]);
        m_resizing = false;
    }

    // A width set by anyone but the fitter is the user's dragging a column's edge.
    void noteUserWidth(int column) {
        if (!m_resizing && !m_userSized.contains(column)) m_userSized.append(column);
    }

    QPointer<QTableView> m_table;
    int m_stretch;
    int m_floor;
    // Columns with a starting width that the user has sized since.
    QList<int> m_userSized;
    bool m_resizing = false;
    QHash<int, std::pair<QString, int>> m_headerWidths;
    QHash<int, QHash<QString, int>> m_textWidths;
    // Advances of the first characters in the view's font, -1 until looked up.
    std::array<qint16, kKnownAdvances> m_advances = makeUnknownAdvances();
    int m_scroll = 0;
    bool m_held = false;
};

} // namespace

int leastWholeWidth(const QTableView *table) {
    if (!table) return 0;
    const QVariant least = table->property(kLeastColumnsProperty);
    const int columns = least.isValid() ? least.toInt() : table->horizontalHeader()->length();
    // A scroll bar is counted whether or not it shows now: more rows may bring it.
    return columns + 2 * table->frameWidth() +
           table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table) +
           (table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0);
}

void fitColumnsToView(QTableView *table, int stretchColumn, int textFloor) {
    if (!table) return;
    table->setProperty(kTextFloorProperty, textFloor);
    new ColumnFitter(table, stretchColumn, textFloor);
}

} // namespace quellora
