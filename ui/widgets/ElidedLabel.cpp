/*
 * Draws label text that has less room than it wants: one label cuts a single line with an
 * ellipsis, the other wraps and shrinks its font. Both change only what is painted, so text()
 * stays whole. The fitting label measures and paints with the same wrapping, and asks its layout
 * for the height at its smallest size only.
 */
#include "ui/widgets/ElidedLabel.h"

#include <QPainter>

#include <algorithm>

namespace {

// Shared by measuring and painting: if they wrapped differently, text found to fit could be cut
// off.
constexpr int kWrapFlags = Qt::TextWordWrap;

// The rectangle is made so tall that only the width limits the text; a width of zero or less is
// measured as 1.
QRect wrappedBounds(const QFont &font, const QString &text, int width) {
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 1 << 20),
                                           kWrapFlags | Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

namespace quellora {

void ElidedLabel::paintEvent(QPaintEvent *event) {
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

FittedWrapLabel::FittedWrapLabel(const QString &text, int smallestPixels, QWidget *parent)
    : QLabel(text, parent), m_smallestPixels(smallestPixels) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QFont FittedWrapLabel::sizedFont(int pixels) const {
    QFont sized = font();
    sized.setPixelSize(pixels);
    return sized;
}

bool FittedWrapLabel::fitsIn(const QFont &font, const QString &text, const QSize &area) {
    const QRect bounds = wrappedBounds(font, text, area.width());
    // A word longer than the line runs past the width: it too must shrink.
    return bounds.width() <= area.width() && bounds.height() <= area.height();
}

QFont FittedWrapLabel::shownFont() const {
    const QSize area = contentsRect().size();
    // Every repaint (a hover over a card) asks again: the size is looked for only when the
    // room, the text or the font changed since.
    if (m_fitted.area == area && m_fitted.text == text() && m_fitted.base == font()) return m_fitted.shown;
    // A font set in points reports a pixel size of -1, so the real size comes from QFontInfo.
    const int styled = QFontInfo(font()).pixelSize();
    int pixels = styled;
    // Styled at 20 with a smallest size of 12, it tries 20 down to 13 and then takes 12 untested.
    // A styled size already below the smallest is kept.
    while (pixels > m_smallestPixels && !fitsIn(sizedFont(pixels), text(), area))
        --pixels;
    m_fitted = {area, text(), font(), sizedFont(std::min(pixels, styled))};
    return m_fitted.shown;
}

int FittedWrapLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int styled = QFontInfo(font()).pixelSize();
    const QRect bounds = wrappedBounds(sizedFont(std::min(styled, m_smallestPixels)), text(),
                                       width - margins.left() - margins.right());
    return bounds.height() + margins.top() + margins.bottom();
}

QSize FittedWrapLabel::minimumSizeHint() const {
    const QSize least = QLabel::minimumSizeHint();
    // Uses the present width once that exceeds the minimum, since a wider label needs fewer lines.
    return {least.width(), heightForWidth(std::max(least.width(), width()))};
}

void FittedWrapLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Set on the painter only: setting it on the label would change font(), from which the fitting
    // starts.
    painter.setFont(shownFont());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), kWrapFlags | int(alignment()), text());
}

} // namespace quellora
