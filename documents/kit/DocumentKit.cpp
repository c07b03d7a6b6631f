#include "documents/kit/DocumentKit.h"

#include "core/util/Clock.h"
#include "documents/codes/QrCode.h"
#include "documents/kit/SchoolProfile.h"

#include <QCryptographicHash>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace quellora {

QSizeF pageUnits(PageOrientation orientation) {
    return orientation == PageOrientation::Portrait ? QSizeF(1000, 1414) : QSizeF(1414, 1000);
}

PageSpace::PageSpace(QPainter *painter, const QRectF &target, PageOrientation orientation)
    : m_painter(painter) {
    m_painter->save();
    m_painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                              QPainter::SmoothPixmapTransform);
    const QSizeF units = pageUnits(orientation);
    m_painter->translate(target.topLeft());
    m_painter->scale(target.width() / units.width(), target.height() / units.height());
}

PageSpace::~PageSpace() {
    m_painter->restore();
}

namespace {

QFont familyFont(const QString &family, QFont::StyleHint hint, QFont::StyleStrategy strategy, int pixelSize,
                 bool bold, bool italic) {
    QFont font(family);
    font.setStyleHint(hint, strategy);
    font.setPixelSize(std::max(pixelSize, 1));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal);
    return font;
}

QFont fontOf(DocumentFamily family, int pixelSize, bool bold, bool italic) {
    return family == DocumentFamily::Serif ? serifDocumentFont(pixelSize, bold, italic)
                                           : documentFont(pixelSize, bold, italic);
}

QFontMetricsF metricsOn(const QFont &font, const QPaintDevice *device) {
    // QFontMetricsF takes a non-const device only to read its resolution.
    return device ? QFontMetricsF(font, const_cast<QPaintDevice *>(device)) : QFontMetricsF(font);
}

// What fitting a text settled on, for the same text, box, sizes and resolution. A batch paints
// the same headings, labels and bands on every page, and fitting one measures it at every size
// from the largest down.
struct FitKey {
    QString text;
    qreal width;
    qreal height;
    int flags;
    int largest;
    int smallest;
    int dpiX;
    int dpiY;
    DocumentFamily family;
    bool bold;
    bool italic;

    bool operator==(const FitKey &) const = default;
};

size_t qHash(const FitKey &key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.width, key.height, key.flags, key.largest, key.smallest, key.dpiX,
                      key.dpiY, int(key.family), key.bold, key.italic);
}

FittedText rememberedFit(const QPaintDevice *device, DocumentFamily family, const QRectF &rectangle,
                         int flags, const QString &text, int largest, int smallest, bool bold, bool italic) {
    // One table a thread, kept small: a learner's name is met once a batch.
    thread_local QHash<FitKey, FittedText> fits;
    const FitKey key{text,
                     rectangle.width(),
                     rectangle.height(),
                     flags,
                     largest,
                     smallest,
                     device ? device->logicalDpiX() : 0,
                     device ? device->logicalDpiY() : 0,
                     family,
                     bold,
                     italic};
    if (const auto found = fits.constFind(key); found != fits.constEnd()) return *found;
    const FittedText fitted =
        fitText(device, family, rectangle, flags, text, largest, smallest, bold, italic);
    if (fits.size() >= 4096) fits.clear();
    fits.insert(key, fitted);
    return fitted;
}

void drawFitted(QPainter *painter, DocumentFamily family, const QRectF &rectangle, int flags,
                const QString &text, int largest, int smallest, bool bold, bool italic) {
    if (!painter) return;
    const FittedText fitted =
        rememberedFit(painter->device(), family, rectangle, flags, text, largest, smallest, bold, italic);
    if (!fitted.drawn) return;
    painter->setFont(fontOf(family, fitted.pixelSize, bold, italic));
    painter->drawText(rectangle, fitted.flags, text);
}

// Characters drawn one by one around the seal, each in its own small square, turned about
// the centre so it stands on the circle.
void drawOnCircle(QPainter *painter, const QPointF &centre, const QString &text, const QList<qreal> &angles,
                  qreal radius, qreal cell) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        painter->save();
        painter->translate(centre);
        painter->rotate(angles.at(i));
        painter->drawText(QRectF(-cell / 2, radius - cell / 2, cell, cell),
                          Qt::AlignHCenter | Qt::AlignVCenter, QString(text.at(i)));
        painter->restore();
    }
}

// The smallest size a seal's centre word keeps on one line.
constexpr int kSealCentreReadableSize = 7;

int clampedSize(qreal value, int low, int high) {
    return std::clamp(int(value), low, high);
}

