#pragma once

// What every painted document shares: the page space it paints in, its colours and fonts, the
// fitted text, the seal, the QR panel, the school's mark and the verification payload. Painters
// are free functions of a painter, a target rectangle and their payload; nothing here keeps
// state between calls except the school profile cache behind drawBrandingHeader.

#include <QColor>
#include <QFont>
#include <QLatin1StringView>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class QPaintDevice;

namespace quellora {

enum class PageOrientation { Portrait, Landscape };

// An A4 sheet in page units: 1000 across and 1414 down in portrait, the other way round in
// landscape. On A4 portrait one unit is 0.21 mm.
QSizeF pageUnits(PageOrientation orientation);

// Paints in page units for as long as it lives: saves the painter, turns on the three render
// hints, moves the origin to the target's corner and scales each axis on its own, so the page
// always fills the target exactly; the painter is restored when it goes.
class PageSpace {
public:
    PageSpace(QPainter *painter, const QRectF &target, PageOrientation orientation);
    ~PageSpace();
    PageSpace(const PageSpace &) = delete;
    PageSpace &operator=(const PageSpace &) = delete;

private:
    QPainter *m_painter;
};

// The colours that recur across documents, as the texts they are written in. Not named plain
// "palette": inside a widget that paints a document, QWidget::palette() would be found first.
namespace documentPalette {
inline constexpr QLatin1StringView navy{"#1e3a8a"};
inline constexpr QLatin1StringView amber{"#d97706"};
inline constexpr QLatin1StringView ink{"#0f172a"};
inline constexpr QLatin1StringView slate{"#334155"};
inline constexpr QLatin1StringView contact{"#475569"};
inline constexpr QLatin1StringView label{"#64748b"};
inline constexpr QLatin1StringView signatureRule{"#94a3b8"};
inline constexpr QLatin1StringView border{"#cbd5e1"};
inline constexpr QLatin1StringView track{"#e2e8f0"};
inline constexpr QLatin1StringView panel{"#f8fafc"};
inline constexpr QLatin1StringView band{"#eff6ff"};
inline constexpr QLatin1StringView paper{"#ffffff"};
} // namespace documentPalette

// A colour written as "#" and six hexadecimal digits.
inline QColor documentColour(QLatin1StringView text) {
    return QColor::fromString(text);
}

// The three ways the documents set a line of text in its box.
namespace documentAlign {
inline constexpr int left = Qt::AlignLeft | Qt::AlignVCenter;
inline constexpr int centred = Qt::AlignHCenter | Qt::AlignVCenter;
inline constexpr int right = Qt::AlignRight | Qt::AlignVCenter;
} // namespace documentAlign

// The next shapes filled with colour and no outline.
void fillShapes(QPainter &painter, QLatin1StringView colour);
// The next shapes outlined with a pen of colour and width, filled with brush.
void outlineShapes(QPainter &painter, QLatin1StringView colour, qreal width, QLatin1StringView brush);
// A text drawn at one size in documentFont, for labels whose box always holds them.
void drawPlainText(QPainter &painter, const QRectF &box, int flags, const QString &text, int pixelSize,
                   bool bold);

QFont documentFont(int pixelSize, bool bold, bool italic);
QFont serifDocumentFont(int pixelSize, bool bold, bool italic);

enum class DocumentFamily { Sans, Serif };

// The size and flags the fit rule settles on for a text in a box; drawn is false when the text
// is empty or the box too small to take anything.
struct FittedText {
    bool drawn = false;
    int pixelSize = 0;
    int flags = 0;
};

// Measured on device (the painter's; nullptr measures for the screen).
FittedText fitText(const QPaintDevice *device, DocumentFamily family, const QRectF &rectangle, int flags,
                   const QString &text, int largestPixelSize, int smallestPixelSize, bool bold, bool italic);

// Draws the text at the largest size from largestPixelSize down to smallestPixelSize at which it
// fits the box; a single line too long even at the smallest wraps instead of running past the
// box. The chosen font stays set on the painter; the pen and brush are the caller's.
void drawFittedText(QPainter *painter, const QRectF &rectangle, int flags, const QString &text,
                    int largestPixelSize, int smallestPixelSize, bool bold, bool italic);
void drawFittedSerifText(QPainter *painter, const QRectF &rectangle, int flags, const QString &text,
                         int largestPixelSize, int smallestPixelSize, bool bold, bool italic);

// The angles, in degrees clockwise from straight up, at which a seal sets the centres of count
// characters: along the top (the school's name, read left to right over the top) or along the
// bottom (the date, read left to right and upright).
QList<qreal> sealCharacterAngles(int count, bool top);
// The pixel size of a seal's centre text for a seal of the given radius.
int sealCentreFontPixelSize(qreal radius, const QString &centreText);

// A round rubber stamp centred in the rectangle: arc text over the top, today's date along the
// bottom, the centre text across the middle. The painter's state is kept.
void drawSealStamp(QPainter *painter, const QRectF &rectangle, const QString &arcText,
                   const QString &centreText, const QColor &colour);

// The payload's QR code on a white rounded panel with a thin grey border.
void drawQrPanel(QPainter *painter, const QRectF &rectangle, const QString &payload);

// The school's mark in the rectangle: the logo when the "school_logo_path" setting names a
// readable image, else a crest drawn in the school's colours.
void drawBrandingHeader(QPainter *painter, const QRectF &rectangle);

// The dark letterhead card the finance documents share: a white page, the card outlined in ink
// from (44, 44) across 912 units, the ink band over its top with a coloured strip under it, the
// school's mark, its name in upper case and the contact line, all in portrait page units.
struct LetterheadCard {
    qreal cardHeight = 0;
    qreal cardPenWidth = 0;
    QLatin1StringView stripColour = documentPalette::amber;
    // The width of the name and contact boxes, which end before the badge on the right.
    qreal textWidth = 0;
    int nameLargest = 24;
    int nameSmallest = 13;
    bool contactBold = false;
};
void drawLetterheadCard(QPainter &painter, const LetterheadCard &card, const QString &schoolName,
                        const QString &contactLine);

// "QUELLORA|<kind>|field|field...": fields are not escaped, so the scanner splits on the first
// bars it knows of and a "|" inside the last field survives.
QString verificationPayload(QLatin1StringView kind, const QStringList &fields);
// The first 16 hexadecimal digits of the payload's SHA-256, upper case.
QString verificationReference(const QString &payload);

} // namespace quellora
