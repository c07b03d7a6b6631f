#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// The Code 128 symbol values of a text in code set B: Start B (104), one value per character
// from space to "~", the check value and Stop (106). Characters set B cannot carry are dropped
// (a character outside Latin-1 first becomes "?"); a text with none left encodes "QUELLORA".
QList<int> encodeCode128B(const QString &text);

// Paints the bars across the rectangle's full height, with quiet zones of ten modules on both
// sides; no human-readable line. The painter's state is kept.
void paintCode128(QPainter *painter, const QRectF &rectangle, const QString &text);

} // namespace quellora
