// The previews of the documents that go home with a learner, driven the way the dialog drives
// them: each paint request paints the pages the PDF writer writes.

#include "core/curriculum/LocalizationManager.h"
#include "documents/notices/FeeNotices.h"
#include "support/DocumentFixtures.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/TestDatabase.h"
#include "ui/previews/LearnerDocumentPreviews.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

QStringList words(const QString &text) {
    return text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
}

} // namespace

class LearnerDocumentPreviewsTest : public QObject {
    Q_OBJECT

    ScratchDatabase *m_school = nullptr;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
    }
    void init() {
        m_school = new ScratchDatabase;
        QVERIFY(m_school->ok());
        LocalizationManager::instance()->loadLocaleSettings();
    }
    void cleanup() {
        delete m_school;
        m_school = nullptr;
    }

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
            QCOMPARE(words(preview.text(page)), words(PdfProbe(written).text(page)));
        QCOMPARE(int(preview.text(1).count(u"FEE PAYMENT NOTICE"_s)), 2);
    }
};

QTEST_MAIN(LearnerDocumentPreviewsTest)
#include "tst_learner_document_previews.moc"
