/*
 * Builds a gate pass slip as HTML and paints it through Qt's rich text engine on one landscape
 * page. The HTML is made from the school name and the pass record, with the record's texts escaped
 * before they are joined to the markup. Painting sets up the page units, lays the HTML out at a
 * resolution that turns its point sizes into true sizes on the sheet, and draws it inside a white
 * margin. The PDF export runs the same painting on A5 paper, the size the resolution is worked out
 * for.
 */
#include "documents/gatepasses/GatePassSlip.h"

#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

namespace quellora {

namespace {

// The width of the A5 sheet turned on its side, which the slip's point sizes are measured on.
constexpr qreal kSlipWidthMillimetres = 210.0;
// The white border round the slip, in page units (9 mm on A5).
constexpr qreal kMargin = 60.0;

// Turns angle brackets, ampersands and double quotes into entities, so a typed reason such as "Mum
// & Dad <home>" is printed as text and not read as markup.
QString escaped(const QString &text) {
    return text.toHtmlEscaped();
}

// Both arguments go in as finished HTML, which lets a value hold bold labels and separators. Text
// from the record has to be escaped by the caller.
QString detailRow(const QString &label, const QString &value) {
    return QStringLiteral("<tr><td class='lbl'>") + label + QStringLiteral("</td><td class='val'>") + value +
           QStringLiteral("</td></tr>");
}

// Heading and caption are inserted as markup too, so an ampersand in them has to be written as an
// entity by the caller.
QString stampCell(const QString &heading, const QString &caption) {
    // The width as an attribute: a style of the cell's own would set aside the stamp rules of the
    // head for that cell, dashed border and all.
    return QStringLiteral("<td width='33%'><b>") + heading + QStringLiteral("</b><br><small>") + caption +
           QStringLiteral("</small></td>");
}

} // namespace

QString gatePassSlipHtml(const QString &schoolName, const GatePassRecord &pass) {
    // This is markup and is joined in after escaping; passed through the escaping it would print
    // its entities as letters.
    const QString separator = QStringLiteral(" &nbsp;&nbsp;|&nbsp;&nbsp; ");
    // The pieces are joined with plus and not filled into numbered places, so percent signs in the
    // style rules and in the record's texts need no care. The body and html elements opened here
    // are closed by the last piece, so what is printed has to be added in between.
    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><style>"
        "body { font-family: 'Helvetica Neue', Arial, sans-serif; font-size: 9pt; color: #0f172a; margin: "
        "15px; }"
        "h2 { margin: 0; color: #1e3a8a; text-transform: uppercase; font-size: 15pt; text-align: center; }"
        "p.sub { margin: 2px 0 10px 0; text-align: center; font-size: 9pt; color: #475569; font-weight: "
        "bold; }"
        ".badge { background: #fef3c7; border: 1.5px solid #f59e0b; color: #b45309; padding: 4px 12px; "
        "border-radius: 4px; font-weight: bold; font-size: 11pt; }"
        "table.details { width: 100%; border-collapse: collapse; margin-top: 10px; }"
        "table.details td { padding: 6px 8px; border: 1px solid #cbd5e1; font-size: 9pt; }"
        "td.lbl { background: #f8fafc; font-weight: bold; width: 28%; color: #334155; }"
        "td.val { font-weight: 600; width: 72%; }"
        "table.stamps { margin-top: 20px; width: 100%; border-collapse: collapse; }"
        "table.stamps td { border: 1px dashed #94a3b8; height: 70px; text-align: center; vertical-align: "
        "middle; font-size: 8pt; color: #64748b; padding: 20px 6px; }"
        "</style></head><body>");
    html +=
        QStringLiteral("<h2>") + escaped(schoolName) + QStringLiteral(" \u2014 Tavori Code Quellora</h2>");
    html += QStringLiteral("<p class='sub'>OFFICIAL BOARDING GATE PASS &amp; EXEAT SLIP</p>");
    // Rich text lays out no flex box: the serial and the status sit at the two ends of a row of
    // a table instead, and the tables take the sheet's width from the attribute it does read.
    html += QStringLiteral("<div style='margin-bottom:10px;'><table width='100%'><tr><td>");
    // The badge shows a fixed prefix and the digits made from the pass id, while the PDF title
    // takes its number from a different function.
    html += QStringLiteral("<span class='badge'>PASS SERIAL: EXEAT-") + gatePassDigits(pass.id) +
            QStringLiteral("</span></td><td align='right'>");
    html += QStringLiteral("<span style='font-size:9pt; font-weight:bold; color:#475569;'>STATUS: ") +
            escaped(pass.status) + QStringLiteral("</span></td></tr></table></div>");
    html += QStringLiteral("<table class='details' width='100%'>");
    html += detailRow(QStringLiteral("Learner Full Name:"), escaped(pass.student_name));
    // Two or three fields share a row here and in the rows for escort and departure. Each field is
    // escaped by itself and the bold label between them is not.
    html += detailRow(QStringLiteral("Admission Number:"),
                      escaped(pass.admission_no) + separator + QStringLiteral("<b>Grade:</b> ") +
                          escaped(pass.grade_level) + QStringLiteral(" (") + escaped(pass.stream) +
                          QStringLiteral(")"));
    html += detailRow(QStringLiteral("Pass Classification:"),
                      QStringLiteral("<b>") + escaped(pass.pass_type) + QStringLiteral("</b>"));
    html += detailRow(QStringLiteral("Reason / Destination:"), escaped(pass.reason));
    html += detailRow(QStringLiteral("Accompanied By:"), escaped(pass.accompanied_by) + separator +
                                                             QStringLiteral("<b>Guardian Tel:</b> ") +
                                                             escaped(pass.guardian_phone));
    html += detailRow(QStringLiteral("Authorized By:"), escaped(pass.authorized_by));
    html += detailRow(QStringLiteral("Departure Schedule:"), escaped(pass.departure_time) + separator +
                                                                 QStringLiteral("<b>Expected Return:</b> ") +
                                                                 escaped(pass.expected_return_time));
    html += QStringLiteral("</table>");
    html += QStringLiteral("<table class='stamps' width='100%'><tr>");
    // The cells follow the way of the slip: out through the gate, the school's stamp, and back in.
    // Each asks for a third of the width.
    html += stampCell(QStringLiteral("MAIN GATE SECURITY CHECK-OUT"),
                      QStringLiteral("Guard Sign, Date &amp; Time Out"));
    html += stampCell(QStringLiteral("DEPUTY PRINCIPAL / MATRON"),
                      QStringLiteral("Official School Rubber Stamp"));
    html += stampCell(QStringLiteral("SECURITY CHECK-IN ON RETURN"),
                      QStringLiteral("Guard Sign, Date &amp; Time In"));
    html += QStringLiteral("</tr></table>");
    // Closes the document as well as adding the notice, so it has to stay the last piece.
    html += QStringLiteral(
        "<div style='margin-top:8px; font-size:7.5pt; color:#64748b; text-align:center;'>This pass must be "
        "presented to the gate security officer upon exit and surrendered upon return to the "
        "compound.</div></body></html>");
    return html;
}

