// The print preview of a painted document, driven the way the dialog drives it: each paint
// request handed a PDF printer, offscreen, the dialog never shown.

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "documents/expenses/PaymentVoucher.h"
#include "documents/receipts/FeeReceipt.h"
#include "support/PdfProbe.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "ui/previews/FeeReceiptPreview.h"
#include "ui/previews/PaymentVoucherPreview.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Answers the preview dialog as a user printing it twice would: each paint request handed a PDF
// printer of the dialog's own page layout, "preview<n>.pdf" in folder.
struct PreviewAnswers {
    QSize dialogSize;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    int requests = 0;

    void script(ScriptedPrompts &prompts, const QString &folder) {
        prompts.onDialog = [this, folder](QDialog *dialog) {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog);
            if (!preview) return int(QDialog::Rejected);
            dialogSize = preview->size();
            orientation = preview->printer()->pageLayout().orientation();
            for (int i = 1; i <= 2; ++i) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setPageLayout(preview->printer()->pageLayout());
                printer.setOutputFileName(folder + u"/preview%1.pdf"_s.arg(i));
                emit preview->paintRequested(&printer);
                ++requests;
            }
            return int(QDialog::Accepted);
        };
    }
};

QStringList words(const QString &text) {
    return text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
}

} // namespace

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
        PreviewAnswers answers;
        answers.script(prompts, dir.path());
        previewFeeReceipt(nullptr, tx, learner);

        QCOMPARE(prompts.dialogTitles,
                 QStringList{u"Print Preview — Official Fee Receipt (RCT-2026-0042)"_s});
        QCOMPARE(answers.dialogSize, QSize(980, 780));
        QCOMPARE(answers.orientation, QPageLayout::Portrait);
        QCOMPARE(answers.requests, 2);

        const QString written = dir.filePath(u"written.pdf"_s);
        QVERIFY(writeFeeReceiptPdf(tx, learner, written));
        // The printer's page has margins, the writer's none: the same words, laid out a little
        // smaller.
        const QStringList writtenWords = words(PdfProbe(written).text());
        QVERIFY(writtenWords.contains(u"RCT-2026-0042"_s));
        for (int i = 1; i <= 2; ++i) {
            PdfProbe preview(dir.filePath(u"preview%1.pdf"_s.arg(i)));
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

    // The voucher's preview: its own title and size, and every request paints the page the
    // voucher's writer writes, QR code included.
    void voucherPreviewPaintsTheWrittenPage() {
        ScratchDatabase school;
        QVERIFY(school.ok());
        // The footer carries the time of painting: the preview and the writer paint the same minute.
        const struct PinnedMinute {
            PinnedMinute() { Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(10, 0))); }
            ~PinnedMinute() { Clock::unpin(); }
        } minute;
        LocalizationManager::instance()->loadLocaleSettings();
        ExpenseRecord voucher;
        voucher.voucher_no = u"VCH-2026-0007"_s;
        voucher.expense_date = u"2026-03-01"_s;
        voucher.category = u"Fuel"_s;
        voucher.amount = Money::fromCents(1234550);
        voucher.payee = u"Shell Nakuru"_s;
        voucher.payment_mode = u"Cheque"_s;
        voucher.status = u"Approved"_s;

        QTemporaryDir dir;
        ScriptedPrompts prompts;
        PreviewAnswers answers;
        answers.script(prompts, dir.path());
        previewPaymentVoucher(nullptr, voucher);

        QCOMPARE(prompts.dialogTitles, QStringList{u"Print Preview — Payment Voucher VCH-2026-0007"_s});
        QCOMPARE(answers.dialogSize, QSize(900, 740));
        QCOMPARE(answers.orientation, QPageLayout::Portrait);
        QCOMPARE(answers.requests, 2);

        const QString written = dir.filePath(u"written.pdf"_s);
        QVERIFY(writePaymentVoucherPdf(voucher, written));
        const QStringList writtenWords = words(PdfProbe(written).text());
        QVERIFY(writtenWords.contains(u"VCH-2026-0007"_s));
        for (int i = 1; i <= 2; ++i) {
            PdfProbe preview(dir.filePath(u"preview%1.pdf"_s.arg(i)));
            QCOMPARE(preview.info().pages, 1);
            QCOMPARE(words(preview.text()), writtenWords);
            QCOMPARE(PdfProbe::codes(preview.render(1, 300)),
                     QStringList{u"QR-Code:VOUCHER:VCH-2026-0007|Shell Nakuru|12345.50"_s});
        }
    }
};

QTEST_MAIN(DocumentPreviewTest)
#include "tst_document_preview.moc"
