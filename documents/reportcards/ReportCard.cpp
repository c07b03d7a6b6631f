/*
 * Turns a learner's marks into a one-page report card and writes one card or a whole run of them
 * to a PDF. The marks are first reduced to a set of figures: the rows to print, their points, the
 * mean and the overall grade. The table, summary, competency bars and verification payload are all
 * drawn from that one set, so they agree with each other. Below the table the layout floats: each
 * block's top is worked out from the bottom of the one above. Both writers share the painter and
 * the document settings, and both refuse a learner who has no marks.
 */
#include "documents/reportcards/ReportCard.h"

#include "core/academics/ClassRanking.h"
#include "core/curriculum/CbcRubric.h"
#include "core/util/Clock.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

#include <algorithm>

namespace quellora {

namespace {

constexpr int kLeft = documentAlign::left;
constexpr int kCentred = documentAlign::centred;
constexpr int kRight = documentAlign::right;

// Rows at their full height up to this many; more marks share the same height, each row lower.
constexpr int kRowsAtFullHeight = 13;
// Thirteen rows of 38 units take 494, so the table body ends at 866 at the lowest, however many
// marks there are.
constexpr qreal kRowHeight = 38.0;
// Seven rows of 24 units from an offset of 34 end at 202, inside the 210-unit panel; an eighth
// would fall out of it.
constexpr int kCompetenciesShown = 7;
constexpr int kBandsShown = 9;

// Takes any colour, where fillShapes is used here with palette names and literals; grade colours
// are worked out at run time and come through this one. It turns the pen off, so text drawn next
// needs a pen of its own.
void fill(QPainter &painter, const QColor &colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
}

void pen(QPainter &painter, QLatin1StringView colour) {
    painter.setPen(documentColour(colour));
}

// A plain line of text kept inside its box: what does not fit is cut at the box's edge rather
// than drawn over the panel beside it. drawText into a rectangle clips to it by itself when the
// text overruns it; a clip set for every text would cost each PDF page a clip path and a reset
// of the drawing state per line.
void plainText(QPainter &painter, const QRectF &box, int flags, const QString &text, const QFont &font) {
    painter.setFont(font);
    painter.drawText(box, flags, text);
}

// Grade colours come from the catalogue as "#rrggbb"; one it cannot parse paints grey rather
// than black.
QColor gradeColour(const QString &text) {
    const QColor colour = QColor::fromString(text);
    return colour.isValid() ? colour : documentColour(documentPalette::label);
}

// QString::number ignores the locale, so the decimal mark is a point in every language. The
// printed mean and the payload both come through here and so carry the same digits: 71.04 gives
// "71.0" in each.
QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

} // namespace

// The score cell and the mean both use this value, so a reader who averages the printed column
// arrives at the printed mean.
double reportCardMarkScore(const AssessmentRecord &mark) {
    return shownMark(mark.score);
}

// Points stored with the mark win. Zero or less counts as not recorded, and the points are then
// looked up from the score in the card's curriculum, so figures.curriculumId must be set before
// this is called.
double reportCardMarkPoints(const ReportCardFigures &figures, const AssessmentRecord &mark) {
    return mark.points_real > 0.0
               ? mark.points_real
               : CurriculumRegistry::instance()->gradeForScore(figures.curriculumId, mark.score).points;
}

ReportCardFigures reportCardFigures(const StudentRecord &learner,
                                    const QList<AssessmentRecord> &assessments) {
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    ReportCardFigures figures;
    // The id comes first, since the curriculum lookup, the points of each mark and the overall
    // grade all depend on it.
    figures.curriculumId = registry->normalizeCurriculumId(learner.curriculum_id, learner.grade_level);
    figures.curriculum = registry->findCurriculum(figures.curriculumId);
    // A subject shows one figure, the one its broadsheet cell shows: a second exam type of it
    // printed beside the first, each without its name, was added into the card's mean while the
    // broadsheet counted the later only.
    figures.rows = marksShownBySubject(assessments);
    figures.count = int(figures.rows.size());
    // The card adds up what its rows print: each score as a whole percentage, each mark's points.
    double sum = 0.0;
    // as_const keeps the loop from detaching the implicitly shared list, which would copy it for
    // nothing.
    for (const AssessmentRecord &mark : std::as_const(figures.rows)) {
        sum += reportCardMarkScore(mark);
        figures.totalPoints += reportCardMarkPoints(figures, mark);
    }
    // Without marks the mean is 0 rather than a division by zero, and the overall grade is then
    // the one for 0. The PDF writers turn such a card away before it gets this far. Scores of 70,
    // 81 and 62 add up to 213 and give a mean of 71.
    figures.mean = figures.count > 0 ? sum / figures.count : 0.0;
    // The ceiling counts only the subjects shown: three rows at 8 points each make 24.
    figures.maximumPoints = figures.count * figures.curriculum.maxPoints;
    figures.overall = registry->gradeForScore(figures.curriculumId, figures.mean);
    return figures;
}

// Term and year are part of the payload, so two cards of one learner with the same mean still
// differ when their terms do.
QString reportCardPayload(const StudentRecord &learner, const ReportCardFigures &figures, const QString &term,
                          const QString &academicYear) {
    return verificationPayload(QLatin1StringView("REPORT"), {learner.admission_no, figures.curriculumId, term,
                                                             academicYear, oneDecimal(figures.mean)});
}

// The level is derived from the card's mean, not from marks of its own: by position in the list it
// lies 3 points under, at, or 3 points over the mean, and then repeats. A mean of 71 gives 0.68,
// 0.71, 0.74, 0.68 and so on. The clamp holds it from 0.25 to 0.99, so a mean of 98 gives 0.99 at
// the third place, not 1.01. A card without marks gives 0, which the clamp would otherwise raise
// to 0.25.
double competencyLevel(const ReportCardFigures &figures, int k) {
    if (figures.count == 0) return 0.0;
    return std::clamp((figures.mean + 3.0 * ((k % 3) - 1)) / 100.0, 0.25, 0.99);
}

// The value starts 116 units after the label, 2 past the label's own box, so a pair at x 68 has
// its value at 184. With wraps set, the value may break over lines inside its 24 units.
void drawLabelValuePair(QPainter *painter, const QString &label, const QString &value, qreal x, qreal y,
                        qreal valueWidth, bool wraps) {
    if (!painter) return;
    pen(*painter, documentPalette::label);
    drawFittedText(painter, QRectF(x, y, 114, 22), kLeft, label, 10, 7, true, false);
    pen(*painter, documentPalette::ink);
    drawFittedText(painter, QRectF(x + 116, y - 2, valueWidth, 24), wraps ? kLeft | Qt::TextWordWrap : kLeft,
                   value, 11, 7, true, false);
}

void paintReportCard(QPainter *painter, const QRectF &target, const ReportCardData &card, const QString &term,
                     const QString &academicYear, const QString &classTeacherRemarks,
                     const QString &principalEndorsement, const QString &nextTermOpening) {
    if (!painter) return;
    const StudentRecord &learner = card.learner;
    PageSpace space(painter, target, PageOrientation::Portrait);
    QPainter &p = *painter;
    const CurriculumRegistry *registry = CurriculumRegistry::instance();

    const QString schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution"));
    const QString motto = paintedSetting(QStringLiteral("school_motto"));
    const QString nemisCode = paintedSetting(QStringLiteral("nemis_code"));
    const QString address = paintedSetting(QStringLiteral("school_address")).trimmed();
    const QString phone = paintedSetting(QStringLiteral("school_phone")).trimmed();
    const QString email = paintedSetting(QStringLiteral("school_email")).trimmed();
    const QString principalName =
        paintedSetting(QStringLiteral("principal_name"), QStringLiteral("School Principal"));
    // Worked out once for the whole page; the rows below are a reference into it, so it has to
    // outlive them.
    const ReportCardFigures figures = reportCardFigures(learner, card.assessments);
    const QList<AssessmentRecord> &assessments = figures.rows;
    const CurriculumDefinition &curriculum = figures.curriculum;
    const QColor overallColour = gradeColour(figures.overall.colour);
    // One string serves both the QR panel and the reference in the footer, which must point to the
    // same card.
    const QString payload = reportCardPayload(learner, figures, term, academicYear);

    // The page is painted from back to front: this sheet covers whatever the target held, so it
    // has to come before everything else.
    fillShapes(p, documentPalette::paper);
    p.drawRect(QRectF(0, 0, 1000, 1414));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(documentColour(documentPalette::navy), 4));
    p.drawRoundedRect(QRectF(28, 28, 944, 1358), 10, 10);
    p.setPen(QPen(documentColour(documentPalette::amber), 1.6));
    p.drawRoundedRect(QRectF(36, 36, 928, 1342), 7, 7);

