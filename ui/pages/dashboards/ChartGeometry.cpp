/*
 * Works out the sizes, positions, texts and colours that dashboard charts need, without painting
 * anything. A panel is split into six cells; the other functions then place axes, bars, donut
 * slices, line points and callouts inside a cell, or turn amounts into short labels. Money is
 * rounded and compared in whole cents and becomes a double only for shares and positions. The
 * functions keep no state between calls, and most of them hold their results within limits so that
 * empty or extreme data still gives something drawable.
 */
#include "ui/pages/dashboards/ChartGeometry.h"

#include "core/curriculum/ScoreBands.h"
#include "ui/widgets/ThemeTokens.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quellora::charts {

namespace {

constexpr double kGap = 12.0;
// The blank between a bar list's names and their tracks.
constexpr double kBarNameGap = 6.0;

// Gives 1, 2 or 3, each of which divides the six cells evenly. For whole widths the bounds match
// those of panelBandForWidth and should change together with them.
int columnsForWidth(double width) {
    return width > 1059 ? 3 : (width > 559 ? 2 : 1);
}

// As much of a name as can show in `room` px, taking no character as narrower than a pixel: a
// name of ten thousand characters is measured and cut by its beginning alone. A Latin beginning
// is cut shorter still, where its own characters' advances pass the room, when it is shaped wider
// than the room there: what follows cannot change how such a name is cut, and shaping a few dozen
// characters instead of every pixel's worth is most of the cost of a long name.
QStringView beginningFor(const QString &name, double room, const QFontMetricsF &metrics) {
    // Room for 80 px keeps at most 82 characters. The view points into name, so it must not
    // outlive it.
    const QStringView most = QStringView(name).left(qsizetype(std::max(0.0, room)) + 2);
    const qsizetype cut = latinCut(most, metrics, room);
    if (cut > 0 && cut < most.size() && metrics.horizontalAdvance(most.left(cut).toString()) > room)
        return most.left(cut);
    return most;
}

} // namespace

// Adds up single advances and returns how many characters it takes to pass the room with some
// slack: for 100 px the target is 104, so characters of 6 px give 18. 0 means no cut, either
// because the text ends first or because it holds a character this sum cannot judge.
qsizetype latinCut(QStringView text, const QFontMetricsF &metrics, double room) {
    const double target = 1.02 * room + 2;
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Combining marks and characters from U+0250 on may be shaped to a width their single
        // advances do not tell.
        if (c.unicode() >= 0x0250 || c.category() == QChar::Mark_NonSpacing) return 0;
        width += metrics.horizontalAdvance(c);
        if (width > target) return i + 1;
    }
    return 0;
}

PanelBand panelBandForWidth(int width) {
    if (width > 1059) return {3, 500};
    if (width >= 560) return {2, 720};
    return {1, 1380};
}

// Cells run row by row. A panel of 1224 by 512 has three columns and two rows of 400 by 250, and
// cell 4 starts at 412, 262. Nothing is clamped, so one column needs more than 60 px of height for
// its gaps alone.
QList<QRectF> chartCells(double width, double height) {
    const int columns = columnsForWidth(width);
    const int rows = 6 / columns;
    const double cellWidth = (width - kGap * (columns - 1)) / columns;
    const double cellHeight = (height - kGap * (rows - 1)) / rows;
    QList<QRectF> cells;
    cells.reserve(6);
    for (int k = 0; k < 6; ++k) {
        const int column = k % columns;
        const int row = k / columns;
        cells << QRectF(column * (cellWidth + kGap), row * (cellHeight + kGap), cellWidth, cellHeight);
    }
    return cells;
}

// rightInset comes off the whole width, including the 34 px on the left: an inset of 50 leaves 16
// px free on the right. Below the plot 28 px remain.
QRectF axisPlotArea(const QRectF &cell, double rightInset) {
    return {cell.x() + 34, cell.y() + 58, cell.width() - rightInset, cell.height() - 86};
}

