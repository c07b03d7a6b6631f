/*
 * Draws a class's ranked results as a paged table, working in the paint device's own units. One
 * painter object serves one run: it turns the results into rows of text cells, measures those
 * cells to settle the column widths and the type scale, and then draws from top to bottom. That
 * order matters, because row heights depend on the widths and the fonts depend on the scale. The
 * drawing methods share a vertical cursor, m_y, which each block moves down by its own height.
 * Before a table row or the signature block is drawn, its height is checked against the space left
 * above the page foot, and a new page is started if it does not fit.
 */
#include "ui/pages/assessments/BroadsheetPrint.h"

#include "core/academics/ClassRanking.h"
#include "ui/widgets/StyleKit.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quellora {

namespace {

// Fixed notation with a point as separator whatever the locale, so 64.46 becomes "64.5" and 70
// becomes "70.0".
QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

// One cell: its main text, an optional second line in small grey type, and how it is set.
struct Cell {
    // Gives an empty cell, which still gets its background and border but no text. The means row
    // uses it to keep its columns in step with the header.
    Cell() = default;
    explicit Cell(QString mainText, QString smallText = {}, bool isBold = false, bool mayWrap = false,
                  Qt::Alignment alignment = Qt::AlignCenter)
        : main(std::move(mainText)), small(std::move(smallText)), bold(isBold), wraps(mayWrap),
          align(alignment) {}

    QString main;
    QString small;
    bool bold = false;
    bool wraps = false; // a text of words (names, subjects) may take more than one line
    Qt::Alignment align = Qt::AlignCenter;
};

// Cells are matched to columns by index alone, so a row must list them in the header's order: four
// leading cells, one per subject, then total, mean and grade.
struct Row {
    QList<Cell> cells;
    QColor background; // invalid: none
};

// Splits at spaces only, so a hyphenated name counts as one word and its column is kept wide
// enough for the whole of it. The width comes back through the pointer, which must not be null; a
// text without words gives 0 and an empty string.
QString longestWord(const QString &text, const QFontMetricsF &metrics, double *width) {
    QString widest;
    *width = 0.0;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const double w = metrics.horizontalAdvance(word);
        if (w > *width) {
            *width = w;
            widest = word;
        }
    }
    return widest;
}

// Holds references to the results and the heading, so both must outlive the object. It is meant
// for a single paint(), since the scale and the cursor carry state from one step to the next.
class BroadsheetPainter {
public:
    BroadsheetPainter(QPagedPaintDevice *device, const ClassResults &results,
                      const BroadsheetHeading &heading)
        : m_device(device), m_results(results), m_heading(heading) {}

    int paint() {
        if (!m_painter.begin(m_device)) return 0;
        // Only the size of the printable rectangle is used; the coordinates below start at (0, 0)
        // in its top left corner.
        const QPageLayout layout = m_device->pageLayout();
        m_page = QRectF(QPointF(0, 0), QSizeF(layout.paintRectPixels(m_device->logicalDpiX()).size()));
        m_dpi = m_device->logicalDpiY();
        // The texts must exist before the columns can be measured, and the scale found by
        // layOutColumns() must be settled before the heading is drawn, as the heading's fonts use
        // it too.
        buildRows();
        layOutColumns();

        m_pageNumber = 1;
        m_y = 0.0;
        drawHeading();
        drawRow(m_header, true);
        for (const Row &row : std::as_const(m_rows)) {
            // The height is tested before drawing, so a row is not split between two pages. A row
            // that just reaches the body's bottom still fits.
            if (m_y + rowHeight(row) > bodyBottom()) {
                newPage();
                drawRow(m_header, true);
            }
            drawRow(row, false);
        }
        if (m_y + rowHeight(m_means) > bodyBottom()) {
            newPage();
            drawRow(m_header, true);
        }
        drawRow(m_means, false);
        drawSignatures();
        // newPage() numbers the page it leaves, so the last page has to be numbered here.
        drawPageNumber();
        m_painter.end();
        return m_pageNumber;
    }

private:
    // Converts points (1/72 inch) to device units: 12 points at 1200 dpi are 12 * 1200 / 72 = 200
    // units.
    double pt(double points) const { return points * m_dpi / 72.0; }

