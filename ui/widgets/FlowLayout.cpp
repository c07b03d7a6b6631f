/*
 * Packs items greedily into rows and reports the height those rows take. One routine, doLayout,
 * serves both measuring (heightForWidth, and minimumSize through it) and placing (setGeometry), so
 * the height promised to a parent and the rows drawn follow the same wrapping rules. No result is
 * cached: each call works from the items' current hints and visibility. The layout owns its items
 * until takeAt hands them out.
 */
#include "ui/widgets/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace quellora {

namespace {

constexpr int kFallbackSpacing = 8;
constexpr int kNarrowestContent = 40;
constexpr int kWidestMinimumContent = 220;
constexpr int kReferenceWidth = 320;

// Hidden on purpose by its owner, as opposed to not yet shown because the window is not.
bool explicitlyHidden(const QWidget *widget) {
    return widget && widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

QSize largerOfHintAndMinimum(const QLayoutItem *item) {
    return item->sizeHint().expandedTo(item->minimumSize());
}

} // namespace

FlowLayout::FlowLayout(QWidget *parent, int margin, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing) {
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout() {
    // takeAt answers null once the list is empty, which ends the loop. Deleting a widget's item
    // leaves the widget itself to its parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) {
    m_items.append(item);
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

int FlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    // Measuring never reads the rectangle's height, so zero will do.
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

QSize FlowLayout::minimumSize() const {
    int widest = 0;
    int tallest = 0;
    for (const QLayoutItem *item : m_items) {
        if (explicitlyHidden(item->widget())) continue;
        const QSize size = largerOfHintAndMinimum(item);
        widest = std::max(widest, size.width());
        tallest = std::max(tallest, size.height());
    }
    const QMargins margins = contentsMargins();
    // The cap lets a container shrink below its widest item: 300 wide with margins of 8 gives 220
    // + 16 = 236, and doLayout then narrows the item to fit.
    const int minimumWidth = std::min(widest, kWidestMinimumContent) + margins.left() + margins.right();

    // Tall enough for every row at the width the container has now, so a wrapped row is
    // never cut off by a parent layout that trusts the minimum.
    const QWidget *parent = parentWidget();
    // With a minimum of 236, a parent 600 wide is measured at 600; a parent 200 wide, or none, at
    // 320.
    const int reference =
        parent && minimumWidth < parent->width() ? parent->width() : std::max(minimumWidth, kReferenceWidth);
    const int minimumHeight = std::max(tallest + margins.top() + margins.bottom(), heightForWidth(reference));
    return {minimumWidth, minimumHeight};
}

int FlowLayout::effectiveSpacing(int stored, QStyle::PixelMetric metric) const {
    if (stored >= 0) return stored;
    QObject *owner = parent();
    if (!owner) return kFallbackSpacing;
    int spacing = kFallbackSpacing;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        // A style may answer -1 for a spacing it has no single value for; the last line turns that
        // into the fallback.
        spacing = widget->style()->pixelMetric(metric, nullptr, widget);
    } else if (auto *layout = qobject_cast<QLayout *>(owner)) {
        spacing = layout->spacing();
    }
    return spacing < 0 ? kFallbackSpacing : spacing;
}

bool FlowLayout::takesPart(const QLayoutItem *item) const {
    const QWidget *widget = item->widget();
    if (!widget) return true;
    const QWidget *owner = parentWidget();
    // Until the owner is on screen, children not yet shown count as hidden too, so only a
    // deliberate hide may leave an item out; otherwise an early measure would find no rows.
    if (owner && owner->isVisible()) return widget->isVisibleTo(owner);
    return !explicitlyHidden(widget);
}

int FlowLayout::doLayout(const QRect &rect, bool measureOnly) const {
    struct Placed {
        QLayoutItem *item;
        int width;
        int height;
    };
    struct Row {
        QList<Placed> items;
        int height = 0;
    };

    const QMargins margins = contentsMargins();
    const int left = rect.x() + margins.left();
    // The floor keeps item widths usable when the rectangle is still empty, even if they then
    // overrun it.
    const int available = std::max(rect.width() - margins.left() - margins.right(), kNarrowestContent);
    const int hSpace = horizontalSpacing();
    const int vSpace = verticalSpacing();

    QList<Row> rows;
    Row current;
    int runningWidth = 0;
    for (QLayoutItem *item : m_items) {
        if (!takesPart(item)) continue;
        const QSize size = largerOfHintAndMinimum(item);
        const int w = std::min(size.width(), available);
        // Asked at the narrowed width, since wrapping text grows taller when squeezed.
        const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : size.height();
        // The running width already includes the gap after the last item. With 200 available and
        // gaps of 8, items of 90 and 90 fit (98 + 90 = 188), but a third of 60 wraps (196 + 60 =
        // 256). A row's first item is always accepted, so no row is empty.
        if (!current.items.isEmpty() && runningWidth + w > available) {
            rows.append(current);
            current = Row();
            runningWidth = 0;
        }
        current.items.append({item, w, h});
        runningWidth += w + hSpace;
        current.height = std::max(current.height, h);
    }
    if (!current.items.isEmpty()) rows.append(current);

    int y = rect.y() + margins.top();
    int total = margins.top() + margins.bottom();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Row &row = rows.at(r);
        if (!measureOnly) {
            int x = left;
            for (const Placed &placed : row.items) {
                const int slack = row.height - placed.height;
                const int offset = slack >= 2 ? slack / 2 : 0;
                placed.item->setGeometry(QRect(x, y + offset, placed.width, placed.height));
                x += placed.width + hSpace;
            }
        }
        y += row.height + vSpace;
        // Gaps count only between rows: heights 24 and 30 with a gap of 8 give 62, plus margins.
        total += row.height + (r > 0 ? vSpace : 0);
    }
    return total;
}

} // namespace quellora
