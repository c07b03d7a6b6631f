#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace quellora {

// A QR Code model 2 symbol under construction: byte mode, error-correction level M, versions 1
// to 12, which carry up to 287 bytes, enough for every verification payload the documents print.
struct QrMatrix {
    explicit QrMatrix(int version);

    int version = 1;
    int size = 21;
    // One byte per module, row by row: 0 light, 1 dark.
    std::vector<unsigned char> modules;
    // Set where a function pattern, the dark module or a reserved format or version area lies;
    // data placement and masking pass these modules over.
    std::vector<unsigned char> function;

    bool dark(int row, int column) const { return modules[size_t(row * size + column)] != 0; }
    void setFunctionModule(int row, int column, bool isDark);
    void drawFormatBits(int mask);
};

// The symbol of a text as rows of modules, top to bottom, true for dark; the quiet zone is not
// included. The text's UTF-8 bytes are encoded, cut to 287 bytes; an empty text encodes
// "QUELLORA". Never empty.
QList<QList<bool>> encodeQrCode(const QString &text);

// Paints the symbol in vector form, centred in the rectangle with a quiet zone of at least one
// module. The painter's state is kept.
void paintQrCode(QPainter *painter, const QRectF &rectangle, const QString &text, int quietZone);

// The symbol painted on a white size × size image.
QImage renderQrImage(const QString &text, int size, int quietZone);

} // namespace quellora