    // The one place where the type scale reaches the fonts, so a wide class shrinks the heading,
    // signatures and page numbers along with the table. At the smallest scale, 0.55, the 7.5 point
    // cell type is set at 4.125 points.
    QFont font(double points, bool bold) const {
        QFont f(uiFontFamily());
        f.setPointSizeF(points * m_scale);
        f.setWeight(bold ? QFont::Bold : QFont::Normal);
        return f;
    }
    QFont cellFont(bool bold) const { return font(7.5, bold); }
    QFont smallFont() const { return font(6.2, false); }
    // The padding shrinks with the type; at a fixed size it would take a growing share of narrow
    // columns and work against the scaling in layOutColumns().
    double padX() const { return pt(4.5 * m_scale); }
    double padY() const { return pt(2.5 * m_scale); }

    void buildRows() {
        const auto header = [](const QString &text, bool wraps) {
            Cell cell;
            cell.main = text.toUpper();
            cell.bold = true;
            cell.wraps = wraps;
            return cell;
        };
        m_header.background = QColor(0xf1, 0xf5, 0xf9);
        m_header.cells = {header(QStringLiteral("Pos"), false), header(QStringLiteral("Adm No"), true),
                          header(QStringLiteral("Student Name"), true),
                          header(QStringLiteral("Stream"), false)};
        // Index 2 is the student name in the list above; it is set left to line up with the names
        // below it. Moving a leading column means changing this index as well.
        m_header.cells[2].align = Qt::AlignLeft | Qt::AlignVCenter;
        for (const QString &subject : m_results.subjects)
            m_header.cells << header(subject, true);
        m_header.cells << header(QStringLiteral("Total"), false) << header(QStringLiteral("Mean %"), false)
                       << header(QStringLiteral("Grade"), false);

        m_rows.clear();
        m_rows.reserve(m_results.rows.size());
        for (const ClassResultRow &result : m_results.rows) {
            Row row;
            row.cells.reserve(m_header.cells.size());
            row.cells << Cell{positionText(result.position)} << Cell{result.student.admission_no};
            Cell name{result.student.full_name, QString(), true, true, Qt::AlignLeft | Qt::AlignVCenter};
            row.cells << name << Cell{result.student.stream};
            for (const QString &subject : m_results.subjects) {
                // Looked up rather than read with a default, so a missing mark prints "-" while a
                // mark of zero prints "0" with its rubric below.
                const auto score = result.scores.constFind(subject);
                row.cells << (score == result.scores.constEnd() ? Cell{QStringLiteral("-")}
                                                                : Cell{QString::number(score.value(), 'f', 0),
                                                                       result.rubrics.value(subject)});
            }
            row.cells << Cell{QString::number(result.total_score, 'f', 0), QString(), true}
                      << Cell{oneDecimal(result.mean_score) + u'%', QString(), true}
                      << Cell{result.grade_band, QString(), true};
            m_rows << row;
        }

        m_means.background = QColor(0xf8, 0xfa, 0xfc);
        // The first two cells stay empty because drawRow() joins them into one box. The label sits
        // in the name column, where it may wrap.
        m_means.cells = {
            Cell{}, Cell{},
            Cell{QStringLiteral("SUBJECT MEANS:"), QString(), true, true, Qt::AlignLeft | Qt::AlignVCenter},
            Cell{}};
        // A class without a mark in the period has no means to print.
        const bool marked = m_results.learners_with_marks > 0;
        for (const QString &subject : m_results.subjects)
            m_means.cells << (marked ? Cell{oneDecimal(m_results.subject_means.value(subject, 0.0)) + u'%',
                                            m_results.subject_grades.value(subject), true}
                                     : Cell{QStringLiteral("\u2014"), QString(), true});
        // The total column has no class figure, but needs its empty cell so that the mean and the
        // grade land in their own columns.
        m_means.cells << Cell{}
                      << Cell{marked ? oneDecimal(m_results.class_mean) + u'%' : QStringLiteral("\u2014"),
                              QString(), true}
                      << Cell{m_results.class_grade, QString(), true};
    }

    // The widest a column's texts want on one line, and the narrowest it may be without
    // breaking a word.
    void measureColumns(QList<double> &natural, QList<double> &least) const {
        // The header sets the number of columns, which is why each leading, subject and trailing
        // column must appear there.
        const int columns = int(m_header.cells.size());
        natural = QList<double>(columns, 0.0);
        least = QList<double>(columns, 0.0);
        const QFontMetricsF bold(cellFont(true), m_device);
        const QFontMetricsF plain(cellFont(false), m_device);
        const QFontMetricsF small(smallFont(), m_device);
        const auto take = [&](const Row &row) {
            for (int c = 0; c < columns && c < row.cells.size(); ++c) {
                const Cell &cell = row.cells.at(c);
                const QFontMetricsF &metrics = cell.bold ? bold : plain;
                const double whole =
                    std::max(metrics.horizontalAdvance(cell.main),
                             cell.small.isEmpty() ? 0.0 : small.horizontalAdvance(cell.small));
                // A cell that may not wrap needs its full width as its minimum, so admission
                // numbers and figures give up nothing when columns are narrowed. For a wrapping
                // cell the minimum drops to its longest word.
                double word = whole;
                if (cell.wraps) longestWord(cell.main, metrics, &word);
                natural[c] = std::max(natural[c], whole);
                // The small second line does not wrap, so the column can be no narrower than that
                // text either.
                least[c] = std::max(least[c], std::max(word, small.horizontalAdvance(cell.small)));
            }
        };
        take(m_header);
        for (const Row &row : m_rows)
            take(row);
        take(m_means);
        // Padding is added once per column, after the widest text is known; drawRow() and
        // textHeight() take the same amount off again.
        for (int c = 0; c < columns; ++c) {
            natural[c] += 2 * padX();
            least[c] += 2 * padX();
        }
    }