// Without a painter nothing is drawn. What does not fit between the margins is cut off, as there
// is no second page.
void paintGatePassSlip(QPainter *painter, const QRectF &target, const GatePassRecord &pass) {
    if (!painter) return;
    const QSizeF sheet = pageUnits(PageOrientation::Landscape);
    const PageSpace page(painter, target, PageOrientation::Landscape);
    // Covers the whole sheet, margins included, and so has to come before the shift and the clip
    // below.
    painter->fillRect(QRectF(QPointF(0, 0), sheet), documentColour(documentPalette::paper));

    // The slip's sizes are points and pixels of the sheet: laid out against a device whose inch
    // is as many page units as the slip's sheet has to the inch, a 9 pt line is 9 pt on paper.
    QImage sheetInches(1, 1, QImage::Format_ARGB32);
    // For a sheet 1414 units wide this is 1414 / 210 * 1000, rounded to 6733 dots per metre or
    // about 171 to the inch. A 9 pt text is then about 21.4 units high, which on 210 mm of paper
    // is 3.2 mm, again 9 pt.
    const int dotsPerMetre = qRound(sheet.width() / kSlipWidthMillimetres * 1000.0);
    sheetInches.setDotsPerMeterX(dotsPerMetre);
    sheetInches.setDotsPerMeterY(dotsPerMetre);

    // Declared after the image because its layout keeps a pointer to it: locals are destroyed in
    // reverse order, so the image outlives the document.
    QTextDocument slip;
    // The image is never drawn on and only supplies its resolution. It is set before the content,
    // so the text is measured with it from the start.
    slip.documentLayout()->setPaintDevice(&sheetInches);
    // A text document has a small margin by default, which would be added to the slip's own
    // border.
    slip.setDocumentMargin(0);
    slip.setHtml(
        gatePassSlipHtml(paintedSetting(QStringLiteral("school_name"), QStringLiteral("Your School")), pass));
    const QSizeF body(sheet.width() - 2 * kMargin, sheet.height() - 2 * kMargin);
    // Fixes the width at which lines wrap and to which the full-width tables stretch. It has to be
    // the width inside the margins, or the right edge would be clipped.
    slip.setTextWidth(body.width());
    // Moves the origin to the inner corner of the margin, so the clip below starts at zero and not
    // at the margin.
    painter->translate(kMargin, kMargin);
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour in the style rules takes this one. Left alone it would follow the
    // application's palette, which under a dark theme can be light and hard to see on white paper.
    context.palette.setColor(QPalette::Text, documentColour(documentPalette::ink));
    context.clip = QRectF(QPointF(0, 0), body);
    // The clip in the context tells the layout which part is wanted; the one on the painter does
    // the cutting at the edge.
    painter->setClipRect(context.clip);
    slip.documentLayout()->draw(painter, context);
}

bool writeGatePassSlipPdf(const GatePassRecord &pass, const QString &path, QString *error) {
    const PdfDocument document{
        .title = QStringLiteral("Official Gate Pass Slip - %1").arg(gatePassNumber(pass.id)),
        .orientation = PageOrientation::Landscape,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to open PDF file for writing: %1"),
    };
    PdfSheet sheet;
    // A5 on its side is 210 mm wide, the figure behind the slip's resolution. Another paper size
    // needs that constant changed too, or the point sizes no longer hold on paper.
    sheet.pageSize = QPageSize(QPageSize::A5);
    return writePdfPage(
        path, document,
        [&pass](QPainter &painter, const QRectF &target) { paintGatePassSlip(&painter, target, pass); },
        error, sheet);
}

} // namespace quellora
