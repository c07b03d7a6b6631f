/*
 * Collects one class's week from the school settings and the timetable, and draws it as a grid on
 * a landscape page. masterTimetableSheet reads the profile before the lessons and gives back a
 * failure if either read fails. paintMasterTimetable takes its column edges from columnsFor and
 * its row tops from the position of each day, then lays the lesson cards over the row backgrounds,
 * so backgrounds must come first. A lesson finds its cell by matching its day and slot label
 * against the sheet's lists.
 */
#include "documents/timetable/MasterTimetablePrint.h"

#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>
#include <QPainterPath>

namespace quellora {

namespace {

// Page units (an A4 sheet 1414 across, landscape) to a printed point: 297 mm make 1414 units.
constexpr qreal kUnitsPerPoint = 1414.0 / 297.0 * 25.4 / 72.0;

constexpr int kLeft = 40;
// The day column ends at 40 + 80 = 120, where columnsFor starts the first period.
constexpr int kDayColumn = 80;
constexpr int kBreakColumn = 70;
constexpr int kHeaderTop = 124;
constexpr int kFirstRowTop = 156;
constexpr int kRowStep = 68;

QFont pointFont(qreal points, QFont::Weight weight) {
    // A point is about 1.68 page units, so 8 points become a font size of 13 and 16 points become
    // 27. The weight is set afterwards because the sheet also needs DemiBold.
    QFont font = documentFont(qRound(points * kUnitsPerPoint), false, false);
    font.setWeight(weight);
    return font;
}

// Rectangles as the layout gives them: both corners inclusive.
QRectF box(int left, int top, int right, int bottom) {
    // The added one lets neighbours meet without overlap: the header band from 124 to 155 is 32
    // high, and the first row starts at 156.
    return QRectF(left, top, right - left + 1, bottom - top + 1);
}

// Centred in its box and cut at the box's edges: a long subject never wraps or runs into the
// next card. Only the breaks' own captions are set on two lines. Most texts fit their box and
// are drawn without a clip, which a PDF would otherwise carry for every one of them.
void drawClipped(QPainter &painter, const QRectF &rectangle, const QString &text, qreal points,
                 QFont::Weight weight, QLatin1StringView colour,
                 int flags = documentAlign::centred | Qt::TextSingleLine) {
    // Set before measuring, because boundingRect uses the painter's current font. The font and pen
    // stay changed after the call.
    painter.setFont(pointFont(points, weight));
    painter.setPen(documentColour(colour));
    // Only the width is tested, so a text that is too tall but narrow enough is drawn without a
    // clip.
    if (painter.boundingRect(rectangle, flags, text).width() <= rectangle.width()) {
        painter.drawText(rectangle, flags, text);
        return;
    }
    painter.save();
    // Intersecting keeps a clip the painter already has, and the save and restore around it drop
    // this one before the next text.
    painter.setClipRect(rectangle, Qt::IntersectClip);
    painter.drawText(rectangle, flags, text);
    painter.restore();
}

// The columns' left edges across the page: the day, then periods and breaks in day-plan order.
struct Columns {
    int period = 0;
    QList<int> periodLeft;
    int teaLeft = 0;
    int lunchLeft = 0;
};

Columns columnsFor(int width) {
    Columns columns;
    // Whole-number division: a width of 1414 gives 1115 / 6 = 185, and the remainder is left as a
    // narrow strip at the right edge.
    columns.period = (width - 299) / 6;
    const int p = columns.period;
    // 120 is the margin plus the day column, 190 adds the tea column's 70 and 260 adds lunch as
    // well, so these figures must change along with the constants above. At 185 a period the edges
    // are 120, 305, 490, 745, 930 and 1185, with tea at 675 and lunch at 1115.
    columns.periodLeft = {120, 120 + p, 120 + 2 * p, 190 + 3 * p, 190 + 4 * p, 260 + 5 * p};
    columns.teaLeft = 120 + 3 * p;
    columns.lunchLeft = 190 + 5 * p;
    return columns;
}

} // namespace

Fetched<MasterTimetableSheet> masterTimetableSheet(const QString &grade) {
    // A sheet is never headed with a made-up school, term or year.
    const Fetched<SchoolProfile> school = readSchoolProfile();
    if (!school.ok())
        return Fetched<MasterTimetableSheet>::failed(
            unreadSchoolProfileText(school, QStringLiteral("nothing was printed")));
    const SchoolProfile &profile = school.value();
    MasterTimetableSheet sheet;
    // The fallbacks below come into play only once the profile has been read; an unread one has
    // already ended the call above.
    sheet.schoolName = profile.text(QStringLiteral("school_name"), QStringLiteral("Your School"));
    sheet.campusName = profile.text(QStringLiteral("campus_name"), QStringLiteral("Main Campus"));
    sheet.term = profile.text(QStringLiteral("current_term"), QStringLiteral("Term 1"));
    sheet.academicYear =
        profile.text(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year()));
    sheet.grade = grade;
    const Fetched<QList<TimetableEntryRecord>> lessons =
        DatabaseManager::instance()->fetchTimetableForGrade(grade);
    // The header fields filled in so far are dropped, so a class whose lessons could not be read
    // is not printed as a free week.
    if (!lessons.ok()) return failedAs<MasterTimetableSheet>(lessons);
    sheet.lessons = lessons.value();
    return Fetched<MasterTimetableSheet>::rows(sheet);
}

