/*
 * Turns a text into a QR symbol and paints it as vector rectangles or into an image. encodeQrCode
 * picks the smallest version that fits, packs the bytes into codewords, adds a Reed-Solomon
 * remainder per block and interleaves the blocks. The bits then go into a QrMatrix whose
 * constructor has already drawn and flagged the fixed patterns. Those flags must be complete
 * before data is placed, because placement and masking both steer by them. Eight masks are scored
 * and the cheapest is applied last. The Galois and mask tables are shared by all calls, built on
 * first use and only read afterwards.
 */
#include "documents/codes/QrCode.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace quellora {

namespace {

// Bounds the version search and sizes kLevelM and MaskTables. Raising it needs a new row in
// kLevelM and a new payload limit.
constexpr int kMaxVersion = 12;
// Version 12 holds 290 data codewords, or 2320 bits. Mode and length take 4 + 16 of them, so 287
// bytes need 2316 bits and fit, while 288 would need 2324.
constexpr int kMaxPayloadBytes = 287;

// Level M of each version: error-correction codewords per block and the number of blocks.
struct VersionRow {
    int eccPerBlock;
    int blocks;
};
// Indexed directly by version number, so entry 0 is only a filler.
constexpr std::array<VersionRow, kMaxVersion + 1> kLevelM = {{{0, 0},
                                                              {10, 1},
                                                              {16, 1},
                                                              {26, 1},
                                                              {18, 2},
                                                              {24, 2},
                                                              {16, 4},
                                                              {18, 4},
                                                              {22, 4},
                                                              {22, 5},
                                                              {26, 5},
                                                              {30, 5},
                                                              {22, 8}}};

// The modules left for data and error correction once every function pattern is placed.
int rawDataModules(int version) {
    // The symbol's area less the finders, separators, timing lines, format areas and dark module.
    // Version 1: 441 - 192 - 10 - 31 = 208.
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int alignments = version / 7 + 2;
        // Takes off 25 modules per alignment pattern but gives back those shared with the timing
        // lines. Version 7 has six patterns, 150 modules, of which 10 are shared, so 140 go.
        modules -= (25 * alignments - 10) * alignments - 55;
        // From version 7 on, two version areas of 18 modules each are reserved as well.
        if (version >= 7) modules -= 36;
    }
    return modules;
}

// The division drops modules that do not fill a whole codeword. Version 2 has 359 modules, so 44
// codewords, and 44 - 16 leaves 28 for data.
int dataCodewords(int version) {
    return rawDataModules(version) / 8 -
           kLevelM[size_t(version)].eccPerBlock * kLevelM[size_t(version)].blocks;
}

// Width in bits of the byte-mode length field. It grows at version 10, so the version search must
// ask again for each candidate.
int countBits(int version) {
    return version <= 9 ? 8 : 16;
}

// Centre coordinates used for both rows and columns. The first is fixed at 6, and the others are
// filled from the far edge backwards at an even spacing, so any uneven gap falls next to the
// first. Version 7: spacing 35 / 4 * 2 = 16, giving 6, 22, 38.
std::vector<int> alignmentPositions(int version) {
    if (version == 1) return {};
    const int count = version / 7 + 2;
    const int spacing = (4 * version + 2 * count + 1) / (2 * count - 2) * 2;
    std::vector<int> positions(static_cast<size_t>(count), 0);
    positions[0] = 6;
    for (int i = count - 1, position = 4 * version + 17 - 7; i >= 1; --i, position -= spacing)
        positions[size_t(i)] = position;
    return positions;
}

// GF(256) with the primitive polynomial 0x11D, multiplied through its log and antilog tables.
struct GaloisTables {
    // Twice the cycle of 255, so the sum of two logs, at most 508, indexes it without a modulo.
    std::array<unsigned char, 512> exp{};
    std::array<int, 256> log{};
    GaloisTables() {
        int x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[size_t(i)] = static_cast<unsigned char>(x);
            log[size_t(x)] = i;
            x <<= 1;
            // Brings x back below 256, which keeps it a valid index into log.
            if (x & 0x100) x ^= 0x11D;
        }
        for (int i = 255; i < 512; ++i)
            exp[size_t(i)] = exp[size_t(i - 255)];
    }
};

