#pragma once

// The head of a landscape register page (the store report, the cashbook, the payroll register):
// the white sheet, the dark band with its coloured strip, the title and the line under it on the
// left, the headline figures on the right, and the navy row of column titles. Drawn in landscape
// page units.

#include "documents/kit/DocumentKit.h"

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

// A line of the band: its box, the sizes it is fitted between and its ink.
struct RegisterBandText {
    QRectF box;
    int largest = 0;
    int smallest = 0;
    QLatin1StringView ink = documentPalette::paper;
};

// Where the band and its texts stand. The default is the store report's and the cashbook's; the
// payroll register has a taller band of its own.
struct RegisterHeadingLayout {
    // The strip is the band's last 4 units.
    QRectF band{36, 30, 1342, 74};
    RegisterBandText title{{54, 36, 780, 30}, 18, 11};
    RegisterBandText subtitle{{54, 68, 780, 22}, 11, 8};
    RegisterBandText headline{{860, 40, 500, 52}, 12, 8};
    qreal columnRowTop = 122;
};

struct RegisterHeading {
    QString title;
    QString subtitle;
    QString headline;
    // The strip under the band, the document's own colour.
    QLatin1StringView strip;
    // The column titles' row starts at the layout's columnRowTop and is this tall.
    qreal columnRowHeight = 32;
    RegisterHeadingLayout layout{};
};

void paintRegisterHeading(QPainter &painter, const RegisterHeading &heading,
                          std::span<const RegisterColumn> columns);

// Where a cell's text goes: the column less 6 units each side, over the row.
inline QRectF registerCell(const RegisterColumn &column, qreal y, qreal height) {
    return QRectF(column.x + 6, y, column.width - 12, height);
}

} // namespace quellora
