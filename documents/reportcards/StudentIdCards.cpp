/*
 * Paints learner identity cards as front and back pairs on portrait sheets and writes them to a
 * PDF. Control runs from writeIdCardsPdf through paintStudentIdCardSheets, which cuts the learners
 * into sheets, to paintStudentIdCards, which lays out one sheet and calls paintFront and paintBack
 * for each learner. The two faces are drawn in the card's own units; enterCard maps those onto a
 * slot of the sheet. The painter's pen, brush, clip and transform are shared state, so the order
 * of drawing calls and the save and restore pairs matter. The small idCard functions supply the
 * texts and counts the painting uses, and one reads an admission number back out of a scanned
 * code.
 */
#include "documents/reportcards/StudentIdCards.h"

#include "core/util/Clock.h"
#include "core/util/References.h"
#include "documents/codes/Code128.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quellora {

namespace {

constexpr int kLeft = documentAlign::left;
constexpr int kCentred = documentAlign::centred;
constexpr int kRight = documentAlign::right;

// Slots are measured in sheet units, cards in their own. At 0.2 mm a unit the card is 85.6 by 54
// mm, which agrees with the dimensions in the specification panel, and the corner radius of 16
// used below comes to 3.2 mm.
constexpr qreal kSlotWidth = 432;
constexpr qreal kSlotHeight = 272;
constexpr qreal kCardWidth = 428;
constexpr qreal kCardHeight = 270;
// Tied to the row spacing in paintStudentIdCards: the fourth row ends at 120 + 3 * 314 + 272 =
// 1334 of the sheet's 1414 units, and a fifth would run off the bottom. The slicing of learners
// into sheets uses the same number.
constexpr int kBatchPerSheet = 4;

QColor colour(const char *hex) {
    return QColor::fromString(QLatin1StringView(hex));
}

// Setting a bare colour also puts the pen back to a solid line one unit wide, so a wide or dashed
// pen set earlier does not carry over. The brush is left as it was.
void pen(QPainter &painter, const char *hex) {
    painter.setPen(colour(hex));
}

// Leaves the painter without a pen, so shapes get no border. Text or lines drawn afterwards need a
// pen set first, or nothing shows.
void fill(QPainter &painter, const QBrush &brush) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
}

// What a sheet shows of the school, read once per sheet.
struct SchoolOnCard {
    QString name;
    QString motto;
    QString phone;
    QString address;
    QString principal;
    QString academicYear;

    // The values fill the fields by position. All six are strings, so a changed order would still
    // compile and print, say, the phone where the address belongs; keep both lists in step.
    static SchoolOnCard read() {
        return {
            paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution")),
            paintedSetting(QStringLiteral("school_motto")),
            paintedSetting(QStringLiteral("school_phone")),
            paintedSetting(QStringLiteral("school_address")),
            paintedSetting(QStringLiteral("principal_name"), QStringLiteral("School Principal")),
            paintedSetting(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year())),
        };
    }
};

QRectF cardOutline() {
    return QRectF(0, 0, kCardWidth, kCardHeight);
}

// Moves the painter onto a slot of the sheet and scales the card's own units onto it.
void enterCard(QPainter &painter, const QRectF &slot) {
    // The move comes before the scaling because the slot's corner is in sheet units. The stretch
    // is slight, 432 / 428 or about 0.9% across and 272 / 270 or about 0.7% down. Both add to the
    // current transform, so the caller saves the painter before and restores it after.
    painter.translate(slot.topLeft());
    painter.scale(kSlotWidth / kCardWidth, kSlotHeight / kCardHeight);
}

// Starts a face and leaves the painter clipped to its rounded outline, so that bands and lines
// drawn later may run to or past the edges without spoiling the corners. drawCardOutline lifts the
// clip again at the end of the face.
void drawCardShell(QPainter &painter) {
    QColor shadow = colour("#0f172a");
    shadow.setAlpha(28);
    fill(painter, shadow);
    // The shadow reaches 4 units right of and 5 below the card, so it has to be drawn before the
    // clip is set.
    painter.drawRoundedRect(QRectF(4, 5, kCardWidth, kCardHeight), 16, 16, Qt::AbsoluteSize);
    QPainterPath face;
    face.addRoundedRect(cardOutline(), 16, 16);
    painter.setClipPath(face);
    fill(painter, colour("#ffffff"));
    painter.drawRect(cardOutline());
}

