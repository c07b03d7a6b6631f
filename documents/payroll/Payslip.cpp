/*
 * Turns one payslip record into a single printed page with its identity lines, paired earnings and
 * deductions tables, net pay, signature lines and scannable codes. Painting runs from top to
 * bottom at fixed coordinates, and later shapes lie over the letterhead card drawn first. School
 * details and the currency come from settings at painting time, while everything about the staff
 * member comes from the record. The QR code and the barcode are built by separate functions from
 * that same record, so they agree with the printed text. The PDF writer only wraps the painting in
 * a one-page document.
 */
#include "documents/payroll/Payslip.h"

#include "core/curriculum/LocalizationManager.h"
#include "documents/codes/Code128.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

namespace quellora {

namespace {

// A printed line of an amount table; the total row uses the same shape, so label and amount travel
// together.
struct AmountRow {
    QString label;
    Money amount;
};

// One of the two side-by-side tables under its header band: five rows, then the total.
void paintAmountTable(QPainter &p, qreal x, const QList<AmountRow> &rows, const AmountRow &total,
                      QLatin1StringView totalColour) {
    const LocalizationManager *money = LocalizationManager::instance();
    // Both tables start at 308, the foot of the header bands (274 + 34). Five rows of 36 bring y
    // to 488 and the total row ends at 528, above the net pay box at 562. A sixth row would end
    // the total at 564 and run into that box.
    qreal y = 308;
    for (qsizetype i = 0; i < rows.size(); ++i, y += 36) {
        outlineShapes(p, documentPalette::track, 1,
                      i % 2 == 0 ? documentPalette::paper : documentPalette::panel);
        p.drawRect(QRectF(x, y, 420, 36));
        // QPainter draws text with the current pen, so the pen is set again after each shape,
        // whose outline needed a different one.
        p.setPen(documentColour(documentPalette::ink));
        drawPlainText(p, QRectF(x + 14, y, 220, 36), documentAlign::left, rows[i].label, 11, false);
        drawPlainText(p, QRectF(x + 230, y, 176, 36), documentAlign::right,
                      money->formatCurrency(rows[i].amount), 11, true);
    }
    // Uses the y left by the loop, so the total closes up under the last row whatever the number
    // of rows.
    outlineShapes(p, documentPalette::signatureRule, 1.2, QLatin1StringView("#f1f5f9"));
    p.drawRect(QRectF(x, y, 420, 40));
    p.setPen(documentColour(totalColour));
    drawPlainText(p, QRectF(x + 14, y, 220, 40), documentAlign::left, total.label, 12, true);
    drawPlainText(p, QRectF(x + 230, y, 176, 40), documentAlign::right, money->formatCurrency(total.amount),
                  12, true);
}

} // namespace

QString payslipPayload(const PayslipRecord &payslip) {
    // The net pay goes in through toFixed rather than formatCurrency, which is used for the
    // printed amounts, so the code holds a plain number such as NET=45200.00.
    return verificationPayload(
        QLatin1StringView("PAYSLIP"),
        {payslip.staff_no, payslip.pay_period, QStringLiteral("NET=") + payslip.net_pay.toFixed(2)});
}

QString payslipBarcodeText(const PayslipRecord &payslip) {
    // The period and staff number go in together through one arg call, so text in the period
    // cannot be mistaken for the second placeholder. The stored values are used unchanged: period
    // "P1" and staff number "7" give "PAY-P1-7".
    return QStringLiteral("PAY-%1-%2").arg(payslip.pay_period, payslip.staff_no);
}

void paintPayslip(QPainter *painter, const QRectF &target, const PayslipRecord &payslip) {
    // Without a painter there is nothing to draw on, and the reference taken just below would be
    // invalid.
    if (!painter) return;
    PageSpace space(painter, target, PageOrientation::Portrait);
    QPainter &p = *painter;
    const QString schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School"));
    const QString address = paintedSetting(QStringLiteral("school_address"));
    const QString phone = paintedSetting(QStringLiteral("school_phone"));
    const QString email = paintedSetting(QStringLiteral("school_email"));
    const QString currency = LocalizationManager::instance()->currencyCode();
    const QLatin1StringView green("#059669");

    // Comes first because the rest of the slip is painted over this card.
    drawLetterheadCard(p, {.cardHeight = 860, .cardPenWidth = 2.5, .textWidth = 520}, schoolName,
                       QStringLiteral("%1  \u2022  Tel: %2  \u2022  %3").arg(address, phone, email));

    fillShapes(p, QLatin1StringView("#fbbf24"));
    p.drawRoundedRect(QRectF(692, 62, 240, 60), 8, 8);
    p.setPen(documentColour(documentPalette::ink));
    drawFittedText(&p, QRectF(692, 68, 240, 18), documentAlign::centred,
                   QStringLiteral("OFFICIAL STAFF PAYSLIP"), 10, 8, true, false);
    drawFittedText(&p, QRectF(692, 88, 240, 28), documentAlign::centred, payslip.pay_period, 16, 11, true,
                   false);

    outlineShapes(p, documentPalette::border, 1.2, documentPalette::panel);
    p.drawRoundedRect(QRectF(68, 162, 864, 90), 8, 8);
    p.setPen(documentColour(documentPalette::ink));
    // Each line carries its own box and type sizes, so one loop can draw both columns: staff
    // details from x 86, pay details from x 524. Long text may shrink from the largest size to the
    // smallest. An empty TSC number prints as a dash, and an empty payment reference as "Pending
    // Disbursement", whatever the payment status says.
    const struct {
        QRectF box;
        QString text;
        int largest;
        int smallest;
        bool bold;
    } details[] = {
        {{86, 174, 420, 22}, QStringLiteral("Staff Name: %1").arg(payslip.staff_name), 13, 9, true},
        {{86, 200, 420, 20},
         QStringLiteral("Staff No: %1   |   TSC / Reg No: %2")
             .arg(payslip.staff_no,
                  payslip.tsc_number.isEmpty() ? QStringLiteral("\u2014") : payslip.tsc_number),
         11,
         8,
         false},
        {{86, 224, 420, 20},
         QStringLiteral("Role / Department: %1").arg(payslip.role_department),
         11,
         8,
         false},
        {{524, 174, 390, 22},
         QStringLiteral("Pay Period: %1   |   Currency: %2").arg(payslip.pay_period, currency),
         12,
         8,
         true},
        {{524, 200, 390, 20}, QStringLiteral("Payment Status: %1").arg(payslip.payment_status), 11, 8, false},
        {{524, 224, 390, 20},
         QStringLiteral("Payment Reference: %1")
             .arg(payslip.payment_ref.isEmpty() ? QStringLiteral("Pending Disbursement")
                                                : payslip.payment_ref),
         11,
         8,
         false},
    };
    for (const auto &line : details)
        drawFittedText(&p, line.box, documentAlign::left, line.text, line.largest, line.smallest, line.bold,
                       false);

    // The bands are 420 wide like the tables under them. The left one ends at 488, the right one
    // starts at 512 and ends at 932, in line with the 864 wide boxes drawn from 68. Moving a table
    // means moving its band and heading too.
    fillShapes(p, documentPalette::navy);
    p.drawRect(QRectF(68, 274, 420, 34));
    fillShapes(p, QLatin1StringView("#b45309"));
    p.drawRect(QRectF(512, 274, 420, 34));
    p.setPen(documentColour(documentPalette::paper));
    drawPlainText(p, QRectF(82, 274, 392, 34), documentAlign::left, QStringLiteral("EARNINGS & ALLOWANCES"),
                  11, true);
    drawPlainText(p, QRectF(526, 274, 392, 34), documentAlign::left,
                  QStringLiteral("STATUTORY & OTHER DEDUCTIONS"), 11, true);

    // The total is the stored gross pay and is not worked out from the rows. The last row is the
    // taxable base, shown for information beside the pay items.
    paintAmountTable(p, 68,
                     {{QStringLiteral("Basic Salary"), payslip.basic_salary},
                      {QStringLiteral("House Allowance"), payslip.house_allowance},
                      {QStringLiteral("Transport / Commuter"), payslip.transport_allowance},
                      {QStringLiteral("Other Allowances"), payslip.other_allowance},
                      {QStringLiteral("Taxable Income Base"), payslip.taxable_pay}},
                     {QStringLiteral("GROSS PAY"), payslip.gross_pay}, documentPalette::navy);
    // The percentages are fixed words in the labels and play no part in the amounts, which come
    // from the record. If a rate changes, the label has to be edited here.
    paintAmountTable(p, 512,
                     {{QStringLiteral("PAYE Income Tax"), payslip.paye_tax},
                      {QStringLiteral("SHIF Contribution (2.75%)"), payslip.shif_deduction},
                      {QStringLiteral("NSSF Tier Pension"), payslip.nssf_deduction},
                      {QStringLiteral("Housing Levy (1.5%)"), payslip.housing_levy_deduction},
                      {QStringLiteral("Other / SACCO / Advance"), payslip.other_deduction}},
                     {QStringLiteral("TOTAL DEDUCTIONS"), payslip.total_deductions},
                     QLatin1StringView("#b91c1c"));

    // The box runs from 562 to 634, between the end of the tables at 528 and the signature labels
    // at 680.
    outlineShapes(p, green, 2, QLatin1StringView("#ecfdf5"));
    p.drawRoundedRect(QRectF(68, 562, 864, 72), 8, 8);
    p.setPen(documentColour(QLatin1StringView("#065f46")));
    drawPlainText(p, QRectF(92, 562, 420, 72), documentAlign::left,
                  QStringLiteral("NET TAKE-HOME SALARY (%1)").arg(payslip.pay_period), 14, true);
    p.setPen(documentColour(green));
    drawPlainText(p, QRectF(520, 562, 388, 72), documentAlign::right,
                  LocalizationManager::instance()->formatCurrency(payslip.net_pay), 24, true);

    // Each pass draws a label and its rule at the same x. The second rule ends at 360 + 248 = 608,
    // which leaves the seal at 636 clear.
    for (const auto &[x, label] : {std::pair{72.0, QStringLiteral("Employee Signature:")},
                                   std::pair{360.0, QStringLiteral("Prepared By (Bursar / Accounts):")}}) {
        p.setPen(documentColour(documentPalette::slate));
        drawPlainText(p, QRectF(x, 680, 260, 20), documentAlign::left, label, 10, true);
        // A label needs only a text colour, but the rule needs a width as well, so the pen changes
        // between the two on every pass.
        p.setPen(QPen(documentColour(documentPalette::signatureRule), 1));
        p.drawLine(QPointF(x, 742), QPointF(x + 248, 742));
    }

    // The seal and the QR panel both end at 790 (658 + 132 and 662 + 128), so their lower edges
    // line up.
    drawSealStamp(&p, QRectF(636, 658, 132, 132), schoolName, QStringLiteral("PAYROLL"),
                  documentColour(green));
    drawQrPanel(&p, QRectF(796, 662, 128, 128), payslipPayload(payslip));
    // Placed at 792, below the signature rules at 742 and to the left of the seal and QR panel.
    paintCode128(&p, QRectF(68, 792, 420, 48), payslipBarcodeText(payslip));
}

bool writePayslipPdf(const PayslipRecord &payslip, const QString &path, QString *error) {
    const PdfDocument document{
        .title = QStringLiteral("Staff Payslip - %1 (%2)").arg(payslip.staff_name, payslip.pay_period),
        .orientation = PageOrientation::Portrait,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to create PDF file: %1"),
    };
    // The painting function takes a pointer because it accepts null, so the lambda passes the
    // address of the painter it is given. The result and any error text are those of the PDF kit.
    return writePdfPage(
        path, document, [&](QPainter &painter, const QRectF &page) { paintPayslip(&painter, page, payslip); },
        error);
}

} // namespace quellora
