// The dashboard's chart panel painted at 1060 x 500 (three columns, the room a 1366 px laptop
// screen leaves it) into an image, with the summary of a five-year school and with a hostile one
// (500 grade levels, 1,000 payment methods, 200 subjects named in 10,000 characters). Each paint
// is timed against a replay of the panel's own drawing, recorded once into a QPicture, on the
// same image, sample by sample: what the drawing itself costs, without the panel working out
// what to draw. Goals: within 1.15 times the replay, and under 8 ms on the five-year school, of
// the thread's processor time: a paint is a few milliseconds, whose wall time a loaded machine
// decides by when it preempts the bench. A paint that waits (a sleep, a lock) is held to the
// same share: the least the paint spends off the processor in any sample may exceed the
// replay's by at most 15 % of the replay's time, a fraction of a millisecond, not a fixed allowance.
// Beside that, each against the empty panel's paint, shown without a goal: each chart draws at
// most six categories however many the summary holds.

#include "bench/BenchSupport.h"
#include "ui/pages/dashboards/GpuAnalyticsWidget.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>

using namespace quellora;
using namespace quellora::bench;

namespace {

const QSize kPanel(1060, 500);

Money units(qint64 whole) {
    return Money::fromCents(whole * 100);
}

// The figures the summary reads off the five-year school of the summary's own bench: nine grade
// levels, the school's payment channels, six months of payments, the CBC levels and its subjects.
// The chart figures of a summary, laid out plainly to be filled in and then handed over as read.
struct ChartFigures {
    RegisterSummary attendance;
    PunchSummary punches;
    FeeSummary fees;
    MarkSummary marks;
    LearnerSummary learners;

    DashboardSummary summary() const {
        DashboardSummary read;
        read.attendance = Fetched<RegisterSummary>::rows(attendance);
        read.punches = Fetched<PunchSummary>::rows(punches);
        read.fees = Fetched<FeeSummary>::rows(fees);
        read.marks = Fetched<MarkSummary>::rows(marks);
        read.learners = Fetched<LearnerSummary>::rows(learners);
        return read;
    }
};

ChartFigures fiveYearFigures() {
    ChartFigures figures;
    figures.attendance.weekPct = {93.4, 91.2, 88.9, 90.5, 86.1};
    figures.punches.staffPresencePct = {97.5, 95.0, 100.0, 92.5, 90.0};
    figures.attendance.todayPct = 88.9;
    figures.punches.staffClockedInToday = 76;
    FeeSummary &fees = figures.fees;
    fees.collectionsByPaymentMethod = {{QStringLiteral("M-Pesa"), units(41250000)},
                                       {QStringLiteral("Bank Transfer"), units(30400000)},
                                       {QStringLiteral("Cash"), units(9800000)},
                                       {QStringLiteral("Cheque"), units(2100000)}};
    for (int month = 1; month <= 6; ++month)
        fees.monthlyCollections.append(
            {QStringLiteral("2026-%1").arg(month, 2, 10, QLatin1Char('0')), units(2400000 + 310000 * month)});
    fees.billed = units(120000000);
    fees.collected = units(83550000);
    fees.pending = units(36450000);
    figures.marks.rubricSpread = {{QStringLiteral("AE"), 61000},
                                  {QStringLiteral("BE"), 23000},
                                  {QStringLiteral("EE"), 118000},
                                  {QStringLiteral("ME"), 158000}};
    for (int grade = 1; grade <= 9; ++grade)
        figures.learners.enrolmentByGrade.append({QStringLiteral("Grade %1").arg(grade), 200 + 7 * grade});
    QList<SubjectMeanRow> &means = figures.marks.subjectMeans;
    for (const QString &subject : schoolSubjects())
        means.append({subject, 55.0 + 3.5 * double(means.size()), {}, 40000});
    return figures;
}

DashboardSummary fiveYearSummary() {
    return fiveYearFigures().summary();
}

DashboardSummary hostileSummary() {
    ChartFigures figures = fiveYearFigures();
    figures.learners.enrolmentByGrade.clear();
    for (int grade = 0; grade < 500; ++grade)
        figures.learners.enrolmentByGrade.append(
            {QStringLiteral("Level %1").arg(grade, 3, 10, QLatin1Char('0')), grade + 1});
    figures.fees.collectionsByPaymentMethod.clear();
    for (int method = 0; method < 1000; ++method)
        figures.fees.collectionsByPaymentMethod.append(
            {QStringLiteral("Channel %1").arg(method), units(1000000 - 997 * method)});
    figures.marks.subjectMeans.clear();
    for (int subject = 0; subject < 200; ++subject)
        figures.marks.subjectMeans.append(
            {QString(10000, QChar(u'A' + subject % 26)), 100.0 - subject * 0.4, {}, 1});
    for (int level = 0; level < 300; ++level)
        figures.marks.rubricSpread.insert(QStringLiteral("L%1").arg(level), 1 + level);
    return figures.summary();
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int rounds = intArgument(argc, argv, 1, 60);
    Report report(QStringLiteral("chart_panel"));
    applyLightTheme(&app);

    QImage image(kPanel, QImage::Format_ARGB32_Premultiplied);
    const auto paintOf = [&image](const GpuAnalyticsWidget &panel) {
        return [&image, &panel] {
            QPainter painter(&image);
            panel.paintPanel(painter, QSizeF(kPanel));
        };
    };
    GpuAnalyticsWidget empty;
    GpuAnalyticsWidget school;
    school.setSummary(fiveYearSummary());
    GpuAnalyticsWidget hostile;
    hostile.setSummary(hostileSummary());

    // The panel's drawing, recorded once; replayed, it draws the same on the same image.
    const auto recorded = [](const GpuAnalyticsWidget &panel) {
        QPicture picture;
        QPainter painter(&picture);
        panel.paintPanel(painter, QSizeF(kPanel));
        painter.end();
        return picture;
    };
    const QPicture schoolDrawing = recorded(school);
    const QPicture hostileDrawing = recorded(hostile);
    const auto replayOf = [&image](const QPicture &picture) {
        return [&image, &picture] {
            QPainter painter(&image);
            painter.drawPicture(0, 0, picture);
        };
    };

    const QString replay = QStringLiteral("a replay of its recorded drawing");
    report.compare(QStringLiteral("chart panel paint, five-year school"), replay,
                   interleave(rounds, replayOf(schoolDrawing), paintOf(school)),
                   Goal::underMs(8).andRatioAtMost(1.15).onThreadCpu());
    report.compare(QStringLiteral("chart panel paint, hostile summary"), replay,
                   interleave(rounds, replayOf(hostileDrawing), paintOf(hostile)),
                   Goal::ratioAtMost(1.15).onThreadCpu());
    report.compare(QStringLiteral("chart panel paint, five-year school"),
                   QStringLiteral("the empty panel's paint"),
                   interleave(rounds, paintOf(empty), paintOf(school)), Goal::none());
    report.compare(QStringLiteral("chart panel paint, hostile summary"),
                   QStringLiteral("the empty panel's paint"),
                   interleave(rounds, paintOf(empty), paintOf(hostile)), Goal::none());
    return report.exitCode();
}