    drawBrandingHeader(&p, QRectF(56, 54, 92, 92));

    pen(p, documentPalette::navy);
    drawFittedSerifText(&p, QRectF(160, 52, 580, 34), kLeft, schoolName.toUpper(), 26, 14, true, false);
    if (!motto.trimmed().isEmpty()) {
        pen(p, QLatin1StringView("#b45309"));
        plainText(p, QRectF(160, 86, 580, 20), kLeft, QStringLiteral("Motto: \"%1\"").arg(motto),
                  documentFont(13, true, true));
    }

    // The settings were trimmed above, so one holding only spaces counts as missing, and a missing
    // one leaves neither an empty label nor a stray separator.
    QStringList contact;
    if (!address.isEmpty()) contact << address;
    if (!phone.isEmpty()) contact << QStringLiteral("Tel: %1").arg(phone);
    if (!email.isEmpty()) contact << QStringLiteral("Email: %1").arg(email);
    pen(p, documentPalette::contact);
    const QFont contactFont = documentFont(11, true, false);
    plainText(p, QRectF(160, 108, 580, 18), kLeft, contact.join(QStringLiteral("  |  ")), contactFont);
    // Without a centre code the line names the curriculum and its region instead, so it does not
    // show an empty code.
    const QString standard =
        nemisCode.trimmed().isEmpty()
            ? QStringLiteral("Curriculum Standard: %1 (%2)").arg(curriculum.name, curriculum.region)
            : QStringLiteral("Reg / Center Code: %1  |  %2").arg(nemisCode, curriculum.name);
    plainText(p, QRectF(160, 126, 580, 18), kLeft, standard, contactFont);

