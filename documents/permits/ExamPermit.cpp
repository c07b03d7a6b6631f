/*
 * Prints a one-page examination permit for a learner: candidate details, a photo space, a
 * clearance banner and a sign-off table with a row for each paper. The papers come from the
 * subject database for the learner's curriculum, with the curriculum's own learning areas to fall
 * back on. Painting gathers all its settings and lookups first, then draws downwards, and whatever
 * follows the table is placed by the number of papers. The PDF writer reads the subjects before it
 * starts, so that a failed read is reported instead of being printed on a permit.
 */
#include "documents/permits/ExamPermit.h"

#include "core/academics/AcademicRecords.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

namespace quellora {

namespace {

// An int, so that it can be combined with Qt::TextWordWrap where text has to wrap. Used where text
// should hang from the top of its box instead of being centred in its height.
constexpr int kTopLeft = Qt::AlignLeft | Qt::AlignTop;

} // namespace

QString examPermitPayload(const StudentRecord &learner) {
    // Joined by the same helper as the payslip's QR text, so the fields follow its marker and the
    // word EXAMCARD. The school's code is read from the settings at the moment of painting.
    return verificationPayload(
        QLatin1StringView("EXAMCARD"),
        {learner.admission_no, paintedSetting(QStringLiteral("nemis_code")), QStringLiteral("CLEARED")});
}

Fetched<QStringList> examPermitPapers(const StudentRecord &learner) {
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    // The stored curriculum id is normalized together with the grade level before any lookup. The
    // painting code does the same, so the papers and the curriculum name on the permit belong to
    // the same curriculum.
    const QString curriculumId = registry->normalizeCurriculumId(learner.curriculum_id, learner.grade_level);
    const Fetched<QList<SubjectRecord>> catalogue =
        DatabaseManager::instance()->fetchSubjects(QString(), QString(), QString(), curriculumId);
    // Passes the failure on rather than returning an empty list, so callers can tell a database
    // that could not be read from a curriculum without subjects.
    if (!catalogue.ok()) return failedAs<QStringList>(catalogue);
    QStringList papers;
    for (const SubjectRecord &subject : catalogue.value()) {
        // Tested before adding, so the list stops at exactly the maximum. Subjects that are not
        // active are skipped and do not use up a place. The status must read "Active" in that
        // exact case.
        if (papers.size() == kExamPermitMaxPapers) break;
        if (subject.status == QLatin1String("Active")) papers << subject.name;
    }
    // Also reached when the database has subjects but none of them is active. The cut to the
    // maximum is repeated because the learning areas have not been through the loop above. The
    // result can still be empty, and it is then returned as a success.
    if (papers.isEmpty())
        papers = registry->findCurriculum(curriculumId).learningAreas.mid(0, kExamPermitMaxPapers);
    return Fetched<QStringList>::rows(papers);
}

bool examPermitFullyCleared(const StudentRecord &learner) {
    // A balance of one cent still counts as cleared, as do zero and a negative balance; two cents
    // do not.
    return learner.balance.cents() <= 1;
}

void paintExamPermit(QPainter *painter, const QRectF &target, const StudentRecord &learner,
                     const QString &examinationTitle, const QString &deskNumber) {
    if (!painter) return;
    const QString schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution"));
    const QString nemisCode = paintedSetting(QStringLiteral("nemis_code"));
    // A title from the caller is used as it is. Otherwise one is put together from the settings,
    // with today's year and "Term 1" as fallbacks, for example "2030 Term 1 Official
    // Examinations".
    const QString title =
        examinationTitle.isEmpty()
            ? QStringLiteral("%1 %2 Official Examinations")
                  .arg(paintedSetting(QStringLiteral("academic_year"),
                                      QString::number(Clock::currentDate().year())),
                       paintedSetting(QStringLiteral("current_term"), QStringLiteral("Term 1")))
            : examinationTitle;
    // The id is padded with zeros to at least two digits: 7 gives DESK-07, while 123 stays
    // DESK-123. A desk number from the caller replaces this.
    const QString desk = deskNumber.isEmpty()
                             ? QStringLiteral("DESK-%1").arg(learner.id, 2, 10, QLatin1Char('0'))
                             : deskNumber;
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    const QString shortName =
        registry->findCurriculum(registry->normalizeCurriculumId(learner.curriculum_id, learner.grade_level))
            .shortName;
    const Fetched<QStringList> readPapers = examPermitPapers(learner);
    // This function has no way to return an error, so a failed read becomes a single table row
    // saying so, and the rest of the permit is still painted.
    const QStringList papers = readPapers.ok()
                                   ? readPapers.value()
                                   : QStringList{QStringLiteral("The subjects could not be read")};

    // Set up after the lookups and before the first drawing call. The coordinates below are those
    // of a page 1000 wide and 1414 high, as the background rectangle shows.
    PageSpace space(painter, target, PageOrientation::Portrait);
    QPainter &p = *painter;
    const QLatin1StringView grey("#64748b");
    fillShapes(p, documentPalette::paper);
    p.drawRect(QRectF(0, 0, 1000, 1414));
    p.setPen(QPen(documentColour(documentPalette::navy), 3));
    // Clears the fill left from the background, so the frame is drawn as an outline only.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(40, 40, 920, 1334), 10, 10);

    p.setPen(documentColour(documentPalette::navy));
    drawFittedText(&p, QRectF(60, 60, 880, 36), documentAlign::centred, schoolName.toUpper(), 22, 16, true,
                   false);
    p.setPen(documentColour(QLatin1StringView("#b45309")));
    drawPlainText(p, QRectF(60, 98, 880, 20), documentAlign::centred,
                  QStringLiteral("OFFICIAL EXAMINATION PERMIT & CLEARANCE CARD"), 11, true);
    p.setPen(documentColour(grey));
    drawPlainText(
        p, QRectF(60, 120, 880, 18), documentAlign::centred,
        QStringLiteral("%1  \u2022  Center: %2  \u2022  Session: %3")
            .arg(shortName, nemisCode.isEmpty() ? QStringLiteral("Authorized Center") : nemisCode, title),
        10, false);
    p.setPen(QPen(documentColour(documentPalette::border), 1.5));
    p.drawLine(QPointF(60, 148), QPointF(940, 148));

    outlineShapes(p, documentPalette::border, 1, documentPalette::panel);
    p.drawRoundedRect(QRectF(60, 168, 580, 200), 6, 6);
    p.setPen(documentColour(documentPalette::navy));
    drawPlainText(p, QRectF(75, 180, 550, 22), kTopLeft, QStringLiteral("CANDIDATE DETAILS:"), 12, true);
    // The labels are plain character arrays and are converted when drawn. The lines are 30 apart
    // and the last one ends at 350, inside the box that closes at 368.
    const struct {
        qreal y;
        const char *label;
        QString value;
    } candidate[] = {
        {210, "Candidate Name:", learner.full_name.toUpper()},
        {240, "Admission Number:", learner.admission_no},
        {270, "NEMIS UPI:", learner.nemis_upi},
        {300, "Class & Stream:", QStringLiteral("%1 (%2)").arg(learner.grade_level, learner.stream)},
        {330, "Exam Desk No:", desk},
    };
    // The pen changes twice on each line, since QPainter uses it for the text colour: grey for the
    // label, ink for the value.
    for (const auto &line : candidate) {
        p.setPen(documentColour(grey));
        drawPlainText(p, QRectF(75, line.y, 160, 20), kTopLeft, QString::fromUtf8(line.label), 10, true);
        p.setPen(documentColour(documentPalette::ink));
        drawPlainText(p, QRectF(240, line.y, 380, 20), kTopLeft, line.value, 11, true);
    }

    // The dashed outline is set directly on the painter, because outlineShapes is given only a
    // colour, a width and a fill.
    p.setPen(QPen(documentColour(documentPalette::signatureRule), 1.5, Qt::DashLine));
    p.setBrush(documentColour(QLatin1StringView("#f1f5f9")));
    p.drawRoundedRect(QRectF(680, 168, 260, 200), 6, 6);
    p.setPen(documentColour(grey));
    drawPlainText(p, QRectF(680, 168, 260, 200), Qt::AlignCenter | Qt::TextWordWrap,
                  QStringLiteral("AFFIX CANDIDATE\nPASSPORT PHOTO\nHERE\n(STAMPED BY SCHOOL)"), 9, true);

    // The balance alone picks the colours and the wording. It does not stop the permit: a learner
    // who owes more than a cent gets one too, with the exemption text.
    const bool cleared = examPermitFullyCleared(learner);
    outlineShapes(p, cleared ? QLatin1StringView("#10b981") : QLatin1StringView("#f59e0b"), 1.5,
                  cleared ? QLatin1StringView("#ecfdf5") : QLatin1StringView("#fffbeb"));
    p.drawRoundedRect(QRectF(60, 383, 880, 50), 6, 6);
    p.setPen(documentColour(cleared ? QLatin1StringView("#047857") : QLatin1StringView("#b45309")));
    drawPlainText(
        p, QRectF(60, 383, 880, 50), documentAlign::centred,
        cleared ? QStringLiteral("\u2713 FULL FINANCIAL CLEARANCE GRANTED \u2014 CLEARED FOR ALL PAPERS")
                : QStringLiteral("SPECIAL EXAMINATION CLEARANCE PERMIT \u2014 BURSAR APPROVED EXEMPTION"),
        cleared ? 12 : 11, true);

    p.setPen(documentColour(documentPalette::navy));
    drawPlainText(p, QRectF(60, 448, 880, 20), kTopLeft,
                  QStringLiteral("EXAMINATION TIMETABLE & INVIGILATOR ATTENDANCE SIGN-OFF:"), 11, true);
    // The heading row runs from 474 to 502, where the first paper starts. The x positions and
    // widths of its cells are repeated in the row loop, so a column has to be moved in both
    // places.
    outlineShapes(p, documentPalette::border, 1, QLatin1StringView("#f1f5f9"));
    p.drawRect(QRectF(60, 474, 880, 28));
    p.setPen(documentColour(QLatin1StringView("#1e293b")));
    drawPlainText(p, QRectF(70, 480, 40, 18), documentAlign::centred, QStringLiteral("#"), 9, true);
    drawPlainText(p, QRectF(120, 480, 380, 18), kTopLeft, QStringLiteral("LEARNING AREA / PAPER"), 9, true);
    drawPlainText(p, QRectF(520, 480, 120, 18), documentAlign::centred, QStringLiteral("EXAM DATE"), 9, true);
    drawPlainText(p, QRectF(660, 480, 120, 18), documentAlign::centred, QStringLiteral("ROOM NO"), 9, true);
    drawPlainText(p, QRectF(800, 480, 130, 18), documentAlign::centred, QStringLiteral("INVIGILATOR INITIAL"),
                  9, true);

    for (qsizetype r = 0; r < papers.size(); ++r) {
        // Rows follow each other without gaps: the fourth paper has r = 3, so its top is 502 + 96
        // = 598.
        const qreal y = 502 + 32.0 * r;
        const QLatin1StringView rowFill = r % 2 == 0 ? documentPalette::paper : documentPalette::panel;
        outlineShapes(p, documentPalette::track, 1, rowFill);
        p.drawRect(QRectF(60, y, 880, 32));
        p.setPen(documentColour(grey));
        drawPlainText(p, QRectF(70, y + 8, 40, 18), documentAlign::centred, QString::number(r + 1), 9, false);
        // The day is simply the paper's place in the list, so the third row says "Day 3". No
        // examination dates are read, and the room is the same fixed text on every row.
        drawPlainText(p, QRectF(520, y + 8, 120, 18), documentAlign::centred,
                      QStringLiteral("Day %1").arg(r + 1), 9, false);
        drawPlainText(p, QRectF(660, y + 8, 120, 18), documentAlign::centred, QStringLiteral("Hall A"), 9,
                      false);
        p.setPen(documentColour(documentPalette::ink));
        drawPlainText(p, QRectF(120, y + 8, 380, 18), kTopLeft, papers[r], 9, true);
        p.setPen(QPen(documentColour(documentPalette::border), 1, Qt::DotLine));
        p.setBrush(documentColour(rowFill));
        // The dotted box for initials is 110 wide from 810, so it sits 10 inside each edge of its
        // column, which runs from 800 to 930.
        p.drawRect(QRectF(810, y + 4, 110, 24));
    }

    // Leaves 15 below the last row, so 8 papers give 517 + 256 = 773. The seal and the QR panel
    // both end 85 below this point. With 24 papers that is 1370, just inside the frame's lower
    // edge at 1374; a 25th would cross it, so the maximum number of papers must stay within that.
    const qreal top = 517 + 32.0 * papers.size();
    p.setPen(documentColour(grey));
    drawPlainText(
        p, QRectF(60, top, 520, 48), kTopLeft | Qt::TextWordWrap,
        QStringLiteral("RULES: 1. Candidates must present this card at the door before every paper.\n2. No "
                       "unauthorized materials or electronic devices allowed in exam room.\n3. Loss of this "
                       "card must be reported to the Chief Invigilator immediately."),
        8, false);
    drawSealStamp(&p, QRectF(610, top - 15, 100, 100), schoolName, QStringLiteral("EXAM OFFICE"),
                  documentColour(documentPalette::navy));
    drawQrPanel(&p, QRectF(820, top - 10, 95, 95), examPermitPayload(learner));
}

bool writeExamPermitPdf(const StudentRecord &learner, const QString &examinationTitle,
                        const QString &deskNumber, const QString &path, QString *error) {
    const PdfDocument document{
        .title = QStringLiteral("Examination Clearance Permit - %1").arg(learner.full_name),
        .orientation = PageOrientation::Portrait,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to create PDF file: %1"),
    };
    // Read here only to find out whether it works. The list is not handed on, as paintExamPermit
    // fetches the papers again for itself.
    const Fetched<QStringList> papers = examPermitPapers(learner);
    if (!papers.ok()) {
        if (error)
            *error =
                QStringLiteral("The learner's subjects could not be read, so no permit was written (%1).")
                    .arg(failureReason(papers.failure()));
        return false;
    }
    // Reached only after a successful read, so a refusal above returns before the PDF kit is
    // called with the path.
    return writePdfPage(
        path, document,
        [&](QPainter &painter, const QRectF &page) {
            paintExamPermit(&painter, page, learner, examinationTitle, deskNumber);
        },
        error);
}

} // namespace quellora
