// The gate pass slip: an A5 sheet on its side with the pass's particulars, its serial and the
// three stamp boxes; record and school texts printed as typed, markup and all.

#include "core/database/DatabaseManager.h"
#include "core/gatepasses/GatePassRecords.h"
#include "documents/gatepasses/GatePassSlip.h"
#include "support/DocumentFixtures.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Writes gate pass slips to temporary PDFs and checks the text read back from them. samplePass
// supplies a filled-in record, writtenText turns it into one line of page text plus a finding, and
// the slots check the finding before they search the text. The school's name is a setting in the
// shared DatabaseManager, so a slot that depends on a name sets it first, while the default case
// needs a database that holds none. The last slot reads no page and looks at how a refused write
// is reported.
GatePassRecord samplePass(int id) {
    GatePassRecord pass;
    pass.id = id;
    pass.student_id = 1;
    pass.admission_no = u"ADM-2026-001"_s;
    pass.student_name = u"Amina Wanjiru Otieno"_s;
    pass.grade_level = u"Grade 8 (JSS)"_s;
    pass.stream = u"North"_s;
    pass.pass_type = u"Medical / Hospital"_s;
    pass.reason = u"Dental appointment at Sub-County Hospital"_s;
    pass.authorized_by = u"Dr. Jane Karanja"_s;
    pass.accompanied_by = u"Mary Otieno (Mother)"_s;
    pass.departure_time = u"2026-03-02 09:30"_s;
    pass.expected_return_time = u"2026-03-02 16:30"_s;
    // This time and created_at hold minutes found in no other field, 15:55 and 09:31, so slipTexts
    // can prove both absent from the page with a plain search.
    pass.actual_return_time = u"2026-03-02 15:55"_s;
    pass.status = u"RETURNED"_s;
    pass.guardian_phone = u"+254712000001"_s;
    pass.created_at = u"2026-03-02T09:31:07"_s;
    return pass;
}

// Writes the slip and reads its one page back; empty with a finding when it is not one A5
// landscape page with the pass's title.
QString writtenText(const GatePassRecord &pass, QString *finding) {
    // The folder goes when the function returns, so the PDF has to be read before then.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"slip.pdf"_s);
    QString error;
    if (!writeGatePassSlipPdf(pass, path, &error)) {
        *finding = u"not written: "_s + error;
        return {};
    }
    const PdfProbe pdf(path);
    const PdfInfo info = pdf.info();
    // A5 on its side is 210 x 148 mm, which is 595.3 x 419.5 points; the 1.5 point tolerance
    // absorbs rounding by the PDF writer. A mismatch fills the finding but the text is still
    // returned, so callers compare the finding first.
    if (info.pages != 1 || qAbs(info.pageSizePoints.width() - 595.3) > 1.5 ||
        qAbs(info.pageSizePoints.height() - 419.5) > 1.5 ||
        info.title != u"Official Gate Pass Slip - "_s + gatePassNumber(pass.id))
        *finding = u"%1 pages of %2 x %3 pt titled %4"_s.arg(info.pages)
                       .arg(info.pageSizePoints.width())
                       .arg(info.pageSizePoints.height())
                       .arg(info.title);
    // As a reader sees it: the ligatures the font draws ("ﬁ") read as their letters.
    return pdf.text().normalized(QString::NormalizationForm_KC).simplified();
}

} // namespace