    outlineShapes(p, documentPalette::border, 1.2, documentPalette::panel);
    p.drawRoundedRect(QRectF(748, 54, 192, 90), 6, 6);
    fillShapes(p, documentPalette::navy);
    p.drawRoundedRect(QRectF(748, 54, 192, 24), 6, 6);
    pen(p, documentPalette::paper);
    const QFont controlFont = documentFont(10, true, false);
    plainText(p, QRectF(748, 54, 192, 24), kCentred, QStringLiteral("OFFICIAL REPORT CONTROL"), controlFont);
    pen(p, documentPalette::slate);
    plainText(p, QRectF(758, 84, 172, 16), kLeft, QStringLiteral("Academic Year: %1").arg(academicYear),
              controlFont);
    // The label in front of the term is the curriculum's own termLabel, so it changes with the
    // curriculum.
    plainText(p, QRectF(758, 102, 172, 16), kLeft, QStringLiteral("%1: %2").arg(curriculum.termLabel, term),
              controlFont);
    plainText(p, QRectF(758, 120, 172, 16), kLeft,
              QStringLiteral("Date: %1").arg(Clock::currentDate().toString(QStringLiteral("dd MMM yyyy"))),
              controlFont);

    p.setPen(QPen(documentColour(documentPalette::navy), 2.5));
    p.drawLine(QPointF(54, 158), QPointF(946, 158));
    p.setPen(QPen(documentColour(documentPalette::amber), 1.2));
    p.drawLine(QPointF(54, 163), QPointF(946, 163));

