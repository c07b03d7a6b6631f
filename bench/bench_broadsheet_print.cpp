// The printed class broadsheet of 300 learners by 15 subjects, every cell marked, written to an
// A4 landscape PDF at 1200 dpi, against a bare QPdfWriter page holding as many numbers drawn one
// by one: what laying out the table, its pages and their numbers costs over putting the same
// figures on paper.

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
        for (const QString &subject : std::as_const(results.subjects)) {
            const double score = double((i * 7 + subject.size() * 13) % 101);
            row.scores.insert(subject, score);
            row.rubrics.insert(subject, score >= 75 ? QStringLiteral("EE") : QStringLiteral("ME"));
            row.total_score += score;
        }
        row.mean_score = row.total_score / subjects;
        row.grade_band = QStringLiteral("ME2");
        row.position = i;
        results.rows << row;
    }
    for (const QString &subject : std::as_const(results.subjects)) {
        results.subject_means.insert(subject, 61.5);
        results.subject_grades.insert(subject, QStringLiteral("ME1"));
    }
    results.class_mean = 61.5;
    results.class_grade = QStringLiteral("ME1");
    results.learner_count = learners;
    return results;
}

std::unique_ptr<QPdfWriter> pdfAt(const QString &path) {
    auto writer = std::make_unique<QPdfWriter>(path);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageOrientation(QPageLayout::Landscape);
    writer->setResolution(1200);
    return writer;
}

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    nameBenchApplication();
    applyLightTheme(&app);
    Report report(QStringLiteral("broadsheet_print"));
    QTemporaryDir dir;
    if (!dir.isValid()) {
        report.note(QStringLiteral("cannot create a folder for the PDF files"));
        return 1;
    }
    const ClassResults results = classOf(300, 15);
    const BroadsheetHeading heading{QStringLiteral("Mwangaza Academy"), QStringLiteral("Grade 7 (JSS)"),
                                    QStringLiteral("All Streams"), QStringLiteral("Term 1"),
                                    QStringLiteral("2026")};
    const int cells = int(results.rows.size() * (results.subjects.size() + 7));
    int pages = 0;
    const Paired prints = interleave(
        5,
        [&] {
            auto writer = pdfAt(dir.filePath(QStringLiteral("bare.pdf")));
            QPainter painter(writer.get());
            const QRect area = painter.viewport();
            // As many figures as the broadsheet has cells, forty lines to a page.
            for (int i = 0; i < cells; ++i) {
                if (i > 0 && i % 880 == 0) writer->newPage();
                const int line = i % 880 / 22;
                painter.drawText(area.x() + (i % 22) * area.width() / 22, area.y() + 200 + line * 220,
                                 QString::number(i % 101));
            }
        },
        [&] {
            auto writer = pdfAt(dir.filePath(QStringLiteral("broadsheet.pdf")));
            pages = paintBroadsheet(writer.get(), results, heading);
        });
    report.note(QStringLiteral("pages printed: %1").arg(pages));
    report.compare(QStringLiteral("broadsheet of 300 learners x 15 subjects printed to a 1200 dpi PDF"),
                   QStringLiteral("bare QPdfWriter pages with as many numbers"), prints,
                   Goal::underMs(1500));
    return pages > 0 ? report.exitCode() : 1;
}
