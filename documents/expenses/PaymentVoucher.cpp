/*
 * Draws one expense as a payment voucher and writes it as a one-page PDF. The painter works down a
 * card in fixed page coordinates: letterhead, payee and approval details, particulars, total, seal
 * and QR code, signature lines and a print note. The amount is formatted once for the reader and
 * separately, in a plain form, for the QR code. The small colour helpers change the painter's pen
 * and brush, which stay in force until the next change, so each text after a box sets its own pen
 * first.
 */
#include "documents/expenses/PaymentVoucher.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/util/Clock.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

namespace quellora {

namespace {

constexpr int kLeft = documentAlign::left;
constexpr int kCentred = documentAlign::centred;
constexpr int kRight = documentAlign::right;

QColor colour(const char *text) {
    return documentColour(QLatin1StringView(text));
}

// Leaves the painter without a pen, so text drawn straight after it would not show. Callers set a
// colour before writing on the filled shape.
void fill(QPainter &painter, const char *brush) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(brush));
}

// The pen stays as wide and as pale as the border afterwards, so the text inside the box needs a
// pen of its own as well.
void outline(QPainter &painter, const char *pen, qreal width, const char *brush) {
    painter.setPen(QPen(colour(pen), width));
    painter.setBrush(colour(brush));
}

} // namespace

// The three values are filled in by one call, so a payee holding a percent sign and a digit cannot
// shift the amount. The amount avoids the currency format of the printed page: the code therefore
// does not change with the currency settings.
QString paymentVoucherPayload(const ExpenseRecord &expense) {
    return QStringLiteral("VOUCHER:%1|%2|%3")
        .arg(expense.voucher_no, expense.payee, expense.amount.toFixed(2));
}