// The outline a pen traces along a path, each piece kept as its corners: the stroker marks where
// every cap starts and ends on the way, and follows a curved piece point by point.
QPainterPath strokeCorners(const QPainterPath &path, const QPen &pen) {
    const QPainterPath stroke = QPainterPathStroker(pen).createStroke(path);
    QPainterPath corners;
    corners.setFillRule(stroke.fillRule());
    QList<QPointF> points;
    const auto flush = [&] {
        // A closed figure comes back to its start; the closing side is drawn by closeSubpath.
        if (points.size() > 1 && points.first() == points.last()) points.removeLast();
        QList<QPointF> kept;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPointF &before = points.at((i + points.size() - 1) % points.size());
            const QPointF &here = points.at(i);
            const QPointF &after = points.at((i + 1) % points.size());
            const qreal cross = (here.x() - before.x()) * (after.y() - here.y()) -
                                (here.y() - before.y()) * (after.x() - here.x());
            // A corner turns the outline sharply; the points along a dash's curved sides turn it by
            // a hair each, and the chord between the dash's corners lies within a hundredth of a
            // unit of the arc.
            const qreal span = QLineF(before, here).length() * QLineF(here, after).length();
            if (points.size() <= 3 || std::abs(cross) > 0.5 * span) kept << here;
        }
        if (!kept.isEmpty()) {
            corners.moveTo(kept.first());
            for (qsizetype i = 1; i < kept.size(); ++i)
                corners.lineTo(kept.at(i));
            corners.closeSubpath();
        }
        points.clear();
    };
    for (int i = 0; i < stroke.elementCount(); ++i) {
        const QPainterPath::Element element = stroke.elementAt(i);
        if (element.isMoveTo()) flush();
        // A dashed circle's dashes are straight; a curve would be kept whole by the stroke itself.
        if (element.isCurveTo()) return stroke;
        points << QPointF(element);
    }
    flush();
    return corners;
}

// What a solid pen of this width covers drawing a circle of this radius.
QPainterPath penBand(const QPointF &centre, qreal radius, qreal width) {
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addEllipse(centre, radius + width / 2, radius + width / 2);
    band.addEllipse(centre, radius - width / 2, radius - width / 2);
    return band;
}

} // namespace

void fillShapes(QPainter &painter, QLatin1StringView colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(documentColour(colour));
}

void outlineShapes(QPainter &painter, QLatin1StringView colour, qreal width, QLatin1StringView brush) {
    painter.setPen(QPen(documentColour(colour), width));
    painter.setBrush(documentColour(brush));
}

void drawPlainText(QPainter &painter, const QRectF &box, int flags, const QString &text, int pixelSize,
                   bool bold) {
    painter.setFont(documentFont(pixelSize, bold, false));
    painter.drawText(box, flags, text);
}

QFont documentFont(int pixelSize, bool bold, bool italic) {
    // Shaped, Inter swaps "-", "(", "•" and "—" next to capitals and digits for raised forms that
    // the PDF's text layer cannot map back: a receipt number printed as RCT-2026-0002 would copy
    // and search as "RCT 2026 0002". Latin text needs no shaping, so it is left out.
    return familyFont(QStringLiteral("Inter"), QFont::SansSerif,
                      QFont::StyleStrategy(QFont::PreferDefault | QFont::PreferNoShaping), pixelSize, bold,
                      italic);
}

QFont serifDocumentFont(int pixelSize, bool bold, bool italic) {
    return familyFont(QStringLiteral("DejaVu Serif"), QFont::Serif, QFont::PreferDefault, pixelSize, bold,
                      italic);
}

FittedText fitText(const QPaintDevice *device, DocumentFamily family, const QRectF &rectangle, int flags,
                   const QString &text, int largestPixelSize, int smallestPixelSize, bool bold, bool italic) {
    FittedText fitted;
    const qreal w = rectangle.width();
    const qreal h = rectangle.height();
    if (text.isEmpty() || w <= 1 || h <= 1) return fitted;
    fitted.drawn = true;
    fitted.flags = flags;
    const bool wrapping = flags & Qt::TextWordWrap;

    if (smallestPixelSize > largestPixelSize) {
        fitted.pixelSize = largestPixelSize;
    } else {
        fitted.pixelSize = smallestPixelSize;
        for (int size = largestPixelSize; size >= smallestPixelSize; --size) {
            const QFontMetricsF metrics = metricsOn(fontOf(family, size, bold, italic), device);
            bool fits;
            if (wrapping) {
                const QRectF bounds = metrics.boundingRect(QRectF(0, 0, w - 2, 3 * h), flags, text);
                fits = bounds.width() <= w + 1 && bounds.height() <= h + 2;
            } else {
                fits = metrics.horizontalAdvance(text) <= w - 3;
            }
            if (fits) {
                fitted.pixelSize = size;
                break;
            }
        }
    }
    // A single line still too long at the size chosen breaks into lines inside its box rather
    // than running past its right edge into the next field.
    if (!wrapping &&
        metricsOn(fontOf(family, fitted.pixelSize, bold, italic), device).horizontalAdvance(text) > w - 2)
        fitted.flags |= Qt::TextWordWrap;
    return fitted;
}