    void layOutColumns() {
        const double room = m_page.width();
        // A new type size changes the text widths, the padding and so both sums, hence each
        // attempt measures afresh. The count bounds the loop when no scale makes the table fit.
        for (int attempt = 0; attempt < 6; ++attempt) {
            QList<double> natural, least;
            measureColumns(natural, least);
            double wanted = 0.0, floor = 0.0;
            for (int c = 0; c < natural.size(); ++c) {
                wanted += natural[c];
                floor += least[c];
            }
            m_widths = natural;
            // Example: columns of 100 and 300 in a room of 500 have 100 left over, shared as 25
            // and 75, which gives 125 and 375.
            if (wanted <= room) {
                // The table always spans the page: what is left is shared in proportion.
                for (double &width : m_widths)
                    width += (room - wanted) * width / wanted;
                return;
            }
            if (floor <= room) {
                // Columns of words give up width towards their longest word, in proportion to what
                // each can give.
                const double give = wanted - room;
                // Greater than zero here, since the wanted width exceeds the room and the floor
                // does not, so the division below holds. Example: natural 100 and 200, least 100
                // and 120, room 260. The columns must give 40 of a possible 80, so the first keeps
                // 100 and the second goes to 160.
                const double canGive = wanted - floor;
                for (int c = 0; c < m_widths.size(); ++c)
                    m_widths[c] = natural[c] - (natural[c] - least[c]) * give / canGive;
                return;
            }
            // Even the longest words do not fit: a smaller type, and measure again.
            m_scale *= std::max(0.6, room / floor);
            // One step cuts the type to no less than 0.6 of its size, and this line bounds the
            // result over several steps. A floor twice the room asks for 0.5 but gets 0.6; a
            // second such step would reach 0.36 and is held at 0.55.
            if (m_scale < 0.55) m_scale = 0.55;
        }
        // The smallest type allowed and still too wide: the columns are narrowed in proportion
        // and long texts are clipped rather than printed over each other.
        double total = 0.0;
        for (double width : m_widths)
            total += width;
        // Columns of 600 and 900 in a room of 1000 become 400 and 600. This ignores the least
        // widths, so words can be cut here.
        for (double &width : m_widths)
            width *= m_page.width() / total;
    }

    // The height of the text alone; rowHeight() adds the padding. Wrapped text is measured in the
    // same inner width and with the same flags that drawRow() uses, otherwise lines could be cut
    // off or the page breaks misjudged. The height of 1e6 stands for no limit, and the width is
    // kept at 1 or more.
    double textHeight(const Cell &cell, double width) const {
        const QFontMetricsF metrics(cellFont(cell.bold), m_device);
        double height = metrics.height();
        if (cell.wraps && !cell.main.isEmpty())
            height = metrics
                         .boundingRect(QRectF(0, 0, std::max(1.0, width - 2 * padX()), 1e6),
                                       int(Qt::TextWordWrap | cell.align), cell.main)
                         .height();
        if (!cell.small.isEmpty()) height += QFontMetricsF(smallFont(), m_device).height();
        return height;
    }

    double rowHeight(const Row &row) const {
        // Starting from one plain line gives a row of empty cells a normal height.
        double height = QFontMetricsF(cellFont(false), m_device).height();
        for (int c = 0; c < row.cells.size() && c < m_widths.size(); ++c)
            height = std::max(height, textHeight(row.cells.at(c), m_widths.at(c)));
        return height + 2 * padY();
    }

    // Room for the page number plus 0.8 of a line as a gap above it. Rows and signatures stay
    // above this strip.
    double footerHeight() const { return QFontMetricsF(font(8, false), m_device).height() * 1.8; }
    double bodyBottom() const { return m_page.height() - footerHeight(); }