class GatePassSlipTest : public DocumentTestCase {
    Q_OBJECT

private slots:
    void slipTexts() {
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QString finding;
        const QString text = writtenText(samplePass(7), &finding);
        QCOMPARE(finding, QString());
        // The page text is upper-cased for the school line alone, so this check leaves open the
        // case the heading is drawn in; the texts below are matched with their case.
        QCOMPARE(PdfProbe::missingTexts(text.toUpper(), {u"GREENFIELD ACADEMY — TAVORI CODE QUELLORA"_s}),
                 QString());
        QCOMPARE(
            PdfProbe::missingTexts(
                text, {u"OFFICIAL BOARDING GATE PASS & EXEAT SLIP"_s, u"PASS SERIAL: EXEAT-0007"_s,
                       u"STATUS: RETURNED"_s, u"Learner Full Name: Amina Wanjiru Otieno"_s,
                       u"Admission Number: ADM-2026-001 | Grade: Grade 8 (JSS) (North)"_s,
                       u"Pass Classification: Medical / Hospital"_s,
                       u"Reason / Destination: Dental appointment at Sub-County Hospital"_s,
                       u"Accompanied By: Mary Otieno (Mother) | Guardian Tel: +254712000001"_s,
                       u"Authorized By: Dr. Jane Karanja"_s,
                       u"Departure Schedule: 2026-03-02 09:30 | Expected Return: 2026-03-02 16:30"_s,
                       u"MAIN GATE SECURITY CHECK-OUT"_s, u"DEPUTY PRINCIPAL / MATRON"_s,
                       u"SECURITY CHECK-IN ON RETURN"_s, u"Guard Sign, Date & Time Out"_s,
                       u"Official School Rubber Stamp"_s, u"Guard Sign, Date & Time In"_s,
                       u"This pass must be presented to the gate security officer upon exit and surrendered "
                       "upon return to the compound."_s}),
            QString());
        // Neither the return nor the issue time is printed.
        QVERIFY2(!text.contains(u"15:55"_s) && !text.contains(u"09:31"_s), qPrintable(text));
    }

    // Ids beyond four digits are printed whole; a school without a name is "Your School".
    void serialAndDefaultSchool() {
        // Id 7 prints as EXEAT-0007 in slipTexts, padded to four digits; 12345 is longer than the
        // padding and must keep all five.
        QString finding;
        const QString text = writtenText(samplePass(12345), &finding);
        QCOMPARE(finding, QString());
        QCOMPARE(PdfProbe::missingTexts(text, {u"PASS SERIAL: EXEAT-12345"_s}), QString());
        QCOMPARE(PdfProbe::missingTexts(text.toUpper(), {u"YOUR SCHOOL — TAVORI CODE QUELLORA"_s}),
                 QString());
    }

    // Whatever a record or the school's name holds is printed as typed, never read as markup.
    void recordTextIsPrintedAsTyped() {
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Kilimani <i>Hill</i> & Sons"_s));
        GatePassRecord pass = samplePass(8);
        // Read as markup, both tags would vanish from the page text and leave a lone X.
        pass.student_name = u"<img src=x><b>X"_s;
        // Successive arg calls would fill a %2 brought in by record text, and &amp; would shrink
        // to a bare & if it were not escaped itself.
        pass.reason = u"<script>alert(1)</script> & %2 &amp;"_s;
        pass.stream = u"</td></tr></table>East"_s;
        pass.status = u"<span style='color:white'>ACTIVE</span>"_s;
        QString finding;
        const QString text = writtenText(pass, &finding);
        QCOMPARE(finding, QString());
        QCOMPARE(
            PdfProbe::missingTexts(text.toUpper(), {u"KILIMANI <I>HILL</I> & SONS — TAVORI CODE QUELLORA"_s}),
            QString());
        QCOMPARE(
            PdfProbe::missingTexts(text, {u"Learner Full Name: <img src=x><b>X"_s,
                                          u"Reason / Destination: <script>alert(1)</script> & %2 &amp;"_s,
                                          u"Grade: Grade 8 (JSS) (</td></tr></table>East)"_s,
                                          u"STATUS: <span style='color:white'>ACTIVE</span>"_s}),
            QString());
    }

    // The folder "gone" is not created, so opening the file fails. The expected message carries
    // the full path, and an empty result from refusalFindings means it found nothing to object to.
    void failedWrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gone/slip.pdf"_s);
        QCOMPARE(
            refusalFindings([&](QString *error) { return writeGatePassSlipPdf(samplePass(1), path, error); },
                            u"Unable to open PDF file for writing: %1"_s.arg(path), dir.path()),
            QString());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(GatePassSlipTest)
#include "tst_gate_pass_slip.moc"
