#include "ui/pages/dashboards/GpuAnalyticsWidget.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/security/AccessPolicy.h"
#include "ui/pages/dashboards/ChartGeometry.h"
#include "ui/pages/dashboards/DashboardViews.h"
#include "ui/widgets/StyleKit.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace quellora {

using namespace charts;

namespace {

// The blank kept between the labels of two neighbouring bars.
constexpr double kLabelGap = 6;

// The panel's colour roles under one theme, read once at the start of each chart.
struct ChartInks {
    bool dark = false;
    QColor background, frame, panel, text, muted, grid, axis, track;
};

ChartInks chartInks() {
    ChartInks inks;
    inks.dark = isDarkTheme();
    const auto pick = [dark = inks.dark](QRgb darkValue, QRgb lightValue) {
        return QColor::fromRgb(dark ? darkValue : lightValue);
    };
    inks.background = pick(0x0b0f19, 0xf1f5f9);
    inks.frame = pick(0x1f2937, 0xe2e8f0);
    inks.panel = pick(0x111827, 0xffffff);
    inks.text = pick(0xf8fafc, 0x0f172a);
    inks.muted = pick(0x94a3b8, 0x64748b);
    inks.grid = pick(0x1e293b, 0xf1f5f9);
    inks.axis = pick(0x334155, 0xcbd5e1);
    inks.track = pick(0x1e293b, 0xe2e8f0);
    return inks;
}

QColor withAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

QFont chartFont(int pixels, bool bold) {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixels);
    if (bold) font.setWeight(QFont::Bold);
    return font;
}

bool hasRightToLeft(QStringView text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const QChar::Direction direction = c.direction();
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirRLE ||
               direction == QChar::DirRLO || direction == QChar::DirRLI;
    });
}

// The text's first `count` characters, a surrogate pair kept whole.
QStringView firstCharacters(const QString &text, qsizetype count) {
    if (count < text.size() && text.at(count - 1).isHighSurrogate()) ++count;
    return QStringView(text).left(count);
}

// `text` shaped once on one line, so that measuring and drawing it cost one shaping.
class ShapedLine {
public:
    ShapedLine(const QString &text, const QFont &font, Qt::LayoutDirection direction) : m_layout(text, font) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(direction);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        m_layout.endLayout();
    }
    double width() const { return m_line.naturalTextWidth(); }
    void draw(QPainter &painter, double left, double baseline) const {
        m_layout.draw(&painter, QPointF(left, baseline - m_line.ascent()));
    }

private:
    QTextLayout m_layout;
    QTextLine m_line;
};

// A left-aligned text longer than the room left up to the device's right edge. Nothing is drawn
// past that edge, so a beginning already wider than the room is all that need be laid out: a name
// of ten thousand characters would otherwise cost a frame's time on its own. A Latin beginning is
// cut where its characters' advances pass the room, others are guessed from the face's average
// width; the beginning is shaped once, and drawn when it does reach the edge. Failing that every
// character takes at least a pixel. What follows the cut cannot move a left-to-right beginning; a
// beginning that holds text running right to left is drawn whole, as its visible end is not its
// first characters.
void drawPastTheEdge(QPainter &painter, double left, double baseline, const QFont &font, const QString &text,
                     double room) {
    const qsizetype limit = qsizetype(std::max(0.0, room)) + 1;
    const QFontMetricsF metrics(font);
    qsizetype cut = latinCut(firstCharacters(text, limit), metrics, room);
    if (cut == 0) cut = qsizetype(1.5 * room / std::max(1.0, metrics.averageCharWidth())) + 1;
    if (cut < limit) {
        const QStringView beginning = firstCharacters(text, cut);
        if (!hasRightToLeft(beginning)) {
            const ShapedLine line(beginning.toString(), font, painter.layoutDirection());
            if (line.width() > room) {
                line.draw(painter, left, baseline);
                return;
            }
        }
    }
    const QStringView beginning = firstCharacters(text, limit);
    painter.drawText(QPointF(left, baseline), hasRightToLeft(beginning) ? text : beginning.toString());
}