unsigned char gfMultiply(unsigned char a, unsigned char b) {
    static const GaloisTables tables;
    // Zero has no logarithm; its entry in log is just the initial 0, which would read as the log
    // of 1.
    if (a == 0 || b == 0) return 0;
    return tables.exp[size_t(tables.log[a] + tables.log[b])];
}

// The generator polynomial of degree n, leading coefficient left out, highest power first.
std::vector<unsigned char> rsDivisor(int degree) {
    std::vector<unsigned char> result(size_t(degree), 0);
    result.back() = 1;
    unsigned char root = 1;
    for (int i = 0; i < degree; ++i) {
        for (size_t j = 0; j < result.size(); ++j) {
            result[j] = gfMultiply(result[j], root);
            if (j + 1 < result.size()) result[j] ^= result[j + 1];
        }
        root = gfMultiply(root, 0x02);
    }
    return result;
}

// Polynomial long division run as a shift register: each data byte is combined with the outgoing
// front byte, and that factor times the divisor is added to the shifted rest. The result is as
// long as the divisor and forms the block's error-correction codewords.
std::vector<unsigned char> rsRemainder(const std::vector<unsigned char> &data,
                                       const std::vector<unsigned char> &divisor) {
    std::vector<unsigned char> result(divisor.size(), 0);
    for (unsigned char b : data) {
        const unsigned char factor = b ^ result.front();
        result.erase(result.begin());
        result.push_back(0);
        for (size_t i = 0; i < result.size(); ++i)
            result[i] ^= gfMultiply(divisor[i], factor);
    }
    return result;
}

