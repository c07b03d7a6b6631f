/*
 * Paints a one-page exam analysis report and writes it as a PDF. paintExamAnalysisReport lays the
 * sheet out from top to bottom on a grid of 1000 × 1414 units: frames, school header, five summary
 * tiles, learning-area table, learner table, endorsement and footer. The two tables grow with
 * their rows, so each returns a y position that places the section after it; the other sections
 * sit at fixed heights. The sections share one painter and leave their pen and brush behind, so
 * each drawing step sets what it needs. The export hands the same painting routine to the PDF
 * writer.
 */
#include "documents/exams/ExamAnalysisReport.h"

#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

namespace quellora {

namespace {

// The row limits keep everything on one page. Nine area rows end at 615, the learner rows then
// start at 687, and ten of them end at 997, well above the endorsement at 1185.
constexpr int kMaxAreaRows = 9;
constexpr int kMaxLearnerRows = 10;
// The cell boxes in drawAreas repeat this height as 35 and centre the bar and the rubric chip by
// it, so they change together. The learner table does the same with 31.
constexpr qreal kAreaRowHeight = 35;
constexpr qreal kLearnerRowHeight = 31;
// For the endorsement paragraph, which starts at the top of its box; kLeftWrap serves the wrapped
// text cells of the two tables.
constexpr int kTopLeftWrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
constexpr int kLeftWrap = documentAlign::left | Qt::TextWordWrap;

constexpr QLatin1StringView kGreen{"#059669"};
constexpr QLatin1StringView kTeal{"#0f766e"};
constexpr QLatin1StringView kBrown{"#b45309"};

// Plain decimal notation with a point whatever the system's locale, so the printed figures and the
// payload come out alike everywhere.
QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Record colours arrive as text; one that does not parse falls back rather than painting black.
QColor recordColour(const QString &text, QLatin1StringView fallback) {
    const QColor colour = QColor::fromString(text);
    return colour.isValid() ? colour : documentColour(fallback);
}

// Filled by position in braces at each call. The two sizes are both int and adjacent, so swapping
// them still compiles; the larger comes first.
struct Ink {
    QLatin1StringView colour;
    int largest;
    int smallest;
    bool bold;
};

// Sets the pen on each call, so text never depends on the colour the previous shape left behind.
void inked(QPainter &p, const Ink &ink, const QRectF &box, int flags, const QString &text,
           bool italic = false) {
    p.setPen(documentColour(ink.colour));
    drawFittedText(&p, box, flags, text, ink.largest, ink.smallest, ink.bold, italic);
}

void roundedBox(QPainter &p, const QRectF &box, qreal radius, QLatin1StringView pen, qreal width,
                QLatin1StringView fill) {
    outlineShapes(p, pen, width, fill);
    p.drawRoundedRect(box, radius, radius);
}

// Drops the pen, so a line drawn after it needs a new pen first.
void filledRounded(QPainter &p, const QRectF &box, qreal radius, const QColor &colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(box, radius, radius);
}

// A header bar of white column titles over the boundaries; leftColumns are left-aligned.
void headerBar(QPainter &p, qreal y, qreal height, QLatin1StringView fill, const QList<qreal> &edges,
               const QStringList &titles, const QList<int> &leftColumns) {
    fillShapes(p, fill);
    p.drawRect(QRectF(54, y, 892, height));
    for (int i = 0; i < titles.size(); ++i) {
        // Inset by 6 on the left and 4 on the right: the column from 88 to 294 gets a text box
        // from 94 to 290.
        const QRectF box(edges[i] + 6, y, edges[i + 1] - edges[i] - 10, height);
        inked(p, {documentPalette::paper, 9, 7, true}, box,
              leftColumns.contains(i + 1) ? documentAlign::left : documentAlign::centred, titles[i]);
    }
}

// A striped, ruled row frame with its inner column rules.
void rowFrame(QPainter &p, int index, qreal y, qreal height, const QList<qreal> &rules) {
    outlineShapes(p, documentPalette::border, 0.8,
                  index % 2 == 0 ? documentPalette::paper : documentPalette::panel);
    p.drawRect(QRectF(54, y, 892, height));
    for (const qreal x : rules)
        p.drawLine(QPointF(x, y), QPointF(x, y + height));
}

// The school's details are read from the settings at each painting, while the cohort, session and
// counts come from the analysis. The left part holds the branding and school lines, the right part
// a control box, and a rule at 150 closes the section.
void drawHeader(QPainter &p, const ExamAnalysisResult &a, const QString &schoolName) {
    const QString motto = paintedSetting(QStringLiteral("school_motto"));
    const QString address = paintedSetting(QStringLiteral("school_address"));
    const QString phone = paintedSetting(QStringLiteral("school_phone"));
    const QString nemis = paintedSetting(QStringLiteral("nemis_code"));

    drawBrandingHeader(&p, QRectF(56, 52, 86, 86));
    p.setPen(documentColour(documentPalette::navy));
    drawFittedSerifText(&p, QRectF(154, 50, 580, 32), documentAlign::left, schoolName.toUpper(), 26, 16, true,
                        false);
    inked(p, {kBrown, 12, 9, true}, QRectF(154, 82, 580, 20), documentAlign::left,
          mottoLine(motto, QStringLiteral("Motto: \"%1\"")), true);
    // The three values go in through one call, which replaces all markers in a single pass, so a
    // percent sign followed by a digit inside the address is not taken for a marker.
    inked(p, {documentPalette::contact, 10, 8, true}, QRectF(154, 104, 580, 18), documentAlign::left,
          QStringLiteral("%1  |  Tel: %2  |  NEMIS: %3").arg(address, phone, nemis));
    inked(p, {documentPalette::contact, 10, 8, true}, QRectF(154, 122, 580, 18), documentAlign::left,
          QStringLiteral("ACADEMIC OFFICE & DEPARTMENTAL EXAMINATION PERFORMANCE SUMMARY"));

    // The panel comes first, then the dark bar over its top 24 units, then the text; another order
    // would cover what is already drawn.
    roundedBox(p, QRectF(748, 52, 194, 86), 6, documentPalette::border, 1.2, documentPalette::panel);
    filledRounded(p, QRectF(748, 52, 194, 24), 6, documentColour(documentPalette::ink));
    inked(p, {documentPalette::paper, 9, 7, true}, QRectF(754, 52, 182, 24), documentAlign::centred,
          QStringLiteral("EXAM ANALYTICS CONTROL"));
    const Ink control{documentPalette::slate, 9, 7, true};
    inked(p, control, QRectF(758, 80, 174, 16), documentAlign::left,
          QStringLiteral("Cohort: %1").arg(a.cohortLabel));
    inked(p, control, QRectF(758, 98, 174, 16), documentAlign::left,
          QStringLiteral("Session: %1 (%2)").arg(a.term, a.academicYear));
    inked(p, control, QRectF(758, 116, 174, 16), documentAlign::left,
          QStringLiteral("Learners: %1  |  Entries: %2")
              .arg(QString::number(a.learnerCount), QString::number(a.entryCount)));
    // The box fills above leave no pen suited to a line, so the rule sets its own.
    p.setPen(QPen(documentColour(documentPalette::navy), 2.2));
    p.drawLine(QPointF(54, 150), QPointF(946, 150));
}

// Each tile is prepared as title, value, caption and accent colour, and one loop then draws them
// all at the same offsets.
void drawTiles(QPainter &p, const ExamAnalysisResult &a) {
    // A mean exactly on target counts as on target: it gets a plus sign and green. A negative
    // value brings its own minus sign, so nothing is put before it.
    const bool onTarget = a.valueAdded >= 0;
    const struct {
        QString title;
        QString value;
        QString caption;
        QColor colour;
    } tiles[] = {
        {QStringLiteral("COHORT MEAN SCORE"), QStringLiteral("%1% (%2)").arg(fixed(a.meanScore, 1), a.grade),
         QStringLiteral("Mean Points: %1 / 8.0").arg(fixed(a.meanPoints, 2)),
         a.gradeColor.isEmpty() ? documentColour(kGreen) : recordColour(a.gradeColor, kGreen)},
        {QStringLiteral("STD DEVIATION & MEDIAN"),
         QStringLiteral("SD: %1%").arg(fixed(a.standardDeviation, 1)),
         QStringLiteral("Median: %1% | Range: %2-%3%")
             .arg(fixed(a.medianScore, 0), fixed(a.lowestLearnerMean, 0), fixed(a.highestLearnerMean, 0)),
         QColor::fromString("#0284c7")},
        {QStringLiteral("CBC MASTERY RATE (>=ME2)"), QStringLiteral("%1%").arg(fixed(a.masteryRate, 1)),
         QStringLiteral("Exceeding (EE1/EE2): %1%").arg(fixed(a.exceedingRate, 1)),
         QColor::fromString("#0d9488")},
        {QStringLiteral("VALUE-ADDED VS TARGET"),
         QStringLiteral("%1%2%").arg(onTarget ? QStringLiteral("+") : QString(), fixed(a.valueAdded, 1)),
         QStringLiteral("School Target Mean: %1%").arg(fixed(a.targetMean, 1)),
         documentColour(onTarget ? kGreen : documentPalette::amber)},
        {QStringLiteral("GENDER PARITY INDEX"),
         QStringLiteral("F: %1% | M: %2%").arg(fixed(a.girlsMean, 1), fixed(a.boysMean, 1)),
         QStringLiteral("Balanced CBC Participation"), QColor::fromString("#7c3aed")},
    };
    // The count matches the array above. Tiles are 170.4 wide with gaps of 10, so the fifth starts
    // at 775.6 and ends at 946, the right edge of the tables.
    for (int i = 0; i < 5; ++i) {
        const qreal x = 54 + 180.4 * i;
        roundedBox(p, QRectF(x, 162, 170.4, 68), 7, documentPalette::border, 1, documentPalette::panel);
        // Drawn after the panel so that the accent strip covers its left border.
        filledRounded(p, QRectF(x, 162, 6, 68), 3, tiles[i].colour);
        inked(p, {documentPalette::label, 8, 6, true}, QRectF(x + 12, 168, 154.4, 14), documentAlign::left,
              tiles[i].title);
        inked(p, {documentPalette::ink, 14, 9, true}, QRectF(x + 12, 184, 154.4, 22), documentAlign::left,
              tiles[i].value);
        inked(p, {documentPalette::contact, 8, 6, false}, QRectF(x + 12, 208, 154.4, 16), documentAlign::left,
              tiles[i].caption);
    }
}

// Draws the learning-area table and returns where the learner section begins. Rows follow the
// order of the list and the printed rank comes from the record; nothing is sorted here, so with
// more than nine areas it is the first nine that appear.
qreal drawAreas(QPainter &p, const ExamAnalysisResult &a) {
    inked(p, {documentPalette::navy, 11, 9, true}, QRectF(54, 244, 892, 20), documentAlign::left,
          QStringLiteral("I. LEARNING AREA PSYCHOMETRIC RANKING, VISUAL PERFORMANCE BARS & ITEM INDICES"));
    const QList<qreal> edges{54, 88, 294, 358, 474, 534, 628, 718, 946};
    headerBar(p, 268, 32, documentPalette::navy, edges,
              {QStringLiteral("RK"), QStringLiteral("LEARNING AREA"), QStringLiteral("MEAN"),
               QStringLiteral("VISUAL BAR"), QStringLiteral("RUBRIC"), QStringLiteral("EE/ME/AE/BE"),
               QStringLiteral("p / D INDEX"), QStringLiteral("HOD PEDAGOGICAL ACTION")},
              {2, 8});
    const int rows = qMin(kMaxAreaRows, int(a.learningAreas.size()));
    for (int i = 0; i < rows; ++i) {
        const LearningAreaAnalysis &area = a.learningAreas[i];
        const qreal y = 300 + kAreaRowHeight * i;
        // Nine edges, of which mid(1, 7) keeps the seven between the outer two. The frame is drawn
        // before the cells because its fill would otherwise hide them.
        rowFrame(p, i, y, kAreaRowHeight, edges.mid(1, 7));
        inked(p, {documentPalette::contact, 9, 7, true}, QRectF(54, y, 34, 35), documentAlign::centred,
              QStringLiteral("#%1").arg(area.rank));
        inked(p, {documentPalette::ink, 10, 7, true}, QRectF(96, y, 194, 35), documentAlign::left,
              area.learningArea);
        inked(p, {documentPalette::ink, 10, 8, true}, QRectF(294, y, 64, 35), documentAlign::centred,
              QStringLiteral("%1%").arg(fixed(area.meanScore, 1)));
        const QColor rubric = recordColour(area.rubricColor, documentPalette::label);
        filledRounded(p, QRectF(368, y + 11.5, 96, 12), 5, documentColour(documentPalette::track));
        // The bar's length is the mean as a share of the 96-unit track, so 62.5% gives 60 units.
        // The bounds keep a sliver of 4.8 for a mean of 0 and stop a value above 100 from running
        // past the track.
        filledRounded(p, QRectF(368, y + 11.5, 96 * qBound(0.05, area.meanScore / 100.0, 1.0), 12), 5,
                      rubric);
        // The chip takes the same colour as the bar, and its label is drawn over it in the paper
        // colour.
        filledRounded(p, QRectF(482, y + 7, 44, 21), 4, rubric);
        inked(p, {documentPalette::paper, 9, 7, true}, QRectF(482, y + 7, 44, 21), documentAlign::centred,
              area.rubric);
        inked(p, {documentPalette::slate, 9, 7, true}, QRectF(538, y, 86, 35), documentAlign::centred,
              QStringLiteral("%1 / %2 / %3 / %4")
                  .arg(QString::number(area.eeCount), QString::number(area.meCount),
                       QString::number(area.aeCount), QString::number(area.beCount)));
        inked(p, {documentPalette::slate, 8, 6, true}, QRectF(632, y, 82, 35), documentAlign::centred,
              QStringLiteral("p=%1  D=%2")
                  .arg(fixed(area.difficultyIndex, 2), fixed(area.discriminationIndex, 2)));
        // Two units shorter than the row at the top and at the bottom, so wrapped text keeps clear
        // of the row rules.
        inked(p, {QLatin1StringView("#1e293b"), 8, 6, false}, QRectF(726, y + 2, 216, 31), kLeftWrap,
              area.recommendation);
    }
    // The last row's bottom plus a gap of 18: nine rows give 633, and an empty list gives 318,
    // just under the header bar.
    return 300 + kAreaRowHeight * rows + 18;
}

// Draws the learner table from the given top and returns the bottom of its last row. The heading
// and header bar take 54 units, so with top at 633 the first row starts at 687. As with the areas,
// list order decides which learners are shown.
qreal drawLearners(QPainter &p, const ExamAnalysisResult &a, qreal top) {
    inked(p, {documentPalette::navy, 11, 9, true}, QRectF(54, top, 892, 20), documentAlign::left,
          QStringLiteral("II. LEARNER MERIT RANKING & TARGETED STRAND INTERVENTION MATRIX"));
    // Eight edges for seven titles; the rows below use the six inner ones as rules.
    const QList<qreal> edges{54, 90, 260, 366, 446, 516, 660, 946};
    headerBar(p, top + 24, 30, kTeal, edges,
              {QStringLiteral("RK"), QStringLiteral("LEARNER NAME"), QStringLiteral("ADM NO"),
               QStringLiteral("MEAN"), QStringLiteral("RUBRIC"), QStringLiteral("WEAKEST STRAND"),
               QStringLiteral("PERSONALIZED PEDAGOGICAL ACTION PLAN")},
              {2, 6, 7});
    const int rows = qMin(kMaxLearnerRows, int(a.learners.size()));
    qreal y = top + 54;
    // y moves on with the index, so after the loop it is the table's bottom; without learners it
    // stays at the bottom of the header bar.
    for (int i = 0; i < rows; ++i, y += kLearnerRowHeight) {
        const LearnerAnalysis &learner = a.learners[i];
        rowFrame(p, i, y, kLearnerRowHeight, edges.mid(1, 6));
        inked(p, {documentPalette::contact, 9, 7, true}, QRectF(54, y, 36, 31), documentAlign::centred,
              QStringLiteral("#%1").arg(learner.rank));
        inked(p, {documentPalette::ink, 9, 7, true}, QRectF(98, y, 158, 31), documentAlign::left,
              learner.learnerName);
        inked(p, {documentPalette::ink, 8, 6, false}, QRectF(260, y, 106, 31), documentAlign::centred,
              learner.admissionNo);
        inked(p, {documentPalette::ink, 9, 7, true}, QRectF(366, y, 80, 31), documentAlign::centred,
              QStringLiteral("%1%").arg(fixed(learner.meanScore, 1)));
        // Centred in the 31-unit row: 6 above, 19 for the chip and 6 below.
        filledRounded(p, QRectF(456, y + 6, 50, 19), 4,
                      recordColour(learner.rubricColor, documentPalette::label));
        inked(p, {documentPalette::paper, 8, 6, true}, QRectF(456, y + 6, 50, 19), documentAlign::centred,
              learner.rubric);
        // Name and score share one cell, the score without decimals, while the mean column keeps
        // one.
        inked(p, {kBrown, 8, 6, true}, QRectF(522, y, 134, 31), documentAlign::left,
              QStringLiteral("%1 (%2%)").arg(learner.weakestArea, fixed(learner.weakestScore, 0)));
        inked(p, {documentPalette::slate, 8, 6, false}, QRectF(666, y + 2, 276, 27), kLeftWrap,
              learner.supportPlan);
    }
    return y;
}

// Draws the closing block: a panel with the summary and signature, then the seal and the code
// panel beside it. All heights are offsets from e, so the block moves as a whole.
void drawEndorsement(QPainter &p, const ExamAnalysisResult &a, qreal below, const QString &schoolName) {
    // With the present row limits below is at most 997, so the block stays at 1185 and the seal
    // ends at 1333. Six more learner rows would push it to 1201, with the seal ending at 1349,
    // just above the footer at 1352; a seventh would run into it.
    const qreal e = qMax<qreal>(1185, below + 18);
    roundedBox(p, QRectF(54, e, 560, 146), 8, documentPalette::border, 1.2, documentPalette::panel);
    inked(p, {documentPalette::navy, 10, 8, true}, QRectF(70, e + 12, 520, 18), documentAlign::left,
          QStringLiteral("ACADEMIC BOARD & QUALITY ASSURANCE ENDORSEMENT:"));
    inked(p, {documentPalette::slate, 9, 7, false}, QRectF(70, e + 34, 520, 36), kTopLeftWrap,
          QStringLiteral("Cohort achieved a mean of %1% (%2) with a %3% CBC competency mastery rate. "
                         "Departmental remedial clinics scheduled for identified weak strands.")
              .arg(fixed(a.meanScore, 1), a.grade, fixed(a.masteryRate, 1)),
          true);
    p.setPen(documentColour(documentPalette::ink));
    // The principal's name stands just above the signature rule, with "School Principal" as the
    // fallback, and the printed office goes below the rule.
    drawFittedSerifText(&p, QRectF(70, e + 86, 260, 24), documentAlign::left,
                        paintedSetting(QStringLiteral("principal_name"), QStringLiteral("School Principal")),
                        14, 9, false, true);
    p.setPen(QPen(documentColour(documentPalette::signatureRule), 1));
    p.drawLine(QPointF(70, e + 114), QPointF(320, e + 114));
    inked(p, {documentPalette::label, 9, 7, true}, QRectF(70, e + 118, 360, 16), documentAlign::left,
          QStringLiteral("Principal & Chair of Academic Board"));
    drawSealStamp(&p, QRectF(634, e + 2, 146, 146), schoolName, QStringLiteral("ANALYZED"),
                  documentColour(documentPalette::navy));
    // Uses the public payload function, so the printed code carries exactly the text that other
    // callers get for the same analysis.
    drawQrPanel(&p, QRectF(802, e + 8, 134, 134), examAnalysisPayload(a));
}

} // namespace

// The mean is rounded to one decimal just as on the page: 63.47 gives 63.5 in the tile, in the
// endorsement and in the payload. Changing the fields or their order alters new printouts only;
// sheets already printed keep the old text.
QString examAnalysisPayload(const ExamAnalysisResult &analysis) {
    return verificationPayload(QLatin1StringView("EXAM_ANALYSIS"),
                               {analysis.cohortLabel, analysis.term, fixed(analysis.meanScore, 1)});
}

// A null painter is ignored. The call order below is fixed by the data flow: the areas give the
// top of the learner table, and that table gives the lower limit for the endorsement.
void paintExamAnalysisReport(QPainter *painter, const QRectF &target, const ExamAnalysisResult &analysis) {
    if (!painter) return;
    const QString schoolName = paintedSetting(QStringLiteral("school_name"), QStringLiteral("Your School"));
    // A named object, so it lasts until the function returns and spans all the drawing below.
    PageSpace space(painter, target, PageOrientation::Portrait);
    QPainter &p = *painter;
    // Covers the whole grid first, so the background does not depend on what the painter's device
    // held before.
    fillShapes(p, documentPalette::paper);
    p.drawRect(QRectF(0, 0, 1000, 1414));
    roundedBox(p, QRectF(28, 28, 944, 1358), 10, documentPalette::navy, 4, documentPalette::paper);
    // The frame before this one set a fill; the inner frame is meant as an outline only, so the
    // brush is cleared.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(documentColour(documentPalette::amber), 1.5));
    p.drawRoundedRect(QRectF(36, 36, 928, 1342), 7, 7);

    drawHeader(p, analysis, schoolName);
    drawTiles(p, analysis);
    const qreal learnersTop = drawAreas(p, analysis);
    const qreal below = drawLearners(p, analysis, learnersTop);
    drawEndorsement(p, analysis, below, schoolName);
    // Drawn last at a fixed height, ending at 1372, inside the inner frame's lower edge at 1378.
    inked(p, {documentPalette::label, 9, 7, true}, QRectF(54, 1352, 892, 20), documentAlign::centred,
          QStringLiteral("OFFICIAL ACADEMIC QUALITY ASSURANCE REPORT  \u2022  %1  \u2022  %2 (%3)")
              .arg(schoolName.toUpper(), analysis.term.toUpper(), analysis.academicYear));
}

bool exportExamAnalysisPdf(const ExamAnalysisResult &analysis, const QString &filePath, QString *errorText) {
    // Designated initialisers must follow the order in which PdfDocument declares its members.
    const PdfDocument document{
        .title = QStringLiteral("Exam Analysis Report - %1").arg(analysis.cohortLabel),
        .orientation = PageOrientation::Portrait,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to open PDF file for writing: %1"),
    };
    return writePdfPage(
        filePath, document,
        [&](QPainter &painter, const QRectF &page) { paintExamAnalysisReport(&painter, page, analysis); },
        errorText);
}

} // namespace quellora