void drawFittedText(QPainter *painter, const QRectF &rectangle, int flags, const QString &text,
                    int largestPixelSize, int smallestPixelSize, bool bold, bool italic) {
    drawFitted(painter, DocumentFamily::Sans, rectangle, flags, text, largestPixelSize, smallestPixelSize,
               bold, italic);
}

void drawFittedSerifText(QPainter *painter, const QRectF &rectangle, int flags, const QString &text,
                         int largestPixelSize, int smallestPixelSize, bool bold, bool italic) {
    drawFitted(painter, DocumentFamily::Serif, rectangle, flags, text, largestPixelSize, smallestPixelSize,
               bold, italic);
}

QList<qreal> sealCharacterAngles(int count, bool top) {
    QList<qreal> angles;
    if (count <= 0) return angles;
    const qreal step = top ? std::min(154.0 / count, 7.2) : std::min(136.0 / count, 7.5);
    const qreal half = (count - 1) * step / 2;
    angles.reserve(count);
    for (int i = 0; i < count; ++i)
        angles << (top ? -half + i * step : half - i * step);
    return angles;
}

int sealCentreFontPixelSize(qreal radius, const QString &centreText) {
    return centreText.size() <= 10 ? clampedSize(0.185 * radius, 8, 20) : clampedSize(0.145 * radius, 7, 16);
}

void drawSealStamp(QPainter *painter, const QRectF &rectangle, const QString &arcText,
                   const QString &centreText, const QColor &colour) {
    if (!painter || rectangle.width() <= 0 || rectangle.height() <= 0) return;
    const QPointF c = rectangle.center();
    const qreal r = 0.46 * std::min(rectangle.width(), rectangle.height());
    QColor ink = colour;
    ink.setAlpha(220);
    QColor wash = colour;
    wash.setAlpha(14);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // A PDF writer strokes a translucent pen by writing out the outline it traces, point by point
    // along every curve: some thousand coordinates a seal, on every page of a batch. The rings
    // are filled instead, each as the band the pen would cover (two circles, or a dash's corners).
    painter->setPen(Qt::NoPen);
    painter->setBrush(wash);
    painter->drawEllipse(c, r, r);
    painter->setBrush(ink);
    painter->drawPath(penBand(c, r, 2.4));
    QPainterPath middle;
    middle.addEllipse(c, 0.9 * r, 0.9 * r);
    painter->drawPath(strokeCorners(middle, QPen(ink, 1.1, Qt::DashLine)));
    painter->drawPath(penBand(c, 0.54 * r, 1.5));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(ink, 1.5, Qt::SolidLine));

    const qreal cell = 0.24 * r;
    const qreal textRadius = 0.72 * r;
    const QString arc = arcText.trimmed().toUpper();
    if (!arc.isEmpty()) {
        painter->setFont(documentFont(clampedSize(0.145 * r, 7, 16), true, false));
        drawOnCircle(painter, c, arc, sealCharacterAngles(int(arc.size()), true), -textRadius, cell);
    }
    const QString date = Clock::currentDate().toString(QStringLiteral("dd MMM yyyy")).trimmed().toUpper();
    if (!date.isEmpty()) {
        painter->setFont(documentFont(clampedSize(0.135 * r, 7, 15), true, false));
        drawOnCircle(painter, c, date, sealCharacterAngles(int(date.size()), false), textRadius, cell);
    }

    painter->setFont(documentFont(clampedSize(0.15 * r, 7, 16), true, false));
    for (const qreal dx : {-textRadius, textRadius})
        painter->drawText(QRectF(c.x() + dx - cell / 2, c.y() - cell / 2, cell, cell),
                          Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("\u2605"));

    const QString centre = centreText.trimmed().toUpper();
    if (!centre.isEmpty()) {
        // A word too wide for the inner ring at its size was cut at both ends ("URSAR VOUCHE"):
        // it shrinks to the ring's width instead and, below a readable size, breaks at its blanks.
        const QRectF box(c.x() - 0.49 * r, c.y() - 0.18 * r, 0.98 * r, 0.36 * r);
        const int largest = sealCentreFontPixelSize(r, centre);
        FittedText fitted = fitText(painter->device(), DocumentFamily::Sans, box, documentAlign::centred,
                                    centre, largest, std::min(largest, kSealCentreReadableSize), true, false);
        if (fitted.flags & Qt::TextWordWrap)
            fitted = fitText(painter->device(), DocumentFamily::Sans, box,
                             documentAlign::centred | Qt::TextWordWrap, centre, largest, 5, true, false);
        painter->setFont(documentFont(fitted.pixelSize, true, false));
        painter->drawText(box, fitted.flags, centre);
    }
    painter->restore();
}