    p.setPen(QPen(documentColour(documentPalette::navy), 1.8));
    p.setBrush(documentColour(documentPalette::band));
    p.drawRoundedRect(QRectF(140, 176, 720, 36), 8, 8);
    pen(p, documentPalette::navy);
    drawFittedText(&p, QRectF(150, 178, 700, 32), kCentred,
                   QStringLiteral("%1 \u2014 OFFICIAL ACADEMIC REPORT CARD").arg(curriculum.name.toUpper()),
                   13, 8, true, false);

    outlineShapes(p, documentPalette::border, 1.2, documentPalette::panel);
    p.drawRoundedRect(QRectF(54, 224, 892, 96), 8, 8);
    // Takes the part after the last slash: "Admission No / UPI" becomes "UPI". A label with no
    // slash is used whole.
    const QString registrationLabel =
        curriculum.admissionNoLabel.section(QLatin1Char('/'), -1).trimmed().toUpper();
    // The left column's values end short of the right column's labels, which a 218-wide box
    // reached into: a long name ran over "GRADE & STREAM:". A name takes two lines before it
    // shrinks.
    constexpr qreal leftValueWidth = 382 - 4 - (68 + 116);
    drawLabelValuePair(&p, QStringLiteral("LEARNER NAME:"), learner.full_name.toUpper(), 68, 236,
                       leftValueWidth, true);
    drawLabelValuePair(&p, QStringLiteral("ADMISSION NO:"), learner.admission_no, 68, 262, leftValueWidth);
    // A learner without a UPI shows the admission number here as well, so the field is not left
    // blank.
    drawLabelValuePair(&p, QStringLiteral("%1:").arg(registrationLabel),
                       learner.nemis_upi.isEmpty() ? learner.admission_no : learner.nemis_upi, 68, 288,
                       leftValueWidth);
    // The class comes from the card's period record, not from the learner's grade_level, so a card
    // for another year can name the class of that year.
    drawLabelValuePair(&p, QStringLiteral("GRADE & %1:").arg(curriculum.streamLabel.toUpper()),
                       periodClassText(card.periodClass, academicYear), 382, 236);
    drawLabelValuePair(&p, QStringLiteral("CURRICULUM:"),
                       QStringLiteral("%1 \u2014 %2").arg(curriculum.shortName, learner.pathway), 382, 262);
    drawLabelValuePair(&p, QStringLiteral("RESIDENCY:"), learner.boarding_status, 382, 288);

    // The overall grade's colour fills the box and the text on it is in the paper colour, so a
    // very pale colour in the catalogue would make the text hard to read.
    fill(p, overallColour);
    p.drawRoundedRect(QRectF(724, 234, 208, 76), 8, 8);
    pen(p, documentPalette::paper);
    plainText(p, QRectF(724, 240, 208, 16), kCentred, QStringLiteral("OVERALL ACHIEVEMENT"),
              documentFont(10, true, false));
    drawFittedText(&p, QRectF(728, 256, 200, 28), kCentred,
                   QStringLiteral("%1 (%2%)").arg(figures.overall.code, oneDecimal(figures.mean)), 20, 12,
                   true, false);
    drawFittedText(&p, QRectF(728, 286, 200, 18), kCentred, figures.overall.descriptor.toUpper(), 9, 7, true,
                   false);

    // The table: header, one row per mark shown, then the summary under the last row.
    fillShapes(p, documentPalette::navy);
    p.drawRect(QRectF(54, 336, 892, 36));
    // Eight edges bound seven columns: column j runs from edge j to edge j + 1. The cells further
    // down repeat these positions as plain numbers, so a moved edge means moving the cells too.
    static constexpr qreal kEdges[] = {54, 92, 352, 428, 562, 642, 704, 946};
    const struct {
        const char *text;
        int flags;
    } headers[] = {{"#", kCentred},
                   {"SUBJECT / LEARNING AREA", kLeft},
                   {"SCORE", kCentred},
                   {"PERFORMANCE BAR", kLeft},
                   {"GRADE", kCentred},
                   {"PTS", kCentred},
                   {"TEACHER ASSESSMENT REMARKS", kLeft}};
    pen(p, documentPalette::paper);
    const QFont headerFont = documentFont(10, true, false);
    // Each heading starts 8 units inside its column and stops 4 short of the next one.
    for (int j = 0; j < 7; ++j)
        plainText(p, QRectF(kEdges[j] + 8, 336, kEdges[j + 1] - kEdges[j] - 12, 36), headers[j].flags,
                  QString::fromLatin1(headers[j].text), headerFont);

