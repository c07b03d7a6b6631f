/*
 * Turns text into Code 128 symbol values and paints them as bars that fill a given rectangle. The
 * painter calls the encoder, adds up the widths of the resulting patterns to find the size of one
 * module, and then walks the same patterns again to draw. The values are indexes into the pattern
 * table, so they must stay between 0 and 106.
 */
#include "documents/codes/Code128.h"

#include <QColor>
#include <QPainter>

#include <array>

namespace quellora {

namespace {

// Widths in modules of the alternating bars and spaces of each symbol value, bar first.
constexpr std::array<const char *, 107> kPatterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int kStartB = 104;
constexpr int kStop = 106;
// Blank modules on each side of the symbol, which scanners need to find its start and end.
constexpr int kQuietModules = 10;

} // namespace

QList<int> encodeCode128B(const QString &text) {
    QByteArray data;
    // Set B covers the printable ASCII characters, so control characters and accented letters are
    // dropped without notice.
    for (const char byte : text.toLatin1())
        if (byte >= 32 && byte <= 126) data += byte;
    // Text with nothing left to encode gets this fixed word, so there is a symbol to draw even for
    // empty input.
    if (data.isEmpty()) data = QByteArrayLiteral("QUELLORA");

    QList<int> values;
    values.reserve(data.size() + 3);
    values << kStartB;
    int checksum = kStartB;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const int value = data.at(i) - 32;
        values << value;
        // Each value is weighted by its position, counted from 1. "AB" has the values 33 and 34,
        // so the sum is 104 + 33 + 68 = 205, and 205 % 103 gives the check value 102.
        checksum += int(i + 1) * value;
    }
    values << checksum % 103 << kStop;
    return values;
}

void paintCode128(QPainter *painter, const QRectF &rectangle, const QString &text) {
    if (!painter) return;
    const QList<int> values = encodeCode128B(text);
    // Both margins count towards the width. "AB" makes four symbols of 11 modules and a stop of
    // 13, which with the 20 blank ones is 77, so a rectangle 154 wide gets modules of 2.
    int modules = 2 * kQuietModules;
    for (int value : values)
        for (const char *digit = kPatterns[size_t(value)]; *digit; ++digit)
            modules += *digit - '0';
    const qreal m = rectangle.width() / modules;

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QStringLiteral("#ffffff")));
    painter->drawRect(rectangle);
    painter->setBrush(QColor(QStringLiteral("#0f172a")));
    qreal x = rectangle.left() + kQuietModules * m;
    for (int value : values) {
        // Each pattern starts with a bar, so the flag is reset for each symbol.
        bool bar = true;
        for (const char *digit = kPatterns[size_t(value)]; *digit; ++digit, bar = !bar) {
            const qreal width = (*digit - '0') * m;
            // Bars overlap their neighbours a little, so no hairline of paper splits a wide bar.
            if (bar) painter->drawRect(QRectF(x, rectangle.top(), width + 0.01, rectangle.height()));
            x += width;
        }
    }
    painter->restore();
}

} // namespace quellora
