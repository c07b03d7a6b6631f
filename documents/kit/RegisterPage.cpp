#include "documents/kit/RegisterPage.h"

#include "documents/kit/DocumentKit.h"

#include <QPainter>

namespace quellora {

void paintRegisterHeading(QPainter &p, const RegisterHeading &heading,
                          std::span<const RegisterColumn> columns) {
    constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
    const QColor white = documentColour(documentPalette::paper);
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    p.drawRect(QRectF(0, 0, 1414, 1000));
    p.setBrush(documentColour(documentPalette::ink));
    p.drawRect(QRectF(36, 30, 1342, 74));
    p.setBrush(documentColour(heading.strip));
    p.drawRect(QRectF(36, 100, 1342, 4));

    p.setPen(white);
    drawFittedText(&p, QRectF(54, 36, 780, 30), kLeft, heading.title, 18, 11, true, false);
    drawFittedText(&p, QRectF(54, 68, 780, 22), kLeft, heading.subtitle, 11, 8, false, false);
    drawFittedText(&p, QRectF(860, 40, 500, 52), Qt::AlignRight | Qt::AlignVCenter, heading.headline, 12, 8,
                   true, false);

    p.setPen(Qt::NoPen);
    p.setBrush(documentColour(documentPalette::navy));
    p.drawRect(QRectF(36, 122, 1342, heading.columnRowHeight));
    p.setPen(white);
    for (const RegisterColumn &column : columns)
        drawFittedText(&p, registerCell(column, 122, heading.columnRowHeight), column.flags, column.title, 10,
                       7, true, false);
}

} // namespace quellora
