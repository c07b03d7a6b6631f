// The merit and leaving certificates as PDF files: their pages, their texts with the stand-ins
// for what a record leaves empty, and the QR payloads a scanner reads back.

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/learners/LearnerRecords.h"
#include "documents/certificates/LeavingCertificate.h"
#include "documents/certificates/MeritCertificate.h"
#include "support/DocumentFixtures.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"
#include "support/TestDatabase.h"

#include <QGuiApplication>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Writes both certificates for one made-up learner and checks the one-page files through PdfProbe:
// layout and title, the texts a reader sees, the QR payload, and for the landscape merit
// certificate colours at chosen points. The learner from leaver() has every field filled that the
// expected texts name, and a case blanks or replaces only what it is about. School details reach
// the writers through the settings, so cases store them before writing. The serial is also tested
// alone, without a PDF.
StudentRecord leaver() {
    StudentRecord learner = sampleLearner(42);
    learner.admission_no = u"ADM-2026-0042"_s;
    learner.full_name = u"Amina Hassan"_s;
    learner.nemis_upi = u"UPI-778"_s;
    learner.dob = u"2012-05-14"_s;
    learner.gender = u"Female"_s;
    // The blanks around the date are deliberate: the leaving certificate is expected to print
    // "2019-01-07 (Grade 9)", so the writer has to trim it.
    learner.admission_date = u"  2019-01-07  "_s;
    learner.grade_level = u"Grade 9"_s;
    learner.stream = u"West"_s;
    learner.pathway = u"STEM"_s;
    return learner;
}

// The serif face sets "ff" and "fi" as ligatures, which pdftotext hands back as one character.
QString simplifiedText(const QString &path) {
    // Compatibility normalization splits the ligatures back into letters. Simplifying then turns
    // line breaks into single blanks, so an expected sentence matches wherever the page wrapped
    // it.
    return PdfProbe(path).text().normalized(QString::NormalizationForm_KC).simplified();
}

} // namespace

