// The printed class broadsheet of 300 learners by 15 subjects, every cell marked, written to an
// A4 landscape PDF at 1200 dpi, against bare QPdfWriter pages carrying the same texts drawn one
// by one in a plain grid: the heading and the column headings on every page, each learner's
// admission number, name, stream, marks, total, mean and grade, and the subject means. What
// laying out the table, its pages and their fitting costs over putting the same texts on paper.

#include "bench/BarePdf.h"
#include "bench/BenchSupport.h"
#include "ui/pages/assessments/BroadsheetPrint.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

// Builds the results in memory with no randomness or clock, so each run prints the same texts. The
// subject names double as the keys of each learner's scores and rubrics and of the class means, so
// they have to differ; the two-digit number sees to that. The subjects count must be above zero
// because the mean divides by it.
ClassResults classOf(int learners, int subjects) {
    ClassResults results;
    results.curriculum_id = QStringLiteral("kenyan_cbc");
    for (int s = 1; s <= subjects; ++s)
        results.subjects << QStringLiteral("Learning Area %1").arg(s, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= learners; ++i) {
        ClassResultRow row;
        row.student.admission_no = QStringLiteral("ADM-2026-%1").arg(i, 5, 10, QLatin1Char('0'));
        row.student.full_name = QStringLiteral("Learner %1 Wanjiku Achieng").arg(i);
        row.student.stream = i % 2 ? QStringLiteral("East") : QStringLiteral("West");
        // std::as_const keeps the range-for from detaching the shared Qt list.
        for (const QString &subject : std::as_const(results.subjects)) {
            // The remainder keeps scores within 0 to 100. Names such as "Learning Area 01" are all
            // 16 characters long, so a learner gets one score throughout: learner 1 has (7 + 208)
            // % 101 = 13 in each of 15 subjects, a total of 195 and a mean of 13.
            const double score = double((i * 7 + subject.size() * 13) % 101);
            row.scores.insert(subject, score);
            row.rubrics.insert(subject, score >= 75 ? QStringLiteral("EE") : QStringLiteral("ME"));
            row.total_score += score;
        }
        row.mean_score = row.total_score / subjects;
        row.grade_band = QStringLiteral("ME2");
        // The position is the row number, not a rank by score.
        row.position = i;
        results.rows << row;
    }
    // The means and grades are fixed texts to print, not worked out from the rows above.
    for (const QString &subject : std::as_const(results.subjects)) {
        results.subject_means.insert(subject, 61.5);
        results.subject_grades.insert(subject, QStringLiteral("ME1"));
    }
    results.class_mean = 61.5;
    results.class_grade = QStringLiteral("ME1");
    results.learner_count = learners;
    return results;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    applyLightTheme(&app);
    Report report(QStringLiteral("broadsheet_print"));
    QTemporaryDir dir;
    if (!dir.isValid()) {
        report.note(QStringLiteral("cannot create a folder for the PDF files"));
        return 1;
    }
    // Built once, outside both timed sides, so neither pays for it.
    const ClassResults results = classOf(300, 15);
    const BroadsheetHeading heading{QStringLiteral("Mwangaza Academy"), QStringLiteral("Grade 7 (JSS)"),
                                    QStringLiteral("All Streams"), QStringLiteral("Term 1"),
                                    QStringLiteral("2026")};
    // The bare pages are as many as the broadsheet's, each with its headings.
    int pages = paintBroadsheet(landscapeA4PdfAt(dir.filePath(QStringLiteral("broadsheet.pdf"))).get(),
                                results, heading);
    // Division rounded up, so the grid never needs more pages than the broadsheet: 300 rows over 8
    // pages give (300 + 7) / 8 = 38 a page, seven full pages and 34 rows on the last. The floor of
    // 1 avoids dividing by zero.
    const int rowsPerPage = int((results.rows.size() + std::max(pages, 1) - 1) / std::max(pages, 1));
    const Paired prints = interleave(
        5,
        [&] {
            auto writer = landscapeA4PdfAt(dir.filePath(QStringLiteral("bare.pdf")));
            // Declared after the writer, so it is destroyed first and ends painting while the
            // writer still exists. Both go within the lambda, which puts finishing the PDF inside
            // the timed work.
            QPainter painter(writer.get());
            const QRect area = painter.viewport();
            // Four columns stand before the subjects and three after them: 15 + 7 = 22.
            const int columns = int(results.subjects.size()) + 7;
            const int cellWidth = area.width() / columns;
            const int lineHeight = 220;
            const auto cell = [&](int column, int line, const QString &text) {
                painter.drawText(area.x() + column * cellWidth, area.y() + 200 + line * lineHeight, text);
            };
            const auto headings = [&] {
                cell(0, 0,
                     heading.school + QStringLiteral(" - ") + heading.grade + QStringLiteral(" ") +
                         heading.stream + QStringLiteral(" - ") + heading.term + QStringLiteral(" ") +
                         heading.year);
                QStringList titles = {QStringLiteral("Pos"), QStringLiteral("Adm No"), QStringLiteral("Name"),
                                      QStringLiteral("Stream")};
                titles << results.subjects << QStringLiteral("Total") << QStringLiteral("Mean")
                       << QStringLiteral("Grade");
                for (int column = 0; column < titles.size(); ++column)
                    cell(column, 1, titles.at(column));
            };
            for (qsizetype r = 0; r < results.rows.size(); ++r) {
                if (r % rowsPerPage == 0) {
                    // The writer already has its first page once painting begins; a new page at
                    // row 0 would leave a blank one in front.
                    if (r > 0) writer->newPage();
                    headings();
                }
                const ClassResultRow &row = results.rows.at(r);
                const int line = int(r % rowsPerPage) + 2;
                cell(0, line, QString::number(row.position));
                cell(1, line, row.student.admission_no);
                cell(2, line, row.student.full_name);
                cell(3, line, row.student.stream);
                int column = 4;
                for (const QString &subject : std::as_const(results.subjects))
                    cell(column++, line,
                         QString::number(row.scores.value(subject), 'f', 0) + QLatin1Char(' ') +
                             row.rubrics.value(subject));
                cell(column++, line, QString::number(row.total_score, 'f', 0));
                cell(column++, line, QString::number(row.mean_score, 'f', 1));
                cell(column, line, row.grade_band);
            }
            // Drawn after the loop, so the means appear on the last page only, one line below the
            // lowest learner row a full page can hold.
            int column = 4;
            for (const QString &subject : std::as_const(results.subjects))
                cell(column++, rowsPerPage + 2,
                     QString::number(results.subject_means.value(subject), 'f', 1) + QLatin1Char(' ') +
                         results.subject_grades.value(subject));
        },
        [&] {
            auto writer = landscapeA4PdfAt(dir.filePath(QStringLiteral("broadsheet.pdf")));
            // Each sample overwrites the count from the sizing pass, so the note and exit code
            // below use the last timed print.
            pages = paintBroadsheet(writer.get(), results, heading);
        });
    report.note(QStringLiteral("pages printed: %1").arg(pages));
    report.compare(QStringLiteral("broadsheet of 300 learners x 15 subjects printed to a 1200 dpi PDF"),
                   QStringLiteral("bare QPdfWriter pages with the same texts in a plain grid"), prints,
                   Goal::underMs(1500));
    return pages > 0 ? report.exitCode() : 1;
}
