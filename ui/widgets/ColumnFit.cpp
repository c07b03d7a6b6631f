#include "ui/widgets/ColumnFit.h"

#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <typeinfo>
#include <utility>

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
        QHeaderView *header = m_table->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setStretchLastSection(false);
        // A section narrower than its label draws it on more lines, broken at its blanks, rather
        // than cut at both ends; the fit makes a section that narrow only where two lines hold it.
        header->setDefaultAlignment(header->defaultAlignment() | Qt::Alignment(int(Qt::TextWordWrap)));
        m_headerLeastHeight = header->minimumHeight();
        // A register that scrolls sideways moves a whole column at a time, so its left edge is
        // always a column's: no code or figure starts cut there (see RecordCellDelegate for the
        // right edge).
        m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
        // Names cut as the fit counts them: after their first characters, a joined code kept.
        if (const QAbstractItemDelegate *plain = m_table->itemDelegate();
            plain && typeid(*plain) == typeid(QStyledItemDelegate))
            m_table->setItemDelegate(new RecordCellDelegate(m_table));
        m_table->viewport()->installEventFilter(this);
        m_table->horizontalHeader()->installEventFilter(this);
        connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int column) { noteUserWidth(column); });
        // The view may set the bar's range anew with its place unchanged, the last place then
        // being another.
        connect(m_table->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeAtScroll(); });
        // Heard after the view has placed its columns by its own count (see placeAtScroll).
        connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeAtScroll(); });
        watchModel();
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (m_identityView && watched == m_identityView->viewport() &&
            (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
            return chooseFromIdentity(static_cast<QMouseEvent *>(event));
        // The type is checked first: while the table is being destroyed its viewport still
        // sends events here, and the table is no longer a table then.
        // Columns are fitted to the width alone: a taller or shorter view (a header taking its
        // second line) changes nothing in them.
        if (event->type() == QEvent::Resize && watched == m_table->viewport() &&
            static_cast<QResizeEvent *>(event)->oldSize().width() !=
                static_cast<QResizeEvent *>(event)->size().width())
            fitKeepingScroll();
        if (event->type() == QEvent::ToolTip && watched == m_table->viewport())
            return showWholeText(static_cast<QHelpEvent *>(event));
        // The last place sets the last column's right edge at the header's: a header laid out
        // anew moves it.
        if (event->type() == QEvent::Resize && watched == m_table->horizontalHeader()) placeAtScroll();
        // Another look or font measures every text anew, and fits the columns to the texts as
        // they are now drawn: widths measured in the other theme's font or padding cut names
        // short of their floor (or left room idle) until the rows were read again.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
            m_headerSizes.clear();
            m_textWidths.clear();
            forgetValueWidths();
            m_textAdvances.clear();
            m_advances.fill(-1);
            m_overhangs.fill(-1);
            if (!m_refitPosted) {
                // After the change has reached every part of the view.
                m_refitPosted = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_refitPosted = false;
                        if (m_table) fitKeepingScroll();
                    },
                    Qt::QueuedConnection);
            }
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
        // Any change to the rows or their texts is measured anew at the next fit.
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::forgetValueWidths);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::forgetValueWidths);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::forgetValueWidths);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ColumnFitter::forgetValueWidths);
        connect(model, &QAbstractItemModel::rowsMoved, this, &ColumnFitter::forgetValueWidths);
        connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnFitter::forgetValueWidths);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &ColumnFitter::forgetValueWidths);
        connect(model, &QAbstractItemModel::columnsMoved, this, &ColumnFitter::forgetValueWidths);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFitter::forgetValueWidths);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnFitter::forgetValueWidths);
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
        scroll->setRange(0, lastPlace());
        scroll->setValue(m_scroll);
        placeAtScroll();
    }

    // The columns the view shows, in their order.
    QList<int> shownColumns() const {
        const QHeaderView *header = m_table->horizontalHeader();
        QList<int> shown;
        for (int visual = 0; visual < header->count(); ++visual)
            if (const int column = header->logicalIndex(visual); !header->isSectionHidden(column))
                shown.append(column);
        return shown;
    }

    // How many leading columns say whose a row is, kept in view at every place of a register
    // that scrolls sideways: those up to its first name column (a code and the name beside it),
    // or else its first column alone, where they take no more than a third of the view; none
    // where the register does not scroll or they would take more.
    int identityColumns(const QList<int> &shown) const {
        const QHeaderView *header = m_table->horizontalHeader();
        const int room = m_table->viewport()->width();
        if (shown.size() < 2 || header->length() <= room) return 0;
        int width = 0;
        for (int i = 0; i < std::min<int>(3, int(shown.size()) - 1); ++i) {
            width += header->sectionSize(shown.at(i));
            if (columnFitOf(m_table, shown.at(i)) == ColumnFit::Name)
                return 3 * width <= room ? i + 1 : 3 * header->sectionSize(shown.first()) <= room ? 1 : 0;
        }
        return 3 * header->sectionSize(shown.first()) <= room ? 1 : 0;
    }

    int identityWidth(const QList<int> &shown, int identity) const {
        int width = 0;
        for (int i = 0; i < identity; ++i)
            width += m_table->horizontalHeader()->sectionSize(shown.at(i));
        return width;
    }

    // The last place of the sideways scroll, a column a step. Beside identity columns a place is
    // how many of the columns after them are scrolled past: the last is where the rest stand
    // whole beside them.
    int lastPlace() const {
        const QList<int> shown = shownColumns();
        const int identity = identityColumns(shown);
        if (identity == 0) return lastScrollColumn();
        const int room = m_table->viewport()->width() - identityWidth(shown, identity);
        int fitting = 0;
        int width = 0;
        for (qsizetype i = shown.size() - 1; i >= identity; --i) {
            width += m_table->horizontalHeader()->sectionSize(shown.at(i));
            if (width > room) break;
            ++fitting;
        }
        return std::max(0, int(shown.size()) - identity - std::max(fitting, 1));
    }

    // Puts the columns where the bar's place says, as the view does when the bar moves: a
    // column a step, and at the last place the last column's right edge at the view's. The view
    // places them only as its bar moves, so columns refitted under a still bar (another theme,
    // a refill) would stand where the old widths put them, the edge cutting a column (which then
    // shows only its part in view) at that place until the bar was moved. Beside identity columns (see
    // identityColumns) a place scrolls only the columns after them: they stand over the view's
    // left, and the first column not scrolled past starts at their right edge. The view counts
    // its places without them, so its range and offset are put right here after its own.
    void placeAtScroll() {
        if (!m_table || m_placing) return;
        m_placing = true;
        QHeaderView *header = m_table->horizontalHeader();
        QScrollBar *bar = m_table->horizontalScrollBar();
        const QList<int> shown = shownColumns();
        const int identity = identityColumns(shown);
        if (identity > 0 && bar->maximum() != lastPlace()) bar->setRange(0, lastPlace());
        const int before = header->offset();
        if (identity > 0)
            header->setOffset(header->sectionPosition(
                                  shown.at(std::min<int>(identity + bar->value(), int(shown.size()) - 1))) -
                              identityWidth(shown, identity));
        else if (bar->maximum() > 0 && bar->value() == bar->maximum())
            header->setOffsetToLastSection();
        else
            header->setOffsetToSectionPosition(bar->value());
        if (header->offset() != before) m_table->viewport()->update();
        showIdentity(shown, bar->value() > 0 ? identity : 0);
        m_placing = false;
    }

    // The identity columns drawn over the view's left while the bar is past its first place: a
    // view of the same rows, selection and cells, showing only them.
    void showIdentity(const QList<int> &shown, int identity) {
        if (identity == 0) {
            if (m_identityView) m_identityView->hide();
            return;
        }
        QTableView *view = identityView();
        const QAbstractItemModel *model = m_table->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            const qsizetype at = shown.indexOf(column);
            const bool kept = at >= 0 && at < identity;
            view->setColumnHidden(column, !kept);
            if (kept) view->setColumnWidth(column, m_table->columnWidth(column));
        }
        for (int row = 0; row < model->rowCount(); ++row)
            if (view->rowHeight(row) != m_table->rowHeight(row))
                view->setRowHeight(row, m_table->rowHeight(row));
        view->horizontalHeader()->setFixedHeight(m_table->horizontalHeader()->height());
        const QRect port = m_table->viewport()->geometry();
        const int top = m_table->horizontalHeader()->geometry().top();
        view->setGeometry(port.left(), top, identityWidth(shown, identity), port.bottom() + 1 - top);
        view->verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
        view->show();
        view->raise();
    }

    QTableView *identityView() {
        if (m_identityView) return m_identityView;
        auto *view = new QTableView(m_table);
        view->setObjectName(m_table->objectName() + QStringLiteral("Identity"));
        view->setModel(m_table->model());
        view->setSelectionModel(m_table->selectionModel());
        view->setItemDelegate(m_table->itemDelegate());
        view->setFocusPolicy(Qt::NoFocus);
        view->setFrameShape(QFrame::NoFrame);
        // The table's own frame and corners are drawn around both.
        view->setStyleSheet(QStringLiteral("QTableView { border: none; border-radius: 0px; }"));
        view->verticalHeader()->hide();
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setSelectionBehavior(m_table->selectionBehavior());
        view->setSelectionMode(m_table->selectionMode());
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setAlternatingRowColors(m_table->alternatingRowColors());
        view->setShowGrid(m_table->showGrid());
        view->setWordWrap(m_table->wordWrap());
        view->setTextElideMode(m_table->textElideMode());
        view->setVerticalScrollMode(m_table->verticalScrollMode());
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->horizontalHeader()->setDefaultAlignment(m_table->horizontalHeader()->defaultAlignment());
        connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, view->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, m_table->verticalScrollBar(),
                &QScrollBar::setValue);
        view->viewport()->installEventFilter(this);
        m_identityView = view;
        return view;
    }

    // A row chosen in the identity columns is chosen in the table at the first column beside
    // them, so the table keeps its place rather than scroll back to a column they hide.
    bool chooseFromIdentity(const QMouseEvent *mouse) {
        const QModelIndex at = m_identityView->indexAt(mouse->position().toPoint());
        const QList<int> shown = shownColumns();
        const int identity = identityColumns(shown);
        const int beside = identity + m_table->horizontalScrollBar()->value();
        if (!at.isValid() || identity == 0 || beside >= shown.size()) return false;
        const QModelIndex chosen = m_table->model()->index(at.row(), shown.at(beside));
        m_table->setFocus(Qt::MouseFocusReason);
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
        if (m_table->selectionBehavior() == QAbstractItemView::SelectRows) how |= QItemSelectionModel::Rows;
        if (m_table->selectionMode() != QAbstractItemView::NoSelection)
            m_table->selectionModel()->setCurrentIndex(chosen, how);
        if (mouse->type() == QEvent::MouseButtonDblClick)
            emit m_table->doubleClicked(chosen);
        else
            emit m_table->clicked(chosen);
        return true;
    }

    // The last place of the sideways scroll, a column a step, as the view counts it: the shown
    // columns less those that fit whole in the view from the right end (one at least).
    int lastScrollColumn() const {
        const QHeaderView *header = m_table->horizontalHeader();
        const int room = m_table->viewport()->width();
        int shown = 0;
        int fitting = 0;
        int width = 0;
        for (int visual = header->count() - 1; visual >= 0; --visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column)) continue;
            ++shown;
            width += header->sectionSize(column);
            if (width <= room) ++fitting;
        }
        return std::max(0, shown - std::max(fitting, 1));
    }

    void fitKeepingScroll() {
        if (m_held) return;
        rememberScroll();
        fitRestoringScroll();
    }

    // A text's width as the sum of its characters' advances in the view's font, and what its last
    // glyph reaches past its advance ("…0004" is drawn a pixel wider than "…0023"): no shaping,
    // so it costs a look-up a character, and it ranks texts as their drawn widths do.
    qint64 estimatedWidth(QStringView text, const QFontMetrics &metrics) {
        qint64 width = 0;
        for (const QChar c : text)
            width += known(m_advances, c, [&] { return metrics.horizontalAdvance(c); });
        if (!text.isEmpty()) {
            const QChar last = text.back();
            width += known(m_overhangs, last, [&] { return std::max(0, -metrics.rightBearing(last)); });
        }
        return width;
    }

    // A measure of a character, kept once looked up where it is among the first characters.
    template <typename Measure>
    static int known(std::array<qint16, kKnownAdvances> &kept, QChar c, Measure measure) {
        const char16_t code = c.unicode();
        if (code >= kKnownAdvances) return measure();
        if (kept[code] < 0) kept[code] = qint16(measure());
        return kept[code];
    }

    struct Candidate {
        QString text;
        int row;
        qint64 estimate;
        // Whether text is the start of a longer one.
        bool cut;
    };

    // The width the widest value of the column needs: its widest texts by estimate, measured as
    // the view draws them. A text many rows share ("Female", "✓ Cleared") is measured once.
    // padding, when given, tells what the view adds around the widest text.
    int widestValue(const QAbstractItemModel *model, int column, const QList<Candidate> &widest,
                    int *padding = nullptr) {
        const QFontMetrics metrics = m_table->fontMetrics();
        int width = 0;
        const int grid = m_table->showGrid() ? 1 : 0;
        for (const Candidate &candidate : widest) {
            const int needed = measuredWidth(model->index(candidate.row, column)) + grid;
            if (needed <= width) continue;
            width = needed;
            if (padding) *padding = needed - textAdvance(candidate.text, metrics);
        }
        return width;
    }

    // What a name column keeps when room is short: its widest name of up to the candidates' cap
    // of characters as the view measures it, for such a name shows whole, and the start of a
    // longer one with the padding the view adds around a text. A whole name is not worked out
    // from the font: the view rounds a text's width up, and a pixel short ends the name in "…".
    // Those measured are mostly the texts the column's fit measured already.
    int widestNameStart(const QAbstractItemModel *model, int column, const QList<Candidate> &widest,
                        int padding) {
        const int grid = m_table->showGrid() ? 1 : 0;
        // A cut name is drawn cut to the room it has in fractions of a pixel ("…" after the
        // characters whose advances fit): its advance rounded down would cost it a character.
        const QFontMetricsF exact(m_table->font());
        int width = 0;
        for (const Candidate &candidate : widest)
            width = std::max(width, candidate.cut
                                        ? padding + int(std::ceil(exact.horizontalAdvance(candidate.text)))
                                        : measuredWidth(model->index(candidate.row, column)) + grid);
        return width;
    }

    // The few widest texts of a column by estimate, widest first: a list for each cap, its texts
    // cut to their first cap characters (all of them where cap is 0). One pass over the rows
    // serves every cap. longest, when given, tells the length of the column's longest text.
    QList<QList<Candidate>> widestByEstimate(const QAbstractItemModel *model, int column,
                                             const QList<int> &caps, const QFontMetrics &metrics,
                                             qsizetype *longest) {
        const int rows = model->rowCount();
        QList<QList<Candidate>> widestOfCap(caps.size());
        for (QList<Candidate> &widest : widestOfCap)
            widest.reserve(kMeasured + 1);
        const auto *records = qobject_cast<const RecordTableModelBase *>(model);
        for (int row = 0; row < rows; ++row) {
            const QString text = records ? records->cellTextAt(row, column)
                                         : model->data(model->index(row, column), Qt::DisplayRole).toString();
            if (longest) *longest = std::max(*longest, text.size());
            // A name joined to its code keeps the code whole where it is cut (see
            // RecordCellDelegate): only the name before it counts its characters. A cut name
            // shows its first characters and then "…": the room for the mark is room it needs,
            // or the name shows two characters fewer than its floor.
            const qsizetype joined = caps.size() > 1 ? joinedCodeStart(text) : -1;
            const qsizetype nameLength = joined > 0 ? joined : text.size();
            for (qsizetype i = 0; i < caps.size(); ++i) {
                const bool cut = caps.at(i) > 0 && nameLength > caps.at(i);
                QString cutText;
                if (cut)
                    cutText = text.left(caps.at(i)) + QChar(0x2026) +
                              (joined > 0 ? QStringView(text).mid(joined) : QStringView());
                const QStringView shown = cut ? QStringView(cutText) : QStringView(text);
                const qint64 estimate = estimatedWidth(shown, metrics);
                QList<Candidate> &widest = widestOfCap[i];
                if (widest.size() == kMeasured && estimate <= widest.last().estimate) continue;
                const auto same = std::find_if(widest.begin(), widest.end(),
                                               [&](const Candidate &c) { return c.text == shown; });
                if (same != widest.end()) {
                    // A name that is the start of a longer one is measured as the whole name it is.
                    if (same->cut && !cut) *same = Candidate{text, row, estimate, false};
                    continue;
                }
                const auto at = std::upper_bound(widest.begin(), widest.end(), estimate,
                                                 [](qint64 e, const Candidate &c) { return e > c.estimate; });
                widest.insert(at, Candidate{shown.toString(), row, estimate, cut});
                if (widest.size() > kMeasured) widest.removeLast();
            }
        }
        return widestOfCap;
    }

    // The width the view needs for a cell. A refill brings back mostly the texts measured last
    // time, and shaping a text is most of a fit's cost, so a text's width is kept by its text,
    // and by its font where the cell has one of its own (a bold name); a cell with an icon or
    // check box of its own is measured every time.
    int measuredWidth(const QModelIndex &index) {
        const QAbstractItemModel *model = index.model();
        if (model->data(index, Qt::DecorationRole).isValid() ||
            model->data(index, Qt::CheckStateRole).isValid())
            return m_table->sizeHintForIndex(index).width();
        QHash<QString, int> &known = m_textWidths[index.column()];
        QString text = model->data(index, Qt::DisplayRole).toString();
        if (const QVariant font = model->data(index, Qt::FontRole); font.isValid())
            text = font.value<QFont>().key() + QChar(QChar::Null) + text;
        const auto found = known.constFind(text);
        if (found != known.cend()) return *found;
        // Bounded: a column of ever new texts (times, serials) would otherwise grow without end.
        if (known.size() >= kKnownTexts) known.clear();
        const int width = m_table->sizeHintForIndex(index).width();
        known.insert(text, width);
        return width;
    }

    // A text's advance in the view's font, kept by its text as measuredWidth keeps a cell's: the
    // widest texts of a refill are mostly those of the last one.
    int textAdvance(const QString &text, const QFontMetrics &metrics) {
        const auto found = m_textAdvances.constFind(text);
        if (found != m_textAdvances.cend()) return *found;
        if (m_textAdvances.size() >= kKnownTexts) m_textAdvances.clear();
        return *m_textAdvances.insert(text, metrics.horizontalAdvance(text));
    }

    // What a header section needs with its label on one line and on two.
    struct HeaderSizes {
        QString text;
        int oneLine = 0;
        int twoLines = 0;
        int twoLinesHeight = 0;
        // A word a line: only free text's header stacks so.
        int stacked = 0;
        int stackedHeight = 0;
    };

    const HeaderSizes &headerSizes(int column) {
        const QString text = m_table->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const auto found = m_headerSizes.constFind(column);
        if (found != m_headerSizes.cend() && found->text == text) return *found;
        const QHeaderView *header = m_table->horizontalHeader();
        const QSize wrapped = twoLineHeaderSize(header, column);
        const QSize stacked = stackedHeaderSize(header, column);
        const int oneLine = header->sectionSizeHint(column);
        const int twoLines = std::min(oneLine, wrapped.width());
        return *m_headerSizes.insert(column,
                                     HeaderSizes{text, oneLine, twoLines, wrapped.height(),
                                                 std::min(twoLines, stacked.width()), stacked.height()});
    }

    // What a column holds and asks for, as the steps of giving way read it.
    struct ColumnNeed {
        ColumnFit kind = ColumnFit::Content;
        // As wide as the column would be with room enough.
        int width = 0;
        int header = 0;
        int wrappedHeader = 0;
        int stackedHeader = 0;
        int values = 0;
        // The width that shows the first kWholeNameLength characters of its names; -1 where no
        // name is longer.
        int nameStart = -1;
        // The same for the first kShortestNameLength characters.
        int shortNameStart = -1;
        int start = 0;
        bool fixed = false;
    };

    // The steps of giving way, in their order (see fitColumnsToView): free text to its floor,
    // columns with a starting width to what they hold, names to their first kWholeNameLength
    // characters, then to their first kShortestNameLength.
    enum class Step { Text, Starts, Names, ShortNames };

    // How a header's label may lie: on one line, on two, or (free text's only) a word a line.
    enum class Lines { One, Two, Stacked };

    // The least a column gives way to by the end of a step, its header on one line or on two.
    int floorAt(const ColumnNeed &need, Step step, Lines lines) const {
        if (need.fixed) return need.width;
        const int header = lines == Lines::One            ? need.header
                           : lines == Lines::Two          ? need.wrappedHeader
                           : need.kind == ColumnFit::Text ? need.stackedHeader
                                                          : need.wrappedHeader;
        int least = std::max(header, need.values);
        const int nameStart = step >= Step::ShortNames && need.shortNameStart >= 0 ? need.shortNameStart
                              : step >= Step::Names                                ? need.nameStart
                                                                                   : -1;
        if (need.kind == ColumnFit::Text) {
            // A header cut at both ends ("ymptom") reads as a fault, whatever the cells hold.
            // Free text gives way first, below a starting width too: the width it starts at is
            // no reason to push a code, amount, date or status out of view.
            return std::min(need.width,
                            std::max({m_floor, m_table->horizontalHeader()->minimumSectionSize(), header}));
        }
        if (need.kind == ColumnFit::Name && nameStart >= 0) {
            // A name keeps its whole width up to the step's number of characters; only a longer
            // one is cut, and the cell's tooltip holds it whole.
            least = std::max(header, nameStart);
        }
        // A starting width is where a column starts, not room it keeps: once free text is at its
        // floor, what a column holds is all it keeps before a code, amount, date or status would
        // leave the view.
        if (step < Step::Starts) least = std::max(least, need.start);
        return std::min(need.width, least);
    }

    QList<int> floorsAt(const QList<ColumnNeed> &needs, Step step, Lines lines) const {
        QList<int> floors;
        floors.reserve(needs.size());
        for (const ColumnNeed &need : needs)
            floors.append(floorAt(need, step, lines));
        return floors;
    }

    // Narrows the widest columns that may give way together, down to the next widest one or
    // their floors, until the excess is gone or none may give more; what is left of the excess.
    // Columns of one width give way as one: narrowing only the first of them would cut one
    // name short while another beside it kept its room.
    static int giveWay(QList<int> &widths, const QList<int> &floors, int excess) {
        const auto mayGive = [&](qsizetype column) { return widths.at(column) > floors.at(column); };
        while (excess > 0) {
            int widest = -1;
            for (qsizetype column = 0; column < widths.size(); ++column)
                if (mayGive(column)) widest = std::max(widest, widths.at(column));
            if (widest < 0) break;
            QList<qsizetype> givers;
            int next = 0;
            for (qsizetype column = 0; column < widths.size(); ++column) {
                if (!mayGive(column)) continue;
                if (widths.at(column) < widest) {
                    next = std::max(next, widths.at(column));
                    continue;
                }
                givers.append(column);
                next = std::max(next, floors.at(column));
            }
            const int count = int(givers.size());
            // Each gives as much as takes them all down to the next width, or its share of the
            // excess; the pixels that do not divide evenly come from the first ones, one each.
            const int step = std::min(widest - next, excess / count);
            const int odd = step < widest - next ? excess - step * count : 0;
            for (int i = 0; i < count; ++i)
                widths[givers.at(i)] -= step + (i < odd ? 1 : 0);
            excess -= step * count + odd;
        }
        return excess;
    }

    // How many columns that never give way (codes, amounts, dates, status) stand whole in the
    // room from the left edge, the columns at these widths in the order given.
    int valuesWholeInView(const QList<int> &widths, const QList<ColumnNeed> &needs, int room,
                          const QList<int> &order) const {
        const QHeaderView *header = m_table->horizontalHeader();
        int whole = 0;
        int right = 0;
        for (const int column : order) {
            if (column < 0 || column >= widths.size() || header->isSectionHidden(column)) continue;
            right += widths.at(column);
            if (right > room) break;
            if (!givesWay(needs.at(column))) ++whole;
        }
        return whole;
    }

    // How many columns that never give way the register holds.
    static int valueColumns(const QList<ColumnNeed> &needs, const QList<int> &order,
                            const QHeaderView *header) {
        int count = 0;
        for (const int column : order)
            if (!header->isSectionHidden(column) && !givesWay(needs.at(column))) ++count;
        return count;
    }

    static bool givesWay(const ColumnNeed &need) {
        return !need.fixed && (need.kind == ColumnFit::Name || need.kind == ColumnFit::Text);
    }

    // The order that brings codes, amounts, dates and status before the names and free text that
    // would push them past the view's edge: the columns that say whose a row is (up to the first
    // name among the first three, else the first) stay first; the other names and free text
    // follow the last column that never gives way, in their own order.
    QList<int> valuesBeforeNames(const QList<ColumnNeed> &needs, const QList<int> &order) const {
        const QHeaderView *header = m_table->horizontalHeader();
        QList<int> shown;
        for (const int column : order)
            if (!header->isSectionHidden(column)) shown.append(column);
        qsizetype leading = shown.isEmpty() ? 0 : 1;
        for (qsizetype i = 0; i < std::min<qsizetype>(3, shown.size() - 1); ++i)
            if (needs.at(shown.at(i)).kind == ColumnFit::Name && !needs.at(shown.at(i)).fixed) {
                leading = i + 1;
                break;
            }
        qsizetype lastValue = -1;
        for (qsizetype i = 0; i < order.size(); ++i)
            if (!header->isSectionHidden(order.at(i)) && !givesWay(needs.at(order.at(i)))) lastValue = i;
        const qsizetype keptFrom = leading > 0 ? order.indexOf(shown.at(leading - 1)) + 1 : 0;
        QList<int> placed = order.first(keptFrom);
        QList<int> moved;
        for (qsizetype i = keptFrom; i < order.size(); ++i) {
            const int column = order.at(i);
            if (i < lastValue && !header->isSectionHidden(column) && givesWay(needs.at(column)))
                moved.append(column);
            else
                placed.append(column);
            if (i == lastValue) placed += std::exchange(moved, {});
        }
        return placed + moved;
    }

    // The width the columns have: the viewport's, less the vertical scroll bar's where the rows
    // bring one that does not show yet. The view shows it only as it next lays itself out, and
    // columns fitted to the viewport without it would scroll sideways until fitted again.
    int roomForColumns() const {
        const int room = m_table->viewport()->width();
        const QScrollBar *bar = m_table->verticalScrollBar();
        if (!m_table->isVisible() || bar->isVisible() ||
            m_table->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ||
            m_table->verticalHeader()->length() <= m_table->viewport()->height())
            return room;
        return room - bar->sizeHint().width();
    }

    // The header takes a second line while any section is narrower than its label on one.
    void fitHeaderHeight(const QList<ColumnNeed> &needs) {
        QHeaderView *header = m_table->horizontalHeader();
        int height = m_headerLeastHeight;
        for (int column = 0; column < needs.size(); ++column) {
            if (header->isSectionHidden(column)) continue;
            const HeaderSizes &sizes = headerSizes(column);
            if (columnFitOf(m_table, column) == ColumnFit::Text && sizes.stacked < sizes.twoLines &&
                header->sectionSize(column) < sizes.twoLines)
                height = std::max(height, sizes.stackedHeight);
            else if (sizes.twoLines < sizes.oneLine && header->sectionSize(column) < sizes.oneLine)
                height = std::max(height, sizes.twoLinesHeight);
        }
        if (header->minimumHeight() == height) return;
        header->setMinimumHeight(height);
        // The view places its header and rows by the header's height only as it lays itself out.
        QMetaObject::invokeMethod(m_table, "updateGeometries", Qt::QueuedConnection);
    }

    // What a column's values need, measured over all its rows: kept until the rows, the look or
    // the column's kind change, so that a view only resized (a scroll bar come or gone, the
    // window widened) shares its room out again without reading every row once more.
    struct ValueWidths {
        ColumnFit kind = ColumnFit::Content;
        int values = 0;
        int nameStart = -1;
        int shortNameStart = -1;
    };

    const ValueWidths &valueWidths(const QAbstractItemModel *model, int column, ColumnFit kind) {
        if (m_valuesOf != model) {
            m_valueWidths.clear();
            m_valuesOf = model;
        }
        if (const auto held = m_valueWidths.constFind(column);
            held != m_valueWidths.cend() && held->kind == kind)
            return *held;
        ValueWidths measured;
        measured.kind = kind;
        const bool names = kind == ColumnFit::Name;
        qsizetype longest = 0;
        const QList<QList<Candidate>> widest = widestByEstimate(
            model, column, names ? QList<int>{0, kWholeNameLength, kShortestNameLength} : QList<int>{0},
            m_table->fontMetrics(), &longest);
        // The padding is found by shaping the widest text once more: only names long enough to
        // be cut need it.
        int padding = 0;
        measured.values = widestValue(model, column, widest.at(0),
                                      names && longest > kShortestNameLength ? &padding : nullptr);
        if (names && longest > kWholeNameLength)
            measured.nameStart = widestNameStart(model, column, widest.at(1), padding);
        if (names && longest > kShortestNameLength)
            measured.shortNameStart = widestNameStart(model, column, widest.at(2), padding);
        return *m_valueWidths.insert(column, measured);
    }

    void forgetValueWidths() { m_valueWidths.clear(); }

    void fit() {
        QAbstractItemModel *model = m_table->model();
        QHeaderView *header = m_table->horizontalHeader();
        if (!model || model->columnCount() == 0) return;
        const int columns = model->columnCount();
        QList<ColumnNeed> needs(columns);
        QList<int> widths(columns, 0);
        int total = 0;
        for (int column = 0; column < columns; ++column) {
            if (header->isSectionHidden(column)) continue;
            ColumnNeed &need = needs[column];
            const int start = model->headerData(column, Qt::Horizontal, ColumnStartWidthRole).toInt();
            if (start > 0 && m_userSized.contains(column)) {
                // Once the user has sized it, the width is theirs.
                need.fixed = true;
                need.width = header->sectionSize(column);
            } else {
                need.kind = columnFitOf(m_table, column);
                const HeaderSizes &sizes = headerSizes(column);
                need.header = sizes.oneLine;
                need.wrappedHeader = sizes.twoLines;
                need.stackedHeader = sizes.stacked;
                const ValueWidths &held = valueWidths(model, column, need.kind);
                need.values = held.values;
                need.nameStart = held.nameStart;
                need.shortNameStart = held.shortNameStart;
                // A column the user may size starts at least at its starting width; what it
                // holds may make it wider, as for any other column.
                need.start = start;
                need.width = std::max({need.header, need.values, start});
            }
            widths[column] = need.width;
            total += need.width;
        }
        int least = 0;
        for (int column = 0; column < columns; ++column)
            if (!header->isSectionHidden(column)) least += floorAt(needs.at(column), Step::Names, Lines::Two);
        // Told as a property, so whoever lays the table out beside others hears when it changes.
        if (m_table->property(kLeastColumnsProperty).toInt() != least)
            m_table->setProperty(kLeastColumnsProperty, least);
        const int room = roomForColumns();
        QList<int> order(columns);
        std::iota(order.begin(), order.end(), 0);
        QList<int> fitted = shareOut(needs, widths, total, room, order);
        // Where codes, amounts, dates or status would still stand past the view's edge as the
        // register opens, the names and free text before them follow them instead, when that
        // brings more of them whole into view; the register scrolls to those.
        if (total > room &&
            valuesWholeInView(fitted, needs, room, order) < valueColumns(needs, order, header)) {
            const QList<int> placed = valuesBeforeNames(needs, order);
            if (placed != order) {
                const QList<int> tried = shareOut(needs, widths, total, room, placed);
                if (valuesWholeInView(tried, needs, room, placed) >
                    valuesWholeInView(fitted, needs, room, order)) {
                    fitted = tried;
                    order = placed;
                }
            }
        }
        widths = fitted;
        leaveNoSliver(widths, needs, room, order);
        placeInOrder(order);
        m_resizing = true;
        for (int column = 0; column < columns; ++column)
            if (!header->isSectionHidden(column) && !needs.at(column).fixed)
                header->resizeSection(column, widths[column]);
        m_resizing = false;
        fitHeaderHeight(needs);
    }

    // The columns' widths in the room, the columns in the order given: room left over shared
    // out, or what is too much taken from the columns that give way, step by step.
    QList<int> shareOut(const QList<ColumnNeed> &needs, QList<int> widths, int total, int room,
                        const QList<int> &order) const {
        const QHeaderView *header = m_table->horizontalHeader();
        const int columns = int(needs.size());
        if (total < room && m_stretch == ShareRoomAmongColumns) {
            QList<int> sharing;
            // A name column is never wider than its longest name: the room goes to the others.
            for (int column = 0; column < columns; ++column)
                if (!header->isSectionHidden(column) && !needs.at(column).fixed &&
                    needs.at(column).kind != ColumnFit::Name)
                    sharing.append(column);
            // The pixels that do not divide evenly go to the first columns, one each.
            const int left = room - total;
            for (int i = 0; i < sharing.size(); ++i)
                widths[sharing.at(i)] +=
                    left / int(sharing.size()) + (i < left % int(sharing.size()) ? 1 : 0);
        } else if (total < room && m_stretch >= 0 && m_stretch < columns && !needs.at(m_stretch).fixed &&
                   needs.at(m_stretch).kind != ColumnFit::Name) {
            widths[m_stretch] += room - total;
        } else if (total > room) {
            int excess = total - room;
            for (const Step step : {Step::Text, Step::Starts, Step::Names})
                excess = giveWay(widths, floorsAt(needs, step, Lines::One), excess);
            // Headers go onto two lines, and then names down to their first kShortestNameLength
            // characters, where that spares the table its sideways scroll. Where even that is
            // not enough, names are cut as far all the same before codes, amounts, dates and
            // status leave the view; a taller header costs a row, worth paying while the table
            // scrolls anyway only where it brings another code, amount, date or status whole
            // into the view the register opens on.
            // Where two lines are not enough either, free text's headers may stack a word a line
            // if that brings more of them whole into the view.
            QList<int> wrapped = widths;
            QList<int> stacked = widths;
            const int left =
                excess > 0 ? giveWay(wrapped, floorsAt(needs, Step::Names, Lines::Two), excess) : 0;
            if (left > 0 && giveWay(wrapped, floorsAt(needs, Step::ShortNames, Lines::Two), left) > 0) {
                giveWay(widths, floorsAt(needs, Step::ShortNames, Lines::One), excess);
                giveWay(stacked, floorsAt(needs, Step::ShortNames, Lines::Stacked),
                        giveWay(stacked, floorsAt(needs, Step::Names, Lines::Stacked), excess));
                const int inView = valuesWholeInView(widths, needs, room, order);
                const int inWrapped = valuesWholeInView(wrapped, needs, room, order);
                if (valuesWholeInView(stacked, needs, room, order) > std::max(inView, inWrapped))
                    widths = stacked;
                else if (inWrapped > inView)
                    widths = wrapped;
            } else {
                widths = wrapped;
            }
        }
        return widths;
    }

    // A column of which the view's edge would leave a sliver too narrow for "…" would be drawn
    // blank, or as a glyph cut to what reads as another: that room goes to the last column
    // before it that may be wider than what it holds, and the column starts at the edge.
    void leaveNoSliver(QList<int> &widths, const QList<ColumnNeed> &needs, int room,
                       const QList<int> &order) const {
        const QHeaderView *header = m_table->horizontalHeader();
        const int margin = m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1;
        const int sliver = 2 * margin + m_table->fontMetrics().horizontalAdvance(QChar(0x2026));
        int left = 0;
        int widened = -1;
        for (const int column : order) {
            if (header->isSectionHidden(column)) continue;
            if (left + widths.at(column) > room) {
                if (left < room && room - left <= sliver && widened >= 0) widths[widened] += room - left;
                return;
            }
            if (!needs.at(column).fixed && needs.at(column).kind != ColumnFit::Name) widened = column;
            left += widths.at(column);
        }
    }

    // Shows the columns in the order given, moving only those out of it.
    void placeInOrder(const QList<int> &order) {
        QHeaderView *header = m_table->horizontalHeader();
        for (int visual = 0; visual < order.size(); ++visual)
            if (const int from = header->visualIndex(order.at(visual)); from != visual)
                header->moveSection(from, visual);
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
    QHash<int, HeaderSizes> m_headerSizes;
    // The header's least height of its own, which a header on one line keeps.
    int m_headerLeastHeight = 0;
    QHash<int, QHash<QString, int>> m_textWidths;
    QHash<int, ValueWidths> m_valueWidths;
    // The model whose rows m_valueWidths measured.
    const QAbstractItemModel *m_valuesOf = nullptr;
    // Texts' advances in the view's font (see textAdvance).
    QHash<QString, int> m_textAdvances;
    // Advances of the first characters in the view's font, -1 until looked up.
    std::array<qint16, kKnownAdvances> m_advances = makeUnknownAdvances();
    // How far the first characters reach past their advance in the view's font, -1 until looked
    // up.
    std::array<qint16, kKnownAdvances> m_overhangs = makeUnknownAdvances();
    int m_scroll = 0;
    bool m_held = false;
    bool m_refitPosted = false;
    bool m_placing = false;
    QPointer<QTableView> m_identityView;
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

namespace {

// The size the header's style gives a section with its label broken as the function breaks it:
// on two lines at the blank that leaves it narrowest, or at every blank.
QSize brokenHeaderSize(const QHeaderView *header, int column, bool everyBlank) {
    const QAbstractItemModel *model = header ? header->model() : nullptr;
    if (!model) return {};
    // The style sheet's section rules reach the header as it is polished.
    header->ensurePolished();
    const QString label = model->headerData(column, header->orientation(), Qt::DisplayRole).toString();
    // Sized as the header sizes a section from its contents: in its bold font, with room for
    // a sort arrow where one shows.
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = header->orientation();
    option.section = column;
    option.textAlignment = header->defaultAlignment();
    const QVariant fontOfLabel = model->headerData(column, header->orientation(), Qt::FontRole);
    QFont font = fontOfLabel.canConvert<QFont>() ? fontOfLabel.value<QFont>() : header->font();
    font.setBold(true);
    option.fontMetrics = QFontMetrics(font);
    if (header->isSortIndicatorShown()) option.sortIndicator = QStyleOptionHeader::SortDown;
    const auto sized = [&](const QString &text) {
        option.text = text;
        const QSize size =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        return QSize(std::clamp(size.width(), header->minimumSectionSize(), header->maximumSectionSize()),
                     size.height());
    };
    QSize narrowest = sized(label);
    // A label with an icon or lines of its own keeps them as they are.
    if (model->headerData(column, header->orientation(), Qt::DecorationRole).isValid() ||
        label.contains(QLatin1Char('\n')))
        return narrowest;
    if (everyBlank) {
        const QSize stacked = sized(QString(label).replace(QLatin1Char(' '), QLatin1Char('\n')));
        return stacked.width() < narrowest.width() ? stacked : narrowest;
    }
    for (qsizetype blank = label.indexOf(QLatin1Char(' ')); blank >= 0;
         blank = label.indexOf(QLatin1Char(' '), blank + 1)) {
        const QSize broken = sized(label.left(blank) + QLatin1Char('\n') + label.mid(blank + 1));
        if (broken.width() < narrowest.width()) narrowest = broken;
    }
    return narrowest;
}

} // namespace

void redrawResizedNow(QTableView *table) {
    if (!table) return;
    for (const QAbstractEventDispatcher::TimerInfo &timer :
         QAbstractEventDispatcher::instance()->registeredTimers(table)) {
        if (timer.interval != 0) continue;
        QTimerEvent due(timer.timerId);
        QCoreApplication::sendEvent(table, &due);
    }
}

QSize twoLineHeaderSize(const QHeaderView *header, int column) {
    return brokenHeaderSize(header, column, false);
}

QSize stackedHeaderSize(const QHeaderView *header, int column) {
    return brokenHeaderSize(header, column, true);
}

void fitColumnsToView(QTableView *table, int stretchColumn, int textFloor) {
    if (!table) return;
    table->setProperty(kTextFloorProperty, textFloor);
    new ColumnFitter(table, stretchColumn, textFloor);
}

} // namespace quellora
