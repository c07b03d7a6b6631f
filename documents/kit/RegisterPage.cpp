/*
 * Paints the top of a register page from back to front, ending with the column titles. Its units
 * are those of a 1414 by 1000 sheet, so the painter must already be scaled to them, and rows come
 * afterwards because the sheet covers earlier drawing.
 */
#include "documents/kit/RegisterPage.h"

#include <QPainter>

namespace quellora {

void paintRegisterHeading(QPainter &p, const RegisterHeading &heading,
                          std::span<const RegisterColumn> columns) {
    const RegisterHeadingLayout &layout = heading.layout;
    fillShapes(p, documentPalette::paper);
    p.drawRect(QRectF(0, 0, 1414, 1000));
    fillShapes(p, documentPalette::ink);
    p.drawRect(layout.band);
    fillShapes(p, heading.strip);
    // With the default band, 30 + 74 puts the bottom at 104, so the strip covers 100 to 104.
    p.drawRect(QRectF(layout.band.left(), layout.band.bottom() - 4, layout.band.width(), 4));

    const auto bandText = [&p](const RegisterBandText &line, int flags, const QString &text, bool bold) {
        p.setPen(documentColour(line.ink));
        drawFittedText(&p, line.box, flags, text, line.largest, line.smallest, bold, false);
    };
    bandText(layout.title, documentAlign::left, heading.title, true);
    bandText(layout.subtitle, documentAlign::left, heading.subtitle, false);
    bandText(layout.headline, documentAlign::right, heading.headline, true);

    fillShapes(p, documentPalette::navy);
    p.drawRect(QRectF(36, layout.columnRowTop, 1342, heading.columnRowHeight));
    // The band texts each set their own pen, so the titles need theirs set again.
    p.setPen(documentColour(documentPalette::paper));
    for (const RegisterColumn &column : columns)
        drawFittedText(&p, registerCell(column, layout.columnRowTop, heading.columnRowHeight), column.flags,
                       column.title, 10, 7, true, false);
}

} // namespace quellora