    // Every subject is a row: the summary under them adds up nothing the card does not print.
    const int rows = figures.count;
    // Past thirteen marks the same 494 units are divided evenly: 19 marks get 26 units each. This
    // is what keeps the blocks below on the page.
    const qreal rowHeight = rows > kRowsAtFullHeight ? kRowHeight * kRowsAtFullHeight / rows : kRowHeight;
    const qreal shrink = rowHeight / kRowHeight;
    // Type shrinks in step with the row but not below 5. With 19 rows the factor is about 0.68, so
    // size 10 becomes 7, size 11 becomes 8 and size 7 becomes 5.
    const auto scaled = [shrink](int size) { return std::max(5, int(std::lround(size * shrink))); };
    const QFont numberFont = documentFont(scaled(10), true, false);
    const QFont scoreFont = documentFont(scaled(11), true, false);
    for (int i = 0; i < rows; ++i) {
        const AssessmentRecord &mark = assessments.at(i);
        // The grade and the bar take the stored score, while the percentage cell goes through
        // reportCardMarkScore.
        const GradeResult grade = registry->gradeForScore(figures.curriculumId, mark.score);
        const QColor colour = gradeColour(grade.colour);
        const qreal y = 372 + rowHeight * i;
        outlineShapes(p, documentPalette::border, 0.8,
                      i % 2 == 0 ? documentPalette::paper : documentPalette::panel);
        p.drawRect(QRectF(54, y, 892, rowHeight));
        // Only the six inner dividers are drawn; the row's rectangle already supplies both outer
        // edges.
        for (int edge = 1; edge < 7; ++edge)
            p.drawLine(QPointF(kEdges[edge], y), QPointF(kEdges[edge], y + rowHeight));
        pen(p, documentPalette::label);
        plainText(p, QRectF(54, y, 38, rowHeight), kCentred, QString::number(i + 1), numberFont);
        pen(p, documentPalette::ink);
        drawFittedText(&p, QRectF(102, y, 246, rowHeight), kLeft, mark.subject, scaled(11),
                       std::min(7, scaled(7)), true, false);
        plainText(p, QRectF(352, y, 76, rowHeight), kCentred,
                  QStringLiteral("%1%").arg(QString::number(reportCardMarkScore(mark), 'f', 0)), scoreFont);
        fillShapes(p, documentPalette::track);
        const qreal radius = 5 * shrink;
        p.drawRoundedRect(QRectF(440, y + 13 * shrink, 110, 12 * shrink), radius, radius);
        // Drawn over the track, so it has to follow it. The grade chip after it uses the same
        // colour.
        fill(p, colour);
        // The clamp keeps a sliver of bar for a score near 0 and stops one above 100 from leaving
        // the track: 64 fills 70.4 of the 110 units, 0 fills 5.5, and 120 fills all 110.
        p.drawRoundedRect(
            QRectF(440, y + 13 * shrink, 110 * std::clamp(mark.score / 100.0, 0.05, 1.0), 12 * shrink),
            radius, radius);
        p.drawRoundedRect(QRectF(574, y + 8 * shrink, 56, 22 * shrink), radius, radius);
        pen(p, documentPalette::paper);
        drawFittedText(&p, QRectF(576, y + 9 * shrink, 52, 20 * shrink), kCentred, grade.code, scaled(10),
                       std::min(7, scaled(7)), true, false);
        pen(p, documentPalette::navy);
        // Three significant digits with no trailing zeros: 8 prints as "8" and 7.5 as "7.5". From
        // 1000 upwards this format would switch to an exponent.
        plainText(p, QRectF(642, y, 62, rowHeight), kCentred,
                  QString::number(reportCardMarkPoints(figures, mark), 'g', 3), scoreFont);
        pen(p, documentPalette::slate);
        // A mark without a remark shows the descriptor of its grade, so the cell has something to
        // say for a mark the teacher left uncommented.
        drawFittedText(&p, QRectF(714, y, 226, rowHeight), kLeft,
                       mark.teacher_remarks.isEmpty() ? grade.descriptor : mark.teacher_remarks, scaled(10),
                       std::min(7, scaled(7)), false, true);
    }

