// The print preview of a painted document, driven the way the dialog drives it: each paint
// request handed a PDF printer, offscreen, the dialog never shown.

#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/ExpenseRecords.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"
#include "documents/expenses/PaymentVoucher.h"
#include "documents/receipts/FeeReceipt.h"
#include "documents/reportcards/ReportCard.h"
#include "documents/reportcards/StudentIdCards.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/ScreenTestMain.h"
#include "support/ScriptedPrompts.h"
#include "support/UnreadableColumn.h"
#include "ui/previews/FeeReceiptPreview.h"
#include "ui/previews/LearnerDocumentPreviews.h"
#include "ui/previews/PaymentVoucherPreview.h"
#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

FeeTransactionRecord samplePayment() {
    FeeTransactionRecord tx;
    tx.receipt_no = u"RCT-2026-0042"_s;
    tx.tx_type = u"PAYMENT"_s;
    tx.votehead = u"Boarding"_s;
    tx.amount = Money::fromCents(250000);
    tx.tx_date = u"2026-03-01"_s;
    return tx;
}

StudentRecord sampleLearner() {
    StudentRecord learner;
    learner.admission_no = u"ADM-2026-0007"_s;
    learner.full_name = u"Amina Hassan"_s;
    return learner;
}

} // namespace

class DocumentPreviewTest : public DocumentTestCase {
    Q_OBJECT

private slots:
    // The dialog's title and size are the receipt's; every paint request paints the same page the
    // PDF writer writes, and a second request (a page set-up change, printing) paints it again.
    void receiptPreviewPaintsTheWrittenPage() {
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        const FeeTransactionRecord tx = samplePayment();
        const StudentRecord learner = sampleLearner();

        QTemporaryDir dir;
        ScriptedPrompts prompts;
        PreviewCapture answers;
        answers.answer(prompts, dir.path(), 2);
        previewFeeReceipt(nullptr, tx, learner);

        QCOMPARE(prompts.dialogTitles,
                 QStringList{u"Print Preview — Official Fee Receipt (RCT-2026-0042)"_s});
        QCOMPARE(answers.dialogSize, QSize(980, 780));
        QCOMPARE(answers.orientation, QPageLayout::Portrait);
        QCOMPARE(answers.files.size(), 2);

        const QString written = dir.filePath(u"written.pdf"_s);
        QVERIFY(writeFeeReceiptPdf(tx, learner, written));
        // The printer's page has margins, the writer's none: the same words, laid out a little
        // smaller.
        const QStringList writtenWords = textWords(PdfProbe(written).text());
        QVERIFY(writtenWords.contains(u"RCT-2026-0042"_s));
        for (int i = 1; i <= 2; ++i) {
            PdfProbe preview(dir.filePath(u"preview%1.pdf"_s.arg(i)));
            const PdfInfo info = preview.info();
            QCOMPARE(info.pages, 1);
            QVERIFY(info.isA4());
            QVERIFY(info.isPortrait());
            QCOMPARE(textWords(preview.text()), writtenWords);
            QCOMPARE(preview.codes(1, 300),
                     QStringList({u"CODE-128:RCT-2026-0042-ADM-2026-0007"_s,
                                  u"QR-Code:QUELLORA|RECEIPT|RCT-2026-0042|ADM-2026-0007|2500.00"_s}));
        }
    }

