// The payslip and payroll register previews, driven the way the dialog drives them: the pages a
// paint request paints are the pages the PDF writers write.

#include "core/payroll/PayrollRules.h"
#include "documents/payroll/PayrollRegister.h"
#include "documents/payroll/Payslip.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/ScreenTestMain.h"
#include "ui/previews/PayrollPreviews.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

PayslipRecord slip(int number) {
    StaffRecord staff;
    staff.staff_no = u"STF-%1"_s.arg(number, 3, 10, QLatin1Char('0'));
    staff.full_name = u"Member %1"_s.arg(number);
    staff.basic_salary = Money::fromCents(4000000 + 100 * number);
    return computePayslip(staff, u"2026-03"_s, true, {}, {}, {}, {});
}

} // namespace

class PayrollPreviewsTest : public DocumentTestCase {
    Q_OBJECT

private slots:
    // Every request paints the page the writer writes; the printer's margins only make it a
    // little smaller, so the words and the codes are the same.
    void payslipPreview() {
        PayslipRecord record = slip(7);
        record.staff_name = u"Grace Wanjiru"_s;
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        PreviewCapture capture;
        capture.answer(prompts, dir.path(), 2);
        previewPayslip(nullptr, record);

        QCOMPARE(prompts.dialogTitles, QStringList{u"Print Preview — Payslip (Grace Wanjiru — 2026-03)"_s});
        QCOMPARE(capture.dialogSize, QSize(960, 820));
        QCOMPARE(capture.orientation, QPageLayout::Portrait);
        QCOMPARE(capture.files.size(), 2);
        const QString written = dir.filePath(u"written.pdf"_s);
        QVERIFY(writePayslipPdf(record, written));
        const QStringList writtenWords = textWords(PdfProbe(written).text());
        for (const QString &file : capture.files) {
            PdfProbe preview(file);
            QCOMPARE(preview.info().pages, 1);
            QVERIFY(preview.info().isPortrait());
            QCOMPARE(textWords(preview.text()), writtenWords);
            QCOMPARE(preview.codes(1, 300),
                     QStringList({u"CODE-128:PAY-2026-03-STF-007"_s,
                                  u"QR-Code:QUELLORA|PAYSLIP|STF-007|2026-03|NET=%1"_s.arg(
                                      record.net_pay.toFixed(2))}));
        }
    }

    // A register of 23 slips previews as two landscape pages numbered as the PDF's are; an
    // empty one opens no dialog at all.
    void registerPreview() {
        QList<PayslipRecord> payslips;
        for (int i = 1; i <= 23; ++i)
            payslips << slip(i);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        PreviewCapture capture;
        capture.answer(prompts, dir.path());

        previewPayrollRegister(nullptr, {}, u"March 2026"_s);
        QVERIFY(prompts.dialogTitles.isEmpty());

        previewPayrollRegister(nullptr, payslips, u"March 2026"_s);
        QCOMPARE(prompts.dialogTitles,
                 QStringList{u"Print Preview — Monthly Payroll Register (March 2026)"_s});
        QCOMPARE(capture.dialogSize, QSize(1060, 760));
        QCOMPARE(capture.orientation, QPageLayout::Landscape);
        PdfProbe preview(capture.files.value(0));
        const PdfInfo info = preview.info();
        QCOMPARE(info.pages, 2);
        QVERIFY(!info.isPortrait());
        const QString written = dir.filePath(u"written.pdf"_s);
        QVERIFY(writePayrollRegisterPdf(payslips, u"March 2026"_s, written));
        for (int page = 1; page <= 2; ++page) {
            QVERIFY(preview.text(page).contains(u"Page %1 of 2"_s.arg(page)));
            QCOMPARE(textWords(preview.text(page)), textWords(PdfProbe(written).text(page)));
        }
    }
};

// A desk screen first, the primary one, and a laptop's beside it.
QUELLORA_SCREENS_TEST_MAIN(PayrollPreviewsTest, QUELLORA_TESTS_DIR "/ui/previews/offscreen-screens.json")
#include "tst_payroll_previews.moc"