void drawQrPanel(QPainter *painter, const QRectF &rectangle, const QString &payload) {
    if (!painter) return;
    painter->save();
    painter->setPen(QPen(documentColour(documentPalette::border), 1));
    painter->setBrush(documentColour(documentPalette::paper));
    painter->drawRoundedRect(rectangle, 4, 4);
    paintQrCode(painter, rectangle.adjusted(3, 3, -3, -3), payload, 1);
    painter->restore();
}

void drawBrandingHeader(QPainter *painter, const QRectF &rectangle) {
    if (!painter) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    const QImage logo =
        schoolLogo(QSize(int(std::lround(rectangle.width())), int(std::lround(rectangle.height()))));
    if (!logo.isNull()) {
        painter->drawImage(QPointF(rectangle.x() + (rectangle.width() - logo.width()) / 2,
                                   rectangle.y() + (rectangle.height() - logo.height()) / 2),
                           logo);
        painter->restore();
        return;
    }

    const auto colourSetting = [](const QString &key, QLatin1StringView fallback) {
        const QString value = paintedSetting(key, fallback);
        return QColor::isValidColorName(value) ? QColor::fromString(value) : documentColour(fallback);
    };
    const QColor primary = colourSetting(QStringLiteral("school_primary_color"), documentPalette::navy);
    const QColor accent = colourSetting(QStringLiteral("school_accent_color"), documentPalette::amber);
    const QPointF c = rectangle.center();
    const qreal d = 0.48 * std::min(rectangle.width(), rectangle.height());

    painter->setPen(QPen(accent, 0.1 * d));
    painter->setBrush(primary);
    painter->drawEllipse(c, d, d);
    painter->setPen(QPen(QColor::fromString(QLatin1StringView("#fef08a")), 0.04 * d));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(c, 0.82 * d, 0.82 * d);

    painter->setPen(Qt::NoPen);
    painter->setBrush(documentColour(documentPalette::paper));
    QPainterPath emblem;
    emblem.moveTo(c.x(), c.y() - 0.52 * d);
    emblem.lineTo(c.x() + 0.62 * d, c.y() - 0.12 * d);
    emblem.lineTo(c.x(), c.y() + 0.24 * d);
    emblem.lineTo(c.x() - 0.62 * d, c.y() - 0.12 * d);
    emblem.closeSubpath();
    painter->drawPath(emblem);
    painter->setBrush(accent);
    painter->drawRoundedRect(QRectF(c.x() - 0.42 * d, c.y() + 0.3 * d, 0.84 * d, 0.18 * d), 2, 2);
    painter->restore();
}

void drawLetterheadCard(QPainter &painter, const LetterheadCard &card, const QString &schoolName,
                        const QString &contactLine) {
    fillShapes(painter, documentPalette::paper);
    painter.drawRect(QRectF(0, 0, 1000, 1414));
    outlineShapes(painter, documentPalette::ink, card.cardPenWidth, documentPalette::paper);
    painter.drawRoundedRect(QRectF(44, 44, 912, card.cardHeight), 10, 10);
    fillShapes(painter, documentPalette::ink);
    painter.drawRoundedRect(QRectF(44, 44, 912, 96), 10, 10);
    fillShapes(painter, card.stripColour);
    painter.drawRect(QRectF(44, 136, 912, 5));
    drawBrandingHeader(&painter, QRectF(68, 56, 72, 72));
    painter.setPen(documentColour(documentPalette::paper));
    drawFittedText(&painter, QRectF(156, 54, card.textWidth, 34), documentAlign::left, schoolName.toUpper(),
                   card.nameLargest, card.nameSmallest, true, false);
    painter.setPen(documentColour(documentPalette::border));
    drawFittedText(&painter, QRectF(156, 90, card.textWidth, 20), documentAlign::left, contactLine, 11, 8,
                   card.contactBold, false);
}

QString verificationPayload(QLatin1StringView kind, const QStringList &fields) {
    QString payload = QStringLiteral("QUELLORA|") + kind;
    for (const QString &field : fields)
        payload += QLatin1Char('|') + field;
    return payload;
}

QString verificationReference(const QString &payload) {
    const QByteArray digest = QCryptographicHash::hash(payload.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(16)).toUpper();
}

} // namespace quellora
