// The previews of the documents that go home with a learner, driven the way the dialog drives
// them: each paint request paints the pages the PDF writer writes.

#include "core/curriculum/LocalizationManager.h"
#include "core/learners/LearnerRecords.h"
#include "documents/certificates/LeavingCertificate.h"
#include "documents/certificates/MeritCertificate.h"
#include "documents/circulars/EndOfTermCircular.h"
#include "documents/notices/FeeNotices.h"
#include "documents/permits/ExamPermit.h"
#include "support/DocumentFixtures.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/ScreenTestMain.h"
#include "support/TestDatabase.h"
#include "ui/previews/LearnerDocumentPreviews.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

class LearnerDocumentPreviewsTest : public DocumentTestCase {
    Q_OBJECT

private slots:
    // Asked for one notice a sheet, the preview puts two on each, as the writer does; with no
    // learners it opens no dialog.
    void feeNoticesPreview() {
        const QList<StudentRecord> run = sampleLearners(5);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        PreviewCapture capture;
        capture.answer(prompts, dir.path());

        previewFeeNotices(nullptr, {}, 3, u"Term 2"_s, QString(), QString(), QString());
        QVERIFY(prompts.dialogTitles.isEmpty());

        previewFeeNotices(nullptr, run, 1, u"Term 2"_s, QString(), QString(), QString());
        QCOMPARE(prompts.dialogTitles,
                 QStringList{u"Print Preview — Multi-Up Fee Reminder Notices (5 Students)"_s});
        QCOMPARE(capture.dialogSize, QSize(980, 840));
        QCOMPARE(capture.orientation, QPageLayout::Portrait);
        PdfProbe preview(capture.files.value(0));
        QCOMPARE(preview.info().pages, 3);
        const QString written = dir.filePath(u"written.pdf"_s);
        QVERIFY(writeFeeNoticesPdf(run, 1, u"Term 2"_s, QString(), QString(), QString(), written));
        for (int page = 1; page <= 3; ++page)
            QCOMPARE(textWords(preview.text(page)), textWords(PdfProbe(written).text(page)));
        QCOMPARE(int(preview.text(1).count(u"FEE PAYMENT NOTICE"_s)), 2);
    }

    // kind: which one-page document; each preview's window is its own and its page the writer's.
    void onePagePreviews_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("portrait");
        QTest::newRow("merit") << "merit"
                               << "Print Preview — Merit Certificate (Learner Number 7)" << QSize(1040, 760)
                               << false;
        QTest::newRow("leaving") << "leaving"
                                 << "Print Preview — Official Leaving Certificate (Learner Number 7)"
                                 << QSize(980, 840) << true;
        QTest::newRow("circular") << "circular"
                                  << "Print Preview — End-of-Term Circular Letter (Learner Number 7)"
                                  << QSize(980, 840) << true;
        QTest::newRow("permit") << "permit"
                                << "Print Preview — Examination Clearance Permit (Learner Number 7)"
                                << QSize(980, 840) << true;
    }
    void onePagePreviews() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(bool, portrait);
        const StudentRecord learner = sampleLearner(7);
        QTemporaryDir dir;
        const QString written = dir.filePath(u"written.pdf"_s);
        ScriptedPrompts prompts;
        PreviewCapture capture;
        capture.answer(prompts, dir.path());
        if (kind == u"merit"_s) {
            previewMeritCertificate(nullptr, learner, u"Star Reader"_s, u"For reading."_s);
            QVERIFY(writeCertificatePdf(learner, u"Star Reader"_s, u"For reading."_s, written));
        } else if (kind == u"leaving"_s) {
            previewLeavingCertificate(nullptr, learner, u"2027-03-01"_s, QString(), QString());
            QVERIFY(writeLeavingCertificatePdf(learner, u"2027-03-01"_s, QString(), QString(), written));
        } else if (kind == u"circular"_s) {
            previewCircular(nullptr, learner, u"Term 3"_s, u"2026"_s, QString(), QString(), QString(),
                            QString());
            QVERIFY(writeCircularPdf(learner, u"Term 3"_s, u"2026"_s, QString(), QString(), QString(),
                                     QString(), written));
        } else if (kind == u"permit"_s) {
            previewExamPermit(nullptr, learner, u"Mock 2026"_s, QString());
            QVERIFY(writeExamPermitPdf(learner, u"Mock 2026"_s, QString(), written));
        }
        QCOMPARE(prompts.dialogTitles, QStringList{title});
        QCOMPARE(capture.dialogSize, size);
        QCOMPARE(capture.orientation, portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
        PdfProbe preview(capture.files.value(0));
        QCOMPARE(preview.info().pages, 1);
        QCOMPARE(preview.info().isPortrait(), portrait);
        // The same lines as the written page; the seal's curved letters are left out, as a smaller
        // page splits them into other words.
        const auto lines = [](const QString &text) {
            QStringList kept;
            for (const QString &line : text.split(u'\n'))
                if (line.simplified().size() > 12) kept << line.simplified().left(40);
            return kept;
        };
        QCOMPARE(PdfProbe::missingTexts(preview.text().simplified(), lines(PdfProbe(written).text())),
                 QString());
        // The page's one code, the same on both (150 dpi reads it as well as 300).
        const QStringList codes = PdfProbe(written).codes(1, 150);
        QCOMPARE(codes.size(), 1);
        QCOMPARE(preview.codes(1, 150), codes);
    }
};

// A desk screen first, the primary one, and a laptop's beside it.
QUELLORA_SCREENS_TEST_MAIN(LearnerDocumentPreviewsTest,
                           QUELLORA_TESTS_DIR "/ui/previews/offscreen-screens.json")
#include "tst_learner_document_previews.moc"