    // With the school's settings unreadable no preview of a made-up school opens: the desk is
    // told why, and no page is painted.
    void noPreviewOfAMadeUpSchool() {
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        PreviewCapture answers;
        answers.answer(prompts, dir.path());
        {
            UnreadableColumn settings(DatabaseManager::instance()->database(), u"school_settings"_s,
                                      u"value"_s);
            QVERIFY(settings.ok());
            previewFeeReceipt(nullptr, samplePayment(), sampleLearner());
            QVERIFY(settings.putBack());
        }
        QCOMPARE(answers.files, QStringList());
        QCOMPARE(prompts.dialogTitles, QStringList());
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().kind, u"warning"_s);
        QCOMPARE(
            prompts.messages.first().text,
            u"The school's name and details could not be read from the school's settings, so nothing was "
            "shown or printed. Please try again."_s);
    }

    // The learner documents' previews: their titles, and the same words as their written files.
    void learnerPreviewsPaintTheWrittenPages() {
        StudentRecord learner;
        learner.id = 7;
        learner.admission_no = u"ADM-2026-0007"_s;
        learner.full_name = u"Amina Hassan"_s;
        learner.nemis_upi = u"UPI77"_s;
        AssessmentRecord mark;
        mark.subject = u"Mathematics"_s;
        mark.score = 81;

        QTemporaryDir dir;
        ScriptedPrompts prompts;
        QStringList painted;
        prompts.onDialog = [&](QDialog *dialog) {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog);
            if (!preview || preview->size() != QSize(980, 780)) return int(QDialog::Rejected);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setPageLayout(preview->printer()->pageLayout());
            painted << dir.filePath(u"painted%1.pdf"_s.arg(painted.size()));
            printer.setOutputFileName(painted.last());
            emit preview->paintRequested(&printer);
            return int(QDialog::Accepted);
        };
        previewReportCard(nullptr, cardOf(learner, {mark}), u"Term 2"_s, u"2026"_s);
        previewIdCards(nullptr, {learner, learner}, false);
        QCOMPARE(prompts.dialogTitles, (QStringList{u"Print Preview — CBC Report Card (Amina Hassan)"_s,
                                                    u"Print Preview — CR-80 Student Identity Cards"_s}));
        QCOMPARE(painted.size(), 2);

        const QString card = dir.filePath(u"card.pdf"_s);
        const QString sheet = dir.filePath(u"sheet.pdf"_s);
        QVERIFY(writeReportCardPdf(cardOf(learner, {mark}), u"Term 2"_s, u"2026"_s, card));
        QVERIFY(writeIdCardsPdf({learner, learner}, false, sheet));
        const auto words = [](const QString &path) { return textWords(PdfProbe(path).text()); };
        QVERIFY(words(card).contains(u"Mathematics"_s));
        QCOMPARE(words(painted.at(0)), words(card));
        QCOMPARE(words(painted.at(1)), words(sheet));
    }

    // The voucher's preview: its own title and size, and every request paints the page the
    // voucher's writer writes, QR code included.
    void voucherPreviewPaintsTheWrittenPage() {
        // The footer carries the time of painting: the preview and the writer paint the same minute.
        const struct PinnedMinute {
            PinnedMinute() { Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(10, 0))); }
            ~PinnedMinute() { Clock::unpin(); }
        } minute;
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
        PreviewCapture answers;
        answers.answer(prompts, dir.path(), 2);
        previewPaymentVoucher(nullptr, voucher);

        QCOMPARE(prompts.dialogTitles, QStringList{u"Print Preview — Payment Voucher VCH-2026-0007"_s});
        QCOMPARE(answers.dialogSize, QSize(900, 740));
        QCOMPARE(answers.orientation, QPageLayout::Portrait);
        QCOMPARE(answers.files.size(), 2);

        const QString written = dir.filePath(u"written.pdf"_s);
        QVERIFY(writePaymentVoucherPdf(voucher, written));
        const QStringList writtenWords = textWords(PdfProbe(written).text());
        QVERIFY(writtenWords.contains(u"VCH-2026-0007"_s));
        for (int i = 1; i <= 2; ++i) {
            PdfProbe preview(dir.filePath(u"preview%1.pdf"_s.arg(i)));
            QCOMPARE(preview.info().pages, 1);
            QCOMPARE(textWords(preview.text()), writtenWords);
            QCOMPARE(preview.codes(1, 300),
                     QStringList{u"QR-Code:VOUCHER:VCH-2026-0007|Shell Nakuru|12345.50"_s});
        }
    }

    // On a laptop's 768-pixel screen the preview fits the screen of the window it opens over,
    // rather than opening taller than the screen; its zoom box shows its whole text. With
    // QUELLORA_SCREENSHOT_DIR set, the shown preview is kept there for a look, in both themes.
    void previewFitsItsWindowsScreen_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void previewFitsItsWindowsScreen() {
        QFETCH(bool, dark);
        QScreen *laptop = nullptr;
        for (QScreen *screen : QGuiApplication::screens())
            if (screen->name() == u"laptop"_s) laptop = screen;
        QVERIFY(laptop);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        QWidget window;
        window.setScreen(laptop);
        FeeTransactionRecord tx;
        tx.receipt_no = u"RCT-2026-0042"_s;
        tx.amount = Money::fromCents(250000);
        StudentRecord learner;
        learner.admission_no = u"ADM-2026-0007"_s;

        ScriptedPrompts prompts;
        QSize size;
        QStringList zoomFaults;
        prompts.onDialog = [&](QDialog *dialog) {
            size = dialog->size();
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            auto *zoom = dialog->findChild<QComboBox *>();
            if (!zoom || !zoom->lineEdit()) {
                zoomFaults << u"no zoom box"_s;
            } else {
                const QRect field = zoom->lineEdit()->geometry();
                if (!zoom->rect().contains(field)) zoomFaults << u"text outside the box"_s;
                if (field.height() < zoom->lineEdit()->fontMetrics().height()) zoomFaults << u"text cut"_s;
            }
            const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
            if (!folder.isEmpty() && QDir().mkpath(folder))
                dialog->grab().save(folder + u"/preview-laptop-%1.png"_s.arg(dark ? u"dark"_s : u"light"_s));
            return int(QDialog::Rejected);
        };
        previewFeeReceipt(&window, tx, learner);
        applyLightTheme(qApp);

        const QRect available = laptop->availableGeometry();
        QCOMPARE(size, fitWindowToArea(available, 980, 780, 0, 0).size);
        QVERIFY(size.height() < available.height());
        QCOMPARE(zoomFaults, QStringList());
    }
};

// A desk screen first, the primary one, and a laptop's beside it.
QUELLORA_SCREENS_TEST_MAIN(DocumentPreviewTest, QUELLORA_TESTS_DIR "/ui/previews/offscreen-screens.json")
#include "tst_document_preview.moc"