    // Recognises the means row by its address, so it must be given m_means itself; a copy would be
    // drawn with its first two cells apart. The caller checks beforehand that the row fits, as no
    // page break happens here.
    void drawRow(const Row &row, bool header) {
        const double height = rowHeight(row);
        const QPen border(QColor(0x94, 0xa3, 0xb8), pt(0.75));
        double x = 0.0;
        for (int c = 0; c < row.cells.size() && c < m_widths.size(); ++c) {
            const QRectF box(x, m_y, m_widths.at(c), height);
            x += m_widths.at(c);
            // The means row's first two cells are one.
            const bool joinedToNext = !header && &row == &m_means && c == 0;
            // The fill comes before the border, which would otherwise be partly painted over.
            if (row.background.isValid()) m_painter.fillRect(box, row.background);
            m_painter.setPen(border);
            if (joinedToNext) {
                m_painter.drawLine(box.topLeft(), box.topRight());
                m_painter.drawLine(box.bottomLeft(), box.bottomRight());
                m_painter.drawLine(box.topLeft(), box.bottomLeft());
            } else if (!header && &row == &m_means && c == 1) {
                m_painter.drawLine(box.topLeft(), box.topRight());
                m_painter.drawLine(box.bottomLeft(), box.bottomRight());
                m_painter.drawLine(box.topRight(), box.bottomRight());
            } else {
                m_painter.drawRect(box);
            }
            const Cell &cell = row.cells.at(c);
            // x has already moved on to the next column, so skipping an empty cell does not shift
            // the ones after it.
            if (cell.main.isEmpty() && cell.small.isEmpty()) continue;
            const QRectF inner = box.adjusted(padX(), padY(), -padX(), -padY());
            m_painter.setPen(header ? QColor(0x1e, 0x29, 0x3b) : QColor(0x0f, 0x17, 0x2a));
            m_painter.setFont(cellFont(cell.bold));
            const int flags = int(cell.align) | (cell.wraps ? int(Qt::TextWordWrap) : 0);
            if (cell.small.isEmpty()) {
                m_painter.drawText(inner, flags, cell.main);
            } else {
                const double smallHeight = QFontMetricsF(smallFont(), m_device).height();
                // The small line is anchored to the foot of the row and the main text gets the
                // space above it, so the rubrics line up across a row made taller by a wrapped
                // name.
                const QRectF top(inner.left(), inner.top(), inner.width(), inner.height() - smallHeight);
                const QRectF bottom(inner.left(), inner.bottom() - smallHeight, inner.width(), smallHeight);
                m_painter.drawText(top, flags, cell.main);
                m_painter.setPen(QColor(0x64, 0x74, 0x8b));
                m_painter.setFont(smallFont());
                m_painter.drawText(bottom, int(Qt::AlignHCenter | Qt::AlignTop), cell.small);
            }
        }
        m_y += height;
    }

    // Called once, for the first page; later pages start directly with the table header. Leaves
    // m_y at the top of the table.
    void drawHeading() {
        const QFont title = font(14, true);
        m_painter.setFont(title);
        m_painter.setPen(QColor(0x1e, 0x3a, 0x8a));
        const double titleHeight = QFontMetricsF(title, m_device).height();
        m_painter.drawText(QRectF(0, m_y, m_page.width(), titleHeight), int(Qt::AlignCenter),
                           m_heading.school.toUpper());
        m_y += titleHeight + pt(2);

        const QFont sub = font(9, true);
        m_painter.setFont(sub);
        m_painter.setPen(QColor(0x47, 0x55, 0x69));
        const double subHeight = QFontMetricsF(sub, m_device).height();
        m_painter.drawText(QRectF(0, m_y, m_page.width(), subHeight), int(Qt::AlignCenter),
                           QStringLiteral("CLASS BROADSHEET & MARKSHEET — %1 (%2) — %3 %4")
                               .arg(m_heading.grade, m_heading.stream, m_heading.term, m_heading.year));
        m_y += subHeight + pt(8);

        const QFont figures = font(8, true);
        const QFontMetricsF metrics(figures, m_device);
        const QStringList boxes = {QStringLiteral("Students: %1").arg(m_results.learner_count),
                                   QStringLiteral("Class Mean: %1").arg(classMeanText(m_results))};
        const double gap = pt(12);
        const double boxHeight = metrics.height() + pt(6);
        QList<double> widths;
        // Starts with the gaps between the boxes so the group can be centred as a whole. Boxes 80
        // and 120 wide with a gap of 12 make 212, and on a page 500 wide the first starts at 144.
        double total = gap * (boxes.size() - 1);
        for (const QString &text : boxes) {
            widths << metrics.horizontalAdvance(text) + pt(15);
            total += widths.last();
        }
        double x = (m_page.width() - total) / 2;
        m_painter.setFont(figures);
        for (int i = 0; i < boxes.size(); ++i) {
            const QRectF box(x, m_y, widths.at(i), boxHeight);
            m_painter.setPen(QPen(QColor(0x7d, 0xd3, 0xfc), pt(0.75)));
            m_painter.setBrush(QColor(0xe0, 0xf2, 0xfe));
            m_painter.drawRoundedRect(box, pt(3), pt(3));
            // drawRect() in drawRow() fills with the current brush, so leaving this one set would
            // paint the table's cells light blue.
            m_painter.setBrush(Qt::NoBrush);
            m_painter.setPen(QColor(0x0f, 0x17, 0x2a));
            m_painter.drawText(box, int(Qt::AlignCenter), boxes.at(i));
            x += widths.at(i) + gap;
        }
        m_y += boxHeight + pt(10);
    }

