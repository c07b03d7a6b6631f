#include "ui/widgets/RecordCellDelegate.h"

#include "ui/widgets/ColumnFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTableView>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace quellora {

namespace {

// A screen of a register shows a few hundred distinct texts; the layouts of the most recently
// drawn are kept, the others dropped rather than grow with every row scrolled past.
constexpr qsizetype kMostLaidOut = 2048;

// The most a cut name and its code, measured apart, can lose to rounding when laid out together.
constexpr int kMostRoundingLoss = 8;

// Lays the text out as the style's text option does, in one line of the given width; false
// when it takes more than one line.
bool layOutOneLine(QTextLayout &layout, const QTextOption &option, int width) {
    layout.setTextOption(option);
    // Kept after the layout, so drawing does not shape the text again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    return !more;
}

// A name cut to the width: at a character, not a word, so a long word ("Chepkoech-Odhiambo")
// does not take the characters before it along. A name joined to its code or reference in
// brackets ("Amani Wanjiku Njoroge (ADM-2026-001)") keeps the code whole, the name before it
// giving way, where the code leaves the name room for a letter; else the end is cut.
QString cutName(const QString &text, const QFontMetrics &metrics, Qt::TextElideMode mode, int width) {
    const qsizetype open = joinedCodeStart(text);
    if (mode == Qt::ElideRight && open > 0) {
        const QString code = text.mid(open);
        const QString name = text.left(open);
        const int room = width - metrics.horizontalAdvance(code);
        const QString shown = metrics.elidedText(name, Qt::ElideRight, room);
        if (room > 0 && shown.size() > 1) return shown + code;
    }
    return metrics.elidedText(text, mode, width);
}

// Lays the whole text out as the style's text option does, line under line, in the width given;
// the height of the lines, or -1 when they do not all show whole in the rectangle: then the
// style draws the cell and cuts its last line.
qreal layOutWhole(QTextLayout &layout, const QTextOption &option, const QSize &room) {
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal height = 0;
    bool whole = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
        whole = whole && line.naturalTextWidth() <= room.width();
    }
    layout.endLayout();
    return whole && height <= room.height() ? height : -1;
}

} // namespace

qsizetype joinedCodeStart(const QString &text) {
    const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
    if (open <= 0 || !text.endsWith(QLatin1Char(')'))) return -1;
    const QStringView code = QStringView(text).mid(open + 2).chopped(1);
    return code.contains(QLatin1Char(' ')) || code.size() > kShortestNameLength ? -1 : open;
}

// A cell's text laid out for one rectangle, font and text option; no layout: the style draws it.
struct RecordCellDelegate::Laid {
    QFont font;
    QSize size;
    Qt::Alignment alignment;
    QTextOption::WrapMode wrap;
    Qt::LayoutDirection direction;
    Qt::TextElideMode elide;
    bool name;
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;

    bool fits(const QStyleOptionViewItem &cell, const QRect &textRect, QTextOption::WrapMode wrapMode,
              bool nameCell) const {
        return size == textRect.size() && alignment == cell.displayAlignment && wrap == wrapMode &&
               direction == cell.direction && elide == cell.textElideMode && font == cell.font &&
               name == nameCell;
    }
};

RecordCellDelegate::RecordCellDelegate(QObject *parent) : QStyledItemDelegate(parent), m_laid(kMostLaidOut) {}

RecordCellDelegate::~RecordCellDelegate() = default;