QString plainNumber(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// For 1,249.50 in thousands with one decimal, a step is 10,000 cents; 124,950 holds 12 of them and
// the rest is under half, giving "1.2". The step must not fall below one cent, so a unit of 1
// allows two decimals at most.
QString amountIn(Money amount, qint64 unit, int decimals) {
    // Rounded once, in whole steps of the last place shown, so 1,249.50 reads 1.2K and not the
    // 1.3K that rounding to cents of a thousand and then to a tenth would give.
    qint64 step = unit * 100;
    for (int place = 0; place < decimals; ++place)
        step /= 10;
    const qint64 cents = amount.cents();
    // Rounding works on the size alone, so halves go away from zero for both signs.
    const qint64 magnitude = (cents < 0 ? -cents : cents);
    const qint64 steps = magnitude / step + (magnitude % step * 2 >= step ? 1 : 0);
    qint64 scale = 1;
    for (int place = 0; place < decimals; ++place)
        scale *= 10;
    QString text = QString::number(steps / scale);
    // Padded with zeros on the left, or 12.05 would read "12.5".
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(steps % scale, decimals, 10, QLatin1Char('0'));
    // An amount that rounds to nothing gets no sign: -0.30 in whole units reads "0", not "-0".
    if (cents < 0 && steps != 0) text.prepend(QLatin1Char('-'));
    return text;
}

// The bound of 1,000 is tested before rounding, so 999.60 reads "1000" and not "1K".
QString moneyAxisLabel(Money value) {
    return value.cents() >= 100000 ? amountIn(value, 1000, 0) + QLatin1Char('K') : amountIn(value, 1, 0);
}

QPair<QString, QString> revenueAxisLabels(Money maxValue) {
    // Half of an odd number of cents is rounded up to the cent, as the scale's own half lies there.
    const Money middle = Money::fromCents(maxValue.cents() / 2 + maxValue.cents() % 2);
    // The maximum chooses the unit for both labels: with 1,600 the middle, 800, reads "1K" beside
    // "2K".
    if (maxValue.cents() >= 100000)
        return {amountIn(maxValue, 1000, 0) + QLatin1Char('K'), amountIn(middle, 1000, 0) + QLatin1Char('K')};
    return {amountIn(maxValue, 1, 0), amountIn(middle, 1, 0)};
}

QString barValueLabel(Money amount) {
    return amount.cents() >= 100000 ? amountIn(amount, 1000, 1) + QLatin1Char('K') : amountIn(amount, 1, 0);
}

// Only the first five entries are looked at, and those without a positive amount are dropped
// afterwards, so a sixth never moves up. Each bar keeps its place in the input: 500, 0, 200 gives
// bars with 0 and 2.
QList<RevenueBar> revenueBars(const QList<QPair<QString, Money>> &collections) {
    QList<RevenueBar> bars;
    const qsizetype shown = std::min<qsizetype>(collections.size(), 5);
    for (qsizetype i = 0; i < shown; ++i) {
        const auto &[method, amount] = collections.at(i);
        if (!amount.isPositive()) continue;
        bars.append({method.isEmpty() ? QStringLiteral("Other") : method, amount, int(i)});
    }
    return bars;
}

Money revenueScale(const QList<RevenueBar> &bars) {
    // At least 1.00, so an empty list still gives a scale that can be divided by.
    Money largest = Money::fromCents(100);
    for (const RevenueBar &bar : bars)
        largest = std::max(largest, bar.amount);
    return largest;
}

// Half of each bar's share of the plot, within limits: five bars on 300 px are 30 px wide, two
// would be 75 and are held to 38.
double revenueBarWidth(double plotWidth, int bars) {
    return bars > 0 ? std::clamp(plotWidth / (2.0 * bars), 22.0, 38.0) : 0.0;
}

QList<DonutSlice> donutSlices(const QMap<QString, int> &spread) {
    static const QColor palette[] = {QColor(0x10b981), QColor(0x0284c7), QColor(0xf59e0b),
                                     QColor(0xef4444), QColor(0x8b5cf6), QColor(0x14b8a6)};
    QList<DonutSlice> slices;
    for (auto it = spread.cbegin(); it != spread.cend(); ++it)
        if (it.value() >= 1) slices.append({it.key(), it.value(), QColor()});
    // Stable: levels of equal count stay in key order.
    std::stable_sort(slices.begin(), slices.end(),
                     [](const DonutSlice &a, const DonutSlice &b) { return a.count > b.count; });
    // Exactly six levels stay as they are. From seven on, the five largest stay and the rest are
    // summed: 9, 8, 7, 6, 5, 2, 1 ends with "Other" at 3. This also keeps the palette index below
    // within its six colours.
    if (slices.size() > 6) {
        qint64 rest = 0;
        for (qsizetype i = 5; i < slices.size(); ++i)
            rest += slices.at(i).count;
        slices.resize(5);
        slices.append({QStringLiteral("Other"), int(std::min<qint64>(rest, INT_MAX)), QColor()});
    }
    for (qsizetype i = 0; i < slices.size(); ++i)
        slices[i].colour = palette[i];
    return slices;
}

double donutDiameter(double cellWidth, double cellHeight) {
    return std::min(0.4 * cellWidth, cellHeight - 76.0);
}

// In sixteenths of a degree, as QPainter takes angles: 5760 is a full circle and 1 of 3 is 1920.
// Each span is rounded alone, so together they may miss the circle by a few units.
int donutSpan(int count, int total) {
    return total > 0 ? int(std::lround(double(count) * 5760.0 / double(total))) : 0;
}

QFont barListFont() {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    return font;
}

QRectF BarList::nameBox(int row) const {
    return {cell.x() + 14, cell.y() + 58 + 28.0 * row, nameWidth, 18};
}

// Stops 50 px before the cell's right edge, 6 px short of the value box. In a cell from 0 to 400
// with names of 80 px it starts at 100 and is 250 wide; a cell too narrow gives 0, not a negative
// width.
QRectF BarList::trackBox(int row) const {
    const double left = cell.x() + 14 + nameWidth + kBarNameGap;
    return {left, cell.y() + 61 + 28.0 * row, std::max(0.0, cell.right() - 50 - left), 11};
}

QRectF BarList::valueBox(int row) const {
    return {cell.right() - 44, cell.y() + 58 + 28.0 * row, 30, 18};
}

QString BarList::shownName(const QString &name) const {
    const QFontMetricsF metrics(barListFont());
    const QStringView beginning = beginningFor(name, nameWidth, metrics);
    if (beginning.size() == name.size()) return metrics.elidedText(name, Qt::ElideRight, nameWidth);
    // The ellipsis is added by hand because the shortened text might fit and would then hide that
    // the name goes on.
    return metrics.elidedText(beginning.toString() + QChar(0x2026), Qt::ElideRight, nameWidth);
}

BarList barList(const QRectF &cell, double leastNameWidth, const QStringList &names) {
    const QFontMetricsF metrics(barListFont());
    // Names get at most half of the cell less the margin, 186 px of 400. Taking the larger of the
    // two also keeps the bounds of the clamp below in order, which std::clamp requires.
    const double most = std::max(leastNameWidth, cell.width() / 2 - 14);
    double widest = 0;
    for (const QString &name : names)
        widest = std::max(widest,
                          std::ceil(metrics.horizontalAdvance(beginningFor(name, most, metrics).toString())));
    return {cell, std::clamp(widest, leastNameWidth, most)};
}

QString barListSubtitle(const QString &subtitle, qsizetype entries, const QString &one, const QString &many) {
    const qsizetype left = entries - kBarListRows;
    if (left <= 0) return subtitle;
    return QStringLiteral("%1; %2 more %3 not shown").arg(subtitle).arg(left).arg(left == 1 ? one : many);
}

// Even a count of 0 gets a bar of 0.12, and a maximum of 0 does not divide by zero.
double enrolmentBarShare(int count, int maxCount) {
    return std::clamp(double(count) / double(std::max(1, maxCount)), 0.12, 1.0);
}

double subjectBarShare(double meanScore) {
    return std::clamp(meanScore / 100.0, 0.1, 1.0);
}

// The middle colour starts at 70, not at the 65 of the leaderboard's "On Target", so a mean of 67
// gets the last colour here.
QColor subjectBarColour(double meanScore) {
    if (scoreReaches(meanScore, 80.0)) return QColor(0x059669);
    if (scoreReaches(meanScore, 70.0)) return QColor(0x0284c7);
    return QColor(0xd97706);
}

QColor readableOnPanel(const QColor &ink, const QColor &panel) {
    // 4.5 to 1 is the WCAG contrast minimum for normal text; an ink that reaches it is kept
    // unchanged.
    return contrastRatio(ink, panel) >= 4.5 ? ink : readableInk(ink, panel, panel);
}

QString moneyNotShownText() {
    return QStringLiteral("Fee figures are shown to the roles that keep the school's money");
}

std::optional<double> CollectionFigure::percent() const {
    // No value, unlike 0, says there was nothing to collect.
    if (!against.isPositive()) return std::nullopt;
    return std::clamp(double(counted.cents()) * 100.0 / double(against.cents()), 0.0, 100.0);
}

CollectionFigure collectionFigure(Money billed, Money collected, Money pending) {
    if (billed.isPositive()) {
        // Counts money only as far as it lowered the bills: 1,000 billed, 1,200 collected and 100
        // pending gives 900, or 90%. Pending above billed would go negative and is held at 0.
        const qint64 settled = std::min(collected.cents(), billed.cents() - pending.cents());
        return {Money::fromCents(std::clamp<qint64>(settled, 0, billed.cents())), billed};
    }
    // Without bills the total is rebuilt from what was paid and what is still due: 100 collected
    // and 300 pending gives 25%.
    const Money owed = pending + collected;
    if (owed.isPositive()) return {std::min(collected, owed), owed};
    return {};
}

std::optional<double> collectedShare(Money billed, Money collected, Money pending) {
    return collectionFigure(billed, collected, pending).percent();
}

QList<QPointF> collectionPoints(const QRectF &plot, const QList<Money> &amounts) {
    // Starting at 1 avoids dividing by zero when there are no amounts or only zeros.
    double maxValue = 1.0;
    for (Money amount : amounts)
        maxValue = std::max(maxValue, amount.toDouble());
    const double bottom = plot.bottom();
    const qsizetype n = amounts.size();
    QList<QPointF> points;
    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // A single point sits in the middle, since n - 1 would be 0.
        const double x =
            n > 1 ? plot.left() + double(i) / double(n - 1) * plot.width() : plot.left() + 0.5 * plot.width();
        const double value = std::clamp(amounts.at(i).toDouble(), 0.0, maxValue);
        // The largest amount stays 14 px below the top: in a plot 114 px high, half of the maximum
        // lies 50 px above the bottom.
        points << QPointF(x, bottom - value / maxValue * (plot.height() - 14.0));
    }
    return points;
}

QRectF calloutBox(const QRectF &plot, const QPointF &last, qsizetype textLength) {
    const double width = std::max(96.0, 6.5 * double(textLength));
    // Centred on the point, then pushed inside the plot. The right limit is applied last, so a box
    // wider than the plot sticks out on the left.
    const double left =
        std::min(plot.left() + plot.width() - width, std::max(plot.left(), last.x() - width / 2.0));
    const double top = std::max(plot.top(), last.y() - 25.0);
    return {left, top, width, 18.0};
}

} // namespace quellora::charts
