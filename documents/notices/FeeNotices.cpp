/*
 * Paints fee payment slips, two to four on a portrait sheet with cut lines between them, and
 * writes them to a PDF. writeFeeNoticesPdf hands a paint callback to writePdfDocument; the
 * callback runs paintFeeNoticeSheets, which slices the learners into sheets and calls
 * paintFeeNotice for each. That function works out the slot height and draws the slips one below
 * the other. The sheet count, the slicing and the slot height all depend on the same clamped
 * number per sheet, so they must keep going through feeNoticesPerSheet. Learners are not filtered
 * by balance here: each one in the list gets a slip.
 */
#include "documents/notices/FeeNotices.h"

#include "core/curriculum/LocalizationManager.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

#include <algorithm>

namespace quellora {

namespace {

// Texts shared by all slips of a sheet, made once per sheet. They are filled with designated
// initialisers, which must follow the order of these fields.
struct SlipTexts {
    QString schoolName;
    QString title;
    QString dueDate;
    QString instructionsSetting;
    QString paymentChannels;
};

// Offsets from y are fixed and do not scale with height; only the card outline does. The lowest
// item ends at y + 172, well inside the smallest slot of 326.5 units. The left column ends at x =
// 572 and the right one starts at 644, so long texts do not meet.
void paintSlip(QPainter &p, qreal y, qreal height, const StudentRecord &learner, const SlipTexts &texts) {
    const QLatin1StringView red("#991b1b");
    QPen cardPen(documentColour(documentPalette::border), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(cardPen);
    p.setBrush(documentColour(documentPalette::paper));
    p.drawRoundedRect(QRectF(36, y, 928, height), 8, 8);
    fillShapes(p, documentPalette::navy);
    p.drawRoundedRect(QRectF(36, y, 928, 38), 8, 8);
    fillShapes(p, documentPalette::amber);
    // Covers the last 4 units of the 38-unit navy band, so it has to be drawn after it.
    p.drawRect(QRectF(36, y + 34, 928, 4));
    drawBrandingHeader(&p, QRectF(48, y + 3, 32, 32));

    p.setPen(documentColour(documentPalette::paper));
    drawFittedText(&p, QRectF(88, y + 4, 520, 28), documentAlign::left, texts.schoolName.toUpper(), 14, 10,
                   true, false);
    p.setPen(documentColour(QLatin1StringView("#fbbf24")));
    drawFittedText(&p, QRectF(644, y + 4, 308, 28), documentAlign::right, texts.title, 11, 8, true, false);

    p.setPen(documentColour(documentPalette::ink));
    // Both values go into one arg() call, which fills them in a single pass; with chained calls a
    // name containing %2 would be filled in again.
    drawFittedText(&p, QRectF(52, y + 46, 520, 24), documentAlign::left,
                   QStringLiteral("%1  (%2)").arg(learner.full_name.toUpper(), learner.admission_no), 15, 11,
                   true, false);
    p.setPen(documentColour(documentPalette::contact));
    drawFittedText(&p, QRectF(52, y + 70, 520, 20), documentAlign::left,
                   QStringLiteral("Grade/Stream: %1 (%2)  \u2022  Guardian: %3 (%4)")
                       .arg(learner.grade_level,
                            learner.stream.isEmpty() ? QStringLiteral("East") : learner.stream,
                            learner.guardian_name, learner.guardian_phone),
                   10, 8, false, false);

    outlineShapes(p, QLatin1StringView("#fca5a5"), 1.2, QLatin1StringView("#fef2f2"));
    p.drawRoundedRect(QRectF(644, y + 48, 306, 56), 6, 6);
    p.setPen(documentColour(red));
    drawFittedText(&p, QRectF(652, y + 52, 290, 18), documentAlign::centred,
                   QStringLiteral("TOTAL OUTSTANDING BALANCE:"), 9, 7, true, false);
    drawFittedText(&p, QRectF(652, y + 70, 290, 30), documentAlign::centred,
                   LocalizationManager::instance()->formatCurrency(learner.balance), 20, 14, true, false);

    p.setPen(documentColour(documentPalette::ink));
    drawPlainText(p, QRectF(52, y + 110, 520, 18), Qt::AlignLeft | Qt::AlignTop,
                  QStringLiteral("Payment Instructions:"), 9, true);
    // The caller's payment channels win over the school's setting, and the built-in sentence is
    // used only when both are empty. Only that last sentence names the learner's admission number.
    QString instructions = texts.paymentChannels;
    if (instructions.isEmpty()) instructions = texts.instructionsSetting;
    if (instructions.isEmpty())
        instructions =
            QStringLiteral("Pay via the school Bursar's office or official school bank/mobile account "
                           "using Admission No: %1")
                .arg(learner.admission_no);
    p.setPen(documentColour(documentPalette::slate));
    drawPlainText(p, QRectF(52, y + 128, 520, 34), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                  instructions, 9, false);

    p.setPen(documentColour(QLatin1StringView("#b91c1c")));
    drawFittedText(&p, QRectF(644, y + 112, 306, 20), documentAlign::right,
                   QStringLiteral("Due Date: %1").arg(texts.dueDate), 10, 8, true, false);
    p.setPen(QPen(documentColour(documentPalette::signatureRule), 1));
    p.drawLine(QPointF(744, y + 154), QPointF(948, y + 154));
    p.setPen(documentColour(documentPalette::label));
    drawFittedText(&p, QRectF(744, y + 156, 204, 16), documentAlign::centred,
                   QStringLiteral("Bursar Stamp & Signature"), 8, 6, false, false);
}

void paintCutLine(QPainter &p, qreal yc) {
    p.setPen(QPen(documentColour(documentPalette::signatureRule), 1.2, Qt::DashLine, Qt::SquareCap,
                  Qt::BevelJoin));
    // The line is drawn in two halves, leaving x from 440 to 560 free for the label, which is
    // centred on yc by starting 8 units above it.
    p.drawLine(QPointF(36, yc), QPointF(440, yc));
    p.drawLine(QPointF(560, yc), QPointF(964, yc));
    p.setPen(documentColour(documentPalette::label));
    drawPlainText(p, QRectF(440, yc - 8, 120, 16), documentAlign::centred,
                  QStringLiteral("\u2702  Cut Here  \u2702"), 8, true);
}

} // namespace

// Out-of-range requests are pulled in, not refused: 1 gives 2 and 9 gives 4. The result is never
// zero, so callers can divide by it, and clamping it again changes nothing.
int feeNoticesPerSheet(int requested) {
    return std::clamp(requested, 2, 4);
}

int feeNoticeSheetCount(qsizetype learners, int requestedPerSheet) {
    const int perSheet = feeNoticesPerSheet(requestedPerSheet);
    // Rounds up so that a part-filled last sheet counts: 7 learners at 3 per sheet give (7 + 2) /
    // 3 = 3 sheets.
    return learners <= 0 ? 0 : int((learners + perSheet - 1) / perSheet);
}

// Paints one sheet only; learners beyond the number per sheet are left out, so a longer list has
// to be sliced first, as paintFeeNoticeSheets does.
void paintFeeNotice(QPainter *painter, const QRectF &target, const QList<StudentRecord> &learners,
                    int noticesPerSheet, const QString &termLabel, const QString &dueDate,
                    const QString &paymentChannels, const QString &remark) {
    Q_UNUSED(remark);
    if (!painter || learners.isEmpty()) return;
    PageSpace space(painter, target, PageOrientation::Portrait);
    const SlipTexts texts{
        .schoolName =
            paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution")),
        .title = QStringLiteral("FEE PAYMENT NOTICE  \u2022  %1").arg(termLabel),
        .dueDate = dueDate.isEmpty() ? QStringLiteral("Immediate / Before Opening") : dueDate,
        .instructionsSetting = paintedSetting(QStringLiteral("fee_payment_instructions")),
        .paymentChannels = paymentChannels,
    };
    const int n = feeNoticesPerSheet(noticesPerSheet);
    // Slots share 1366 units less a 20-unit gap between neighbours. For three, (1366 - 40) / 3 =
    // 442, so slips start at 24, 486 and 948 and the last ends at 1390.
    const qreal slot = (1366.0 - 20.0 * (n - 1)) / n;
    // The slot height comes from n, not from this count, so slips on a part-filled last sheet keep
    // the size of the others.
    const qsizetype onSheet = std::min<qsizetype>(n, learners.size());
    for (qsizetype i = 0; i < onSheet; ++i) {
        const qreal y = 24 + i * (slot + 20);
        paintSlip(*painter, y, slot, learners[i], texts);
        // Adding 10 puts the line in the middle of the gap: at 476 between slips ending at 466 and
        // starting at 486. The last slip painted gets none.
        if (i + 1 < onSheet) paintCutLine(*painter, y + slot + 10);
    }
}

void paintFeeNoticeSheets(QPainter &painter, const QRectF &page, const QList<StudentRecord> &learners,
                          int noticesPerSheet, const QString &termLabel, const QString &dueDate,
                          const QString &paymentChannels, const QString &remark,
                          const std::function<bool()> &newPage) {
    const int perSheet = feeNoticesPerSheet(noticesPerSheet);
    const int sheets = feeNoticeSheetCount(learners.size(), perSheet);
    for (int sheet = 0; sheet < sheets; ++sheet) {
        // The first sheet uses the page already open, so a new one is asked for only from the
        // second on. When that fails, the remaining sheets are dropped.
        if (sheet > 0 && !newPage()) return;
        // mid() returns a shorter list at the end: 7 learners at 3 per sheet are taken from 0, 3
        // and 6, the last slice holding one.
        paintFeeNotice(&painter, page, learners.mid(qsizetype(sheet) * perSheet, perSheet), perSheet,
                       termLabel, dueDate, paymentChannels, remark);
    }
}

bool writeFeeNoticesPdf(const QList<StudentRecord> &learners, int noticesPerSheet, const QString &termLabel,
                        const QString &dueDate, const QString &paymentChannels, const QString &remark,
                        const QString &path, QString *error) {
    // Refused here because an empty list gives zero sheets, which would leave a document with no
    // notice painted on it.
    if (learners.isEmpty()) {
        if (error) *error = QStringLiteral("No student records provided for fee notices.");
        return false;
    }
    const PdfDocument document{
        .title = QStringLiteral("Fee Reminder Notices"),
        .orientation = PageOrientation::Portrait,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to create PDF file: %1"),
    };
    return writePdfDocument(
        path, document,
        [&](QPainter &painter, const QRectF &page, const std::function<bool()> &newPage) {
            // The lambda holds references to this function's parameters, so it must not be kept
            // beyond this call.
            paintFeeNoticeSheets(painter, page, learners, noticesPerSheet, termLabel, dueDate,
                                 paymentChannels, remark, newPage);
        },
        error);
}

} // namespace quellora