const RecordCellDelegate::Laid *RecordCellDelegate::laidOut(const QStyleOptionViewItem &cell,
                                                            const QRect &textRect, bool name) const {
    const QTextOption::WrapMode wrapMode =
        cell.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap : QTextOption::ManualWrap;
    if (const Laid *kept = m_laid.object(cell.text); kept && kept->fits(cell, textRect, wrapMode, name))
        return kept->layout ? kept : nullptr;
    auto *laid = new Laid{cell.font, textRect.size(), cell.displayAlignment,
                          wrapMode,  cell.direction,  cell.textElideMode,
                          name,      nullptr,         0};
    m_laid.insert(cell.text, laid);

    QTextOption textOption;
    textOption.setWrapMode(wrapMode);
    textOption.setTextDirection(cell.direction);
    textOption.setAlignment(QStyle::visualAlignment(cell.direction, cell.displayAlignment));
    auto layout = std::make_unique<QTextLayout>(cell.text, cell.font);
    const bool oneLine = layOutOneLine(*layout, textOption, textRect.width());
    const QTextLine first = layout->lineAt(0);
    const qreal height = first.height();
    if (height > textRect.height()) return nullptr;
    if (2 * height <= textRect.height()) {
        // A cell with room for more lines (a register whose rows grow to their text): drawn here
        // when the whole text shows, as the style would draw it, without laying it out again
        // for each of the style's steps.
        const qreal whole = layOutWhole(*layout, textOption, textRect.size());
        if (whole < 0) return nullptr;
        laid->layout = std::move(layout);
        laid->height = whole;
        return laid;
    }
    if (name && (!oneLine || first.naturalTextWidth() > textRect.width())) {
        // The metrics round each part's advance to whole pixels: laid out together, the cut name and
        // its code can come out a fraction wider than the cell and break before the code, which the
        // style would then cut away. Cut a pixel narrower until the text holds one line.
        const QFontMetrics metrics(cell.font);
        bool fits = false;
        for (int room = textRect.width(); !fits && room > textRect.width() - kMostRoundingLoss; --room) {
            layout->setText(cutName(cell.text, metrics, cell.textElideMode, room));
            fits = layOutOneLine(*layout, textOption, textRect.width()) &&
                   layout->lineAt(0).naturalTextWidth() <= textRect.width();
        }
        if (!fits) return nullptr;
    } else if (!oneLine || first.naturalTextWidth() > textRect.width()) {
        // The visible line ends in "…": the words that fit, or as much of one long word.
        QString shown = cell.text.mid(first.textStart(), first.textLength());
        if (!oneLine) shown += QChar(0x2026);
        layout->setText(QFontMetrics(cell.font).elidedText(shown, cell.textElideMode, textRect.width()));
        if (!layOutOneLine(*layout, textOption, textRect.width())) return nullptr;
    }
    laid->layout = std::move(layout);
    laid->height = height;
    return laid;
}

const RecordCellDelegate::Laid *RecordCellDelegate::laidFor(QStyleOptionViewItem &cell,
                                                            const QModelIndex &index, QRect *textRect) const {
    initStyleOption(&cell, index);
    const QWidget *widget = cell.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    *textRect = cell.rect.adjusted(margin, 0, -margin, 0);
    const auto *table = qobject_cast<const QTableView *>(widget);
    const bool textOnly =
        !cell.text.isEmpty() &&
        !(cell.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration));
    if (table && textOnly) {
        // A cell the view's edge cuts is laid out in the part in view, and ends in "…" there
        // when its text does not fit: drawn as it stands whole, the edge would cut a date or a
        // figure to what reads as another ("202" for "2026-11-12 09:00"); drawn blank, its
        // column would read as empty.
        const int edge = table->viewport()->width();
        if (cell.rect.right() >= edge) cell.rect.setRight(std::max(cell.rect.left(), edge - 1));
        if (cell.rect.left() < 0) cell.rect.setLeft(std::min(cell.rect.right(), 0));
        *textRect = cell.rect.adjusted(margin, 0, -margin, 0);
    }
    const bool plain = textOnly && !(cell.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
                       !cell.text.contains(QChar::LineSeparator) && !cell.text.contains(QLatin1Char('\n'));
    // A name column's cells are cut as names are (see cutName).
    const bool name = table && columnFitOf(table, index.column()) == ColumnFit::Name;
    return plain ? laidOut(cell, *textRect, name) : nullptr;
}

QString RecordCellDelegate::shownText(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem cell = option;
    QRect textRect;
    const Laid *laid = laidFor(cell, index, &textRect);
    return laid ? laid->layout->text() : cell.text;
}

void RecordCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    QStyleOptionViewItem cell = option;
    QRect textRect;
    const Laid *laid = laidFor(cell, index, &textRect);
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    if (!laid) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        return;
    }

    painter->save();
    painter->setClipRect(cell.rect, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active)) group = QPalette::Inactive;
    painter->setPen(cell.palette.color(group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
    qreal top = textRect.top();
    if (cell.displayAlignment & Qt::AlignVCenter)
        top += (textRect.height() - laid->height) / 2;
    else if (cell.displayAlignment & Qt::AlignBottom)
        top += textRect.height() - laid->height;
    laid->layout->draw(painter, QPointF(textRect.x(), top));
    painter->restore();
}

} // namespace quellora
