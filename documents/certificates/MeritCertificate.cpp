/*
 * Lays out a certificate of merit on a page 1414 units wide and 1000 high, and can write it to a
 * PDF through the same paint function. Frames come first, then the school's heading, the ribbon
 * with the title, the learner and citation, and a bottom row with date, seal, QR panel and
 * signature. Positions are fixed except for the ribbon, whose width follows the measured title.
 * The date is fetched once per painting and shared by the printed line and the QR text.
 */
#include "documents/certificates/MeritCertificate.h"

#include "core/util/Clock.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace quellora {

// The date is a parameter and is not read from the clock here, so that the caller can pass the
// very string it prints. The title goes in with its own capitals, although the ribbon shows it in
// upper case.
QString meritCertificatePayload(const StudentRecord &learner, const QString &title, const QString &issuedOn) {
    return verificationPayload(QLatin1StringView("CERT"), {learner.admission_no, title, issuedOn});
}

// The day has two digits and the month its full name, as in "05 March 2025".
QString certificateIssueDate() {
    return Clock::currentDate().toString(QStringLiteral("dd MMMM yyyy"));
}

void paintMeritCertificate(QPainter *painter, const QRectF &target, const StudentRecord &learner,
                           const QString &title, const QString &citation) {
    if (!painter) return;
    PageSpace space(painter, target, PageOrientation::Landscape);
    QPainter &p = *painter;
    const QString schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution"));
    const QString motto = paintedSetting(QStringLiteral("school_motto"));
    const QString principal =
        paintedSetting(QStringLiteral("principal_name"), QStringLiteral("School Principal"));
    const QLatin1StringView bronze("#b45309");
    // Read once, so a painting that runs across midnight cannot print one date and encode another.
    const QString issuedOn = certificateIssueDate();

    fillShapes(p, documentPalette::paper);
    p.drawRect(QRectF(0, 0, 1414, 1000));
    // The frames go from the outside in, as a larger filled rectangle drawn later would cover the
    // smaller ones. Their insets are 36, 52 and 62 on each side, so the widths are 1414 less 72,
    // 104 and 124.
    outlineShapes(p, documentPalette::navy, 8, QLatin1StringView("#fffbeb"));
    p.drawRect(QRectF(36, 36, 1342, 928));
    outlineShapes(p, documentPalette::amber, 3, documentPalette::paper);
    p.drawRect(QRectF(52, 52, 1310, 896));
    outlineShapes(p, documentPalette::navy, 1.2, documentPalette::paper);
    p.drawRect(QRectF(62, 62, 1290, 876));
    fillShapes(p, documentPalette::amber);
    // The dots are centred on the corners of the innermost frame: 62 plus 1290 gives 1352, and 62
    // plus 876 gives 938. A change to that frame must be repeated here.
    for (const QPointF corner : {QPointF(62, 62), QPointF(1352, 62), QPointF(62, 938), QPointF(1352, 938)})
        p.drawEllipse(corner, 10, 10);

    drawBrandingHeader(&p, QRectF(652, 86, 110, 110));
    p.setPen(documentColour(documentPalette::navy));
    drawFittedSerifText(&p, QRectF(100, 206, 1214, 44), documentAlign::centred, schoolName.toUpper(), 34, 18,
                        true, false);
    p.setPen(documentColour(bronze));
    drawFittedText(&p, QRectF(100, 250, 1214, 24), documentAlign::centred,
                   mottoLine(motto, QStringLiteral("\"%1\"")), 14, 10, true, true);

    const QString ribbonText = title.toUpper();
    // Measured in the size at which the ribbon text is first tried, and against the painter's own
    // device, so that the width matches the place where the text is drawn.
    const qreal measured =
        QFontMetricsF(serifDocumentFont(20, true, false), p.device()).horizontalAdvance(ribbonText);
    // The ribbon is the text plus 96 units, held between 740 and 1180, and centred on the page. A
    // text of 500 gets the minimum of 740 at x 337, one of 800 gets 896 at x 259, and one of 1300
    // is capped at 1180 at x 117. The text box is 44 narrower than the ribbon, so below the cap it
    // still has room for the measured text.
    const qreal w = std::min(1180.0, std::max(740.0, measured + 96));
    const qreal x = (1414 - w) / 2;
    outlineShapes(p, bronze, 2, QLatin1StringView("#fef3c7"));
    p.drawRoundedRect(QRectF(x, 294, w, 54), 10, 10);
    p.setPen(documentColour(QLatin1StringView("#92400e")));
    drawFittedSerifText(&p, QRectF(x + 22, 298, w - 44, 46), documentAlign::centred, ribbonText, 20, 11, true,
                        false);

    p.setPen(documentColour(documentPalette::contact));
    p.setFont(serifDocumentFont(16, false, true));
    p.drawText(QRectF(100, 372, 1214, 30), documentAlign::centred,
               QStringLiteral("This Official Certificate of Merit is Proudly Presented to"));

    p.setPen(documentColour(documentPalette::ink));
    drawFittedSerifText(&p, QRectF(160, 416, 1094, 54), documentAlign::centred, learner.full_name.toUpper(),
                        38, 18, true, false);
    p.setPen(QPen(documentColour(documentPalette::amber), 2.5));
    p.drawLine(QPointF(340, 476), QPointF(1074, 476));
    p.setPen(documentColour(documentPalette::slate));
    // The citation wraps inside a box that ends at 598, which keeps it above the seal at 670.
    drawFittedText(&p, QRectF(210, 502, 994, 96), documentAlign::centred | Qt::TextWordWrap, citation, 16, 10,
                   false, false);

    p.setPen(documentColour(documentPalette::ink));
    // Value, rule and caption of this column share the centre 300, and those of the principal's
    // column share 1114. The rules of both lie at 774.
    drawFittedText(&p, QRectF(140, 740, 320, 28), documentAlign::centred, issuedOn, 16, 11, true, false);
    p.setPen(QPen(documentColour(documentPalette::signatureRule), 1.5));
    p.drawLine(QPointF(160, 774), QPointF(440, 774));
    p.setPen(documentColour(documentPalette::label));
    drawPlainText(p, QRectF(140, 782, 320, 20), documentAlign::centred, QStringLiteral("DATE OF ISSUANCE"),
                  11, true);

    drawSealStamp(&p, QRectF(540, 670, 170, 170), schoolName, QStringLiteral("GOLD SEAL"),
                  documentColour(bronze));
    // Seal and QR panel are both centred on 755 down the page, and the panel starts 24 units to
    // the right of the seal.
    drawQrPanel(&p, QRectF(734, 686, 138, 138), meritCertificatePayload(learner, title, issuedOn));

    p.setPen(documentColour(documentPalette::navy));
    drawFittedSerifText(&p, QRectF(944, 736, 340, 32), documentAlign::centred, principal, 21, 12, false,
                        true);
    p.setPen(QPen(documentColour(documentPalette::signatureRule), 1.5));
    p.drawLine(QPointF(974, 774), QPointF(1254, 774));
    p.setPen(documentColour(documentPalette::label));
    drawPlainText(p, QRectF(954, 782, 320, 20), documentAlign::centred,
                  QStringLiteral("PRINCIPAL / DIRECTOR SEAL"), 11, true);
}

// Title and citation pass through unchanged, and the outcome is what the page writer reports. The
// callback holds references to the arguments, so it has to run within this call.
bool writeCertificatePdf(const StudentRecord &learner, const QString &title, const QString &citation,
                         const QString &path, QString *error) {
    const PdfDocument document{
        .title = QStringLiteral("Certificate - %1").arg(learner.full_name),
        .orientation = PageOrientation::Landscape,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to open PDF file for writing: %1"),
    };
    return writePdfPage(
        path, document,
        [&](QPainter &painter, const QRectF &page) {
            paintMeritCertificate(&painter, page, learner, title, citation);
        },
        error);
}

} // namespace quellora
