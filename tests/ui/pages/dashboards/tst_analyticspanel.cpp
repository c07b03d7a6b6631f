// The dashboard's chart panel: its geometry and labels by value, the texts each chart writes
// (caught from the paint itself), and the painted panel looked at in both themes and at the
// sizes a window can give it.

#include "core/curriculum/LocalizationManager.h"
#include "core/security/AccessPolicy.h"
#include "support/TestDatabase.h"
#include "support/TextCatcher.h"
#include "ui/pages/PageTest.h"
#include "ui/pages/dashboards/ChartGeometry.h"
#include "ui/pages/dashboards/GpuAnalyticsWidget.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

using namespace quellora;
using namespace quellora::charts;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

Money units(qint64 whole) {
    return Money::fromCents(whole * 100);
}

// The lines the panel writes at `size`, each with where it starts and how wide it is.
QList<TextCatcher::Line> linesOf(const GpuAnalyticsWidget &panel, QSize size) {
    TextCatcher catcher(size);
    QPainter painter(&catcher);
    panel.paintPanel(painter, size);
    painter.end();
    return catcher.lines();
}

QStringList textsOf(const GpuAnalyticsWidget &panel, QSize size) {
    TextCatcher catcher(size);
    QPainter painter(&catcher);
    panel.paintPanel(painter, size);
    painter.end();
    return catcher.texts();
}

QImage paintedAt(const GpuAnalyticsWidget &panel, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xff00ff));
    QPainter painter(&image);
    panel.paintPanel(painter, size);
    return image;
}

// The figures the charts' own examples use, in one record.
// The payments of the charts' examples by channel.
const QList<QPair<QString, Money>> kExampleChannels = {
    {u"Cash"_s, units(40000)},  {u"Mobile Money"_s, units(25000)}, {u"Bank Transfer"_s, units(0)},
    {u"Cheque"_s, units(5000)}, {QString(), units(1200)},          {u"Card"_s, units(800)}};

// A summary whose marks (rubric spread and subject means) were read as given.
Fetched<MarkSummary> marksRead(const QMap<QString, int> &spread, const QList<SubjectMeanRow> &means) {
    return Fetched<MarkSummary>::rows({spread, QString(), means});
}

Fetched<LearnerSummary> gradesRead(const QList<QPair<QString, int>> &grades) {
    LearnerSummary learners;
    learners.enrolmentByGrade = grades;
    return Fetched<LearnerSummary>::rows(learners);
}

// A school read whole and found empty: every figure read, nothing recorded.
DashboardSummary emptySchool() {
    DashboardSummary summary;
    summary.learners = Fetched<LearnerSummary>::rows({});
    summary.activeStaff = Fetched<int>::rows(0);
    summary.fees = Fetched<FeeSummary>::rows({});
    summary.attendance = Fetched<RegisterSummary>::rows({});
    summary.booksOnLoan = Fetched<int>::rows(0);
    summary.marks = Fetched<MarkSummary>::rows({});
    summary.recentActivity = Fetched<QStringList>::rows({});
    summary.activeGatePasses = Fetched<int>::rows(0);
    summary.punches = Fetched<PunchSummary>::rows({});
    summary.board = Fetched<BoardSummary>::rows({});
    return summary;
}

DashboardSummary exampleSummary() {
    DashboardSummary summary = emptySchool();
    summary.attendance = Fetched<RegisterSummary>::rows({80.0, 0, {87.5, 90.0, 0.0, 75.0, 60.0}});
    summary.punches = Fetched<PunchSummary>::rows({12, {100.0, 80.0, 60.0, 90.0, 0.0}});
    summary.fees = Fetched<FeeSummary>::rows(
        {units(200000),
         units(50000),
         units(150000),
         kExampleChannels,
         {{u"2026-01"_s, units(120000)}, {u"2026-02"_s, units(90000)}, {u"2026-03"_s, units(150000)}}});
    summary.marks = marksRead({{u"AE"_s, 5}, {u"BE"_s, 5}, {u"EE"_s, 10}, {u"ME"_s, 10}},
                              {{u"Mathematics"_s, 82.0, {}, 10},
                               {u"English"_s, 79.6, {}, 10},
                               {u"Kiswahili"_s, 69.99, {}, 10},
                               {u"Science"_s, 5.0, {}, 10},
                               {u"Music"_s, 120.0, {}, 10},
                               {u"Art"_s, 50.0, {}, 10}});
    summary.learners = gradesRead({{u"Grade 1"_s, 200},
                                   {u"Grade 2"_s, 1},
                                   {u"Grade 3"_s, 40},
                                   {u"Grade 4"_s, 60},
                                   {u"Grade 5"_s, 80},
                                   {u"Grade 6"_s, 90},
                                   {u"Grade 7"_s, 10},
                                   {u"Grade 8"_s, 400}});
    return summary;
}

QColor pixel(const QImage &image, QPointF at) {
    return image.pixelColor(at.toPoint());
}

} // namespace

class AnalyticsPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_database.ok());
        applyLightTheme(qApp);
        LocalizationManager::instance()->setCurrency(u"UGX"_s, u"USh"_s);
    }
    void cleanupTestCase() { applyLightTheme(qApp); }

    void heightFollowsWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("height");
        QTest::newRow("1060") << 1060 << 3 << 500;
        QTest::newRow("1059") << 1059 << 2 << 720;
        QTest::newRow("560") << 560 << 2 << 720;
        QTest::newRow("559") << 559 << 1 << 1380;
        QTest::newRow("0") << 0 << 1 << 1380;
        QTest::newRow("-5") << -5 << 1 << 1380;
    }
    void heightFollowsWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, height);
        GpuAnalyticsWidget panel;
        QCOMPARE(panel.minimumHeight(), 740);
        QCOMPARE(panel.columnCount(), 2);
        panel.adaptToWidth(width);
        QCOMPARE(panel.columnCount(), columns);
        QCOMPARE(panel.height(), height);
        QCOMPARE(panel.minimumHeight(), height);
        QCOMPARE(panel.maximumHeight(), height);
    }

    // A relayout in the same band changes nothing; one after someone else moved the height puts
    // it back.
    void repeatInTheSameBand() {
        QWidget page;
        page.resize(1200, 900);
        auto *panel = new GpuAnalyticsWidget(&page);
        panel->setGeometry(0, 0, 1100, 740);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        panel->adaptToWidth(1100);
        QCOMPARE(panel->height(), 500);
        QApplication::processEvents();

        int resizes = 0, paints = 0;
        struct Counter : QObject {
            int *resizes, *paints;
            Counter(int *r, int *p) : resizes(r), paints(p) {}
            bool eventFilter(QObject *, QEvent *event) override {
                if (event->type() == QEvent::Resize) ++*resizes;
                if (event->type() == QEvent::Paint) ++*paints;
                return false;
            }
        } counter(&resizes, &paints);
        panel->installEventFilter(&counter);
        panel->adaptToWidth(1500);
        QApplication::processEvents();
        QCOMPARE(resizes, 0);
        QCOMPARE(paints, 0);

        panel->setMinimumHeight(0);
        panel->setMaximumHeight(QWIDGETSIZE_MAX);
        panel->resize(panel->width(), 333);
        panel->adaptToWidth(1500);
        QCOMPARE(panel->height(), 500);
        panel->removeEventFilter(&counter);
    }

    void cellsOfTheGrid() {
        const QList<QRectF> wide = chartCells(1060, 500);
        QCOMPARE(wide.size(), 6);
        QVERIFY(qFuzzyCompare(wide.at(0).width(), (1060.0 - 24.0) / 3.0));
        QCOMPARE(wide.at(0).height(), 244.0);
        QCOMPARE(wide.at(3).topLeft(), QPointF(0, 256));
        QVERIFY(qFuzzyCompare(wide.at(5).right(), 1060.0));
        const QList<QRectF> narrow = chartCells(100, 100);
        for (const QRectF &cell : narrow) {
            QCOMPARE(cell.width(), 100.0);
            QVERIFY(qFuzzyCompare(cell.height(), 40.0 / 6.0));
        }
        // Two columns: the panel's own width chooses the grid, whatever height it was given.
        const QList<QRectF> two = chartCells(800, 500);
        QCOMPARE(two.at(1).left(), 406.0);
        QCOMPARE(two.at(2).left(), 0.0);
    }

    void labelsFromCents_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bar 40,000") << u"bar"_s << qint64(4000000) << u"40.0K"_s;
        QTest::newRow("bar 12,500") << u"bar"_s << qint64(1250000) << u"12.5K"_s;
        QTest::newRow("bar 1,200") << u"bar"_s << qint64(120000) << u"1.2K"_s;
        QTest::newRow("bar 1,249.50 rounds once") << u"bar"_s << qint64(124950) << u"1.2K"_s;
        QTest::newRow("bar 1,250") << u"bar"_s << qint64(125000) << u"1.3K"_s;
        QTest::newRow("bar 800") << u"bar"_s << qint64(80000) << u"800"_s;
        QTest::newRow("bar 999.50") << u"bar"_s << qint64(99950) << u"1000"_s;
        QTest::newRow("axis 2,000") << u"axis"_s << qint64(200000) << u"2K"_s;
        QTest::newRow("axis 750") << u"axis"_s << qint64(75000) << u"750"_s;
        QTest::newRow("axis 1") << u"axis"_s << qint64(100) << u"1"_s;
        // Millions stay in thousands, as the charts write every sum of a thousand or more.
        QTest::newRow("bar 150,022,000") << u"bar"_s << qint64(15002200000) << u"150022.0K"_s;
        QTest::newRow("bar 999,949") << u"bar"_s << qint64(99994900) << u"999.9K"_s;
        QTest::newRow("axis 150,022,000") << u"axis"_s << qint64(15002200000) << u"150022K"_s;
        QTest::newRow("axis 999,499") << u"axis"_s << qint64(99949900) << u"999K"_s;
    }
    void labelsFromCents() {
        QFETCH(QString, kind);
        QFETCH(qint64, cents);
        QFETCH(QString, expected);
        const Money amount = Money::fromCents(cents);
        QCOMPARE(kind == u"bar"_s ? barValueLabel(amount) : moneyAxisLabel(amount), expected);
    }

    void revenueScaleAndBars() {
        const QList<RevenueBar> bars = revenueBars(kExampleChannels);
        QStringList labels;
        QList<int> positions;
        for (const RevenueBar &bar : bars) {
            labels << bar.label;
            positions << bar.position;
        }
        QCOMPARE(labels, (QStringList{u"Cash"_s, u"Mobile Money"_s, u"Cheque"_s, u"Other"_s}));
        QCOMPARE(positions, (QList<int>{0, 1, 3, 4}));
        QCOMPARE(revenueAxisLabels(revenueScale(bars)), (QPair<QString, QString>{u"40K"_s, u"20K"_s}));
        QCOMPARE(revenueAxisLabels(units(1500)), (QPair<QString, QString>{u"2K"_s, u"1K"_s}));
        // Amounts below one keep the scale at one.
        const QList<RevenueBar> small =
            revenueBars({{u"Cash"_s, Money::fromCents(40)}, {u"Card"_s, Money::fromCents(20)}});
        QCOMPARE(revenueScale(small), units(1));
        QCOMPARE(revenueAxisLabels(revenueScale(small)).first, u"1"_s);

        QCOMPARE(revenueBarWidth(300, 1), 38.0);
        QCOMPARE(revenueBarWidth(150, 5), 22.0);
        QCOMPARE(revenueBarWidth(200, 4), 25.0);
    }

    void donutSlicesInOrder() {
        const QList<DonutSlice> four =
            donutSlices({{u"AE"_s, 5}, {u"BE"_s, 5}, {u"EE"_s, 10}, {u"ME"_s, 10}});
        QStringList order;
        QStringList colours;
        for (const DonutSlice &slice : four) {
            order << slice.label;
            colours << slice.colour.name();
        }
        QCOMPARE(order, (QStringList{u"EE"_s, u"ME"_s, u"AE"_s, u"BE"_s}));
        QCOMPARE(colours, (QStringList{u"#10b981"_s, u"#0284c7"_s, u"#f59e0b"_s, u"#ef4444"_s}));

        const QList<DonutSlice> seven = donutSlices({{u"A"_s, 9},
                                                     {u"B"_s, 8},
                                                     {u"C"_s, 7},
                                                     {u"D"_s, 6},
                                                     {u"E"_s, 5},
                                                     {u"F"_s, 4},
                                                     {u"G"_s, 3},
                                                     {u"Z"_s, 0}});
        QCOMPARE(seven.size(), 6);
        QCOMPARE(seven.last().label, u"Other"_s);
        QCOMPARE(seven.last().count, 7);
        QCOMPARE(seven.last().colour.name(), u"#14b8a6"_s);
        const QList<DonutSlice> six =
            donutSlices({{u"A"_s, 9}, {u"B"_s, 8}, {u"C"_s, 7}, {u"D"_s, 6}, {u"E"_s, 5}, {u"F"_s, 4}});
        QCOMPARE(six.size(), 6);
        QCOMPARE(six.last().label, u"F"_s);

        QCOMPARE(donutSpan(7, 7), 5760);
        QCOMPARE(donutSpan(1, 3), 1920);
        QCOMPARE(donutSpan(1, 0), 0);
        const double diameter = donutDiameter((1060.0 - 24.0) / 3.0, 244);
        QVERIFY(diameter > 138.0 && diameter < 138.2);
        QVERIFY(donutDiameter(345, 70) < 0);
    }

    void barsAndColours() {
        QCOMPARE(enrolmentBarShare(1, 200), 0.12);
        QCOMPARE(enrolmentBarShare(200, 200), 1.0);
        QCOMPARE(enrolmentBarShare(5, 0), 1.0);
        QCOMPARE(subjectBarShare(5), 0.1);
        QCOMPARE(subjectBarShare(150), 1.0);
        QCOMPARE(subjectBarColour(79.6).name(), u"#0284c7"_s);
        QCOMPARE(subjectBarColour(69.99).name(), u"#d97706"_s);
        QCOMPARE(subjectBarColour(80).name(), u"#059669"_s);
        // A mean a hair below 80 from binary arithmetic is coloured as 80, as it is graded.
        QCOMPARE(subjectBarColour((79.8 + 83.6 + 76.6) / 3.0).name(), u"#059669"_s);

        QCOMPARE(collectedShare(units(0), units(5000), units(0)), 100.0);
        QCOMPARE(collectedShare(units(200000), units(50000), units(0)), 25.0);
        // Nothing billed, collected or owed: no share to show.
        QVERIFY(!collectedShare(units(0), units(0), units(0)).has_value());
        QCOMPARE(collectedShare(units(100), units(500), units(0)), 100.0);
    }

    // The trend's callout names the amount its share is of: a learner paid ahead (collected beyond
    // the bills less what the others owe) once read "85%" beside an amount that is 87 % of the bills.
    // Each share is read from the amount shown, rounded once.
    void collectionCalloutIsOneFigure_data() {
        QTest::addColumn<qint64>("billed");
        QTest::addColumn<qint64>("collected");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("callout");
        QTest::newRow("paid ahead, 85 %") << qint64(100000) << qint64(87000) << qint64(15000)
                                          << u"Collected: 85%"_s << u"85% (USh 85,000.00)"_s;
        QTest::newRow("paid ahead, 86.6 %") << qint64(100000) << qint64(88600) << qint64(13400)
                                            << u"Collected: 87%"_s << u"87% (USh 86,600.00)"_s;
        QTest::newRow("no advance, 86.4 %") << qint64(100000) << qint64(86400) << qint64(13600)
                                            << u"Collected: 86%"_s << u"86% (USh 86,400.00)"_s;
        QTest::newRow("nothing billed")
            << qint64(0) << qint64(5000) << qint64(0) << u"Collected: 100%"_s << u"100% (USh 5,000.00)"_s;
    }
    void collectionCalloutIsOneFigure() {
        QFETCH(qint64, billed);
        QFETCH(qint64, collected);
        QFETCH(qint64, pending);
        QFETCH(QString, badge);
        QFETCH(QString, callout);
        DashboardSummary summary = exampleSummary();
        summary.fees = Fetched<FeeSummary>::rows({units(billed),
                                                  units(collected),
                                                  units(pending),
                                                  kExampleChannels,
                                                  {{u"2026-03"_s, units(collected)}}});
        GpuAnalyticsWidget panel;
        panel.setSummary(summary);
        const QStringList texts = textsOf(panel, {1060, 500});
        QVERIFY2(texts.contains(badge), qPrintable(texts.filter(u"Collected"_s).join(u" | "_s)));
        QVERIFY2(texts.contains(callout), qPrintable(texts.filter(u"% (USh"_s).join(u" | "_s)));
        const CollectionFigure figure = collectionFigure(units(billed), units(collected), units(pending));
        QCOMPARE(figure.percent(), collectedShare(units(billed), units(collected), units(pending)));
    }

    void collectionPointsAndCallout() {
        const QRectF plot(34, 58, 300, 150);
        const QList<QPointF> one = collectionPoints(plot, {units(5000)});
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().x(), 184.0);
        QCOMPARE(one.first().y(), 58.0 + 14.0);
        const QList<QPointF> two = collectionPoints(plot, {units(100), units(200)});
        QCOMPARE(two.first().x(), 34.0);
        QCOMPARE(two.last().x(), 334.0);
        QCOMPARE(two.first().y(), 208.0 - 0.5 * 136.0);

        // At the right edge the callout ends at the plot's edge; at the top it stays inside.
        const QRectF right = calloutBox(plot, QPointF(334, 72), 20);
        QCOMPARE(right.right(), 334.0);
        QCOMPARE(right.width(), 130.0);
        QCOMPARE(right.top(), 58.0);
        const QRectF left = calloutBox(plot, QPointF(34, 150), 4);
        QCOMPARE(left.left(), 34.0);
        QCOMPARE(left.width(), 96.0);
        QCOMPARE(left.top(), 125.0);
    }

    // Series colours written as text read on the panel in both themes, in their own hue.
    void legendInksRead() {
        for (const QRgb panel : {QRgb(0xffffff), QRgb(0x111827)})
            for (const QRgb ink : {QRgb(0x0284c7), QRgb(0x10b981), QRgb(0x059669)}) {
                const QColor shown = readableOnPanel(QColor(ink), QColor(panel));
                QVERIFY2(contrastRatio(shown, QColor(panel)) >= 4.5, qPrintable(shown.name()));
                QVERIFY2(qAbs(shown.toHsl().hslHueF() - QColor(ink).toHsl().hslHueF()) * 360 < 3,
                         qPrintable(shown.name()));
                if (contrastRatio(QColor(ink), QColor(panel)) >= 4.5) QCOMPARE(shown, QColor(ink));
            }
    }

    // What each chart writes for the record of the charts' examples, and for the empty one. A
    // panel given no summary has read nothing: it claims no empty school either.
    void chartTexts() {
        GpuAnalyticsWidget panel;
        const QStringList unread = textsOf(panel, {1060, 500});
        for (const QString &text : {u"No attendance marked this week yet"_s, u"No students enrolled yet"_s,
                                    u"No assessments recorded yet"_s, u"No fee payments recorded yet"_s})
            QVERIFY2(!unread.contains(text), qPrintable(text));
        QVERIFY(unread.contains(unreadFiguresText()));
        panel.setSummary(emptySchool());
        const QStringList empty = textsOf(panel, {1060, 500});
        for (const QString &text :
             {u"No attendance marked this week yet"_s, u"No fee payments recorded yet"_s,
              u"No fee collections recorded yet"_s, u"No assessments recorded yet"_s,
              u"No students enrolled yet"_s, u"No subject assessments recorded yet"_s, u"Collected: \u2014"_s,
              u"Payments collected by channel (UGX)"_s})
            QVERIFY2(empty.contains(text), qPrintable(text));

        panel.setSummary(exampleSummary());
        const QStringList texts = textsOf(panel, {1060, 500});
        for (const QString &text : {u"88%"_s,     u"90%"_s,     u"75%"_s,          u"Mon"_s,
                                    u"Fri"_s,     u"100%"_s,    u"25%"_s,          u"40K"_s,
                                    u"20K"_s,     u"40.0K"_s,   u"25.0K"_s,        u"5.0K"_s,
                                    u"1.2K"_s,    u"Cheque"_s,  u"Other"_s,        u"Collected: 25%"_s,
                                    u"2026-01"_s, u"2026-03"_s, u"150K"_s,         u"75K"_s,
                                    u"30"_s,      u"Recs"_s,    u"EE: 10 (33%)"_s, u"AE: 5 (17%)"_s,
                                    u"Grade 5"_s, u"200"_s,     u"80%"_s,          u"70%"_s,
                                    u"5%"_s,      u"120%"_s})
            QVERIFY2(texts.contains(text), qPrintable(text));
        for (const QString &absent : {u"Card"_s, u"Bank Transfer"_s, u"Grade 6"_s, u"Art"_s, u"0%"_s})
            QVERIFY2(!texts.contains(absent), qPrintable(absent));
        // The grades and subjects a card leaves out are counted on it, never dropped unsaid.
        const QString read = texts.join(u' ').simplified();
        for (const QString &said : {u"Active students across classes and streams; 3 more grades not shown"_s,
                                    u"Recorded assessment score averages; 1 more subject not shown"_s})
            QVERIFY2(read.contains(said), qPrintable(said));
        QVERIFY(texts.contains(u"25% (USh 50,000.00)"_s) || texts.filter(u"25% (USh"_s).size() == 1);

        // The subject averages are of one year and say which, and that it has no marks yet; the
        // grade spread beside them counts every year and says so.
        DashboardSummary newYear = exampleSummary();
        newYear.marks = Fetched<MarkSummary>::rows({{{u"EE"_s, 10}}, u"2027"_s, {}});
        panel.setSummary(newYear);
        const QStringList yearTexts = textsOf(panel, {1060, 500});
        for (const QString &text : {u"Recorded assessment score averages for 2027"_s,
                                    u"No subject assessments recorded for 2027 yet"_s,
                                    u"Recorded results across active grade bands, all years"_s})
            QVERIFY2(yearTexts.contains(text), qPrintable(text));

        // One month in the list: one point with its own label; none: "Current".
        DashboardSummary single = exampleSummary();
        single.fees = Fetched<FeeSummary>::rows({units(0), units(5000), units(0), kExampleChannels, {}});
        panel.setSummary(single);
        const QStringList current = textsOf(panel, {1060, 500});
        QVERIFY(current.contains(u"Current"_s));
        QVERIFY(current.contains(u"Collected: 100%"_s));

        // The roles that keep the school's money see the same charts; the others see no money
        // figure, the fee panels saying why in place of their charts, and every other chart alike.
        const QStringList principal = textsOf(panel, {1060, 500});
        panel.setViewerRole(u"Bursar"_s);
        QCOMPARE(textsOf(panel, {1060, 500}), principal);
        const QString kept = u"Fee figures are shown to the roles that keep the school's money"_s;
        for (const QString &role : {u"Teacher"_s, u"Librarian"_s, QString()}) {
            panel.setViewerRole(role);
            const QStringList seen = textsOf(panel, {1060, 500});
            // Wrapped onto lines of its card's width: read across them.
            QCOMPARE(seen.join(u' ').simplified().count(kept), 2);
            QVERIFY(seen.contains(u"Fee Revenue by Payment Method"_s));
            for (const QString &money : {u"Cash"_s, u"Current"_s, u"Collected: 100%"_s})
                QVERIFY2(principal.contains(money) && !seen.contains(money),
                         qPrintable(role + u": "_s + money));
            for (const QString &text : {u"Weekly Attendance Trend"_s, u"Current"_s})
                QCOMPARE(seen.contains(text), text != u"Current"_s);
            QVERIFY(!seen.filter(u"Recorded results across active grade bands"_s).isEmpty());
        }
    }

    // Fee figures the summary withheld from its acting role read as not shown to that role, as a
    // role the panel is told of does, never as a ledger that could not be read.
    void withheldMoneyIsNotShownMoney() {
        DashboardSummary summary = exampleSummary();
        const Failure withheld{AccessPolicy::schoolMoneyRefusal(u"Teacher"_s), EngineTrouble::Withheld};
        summary.fees = Fetched<FeeSummary>::failed(withheld);
        summary.collectedThisTerm = Fetched<Money>::failed(withheld);
        GpuAnalyticsWidget panel;
        panel.setSummary(summary);
        panel.setViewerRole(u"Principal"_s);
        const QStringList seen = textsOf(panel, {1060, 500});
        QCOMPARE(seen.join(u' ').simplified().count(charts::moneyNotShownText()), 2);
        QVERIFY(!seen.contains(unreadTotalsText()));
        panel.setViewerRole(u"Teacher"_s);
        QCOMPARE(textsOf(panel, {1060, 500}), seen);
    }

    // A name of ten thousand characters is laid out only as far as the panel's edge, and what is
    // drawn still reaches past it; a name written right to left is drawn whole. In a bar list,
    // whose names keep to their column, such a name is cut to "…" from its beginning alone.
    void longNamesStopAtTheEdge() {
        const QString latin(10000, u'W');
        const QString hebrew(10000, QChar(0x05D0));
        GpuAnalyticsWidget panel;
        DashboardSummary summary = emptySchool();
        summary.marks = marksRead({{latin, 2}, {hebrew, 1}}, {{u"V"_s + latin, 90, {}, 1}});
        panel.setSummary(summary);
        TextCatcher catcher({1060, 500});
        QPainter painter(&catcher);
        panel.paintPanel(painter, QSizeF(1060, 500));
        painter.end();
        QFont face(u"Inter"_s);
        face.setPixelSize(10);
        face.setWeight(QFont::Bold);
        bool sawLatin = false, sawSubject = false;
        qsizetype hebrewDrawn = 0;
        for (const TextCatcher::Line &line : catcher.lines()) {
            if (line.text.startsWith(u"VWW"_s)) {
                sawSubject = true;
                QVERIFY(line.text.endsWith(u'…'));
                QVERIFY(line.text.size() < 100);
            }
            if (line.text.startsWith(u"WWW"_s)) {
                sawLatin = true;
                QVERIFY(line.text.size() < 2000);
                QVERIFY(line.at.x() + QFontMetricsF(face).horizontalAdvance(line.text) > 1060);
            }
            hebrewDrawn += line.text.count(QChar(0x05D0));
        }
        QVERIFY(sawLatin);
        QVERIFY(sawSubject);
        QCOMPARE(hebrewDrawn, qsizetype(10000));
    }

    // The revenue chart's channel names keep to their own bars' slots: on a narrow panel a long
    // name is cut to "…", never run into its neighbour's.
    void revenueLabelsKeepApart_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("one column") << 500;
        QTest::newRow("two columns") << 560;
        QTest::newRow("three columns") << 1060;
    }
    void revenueLabelsKeepApart() {
        QFETCH(int, width);
        const QStringList names = {u"Mobile Money"_s, u"Bank Transfer"_s, u"Cash"_s, u"Cheque"_s};
        FeeSummary fees;
        for (qsizetype i = 0; i < names.size(); ++i)
            fees.collectionsByPaymentMethod.append({names.at(i), units(40000 - 5000 * int(i))});
        DashboardSummary summary = emptySchool();
        summary.fees = Fetched<FeeSummary>::rows(fees);
        GpuAnalyticsWidget panel;
        panel.setSummary(summary);
        const QSize size(width, panelBandForWidth(width).height);
        const QList<TextCatcher::Line> lines = linesOf(panel, size);
        QFont face(u"Inter"_s);
        face.setPixelSize(10);
        face.setWeight(QFont::Bold);
        const QFontMetricsF metrics(face);
        QList<TextCatcher::Line> labels;
        for (const TextCatcher::Line &line : lines)
            for (const QString &name : names)
                if (line.text == name || (line.text.endsWith(u'…') && name.startsWith(line.text.chopped(1))))
                    labels << line;
        QCOMPARE(labels.size(), names.size());
        std::sort(labels.begin(), labels.end(),
                  [](const TextCatcher::Line &a, const TextCatcher::Line &b) { return a.at.x() < b.at.x(); });
        for (qsizetype i = 0; i + 1 < labels.size(); ++i)
            QVERIFY2(labels.at(i).at.x() + metrics.horizontalAdvance(labels.at(i).text) <
                         labels.at(i + 1).at.x(),
                     qPrintable(labels.at(i).text + u" runs into "_s + labels.at(i + 1).text));
    }

    // The names of the two bar lists keep off their bars: the names' column widens for a long
    // name ("Religious Education (CRE/IRE/HRE)" of the demonstration school) up to half the
    // cell, and a name longer still ends in "…" before its bar begins, at every band's width and
    // in both themes. The names used to run on under their bars.
    void barNamesKeepOffTheirBars_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("one column") << 500;
        QTest::newRow("two columns") << 800;
        QTest::newRow("three columns") << 1060;
        QTest::newRow("three columns, a laptop's page") << 1090;
        QTest::newRow("wide") << 2400;
    }
    void barNamesKeepOffTheirBars() {
        QFETCH(int, width);
        DashboardSummary summary = emptySchool();
        const QStringList grades = {u"Grade 7"_s,
                                    u"Grade 10 Senior School (Science, Technology & Engineering)"_s};
        summary.learners = gradesRead({{grades.at(0), 40}, {grades.at(1), 12}});
        const QStringList subjects = {u"Religious Education (CRE/IRE/HRE)"_s,
                                      u"Pre-Technical & Computer Studies"_s, u"Religious Education (CRE)"_s,
                                      u"Creative Arts & Sports"_s, u"Mathematics"_s};
        QList<SubjectMeanRow> means;
        for (const QString &subject : subjects)
            means.append({subject, 84, {}, 10});
        summary.marks = marksRead({}, means);
        GpuAnalyticsWidget panel;
        panel.setSummary(summary);
        const QSize size(width, panelBandForWidth(width).height);
        const QList<QRectF> cells = chartCells(size.width(), size.height());
        const QList<QPair<BarList, QStringList>> lists = {
            {barList(cells.at(4), kLeastGradeNameWidth, grades), grades},
            {barList(cells.at(5), kLeastSubjectNameWidth, subjects), subjects}};

        TextCatcher catcher(size);
        QPainter painter(&catcher);
        panel.paintPanel(painter, size);
        painter.end();
        const QFontMetricsF metrics(barListFont());
        QStringList whole;
        for (const auto &[list, names] : lists)
            for (qsizetype row = 0; row < names.size(); ++row) {
                const QString &name = names.at(row);
                const QRectF track = list.trackBox(int(row));
                bool found = false;
                for (const TextCatcher::Line &line : catcher.lines()) {
                    // Drawn at the box's left, give or take the rounding to the device's grid.
                    if (!list.nameBox(int(row)).adjusted(-1, 0, 0, 0).contains(line.at + QPointF(0, -2)))
                        continue;
                    found = true;
                    const bool cut = line.text.endsWith(u'…') && name.startsWith(line.text.chopped(1));
                    QVERIFY2(line.text == name || cut, qPrintable(line.text));
                    if (line.text == name) whole << name;
                    QVERIFY2(line.at.x() + metrics.horizontalAdvance(line.text) <= track.left(),
                             qPrintable(u"%1 runs into its bar at %2"_s.arg(line.text).arg(track.left())));
                }
                QVERIFY2(found, qPrintable(name));
            }
        // Where the cell has the room, a long name is given it.
        if (width >= 1060)
            QVERIFY2(whole.contains(u"Religious Education (CRE)"_s), qPrintable(whole.join(u'|')));

        // Painted: the blank between each name's column and its track holds no ink of the name.
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            const QColor panelFill(dark ? 0x111827 : 0xffffff);
            const QImage image = paintedAt(panel, size);
            QVERIFY(keepPicture(
                image, u"analytics-long-names-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)));
            for (const auto &[list, names] : lists)
                for (qsizetype row = 0; row < names.size(); ++row) {
                    const QRect blank =
                        QRectF(QPointF(list.nameBox(int(row)).right() + 2, list.nameBox(int(row)).top()),
                               QPointF(list.trackBox(int(row)).left() - 1, list.nameBox(int(row)).bottom()))
                            .toRect();
                    for (int x = blank.left(); x < blank.right(); ++x)
                        for (int y = blank.top(); y < blank.bottom(); ++y)
                            QVERIFY2(image.pixelColor(x, y) == panelFill,
                                     qPrintable(u"%1 inked at %2,%3"_s.arg(names.at(row)).arg(x).arg(y)));
                }
        }
        applyLightTheme(qApp);
    }

    // The attendance chart with a figure for today but none for the week: both lines lie on the
    // base line and no day carries a value.
    void flatAttendance() {
        DashboardSummary summary = emptySchool();
        summary.attendance = Fetched<RegisterSummary>::rows({80, 0, {}});
        GpuAnalyticsWidget panel;
        panel.setSummary(summary);
        const QStringList texts = textsOf(panel, {1060, 500});
        QVERIFY(!texts.contains(u"No attendance marked this week yet"_s));
        QVERIFY(texts.contains(u"Mon"_s));
        QVERIFY(!texts.contains(u"0%"_s));
    }

    // The panel painted at the three bands' widths in both themes: the ground, the frames, a
    // bar and an empty chart's text where they belong.
    void paintedInBothThemes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("three columns") << QSize(1060, 500);
        QTest::newRow("two columns") << QSize(800, 720);
        QTest::newRow("one column") << QSize(500, 1380);
    }
    void paintedInBothThemes() {
        QFETCH(QSize, size);
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            const QColor ground(dark ? 0x0b0f19 : 0xf1f5f9);
            const QColor panelFill(dark ? 0x111827 : 0xffffff);
            const QString theme = dark ? u"dark"_s : u"light"_s;
            const QList<QRectF> cells = chartCells(size.width(), size.height());

            GpuAnalyticsWidget empty;
            const QImage blank = paintedAt(empty, size);
            QVERIFY(keepPicture(blank, u"analytics-empty-%1-%2"_s.arg(size.width()).arg(theme)));
            // Between the first two cells (or below the first, in one column) lies the ground.
            const QPointF gap = cells.at(1).left() > 0
                                    ? QPointF(cells.at(0).right() + 6, cells.at(0).center().y())
                                    : QPointF(cells.at(0).center().x(), cells.at(0).bottom() + 6);
            QCOMPARE(pixel(blank, gap), ground);
            QCOMPARE(pixel(blank, cells.at(4).topLeft() + QPointF(30, cells.at(4).height() - 8)), panelFill);
            // The empty texts are written in the middle of their charts.
            for (const int chart : {0, 2, 5}) {
                const QRectF cell = cells.at(chart);
                const QRect band = QRectF(cell.x() + 40, cell.center().y() + 8, cell.width() - 80, 24)
                                       .toRect()
                                       .intersected(blank.rect());
                bool inked = false;
                for (int x = band.left(); x <= band.right() && !inked; ++x)
                    for (int y = band.top(); y <= band.bottom() && !inked; ++y)
                        inked = blank.pixelColor(x, y) != panelFill;
                QVERIFY2(inked, qPrintable(u"no text in chart %1"_s.arg(chart)));
            }

            GpuAnalyticsWidget panel;
            panel.setSummary(exampleSummary());
            const QImage full = paintedAt(panel, size);
            QVERIFY(keepPicture(full, u"analytics-%1-%2"_s.arg(size.width()).arg(theme)));
            QCOMPARE(pixel(full, gap), ground);
            // The first revenue bar, Cash, is the tallest: green in its middle.
            const QRectF plot = axisPlotArea(cells.at(2), 48);
            const double slot = plot.width() / 4;
            const QColor cash = pixel(full, QPointF(plot.left() + 0.5 * slot, plot.bottom() - 20));
            QVERIFY2(cash.green() > cash.red() + 60 && cash.green() > cash.blue(), qPrintable(cash.name()));
        }
        applyLightTheme(qApp);
    }

    // Sizes a window can hand the panel: nothing below 100 px, no crash anywhere.
    void oddSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("painted");
        QTest::newRow("0x0") << QSize(0, 0) << false;
        QTest::newRow("99x99") << QSize(99, 99) << false;
        QTest::newRow("99 wide") << QSize(99, 800) << false;
        QTest::newRow("99 high") << QSize(800, 99) << false;
        QTest::newRow("100x100") << QSize(100, 100) << true;
        QTest::newRow("5,000 wide") << QSize(5000, 500) << true;
        QTest::newRow("donut cell 70 high") << QSize(1060, 152) << true;
    }
    void oddSizes() {
        QFETCH(QSize, size);
        QFETCH(bool, painted);
        GpuAnalyticsWidget panel;
        panel.setSummary(exampleSummary());
        if (size.isEmpty()) {
            QCOMPARE(textsOf(panel, {1, 1}).size(), 0);
            QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            panel.paintPanel(painter, QSizeF(0, 0));
            return;
        }
        const QImage image = paintedAt(panel, size);
        QCOMPARE(image.pixelColor(0, image.height() - 1) != QColor(0xff00ff), painted);
        if (size == QSize(1060, 152)) {
            // The grade spread's cell is 70 px high: its legend is written, no ring is.
            const QStringList texts = textsOf(panel, size);
            QVERIFY(texts.contains(u"EE: 10 (33%)"_s));
            QVERIFY(!texts.contains(u"Recs"_s));
        }
    }

    // Every text the panel writes keeps inside the card it belongs to, at every band's width,
    // for a role that sees the fee figures and one that does not: a sentence wider than its box
    // is wrapped at its spaces onto more lines and read whole across them. A teacher's fee cards
    // used to run "Fee figures are shown to the roles that keep the school's mon" off their edge.
    // A level named at length has its legend entry wrapped, and the entries below it make room.
    void textsKeepInsideTheirCards_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("level");
        for (const int width : {500, 560, 800, 1060, 1122})
            for (const QString &role : {u"Teacher"_s, u"Bursar"_s})
                QTest::addRow("%d %s", width, qPrintable(role)) << width << role << u"EE"_s;
        for (const int width : {560, 1060})
            QTest::addRow("%d long level", width)
                << width << u"Bursar"_s << u"Exceeding Expectations in every strand of the learning area"_s;
    }
    void textsKeepInsideTheirCards() {
        QFETCH(int, width);
        QFETCH(QString, role);
        QFETCH(QString, level);
        DashboardSummary summary = exampleSummary();
        summary.marks = marksRead({{u"AE"_s, 5}, {u"BE"_s, 5}, {level, 10}, {u"ME"_s, 10}},
                                  summary.marks.value().subjectMeans);
        GpuAnalyticsWidget panel;
        panel.setSummary(summary);
        panel.setViewerRole(role);
        const QSize size(width, panelBandForWidth(width).height);
        const QList<TextCatcher::Line> lines = linesOf(panel, size);
        const QList<QRectF> cells = chartCells(size.width(), size.height());
        QStringList texts;
        for (const TextCatcher::Line &line : lines) {
            if (line.text.trimmed().isEmpty()) continue;
            texts << line.text;
            const auto cell = std::find_if(cells.cbegin(), cells.cend(),
                                           [&](const QRectF &each) { return each.contains(line.at); });
            QVERIFY2(cell != cells.cend(), qPrintable(line.text));
            QVERIFY2(line.at.x() >= cell->left() && line.at.x() + line.width <= cell->right(),
                     qPrintable(u"%1 spans %2 to %3 of a card from %4 to %5"_s.arg(line.text)
                                    .arg(line.at.x())
                                    .arg(line.at.x() + line.width)
                                    .arg(cell->left())
                                    .arg(cell->right())));
        }
        // No two lines of the grade spread's legend are written over each other.
        QList<TextCatcher::Line> legend;
        for (const TextCatcher::Line &line : lines)
            if (cells.at(1).contains(line.at) && line.at.y() > cells.at(1).top() + 50) legend << line;
        for (qsizetype i = 0; i < legend.size(); ++i)
            for (qsizetype j = i + 1; j < legend.size(); ++j) {
                const TextCatcher::Line &a = legend.at(i), &b = legend.at(j);
                const bool across = a.at.x() < b.at.x() + b.width && b.at.x() < a.at.x() + a.width;
                QVERIFY2(!across || qAbs(a.at.y() - b.at.y()) >= 10,
                         qPrintable(a.text + u" is written over "_s + b.text));
            }
        const QString read = texts.join(u' ').simplified();
        QCOMPARE(read.count(u"Fee figures are shown to the roles that keep the school's money"_s),
                 role == u"Teacher"_s ? 2 : 0);
        QCOMPARE(read.count(level + u": 10 (33%)"_s), 1);
    }

    // A theme change shows on the next paint.
    void themeSwitchRepaints() {
        GpuAnalyticsWidget panel;
        panel.resize(1060, 500);
        applyDarkTheme(qApp);
        const QImage dark = panel.grab().toImage();
        QCOMPARE(dark.pixelColor(0, 0).name(), u"#0b0f19"_s);
        const QRectF cell = chartCells(1060, 500).at(4);
        QCOMPARE(dark.pixelColor((cell.topLeft() + QPointF(30, cell.height() - 8)).toPoint()).name(),
                 u"#111827"_s);
        applyLightTheme(qApp);
        QCOMPARE(panel.grab().toImage().pixelColor(0, 0).name(), u"#f1f5f9"_s);
    }

private:
    // The currency is the school's setting, kept in its database.
    ScratchDatabase m_database;
};

QTEST_MAIN(AnalyticsPanelTest)
#include "tst_analyticspanel.moc"