// The eight standard mask conditions, with i as the row and j as the column; mask 7 is the default
// branch.
bool maskSelects(int mask, int i, int j) {
    switch (mask) {
    case 0:
        return (i + j) % 2 == 0;
    case 1:
        return i % 2 == 0;
    case 2:
        return j % 3 == 0;
    case 3:
        return (i + j) % 3 == 0;
    case 4:
        return (i / 2 + j / 3) % 2 == 0;
    case 5:
        return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
        return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
        return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

// Runs of five or more, 2 × 2 blocks and the dark balance. The finder-like pattern rule is not
// scored: a reader takes the mask from the format bits, so any mask gives a valid symbol.
long penaltyScore(const QrMatrix &m) {
    const int n = m.size;
    const unsigned char *grid = m.modules.data();
    long score = 0;
    // Without branches: on a code's modules, light and dark come as often as each other, and a
    // branch on each would be mispredicted half the time. Eight masks are scored for every code.
    const auto runs = [&](int stride, int step) {
        for (int a = 0; a < n; ++a) {
            const unsigned char *line = grid + a * stride;
            int run = 1;
            for (int b = 1; b < n; ++b) {
                const int same = line[b * step] == line[(b - 1) * step];
                // Scores a run when the colour changes: five equal modules cost 3, six cost 4. The
                // last run of a line meets no change, so it is added after the loop.
                score += (1 - same) * (run >= 5) * (run - 2);
                run = same * run + 1;
            }
            score += (run >= 5) * (run - 2);
        }
    };
    runs(n, 1); // rows
    runs(1, n); // columns
    long darkCount = 0;
    long blocks = 0;
    for (int r = 0; r < n; ++r) {
        const unsigned char *row = grid + r * n;
        for (int c = 0; c < n; ++c)
            darkCount += row[c];
        if (r + 1 == n) break;
        const unsigned char *below = row + n;
        // Blocks may overlap, so a 2 × 3 area of one colour counts twice.
        for (int c = 0; c + 1 < n; ++c)
            blocks += ((row[c] ^ row[c + 1]) | (row[c] ^ below[c]) | (row[c] ^ below[c + 1])) == 0;
    }
    score += 3 * blocks;
    const long total = long(n) * n;
    // Counts the full steps of 5% by which the dark share strays from half. With 243 dark of 441,
    // the distance is 450, which rounds up to 2 steps, and less one gives 1, so 10 points.
    const long k = (std::labs(darkCount * 20 - total * 10) + total - 1) / total - 1;
    if (k > 0) score += 10 * k;
    return score;
}

// For each version and mask, which modules the mask inverts: its pattern where no function
// module lies. Worked out once per process; encoding a code then costs one pass per mask.
struct MaskTables {
    std::array<std::array<std::vector<unsigned char>, 8>, kMaxVersion + 1> inverted;
};

} // namespace

// Draws the fixed patterns in an order where later ones overwrite earlier ones: the timing lines
// run the full width first, and the finders then replace their ends. All modules not flagged here
// are left light for data.
QrMatrix::QrMatrix(int v) : version(v), size(4 * v + 17) {
    modules.assign(size_t(size * size), 0);
    function.assign(size_t(size * size), 0);

    for (int i = 0; i < size; ++i) {
        setFunctionModule(6, i, i % 2 == 0);
        setFunctionModule(i, 6, i % 2 == 0);
    }
    // Finder patterns with their separators: 9 × 9 around each centre, clipped at the edges.
    for (const auto &[centreRow, centreColumn] :
         {std::pair{3, 3}, std::pair{3, size - 4}, std::pair{size - 4, 3}}) {
        for (int dr = -4; dr <= 4; ++dr)
            for (int dc = -4; dc <= 4; ++dc) {
                const int r = centreRow + dr;
                const int c = centreColumn + dc;
                if (r < 0 || r >= size || c < 0 || c >= size) continue;
                const int distance = std::max(std::abs(dr), std::abs(dc));
                // Rings 2 and 4 are light: the gap inside the finder and the separator around it.
                setFunctionModule(r, c, distance != 2 && distance != 4);
            }
    }
    const std::vector<int> positions = alignmentPositions(version);
    const int last = int(positions.size()) - 1;
    for (int a = 0; a <= last; ++a)
        for (int b = 0; b <= last; ++b) {
            // These three corners already hold finder patterns. Version 1 has no positions at all,
            // so the loops do not run.
            if ((a == 0 && b == 0) || (a == 0 && b == last) || (a == last && b == 0)) continue;
            for (int dr = -2; dr <= 2; ++dr)
                for (int dc = -2; dc <= 2; ++dc)
                    setFunctionModule(positions[size_t(a)] + dr, positions[size_t(b)] + dc,
                                      std::max(std::abs(dr), std::abs(dc)) != 1);
        }
    // Reserves the format areas (and sets the dark module); the bits are written per mask.
    drawFormatBits(0);
    if (version >= 7) {
        int remainder = version;
        // Appends the 12 check bits of the version number by polynomial division. Version 7 leaves
        // remainder 0xC94, so the 18 bits are 0x7C94.
        for (int i = 0; i < 12; ++i)
            remainder = (remainder << 1) ^ ((remainder >> 11) * 0x1F25);
        const long bits = long(version) << 12 | remainder;
        for (int i = 0; i < 18; ++i) {
            const bool bit = ((bits >> i) & 1) != 0;
            // The same bits go in twice, mirrored across the diagonal: beside the top-right finder
            // and above the bottom-left one.
            const int a = size - 11 + i % 3;
            const int b = i / 3;
            setFunctionModule(b, a, bit);
            setFunctionModule(a, b, bit);
        }
    }
}

void QrMatrix::setFunctionModule(int row, int column, bool isDark) {
    modules[size_t(row * size + column)] = isDark ? 1 : 0;
    function[size_t(row * size + column)] = 1;
}

// Writes both copies of the 15 format bits, and may be called repeatedly because it overwrites the
// same modules each time. Five data bits get ten check bits, then a fixed XOR pattern; mask 0 has
// data and remainder 0, so its bits are 0x5412.
void QrMatrix::drawFormatBits(int mask) {
    const int data = (0 << 3) | mask; // level M is 00
    int remainder = data;
    for (int i = 0; i < 10; ++i)
        remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    const int bits = ((data << 10) | remainder) ^ 0x5412;
    const auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };
    for (int i = 0; i <= 5; ++i)
        setFunctionModule(i, 8, bit(i));
    // Bits 6 to 8 turn the corner at the top-left finder, stepping over row 6 and column 6, which
    // belong to the timing lines.
    setFunctionModule(7, 8, bit(6));
    setFunctionModule(8, 8, bit(7));
    setFunctionModule(8, 7, bit(8));
    for (int i = 9; i < 15; ++i)
        setFunctionModule(8, 14 - i, bit(i));
    for (int i = 0; i < 8; ++i)
        setFunctionModule(8, size - 1 - i, bit(i));
    for (int i = 8; i < 15; ++i)
        setFunctionModule(size - 15 + i, 8, bit(i));
    setFunctionModule(size - 8, 8, true);
}

