/*
 * Paints one ledger row as an A4 fee receipt and can write that page to a PDF. The painter reads
 * the school's settings, then works down the page in fixed coordinates: letterhead, particulars,
 * the single amount row, the balance summary, and last the seal, QR code and bar code. The heading
 * and the text of both codes come from small functions that depend only on the records passed in,
 * so the same strings can be had without painting. The PDF writer adds no content of its own: it
 * hands the painter to the shared page writer, so the file holds what the painter draws.
 */
#include "documents/receipts/FeeReceipt.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/finance/PaymentChannel.h"
#include "documents/codes/Code128.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

namespace quellora {

namespace {

constexpr int kLeft = documentAlign::left;
constexpr int kCentred = documentAlign::centred;
constexpr int kRight = documentAlign::right;

} // namespace

// The comparison is case-sensitive, so "invoice" takes the receipt heading, and so does an empty
// or unknown type.
QString feeReceiptKind(const FeeTransactionRecord &transaction) {
    return transaction.tx_type == QLatin1String("INVOICE") ? QStringLiteral("OFFICIAL FEE INVOICE")
                                                           : QStringLiteral("OFFICIAL PAYMENT RECEIPT");
}

// Two fixed decimals give one amount one spelling, so payloads can be compared as text: 4500 goes
// in as 4500.00.
QString feeReceiptPayload(const FeeTransactionRecord &transaction, const StudentRecord &learner) {
    return verificationPayload(QLatin1StringView("RECEIPT"),
                               {transaction.receipt_no, learner.admission_no, transaction.amount.toFixed(2)});
}

// The hyphen is a plain joiner, not a field separator to split on: receipt "R-12" for learner "A7"
// gives "R-12-A7".
QString feeReceiptBarcodeText(const FeeTransactionRecord &transaction, const StudentRecord &learner) {
    return transaction.receipt_no + QLatin1Char('-') + learner.admission_no;
}

void paintFeeReceipt(QPainter *painter, const QRectF &target, const FeeTransactionRecord &transaction,
                     const StudentRecord &learner) {
    if (!painter) return;
    // Stands before the first drawing call and lives to the end of the function: every rectangle
    // below is a fixed number that takes no account of target.
    PageSpace space(painter, target, PageOrientation::Portrait);
    QPainter &p = *painter;
    const QString schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution"));
    const QString address = paintedSetting(QStringLiteral("school_address"));
    const QString phone = paintedSetting(QStringLiteral("school_phone"));
    const QString email = paintedSetting(QStringLiteral("school_email"));
    const LocalizationManager *money = LocalizationManager::instance();

    // The three values go into one arg() call, which replaces all the markers in a single pass, so
    // a "%2" inside an address is printed as it is.
    drawLetterheadCard(
        p, {.cardHeight = 680, .cardPenWidth = 3, .textWidth = 530, .nameSmallest = 14, .contactBold = true},
        schoolName, QStringLiteral("%1  \u2022  Tel: %2  \u2022  %3").arg(address, phone, email));

    fillShapes(p, QLatin1StringView("#fbbf24"));
    p.drawRoundedRect(QRectF(700, 62, 232, 60), 8, 8);
    p.setPen(documentColour(documentPalette::ink));
    drawFittedText(&p, QRectF(700, 68, 232, 18), kCentred, feeReceiptKind(transaction), 10, 8, true, false);
    drawFittedText(&p, QRectF(700, 88, 232, 28), kCentred, transaction.receipt_no, 16, 11, true, false);

    outlineShapes(p, documentPalette::border, 1.2, documentPalette::panel);
    p.drawRoundedRect(QRectF(68, 162, 864, 96), 8, 8);
    p.setPen(documentColour(documentPalette::ink));
    // Two columns of three lines, 26 units apart. The left boxes end at 506 and the right ones
    // start at 520, so a widened left box soon meets its neighbour.
    const struct {
        QRectF box;
        QString text;
    } particulars[] = {
        {{86, 174, 420, 22}, QStringLiteral("Received From / Learner: %1").arg(learner.full_name)},
        {{86, 200, 420, 22},
         QStringLiteral("Admission No: %1   |   UPI: %2").arg(learner.admission_no, learner.nemis_upi)},
        {{86, 226, 420, 22},
         QStringLiteral("Grade & Stream: %1 (%2)").arg(learner.grade_level, learner.stream)},
        {{520, 174, 390, 22}, QStringLiteral("Transaction Date: %1").arg(transaction.tx_date)},
        {{520, 200, 390, 22},
         QStringLiteral("Payment Channel: ") +
             channelWithReference(transaction.payment_method, transaction.reference_code, u"%1 (Ref: %2)")},
        {{520, 226, 390, 22},
         QStringLiteral("Academic Session: %1 \u2014 %2").arg(transaction.academic_year, transaction.term)},
    };
    // Only the first entry, the learner's name, is bold; a line put before it in the list would
    // take the bold instead.
    bool first = true;
    for (const auto &line : particulars) {
        drawFittedText(&p, line.box, kLeft, line.text, 12, 8, first, false);
        first = false;
    }

    fillShapes(p, documentPalette::navy);
    p.drawRect(QRectF(68, 280, 864, 38));
    p.setPen(documentColour(documentPalette::paper));
    // The columns end at 534, 720 and 916, which leaves 16 units to the bar's right edge at 932.
    // The amount row below repeats the same positions and widths, so both must move together.
    drawPlainText(p, QRectF(84, 280, 450, 38), kLeft, QStringLiteral("VOTEHEAD / FEE DESCRIPTION"), 11, true);
    drawPlainText(p, QRectF(540, 280, 180, 38), kCentred, QStringLiteral("REFERENCE CODE"), 11, true);
    drawPlainText(p, QRectF(720, 280, 196, 38), kRight,
                  QStringLiteral("AMOUNT (%1)").arg(money->currencyCode()), 11, true);

    outlineShapes(p, documentPalette::border, 1.2, documentPalette::paper);
    p.drawRect(QRectF(68, 318, 864, 52));
    p.setPen(documentColour(documentPalette::ink));
    drawPlainText(p, QRectF(84, 318, 450, 52), kLeft, transaction.votehead, 13, true);
    drawPlainText(p, QRectF(540, 318, 180, 52), kCentred, transaction.reference_code, 12, false);
    // Colours the amount alone, in the same green as the seal.
    p.setPen(QColor::fromString(QLatin1StringView("#059669")));
    drawPlainText(p, QRectF(720, 318, 196, 52), kRight, money->formatCurrency(transaction.amount), 16, true);

    outlineShapes(p, documentPalette::border, 1.2, documentPalette::panel);
    p.drawRoundedRect(QRectF(68, 392, 540, 110), 8, 8);
    p.setPen(documentColour(documentPalette::navy));
    drawPlainText(p, QRectF(84, 404, 500, 20), kLeft, QStringLiteral("STUDENT RUNNING FEE ACCOUNT SUMMARY"),
                  11, true);
    p.setPen(documentColour(documentPalette::slate));
    drawPlainText(
        p, QRectF(84, 434, 500, 24), kLeft,
        QStringLiteral("Current Closing Fee Balance:   %1").arg(money->formatCurrency(learner.balance)), 12,
        true);
    drawPlainText(p, QRectF(84, 464, 500, 22), kLeft,
                  QStringLiteral("Served & Posted By: %1").arg(transaction.recorded_by), 10, false);

    // Seal and QR panel fill the space right of the summary box, which ends at 608: the seal spans
    // 636 to 776, the panel 798 to 928.
    drawSealStamp(&p, QRectF(636, 388, 140, 140), schoolName, QStringLiteral("PAID / POSTED"),
                  QColor::fromString(QLatin1StringView("#059669")));
    drawQrPanel(&p, QRectF(798, 392, 130, 130), feeReceiptPayload(transaction, learner));
    paintCode128(&p, QRectF(68, 536, 420, 54), feeReceiptBarcodeText(transaction, learner));

    p.setPen(documentColour(documentPalette::label));
    drawPlainText(p, QRectF(68, 686, 864, 22), kCentred,
                  QStringLiteral("OFFICIAL FINANCIAL VOUCHER  \u2022  %1").arg(schoolName.toUpper()), 9,
                  true);
}

bool writeFeeReceiptPdf(const FeeTransactionRecord &transaction, const StudentRecord &learner,
                        const QString &path, QString *error) {
    // The title's marker is filled here, while the one in errorText is handed on unfilled.
    const PdfDocument document{
        .title = QStringLiteral("Official Fee Receipt - %1").arg(transaction.receipt_no),
        .orientation = PageOrientation::Portrait,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to open PDF file for writing: %1"),
    };
    return writePdfPage(
        path, document,
        [&](QPainter &painter, const QRectF &page) { paintFeeReceipt(&painter, page, transaction, learner); },
        error);
}

} // namespace quellora
