// The question paper and its marking scheme written as PDF files (twelve questions), against a
// bare QPdfWriter page carrying the same texts, interleaved in one run; then the same with a
// 4000 by 4000 logo, which the page must scale to its box rather than embed whole.

#include "bench/BarePdf.h"
#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"
#include "documents/exams/ExamPaperDocument.h"
#include "documents/kit/SchoolProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

// Builds the same paper on every call, so both sides and all rounds work on equal content.
ExamPaper twelveQuestions() {
    ExamPaper paper;
    paper.paperCode = QStringLiteral("SCH-EXAM-2026/1");
    paper.title = QStringLiteral("End Term Examination");
    paper.gradeLevel = QStringLiteral("Grade 7");
    paper.subject = QStringLiteral("Integrated Science");
    paper.term = QStringLiteral("Term 1");
    paper.academicYear = QStringLiteral("2026");
    paper.duration = QStringLiteral("2 Hours");
    paper.examinerName = QStringLiteral("Mr. Otieno");
    paper.instructions =
        QStringLiteral("Answer all questions in the spaces provided. Show all working clearly.");
    for (int i = 1; i <= 12; ++i) {
        ExamQuestion question;
        question.questionNo = i;
        // The section's title is repeated on each question: 1 to 6 carry section A and 7 to 12
        // section B.
        question.section = i <= 6 ? QStringLiteral("SECTION A: STRUCTURED COMPETENCY QUESTIONS")
                                  : QStringLiteral("SECTION B: EXTENDED APPLICATION & PRACTICAL TASKS");
        question.strandTopic = QStringLiteral("Living Things and Their Environment");
        // The number at the end makes each question's text different from the others.
        question.questionText =
            QStringLiteral("Explain how the structure of the leaf suits its function in "
                           "photosynthesis, giving two examples from plants in your area (%1).")
                .arg(i);
        // Twelve questions of 5 marks make a paper of 60.
        question.marks = 5;
        question.answerLines = 3;
        question.markingScheme =
            QStringLiteral("Broad thin lamina for light; stomata for gas exchange; award "
                           "one mark per correct point up to five.");
        paper.questions << question;
    }
    return paper;
}

// The page's texts in one font at one size, with no fitting, frames, seal, crest, QR code or
// temporary file: what a PDF page with this content costs at least.
void writeBarePage(const QString &path, const ExamPaper &paper, bool markingSchemeMode) {
    // The file is declared before the writer and the writer before the painter, so they end in the
    // reverse order: drawing stops, the PDF is finished, and only then does the file close.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QPdfWriter writer(&file);
    setBareA4Page(writer, paper.subject);
    QPainter painter(&writer);
    // The page becomes 1000 by 1414 units at any resolution, and the font size set below is in
    // these units as well.
    painter.scale(writer.width() / 1000.0, writer.height() / 1414.0);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(10);
    painter.setFont(font);
    QStringList lines{QStringLiteral("YOUR SCHOOL"),
                      paper.title,
                      paper.paperCode,
                      paper.duration,
                      paper.instructions,
                      paper.examinerName};
    // Each question adds three lines, or four with its marking scheme. With the six heading lines
    // that makes 6 + 36 = 42 lines for the question paper and 6 + 48 = 54 for the scheme.
    for (const ExamQuestion &question : paper.questions) {
        lines << question.section << QStringLiteral("Q%1.").arg(question.questionNo) << question.questionText;
        if (markingSchemeMode) lines << question.markingScheme;
    }
    // Rows are 24 units apart. The scheme's last row, index 53, starts at 60 + 1272 = 1332 and
    // ends at 1354, inside the 1414 units of the page. Nothing here starts a second page, so
    // longer content would run off the bottom.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRectF(58, 60 + 24 * i, 880, 22), Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
}

} // namespace

int main(int argc, char *argv[]) {
    BenchGuiApplication app(argc, argv);
    const int rounds = intArgument(argc, argv, 1, 10);

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    // Opened before any paper is written; the logo's path is later stored in this database as a
    // setting.
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("bench.sqlite3")))) return 1;
    const ExamPaper paper = twelveQuestions();
    Report report(QStringLiteral("exam paper"));
    bool allWritten = true;

    // Times one kind of paper against its bare page and reports it under the given bound. All
    // calls share the report, the paper and allWritten, so a failure in one measurement is still
    // known at the end.
    const auto measure = [&](bool markingSchemeMode, const QString &name, double underMs) {
        // Every round writes over this one file, so the size noted afterwards is that of the last
        // paper written, in whole kilobytes rounded down.
        const QString path = dir.filePath(QStringLiteral("paper.pdf"));
        const Paired paired = interleave(
            rounds,
            [&] { writeBarePage(dir.filePath(QStringLiteral("bare.pdf")), paper, markingSchemeMode); },
            [&] { allWritten = exportExamPaperPdf(paper, markingSchemeMode, path) && allWritten; });
        report.compare(name, QStringLiteral("bare QPdfWriter page, same texts"), paired,
                       Goal::underMs(underMs));
        report.note(QStringLiteral("%1: %2 KB").arg(name).arg(QFileInfo(path).size() / 1024));
    };
    measure(false, QStringLiteral("Question paper PDF, 12 questions"), 300);
    measure(true, QStringLiteral("Marking scheme PDF, 12 questions"), 300);

    // At four bytes a pixel the image takes 64,000,000 bytes once decoded, which is the load the
    // last measurement adds.
    QImage logo(4000, 4000, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved, so that all drawing is
        // complete by then.
        QPainter paint(&logo);
        QLinearGradient gradient(0, 0, 4000, 4000);
        gradient.setColorAt(0, QColor(200, 30, 30));
        gradient.setColorAt(1, QColor(30, 60, 200));
        paint.fillRect(logo.rect(), gradient);
    }
    const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
    // The setting is written only once the file has been saved, so it never points to a missing
    // logo. If either step fails the run stops, as the next measurement would be of a paper
    // without the logo.
    if (!logo.save(logoPath) || !dbm->setSetting(QStringLiteral("school_logo_path"), logoPath)) return 1;
    // Decoded anew for every paper, as the first paper after the logo was chosen is.
    setSchoolProfileKept(false);
    // Measured last because the logo setting stays in place from here on. The bare page draws no
    // logo, so the whole cost of the logo falls on the measured side, and the bound is 1000 ms
    // instead of 300.
    measure(false, QStringLiteral("Question paper PDF, 4000 x 4000 logo"), 1000);

    // Checked after all three measurements: one paper that failed in any round makes the run fail,
    // even when the times are within their bounds.
    if (!allWritten) {
        report.note(QStringLiteral("A paper could not be written."));
        return 1;
    }
    return report.exitCode();
}
