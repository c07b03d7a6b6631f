/*
 * Exports one sample of each kind of document for a single learner, with the data read up front
 * and the rendering left until a file is written. The order is fixed: seedSchool fills an empty
 * school, readSample loads the learner, marks, class and payment into the members, and files turns
 * those into a list of names with deferred writers. runDemoReportExport then calls the writers one
 * after another. The LaTeX source and the exam paper are each built on first use and shared by the
 * two files that need them.
 */
#include "app/DemoReportExport.h"

#include "core/academics/AssessmentStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Files.h"
#include "documents/certificates/MeritCertificate.h"
#include "documents/exams/ExamAnalysisReport.h"
#include "documents/exams/ExamPaperDocument.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"
#include "documents/receipts/FeeReceipt.h"
#include "documents/receipts/ThermalReceipt.h"
#include "documents/reportcards/ReportCard.h"
#include "documents/reportcards/StudentIdCards.h"
#include "services/exams/ExamAnalyzerEngine.h"

#include <QDir>
#include <QTextStream>

#include <utility>

namespace quellora {

namespace {

// Shared by the marks query, the class lookup, the report cards and the refusal text, so they all
// speak of one term. The exam paper's title below spells its term out separately and does not
// follow a change here.
const QString kTerm = QStringLiteral("Term 3");

} // namespace

DemoReportExport::DemoReportExport(QString folder) : m_folder(std::move(folder)) {}

void DemoReportExport::seedSchool() {
    DatabaseManager *database = DatabaseManager::instance();
    if (database->seedDemoSchool()) database->seedDemoOperations();
    LocalizationManager::instance()->loadLocaleSettings();
    CurriculumRegistry::instance()->loadCurriculumSettings();
}

bool DemoReportExport::readSample() {
    QDir().mkpath(m_folder);
    DatabaseManager *database = DatabaseManager::instance();
    // The whole list is kept, not just the sample: the batch sheet of ID cards prints every
    // learner in it.
    const Fetched<QList<StudentRecord>> learners = database->fetchStudents(QString(), QString(), QString());
    if (!learners.ok()) return false;
    m_learners = learners.value();
    // sample() takes the first entry of the list, so an empty one has to end here, before the next
    // line.
    if (m_learners.isEmpty()) return false;
    const StudentRecord &learner = sample();
    // A card that names one term of one year shows that term's marks only; the demonstration
    // school's year is its "academic_year" setting, so its card is the same either way.
    const Fetched<QString> year = database->readAcademicYearSetting();
    if (!year.ok()) return false;
    m_academicYear = year.value();
    const Fetched<QList<AssessmentRecord>> marks =
        database->fetchAssessments(QString(), kTerm, learner.id, m_academicYear);
    // Only a failed read stops the export. An empty list passes, and files() then leaves the
    // report cards out.
    if (!marks.ok()) return false;
    m_marks = marks.value();
    // Must come before the marks are used: a sitting recorded twice would otherwise reach the card
    // twice.
    keepNewestOfEachSitting(m_marks);
    // The class the card names, read as every card reads it.
    const Fetched<PeriodClass> held = database->reportCards().periodClassOf(learner, kTerm, m_academicYear);
    if (!held.ok()) return false;
    m_periodClass = held.value();
    // The learner's own payment: a search by admission number would also find another learner
    // whose number contains this one.
    const Fetched<std::optional<FeeTransactionRecord>> paid = database->fetchLatestFeePayment(learner.id);
    // A learner who never paid is no failure: the read succeeds with an empty optional, and only
    // the receipts are dropped.
    if (!paid.ok()) return false;
    m_payment = paid.value();
    // Both were built from the previous sample or an earlier run, so a repeated read must clear
    // them or the next files would mix old and new data.
    m_latex.reset();
    m_paper.reset();
    return true;
}

const ExamPaper *DemoReportExport::paper() {
    // Generated once and written twice: the marking scheme answers the very questions printed.
    if (!m_paper) {
        Fetched<ExamPaper> generated = ExamAnalyzerEngine::instance()->generateExamPaper(
            QStringLiteral("Grade 8 (JSS)"), QStringLiteral("Integrated Science"),
            QStringLiteral("END OF TERM 3 SUMMATIVE ASSESSMENT"),
            QStringLiteral("Force, Energy and Electric Circuits"), 8,
            QStringLiteral("Balanced KNEC CBC Standard"));
        // A failure is not remembered, so the marking scheme's writer tries again after the
        // question paper's has failed.
        if (!generated.ok()) return nullptr;
        m_paper = std::move(generated).value();
    }
    // Points into m_paper, so it holds only until readSample next resets it.
    return &*m_paper;
}

// The list's length depends on the sample: with marks and a payment it has 12 files, with a
// payment but no marks 9, with neither 6. Nothing is rendered here.
QList<DemoExportFile> DemoReportExport::files() {
    // A copy, since the writers run after this method has returned and each keeps its own learner.
    // Marks, class and year are read through this object when a writer runs, so readSample should
    // not be called between files() and the writing.
    const StudentRecord learner = sample();
    const auto latex = [this, learner] {
        // Unlike the paper, a failed build is kept too: the .tex and .pdf writers then both see
        // the same failure and skip their files.
        if (!m_latex)
            m_latex = buildReportCardLatex({learner, m_marks, m_periodClass}, kTerm, m_academicYear,
                                           QString(), QString(), QString());
        return *m_latex;
    };

    QList<DemoExportFile> files;
    const bool cards = !m_marks.isEmpty();
    if (cards)
        files << DemoExportFile{
            QStringLiteral("/CBC_ReportCard_Vector_1200DPI.pdf"), [this, learner](const QString &path) {
                writeReportCardPdf({learner, m_marks, m_periodClass}, kTerm, m_academicYear, path);
            }};
    files << DemoExportFile{QStringLiteral("/Student_ID_Card_CR80_Proof.pdf"),
                            [learner](const QString &path) { writeIdCardsPdf({learner}, true, path); }}
          << DemoExportFile{QStringLiteral("/Student_ID_Cards_Batch_Sheet.pdf"),
                            [this](const QString &path) { writeIdCardsPdf(m_learners, false, path); }};
    if (m_payment) {
        const FeeTransactionRecord payment = *m_payment;
        files << DemoExportFile{QStringLiteral("/Official_Fee_Receipt.pdf"),
                                [payment, learner](const QString &path) {
                                    writeFeeReceiptPdf(payment, learner, path);
                                }}
              << DemoExportFile{QStringLiteral("/Bursar_80mm_Thermal_Receipt.pdf"),
                                [payment, learner](const QString &path) {
                                    write80mmReceiptPdf(payment, learner, path);
                                }}
              << DemoExportFile{
                     QStringLiteral("/Bursar_Receipt_ESCPOS.bin"), [payment, learner](const QString &path) {
                         // Built in full before the file is touched, so a failed build leaves no
                         // partial file.
                         const Fetched<QByteArray> stream = buildEscPosReceipt(payment, learner, true);
                         if (stream.ok()) writeFileAtomically(path, stream.value());
                     }};
    }
    files << DemoExportFile{
        QStringLiteral("/Merit_Certificate_Landscape.pdf"), [learner](const QString &path) {
            writeCertificatePdf(learner,
                                QStringLiteral("Certificate of Academic & CBC Competency Excellence"),
                                QStringLiteral("In recognition of outstanding academic mastery, exemplary "
                                               "leadership, Digital Literacy, and Critical Thinking."),
                                path);
        }};
    if (cards)
        files << DemoExportFile{QStringLiteral("/CBC_ReportCard_LaTeX_Typeset.tex"),
                                [latex](const QString &path) {
                                    const Fetched<QString> source = latex();
                                    if (source.ok()) writeFileAtomically(path, source.value().toUtf8());
                                }}
              << DemoExportFile{QStringLiteral("/CBC_ReportCard_LaTeX_Typeset.pdf"),
                                [latex](const QString &path) {
                                    const Fetched<QString> source = latex();
                                    if (source.ok()) compileLatexToPdf(source.value(), path, nullptr);
                                }};
    files << DemoExportFile{QStringLiteral("/Exam_Analysis_Report.pdf"),
                            [](const QString &path) {
                                // The analysis runs inside the writer, so its time counts towards
                                // this file and not towards building the list.
                                const Fetched<ExamAnalysisResult> analysis =
                                    ExamAnalyzerEngine::instance()->analyzeExamResults(QString(), QString(),
                                                                                       75.0);
                                if (analysis.ok()) exportExamAnalysisPdf(analysis.value(), path);
                            }}
          << DemoExportFile{QStringLiteral("/Exam_Question_Paper.pdf"),
                            [this](const QString &path) {
                                if (const ExamPaper *exam = paper()) exportExamPaperPdf(*exam, false, path);
                            }}
          << DemoExportFile{QStringLiteral("/Exam_Marking_Scheme.pdf"), [this](const QString &path) {
                                if (const ExamPaper *exam = paper()) exportExamPaperPdf(*exam, true, path);
                            }};
    return files;
}

QString DemoReportExport::reportCardRefusal() const {
    // The learner check comes first because sample() needs a non-empty list. The marks check
    // mirrors the one in files(), so a reason is given exactly when the cards were left out.
    if (m_learners.isEmpty() || !m_marks.isEmpty()) return QString();
    return reportCardNoMarksRefusal(sample(), kTerm, m_academicYear);
}

int runDemoReportExport(const QString &folder, std::FILE *out, std::FILE *err) {
    // Has to outlive the loop below, as several writers call back into it.
    DemoReportExport exporter(folder);
    exporter.seedSchool();
    // Also ends with 1 when a read failed, not only for a school without learners; no document has
    // been written by then.
    if (!exporter.readSample()) return 1;
    // The folder exactly as typed: a trailing "/" gives a double slash, which the system reads
    // as one.
    for (const DemoExportFile &file : exporter.files())
        file.write(folder + file.name);
    if (const QString refusal = exporter.reportCardRefusal(); !refusal.isEmpty())
        QTextStream(err) << refusal << Qt::endl;
    QTextStream stream(out);
    stream << "Exported all high-resolution Vector, 80mm POS, ESC/POS, and LaTeX PDFs to: " << folder
           << Qt::endl;
    return 0;
}

} // namespace quellora
