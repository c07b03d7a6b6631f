/*
 * Lays out an end-of-term letter to the parent or guardian of one learner on a page 1000 units
 * wide and 1414 high, and can write it to a PDF through the same paint function. Small helpers
 * settle the academic year, the reference line and the QR text. The painter settles the year first
 * and hands the result to the other two, so the letter, its reference and its code agree. Most of
 * the wording is fixed, with the caller's texts, school settings and the learner's record filled
 * in. Sections stand at fixed heights, so a long text does not push down what follows.
 */
#include "documents/circulars/EndOfTermCircular.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/util/Clock.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>
#include <QRegularExpression>

namespace quellora {

namespace {

// Plain ints, as the alignment flags and Qt::TextWordWrap come from different Qt enums and are
// joined into one set of drawing flags.
constexpr int kTopLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr int kWrapped = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Replaces an empty text and nothing else: a string of blanks is kept and prints as blanks.
QString orDefault(const QString &text, const QString &fallback) {
    return text.isEmpty() ? fallback : text;
}

// Draws a heading at y and a wrapped body in a box 70 high that starts 22 below it. It does not
// report the height used, so callers choose each y themselves and must allow for the longest text
// they expect.
void paintSection(QPainter &p, qreal y, const QString &heading, const QString &body) {
    p.setPen(documentColour(documentPalette::ink));
    drawPlainText(p, QRectF(54, y, 892, 20), kTopLeft, heading, 11, true);
    p.setPen(documentColour(documentPalette::slate));
    drawPlainText(p, QRectF(54, y + 22, 892, 70), kWrapped, body, 10, false);
}

} // namespace

// A year passed in wins and is used as written. Otherwise the setting is asked for, with the
// calendar year as its default. Passing a year that this function has already settled gives the
// same year back, so the helpers below can call it again without harm.
QString circularAcademicYear(const QString &academicYear) {
    // A letter printed without a year is for the school's current one, never a fixed year.
    return academicYear.isEmpty()
               ? paintedSetting(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year()))
               : academicYear;
}

// The pattern matches one whitespace character at a time, so two blanks give two underscores.
// "Term 2" with year 2026 gives "REF: QLA/CIR/2026/TERM_2". toUpper() returns a new string, so the
// replacement leaves the caller's term as it was.
QString circularReference(const QString &term, const QString &academicYear) {
    return QStringLiteral("REF: QLA/CIR/%1/%2")
        .arg(circularAcademicYear(academicYear),
             term.toUpper().replace(QRegularExpression(QStringLiteral("\\s")), QStringLiteral("_")));
}

// Settles the year by the same rule as the reference line, so an empty year does not leave an
// empty field in the code.
QString circularPayload(const StudentRecord &learner, const QString &term, const QString &academicYear) {
    return verificationPayload(QLatin1StringView("CIRCULAR"),
                               {learner.admission_no, circularAcademicYear(academicYear), term});
}

