#pragma once

// The head of a landscape register page (the store report, the cashbook): the white sheet, the
// dark band with its coloured strip, the title and the line under it on the left, the headline
// figures on the right, and the navy row of column titles. Drawn in landscape page units.

#include <QLatin1StringView>
#include <QRectF>
#include <QString>

#include <span>

class QPainter;

namespace quellora {

struct RegisterColumn {
    QLatin1StringView title;
    qreal x = 0;
    qreal width = 0;
    int flags = 0;
};

struct RegisterHeading {
    QString title;
    QString subtitle;
    QString headline;
    // The strip under the band, the document's own colour.
    QLatin1StringView strip;
    // The column titles' row starts at 122 units and is this tall.
    qreal columnRowHeight = 32;
};

void paintRegisterHeading(QPainter &painter, const RegisterHeading &heading,
                          std::span<const RegisterColumn> columns);

// Where a cell's text goes: the column less 6 units each side, over the row.
inline QRectF registerCell(const RegisterColumn &column, qreal y, qreal height) {
    return QRectF(column.x + 6, y, column.width - 12, height);
}

} // namespace quellora
