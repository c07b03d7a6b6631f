// The exam analysis report: what the page carries, its cases (value added either side of the
// target, the grade's colour, long lists cut, a tiny bar, the empty analysis), record text
// printed as typed, the PDF writer's refusals and the print preview.

#include "ExamAnalysisSamples.h"
#include "core/database/DatabaseManager.h"
#include "documents/exams/ExamAnalysisReport.h"
#include "support/DocumentTestCase.h"
#include "support/LimitedWrite.h"
#include "support/ObstructedWrites.h"
#include "support/PreviewCapture.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "ui/pages/PageTest.h"
#include "ui/previews/ExamAnalysisPreview.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The %1 stays unfilled here: the text goes as it stands to obstructedWriteFindings, as the
// message expected of a refused write.
const QString kOpenError = u"Unable to open PDF file for writing: %1"_s;

// Wraps the export in the path-and-error form that both obstructedWriteFindings and the
// limited-write child in main take as their writer. The sample analysis is built anew on each
// call.
bool writeSample(const QString &path, QString *error) {
    return exportExamAnalysisPdf(sampleAnalysis(), path, error);
}

// The accent bar of headline tile i (0 to 4), in page units.
QPointF tileAccent(int i) {
    // Tiles repeat every 180.4 units from a left edge at 54, and the extra 3 moves the point off
    // the edge into the bar. Tile 3, for example, gives 54 + 541.2 + 3 = 598.2 across and 196
    // down.
    return {54 + 180.4 * i + 3, 196};
}

} // namespace

