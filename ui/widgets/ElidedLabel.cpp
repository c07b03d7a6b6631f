#include "ui/widgets/ElidedLabel.h"

#include <QPainter>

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

} // namespace quellora