    void drawSignatures() {
        const QFont label = font(8, true);
        const QFont note = font(6.5, false);
        const double labelHeight = QFontMetricsF(label, m_device).height();
        const double noteHeight = QFontMetricsF(note, m_device).height();
        const double needed = pt(19) + labelHeight + noteHeight;
        // The block is kept together: if the gap and both lines do not fit, it moves to a new
        // page, which then carries no table header.
        if (m_y + needed > bodyBottom()) newPage();
        m_y += pt(19);
        const struct {
            const char *title, *note;
            Qt::Alignment align;
        } blocks[] = {{"Class Teacher:", "Sign & Date", Qt::AlignLeft},
                      {"Director of Studies:", "Academic Stamp", Qt::AlignHCenter},
                      {"Principal / Headteacher:", "Official School Seal", Qt::AlignRight}};
        // Each block is aligned within its own third: the first to the left edge, the second to
        // the centre, the third to the right edge of the page.
        const double third = m_page.width() / 3;
        for (int i = 0; i < 3; ++i) {
            const QRectF area(third * i, m_y, third, labelHeight);
            m_painter.setFont(label);
            m_painter.setPen(QColor(0x0f, 0x17, 0x2a));
            m_painter.drawText(area, int(blocks[i].align | Qt::AlignVCenter),
                               QString::fromUtf8(blocks[i].title) +
                                   QStringLiteral(" ___________________________"));
            m_painter.setFont(note);
            m_painter.drawText(QRectF(area.left(), area.bottom(), third, noteHeight),
                               int(blocks[i].align | Qt::AlignTop), QString::fromUtf8(blocks[i].note));
        }
        m_y += labelHeight + noteHeight;
    }

    void drawPageNumber() {
        const QFont numberFont = font(8, false);
        m_painter.setFont(numberFont);
        m_painter.setPen(QColor(0x47, 0x55, 0x69));
        const double height = QFontMetricsF(numberFont, m_device).height();
        m_painter.drawText(QRectF(0, m_page.height() - height, m_page.width(), height),
                           int(Qt::AlignRight | Qt::AlignBottom), QString::number(m_pageNumber));
    }

    // The number must be drawn before the device moves on, as it belongs to the page being left.
    // Repeating the table header is up to the caller, because the signature block needs none.
    void newPage() {
        drawPageNumber();
        m_device->newPage();
        ++m_pageNumber;
        m_y = 0.0;
    }

    QPagedPaintDevice *m_device;
    const ClassResults &m_results;
    const BroadsheetHeading &m_heading;
    QPainter m_painter;
    QRectF m_page;
    double m_dpi = 72.0;
    // Starts at full size and is only lowered, by layOutColumns(), down to 0.55.
    double m_scale = 1.0;
    double m_y = 0.0;
    int m_pageNumber = 1;
    Row m_header;
    QList<Row> m_rows;
    Row m_means;
    QList<double> m_widths;
};

} // namespace

// The heading and results are used only during this call, so the caller may pass temporaries.
int paintBroadsheet(QPagedPaintDevice *device, const ClassResults &results,
                    const BroadsheetHeading &heading) {
    if (!device) return 0;
    return BroadsheetPainter(device, results, heading).paint();
}

QString classMeanText(const ClassResults &results) {
    // Decided by the number of learners with marks, not by the mean, so a true class mean of zero
    // still prints as a figure.
    if (results.learners_with_marks < 1) return QStringLiteral("\u2014");
    return QStringLiteral("%1% (%2)").arg(oneDecimal(results.class_mean), results.class_grade);
}

} // namespace quellora