// The PDF tests share one path: sampleAnalysis builds the input, the export writes it into a
// temporary folder, and PdfProbe reads the file back as text, barcode and colours. The finding
// helpers return a string that is empty when nothing is wrong, so comparing with QString() puts
// the finding itself into the failure output. Each test works on its own analysis and folder, so
// the PDF tests do not depend on one another's files.
class ExamAnalysisReportTest : public DocumentTestCase {
    Q_OBJECT

public:
    // A fixed moment, 09:00 on 20 October 2026, is handed to the base class instead of the time of
    // the run.
    ExamAnalysisReportTest() : DocumentTestCase(QDateTime(QDate(2026, 10, 20), QTime(9, 0))) {}

private slots:
    // The text tool sets the band counts without their blanks ("1/2/1/0").
    void fixtureReport() {
        DatabaseManager *db = DatabaseManager::instance();
        // The profile has to be stored before the export, because the heading and the endorsement
        // are expected to show it. The name is stored in mixed case and looked for in capitals,
        // which covers the conversion too.
        QVERIFY(db->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QVERIFY(db->setSetting(u"school_motto"_s, u"Strive and Serve"_s));
        QVERIFY(db->setSetting(u"school_address"_s, u"P.O. Box 12, Nakuru"_s));
        QVERIFY(db->setSetting(u"school_phone"_s, u"0712 000 111"_s));
        QVERIFY(db->setSetting(u"nemis_code"_s, u"NEMIS-4412"_s));
        QVERIFY(db->setSetting(u"principal_name"_s, u"Dr. Achieng Were"_s));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Exam_Analysis_Report.pdf"_s);
        // A marker rather than an empty string: the comparison after the export then shows that
        // success leaves the caller's text alone, which an empty start could not tell from a
        // cleared one.
        QString error = u"untouched"_s;
        QVERIFY(exportExamAnalysisPdf(sampleAnalysis(), path, &error));
        QCOMPARE(error, u"untouched"_s);
        const PdfProbe pdf(path);
        QCOMPARE(pdf.layoutMismatch(1, true, u"Exam Analysis Report - Grade 8 (JSS)"_s), QString());
        // simplified() turns line breaks and runs of blanks into single spaces, so an expected
        // text is found even where the page wraps it.
        const QString text = foldBlanks(pdf.text().simplified());
        QCOMPARE(
            PdfProbe::missingTexts(
                text, {u"GREENFIELD ACADEMY"_s,
                       u"Motto: \"Strive and Serve\""_s,
                       u"P.O. Box 12, Nakuru | Tel: 0712 000 111 | NEMIS: NEMIS-4412"_s,
                       u"EXAM ANALYTICS CONTROL"_s,
                       u"Cohort: Grade 8 (JSS)"_s,
                       u"Session: Term 3 (2026)"_s,
                       u"Learners: 4 | Entries: 12"_s,
                       u"61.4% (ME1)"_s,
                       u"Mean Points: 5.13 / 8.0"_s,
                       u"SD: 11.8%"_s,
                       u"Median: 62% | Range: 40-88%"_s,
                       u"58.3%"_s,
                       u"Exceeding (EE1/EE2): 12.5%"_s,
                       u"-13.6%"_s,
                       u"School Target Mean: 75.0%"_s,
                       u"F: 63.1% | M: 59.8%"_s,
                       u"Area 1"_s,
                       u"79.0%"_s,
                       u"1/2/1/0"_s,
                       u"p=0.79 D=0.31"_s,
                       u"Recommendation 3"_s,
                       u"Learner 4"_s,
                       u"ADM-0004"_s,
                       u"Kiswahili (49%)"_s,
                       u"Plan 4"_s,
                       u"ACADEMIC BOARD & QUALITY ASSURANCE ENDORSEMENT:"_s,
                       u"Dr. Achieng Were"_s,
                       u"Principal & Chair of Academic Board"_s,
                       u"OFFICIAL ACADEMIC QUALITY ASSURANCE REPORT • GREENFIELD ACADEMY • TERM 3 (2026)"_s}),
            QString());
        // The search for "-13.6%" would also succeed inside "+-13.6%", so a plus sign put before a
        // negative value has to be ruled out separately.
        QVERIFY(!text.contains(u"+-"_s));
        const QImage page = pdf.render(1, 150);
        // The whole list is compared, so a second code on the page fails as well as a wrong
        // payload. The payload carries the term without its year and the mean without its percent
        // sign.
        QCOMPARE(PdfProbe::codes(page),
                 QStringList{u"QR-Code:QUELLORA|EXAM_ANALYSIS|Grade 8 (JSS)|Term 3|61.4"_s});
        // Tile 3 is amber here because the sample's value added is negative, at -13.6. The
        // pageCases rows cover the other side of zero.
        QCOMPARE(PdfProbe::colourMismatches(page, {{tileAccent(0), "#2563eb"},
                                                   {tileAccent(1), "#0284c7"},
                                                   {tileAccent(3), "#d97706"},
                                                   {{60, 284}, "#1e3a8a"},
                                                   {{800, 140}, "#ffffff"}}),
                 QString());
        QVERIFY(keepPicture(page, u"exam-analysis-report"_s));
    }

    // areas and learners: the analysis's list lengths; rows the rows printed of each.
    void pageCases_data() {
        QTest::addColumn<double>("valueAdded");
        QTest::addColumn<QString>("gradeColour");
        QTest::addColumn<double>("areaMean");
        QTest::addColumn<int>("areas");
        QTest::addColumn<int>("learners");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QString>("valueTile");
        QTest::addColumn<QString>("meanTile");
        // The value is rounded to one decimal, -3.24 to "-3.2%". The absent text is needed because
        // "-3.2%" would also be found inside "+-3.2%".
        QTest::newRow("value added -3.24")
            << -3.24 << u"#2563eb"_s << 70.0 << 3 << 4 << QStringList{u"-3.2%"_s} << QStringList{u"+-3.2%"_s}
            << u"#d97706"_s << u"#2563eb"_s;
        // Zero falls on the positive side: it gets a plus sign and the green tile.
        QTest::newRow("value added 0") << 0.0 << u"#2563eb"_s << 70.0 << 3 << 4 << QStringList{u"+0.0%"_s}
                                       << QStringList() << u"#059669"_s << u"#2563eb"_s;
        // An analysis without a grade colour makes the mean tile fall back to #059669 instead of
        // leaving it uncoloured.
        QTest::newRow("no grade colour") << 1.0 << QString() << 70.0 << 3 << 4 << QStringList{u"+1.0%"_s}
                                         << QStringList() << u"#059669"_s << u"#059669"_s;
        // The cut is at 9 areas and 10 learners. Each list is checked on both sides of its limit:
        // the last row kept must be there and the next one must not.
        QTest::newRow("12 areas, 15 learners")
            << 1.0 << u"#2563eb"_s << 70.0 << 12 << 15
            << QStringList{u"Area 9"_s, u"Recommendation 9"_s, u"Learner 10"_s, u"Plan 10"_s}
            << QStringList{u"Area 10"_s, u"Recommendation 10"_s, u"Learner 11"_s, u"ADM-0011"_s}
            << u"#059669"_s << u"#2563eb"_s;
        // A mean of 2 would give a bar of 2% of 96, or 1.92 units, which is below the minimum of
        // 4.8. That minimum equals a mean of 5, hence the areaMean < 5 condition in pageCases.
        QTest::newRow("mean of 2") << 1.0 << u"#2563eb"_s << 2.0 << 1 << 1 << QStringList{u"2.0%"_s}
                                   << QStringList() << u"#059669"_s << u"#2563eb"_s;
        // The section headings and the endorsement must remain when both lists are empty, while no
        // numbered row may appear.
        QTest::newRow("empty result")
            << 0.0 << u"#2563eb"_s << 0.0 << 0 << 0
            << QStringList{u"Learners: 0 | Entries: 0"_s, u"HOD PEDAGOGICAL ACTION"_s,
                           u"PERSONALIZED PEDAGOGICAL ACTION PLAN"_s, u"ACADEMIC BOARD"_s}
            << QStringList{u"#1"_s} << u"#059669"_s << u"#2563eb"_s;
    }
    void pageCases() {
        QFETCH(double, valueAdded);
        QFETCH(QString, gradeColour);
        QFETCH(double, areaMean);
        QFETCH(int, areas);
        QFETCH(int, learners);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, absent);
        QFETCH(QString, valueTile);
        QFETCH(QString, meanTile);
        ExamAnalysisResult analysis = sampleAnalysis(areas, learners);
        analysis.valueAdded = valueAdded;
        analysis.gradeColor = gradeColour;
        // The empty row has no first area, and indexing an empty list is out of range.
        if (areas > 0) analysis.learningAreas[0].meanScore = areaMean;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"report.pdf"_s);
        QVERIFY(exportExamAnalysisPdf(analysis, path));
        const PdfProbe pdf(path);
        // The longest row, with 12 areas and 15 learners, must fit on one page too.
        QCOMPARE(pdf.info().pages, 1);
        const QString text = foldBlanks(pdf.text().simplified());
        QCOMPARE(PdfProbe::missingTexts(text, texts), QString());
        for (const QString &left : absent)
            QVERIFY2(!text.contains(left), qPrintable(left));
        const QImage page = pdf.render(1, 150);
        // constData() points into these arrays, so they are named to stay alive until the colours
        // are compared. Taken from a temporary, the pointer would dangle after the statement that
        // builds the samples.
        const QByteArray valueInk = valueTile.toLatin1();
        const QByteArray meanInk = meanTile.toLatin1();
        QList<PdfProbe::ColourSample> samples{{tileAccent(3), valueInk.constData()},
                                              {tileAccent(0), meanInk.constData()}};
        // The shortest bar keeps 4.8 of its 96 units; the track shows beyond it.
        if (areas > 0 && areaMean < 5)
            samples << PdfProbe::ColourSample{{370, 317.5}, "#0d9488"}
                    << PdfProbe::ColourSample{{390, 317.5}, "#e2e8f0"};
        // Without rows the endorsement still starts at 1185.
        if (areas == 0)
            samples << PdfProbe::ColourSample{{60, 1190}, "#f8fafc"}
                    << PdfProbe::ColourSample{{60, 330}, "#ffffff"};
        QCOMPARE(PdfProbe::colourMismatches(page, samples), QString());
    }

    // Record text is printed as it was typed: never a placeholder, never markup.
    void recordTextPrintsAsTyped() {
        // Two hazards are mixed in the record text. A "%1" or "%2" would be replaced if the text
        // went through a later arg() call, and the tags would vanish from the page if it were read
        // as rich text.
        ExamAnalysisResult analysis = sampleAnalysis(1, 1);
        analysis.cohortLabel = u"Grade %1 <b>8</b>"_s;
        analysis.learners[0].learnerName = u"<i>Otieno</i> %2"_s;
        analysis.learningAreas[0].learningArea = u"Maths & %1"_s;
        analysis.learners[0].weakestArea = u"%1 Science"_s;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"report.pdf"_s);
        QVERIFY(exportExamAnalysisPdf(analysis, path));
        const PdfProbe pdf(path);
        // The document title is a separate route from the page text, so the label is checked there
        // as well, with its tags and "%1" intact.
        QCOMPARE(pdf.info().title, u"Exam Analysis Report - Grade %1 <b>8</b>"_s);
        const QString text = foldBlanks(pdf.text().simplified());
        QCOMPARE(PdfProbe::missingTexts(text, {u"Cohort: Grade %1 <b>8</b>"_s, u"<i>Otieno</i> %2"_s,
                                               u"Maths & %1"_s, u"%1 Science (49%)"_s}),
                 QString());
        QCOMPARE(pdf.codes(1, 150),
                 QStringList{u"QR-Code:QUELLORA|EXAM_ANALYSIS|Grade %1 <b>8</b>|Term 3|61.4"_s});
    }

    // A failed write reports the writer's text and keeps what was there; a link at the target is
    // refused and its file outside the folder keeps its bytes.
    void failedWritesKeepTheOldFile_data() { addObstructedWriteRows(); }
    void failedWritesKeepTheOldFile() {
        QFETCH(QString, kind);
        // The fixture's kind column chooses the obstacle. The helper calls writeSample against it
        // and compares the error with kOpenError.
        QCOMPARE(obstructedWriteFindings(kind, u"Exam_Analysis_Report.pdf"_s, writeSample, kOpenError),
                 QString());
    }

    // The preview's paint handler paints the one page on the dialog's printer each time it asks.
    void previewPaintsThePage() {
        ScriptedPrompts prompts;
        PreviewCapture capture;
        QTemporaryDir dir;
        // The answers must be in place before the preview opens, since the call below runs through
        // its dialog. The 2 asks for two paintings, each caught in a file of its own.
        capture.answer(prompts, dir.path(), 2);
        previewExamAnalysisReport(nullptr, sampleAnalysis(12, 15));
        QCOMPARE(prompts.dialogTitles,
                 QStringList{u"Print Preview — Systematic Exam Analysis Report (Grade 8 (JSS))"_s});
        QCOMPARE(capture.orientation, QPageLayout::Portrait);
        QCOMPARE(capture.files.size(), 2);
        // Each painting is checked by itself, so a second one that came out blank, or with an
        // added page, would not hide behind a good first one.
        for (const QString &file : capture.files) {
            const PdfProbe pdf(file);
            QCOMPARE(pdf.info().pages, 1);
            QVERIFY(pdf.info().isA4());
            const QString text = pdf.text().simplified();
            QCOMPARE(PdfProbe::missingTexts(text, {u"Area 9"_s, u"Learner 10"_s}), QString());
            QVERIFY(!text.contains(u"Learner 11"_s));
        }
    }
};

// A written-out main is needed because the same program also serves as the child process of the
// limited-write check, and that role has to be settled before any test runs.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int exitCode = 0;
    // The document is headed with the school's profile: the child opens a school before its limit.
    std::unique_ptr<ScratchDatabase> school;
    // The pointer lives in main and is captured by reference, so the database stays open after the
    // lambda returns. Held inside the lambda, it would be closed before the report is written.
    const auto openSchool = [&school] {
        setApplicationIdentity();
        school = std::make_unique<ScratchDatabase>();
    };
    // True means this process was the child: it leaves with the child's exit code and must not go
    // on to run the tests.
    if (runLimitedWriteChild(argc, argv, writeSample, &exitCode, openSchool)) return exitCode;
    ExamAnalysisReportTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_exam_analysis_report.moc"
