/*
 * Paints an exam on a single portrait page, as the question paper or as the marking scheme, and
 * writes that page as a PDF. The export passes the page painter to the PDF writer, so a file holds
 * the same drawing as any other paint target. The page is built from the back forward: sheet,
 * frames and header, then one of two blocks of different height, then the questions and the
 * footer. Only the question loop keeps a running position; the rest sits at fixed page
 * coordinates. Pen and brush carry over from one helper to the next, so they have to be set before
 * each use.
 */
#include "documents/exams/ExamPaperDocument.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

namespace quellora {

namespace {

constexpr int kTopLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr int kTopLeftWrap = kTopLeft | Qt::TextWordWrap;
constexpr int kLeftWrap = documentAlign::left | Qt::TextWordWrap;

// The red and its tint mark the scheme in the header box, the banner and the seal, so a teacher's
// copy can be told from a candidate's paper by colour.
constexpr QLatin1StringView kSchemeRed{"#dc2626"};
constexpr QLatin1StringView kSchemeTint{"#fef2f2"};

// Leaves the pen in this colour afterwards. Setting a pen from a colour alone also drops any width
// or dash pattern, so code that rules lines after a text has to set its whole pen again.
void inkedText(QPainter &p, QLatin1StringView colour, const QRectF &box, int flags, const QString &text,
               int largest, int smallest, bool bold) {
    p.setPen(documentColour(colour));
    drawFittedText(&p, box, flags, text, largest, smallest, bold, false);
}

void roundedBox(QPainter &p, const QRectF &box, qreal radius, QLatin1StringView pen, qreal width,
                QLatin1StringView fill) {
    outlineShapes(p, pen, width, fill);
    p.drawRoundedRect(box, radius, radius);
}

void drawCandidateArea(QPainter &p, const ExamPaper &paper, qint64 totalMarks) {
    roundedBox(p, QRectF(58, 138, 610, 82), 6, documentPalette::contact, 1.2, documentPalette::paper);
    const QString lines[] = {
        QStringLiteral("CANDIDATE NAME: ______________________________________________________"),
        QStringLiteral("ADMISSION NO: _______________________   NEMIS UPI: ____________________"),
        QStringLiteral("STREAM: ______________   DATE: _______________   SIGN: _________________"),
    };
    // The lines start at 148, 172 and 196 and are 18 high, so the last ends at 214, inside the box
    // that ends at 220.
    for (int i = 0; i < 3; ++i)
        inkedText(p, documentPalette::ink, QRectF(70, 148 + 24 * i, 586, 18), documentAlign::left, lines[i],
                  10, 8, true);

    roundedBox(p, QRectF(680, 138, 262, 82), 6, documentPalette::navy, 1.2, documentPalette::panel);
    inkedText(p, documentPalette::navy, QRectF(686, 144, 250, 16), documentAlign::centred,
              QStringLiteral("FOR EXAMINER'S USE ONLY"), 9, 7, true);
    p.setPen(QPen(documentColour(documentPalette::navy), 1.2));
    p.drawLine(QPointF(680, 164), QPointF(942, 164));
    p.drawLine(QPointF(680, 192), QPointF(942, 192));
    for (const qreal x : {746.0, 812.0, 878.0})
        p.drawLine(QPointF(x, 164), QPointF(x, 220));
    // Each heading is inset by 2 units from the rules of its cell: the first cell runs from 680 to
    // 746 and its text from 682 to 744. Moving a rule means moving the headings beside it.
    const struct {
        qreal x;
        qreal width;
        const char *head;
    } columns[] = {{682, 62, "SEC A"}, {748, 62, "SEC B"}, {814, 62, "TOTAL"}, {880, 60, "RUBRIC"}};
    // These texts set no colour of their own and take the navy of the pen that ruled the cells.
    for (const auto &column : columns)
        drawFittedText(&p, QRectF(column.x, 166, column.width, 22), documentAlign::centred,
                       QString::fromLatin1(column.head), 8, 6, true, false);
    // Only the total cell is filled in, with what the paper is marked out of, as "/ 80" for 80
    // marks. The other three stay empty for the examiner.
    drawFittedText(&p, QRectF(814, 194, 62, 22), documentAlign::centred,
                   QStringLiteral("/ %1").arg(totalMarks), 9, 7, true, false);

    roundedBox(p, QRectF(58, 230, 884, 66), 6, documentPalette::border, 1, documentPalette::panel);
    inkedText(p, documentPalette::ink, QRectF(70, 236, 860, 15), documentAlign::left,
              QStringLiteral("INSTRUCTIONS TO CANDIDATES:"), 9, 7, true);
    inkedText(p, documentPalette::slate, QRectF(70, 252, 860, 40), kTopLeftWrap, paper.instructions, 8, 6,
              false);
}

void drawSchemeBanner(QPainter &p, const ExamPaper &paper) {
    roundedBox(p, QRectF(58, 138, 884, 38), 6, kSchemeRed, 1.2, kSchemeTint);
    inkedText(p, QLatin1StringView("#991b1b"), QRectF(72, 142, 856, 30), documentAlign::centred,
              QStringLiteral("OFFICIAL TEACHER MARKING SCHEME & RUBRIC SCORING GUIDE  \u2022  EXAMINER: %1")
                  .arg(paper.examinerName.toUpper()),
              10, 8, true);
}

void drawQuestions(QPainter &p, const ExamPaper &paper, bool markingSchemeMode) {
    // Both starts lie 10 units below the block above: the scheme banner ends at 138 + 38 = 176 and
    // the instructions box at 230 + 66 = 296. A change to either block's height has to be carried
    // over here.
    qreal y = markingSchemeMode ? 186 : 306;
    QString section;
    bool first = true;
    for (const ExamQuestion &question : paper.questions) {
        // A question starting at exactly 1185 is still drawn. The first one beyond that ends the
        // loop rather than being skipped, so the printed questions are an unbroken run from the
        // start of the paper.
        if (!first && y > kExamPaperLastQuestionTop) break;
        first = false;
        // The bar is drawn when the section differs from that of the question before, so questions
        // have to arrive grouped: a section that comes back after another gets a second bar.
        // Questions at the start with an empty section get none, as the remembered name starts
        // empty too.
        if (question.section != section) {
            section = question.section;
            fillShapes(p, documentPalette::navy);
            p.drawRoundedRect(QRectF(58, y, 884, 24), 4, 4);
            inkedText(p, documentPalette::paper, QRectF(70, y, 860, 24), documentAlign::left, section, 9, 7,
                      true);
            // The bar is 24 high and 6 units are left under it. On a question paper the first
            // section's bar is at 306 and its first question at 336.
            y += 30;
        }
        inkedText(p, documentPalette::ink, QRectF(58, y, 42, 20), kTopLeft,
                  QStringLiteral("Q%1.").arg(question.questionNo), 11, 9, true);
        inkedText(p, documentPalette::ink, QRectF(96, y, 756, 38), kTopLeftWrap, question.questionText, 10, 7,
                  false);
        // The marks box starts at 860, just right of the question text, which ends at 96 + 756 =
        // 852.
        roundedBox(p, QRectF(860, y, 82, 22), 4, documentPalette::border, 1, QLatin1StringView("#f1f5f9"));
        inkedText(p, documentPalette::ink, QRectF(860, y, 82, 22), documentAlign::centred,
                  QStringLiteral("[%1 Marks]").arg(question.marks), 9, 7, true);
        y += 40;
        if (markingSchemeMode) {
            roundedBox(p, QRectF(96, y, 846, 36), 4, QLatin1StringView("#86efac"), 1,
                       QLatin1StringView("#f0fdf4"));
            // Both texts go in through one arg call, so a percent sign with a digit inside the
            // topic or the scheme is printed as it stands and not taken for a place to fill.
            inkedText(p, QLatin1StringView("#166534"), QRectF(106, y + 4, 826, 28), kLeftWrap,
                      QStringLiteral("\u2713 MARKING SCHEME (%1): %2")
                          .arg(question.strandTopic, question.markingScheme),
                      9, 6, true);
            // The box is 36 high and 8 units follow, so a scheme entry takes 40 + 44 = 84 units,
            // plus 30 when it opens a section.
            y += 44;
        } else {
            // Set anew for each question, because the texts and the marks box above have replaced
            // the pen.
            p.setPen(QPen(documentColour(documentPalette::signatureRule), 0.9, Qt::DotLine));
            // At least two and at most three lines are ruled whatever the question asks for: 0
            // gives 2 and 10 gives 3. A question thus takes 40 + 34 + 10 = 84 or 40 + 51 + 10 =
            // 101 units, without a section bar.
            const int lines = qBound(2, question.answerLines, 3);
            for (int line = 0; line < lines; ++line) {
                // The step comes before the line, so the first rule lies 17 units below the
                // question's block and leaves room to write above it.
                y += 17;
                p.drawLine(QPointF(96, y), QPointF(940, y));
            }
            y += 10;
        }
    }
}

void drawFooter(QPainter &p, const ExamPaper &paper, bool markingSchemeMode, const QString &schoolName,
                qint64 totalMarks) {
    p.setPen(QPen(documentColour(documentPalette::border), 1));
    p.drawLine(QPointF(58, 1230), QPointF(942, 1230));
    inkedText(p, documentPalette::slate, QRectF(58, 1242, 560, 20), documentAlign::left,
              QStringLiteral("Setter / Moderator: %1   |   Departmental Quality Assurance Approved")
                  .arg(paper.examinerName),
              10, 8, true);
    // The total is turned into text first because the arg call that fills several places at once
    // takes strings only.
    inkedText(p, documentPalette::label, QRectF(58, 1266, 560, 18), documentAlign::left,
              QStringLiteral("Paper Code: %1   \u2022   Session: %2 (%3)   \u2022   Total Marks: %4")
                  .arg(paper.paperCode, paper.term, paper.academicYear, QString::number(totalMarks)),
              9, 7, false);
    drawSealStamp(&p, QRectF(664, 1236, 124, 124), schoolName,
                  markingSchemeMode ? QStringLiteral("MARKING KEY") : QStringLiteral("EXAM BOARD"),
                  documentColour(markingSchemeMode ? kSchemeRed : documentPalette::navy));
    drawQrPanel(&p, QRectF(814, 1242, 114, 114), examPaperPayload(paper));
    inkedText(p, documentPalette::label, QRectF(58, 1354, 884, 18), documentAlign::centred,
              QStringLiteral("OFFICIAL KNEC / KICD CBC EXAMINATION PAPER  \u2022  %1  \u2022  %2")
                  .arg(schoolName.toUpper(), paper.paperCode),
              8, 6, true);
}

} // namespace

// The mode is not part of the payload, so a question paper and its marking scheme carry the same
// QR code.
QString examPaperPayload(const ExamPaper &paper) {
    return verificationPayload(QLatin1StringView("EXAM"), {paper.paperCode, paper.gradeLevel, paper.subject});
}

void paintExamPaper(QPainter *painter, const QRectF &target, const ExamPaper &paper, bool markingSchemeMode) {
    if (!painter) return;
    const QString schoolName = paintedSetting(QStringLiteral("school_name"), QStringLiteral("Your School"));
    const QString motto = paintedSetting(QStringLiteral("school_motto"));
    const QString centre = paintedSetting(QStringLiteral("nemis_code"));
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    // No curriculum id is passed, only the grade level, so the name in the header follows from the
    // grade.
    const QString curriculum =
        registry->findCurriculum(registry->normalizeCurriculumId(QString(), paper.gradeLevel)).name;
    // Taken from the paper once, for header, examiner's box and footer alike. It is not summed
    // from the questions drawn, so leaving some off at the bottom of the page does not change the
    // printed maximum.
    const qint64 totalMarks = paper.totalMarks();

    // From here on coordinates are page units, 1000 by 1414 in portrait. Nothing else in this
    // function saves the painter, so the unchanged state promised to callers rests on this object
    // living until the end.
    PageSpace space(painter, target, PageOrientation::Portrait);
    QPainter &p = *painter;
    fillShapes(p, documentPalette::paper);
    p.drawRect(QRectF(0, 0, 1000, 1414));
    p.setPen(QPen(documentColour(documentPalette::ink), 3.2));
    // Drops the brush of the sheet fill, so both frames are outlines only.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(32, 30, 936, 1354), 8, 8);
    p.setPen(QPen(documentColour(documentPalette::signatureRule), 1));
    p.drawRoundedRect(QRectF(40, 38, 920, 1338), 6, 6);

    drawBrandingHeader(&p, QRectF(58, 52, 76, 76));
    p.setPen(documentColour(documentPalette::ink));
    drawFittedSerifText(&p, QRectF(146, 50, 560, 28), documentAlign::left, schoolName.toUpper(), 23, 14, true,
                        false);
    // Parts the school left empty leave no separator behind.
    QStringList lineParts = {curriculum};
    if (!centre.isEmpty()) lineParts << QStringLiteral("Center: %1").arg(centre);
    // A motto of blanks alone counts as empty, but one that is printed keeps its blanks as stored.
    if (!motto.trimmed().isEmpty()) lineParts << motto;
    inkedText(p, documentPalette::contact, QRectF(146, 78, 560, 18), documentAlign::left,
              lineParts.join(QStringLiteral("  \u2022  ")), 9, 7, true);
    inkedText(p, documentPalette::navy, QRectF(146, 98, 560, 24), documentAlign::left,
              QStringLiteral("%1 \u2014 %2 (%3)")
                  .arg(paper.title.toUpper(), paper.subject.toUpper(), paper.gradeLevel.toUpper()),
              13, 9, true);

    roundedBox(p, QRectF(720, 50, 222, 76), 6, documentPalette::ink, 1.5,
               markingSchemeMode ? kSchemeTint : documentPalette::panel);
    // The scheme gives up the paper code here for the warning; the code still appears in the
    // footer in both modes.
    if (markingSchemeMode)
        inkedText(p, kSchemeRed, QRectF(728, 55, 206, 20), documentAlign::centred,
                  QStringLiteral("CONFIDENTIAL MARKING SCHEME"), 10, 7, true);
    else
        inkedText(p, documentPalette::ink, QRectF(728, 55, 206, 20), documentAlign::centred,
                  QStringLiteral("PAPER CODE: %1").arg(paper.paperCode), 10, 7, true);
    inkedText(p, documentPalette::slate, QRectF(728, 77, 206, 18), documentAlign::centred,
              QStringLiteral("TIME ALLOWED: %1").arg(paper.duration.toUpper()), 10, 7, true);
    inkedText(p, documentPalette::slate, QRectF(728, 97, 206, 20), documentAlign::centred,
              QStringLiteral("MAXIMUM MARKS: %1").arg(totalMarks), 11, 8, true);

    if (markingSchemeMode)
        drawSchemeBanner(p, paper);
    else
        drawCandidateArea(p, paper, totalMarks);
    drawQuestions(p, paper, markingSchemeMode);
    drawFooter(p, paper, markingSchemeMode, schoolName, totalMarks);
}

bool exportExamPaperPdf(const ExamPaper &paper, bool markingSchemeMode, const QString &filePath,
                        QString *errorText) {
    const PdfDocument document{
        .title = QStringLiteral("%1 - %2").arg(paper.subject, markingSchemeMode
                                                                  ? QStringLiteral("Marking Scheme")
                                                                  : QStringLiteral("Question Paper")),
        .orientation = PageOrientation::Portrait,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to open PDF file for writing: %1"),
    };
    // The painting function captures the arguments by reference, so it may run only during this
    // call.
    return writePdfPage(
        filePath, document,
        [&](QPainter &painter, const QRectF &page) {
            paintExamPaper(&painter, page, paper, markingSchemeMode);
        },
        errorText);
}

} // namespace quellora