bool hasBreak(QStringView text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// Whether a Latin text surely fits `room` by its characters' own advances, with the margin for
// kerning that latinCut keeps, which costs a fraction of shaping it; false when it holds anything
// else, or may not fit, which only shaping can tell.
bool surelyFits(QStringView text, const QFontMetricsF &metrics, double room) {
    double width = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x0250 || c.category() == QChar::Mark_NonSpacing) return false;
        width += metrics.horizontalAdvance(c);
        if (1.02 * width + 2 > room) return false;
    }
    return true;
}

// `text` wrapped at its spaces onto lines `box` wide, each placed by `horizontal`: centred on the
// box as a block when the lines fit its height, else the first where one line would stand and
// the rest below it. Lines are laid out only down to the device's bottom edge, past which nothing
// shows. Returns the number of lines.
qsizetype drawWrapped(QPainter &painter, const QRectF &box, Qt::Alignment horizontal, const QFont &font,
                      const QString &text) {
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option(horizontal | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(painter.layoutDirection());
    layout.setTextOption(option);
    const double floor = painter.device() ? painter.device()->height() : box.bottom();
    const double spacing = metrics.height();
    const double oneLineTop = box.top() + (box.height() - spacing) / 2;
    QList<QTextLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        lines << line;
        if (oneLineTop + spacing * double(lines.size()) > floor) break;
    }
    layout.endLayout();
    const double block = spacing * double(lines.size());
    const double top = block <= box.height() ? box.top() + (box.height() - block) / 2 : oneLineTop;
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i].setPosition(
            QPointF(box.left(), top + spacing * double(i) + metrics.ascent() - lines[i].ascent()));
    layout.draw(&painter, QPointF(0, 0));
    return lines.size();
}

// Every text of the panel sits in a box, vertically centred, never elided there: a text wider than
// its box that has spaces to break at is wrapped onto more lines (drawWrapped), so that a
// sentence is read whole inside its card. A text with nowhere to break, a name or a figure, stays
// on one line. Returns the number of lines drawn.
qsizetype drawBoxText(QPainter &painter, const QRectF &box, Qt::Alignment horizontal, const QFont &font,
                      const QColor &colour, const QString &text) {
    painter.setFont(font);
    painter.setPen(colour);
    // Placed from the face's metrics rather than laid out in the box: the same place the box
    // layout finds for one line, at a fraction of its cost, which most of a paint is.
    const QFontMetricsF metrics(font);
    const double baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    // Shaped only when it could be too wide, no character being wider than the face's widest nor
    // a Latin text's shaping much wider than its characters, and not at all when longer than
    // could fit: a name of ten thousand characters would otherwise cost a frame's time on its own.
    const qsizetype most = qsizetype(std::max(0.0, box.width())) * 4 + 1;
    std::optional<double> advance;
    if (double(text.size()) * metrics.maxWidth() > box.width() && hasBreak(QStringView(text).left(most)) &&
        !surelyFits(text, metrics, box.width())) {
        if (text.size() > most) return drawWrapped(painter, box, horizontal, font, text);
        advance = metrics.horizontalAdvance(text);
        // A hair of slack, so that a text cut to the box's width by the same metrics stays whole.
        if (*advance > box.width() + 0.5) return drawWrapped(painter, box, horizontal, font, text);
    }
    if (horizontal == Qt::AlignLeft) {
        const double room = painter.device() ? painter.device()->width() - box.left() : 0;
        if (painter.device() && text.size() > qsizetype(std::max(0.0, room)) + 1)
            drawPastTheEdge(painter, box.left(), baseline, font, text, room);
        else
            painter.drawText(QPointF(box.left(), baseline), text);
        return 1;
    }
    if (!advance) advance = metrics.horizontalAdvance(text);
    const double x =
        horizontal == Qt::AlignRight ? box.right() - *advance : box.left() + (box.width() - *advance) / 2;
    painter.drawText(QPointF(x, baseline), text);
    return 1;
}