    // The summary sits right under the last row, and everything below hangs from ys. At the lowest
    // ys is 866, which puts the competency panel at 914, the remarks at 1140 and their lower edge
    // at 1296, clear of the footer at 1352.
    const qreal ys = 372 + rowHeight * rows;
    p.setPen(QPen(documentColour(documentPalette::navy), 1.2));
    p.setBrush(documentColour(documentPalette::band));
    p.drawRect(QRectF(54, ys, 892, 34));
    pen(p, documentPalette::navy);
    plainText(p, QRectF(66, ys, 440, 34), kLeft,
              QStringLiteral("AGGREGATE SUMMARY  \u2022  %1 Subjects Evaluated").arg(figures.count),
              documentFont(11, true, false));
    // Points are shown to four significant digits here, one more than in the rows, since they are
    // sums.
    drawFittedText(&p, QRectF(500, ys, 434, 34), kRight,
                   QStringLiteral("Mean: %1%   |   Total Points: %2 / %3   |   Grade: %4")
                       .arg(oneDecimal(figures.mean), QString::number(figures.totalPoints, 'g', 4),
                            QString::number(figures.maximumPoints, 'g', 4), figures.overall.code),
                   11, 8, true, false);

    // Core competencies, beside the curriculum's grading scale.
    const qreal yc = ys + 48;
    outlineShapes(p, documentPalette::border, 1.2, documentPalette::paper);
    p.drawRoundedRect(QRectF(54, yc, 560, 210), 8, 8);
    fillShapes(p, QLatin1StringView("#0f766e"));
    p.drawRoundedRect(QRectF(54, yc, 560, 28), 8, 8);
    pen(p, documentPalette::paper);
    plainText(p, QRectF(68, yc, 532, 28), kLeft,
              QStringLiteral("%1 CORE COMPETENCY PILLARS").arg(curriculum.shortName), headerFont);
    // A curriculum that lists no competencies of its own borrows the CBC list; a longer list is
    // cut to the first seven.
    const QStringList competencies =
        curriculum.coreCompetencies.isEmpty() ? cbcCoreCompetencies() : curriculum.coreCompetencies;
    const int competencyRows = std::min(int(competencies.size()), kCompetenciesShown);
    for (int k = 0; k < competencyRows; ++k) {
        const qreal y = yc + 34 + 24.0 * k;
        const double level = competencyLevel(figures, k);
        pen(p, QLatin1StringView("#1e293b"));
        drawFittedText(&p, QRectF(68, y, 290, 22), kLeft, competencies.at(k), 10, 7, true, false);
        fillShapes(p, documentPalette::track);
        p.drawRoundedRect(QRectF(368, y + 5, 165, 11), 4, 4);
        fillShapes(p, QLatin1StringView("#0d9488"));
        // The level is 0 only for a card without marks, and the track then stays empty.
        if (level > 0.0) p.drawRoundedRect(QRectF(368, y + 5, 165 * level, 11), 4, 4);
        pen(p, QLatin1StringView("#0f766e"));
        // The level is turned back into a percentage and graded on the card's own scale, so a
        // level of 0.68 shows the grade for 68.
        drawFittedText(&p, QRectF(542, y, 60, 22), kCentred,
                       registry->gradeForScore(figures.curriculumId, level * 100.0).code, 9, 7, true, false);
    }