// The day given to the base appears in two forms, "05 March 2027" on the merit certificate and "05
// Mar 2027" on the leaving one; a change of day must reach both.
class CertificatesTest : public DocumentTestCase {
    Q_OBJECT

public:
    // Not 2026: the leaving certificate's serial takes the school's academic year, not the date.
    CertificatesTest() : DocumentTestCase(QDateTime(QDate(2027, 3, 5), QTime(9, 0))) {}

private slots:
    void meritCertificate() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QVERIFY(dbm->setSetting(u"school_motto"_s, u"Knowledge is Light"_s));
        QVERIFY(dbm->setSetting(u"principal_name"_s, u"Dr. Jane Mwangi"_s));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"merit.pdf"_s);
        // The title is printed in capitals but goes into the QR payload as given. The citation
        // holds a tag and an ampersand because both must appear on the page as typed, not be read
        // as markup.
        QVERIFY(
            writeCertificatePdf(leaver(), u"Best in Mathematics"_s,
                                u"For outstanding performance in the <b>county</b> mathematics contest & for "
                                "helping classmates."_s,
                                path));
        PdfProbe pdf(path);
        // The probe's checks return a description of what is wrong, so an empty string is the pass
        // and a failure prints its own reason.
        QCOMPARE(pdf.layoutMismatch(1, false, u"Certificate - Amina Hassan"_s), QString());
        QCOMPARE(PdfProbe::missingTexts(
                     simplifiedText(path),
                     {u"GREENFIELD ACADEMY"_s, u"\"Knowledge is Light\""_s, u"BEST IN MATHEMATICS"_s,
                      u"This Official Certificate of Merit is Proudly Presented to"_s, u"AMINA HASSAN"_s,
                      u"the <b>county</b> mathematics contest &"_s, u"05 March 2027"_s, u"DATE OF ISSUANCE"_s,
                      u"Dr. Jane Mwangi"_s, u"PRINCIPAL / DIRECTOR SEAL"_s}),
                 QString());
        const QImage page = pdf.render(1, 300);
        // "QR-Code:" is the reader's prefix and not part of the payload. Comparing with a list of
        // one also fails if a second code is on the page.
        QCOMPARE(PdfProbe::codes(page),
                 QStringList{u"QR-Code:QUELLORA|CERT|ADM-2026-0042|Best in Mathematics|05 March 2027"_s});
        // The points are in page units and sit in narrow gaps, such as the one between frames at y
        // 45 and 57, so a shift in the layout means choosing them again.
        QCOMPARE(PdfProbe::colourMismatches(page,
                                            {{{700, 45}, "#fffbeb"},  // between the outer and middle frames
                                             {{700, 57}, "#ffffff"},  // between the middle and inner frames
                                             {{56, 56}, "#d97706"},   // a corner dot
                                             {{345, 300}, "#fef3c7"}, // the ribbon
                                             {{700, 600}, "#ffffff"}},
                                            false),
                 QString());
    }

    // The ribbon is 740 units at least and 1180 at most, centred; the payload keeps the title as
    // given, an empty one leaving two bars side by side.
    void meritRibbon_data() {
        // Both edges follow from a centred ribbon on a page 1414 units wide: (1414 - 740) / 2 =
        // 337 at the least width and (1414 - 1180) / 2 = 117 at the greatest.
        QTest::addColumn<QString>("title");
        QTest::addColumn<qreal>("left"); // the ribbon's left edge on the page
        QTest::newRow("short") << "Star" << 337.0;
        QTest::newRow("empty") << "" << 337.0;
        QTest::newRow("very long") << QString(u"Distinguished Service to the School Community "_s.repeated(3))
                                   << 117.0;
    }
    void meritRibbon() {
        QFETCH(QString, title);
        QFETCH(qreal, left);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"merit.pdf"_s);
        QVERIFY(writeCertificatePdf(leaver(), title, u"Well done."_s, path));
        const QImage page = PdfProbe(path).render(1, 200);
        // Samples 8 units to each side of the edge pin it down: for 337 the page must be tinted at
        // 345 and white at 329.
        QCOMPARE(PdfProbe::colourMismatches(
                     page, {{{left + 8, 300}, "#fef3c7"}, {{left - 8, 300}, "#ffffff"}}, false),
                 QString());
        // The long title ends in a blank, which the payload must keep before the next bar. The
        // empty one gives "ADM-2026-0042||05 March 2027".
        QCOMPARE(PdfProbe::codes(page),
                 QStringList{u"QR-Code:QUELLORA|CERT|ADM-2026-0042|%1|05 March 2027"_s.arg(title)});
    }

    void leavingCertificate() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QVERIFY(dbm->setSetting(u"nemis_code"_s, u"NEMIS-12345"_s));
        QVERIFY(dbm->setSetting(u"school_address"_s, u"P.O. Box 12"_s));
        QVERIFY(dbm->setSetting(u"school_phone"_s, u"0722 000 111"_s));
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2026"_s));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"leaving.pdf"_s);
        QVERIFY(writeLeavingCertificatePdf(leaver(), QString(), QString(), QString(), path));
        PdfProbe pdf(path);
        QCOMPARE(pdf.layoutMismatch(1, true, u"Official Leaving Certificate - Amina Hassan"_s), QString());
        // The serial takes 2026 from the setting although the day is in 2027, and drops the
        // hyphens of the admission number: ADM-2026-0042 becomes ADM20260042.
        QCOMPARE(
            PdfProbe::missingTexts(
                pdf.text().simplified(),
                {u"REPUBLIC OF KENYA"_s,
                 u"MINISTRY OF EDUCATION"_s,
                 u"GREENFIELD ACADEMY"_s,
                 u"NEMIS / MOE Registration Code: NEMIS-12345 • P.O. Box 12 • Tel: 0722 000 111"_s,
                 u"OFFICIAL CERTIFICATE OF LEAVING / TRANSFER"_s,
                 u"SERIAL NO: MOE-LC-2026-ADM20260042"_s,
                 u"NEMIS UPI: UPI-778"_s,
                 u"Full Name of Learner: AMINA HASSAN"_s,
                 u"Admission Number: ADM-2026-0042"_s,
                 u"Date of Birth & Gender: 2012-05-14 (Female)"_s,
                 u"Date of Admission: 2019-01-07 (Grade 9)"_s,
                 u"Date of Leaving: 05 Mar 2027"_s,
                 u"Class / Grade on Leaving: Grade 9 (West Stream)"_s,
                 u"Curriculum & Pathway: Kenyan CBC (2-6-3-3-3) — STEM"_s,
                 u"CONDUCT, ATTENDANCE & DILIGENCE: Exemplary. Demonstrated outstanding personal discipline"_s,
                 u"Participated in school co-curricular programs, sports, clubs, and institutional "
                 u"citizenship "
                 "initiatives in good standing."_s,
                 u"A pleasant, obedient, and hardworking learner"_s,
                 u"School Principal"_s,
                 u"PRINCIPAL / HEAD OF INSTITUTION"_s,
                 u"Valid with official school rubber stamp"_s}),
            QString());
        QCOMPARE(pdf.codes(1, 300),
                 QStringList{u"QR-Code:QUELLORA|LEAVING_CERT|ADM-2026-0042|UPI-778|MOE_VERIFIED"_s});
    }

    // The serial's year is the "academic_year" setting, else the year of today (2027 here).
    void leavingCertificateSerialYear_data() {
        QTest::addColumn<QString>("academicYear"); // null: no setting
        QTest::addColumn<QString>("serial");
        // 2025 differs from both the day's year and the year in the admission number, so the
        // serial can only have taken it from the setting.
        QTest::newRow("the school's year") << u"2025"_s << u"SERIAL NO: MOE-LC-2025-ADM20260042"_s;
        QTest::newRow("no setting") << QString() << u"SERIAL NO: MOE-LC-2027-ADM20260042"_s;
        QTest::newRow("blank setting") << u" "_s << u"SERIAL NO: MOE-LC-2027-ADM20260042"_s;
    }
    void leavingCertificateSerialYear() {
        QFETCH(QString, academicYear);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Null and blank are different rows: null removes the setting, while a single blank is
        // stored. Testing with isEmpty would also be true for an empty text and blur that line.
        if (academicYear.isNull())
            QVERIFY(SettingsStore(dbm->database()).remove(u"academic_year"_s));
        else
            QVERIFY(dbm->setSetting(u"academic_year"_s, academicYear));
        QTEST(leavingCertificateSerial(leaver()), "serial");
    }

    // Blank admission dates give the register's wording; given texts print as they stand, even
    // one that is no date or is only blanks.
    void leavingCertificateTexts_data() {
        QTest::addColumn<QString>("admitted");
        QTest::addColumn<QString>("leaving");
        QTest::addColumn<QString>("conduct");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("absent");
        // Admission and conduct treat blanks differently. An admission date of blanks counts as
        // missing and gets the register's wording, but a conduct of blanks is a given text, so the
        // standard "Exemplary." must stay away in both rows.
        QTest::newRow("no admission date")
            << ""
            << "end of term"
            << "Courteous <and> kind."
            << QStringList{u"Date of Admission: On Institutional Record (Grade 9)"_s,
                           u"Date of Leaving: end of term"_s, u"Courteous <and> kind."_s}
            << "Exemplary.";
        QTest::newRow("blank admission date")
            << "   "
            << "2027-03-01"
            << "  "
            << QStringList{u"Date of Admission: On Institutional Record (Grade 9)"_s,
                           u"Date of Leaving: 2027-03-01"_s}
            << "Exemplary.";
    }
    void leavingCertificateTexts() {
        QFETCH(QString, admitted);
        QFETCH(QString, leaving);
        QFETCH(QString, conduct);
        QFETCH(QStringList, expected);
        QFETCH(QString, absent);
        StudentRecord learner = leaver();
        learner.admission_date = admitted;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"leaving.pdf"_s);
        QVERIFY(writeLeavingCertificatePdf(learner, leaving, conduct, u"Remarks of our own."_s, path));
        const QString text = simplifiedText(path);
        QCOMPARE(PdfProbe::missingTexts(text, expected + QStringList{u"Remarks of our own."_s}), QString());
        // A conduct of blanks leaves nothing to look for in the text, so the check is that the
        // standard sentence is absent.
        QVERIFY2(!text.contains(absent), qPrintable(text));
        QVERIFY(!text.contains(u"A pleasant, obedient"_s));
    }

    void failedWrites() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gone/out.pdf"_s);
        // The folder "gone" does not exist, so neither writer can open its file. Each has its own
        // message, "open ... for writing" here and "create" for the leaving certificate, and the
        // two must not be merged.
        QCOMPARE(
            refusalFindings(
                [&](QString *error) { return writeCertificatePdf(leaver(), u"T"_s, u"C"_s, path, error); },
                u"Unable to open PDF file for writing: %1"_s.arg(path), dir.path()),
            QString());
        QCOMPARE(refusalFindings(
                     [&](QString *error) {
                         return writeLeavingCertificatePdf(leaver(), QString(), QString(), QString(), path,
                                                           error);
                     },
                     u"Unable to create PDF file: %1"_s.arg(path), dir.path()),
                 QString());
    }
};

int main(int argc, char **argv) {
    // The application object has to outlive the test, whose cases paint and render pages.
    QGuiApplication app(argc, argv);
    CertificatesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_certificates.moc"