void paintEndOfTermCircular(QPainter *painter, const QRectF &target, const StudentRecord &learner,
                            const QString &term, const QString &academicYear, const QString &closingDate,
                            const QString &reopeningDate, const QString &guidance,
                            const QString &nextTermFees) {
    if (!painter) return;
    // Declared before the first shape and alive until the function ends, since the numbers below
    // are page units and not those of target.
    PageSpace space(painter, target, PageOrientation::Portrait);
    QPainter &p = *painter;
    const QString schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution"));
    const QString motto = paintedSetting(QStringLiteral("school_motto"));
    const QString nemisCode = paintedSetting(QStringLiteral("nemis_code"));
    const QString address = paintedSetting(QStringLiteral("school_address"));
    const QString phone = paintedSetting(QStringLiteral("school_phone"));
    const QString email = paintedSetting(QStringLiteral("school_email"));
    const QString principal =
        paintedSetting(QStringLiteral("principal_name"), QStringLiteral("School Principal"));
    const QString instructions = paintedSetting(QStringLiteral("fee_payment_instructions"));
    // Settled once for the reference, the subject line and the QR text, so that the three cannot
    // differ within one letter.
    const QString year = circularAcademicYear(academicYear);
    // Formatted once, so the fee line and the red notice show the same amount in the same form.
    const QString balance = LocalizationManager::instance()->formatCurrency(learner.balance);

    fillShapes(p, documentPalette::paper);
    p.drawRect(QRectF(0, 0, 1000, 1414));
    p.setPen(QPen(documentColour(documentPalette::ink), 2));
    // The border is stroked without a fill and so leaves the paper inside it as it is.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(36, 36, 928, 1342));
    drawBrandingHeader(&p, QRectF(54, 52, 92, 92));

    p.setPen(documentColour(documentPalette::ink));
    // The heading lines start at 160 to clear the branding on the left, which ends at 146. They
    // are therefore centred on 550 and not on the middle of the page.
    drawFittedSerifText(&p, QRectF(160, 52, 780, 36), documentAlign::centred, schoolName.toUpper(), 26, 16,
                        true, false);
    p.setPen(documentColour(QLatin1StringView("#b45309")));
    drawFittedText(&p, QRectF(160, 90, 780, 20), documentAlign::centred,
                   mottoLine(motto, QStringLiteral("\"%1\"")), 12, 9, true, true);
    p.setPen(documentColour(documentPalette::contact));
    // One arg() call fills the four markers in a single pass, so a percent sign in a setting is
    // not read as a marker.
    drawFittedText(&p, QRectF(160, 112, 780, 18), documentAlign::centred,
                   QStringLiteral("%1  \u2022  Tel: %2  \u2022  Email: %3  \u2022  NEMIS: %4")
                       .arg(address, phone, email, nemisCode),
                   10, 8, false, false);
    p.setPen(QPen(documentColour(documentPalette::ink), 2.5));
    p.drawLine(QPointF(54, 156), QPointF(946, 156));
    p.setPen(QPen(documentColour(documentPalette::amber), 1.5));
    p.drawLine(QPointF(54, 160), QPointF(946, 160));

    p.setPen(documentColour(documentPalette::ink));
    drawPlainText(p, QRectF(54, 172, 400, 20), kTopLeft, circularReference(term, year), 10, true);
    // The reference box ends at 454 and this one starts at 546, so the two can share a line. The
    // date is the day of printing and is independent of the closing date.
    drawPlainText(
        p, QRectF(546, 172, 400, 20), Qt::AlignRight | Qt::AlignTop,
        QStringLiteral("Date: %1").arg(Clock::currentDate().toString(QStringLiteral("dd MMMM yyyy"))), 10,
        true);
    drawPlainText(p, QRectF(54, 202, 892, 22), kTopLeft,
                  QStringLiteral("TO THE PARENT / GUARDIAN OF: %1").arg(learner.full_name.toUpper()), 11,
                  true);
    drawPlainText(p, QRectF(54, 226, 892, 20), kTopLeft,
                  QStringLiteral("Admission No: %1  |  Class/Grade: %2 (%3)  |  Residency: %4")
                      .arg(learner.admission_no, learner.grade_level,
                           orDefault(learner.stream, QStringLiteral("East")), learner.boarding_status),
                  10, false);

    // The band is painted before its text, which uses the same rectangle in the paper colour and
    // would be lost if the order were reversed.
    fillShapes(p, documentPalette::navy);
    p.drawRoundedRect(QRectF(54, 258, 892, 34), 4, 4);
    p.setPen(documentColour(documentPalette::paper));
    drawFittedText(
        &p, QRectF(54, 258, 892, 34), documentAlign::centred,
        QStringLiteral("RE: END OF %1 %2 VALEDICTORY & TERM CLOSING CIRCULAR").arg(term.toUpper(), year), 13,
        10, true, false);

    // The closing date is a string that prints as the caller wrote it, with no parsing, so its
    // format is the caller's choice. The same holds for the reopening date below.
    paintSection(
        p, 308, QStringLiteral("1. Term Closing & Academic Appreciation:"),
        QStringLiteral("We give glory to Almighty God and express heartfelt appreciation to all parents and "
                       "guardians for your tireless cooperation throughout %1. The school officially closed "
                       "on %2. All learners have received their comprehensive summative evaluation and CBC "
                       "rubric progress records.")
            .arg(term, orDefault(closingDate, QStringLiteral("Friday, 27th November 2026"))));
    paintSection(
        p, 396, QStringLiteral("2. Next Term Official Opening Date:"),
        QStringLiteral("The school will reopen for the next academic session on %1. All day scholars must "
                       "arrive by 7:15 AM in full school uniform, and boarders are expected on the reporting "
                       "afternoon before 4:00 PM for luggage clearance and roll call.")
            .arg(orDefault(reopeningDate, QStringLiteral("Tuesday, 5th January 2027"))));

    // This section is drawn by hand because a box with separate lines takes the place of the
    // paragraph. Its heading repeats the left edge, size and weight used in paintSection, so a
    // change of style there has to be made here too.
    p.setPen(documentColour(documentPalette::ink));
    drawPlainText(p, QRectF(54, 484, 892, 20), kTopLeft,
                  QStringLiteral("3. School Fees & Financial Obligation:"), 11, true);
    outlineShapes(p, documentPalette::border, 1.2, documentPalette::panel);
    // The box ends at 596, 14 above the next section at 610. Its lines end at 610 across, which
    // leaves the right side free for the notice starting at 676.
    p.drawRoundedRect(QRectF(54, 508, 892, 88), 6, 6);
    p.setPen(documentColour(documentPalette::ink));
    drawPlainText(p, QRectF(70, 516, 540, 20), kTopLeft,
                  QStringLiteral("\u2022 Next Term Tuition & Fees Estimate: %1")
                      .arg(orDefault(nextTermFees, QStringLiteral("Refer to term fee schedule"))),
                  10, false);
    drawPlainText(p, QRectF(70, 538, 540, 20), kTopLeft,
                  QStringLiteral("\u2022 Current Outstanding Fee Balance: %1").arg(balance), 10, false);
    // Both forms quote the admission number, so a payment can be matched to the learner. The
    // school's own instructions replace the sentence about the Bursar's Office, and may wrap
    // within 28 units.
    drawPlainText(
        p, QRectF(70, 560, 540, 28), kWrapped,
        instructions.isEmpty()
            ? QStringLiteral("\u2022 Payment Reference: Quote Admission No %1 at the Bursar's Office.")
                  .arg(learner.admission_no)
            : QStringLiteral("\u2022 %1 (Ref: %2)").arg(instructions, learner.admission_no),
        10, false);
    // The notice appears from a balance of 2 cents upwards. At 1 cent, at zero or with a negative
    // balance the right side of the box stays empty, while the balance line on the left prints in
    // each case.
    if (learner.balance.cents() > 1) {
        outlineShapes(p, QLatin1StringView("#ef4444"), 1.2, QLatin1StringView("#fef2f2"));
        p.drawRoundedRect(QRectF(676, 522, 254, 58), 6, 6);
        p.setPen(documentColour(QLatin1StringView("#991b1b")));
        // The text box lies 6 units inside the red frame at the sides and 4 at the top and bottom,
        // so wrapped lines keep off the border.
        drawFittedText(&p, QRectF(682, 526, 242, 50), documentAlign::centred | Qt::TextWordWrap,
                       QStringLiteral("NOTICE: Outstanding balance of %1 must be cleared before reopening.")
                           .arg(balance),
                       10, 8, true, false);
    }

    // Guidance from the caller replaces the whole standard paragraph and is not added to it. The
    // body box ends at 702, just above the closing line at 708.
    paintSection(
        p, 610, QStringLiteral("4. General Guidance & Holiday Assignments:"),
        orDefault(guidance, QStringLiteral("Learners have been issued holiday revision booklets and CBC "
                                           "community service projects. We kindly urge parents to monitor "
                                           "online activities, nurture sound moral discipline, and ensure "
                                           "learners return with their completed project portfolios on "
                                           "opening day.")));

    p.setPen(documentColour(documentPalette::ink));
    drawPlainText(p, QRectF(54, 708, 340, 20), kTopLeft, QStringLiteral("Yours faithfully in Education,"), 10,
                  false);
    p.setPen(documentColour(documentPalette::navy));
    // The name ends at 774, the rule lies at 776 and the caption starts at 780, so the three move
    // as one block.
    drawFittedSerifText(&p, QRectF(54, 748, 340, 26), documentAlign::left, principal, 17, 12, false, true);
    p.setPen(QPen(documentColour(documentPalette::label), 1.2));
    p.drawLine(QPointF(54, 776), QPointF(320, 776));
    p.setPen(documentColour(documentPalette::label));
    drawPlainText(p, QRectF(54, 780, 340, 18), kTopLeft, QStringLiteral("PRINCIPAL & SECRETARY TO BOM"), 9,
                  true);

    drawSealStamp(&p, QRectF(410, 706, 130, 130), schoolName, QStringLiteral("APPROVED"),
                  documentColour(documentPalette::navy));
    // Given the settled year and not the raw argument, which may be empty. Seal and panel both end
    // at 836, the lowest point of the letter's content.
    drawQrPanel(&p, QRectF(780, 716, 120, 120), circularPayload(learner, term, year));
}

// The texts are neighbouring parameters of one type, so the compiler does not notice two that are
// swapped. Their order here matches that of the paint function, apart from the path and error at
// the end.
bool writeCircularPdf(const StudentRecord &learner, const QString &term, const QString &academicYear,
                      const QString &closingDate, const QString &reopeningDate, const QString &guidance,
                      const QString &nextTermFees, const QString &path, QString *error) {
    const PdfDocument document{
        .title = QStringLiteral("End of Term Circular - %1").arg(learner.full_name),
        .orientation = PageOrientation::Portrait,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to create PDF file: %1"),
    };
    // The callback refers to the arguments without copying them, so it must run before this call
    // returns. Success and error text come from the page writer.
    return writePdfPage(
        path, document,
        [&](QPainter &painter, const QRectF &page) {
            paintEndOfTermCircular(&painter, page, learner, term, academicYear, closingDate, reopeningDate,
                                   guidance, nextTermFees);
        },
        error);
}

} // namespace quellora