QList<QList<bool>> encodeQrCode(const QString &text) {
    QByteArray payload = text.toUtf8();
    if (payload.isEmpty()) payload = QByteArrayLiteral("QUELLORA");
    if (payload.size() > kMaxPayloadBytes) payload.truncate(kMaxPayloadBytes);
    const int length = int(payload.size());

    int version = 1;
    // Nothing checks the fit once version 12 is reached; the cut to 287 bytes guarantees it. In
    // version 1, 14 bytes need 124 of 128 bits, and 15 bytes move on to version 2.
    while (version < kMaxVersion && dataCodewords(version) * 8 < 4 + countBits(version) + 8 * length)
        ++version;
    const int capacityBits = dataCodewords(version) * 8;

    std::vector<unsigned char> data(size_t(capacityBits / 8), 0);
    int bitCount = 0;
    // Writes the highest bit first and only ever sets bits, so it relies on the buffer starting at
    // zero and on the chosen version having room.
    const auto append = [&](int value, int count) {
        for (int i = count - 1; i >= 0; --i, ++bitCount)
            if ((value >> i) & 1)
                data[size_t(bitCount >> 3)] |= static_cast<unsigned char>(1 << (7 - (bitCount & 7)));
    };
    append(0x4, 4);
    append(length, countBits(version));
    for (char byte : payload)
        append(static_cast<unsigned char>(byte), 8);
    // The terminator, then zeros to the byte boundary, then the alternating pad codewords.
    bitCount += std::min(4, capacityBits - bitCount);
    bitCount = (bitCount + 7) / 8 * 8;
    unsigned char pad = 0xEC;
    while (bitCount < capacityBits) {
        append(pad, 8);
        pad ^= 0xEC ^ 0x11;
    }

    // Blocks: the short ones first, the rest one codeword longer; each with its own remainder.
    const VersionRow row = kLevelM[size_t(version)];
    const int shortLength = int(data.size()) / row.blocks;
    // Version 8 has 154 data codewords in 4 blocks: two of 38, then two of 39.
    const int longBlocks = int(data.size()) % row.blocks;
    const std::vector<unsigned char> divisor = rsDivisor(row.eccPerBlock);
    std::vector<std::vector<unsigned char>> dataBlocks, eccBlocks;
    for (int b = 0, offset = 0; b < row.blocks; ++b) {
        const int blockLength = shortLength + (b >= row.blocks - longBlocks ? 1 : 0);
        dataBlocks.emplace_back(data.begin() + offset, data.begin() + offset + blockLength);
        eccBlocks.push_back(rsRemainder(dataBlocks.back(), divisor));
        offset += blockLength;
    }
    std::vector<unsigned char> codewords;
    // Interleaves by taking one codeword from each block in turn. The extra pass at shortLength
    // picks up the last codeword of the long blocks.
    for (int i = 0; i <= shortLength; ++i)
        for (const auto &block : dataBlocks)
            if (i < int(block.size())) codewords.push_back(block[size_t(i)]);
    for (int i = 0; i < row.eccPerBlock; ++i)
        for (const auto &block : eccBlocks)
            codewords.push_back(block[size_t(i)]);

    QrMatrix base(version);
    const int size = base.size;
    size_t next = 0;
    const size_t totalBits = codewords.size() * 8;
    // Fills pairs of columns from right to left, alternately upwards and downwards, the right
    // module of each pair first. The vertical timing line at column 6 is stepped over, which
    // shifts the remaining pairs by one.
    for (int right = size - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;
        const bool upward = ((right + 1) & 2) == 0;
        for (int step = 0; step < size; ++step) {
            const int r = upward ? size - 1 - step : step;
            for (int j = 0; j < 2; ++j) {
                const int c = right - j;
                // Modules left over after the last codeword stay light until masking; version 2
                // has seven of them.
                if (base.function[size_t(r * size + c)] || next >= totalBits) continue;
                base.modules[size_t(r * size + c)] = (codewords[next >> 3] >> (7 - (next & 7))) & 1;
                ++next;
            }
        }
    }

    // Initialised once even when several threads encode at the same time. Function modules get 0
    // here, so masking cannot disturb them.
    static const MaskTables masks = [] {
        MaskTables tables;
        for (int v = 1; v <= kMaxVersion; ++v) {
            const QrMatrix empty(v);
            for (int mask = 0; mask < 8; ++mask) {
                std::vector<unsigned char> &inverted = tables.inverted[size_t(v)][size_t(mask)];
                inverted.assign(size_t(empty.size * empty.size), 0);
                for (int r = 0; r < empty.size; ++r)
                    for (int c = 0; c < empty.size; ++c)
                        inverted[size_t(r * empty.size + c)] =
                            !empty.function[size_t(r * empty.size + c)] && maskSelects(mask, r, c);
            }
        }
        return tables;
    }();
    // Each mask is tried on one scratch copy; only the winner's number is kept.
    const auto applyMask = [&](QrMatrix &matrix, int mask) {
        const std::vector<unsigned char> &inverted = masks.inverted[size_t(version)][size_t(mask)];
        for (size_t i = 0; i < inverted.size(); ++i)
            matrix.modules[i] ^= inverted[i];
        // Must precede scoring, since the format bits differ per mask and count towards the
        // penalty.
        matrix.drawFormatBits(mask);
    };
    int bestMask = 0;
    long bestScore = -1;
    QrMatrix scratch = base;
    for (int mask = 0; mask < 8; ++mask) {
        // Masking is an XOR in place, so each try has to start again from the unmasked modules.
        scratch.modules = base.modules;
        applyMask(scratch, mask);
        const long score = penaltyScore(scratch);
        // A strict comparison, so on a tie the lowest mask number wins.
        if (bestScore < 0 || score < bestScore) {
            bestScore = score;
            bestMask = mask;
        }
    }
    QrMatrix &best = base;
    applyMask(best, bestMask);

    QList<QList<bool>> rows(size);
    for (int r = 0; r < size; ++r) {
        QList<bool> &line = rows[r];
        line.resize(size);
        bool *cells = line.data();
        for (int c = 0; c < size; ++c)
            cells[c] = best.dark(r, c);
    }
    return rows;
}

