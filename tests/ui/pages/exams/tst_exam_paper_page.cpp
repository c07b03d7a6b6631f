// The question paper and marking scheme page: what each mode prints and leaves off, the page's
// cases (bands, answer lines, the curriculum line, an empty paper), the PDF writer's refusals,
// the file sizes, the caller's painter, the builder's canvas and the print preview.

#include "ExamPaperSamples.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "documents/exams/ExamPaperDocument.h"
#include "support/DocumentTestCase.h"
#include "support/LimitedWrite.h"
#include "support/ObstructedWrites.h"
#include "support/PreviewCapture.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "ui/pages/PageTest.h"
#include "ui/pages/exams/ExamPaperPreviewCanvas.h"
#include "ui/previews/ExamPaperPreview.h"

#include <QApplication>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kOpenError = u"Unable to open PDF file for writing: %1"_s;

// The numbers of the questions whose "Qn." the page's text shows, of the first 30.
QList<int> drawnQuestions(const QString &text) {
    QList<int> drawn;
    for (int n = 1; n <= 30; ++n)
        if (text.contains(u"Q%1."_s.arg(n))) drawn << n;
    return drawn;
}

QList<int> firstQuestions(int count) {
    QList<int> numbers;
    for (int n = 1; n <= count; ++n)
        numbers << n;
    return numbers;
}

bool writeSample(const QString &path, QString *error) {
    return exportExamPaperPdf(sampleExamPaper(20), false, path, error);
}

// The bounding box of the pure white pixels: the page on the canvas's grey desk.
QRect whiteArea(const QImage &image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 255, 255)) area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

