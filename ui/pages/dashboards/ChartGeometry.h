#pragma once

#include "core/util/Money.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// The arithmetic of the dashboard's chart panel, apart from any painter, so that every size,
// scale and label the panel draws can be checked by value.
namespace quellora::charts {

// What the panel's height follows from the page's width: three columns above 1059 px, two from
// 560, one below (zero and negative widths included).
struct PanelBand {
    int columns = 1;
    int height = 1380;
};
PanelBand panelBandForWidth(int width);

// The six chart cells of a panel w x h, in painting order, laid out by the panel's own width
// with a 12 px gap between cells and no outer margin.
QList<QRectF> chartCells(double width, double height);

// The plot area of an axis chart: 34 px of gutter on the left, the title above, 28 px below for
// the labels, `rightInset` px on the right.
QRectF axisPlotArea(const QRectF &cell, double rightInset);

// A number in plain decimals, rounded, without grouping, whatever the interface language.
QString plainNumber(double value, int decimals);
// An amount divided by `unit` (1 or 1000) to `decimals` places, rounded half away from zero
// from the exact cents.
QString amountIn(Money amount, qint64 unit, int decimals);

// The money axis of the collection chart: each label in thousands ("2K") when its own value is
// a thousand or more.
QString moneyAxisLabel(Money value);
// The revenue chart's two axis labels (top, middle): both in thousands once the scale reaches
// a thousand, so a scale of 1,500 reads 2K over 1K.
QPair<QString, QString> revenueAxisLabels(Money maxValue);
// A bar's own value: "12.5K" from a thousand up, else the whole amount.
QString barValueLabel(Money amount);

// One bar of the revenue chart: the first five payment methods with an amount above zero, each
// keeping the colour of its place in the list.
struct RevenueBar {
    QString label;
    Money amount;
    int position = 0; // 0-based place in the summary's list
};
QList<RevenueBar> revenueBars(const QList<QPair<QString, Money>> &collections);
// The largest bar amount, or 1 when every bar is below that.
Money revenueScale(const QList<RevenueBar> &bars);
double revenueBarWidth(double plotWidth, int bars);

// One slice of the grade spread's donut: the largest five and an "Other" beyond six levels.
struct DonutSlice {
    QString label;
    int count = 0;
    QColor colour;
};
QList<DonutSlice> donutSlices(const QMap<QString, int> &spread);
double donutDiameter(double cellWidth, double cellHeight);
// A slice's angle in sixteenths of a degree, rounded on its own.
int donutSpan(int count, int total);

// The rows of a bar list (enrolment by grade, subject averages) in a cell, each a name, a
// track with its bar and a value. The names' column is as wide as the widest name needs, from
// `leastNameWidth` up to half the cell; a name wider than that is cut to "…" in it, so that
// no name runs into its bar. The track begins a label gap after the column and ends 50 px
// before the cell's right edge, where the value stands.
struct BarList {
    QRectF cell;
    double nameWidth = 0;

    QRectF nameBox(int row) const;
    QRectF trackBox(int row) const;
    QRectF valueBox(int row) const;
    // The name as its column shows it: whole, or cut to "…".
    QString shownName(const QString &name) const;
};
BarList barList(const QRectF &cell, double leastNameWidth, const QStringList &names);
// The narrowest names' column of each bar list, kept when every name is shorter.
constexpr double kLeastGradeNameWidth = 95;
constexpr double kLeastSubjectNameWidth = 115;
// The face of a bar list's names and values.
QFont barListFont();
// The length of a Latin beginning whose characters' own advances, added up, pass `room` by a
// margin for kerning; 0 when the text holds anything else before that, or never gets that wide.
qsizetype latinCut(QStringView text, const QFontMetricsF &metrics, double room);

// The most rows a bar list draws in its card.
constexpr qsizetype kBarListRows = 5;
// A bar list's subtitle, saying how many of its entries (grades, subjects) the card left out
// when it holds more than it draws: "…; 2 more grades not shown".
QString barListSubtitle(const QString &subtitle, qsizetype entries, const QString &one, const QString &many);

// Bar lengths as shares of their track, never below the track's smallest bar.
double enrolmentBarShare(int count, int maxCount);
double subjectBarShare(double meanScore);
QColor subjectBarColour(double meanScore);

// A series colour written as text: as it is where it reads on the chart's panel, else the
// nearest shade of its hue that does.
QColor readableOnPanel(const QColor &ink, const QColor &panel);

// What stands where a fee figure would, for a role that does not keep the school's money.
QString moneyNotShownText();

// What was collected counted against what it is a share of, in whole cents: with bills, what was
// collected but no more than the bills less what the learners still owe (an advance pays its own
// learner's bill, never another's), so the rate agrees with the pending figure beside it, against
// the bills; without bills, what was collected against what was collected and is owed. A share and
// the amount named beside it are both read from it, so the two never disagree.
struct CollectionFigure {
    Money counted;
    Money against;
    // In percent; none while nothing was billed, collected or owed.
    std::optional<double> percent() const;
};
CollectionFigure collectionFigure(Money billed, Money collected, Money pending);
// The share of the fees billed that was collected, in percent (collectionFigure's).
std::optional<double> collectedShare(Money billed, Money collected, Money pending);
// The points of the collection line: spread over the plot's width, or in its middle when alone;
// 14 px kept free above the largest amount.
QList<QPointF> collectionPoints(const QRectF &plot, const QList<Money> &amounts);
// The callout over the last point, kept inside the plot.
QRectF calloutBox(const QRectF &plot, const QPointF &last, qsizetype textLength);

} // namespace quellora::charts