void drawCardOutline(QPainter &painter, const char *hex) {
    // The stroke is 2.5 wide and centred on the edge, so its outer 1.25 units would be cut off by
    // the clip. Drawn last, the outline also lies over the bands that touch the card's edges.
    painter.setClipping(false);
    painter.setPen(QPen(colour(hex), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(cardOutline(), 16, 16);
}

// Two strokes at each corner on the extensions of its edges, 3 to 12 units beyond it.
void drawCropMarks(QPainter &painter, const QRectF &slot) {
    QPen dashed(colour("#94a3b8"), 1);
    dashed.setStyle(Qt::DashLine);
    painter.setPen(dashed);
    for (const qreal x : {slot.left(), slot.right()}) {
        for (const qreal y : {slot.top(), slot.bottom()}) {
            // These signs point away from the slot. For a front slot starting at x = 48, the left
            // strokes run from 36 to 45. The exact comparison is sound because x and y come from
            // the same slot edges they are compared with.
            const qreal across = x == slot.left() ? -1 : 1;
            const qreal down = y == slot.top() ? -1 : 1;
            painter.drawLine(QPointF(x + 12 * across, y), QPointF(x + 3 * across, y));
            painter.drawLine(QPointF(x, y + 12 * down), QPointF(x, y + 3 * down));
        }
    }
}

void paintFront(QPainter &p, const StudentRecord &learner, const SchoolOnCard &school) {
    drawCardShell(p);

    p.setPen(QPen(colour("#f1f5f9"), 1.5));
    // Slanted background lines. The range starts and ends well outside the card so that the slant
    // leaves no bare corner, and the clip trims the excess. The lines stop at y = 40, which the
    // header band, painted next down to 56, hides.
    for (int k = -270; k <= 696; k += 14)
        p.drawLine(QPointF(k, 270), QPointF(k + 200, 40));

    QLinearGradient header(QPointF(0, 0), QPointF(428, 52));
    header.setColorAt(0, colour("#0f172a"));
    header.setColorAt(0.6, colour("#1e3a8a"));
    header.setColorAt(1, colour("#0f766e"));
    fill(p, header);
    p.drawRect(QRectF(0, 0, 428, 52));
    fill(p, colour("#d97706"));
    p.drawRect(QRectF(0, 52, 428, 4));

    drawBrandingHeader(&p, QRectF(12, 7, 38, 38));
    pen(p, "#ffffff");
    drawFittedText(&p, QRectF(58, 8, 354, 20), kLeft, school.name.toUpper(), 14, 8, true, false);
    pen(p, "#fbbf24");
    drawFittedText(&p, QRectF(58, 28, 354, 16), kLeft,
                   QStringLiteral("OFFICIAL STUDENT IDENTITY CARD  \u2022  %1").arg(school.academicYear), 9,
                   7, true, false);

    p.setPen(QPen(colour("#d97706"), 2.5));
    p.setBrush(colour("#f8fafc"));
    p.drawRoundedRect(QRectF(18, 70, 96, 118), 8, 8);
    QLinearGradient photo(QPointF(18, 70), QPointF(114, 188));
    photo.setColorAt(0, colour("#e0f2fe"));
    photo.setColorAt(1, colour("#bae6fd"));
    fill(p, photo);
    p.drawRoundedRect(QRectF(21, 73, 90, 112), 6, 6);

    fill(p, colour("#0284c7"));
    p.drawEllipse(QRectF(46, 92, 40, 40));
    // The curve's control point is at y = 128, but the curve itself rises only halfway to it from
    // 182, to y = 155, and so stays below the head, which ends at 132.
    QPainterPath shoulders(QPointF(32, 182));
    shoulders.quadTo(QPointF(66, 128), QPointF(100, 182));
    shoulders.closeSubpath();
    p.drawPath(shoulders);

    pen(p, "#ffffff");
    p.setFont(documentFont(13, true, false));
    p.drawText(QRectF(18, 101, 96, 22), kCentred, idCardInitials(learner.full_name));

    // One answer picks both the badge's background and its ink, so the two colours stay matched;
    // the badge's text is the stored status itself.
    const bool boarder = idCardShowsBoarder(learner.boarding_status);
    fill(p, colour(boarder ? "#dcfce7" : "#dbeafe"));
    p.drawRoundedRect(QRectF(18, 196, 96, 22), 6, 6);
    pen(p, boarder ? "#166534" : "#1e40af");
    drawFittedText(&p, QRectF(22, 198, 88, 18), kCentred, learner.boarding_status.toUpper(), 9, 6, true,
                   false);

    pen(p, "#0f172a");
    drawFittedText(&p, QRectF(128, 66, 284, 24), kLeft, learner.full_name.toUpper(), 17, 10, true, false);
    p.setPen(QPen(colour("#e2e8f0"), 1.2));
    p.drawLine(QPointF(128, 93), QPointF(412, 93));

    const struct {
        const char *label;
        QString value;
        const char *ink;
    } details[] = {
        {"ADMISSION NO:", learner.admission_no, "#b45309"},
        {"NEMIS UPI:", learner.nemis_upi, "#0f172a"},
        {"GRADE / CLASS:", QStringLiteral("%1 (%2)").arg(learner.grade_level, learner.stream), "#0f172a"},
        {"CBC PATHWAY:", learner.pathway, "#0f172a"},
        {"DATE OF BIRTH:", learner.dob + QStringLiteral("  \u2022  ") + learner.gender, "#0f172a"},
    };
    // The bound must match the number of entries in details. Rows are 21.5 apart: the first starts
    // at y = 98 and the fifth at 98 + 4 * 21.5 = 184, ending at 206, clear of the footer's gold
    // line at 234.
    for (int r = 0; r < 5; ++r) {
        const qreal y = 98 + 21.5 * r;
        pen(p, "#64748b");
        drawFittedText(&p, QRectF(128, y, 88, 22), kLeft, QString::fromLatin1(details[r].label), 8, 6, true,
                       false);
        pen(p, details[r].ink);
        drawFittedText(&p, QRectF(218, y, 194, 22), kLeft, details[r].value, 9, 6, true, false);
    }

    fill(p, colour("#0f172a"));
    p.drawRect(QRectF(0, 236, 428, 34));
    fill(p, colour("#d97706"));
    p.drawRect(QRectF(0, 234, 428, 2.5));
    pen(p, "#cbd5e1");
    drawFittedText(&p, QRectF(14, 238, 246, 28), kLeft, mottoLine(school.motto, QStringLiteral("\"%1\"")), 8,
                   6, false, true);
    pen(p, "#fbbf24");
    drawFittedText(&p, QRectF(264, 238, 150, 28), kRight,
                   QStringLiteral("VALID THRU: DEC %1").arg(school.academicYear), 9, 7, true, false);

    drawCardOutline(p, "#0f172a");
}

void paintBack(QPainter &p, const StudentRecord &learner, const SchoolOnCard &school) {
    drawCardShell(p);

    fill(p, colour("#1e293b"));
    p.drawRect(QRectF(0, 0, 428, 38));
    fill(p, colour("#94a3b8"));
    p.drawRect(QRectF(0, 38, 428, 3));
    pen(p, "#f8fafc");
    drawFittedText(&p, QRectF(14, 0, 400, 38), kCentred,
                   QStringLiteral("OFFICIAL INSTITUTION PROPERTY  \u2022  VERIFICATION & EMERGENCY"), 10, 7,
                   true, false);

    // The bar code takes the card's whole width above the footer: squeezed into the left column
    // its modules came out near 0.13 mm, which an office scanner at 300 dpi cannot resolve. The
    // other blocks close up above it to make the room.
    pen(p, "#0f172a");
    drawFittedText(&p, QRectF(20, 46, 232, 14), kLeft, QStringLiteral("EMERGENCY / GUARDIAN CONTACT"), 9, 7,
                   true, false);
    fill(p, colour("#f8fafc"));
    p.drawRoundedRect(QRectF(20, 62, 234, 50), 6, 6);
    p.setPen(QPen(colour("#cbd5e1"), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(20, 62, 234, 50), 6, 6);
    pen(p, "#1e293b");
    drawFittedText(&p, QRectF(28, 64, 218, 15), kLeft,
                   QStringLiteral("Guardian: %1").arg(learner.guardian_name), 9, 6, true, false);
    drawFittedText(&p, QRectF(28, 79, 218, 15), kLeft,
                   QStringLiteral("Emergency Tel: %1").arg(learner.guardian_phone), 8, 6, false, false);
    drawFittedText(&p, QRectF(28, 94, 218, 15), kLeft, QStringLiteral("School Desk: %1").arg(school.phone), 8,
                   6, false, false);

    pen(p, "#475569");
    // Unlike the single-line texts, this one wraps and starts at the top of its box. The three
    // values go in with one arg call, so a stray %2 inside a school's name is printed as it stands
    // and not replaced by the address.
    drawFittedText(&p, QRectF(20, 116, 234, 68), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("This card remains the property of %1 (%2). If found, please return to the "
                                  "nearest police station or contact %3.")
                       .arg(school.name, school.address, school.phone),
                   8, 6, false, false);

    // Uses the same academic year as the front prints, so both faces of a pair agree.
    drawQrPanel(&p, QRectF(294, 46, 88, 88), idCardPayload(learner, school.academicYear));
    pen(p, "#64748b");
    drawFittedText(&p, QRectF(264, 136, 148, 12), kCentred, QStringLiteral("SCAN TO VERIFY UPI"), 7, 6, true,
                   false);

    pen(p, "#1e3a8a");
    drawFittedSerifText(&p, QRectF(262, 148, 152, 20), kCentred, school.principal, 11, 7, false, true);
    p.setPen(QPen(colour("#94a3b8"), 1.2));
    p.drawLine(QPointF(268, 170), QPointF(408, 170));
    pen(p, "#475569");
    drawFittedText(&p, QRectF(262, 172, 152, 13), kCentred,
                   QStringLiteral("PRINCIPAL / AUTHORIZED SIGNATORY"), 7, 5, true, false);

    // Sits between the signatory caption, which ends at 185, and the footer at 238. The 400 units
    // leave 14 clear on either side of the card.
    paintCode128(&p, QRectF(14, 190, 400, 42), idCardBarcodeText(learner));

    fill(p, colour("#334155"));
    p.drawRect(QRectF(0, 238, 428, 32));
    pen(p, "#e2e8f0");
    drawFittedText(&p, QRectF(14, 238, 400, 32), kCentred,
                   QStringLiteral("ISO/IEC 7810 CR-80 SMART VERIFICATION CARD  \u2022  SERIAL: %1")
                       .arg(learner.admission_no),
                   8, 6, true, false);

    drawCardOutline(p, "#1e293b");
}

// Works in sheet units, not card units. It covers y = 446 to 606, below the first pair, which ends
// at 392, but across the place of the second row, which starts at 434; it therefore belongs on a
// proof, where there is one pair.
void paintSpecificationPanel(QPainter &p, const StudentRecord &learner, const SchoolOnCard &school) {
    p.setPen(QPen(colour("#cbd5e1"), 1.2));
    p.setBrush(colour("#f8fafc"));
    p.drawRoundedRect(QRectF(48, 446, 904, 160), 8, 8);
    pen(p, "#0f172a");
    drawFittedText(&p, QRectF(68, 462, 860, 22), kLeft,
                   QStringLiteral("PVC CARD PRINTER & CUTTER SPECIFICATIONS (ISO/IEC 7810 ID-1 / CR-80)"), 13,
                   9, true, false);
    const QString lines[] = {
        QStringLiteral("\u2022 Physical Dimensions: 85.60 mm \u00d7 53.98 mm (3.370 in \u00d7 2.125 in)  |  "
                       "Corner Radius: 3.18 mm"),
        QStringLiteral("\u2022 Cardholder: %1 (%2)  |  NEMIS UPI: %3  |  Class: %4 (%5)")
            .arg(learner.full_name, learner.admission_no, learner.nemis_upi, learner.grade_level,
                 learner.stream),
        QStringLiteral("\u2022 Security Features: Official School Crest, QR Verification Code, Barcode & "
                       "Authorized Signatory."),
        QStringLiteral("\u2022 Issuance Authority: %1  |  Academic Year: %2")
            .arg(school.name, school.academicYear),
    };
    pen(p, "#334155");
    for (int i = 0; i < 4; ++i)
        drawFittedText(&p, QRectF(68, 494 + 26 * i, 860, 20), kLeft, lines[i], 11, 8, false, false);
}

} // namespace

// Takes the first letters of the first two words, not of the first and last: "ann mary lee" gives
// "AM". A single word gives one letter and an empty name none. Skipping empty parts keeps at(0)
// valid when the name has doubled or trailing spaces.
QString idCardInitials(const QString &fullName) {
    QString initials;
    for (const QString &part : fullName.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (initials.size() > 1) break;
        initials += part.at(0).toUpper();
    }
    return initials;
}

// Matches part of the text in any letter case, so "Boarder" and "BOARDING" both count. Anything
// else, an empty status included, gets the other badge colours.
bool idCardShowsBoarder(const QString &boardingStatus) {
    return boardingStatus.contains(QLatin1String("Board"), Qt::CaseInsensitive);
}

// The order of the fields is part of the format: idCardQrAdmissionNumber finds the admission
// number by its position, so a field put in front of it would break the reading of cards.
QString idCardPayload(const StudentRecord &learner, const QString &academicYear) {
    return verificationPayload(QLatin1StringView("ID"),
                               {learner.admission_no, learner.nemis_upi, academicYear});
}

// The hyphen is always added, so a learner without a UPI gets a code such as "1042-".
QString idCardBarcodeText(const StudentRecord &learner) {
    return learner.admission_no + QLatin1Char('-') + learner.nemis_upi;
}

QString idCardQrAdmissionNumber(const QString &scanned) {
    const QString text = scanned.trimmed();
    if (!text.startsWith(QLatin1String(kLearnerCardQrPrefix), Qt::CaseInsensitive)) return QString();
    // Pieces are counted from 0, so this is the third one between the bars: "A|B|1042|C" would
    // give "1042". With fewer pieces the result is empty, the same answer as for a code without
    // the card prefix, so callers need one check for both.
    return text.section(QLatin1Char('|'), 2, 2).trimmed();
}

// Here count is the number of learners handed to one sheet. In a batch 3 gives 3 and 9 gives 4; a
// proof shows at most one pair; zero or less gives 0.
int idCardsOnSheet(int count, bool proof) {
    return std::clamp(count, 0, proof ? 1 : kBatchPerSheet);
}

// Never less than one, so an empty list still yields a sheet with its heading. Otherwise it rounds
// up: 4 learners need 1 sheet, 5 need (5 + 3) / 4 = 2, and 9 need 3.
int idCardSheetCount(int count, bool proof) {
    if (proof || count <= kBatchPerSheet) return 1;
    return (count + kBatchPerSheet - 1) / kBatchPerSheet;
}

// Paints a single sheet from the front of the list and ignores learners beyond its capacity;
// paintStudentIdCardSheets passes the right slice for each page. A null painter makes it do
// nothing.
void paintStudentIdCards(QPainter *painter, const QRectF &target, const QList<StudentRecord> &learners,
                         bool proof) {
    if (!painter) return;
    PageSpace space(painter, target, PageOrientation::Portrait);
    QPainter &p = *painter;
    const SchoolOnCard school = SchoolOnCard::read();

    fill(p, colour("#ffffff"));
    p.drawRect(QRectF(0, 0, 1000, 1414));
    fill(p, colour("#0f172a"));
    p.drawRoundedRect(QRectF(44, 36, 912, 58), 8, 8);
    pen(p, "#ffffff");
    drawFittedText(
        &p, QRectF(64, 40, 872, 28), kLeft,
        QStringLiteral("%1 \u2014 CR-80 SMART STUDENT ID CARD PRODUCTION SHEET").arg(school.name.toUpper()),
        16, 11, true, false);
    pen(p, "#fbbf24");
    drawFittedText(
        &p, QRectF(64, 66, 872, 20), kLeft,
        proof ? QStringLiteral("HIGH-RESOLUTION DOUBLE-SIDED CR-80 PROOF (FRONT & BACK WITH CROP MARKS)")
              : QStringLiteral("BATCH MULTI-CARD PRODUCTION SHEET (FRONT + BACK PAIRS  \u2022  ISO/IEC "
                               "7810 CR-80 PROPORTIONS)"),
        10, 8, true, false);

    const int pairs = idCardsOnSheet(int(learners.size()), proof);
    for (int i = 0; i < pairs; ++i) {
        const StudentRecord &learner = learners.at(i);
        // Rows repeat every 314 units: 272 for the slot and 42 between rows. Crop marks reach 12
        // units out from each side of that gap, so those of neighbouring rows stay 18 apart.
        const qreal y = 120 + 314.0 * i;
        const QRectF front(48, y, kSlotWidth, kSlotHeight);
        const QRectF back(520, y, kSlotWidth, kSlotHeight);
        p.save();
        // Crop marks are placed in sheet units, so they are drawn before enterCard changes the
        // transform. Each face then has its own save and restore; without the first restore the
        // back would be placed relative to the front's corner instead of the sheet's, and scaled
        // twice.
        drawCropMarks(p, front);
        drawCropMarks(p, back);
        p.save();
        enterCard(p, front);
        paintFront(p, learner, school);
        p.restore();
        p.save();
        enterCard(p, back);
        paintBack(p, learner, school);
        p.restore();
        p.restore();
    }
    // The check on pairs also guards first(), which must not be called on an empty list.
    if (proof && pairs > 0) paintSpecificationPanel(p, learners.first(), school);
}

void paintStudentIdCardSheets(QPainter &painter, const QRectF &page, const QList<StudentRecord> &learners,
                              bool proof, const std::function<bool()> &newPage) {
    const int sheets = idCardSheetCount(int(learners.size()), proof);
    for (int sheet = 0; sheet < sheets; ++sheet) {
        // The first sheet uses the page already open, so a new one is asked for only from the
        // second on. If that fails, painting stops and the remaining learners are not drawn.
        if (sheet > 0 && !newPage()) return;
        // Nine learners are cut into slices of 4, 4 and 1, since mid simply returns fewer at the
        // end of the list. The index is widened before the multiplication so that the product is
        // not computed in int.
        paintStudentIdCards(&painter, page, learners.mid(qsizetype(sheet) * kBatchPerSheet, kBatchPerSheet),
                            proof);
    }
}

bool writeIdCardsPdf(const QList<StudentRecord> &learners, bool proof, const QString &path, QString *error) {
    const PdfDocument document{
        .title = QStringLiteral("Student Identity Cards"),
        .orientation = PageOrientation::Portrait,
        .creator = QString(kPdfCreator),
        .errorText = QStringLiteral("Unable to open PDF file for writing: %1"),
    };
    return writePdfDocument(
        path, document,
        [&](QPainter &painter, const QRectF &page, const std::function<bool()> &newPage) {
            paintStudentIdCardSheets(painter, page, learners, proof, newPage);
        },
        error);
}

} // namespace quellora
