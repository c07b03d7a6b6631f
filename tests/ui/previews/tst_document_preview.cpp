// The print preview of a painted document, driven the way the dialog drives it: each paint
// request handed a PDF printer, offscreen, the dialog never shown.

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "documents/receipts/FeeReceipt.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "ui/previews/FeeReceiptPreview.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

class DocumentPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
    }

    // The dialog's title and size are the receipt's; every paint request paints the same page the
    // PDF writer writes, and a second request (a page set-up change, printing) paints it again.
    void receiptPreviewPaintsTheWrittenPage() {
        ScratchDatabase school;
        QVERIFY(school.ok());
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        LocalizationManager::instance()->loadLocaleSettings();
        FeeTransactionRecord tx;
        tx.receipt_no = u"RCT-2026-0042"_s;
        tx.tx_type = u"PAYMENT"_s;
        tx.votehead = u"Boarding"_s;
        tx.amount = Money::fromCents(250000);
        tx.tx_date = u"2026-03-01"_s;
        StudentRecord learner;
        learner.admission_no = u"ADM-2026-0007"_s;
        learner.full_name = u"Amina Hassan"_s;

        QTemporaryDir dir;
        ScriptedPrompts prompts;
        PreviewCapture capture;
        capture.answer(prompts, dir.path(), 2);
        previewFeeReceipt(nullptr, tx, learner);

        QCOMPARE(prompts.dialogTitles,
                 QStringList{u"Print Preview — Official Fee Receipt (RCT-2026-0042)"_s});
        QCOMPARE(capture.dialogSize, QSize(980, 780));
        QCOMPARE(capture.orientation, QPageLayout::Portrait);
        QCOMPARE(capture.files.size(), 2);

        const QString written = dir.filePath(u"written.pdf"_s);
        QVERIFY(writeFeeReceiptPdf(tx, learner, written));
        // The printer's page has margins, the writer's none: the same words, laid out a little
        // smaller.
        const auto words = [](const QString &text) {
            return text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
        };
        const QStringList writtenWords = words(PdfProbe(written).text());
        QVERIFY(writtenWords.contains(u"RCT-2026-0042"_s));
        for (const QString &file : capture.files) {
            PdfProbe preview(file);
            const PdfInfo info = preview.info();
            QCOMPARE(info.pages, 1);
            QVERIFY(info.isA4());
            QVERIFY(info.isPortrait());
            QCOMPARE(words(preview.text()), writtenWords);
            QCOMPARE(PdfProbe::codes(preview.render(1, 300)),
                     QStringList({u"CODE-128:RCT-2026-0042-ADM-2026-0007"_s,
                                  u"QR-Code:QUELLORA|RECEIPT|RCT-2026-0042|ADM-2026-0007|2500.00"_s}));
        }
    }
};

QTEST_MAIN(DocumentPreviewTest)
#include "tst_document_preview.moc"