class ExamPaperPageTest : public DocumentTestCase {
    Q_OBJECT

public:
    ExamPaperPageTest() : DocumentTestCase(QDateTime(QDate(2026, 3, 1), QTime(10, 0))) {}

private slots:
    // Twenty questions: eleven fit the question paper below its candidate area, twelve the
    // scheme below its banner; the rest are left off without a word.
    void bothModesOnTwentyQuestions_data() {
        QTest::addColumn<bool>("scheme");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("question paper") << false << u"Mathematics - Question Paper"_s << 11
                                        << QStringList{u"PAPER CODE: SCH-EXAM-2026/1"_s,
                                                       u"CANDIDATE NAME:"_s,
                                                       u"FOR EXAMINER'S USE ONLY"_s,
                                                       u"SEC A SEC B TOTAL RUBRIC"_s,
                                                       u"/ 80"_s,
                                                       u"INSTRUCTIONS TO CANDIDATES:"_s,
                                                       u"Answer all questions in the spaces provided."_s};
        QTest::newRow("marking scheme")
            << true << u"Mathematics - Marking Scheme"_s << 12
            << QStringList{u"CONFIDENTIAL MARKING SCHEME"_s,
                           u"OFFICIAL TEACHER MARKING SCHEME & RUBRIC SCORING GUIDE • EXAMINER: MR. OTIENO"_s,
                           u"✓ MARKING SCHEME (Strand 12): Award 12 for method"_s};
    }
    void bothModesOnTwentyQuestions() {
        QFETCH(bool, scheme);
        QFETCH(QString, title);
        QFETCH(int, drawn);
        QFETCH(QStringList, texts);
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"paper.pdf"_s);
        QString error = u"untouched"_s;
        QVERIFY(exportExamPaperPdf(sampleExamPaper(20), scheme, path, &error));
        QCOMPARE(error, u"untouched"_s);
        const PdfProbe pdf(path);
        QCOMPARE(pdf.layoutMismatch(1, true, title), QString());
        const QString text = pdf.text().simplified();
        QCOMPARE(drawnQuestions(text), firstQuestions(drawn));
        QVERIFY(!text.contains(u"Item %1 body"_s.arg(drawn + 1)));
        texts << u"GREENFIELD ACADEMY"_s << u"END TERM EXAMINATION — MATHEMATICS (GRADE 7)"_s
              << u"TIME ALLOWED: 2 HOURS"_s << u"MAXIMUM MARKS: 80"_s << u"Item 1 body"_s << u"[4 Marks]"_s
              << u"Setter / Moderator: Mr. Otieno | Departmental Quality Assurance Approved"_s
              << u"Paper Code: SCH-EXAM-2026/1 • Session: Term 1 (2026) • Total Marks: 80"_s
              << u"OFFICIAL KNEC / KICD CBC EXAMINATION PAPER • GREENFIELD ACADEMY • SCH-EXAM-2026/1"_s;
        QCOMPARE(PdfProbe::missingTexts(text, texts), QString());
        const QImage page = pdf.render(1, 300);
        QCOMPARE(PdfProbe::codes(page),
                 QStringList{u"QR-Code:QUELLORA|EXAM|SCH-EXAM-2026/1|Grade 7|Mathematics"_s});
        QCOMPARE(PdfProbe::colourMismatches(page, {{{760, 121}, scheme ? "#fef2f2" : "#f8fafc"}}), QString());
        QVERIFY(keepPicture(page, scheme ? u"exam-marking-scheme"_s : u"exam-question-paper"_s));
        QVERIFY2(QFileInfo(path).size() < 300 * 1024, qPrintable(QString::number(QFileInfo(path).size())));
    }

    // count questions with lines answer lines in sections; drawn: the questions on the page;
    // bands: how often each section's text is printed.
    void pageCases_data() {
        QTest::addColumn<bool>("scheme");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<QStringList>("texts");
        const QStringList oneSection(20, u"SECTION ALPHA"_s);
        QStringList threeBands = oneSection;
        threeBands[1] = u"SECTION BETA"_s;
        const QStringList noSection;
        QTest::newRow("no questions, paper")
            << false << 0 << 2 << noSection << 0
            << QStringList{u"MAXIMUM MARKS: 0"_s, u"Total Marks: 0"_s, u"CANDIDATE NAME:"_s};
        QTest::newRow("no questions, scheme")
            << true << 0 << 2 << noSection << 0
            << QStringList{u"MAXIMUM MARKS: 0"_s, u"Total Marks: 0"_s, u"RUBRIC SCORING GUIDE"_s};
        // 84 units a question from 306: the twelfth would start at 1230.
        QTest::newRow("answer lines 0 draw 2") << false << 20 << 0 << noSection << 11 << QStringList();
        QTest::newRow("answer lines 1 draw 2") << false << 20 << 1 << noSection << 11 << QStringList();
        // 101 units a question: the tenth would start at 1215.
        QTest::newRow("answer lines 5 draw 3") << false << 20 << 5 << noSection << 9 << QStringList();
        // The band's 30 units still leave the eleventh at 1176.
        QTest::newRow("one band") << false << 20 << 2 << oneSection << 11 << QStringList{u"SECTION ALPHA"_s};
        QTest::newRow("three bands") << false << 20 << 2 << threeBands << 10
                                     << QStringList{u"SECTION ALPHA"_s, u"SECTION BETA"_s,
                                                    u"SECTION ALPHA"_s};
        QTest::newRow("one band, scheme")
            << true << 20 << 2 << oneSection << 12 << QStringList{u"SECTION ALPHA"_s};
    }
    void pageCases() {
        QFETCH(bool, scheme);
        QFETCH(int, count);
        QFETCH(int, lines);
        QFETCH(QStringList, sections);
        QFETCH(int, drawn);
        QFETCH(QStringList, texts);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"paper.pdf"_s);
        QVERIFY(exportExamPaperPdf(sampleExamPaper(count, lines, sections), scheme, path));
        const QString text = PdfProbe(path).text().simplified();
        QCOMPARE(drawnQuestions(text), firstQuestions(drawn));
        QCOMPARE(PdfProbe::missingTexts(text, texts + QStringList{u"YOUR SCHOOL"_s}), QString());
        // The examiner's total, which the text tool sets without its blank.
        if (!scheme) QVERIFY(QString(text).remove(u' ').contains(u"/%1"_s.arg(4 * count)));
        for (const QString &section : {u"SECTION ALPHA"_s, u"SECTION BETA"_s})
            QCOMPARE(text.count(section), texts.count(section));
    }

    // The curriculum line names the grade's curriculum, then the centre code when the school
    // has one, then the motto.
    void curriculumLine_data() {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("line");
        QTest::newRow("without a centre code") << QString() << u"%1 • Strive and Serve"_s;
        QTest::newRow("with a centre code")
            << u"NEMIS-4412"_s << u"%1 • Center: NEMIS-4412 • Strive and Serve"_s;
    }
    void curriculumLine() {
        QFETCH(QString, centre);
        QFETCH(QString, line);
        DatabaseManager *db = DatabaseManager::instance();
        QVERIFY(db->setSetting(u"school_motto"_s, u"Strive and Serve"_s));
        if (!centre.isEmpty()) QVERIFY(db->setSetting(u"nemis_code"_s, centre));
        const CurriculumRegistry *registry = CurriculumRegistry::instance();
        const QString curriculum =
            registry->findCurriculum(registry->normalizeCurriculumId(QString(), u"Grade 7"_s)).name;
        QVERIFY(!curriculum.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath(u"paper.pdf"_s);
        QVERIFY(exportExamPaperPdf(sampleExamPaper(1), false, path));
        const QString text = PdfProbe(path).text().simplified();
        QCOMPARE(PdfProbe::missingTexts(text, {line.arg(curriculum)}), QString());
        if (centre.isEmpty()) QVERIFY(!text.contains(u"Center:"_s));
    }

    // A failed write reports the page's text and keeps what was there; a link at the target is
    // refused and its file outside the folder keeps its bytes.
    void failedWritesKeepTheOldFile_data() { addObstructedWriteRows(); }
    void failedWritesKeepTheOldFile() {
        QFETCH(QString, kind);
        QCOMPARE(obstructedWriteFindings(kind, u"Exam_Question_Paper.pdf"_s, writeSample, kOpenError),
                 QString());
    }

    // A 4000 by 4000 logo is drawn scaled to its box, so the page stays small.
    void largeLogoKeepsThePageSmall() {
        QTemporaryDir dir;
        const QString logo = dir.filePath(u"logo.png"_s);
        QImage big(4000, 4000, QImage::Format_RGB32);
        QPainter paint(&big);
        QLinearGradient gradient(0, 0, 4000, 4000);
        gradient.setColorAt(0, QColor::fromString("#c81e1e"));
        gradient.setColorAt(1, QColor::fromString("#c83c1e"));
        paint.fillRect(big.rect(), gradient);
        paint.end();
        QVERIFY(big.save(logo));
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_logo_path"_s, logo));
        const QString path = dir.filePath(u"paper.pdf"_s);
        QVERIFY(exportExamPaperPdf(sampleExamPaper(12), true, path));
        QVERIFY2(QFileInfo(path).size() < 2 * 1024 * 1024,
                 qPrintable(QString::number(QFileInfo(path).size())));
        const QImage page = PdfProbe(path).render(1, 100);
        QVERIFY2(similarColour(PdfProbe::colourAt(page, {96, 90}), QColor::fromString("#c82d1e"), 20),
                 qPrintable(PdfProbe::colourAt(page, {96, 90}).name()));
    }

    // The page saves and restores the painter: the caller's transform, pen, brush and font stand.
    void callerPainterIsUnchanged() {
        QImage image(500, 707, QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.translate(7, 9);
        painter.scale(0.5, 0.5);
        const QPen pen(Qt::darkGreen, 2.5, Qt::DashLine);
        const QBrush brush(Qt::yellow, Qt::Dense4Pattern);
        QFont font(u"Serif"_s);
        font.setPointSize(17);
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.setFont(font);
        const QTransform transform = painter.transform();
        paintExamPaper(&painter, QRectF(0, 0, 1000, 1414), sampleExamPaper(3, 2, {u"A"_s}), false);
        QCOMPARE(painter.transform(), transform);
        QCOMPARE(painter.pen(), pen);
        QCOMPARE(painter.brush(), brush);
        QCOMPARE(painter.font(), font);
    }

    // At any size the canvas shows a page of 1000 : 1414, centred, 8 pixels from the desk's edge
    // on the side that limits it; too small a canvas shows the desk alone.
    void canvasKeepsThePageProportion_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("tall") << QSize(400, 900);
        QTest::newRow("wide") << QSize(1200, 500);
        QTest::newRow("square") << QSize(300, 300);
        QTest::newRow("exact A4 plus margin") << QSize(516, 723);
        QTest::newRow("too small") << QSize(12, 12);
    }
    void canvasKeepsThePageProportion() {
        QFETCH(QSize, size);
        ExamPaperPreviewCanvas canvas;
        canvas.paper = sampleExamPaper(4);
        canvas.resize(size);
        const QImage shot = canvas.grab().toImage();
        QCOMPARE(shot.size(), size);
        const QRect page = whiteArea(shot);
        if (size.width() < 20) {
            QVERIFY(page.isEmpty());
            QCOMPARE(shot.pixelColor(size.width() / 2, size.height() / 2), QColor::fromString("#e2e8f0"));
            return;
        }
        QVERIFY(!page.isEmpty());
        // Within a pixel of the exact proportion, each edge antialiased.
        QVERIFY2(qAbs(page.width() - page.height() * 1000.0 / 1414.0) <= 2.0,
                 qPrintable(u"%1 x %2"_s.arg(page.width()).arg(page.height())));
        const int left = page.left(), right = size.width() - 1 - page.right();
        const int top = page.top(), bottom = size.height() - 1 - page.bottom();
        QVERIFY(qMin(left, right) >= 8 && qMin(top, bottom) >= 8);
        QVERIFY(qAbs(left - right) <= 1);
        QVERIFY(qAbs(top - bottom) <= 1);
        QVERIFY(qMin(left, top) <= 9);
        // The shadow below the page's right edge.
        QVERIFY(shot.pixelColor(page.right() + 2, page.bottom() + 2) != QColor::fromString("#e2e8f0"));
    }

    // The preview's paint handler paints the page on the dialog's printer each time it asks.
    void previewPaintsThePage_data() {
        QTest::addColumn<bool>("scheme");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("drawn");
        QTest::newRow("question paper")
            << false << u"Print Preview — Mathematics (Official Question Paper)"_s << 11;
        QTest::newRow("marking scheme")
            << true << u"Print Preview — Mathematics (Confidential Marking Scheme)"_s << 12;
    }
    void previewPaintsThePage() {
        QFETCH(bool, scheme);
        QFETCH(QString, title);
        QFETCH(int, drawn);
        ScriptedPrompts prompts;
        PreviewCapture capture;
        QTemporaryDir dir;
        capture.answer(prompts, dir.path(), 2);
        previewExamPaper(nullptr, sampleExamPaper(20), scheme);
        QCOMPARE(prompts.dialogTitles, QStringList{title});
        QCOMPARE(capture.orientation, QPageLayout::Portrait);
        QCOMPARE(capture.files.size(), 2);
        for (const QString &file : capture.files) {
            const PdfProbe pdf(file);
            QCOMPARE(pdf.info().pages, 1);
            QVERIFY(pdf.info().isA4());
            QCOMPARE(drawnQuestions(pdf.text().simplified()), firstQuestions(drawn));
        }
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int exitCode = 0;
    // The document is headed with the school's profile: the child opens a school before its limit.
    std::unique_ptr<ScratchDatabase> school;
    const auto openSchool = [&school] {
        setApplicationIdentity();
        school = std::make_unique<ScratchDatabase>();
    };
    if (runLimitedWriteChild(argc, argv, writeSample, &exitCode, openSchool)) return exitCode;
    ExamPaperPageTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_exam_paper_page.moc"