void paintMasterTimetable(QPainter *painter, const QRectF &target, const MasterTimetableSheet &sheet) {
    // Made before anything is drawn, since the coordinates below are page units and not device
    // pixels.
    const PageSpace space(painter, target, PageOrientation::Landscape);
    QPainter &p = *painter;
    const int width = int(pageUnits(PageOrientation::Landscape).width());
    const int right = width - kLeft;
    const Columns columns = columnsFor(width);

    drawClipped(p, box(kLeft, 40, right, 69), sheet.schoolName.toUpper(), 16, QFont::Bold,
                documentPalette::ink);
    drawClipped(p, box(kLeft, 72, right, 93),
                QStringLiteral("OFFICIAL CLASS MASTER TIMETABLE — %1 (CAMPUS: %2)")
                    .arg(sheet.grade, sheet.campusName),
                11, QFont::DemiBold, documentPalette::contact);
    drawClipped(p, box(kLeft, 96, right, 113),
                QStringLiteral("%1 • Academic Year %2 • Validated by Academic Administration")
                    .arg(sheet.term, sheet.academicYear),
                9, QFont::Normal, documentPalette::label);

    outlineShapes(p, documentPalette::signatureRule, 1, QLatin1StringView("#f1f5f9"));
    p.drawRect(box(kLeft, kHeaderTop, right, kFirstRowTop - 1));
    // The band's labels are the program's own: a break's label is wider than its column and is
    // read whole across the neighbours' margins rather than cut.
    p.setFont(pointFont(8, QFont::Bold));
    p.setPen(documentColour(documentPalette::ink));
    // Draws with the font and pen set just above, so the labels must be finished before the next
    // drawClipped call changes both.
    const auto headerLabel = [&](int left, int columnWidth, const QString &text) {
        p.drawText(box(left, kHeaderTop, left + columnWidth - 2, kFirstRowTop - 1),
                   documentAlign::centred | Qt::TextSingleLine | Qt::TextDontClip, text);
    };
    headerLabel(kLeft, kDayColumn, QStringLiteral("DAY"));
    // Bounded by both lists: missing labels leave their columns without a heading, and labels past
    // the sixth have no column.
    for (int period = 0; period < columns.periodLeft.size() && period < sheet.periods.size(); ++period)
        headerLabel(columns.periodLeft.at(period), columns.period, sheet.periods.at(period));
    headerLabel(columns.teaLeft, kBreakColumn, QStringLiteral("TEA (10:00-10:30)"));
    headerLabel(columns.lunchLeft, kBreakColumn, QStringLiteral("LUNCH (11:50-14:00)"));

    for (int row = 0; row < sheet.days.size(); ++row) {
        const QString &day = sheet.days.at(row);
        const int top = kFirstRowTop + kRowStep * row;
        const int bottom = top + kRowStep - 1;
        outlineShapes(p, documentPalette::border, 1,
                      row % 2 == 0 ? documentPalette::paper : documentPalette::panel);
        p.drawRect(box(kLeft, top, right, bottom));
        drawClipped(p, box(kLeft, top, kLeft + kDayColumn - 1, bottom),
                    day.size() <= 3 ? day : day.left(3).toUpper(), 9, QFont::Bold,
                    QLatin1StringView("#1e293b"));

        // The breaks are outlined in the ink drawn last before them, as the sheet has always been.
        outlineShapes(p, QLatin1StringView("#1e293b"), 1, QLatin1StringView("#fffbeb"));
        const QRectF tea = box(columns.teaLeft, top, columns.teaLeft + kBreakColumn - 2, bottom);
        p.drawRect(tea);
        // These flags leave out Qt::TextSingleLine, which would turn the line break into a space.
        drawClipped(p, tea, QStringLiteral("TEA\nBREAK"), 7, QFont::Normal, QLatin1StringView("#b45309"),
                    documentAlign::centred);
        outlineShapes(p, QLatin1StringView("#b45309"), 1, QLatin1StringView("#f0fdf4"));
        const QRectF lunch = box(columns.lunchLeft, top, columns.lunchLeft + kBreakColumn - 2, bottom);
        p.drawRect(lunch);
        drawClipped(p, lunch, QStringLiteral("LUNCH\n& CLUBS"), 7, QFont::Normal,
                    QLatin1StringView("#15803d"), documentAlign::centred);

        for (const TimetableEntryRecord &lesson : sheet.lessons) {
            // Compared with the full day name, not the shortened one printed, and the case must
            // match.
            if (lesson.day_of_week != day) continue;
            const int period = int(sheet.periods.indexOf(lesson.slot_label));
            // indexOf answers -1 for a label the sheet does not have, and a label past the sixth
            // has no left edge to look up; both lessons are passed over.
            if (period < 0 || period >= columns.periodLeft.size()) continue;
            const int x = columns.periodLeft.at(period);
            outlineShapes(p, QLatin1StringView("#bfdbfe"), 1, documentPalette::band);
            // Leaves a margin of 2 on every side of the cell: with a period of 185 the card is 181
            // by 64 in a row of 68, so the 64 depends on kRowStep. Two lessons in one cell are
            // drawn over each other, the later in the list on top.
            p.drawRoundedRect(QRectF(x + 2, top + 2, columns.period - 4, 64), 4, 4);
            // With inclusive corners the text box from x + 2 to here is as wide as the card, so
            // long texts are cut at the card's edge.
            const int textRight = x + columns.period - 3;
            drawClipped(p, box(x + 2, top + 6, textRight, top + 21), lesson.subject, 8, QFont::Bold,
                        documentPalette::navy);
            drawClipped(p, box(x + 2, top + 24, textRight, top + 37), lesson.teacher_name, 7, QFont::Normal,
                        documentPalette::contact);
            drawClipped(p, box(x + 2, top + 40, textRight, top + 53), lesson.room, 7, QFont::DemiBold,
                        documentPalette::label);
        }
    }

    // The signature fields follow the last row: five days end at 156 + 340 = 496, which puts the
    // captions at 536 and the rules at 571.
    const int rowsEnd = kFirstRowTop + kRowStep * int(sheet.days.size());
    // For a width of 1414 this is 445, so the fields start at 40, 485 and 930. Each rule stops 40
    // short of the next field.
    const int third = (width - 79) / 3;
    const QStringList signatures = {QStringLiteral("Prepared By: Academic Master"),
                                    QStringLiteral("Inspected By: Dean of Studies"),
                                    QStringLiteral("Approved: Principal / Head Teacher")};
    QPen rule(documentColour(documentPalette::signatureRule), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    for (int field = 0; field < signatures.size(); ++field) {
        const int left = kLeft + field * third;
        drawClipped(p, box(left, rowsEnd + 40, left + third - 1, rowsEnd + 59), signatures.at(field), 8,
                    QFont::DemiBold, documentPalette::contact, documentAlign::left | Qt::TextSingleLine);
        // Set again for each field because drawClipped has just put its own pen on the painter.
        p.setPen(rule);
        p.drawLine(QPointF(left, rowsEnd + 75), QPointF(left + third - 40, rowsEnd + 75));
    }
}

} // namespace quellora
