// The studio's canvas: its size for a template and a zoom, the fit-to-width zoom, and every
// template drawn onto it (kept as pictures when QUELLORA_SCREENSHOT_DIR is set).

#include "support/DocumentFixtures.h"
#include "support/ReceiptSamples.h"
#include "ui/pages/PageTest.h"
#include "ui/pages/reports/StudioDocumentRules.h"
#include "ui/pages/reports/VectorDocumentCanvas.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The scores climb by nine, 58, 67, 76 and 85, so no two subjects share a mark. Term and year are
// the same ones that the default ReportDocumentTexts gives in permitTitleAndDesk.
QList<AssessmentRecord> sampleMarks(int studentId) {
    QList<AssessmentRecord> marks;
    const QStringList subjects = {u"Mathematics"_s, u"English"_s, u"Kiswahili"_s, u"Integrated Science"_s};
    for (int i = 0; i < subjects.size(); ++i) {
        AssessmentRecord mark;
        mark.student_id = studentId;
        mark.subject = subjects.at(i);
        mark.score = 58 + 9 * i;
        mark.term = u"Term 3"_s;
        mark.academic_year = u"2026"_s;
        mark.curriculum_id = u"kenyan_cbc"_s;
        marks << mark;
    }
    return marks;
}

// An exact match, with no tolerance: a pixel blended with the shadow or the page edge does not
// count as desk.
bool isDesk(const QColor &colour) {
    return colour == QColor(u"#cbd5e1"_s);
}

} // namespace

class VectorDocumentCanvasTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        applyLightTheme(qApp);
    }
    // Qt Test runs init and cleanup around each data row, not just each test function, so every
    // row gets a newly opened school.
    void init() { QVERIFY(m_school.open()); }
    void cleanup() { m_school.close(); }

    void sizeAtAZoom_data() {
        QTest::addColumn<int>("templateIndex");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("size");
        // The canvas is the scaled sheet plus 64 each way: 780 + 64 = 844 and 1103 + 64 = 1167
        // upright, 1060 + 64 = 1124 and 750 + 64 = 814 for the landscape certificate.
        QTest::newRow("portrait at 1") << int(ReportCardTemplate) << 1.0 << QSize(844, 1167);
        QTest::newRow("landscape at 1") << int(MeritCertificateTemplate) << 1.0 << QSize(1124, 814);
        QTest::newRow("permit at 1") << int(ExamPermitTemplate) << 1.0 << QSize(844, 1167);
        // 0.75 × 1103 + 64 = 891.25: the fraction is dropped.
        QTest::newRow("portrait at 0.75") << int(FeeReceiptTemplate) << 0.75 << QSize(649, 891);
        QTest::newRow("landscape at 1.5") << int(MeritCertificateTemplate) << 1.5 << QSize(1654, 1189);
        // The zoom that fitToWidth expects for a viewport of 900. The height is 1103 × 828 / 780 +
        // 64 = 1234.88, so 1234 again shows the fraction dropped, not rounded.
        QTest::newRow("fit 900 portrait") << int(ReportCardTemplate) << 828.0 / 780 << QSize(892, 1234);
        QTest::newRow("fit 1000 landscape")
            << int(MeritCertificateTemplate) << 928.0 / 1060 << QSize(992, 720);
    }
    void sizeAtAZoom() {
        QFETCH(int, templateIndex);
        QFETCH(double, zoom);
        QFETCH(QSize, size);
        VectorDocumentCanvas canvas;
        canvas.setDocument(templateIndex, sampleLearner(1), {}, {}, {}, zoom, {});
        QCOMPARE(canvas.size(), size);
        // The page is placed from the finished canvas size, 32 in from each side and 28 from top
        // and bottom. It therefore inherits the dropped fraction: at 0.75 its height is 891 - 56 =
        // 835.
        QCOMPARE(canvas.pageRect(), QRectF(32, 28, size.width() - 64, size.height() - 56));
        // Another zoom resizes; going back gives the same size again.
        canvas.setZoom(0.5);
        QCOMPARE(canvas.size(), VectorDocumentCanvas::canvasSize(templateIndex, 0.5));
        canvas.setZoom(zoom);
        QCOMPARE(canvas.size(), size);
    }

    void pageRectangleAtZoomOne() {
        VectorDocumentCanvas canvas;
        canvas.setDocument(ReportCardTemplate, sampleLearner(1), {}, {}, {}, 1.0, {});
        // The margins take 56 of the height but 64 was added to it, so the page is 1167 - 56 =
        // 1111 tall, eight more than the 1103 that is scaled.
        QCOMPARE(canvas.pageRect(), QRectF(32, 28, 780, 1111));
    }

    void fitToWidth_data() {
        QTest::addColumn<int>("templateIndex");
        QTest::addColumn<int>("viewport");
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<double>("zoom");
        // A viewport above 100 decides alone and loses 72: 900 - 72 = 828, spread over the 780 of
        // an upright sheet.
        QTest::newRow("viewport 900 portrait") << int(ReportCardTemplate) << 900 << 1200 << 828.0 / 780;
        QTest::newRow("viewport 1000 landscape")
            << int(MeritCertificateTemplate) << 1000 << 1200 << 928.0 / 1060;
        // 101 - 72 = 29 would give a zoom of about 0.04, which the floor lifts to 0.35. Had the
        // page width of 1200 been used instead, the result would be far above the floor.
        QTest::newRow("viewport 101 is used") << int(ReportCardTemplate) << 101 << 1200 << 0.35;
        // At 100 the viewport is ignored and the page width counts. Taking 120 from 300 would
        // leave 180, but the width never falls below 328 here.
        QTest::newRow("viewport 100, page 300") << int(ReportCardTemplate) << 100 << 300 << 328.0 / 780;
        // The same 328 over a landscape sheet is 328 / 1060 = 0.31, below the floor, so 0.35 is
        // expected.
        QTest::newRow("no viewport, landscape floor") << int(MeritCertificateTemplate) << 0 << 300 << 0.35;
        // Without a usable viewport the page width loses 120: 1000 - 120 = 880.
        QTest::newRow("no viewport, page 1000") << int(CircularTemplate) << 0 << 1000 << 880.0 / 780;
        // 2928 / 780 is about 3.75, cut to the ceiling of 1.5.
        QTest::newRow("viewport 3000 ceiling") << int(ReportCardTemplate) << 3000 << 3200 << 1.5;
    }
    void fitToWidth() {
        QFETCH(int, templateIndex);
        QFETCH(int, viewport);
        QFETCH(int, pageWidth);
        QFETCH(double, zoom);
        const int available = VectorDocumentCanvas::availableWidth(viewport, pageWidth);
        QCOMPARE(VectorDocumentCanvas::fitToWidthZoom(templateIndex, available), zoom);
    }

    void permitTitleAndDesk_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("desk");
        QTest::newRow("5") << 5 << u"DESK-05"_s;
        QTest::newRow("7") << 7 << u"DESK-07"_s;
        // Two digits are a minimum, not a limit: a longer id keeps all its digits.
        QTest::newRow("123") << 123 << u"DESK-123"_s;
    }
    void permitTitleAndDesk() {
        QFETCH(int, id);
        QFETCH(QString, desk);
        QCOMPARE(studioDeskNumber(id), desk);
        // Left at its defaults on purpose, because the expected title rests on the year and term
        // that a new ReportDocumentTexts carries.
        const ReportDocumentTexts texts;
        QCOMPARE(studioExamTitle(texts.academicYear, texts.term), u"2026 Term 3 Summative Assessments"_s);
    }

    // Every template paints a page over the desk and its shadow; an index beyond them only the
    // desk and the shadow.
    void paintsEveryTemplate_data() {
        QTest::addColumn<int>("templateIndex");
        for (int index = 0; index < ReportTemplateCount; ++index)
            QTest::addRow("template %d", index) << index;
        QTest::newRow("out of range") << 9;
    }
    void paintsEveryTemplate() {
        QFETCH(int, templateIndex);
        const StudentRecord learner = sampleLearner(7);
        FeeTransactionRecord payment = sampleCounterPayment();
        // The sample payment is made out to the learner being drawn, so the receipt and the other
        // documents speak of the same person.
        payment.student_id = learner.id;
        payment.admission_no = learner.admission_no;
        payment.student_name = learner.full_name;
        VectorDocumentCanvas canvas;
        canvas.setDocument(templateIndex, learner, sampleLearners(5), sampleMarks(learner.id), payment, 0.8,
                           ReportDocumentTexts());
        // grab() renders the widget without showing it. The image is measured in device pixels, so
        // the size check and the pixel positions below count on a device pixel ratio of 1.
        const QImage image = canvas.grab().toImage();
        QCOMPARE(image.size(), VectorDocumentCanvas::canvasSize(templateIndex, 0.8));
        QVERIFY(keepPicture(image, u"canvas-template-%1"_s.arg(templateIndex)));
        // (4, 4) lies in the margin, outside the page that starts at (32, 28), so it must be bare
        // desk for every index.
        QVERIFY(isDesk(image.pixelColor(4, 4)));
        const QRectF page = canvas.pageRect();
        // The shadow shows below the page's bottom edge, darker than the desk.
        const QColor shadow = image.pixelColor(int(page.center().x()), int(page.bottom()) + 4);
        QVERIFY2(shadow.lightness() < QColor(u"#cbd5e1"_s).lightness(), qPrintable(shadow.name()));
        // Inside the page something other than the desk and the shadow is drawn, unless there is
        // no template.
        int painted = 0;
        // Samples a coarse grid, ten pixels in from the page edges. At zoom 0.8 an upright page
        // gives about 500 points, and white paper counts as painted because it is neither desk nor
        // shadow.
        for (int y = int(page.top()) + 10; y < int(page.bottom()) - 10; y += 37)
            for (int x = int(page.left()) + 10; x < int(page.right()) - 10; x += 29)
                painted += isDesk(image.pixelColor(x, y)) || image.pixelColor(x, y) == shadow ? 0 : 1;
        if (templateIndex < ReportTemplateCount) {
            QVERIFY2(painted > 100, qPrintable(QString::number(painted)));
            // The sheet is white paper where the document leaves it bare, never the shadow.
            QCOMPARE(image.pixelColor(int(page.left()) + 2, int(page.top()) + 2), QColor(Qt::white));
        } else
            QCOMPARE(painted, 0);
    }

    // A receipt number of blanks is no receipt: the sheet says none was recorded.
    void emptyReceiptState() {
        FeeTransactionRecord payment;
        payment.receipt_no = u"   "_s;
        VectorDocumentCanvas canvas;
        canvas.setDocument(FeeReceiptTemplate, sampleLearner(3), {}, {}, payment, 1.0, {});
        QVERIFY(canvas.showsEmptyReceipt());
        const QImage image = canvas.grab().toImage();
        QVERIFY(keepPicture(image, u"canvas-empty-receipt"_s));
        const QRectF page = canvas.pageRect();
        // White sheet, the grey-white message box at its centre, 520 wide at this size.
        QCOMPARE(image.pixelColor(int(page.left()) + 20, int(page.top()) + 20), QColor(Qt::white));
        // The box reaches 260 to each side of the centre, so 250 to the left falls inside it and
        // 270 falls on the white sheet. The two checks together pin its left edge.
        QCOMPARE(image.pixelColor(int(page.center().x()) - 250, int(page.center().y()) + 80),
                 QColor(u"#f8fafc"_s));
        QCOMPARE(image.pixelColor(int(page.center().x()) - 270, int(page.center().y()) + 80),
                 QColor(Qt::white));

        payment.receipt_no = u"RCT-2026-0001"_s;
        // The same canvas is given a real number, which shows that the empty state is worked out
        // again for each document and does not stick.
        canvas.setDocument(FeeReceiptTemplate, sampleLearner(3), {}, {}, payment, 1.0, {});
        QVERIFY(!canvas.showsEmptyReceipt());
    }

private:
    DocumentSchool m_school;
};

QTEST_MAIN(VectorDocumentCanvasTest)
#include "tst_vectordocumentcanvas.moc"