void paintQrCode(QPainter *painter, const QRectF &rectangle, const QString &text, int quietZone) {
    if (!painter) return;
    const QList<QList<bool>> matrix = encodeQrCode(text);
    if (matrix.isEmpty()) return;
    // The smaller side sets the module size. A 21-module symbol with a zone of 4 is 29 across, so
    // a 290-unit square gives modules of 10.
    const int q = std::max(quietZone, 1);
    const int across = int(matrix.size()) + 2 * q;
    const qreal m = std::min(rectangle.width(), rectangle.height()) / across;
    const qreal left = rectangle.x() + (rectangle.width() - across * m) / 2;
    const qreal top = rectangle.y() + (rectangle.height() - across * m) / 2;

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QStringLiteral("#ffffff")));
    painter->drawRect(QRectF(left, top, across * m, across * m));
    painter->setBrush(QColor(QStringLiteral("#0f172a")));
    // Neighbouring modules overlap a little, so no hairline of paper shows between them. A run of
    // dark modules along a row is one rectangle, the union of its modules: a PDF page carries
    // every rectangle as text, and a batch carries a symbol on every page. One call for all.
    QList<QRectF> dark;
    dark.reserve(matrix.size() * matrix.size() / 4);
    for (int r = 0; r < matrix.size(); ++r) {
        const QList<bool> &row = matrix[r];
        for (int c = 0; c < row.size(); ++c) {
            if (!row[c]) continue;
            const int first = c;
            // Leaves c on the run's last dark module; the outer loop then steps past it.
            while (c + 1 < row.size() && row[c + 1])
                ++c;
            dark << QRectF(left + (q + first) * m, top + (q + r) * m, (c - first + 1) * m + 0.02, m + 0.02);
        }
    }
    painter->drawRects(dark.constData(), int(dark.size()));
    painter->restore();
}

QImage renderQrImage(const QString &text, int size, int quietZone) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintQrCode(&painter, QRectF(0, 0, size, size), text, quietZone);
    // Ends painting before the image is handed back, so no active painter still refers to it.
    painter.end();
    return image;
}

} // namespace quellora