void paintPaymentVoucher(QPainter *painter, const QRectF &target, const ExpenseRecord &expense) {
    if (!painter) return;
    // Sets up the page units for all that follows and has to live until the last drawing call.
    PageSpace space(painter, target, PageOrientation::Portrait);
    QPainter &p = *painter;
    const QString schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School"));
    const QString address = paintedSetting(QStringLiteral("school_address"));
    const QString phone = paintedSetting(QStringLiteral("school_phone"));
    // Used both beside the particulars and in the total bar. A voucher covers a single expense, so
    // the two figures are the same by construction.
    const QString amount = LocalizationManager::instance()->formatCurrency(expense.amount);

    drawLetterheadCard(p,
                       {.cardHeight = 820,
                        .cardPenWidth = 2.4,
                        .stripColour = QLatin1StringView("#0284c7"),
                        .textWidth = 510,
                        .nameLargest = 22},
                       schoolName, QStringLiteral("%1  \u2022  Tel: %2").arg(address, phone));

    fill(p, "#e0f2fe");
    p.drawRoundedRect(QRectF(680, 62, 252, 60), 8, 8);
    p.setPen(colour("#0f172a"));
    drawFittedText(&p, QRectF(680, 68, 252, 18), kCentred, QStringLiteral("OFFICIAL PAYMENT VOUCHER"), 10, 8,
                   true, false);
    drawFittedText(&p, QRectF(680, 88, 252, 28), kCentred, expense.voucher_no, 15, 10, true, false);

    outline(p, "#cbd5e1", 1.2, "#f8fafc");
    p.drawRoundedRect(QRectF(68, 162, 864, 108), 8, 8);
    p.setPen(colour("#0f172a"));
    // Only a truly empty reference becomes a dash; one made of blanks is printed as stored.
    const QString reference = expense.ref_code.isEmpty() ? QStringLiteral("\u2014") : expense.ref_code;
    // The details form two columns that cannot run into each other: the left one ends at 86 + 430
    // = 516 and the right one, aligned to its far edge, starts at 560.
    drawFittedText(&p, QRectF(86, 174, 430, 22), kLeft,
                   QStringLiteral("Payee / Supplier: %1").arg(expense.payee), 13, 9, true, false);
    drawFittedText(&p, QRectF(86, 200, 430, 20), kLeft,
                   QStringLiteral("Votehead / Category: %1").arg(expense.category), 11, 8, false, false);
    drawFittedText(&p, QRectF(86, 224, 430, 20), kLeft,
                   QStringLiteral("Payment Mode: %1   |   Ref: %2").arg(expense.payment_mode, reference), 11,
                   8, false, false);
    drawFittedText(&p, QRectF(560, 174, 352, 22), kRight,
                   QStringLiteral("Voucher Date: %1").arg(expense.expense_date), 11, 8, true, false);
    drawFittedText(&p, QRectF(560, 200, 352, 20), kRight,
                   QStringLiteral("Approved By: %1").arg(expense.approved_by), 11, 8, false, false);
    drawFittedText(&p, QRectF(560, 224, 352, 20), kRight, QStringLiteral("Status: %1").arg(expense.status),
                   11, 8, true, false);

    // The heading bar ends at 294 + 36 = 330, exactly where the particulars box begins. The two
    // have to be moved together.
    fill(p, "#1e3a8a");
    p.drawRect(QRectF(68, 294, 864, 36));
    p.setPen(colour("#ffffff"));
    drawFittedText(&p, QRectF(82, 294, 580, 36), kLeft,
                   QStringLiteral("EXPENDITURE PARTICULARS & AUTHORIZATION NOTES"), 11, 8, true, false);
    drawFittedText(&p, QRectF(670, 294, 246, 36), kRight, QStringLiteral("AMOUNT"), 11, 8, true, false);

    outline(p, "#cbd5e1", 1, "#ffffff");
    p.drawRect(QRectF(68, 330, 864, 150));
    p.setPen(colour("#0f172a"));
    // An expense without notes gets a standard sentence, so the line after "Notes:" is not left
    // open.
    const QString notes =
        expense.notes.isEmpty() ? QStringLiteral("Authorized school expenditure.") : expense.notes;
    // The alignment is written out because this text starts at the top and wraps, unlike the
    // single-line texts that use the shared constants. The category opens the text and the notes
    // follow after an empty line.
    drawFittedText(&p, QRectF(82, 344, 570, 122), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("%1\n\nNotes: %2").arg(expense.category, notes), 12, 8, false, false);
    drawFittedText(&p, QRectF(670, 344, 246, 40), kRight, amount, 18, 12, true, false);

    outline(p, "#0284c7", 1.5, "#f0f9ff");
    p.drawRoundedRect(QRectF(68, 496, 864, 48), 8, 8);
    p.setPen(colour("#0c4a6e"));
    drawFittedText(&p, QRectF(86, 496, 480, 48), kLeft, QStringLiteral("TOTAL AUTHORIZED VOUCHER AMOUNT"), 12,
                   9, true, false);
    drawFittedText(&p, QRectF(568, 496, 348, 48), kRight, amount, 17, 11, true, false);

    // The seal and the QR code sit in a row of their own above the authorisation lines: stamped
    // beside the QR over the payee's line, the seal left the payee nowhere to sign.
    drawSealStamp(&p, QRectF(680, 569, 118, 118), schoolName.left(22), QStringLiteral("BURSAR VOUCHER"),
                  colour("#0284c7"));
    // The code spans 812 to 932 and so ends flush with the boxes above, 68 + 864 = 932. The seal
    // ends at 680 + 118 = 798, which leaves 14 units between them, and 56 units remain from the
    // code's lower edge at 688 to the signature lines at 744.
    drawQrPanel(&p, QRectF(812, 568, 120, 120), paymentVoucherPayload(expense));

    const QString signatures[] = {QStringLiteral("Prepared By (Bursar)"),
                                  QStringLiteral("Approved By (Principal)"),
                                  QStringLiteral("Received By (Payee & ID)")};
    for (int i = 0; i < 3; ++i) {
        // The lines start at 68, 306 and 544. Each is 210 long, so 28 units separate neighbours
        // and the last ends at 754.
        const qreal x = 68 + 238 * i;
        p.setPen(QPen(colour("#64748b"), 1));
        p.drawLine(QPointF(x, 744), QPointF(x + 210, 744));
        // The rule and its caption differ in colour, so the pen is set twice in each round.
        p.setPen(colour("#334155"));
        drawFittedText(&p, QRectF(x, 750, 210, 24), kCentred, signatures[i], 10, 7, true, false);
    }

    // The time is that of painting, not of the expense, so two prints of one voucher can differ
    // here. The AP in the format switches to the twelve-hour clock: 14:05 is printed as 02:05 PM.
    p.setPen(colour("#64748b"));
    drawFittedText(&p, QRectF(68, 792, 864, 24), kLeft,
                   QStringLiteral("Tavori Code Quellora  \u2022  Voucher %1  \u2022  Printed %2")
                       .arg(expense.voucher_no,
                            Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm AP"))),
                   9, 7, false, false);
}

bool writePaymentVoucherPdf(const ExpenseRecord &expense, const QString &path, QString *error) {
    const PdfDocument document{
        .title = QStringLiteral("Payment Voucher - %1").arg(expense.voucher_no),
        .orientation = PageOrientation::Portrait,
        .creator = QString(),
        .errorText = QStringLiteral("Cannot write voucher PDF: %1"),
    };
    // The empty space below the card is part of the page: the voucher is painted to the scale of
    // the full portrait sheet and not stretched to fill it.
    return writePdfPage(
        path, document,
        [&](QPainter &painter, const QRectF &page) { paintPaymentVoucher(&painter, page, expense); }, error);
}

} // namespace quellora