    outlineShapes(p, documentPalette::border, 1.2, documentPalette::panel);
    p.drawRoundedRect(QRectF(630, yc, 316, 210), 8, 8);
    fillShapes(p, documentPalette::slate);
    p.drawRoundedRect(QRectF(630, yc, 316, 28), 8, 8);
    pen(p, documentPalette::paper);
    drawFittedText(&p, QRectF(642, yc, 292, 28), kLeft,
                   QStringLiteral("%1 %2").arg(curriculum.shortName, curriculum.gradingScaleName.toUpper()),
                   10, 7, true, false);
    const QList<RubricBand> &bands = curriculum.rubricBands;
    const int bandRows = std::min(int(bands.size()), kBandsShown);
    // A curriculum without bands lists nothing; the division below needs at least one row.
    const qreal h = bandRows > 0 ? std::min(174.0 / bandRows, 21.5) : 21.5;
    for (int k = 0; k < bandRows; ++k) {
        const RubricBand &band = bands.at(k);
        const qreal y = yc + 34 + h * k;
        // The chip follows the row height, 3 units less, up to 17: with nine bands it is 16.33
        // high, so neighbouring chips do not touch.
        const QRectF chip(644, y + 1, 44, std::min(h - 3, 17.0));
        fill(p, gradeColour(band.colour));
        p.drawRoundedRect(chip, 3, 3);
        pen(p, documentPalette::paper);
        drawFittedText(&p, chip, kCentred, band.code, 9, 6, true, false);
        pen(p, documentPalette::ink);
        drawFittedText(&p, QRectF(694, y, 64, h), kLeft, band.scoreRange, 9, 6, true, false);
        pen(p, documentPalette::contact);
        drawFittedText(&p, QRectF(760, y, 176, h), kLeft,
                       QStringLiteral("%1 (%2)").arg(band.label, QString::number(band.points, 'g', 3)), 9, 6,
                       false, false);
    }

    // Remarks and sign-off, the seal and the code that verifies the card.
    const qreal yr = yc + 226;
    outlineShapes(p, documentPalette::border, 1.2, documentPalette::paper);
    p.drawRoundedRect(QRectF(54, yr, 560, 156), 8, 8);
    pen(p, documentPalette::navy);
    plainText(p, QRectF(70, yr + 12, 520, 18), kLeft, QStringLiteral("CLASS TEACHER'S SUMMATIVE REMARKS:"),
              headerFont);
    // Trimmed before the test, so remarks made up only of spaces count as none and give way to the
    // standard sentence.
    const QString teacherRemarks = classTeacherRemarks.trimmed();
    pen(p, documentPalette::slate);
    // The box is 36 units high and the endorsement heading starts 8 units under it, so only a
    // short remark fits in whole.
    plainText(p, QRectF(70, yr + 32, 520, 36), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
              teacherRemarks.isEmpty()
                  ? QStringLiteral("%1 achieved %2 (%3) overall. Continued focus on core competencies and "
                                   "practical application is encouraged.")
                        .arg(learner.full_name, figures.overall.code, figures.overall.descriptor)
                  : teacherRemarks,
              documentFont(10, false, true));
    pen(p, documentPalette::navy);
    plainText(p, QRectF(70, yr + 76, 520, 18), kLeft, QStringLiteral("PRINCIPAL'S ENDORSEMENT & SIGN-OFF:"),
              headerFont);
    const QString endorsement = principalEndorsement.trimmed();
    pen(p, documentPalette::ink);
    // An endorsement passed in takes the place of the principal's name on the signature line; it
    // is not added to it.
    plainText(p, QRectF(70, yr + 98, 260, 24), kLeft, endorsement.isEmpty() ? principalName : endorsement,
              serifDocumentFont(14, false, true));
    p.setPen(QPen(documentColour(documentPalette::signatureRule), 1));
    p.drawLine(QPointF(70, yr + 124), QPointF(320, yr + 124));
    const QString opening = nextTermOpening.trimmed();
    pen(p, documentPalette::label);
    plainText(p, QRectF(70, yr + 128, 300, 16), kLeft,
              QStringLiteral("Signed by Principal  \u2022  Next Session: %1")
                  .arg(opening.isEmpty() ? QStringLiteral("To Be Communicated") : opening),
              documentFont(9, true, false));

    drawSealStamp(&p, QRectF(632, yr + 6, 152, 152), schoolName, QStringLiteral("APPROVED"),
                  documentColour(documentPalette::navy));
    drawQrPanel(&p, QRectF(802, yr + 12, 136, 136), payload);