QPen linePen(const QColor &colour, double width, Qt::PenStyle style, bool round) {
    QPen pen(colour, width, style);
    if (round) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

// Grid and base lines are drawn on whole pixels, their ends truncated toward zero.
void drawWholeLine(QPainter &painter, const QPen &pen, double x1, double y, double x2) {
    painter.setPen(pen);
    painter.drawLine(QLine(int(x1), int(y), int(x2), int(y)));
}

void drawGridLine(QPainter &painter, const ChartInks &inks, const QRectF &plot, double y) {
    drawWholeLine(painter, QPen(inks.grid, 1, Qt::DashLine), plot.left(), y, plot.left() + plot.width());
}

void drawBaseLine(QPainter &painter, const ChartInks &inks, const QRectF &plot) {
    drawWholeLine(painter, QPen(inks.axis, 1.2, Qt::SolidLine), plot.left(), plot.top() + plot.height(),
                  plot.left() + plot.width());
}

void drawAxisLabel(QPainter &painter, const ChartInks &inks, const QRectF &cell, double y, const QFont &font,
                   const QString &text) {
    drawBoxText(painter, QRectF(cell.x() + 2, y - 7, 28, 14), Qt::AlignRight, font, inks.muted, text);
}

void drawEmptyText(QPainter &painter, const ChartInks &inks, const QRectF &box, const QString &text) {
    drawBoxText(painter, box, Qt::AlignHCenter, chartFont(12, false), inks.muted, text);
}

// The empty-state box of the distribution charts.
QRectF distributionEmptyBox(const QRectF &cell) {
    return {cell.x() + 14, cell.y() + 52, cell.width() - 28, cell.height() - 66};
}

void drawDot(QPainter &painter, const QPointF &centre, double radius, const QPen &pen, const QBrush &brush) {
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawEllipse(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

QLinearGradient verticalFade(const QRectF &plot, const QColor &colour, int topAlpha, int bottomAlpha) {
    QLinearGradient gradient(QPointF(plot.left(), plot.top()),
                             QPointF(plot.left(), plot.top() + plot.height()));
    gradient.setColorAt(0, withAlpha(colour, topAlpha));
    gradient.setColorAt(1, withAlpha(colour, bottomAlpha));
    return gradient;
}

// The area under a line: the line's points closed along the plot's bottom.
QPolygonF areaUnder(const QPolygonF &line, double rightX, double leftX, double bottom) {
    QPolygonF area = line;
    area << QPointF(rightX, bottom) << QPointF(leftX, bottom);
    return area;
}

// One row of the two bar lists: name, track, bar, value.
void drawBarRow(QPainter &painter, const ChartInks &inks, const BarList &list, int row, const QString &name,
                double share, const QBrush &barBrush, const QString &value) {
    const QFont font = barListFont();
    drawBoxText(painter, list.nameBox(row), Qt::AlignLeft, font, inks.text, list.shownName(name));
    const QRectF track = list.trackBox(row);
    painter.setPen(Qt::NoPen);
    painter.setBrush(inks.track);
    painter.drawRoundedRect(track, 5, 5);
    painter.setBrush(barBrush);
    painter.drawRoundedRect(QRectF(track.left(), track.top(), share * track.width(), track.height()), 5, 5);
    drawBoxText(painter, list.valueBox(row), Qt::AlignRight, font, inks.text, value);
}

} // namespace

GpuAnalyticsWidget::GpuAnalyticsWidget(QWidget *parent) : QWidget(parent) {
    setMinimumHeight(740);
}

GpuAnalyticsWidget::~GpuAnalyticsWidget() = default;

void GpuAnalyticsWidget::setSummary(const DashboardSummary &summary) {
    m_summary = summary;
    update();
}

void GpuAnalyticsWidget::setViewerRole(const QString &role) {
    m_viewerRole = role;
    update();
}

void GpuAnalyticsWidget::adaptToWidth(int width) {
    const PanelBand band = panelBandForWidth(width);
    if (band.columns == m_columnCount && height() == band.height) return;
    m_columnCount = band.columns;
    setMinimumHeight(band.height);
    setFixedHeight(band.height);
    update();
}

void GpuAnalyticsWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintPanel(painter, size());
}

void GpuAnalyticsWidget::paintPanel(QPainter &painter, const QSizeF &size) const {
    if (size.width() < 100 || size.height() < 100) return;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.fillRect(QRectF(QPointF(0, 0), size), chartInks().background);
    const QList<QRectF> cells = chartCells(size.width(), size.height());
    drawAttendanceTrend(painter, cells.at(0));
    drawGradeSpread(painter, cells.at(1));
    drawRevenueByMethod(painter, cells.at(2));
    drawMonthlyCollection(painter, cells.at(3));
    drawEnrollmentByGrade(painter, cells.at(4));
    drawSubjectAverages(painter, cells.at(5));
}

void GpuAnalyticsWidget::drawPanelFrame(QPainter &painter, const QRectF &cell, const QString &title,
                                        const QString &subtitle) const {
    const ChartInks inks = chartInks();
    painter.setPen(QPen(inks.frame, 1.2, Qt::SolidLine));
    painter.setBrush(inks.panel);
    painter.drawRoundedRect(cell, 10, 10);
    drawBoxText(painter, QRectF(cell.x() + 14, cell.y() + 12, cell.width() - 28, 18), Qt::AlignLeft,
                chartFont(12, true), inks.text, title);
    drawBoxText(painter, QRectF(cell.x() + 14, cell.y() + 30, cell.width() - 28, 15), Qt::AlignLeft,
                chartFont(10, false), inks.muted, subtitle);
}

void GpuAnalyticsWidget::drawAttendanceTrend(QPainter &painter, const QRectF &cell) const {
    const ChartInks inks = chartInks();
    const QColor learners(0x0284c7);
    const QColor staff(0x10b981);
    const double x = cell.x(), y = cell.y(), w = cell.width();
    drawPanelFrame(painter, cell, QStringLiteral("Weekly Attendance Trend"),
                   QStringLiteral("Monday - Friday Student & Staff Presence"));
    const QFont legend = chartFont(9, true);
    drawBoxText(painter, QRectF(x + w - 150, y + 14, 70, 14), Qt::AlignRight, legend,
                readableOnPanel(learners, inks.panel), QStringLiteral("● Students"));
    drawBoxText(painter, QRectF(x + w - 75, y + 14, 65, 14), Qt::AlignRight, legend,
                readableOnPanel(staff, inks.panel), QStringLiteral("--- Staff"));

    const QRectF plot = axisPlotArea(cell, 50);
    if (plot.width() <= 20 || plot.height() <= 20) return;
    // A week whose marks, staff or punches could not be read is not one without attendance.
    if (!m_summary.attendance.ok() || !m_summary.punches.ok()) {
        drawEmptyText(painter, inks, plot, unreadFiguresText());
        return;
    }
    const auto &students = m_summary.attendance.value().weekPct;
    const auto &staffPresence = m_summary.punches.value().staffPresencePct;
    const bool hasData =
        m_summary.attendance.value().todayPct > 0 || m_summary.punches.value().staffClockedInToday > 0 ||
        std::any_of(students.begin(), students.end(), [](double v) { return v > 0; }) ||
        std::any_of(staffPresence.begin(), staffPresence.end(), [](double v) { return v > 0; });
    if (!hasData) {
        drawEmptyText(painter, inks, plot, QStringLiteral("No attendance marked this week yet"));
        return;
    }
    const double bottom = plot.top() + plot.height();
    const auto X = [&](int day) { return plot.left() + day * 0.25 * plot.width(); };
    const auto Y = [&](double v) { return bottom - std::clamp(v, 0.0, 100.0) / 100.0 * plot.height(); };

    const QFont axis = chartFont(9, false);
    for (const int v : {25, 50, 75, 100}) {
        drawGridLine(painter, inks, plot, Y(v));
        drawAxisLabel(painter, inks, cell, Y(v), axis, QStringLiteral("%1%").arg(v));
    }
    drawBaseLine(painter, inks, plot);

    QPolygonF learnerLine, staffLine;
    for (int day = 0; day < 5; ++day) {
        learnerLine << QPointF(X(day), Y(students.at(day)));
        staffLine << QPointF(X(day), Y(staffPresence.at(day)));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(verticalFade(plot, learners, 60, 4));
    painter.drawPolygon(areaUnder(learnerLine, plot.left() + plot.width(), plot.left(), bottom));
    painter.setPen(linePen(learners, 2.2, Qt::SolidLine, true));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(learnerLine);

    const QFont value = chartFont(9, true);
    for (int day = 0; day < 5; ++day) {
        const QPointF point = learnerLine.at(day);
        drawDot(painter, point, 5, Qt::NoPen, withAlpha(learners, 40));
        drawDot(painter, point, 3, QPen(learners, 1.8, Qt::SolidLine), inks.panel);
        if (students.at(day) > 0)
            drawBoxText(painter, QRectF(point.x() - 18, point.y() - 16, 36, 12), Qt::AlignHCenter, value,
                        inks.text, QStringLiteral("%1%").arg(plainNumber(students.at(day), 0)));
    }

    painter.setPen(linePen(staff, 1.8, Qt::DashLine, true));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(staffLine);
    for (const QPointF &point : std::as_const(staffLine))
        drawDot(painter, point, 2.5, Qt::NoPen, staff);

    static const QString days[] = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                   QStringLiteral("Thu"), QStringLiteral("Fri")};
    const QFont weekday = chartFont(10, true);
    for (int day = 0; day < 5; ++day)
        drawBoxText(painter, QRectF(X(day) - 20, bottom + 6, 40, 16), Qt::AlignHCenter, weekday, inks.muted,
                    days[day]);
}

void GpuAnalyticsWidget::drawRevenueByMethod(QPainter &painter, const QRectF &cell) const {
    static const QPair<QColor, QColor> pairs[] = {{QColor(0x10b981), QColor(0x059669)},
                                                  {QColor(0x38bdf8), QColor(0x0284c7)},
                                                  {QColor(0xfbbf24), QColor(0xd97706)},
                                                  {QColor(0xa78bfa), QColor(0x7c3aed)},
                                                  {QColor(0xf472b6), QColor(0xdb2777)}};
    const ChartInks inks = chartInks();
    drawPanelFrame(painter, cell, QStringLiteral("Fee Revenue by Payment Method"),
                   QStringLiteral("Payments collected by channel (%1)")
                       .arg(LocalizationManager::instance()->currencyCode()));
    const QRectF plot = axisPlotArea(cell, 48);
    if (plot.width() <= 20 || plot.height() <= 20) return;
    if (!AccessPolicy::seesSchoolMoney(m_viewerRole) || m_summary.moneyWithheld()) {
        drawEmptyText(painter, inks, plot, charts::moneyNotShownText());
        return;
    }
    // A ledger that could not be read is not one without payments.
    if (!m_summary.fees.ok()) {
        drawEmptyText(painter, inks, plot, unreadTotalsText());
        return;
    }
    const QList<RevenueBar> bars = revenueBars(m_summary.fees.value().collectionsByPaymentMethod);
    if (bars.isEmpty()) {
        drawEmptyText(painter, inks, plot, QStringLiteral("No fee payments recorded yet"));
        return;
    }
    const Money maxValue = revenueScale(bars);
    const double bottom = plot.top() + plot.height();
    const double middle = plot.top() + 0.5 * plot.height();
    drawGridLine(painter, inks, plot, plot.top());
    drawGridLine(painter, inks, plot, middle);
    const auto [topLabel, middleLabel] = revenueAxisLabels(maxValue);
    const QFont axis = chartFont(8, false);
    drawAxisLabel(painter, inks, cell, plot.top(), axis, topLabel);
    drawAxisLabel(painter, inks, cell, middle, axis, middleLabel);
    drawBaseLine(painter, inks, plot);

    const int n = int(bars.size());
    const double slot = plot.width() / n;
    const double barWidth = revenueBarWidth(plot.width(), n);
    const QFont valueFont = chartFont(9, true);
    const QFont nameFont = chartFont(10, true);
    for (int i = 0; i < n; ++i) {
        const RevenueBar &bar = bars.at(i);
        const double cx = plot.left() + (i + 0.5) * slot;
        const double barHeight =
            std::max(6.0, bar.amount.toDouble() / maxValue.toDouble() * (plot.height() - 20));
        const double barTop = bottom - barHeight;
        QPainterPath path;
        path.addRoundedRect(QRectF(cx - barWidth / 2, barTop, barWidth, barHeight), 5, 5);
        QLinearGradient gradient(QPointF(cx - barWidth / 2, barTop), QPointF(cx - barWidth / 2, bottom));
        gradient.setColorAt(0, pairs[bar.position].first);
        gradient.setColorAt(1, pairs[bar.position].second);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawPath(path);
        // Each label keeps to its own slot, cut to "…" there, so that neighbours never run together
        // ("Mobile MoneBank Transfer") however many channels share the width.
        const double room = std::max(0.0, slot - kLabelGap);
        // The boxes are the slot's own room, the width each label is cut to, so that a name that
        // fits its slot ("Bank Transfer") is not wrapped for being wider than a narrower box.
        drawBoxText(painter, QRectF(cx - room / 2, barTop - 15, room, 13), Qt::AlignHCenter, valueFont,
                    inks.text,
                    QFontMetricsF(valueFont).elidedText(barValueLabel(bar.amount), Qt::ElideRight, room));
        drawBoxText(painter, QRectF(cx - room / 2, bottom + 6, room, 16), Qt::AlignHCenter, nameFont,
                    inks.muted, QFontMetricsF(nameFont).elidedText(bar.label, Qt::ElideRight, room));
    }
}

void GpuAnalyticsWidget::drawMonthlyCollection(QPainter &painter, const QRectF &cell) const {
    const QColor green(0x059669);
    const ChartInks inks = chartInks();
    const double x = cell.x(), y = cell.y(), w = cell.width();
    drawPanelFrame(painter, cell, QStringLiteral("Monthly Fee Collection Trend"),
                   QStringLiteral("Recorded collections vs invoiced total"));
    const QRectF plot = axisPlotArea(cell, 50);
    if (!AccessPolicy::seesSchoolMoney(m_viewerRole) || m_summary.moneyWithheld()) {
        if (plot.width() > 20 && plot.height() > 20)
            drawEmptyText(painter, inks, plot, charts::moneyNotShownText());
        return;
    }
    if (!m_summary.fees.ok()) {
        if (plot.width() > 20 && plot.height() > 20) drawEmptyText(painter, inks, plot, unreadTotalsText());
        return;
    }
    const FeeSummary &fees = m_summary.fees.value();
    // The badge's share and the callout's amount are one figure: a share of the bills settled beside
    // the whole of what was collected once read 85 % beside an amount that is 87 % of the bills.
    const CollectionFigure figure = collectionFigure(fees.billed, fees.collected, fees.pending);
    const std::optional<double> share = figure.percent();
    drawBoxText(painter, QRectF(x + w - 160, y + 14, 146, 14), Qt::AlignRight, chartFont(9, true),
                readableOnPanel(green, inks.panel),
                share ? QStringLiteral("Collected: %1%").arg(plainNumber(*share, 0))
                      : QStringLiteral("Collected: \u2014"));
    if (plot.width() <= 20 || plot.height() <= 20) return;
    QStringList labels;
    QList<Money> amounts;
    for (const auto &[month, amount] : fees.monthlyCollections) {
        labels << month;
        amounts << amount;
    }
    if (amounts.isEmpty()) {
        if (!fees.collected.isPositive()) {
            drawEmptyText(painter, inks, plot, QStringLiteral("No fee collections recorded yet"));
            return;
        }
        labels << QStringLiteral("Current");
        amounts << fees.collected;
    }
    const Money maxValue =
        std::max(Money::fromCents(100), *std::max_element(amounts.cbegin(), amounts.cend()));
    const double bottom = plot.top() + plot.height();
    const QFont axis = chartFont(8, false);
    for (const double fraction : {0.5, 1.0}) {
        const double lineY = bottom - fraction * (plot.height() - 14);
        drawGridLine(painter, inks, plot, lineY);
        const qint64 cents = fraction < 1.0 ? maxValue.cents() / 2 + maxValue.cents() % 2 : maxValue.cents();
        drawAxisLabel(painter, inks, cell, lineY, axis, moneyAxisLabel(Money::fromCents(cents)));
    }
    drawBaseLine(painter, inks, plot);

    const QList<QPointF> points = collectionPoints(plot, amounts);
    const qsizetype n = points.size();
    if (n > 1) {
        const QPolygonF line(points);
        painter.setPen(Qt::NoPen);
        painter.setBrush(verticalFade(plot, green, 55, 5));
        painter.drawPolygon(areaUnder(line, points.last().x(), plot.left(), bottom));
        painter.setPen(linePen(green, 2.4, Qt::SolidLine, true));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
    }
    for (const QPointF &point : points) {
        drawDot(painter, point, 5.5, Qt::NoPen, withAlpha(green, 45));
        drawDot(painter, point, 3, QPen(green, 1.8, Qt::SolidLine), inks.panel);
    }

    const QString callout = QStringLiteral("%1 (%2)").arg(
        share ? plainNumber(*share, 0) + QLatin1Char('%') : QStringLiteral("\u2014"),
        LocalizationManager::instance()->formatCurrency(figure.counted));
    const QRectF box = calloutBox(plot, points.last(), callout.size());
    painter.setPen(QPen(green, 1.2, Qt::SolidLine));
    painter.setBrush(QColor::fromRgb(inks.dark ? 0x064e3b : 0xecfdf5));
    painter.drawRoundedRect(box, 4, 4);
    drawBoxText(painter, box, Qt::AlignHCenter, chartFont(9, true),
                QColor::fromRgb(inks.dark ? 0x6ee7b7 : 0x047857), callout);

    // The last point stands 16 px from the card's edge: its label is kept inside the card, as far
    // from the edge as the titles are, rather than centred under it and run off the card.
    const QFont month = chartFont(9, true);
    for (qsizetype i = 0; i < n; ++i)
        drawBoxText(painter,
                    QRectF(std::max(x + 8, std::min(points.at(i).x() - 26, x + w - 60)), bottom + 6, 52, 16),
                    Qt::AlignHCenter, month, inks.muted, labels.at(i));
}

void GpuAnalyticsWidget::drawGradeSpread(QPainter &painter, const QRectF &cell) const {
    const ChartInks inks = chartInks();
    const double x = cell.x(), y = cell.y(), w = cell.width(), h = cell.height();
    // Beside the subject averages, which are of one year, this panel says that it counts them all.
    drawPanelFrame(painter, cell, QStringLiteral("Assessment Grade Spread"),
                   QStringLiteral("Recorded results across active grade bands, all years"));
    if (!m_summary.marks.ok()) {
        drawEmptyText(painter, inks, distributionEmptyBox(cell), unreadFiguresText());
        return;
    }
    const QList<DonutSlice> slices = donutSlices(m_summary.marks.value().rubricSpread);
    qint64 total = 0;
    for (const DonutSlice &slice : slices)
        total += slice.count;
    if (total <= 0) {
        drawEmptyText(painter, inks, distributionEmptyBox(cell),
                      QStringLiteral("No assessments recorded yet"));
        return;
    }
    // A cell too low for a ring keeps its legend and draws no ring at all.
    const double diameter = std::max(0.0, donutDiameter(w, h));
    if (diameter > 0) {
        const QRectF square(x + 16, y + 54, diameter, diameter);
        int start = 1440;
        painter.setPen(Qt::NoPen);
        for (const DonutSlice &slice : slices) {
            const int span = donutSpan(slice.count, int(std::min<qint64>(total, INT_MAX)));
            painter.setBrush(slice.colour);
            painter.drawPie(square, start, -span);
            start -= span;
        }
        const QRectF hole(square.x() + 0.26 * diameter, square.y() + 0.26 * diameter, 0.48 * diameter,
                          0.48 * diameter);
        painter.setBrush(inks.panel);
        painter.drawEllipse(hole);
        painter.setFont(chartFont(12, true));
        painter.setPen(inks.text);
        painter.drawText(hole, Qt::AlignCenter, QStringLiteral("%1\nRecs").arg(total));
    }
    const double legendLeft = x + 16 + diameter + 16;
    const QFont legend = chartFont(10, true);
    // A row follows the one above it, which a long level's name wrapped onto more lines pushes down.
    double rowTop = y + 56;
    for (qsizetype k = 0; k < slices.size(); ++k) {
        const DonutSlice &slice = slices.at(k);
        painter.setPen(Qt::NoPen);
        painter.setBrush(slice.colour);
        painter.drawRoundedRect(QRectF(legendLeft, rowTop + 2, 10, 10), 2, 2);
        const qsizetype lines =
            drawBoxText(painter, QRectF(legendLeft + 16, rowTop, x + w - legendLeft - 20, 16), Qt::AlignLeft,
                        legend, inks.text,
                        QStringLiteral("%1: %2 (%3%)")
                            .arg(slice.label, QString::number(slice.count),
                                 plainNumber(double(slice.count) * 100.0 / double(total), 0)));
        rowTop += 24 + QFontMetricsF(legend).height() * double(lines - 1);
    }
}

void GpuAnalyticsWidget::drawEnrollmentByGrade(QPainter &painter, const QRectF &cell) const {
    const ChartInks inks = chartInks();
    // A school of more grades than the card draws is told how many it left out.
    drawPanelFrame(
        painter, cell, QStringLiteral("Enrollment by Grade / Class"),
        barListSubtitle(QStringLiteral("Active students across classes and streams"),
                        m_summary.learners.ok() ? m_summary.learners.value().enrolmentByGrade.size() : 0,
                        QStringLiteral("grade"), QStringLiteral("grades")));
    if (!m_summary.learners.ok()) {
        drawEmptyText(painter, inks, distributionEmptyBox(cell), unreadFiguresText());
        return;
    }
    const auto &grades = m_summary.learners.value().enrolmentByGrade;
    if (grades.isEmpty()) {
        drawEmptyText(painter, inks, distributionEmptyBox(cell), QStringLiteral("No students enrolled yet"));
        return;
    }
    int maxCount = 1;
    for (const auto &grade : grades)
        maxCount = std::max(maxCount, grade.second);
    const qsizetype rows = std::min<qsizetype>(grades.size(), kBarListRows);
    QStringList names;
    for (qsizetype k = 0; k < rows; ++k)
        names << grades.at(k).first;
    const BarList list = barList(cell, kLeastGradeNameWidth, names);
    const QRectF track = list.trackBox(0);
    QLinearGradient gradient(QPointF(track.left(), 0), QPointF(track.right(), 0));
    gradient.setColorAt(0, QColor(0x2563eb));
    gradient.setColorAt(1, QColor(0x38bdf8));
    for (qsizetype k = 0; k < rows; ++k) {
        const auto &[grade, count] = grades.at(k);
        drawBarRow(painter, inks, list, int(k), grade, enrolmentBarShare(count, maxCount), gradient,
                   QString::number(count));
    }
}

void GpuAnalyticsWidget::drawSubjectAverages(QPainter &painter, const QRectF &cell) const {
    const ChartInks inks = chartInks();
    if (!m_summary.marks.ok()) {
        drawPanelFrame(painter, cell, QStringLiteral("Subject Performance Averages"),
                       QStringLiteral("Recorded assessment score averages"));
        drawEmptyText(painter, inks, distributionEmptyBox(cell), unreadFiguresText());
        return;
    }
    // The averages are of the school's year alone: the panel names it, and a year just opened
    // says it has no marks yet rather than look like a school that never marked.
    const QString year = m_summary.marks.value().meansYear;
    const auto &subjects = m_summary.marks.value().subjectMeans;
    drawPanelFrame(painter, cell, QStringLiteral("Subject Performance Averages"),
                   barListSubtitle(
                       year.isEmpty() ? QStringLiteral("Recorded assessment score averages")
                                      : QStringLiteral("Recorded assessment score averages for %1").arg(year),
                       subjects.size(), QStringLiteral("subject"), QStringLiteral("subjects")));
    if (subjects.isEmpty()) {
        drawEmptyText(painter, inks, distributionEmptyBox(cell),
                      year.isEmpty()
                          ? QStringLiteral("No subject assessments recorded yet")
                          : QStringLiteral("No subject assessments recorded for %1 yet").arg(year));
        return;
    }
    const qsizetype rows = std::min<qsizetype>(subjects.size(), kBarListRows);
    QStringList names;
    for (qsizetype k = 0; k < rows; ++k)
        names << subjects.at(k).subject;
    const BarList list = barList(cell, kLeastSubjectNameWidth, names);
    for (qsizetype k = 0; k < rows; ++k) {
        const SubjectMeanRow &row = subjects.at(k);
        drawBarRow(painter, inks, list, int(k), row.subject, subjectBarShare(row.meanScore),
                   subjectBarColour(row.meanScore), QStringLiteral("%1%").arg(plainNumber(row.meanScore, 0)));
    }
}

} // namespace quellora