    pen(p, documentPalette::label);
    plainText(
        p, QRectF(54, 1352, 892, 20), kCentred,
        QStringLiteral("OFFICIAL ACADEMIC TRANSCRIPT  \u2022  %1  \u2022  VERIFICATION REF: %2  \u2022  "
                       "PAGE 1 OF 1")
            .arg(schoolName.toUpper(), verificationReference(payload)),
        documentFont(9, true, false));
}

namespace {

// Shared by the single card and the whole run, so the two files differ only in their title and
// pages.
PdfDocument reportCardDocument(const QString &title) {
    return PdfDocument{
        .title = title,
        .orientation = PageOrientation::Portrait,
        .creator = QString(kPdfCreator),
        .errorText = QStringLiteral("Unable to open PDF file for writing: %1"),
    };
}

} // namespace

bool writeReportCardPdf(const ReportCardData &card, const QString &term, const QString &academicYear,
                        const QString &path, QString *error, const QString &classTeacherRemarks,
                        const QString &principalEndorsement, const QString &nextTermOpening) {
    // A card without a mark of its term would print a failing mean as the learner's result.
    if (card.assessments.isEmpty()) {
        if (error) *error = reportCardNoMarksRefusal(card.learner, term, academicYear);
        return false;
    }
    return writePdfPage(
        path, reportCardDocument(QStringLiteral("CBC Report Card - %1").arg(card.learner.full_name)),
        [&](QPainter &painter, const QRectF &page) {
            paintReportCard(&painter, page, card, term, academicYear, classTeacherRemarks,
                            principalEndorsement, nextTermOpening);
        },
        error);
}

// Pulls the cards from source one stretch at a time, so that a large school's marks need not all
// be in memory at once. An empty stretch marks the end, so source must go on to the next learners
// at each call and may not return an empty list in between. The cards all go into one document,
// one page to a card.
bool writeReportCardsPdf(const ReportCardSource &source, int total, const QString &term,
                         const QString &academicYear, const QString &path, QString *error,
                         const ReportCardProgress &progress, bool *cancelled) {
    bool stopped = false;
    const bool written = writeStoppablePdfDocument(
        path, reportCardDocument(QStringLiteral("CBC Report Cards - %1 %2").arg(term, academicYear)),
        [&](QPainter &painter, const QRectF &page, const std::function<bool()> &newPage) {
            int done = 0;
            for (;;) {
                const Fetched<QList<ReportCardData>> stretch = source();
                // A failed read ends the whole run with its own reason, so it cannot be mistaken
                // for the end of the list.
                if (!stretch.ok()) {
                    if (error) *error = stretch.why();
                    return false;
                }
                if (stretch.value().isEmpty()) break;
                for (const ReportCardData &card : stretch.value()) {
                    // One learner without marks stops the run, even after other cards have been
                    // drawn. Leaving such learners out is up to the source.
                    if (card.assessments.isEmpty()) {
                        if (error) *error = reportCardNoMarksRefusal(card.learner, term, academicYear);
                        return false;
                    }
                    // The first card uses the page that is already open; asking for a new one
                    // there would leave a blank sheet in front. A refused page ends the drawing
                    // without setting an error text or the stopped flag.
                    if (done > 0 && !newPage()) return true;
                    // The empty strings bring in the painter's defaults: the standard teacher's
                    // sentence, the principal's name from the settings and "To Be Communicated"
                    // for the next session.
                    paintReportCard(&painter, page, card, term, academicYear, QString(), QString(),
                                    QString());
                    ++done;
                    // Called after each card, the last one included, so a cancel there still stops
                    // the run. The larger of the two counts is reported as the total: if 12 cards
                    // come where 10 were announced, the last call says 12 of 12.
                    if (progress && !progress(done, std::max(total, done))) {
                        stopped = true;
                        return false;
                    }
                }
            }
            return true;
        },
        error);
    // A cancelled run returns no error text, so this flag is how a caller tells it from a failure.
    // It is set on success and failure too, when the caller passed one.
    if (cancelled) *cancelled = stopped;
    return written;
}

} // namespace quellora
