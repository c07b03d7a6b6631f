// The end-of-term circular: the letter's texts with their standard wording where the studio left
// a field empty, the reference line built from the year and the term, the red notice only for a
// balance above one cent, and the QR payload.

#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"
#include "documents/circulars/EndOfTermCircular.h"
#include "support/DocumentFixtures.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"
#include "support/TestDatabase.h"

#include <QGuiApplication>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

class CircularTest : public DocumentTestCase {
    Q_OBJECT

public:
    CircularTest() : DocumentTestCase(QDateTime(QDate(2026, 11, 27), QTime(15, 0))) {}

private slots:
    void circularLetter() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // Each setting turns up in the expected texts below. The payment instructions replace the
        // line about the Bursar's Office, which referenceAndNotice expects because it sets none.
        for (const auto &[key, value] :
             {std::pair{u"school_name"_s, u"Greenfield Academy"_s}, std::pair{u"school_motto"_s, u"Strive"_s},
              std::pair{u"nemis_code"_s, u"NEMIS-12345"_s}, std::pair{u"school_address"_s, u"P.O. Box 12"_s},
              std::pair{u"school_phone"_s, u"0722 000 111"_s},
              std::pair{u"school_email"_s, u"office@school.example"_s},
              std::pair{u"principal_name"_s, u"Dr. Jane Mwangi"_s},
              std::pair{u"fee_payment_instructions"_s, u"Paybill 123456"_s}})
            QVERIFY(dbm->setSetting(key, value));
        StudentRecord learner = sampleLearner(1);
        // Even with the stream cleared, the class line is expected to read "Grade 7 (East)".
        learner.stream.clear();
        learner.boarding_status = u"Boarding"_s;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"circular.pdf"_s);
        // The term comes before the year. The four empty strings are the closing date, the opening
        // date, the guidance and the fees estimate, each replaced by standard wording.
        QVERIFY(writeCircularPdf(learner, u"Term 3"_s, u"2026"_s, QString(), QString(), QString(), QString(),
                                 path));
        PdfProbe pdf(path);
        QCOMPARE(pdf.layoutMismatch(1, true, u"End of Term Circular - Learner Number 1"_s), QString());
        QCOMPARE(
            PdfProbe::missingTexts(
                pdf.text().simplified(),
                {u"GREENFIELD ACADEMY"_s,
                 u"\"Strive\""_s,
                 u"P.O. Box 12 • Tel: 0722 000 111 • Email: office@school.example • NEMIS: NEMIS-12345"_s,
                 u"REF: QLA/CIR/2026/TERM_3"_s,
                 u"Date: 27 November 2026"_s,
                 u"TO THE PARENT / GUARDIAN OF: LEARNER NUMBER 1"_s,
                 u"Admission No: ADM-0001 | Class/Grade: Grade 7 (East) | Residency: Boarding"_s,
                 u"RE: END OF TERM 3 2026 VALEDICTORY & TERM CLOSING CIRCULAR"_s,
                 u"1. Term Closing & Academic Appreciation:"_s,
                 u"throughout Term 3. The school officially closed on Friday, 27th November 2026."_s,
                 u"2. Next Term Official Opening Date:"_s,
                 u"reopen for the next academic session on Tuesday, 5th January 2027."_s,
                 u"3. School Fees & Financial Obligation:"_s,
                 u"• Next Term Tuition & Fees Estimate: Refer to term fee schedule"_s,
                 u"• Current Outstanding Fee Balance: KES 12,500.51"_s,
                 u"• Paybill 123456 (Ref: ADM-0001)"_s,
                 u"NOTICE: Outstanding balance of"_s,
                 u"4. General Guidance & Holiday Assignments:"_s,
                 u"Learners have been issued holiday revision booklets"_s,
                 u"Yours faithfully in Education,"_s,
                 u"Dr. Jane Mwangi"_s,
                 u"PRINCIPAL & SECRETARY TO BOM"_s}),
            QString());
        const QImage page = pdf.render(1, 300);
        // The payload keeps the term as "Term 3", while the reference line turns it into TERM_3.
        QCOMPARE(PdfProbe::codes(page), QStringList{u"QR-Code:QUELLORA|CIRCULAR|ADM-0001|2026|Term 3"_s});
        QCOMPARE(PdfProbe::colourMismatches(page, {{{60, 275}, "#1e3a8a"},  // subject band
                                                   {{680, 560}, "#fef2f2"}, // the balance notice
                                                   {{500, 1000}, "#ffffff"}}),
                 QString());
    }

    // year: as passed, the setting standing in for an empty one; term: as the school names it.
    void referenceAndNotice_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("term");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("notice");
        // The setting says 2027 and the day is in 2026, so 2027 in the reference shows that an
        // empty year is filled from the setting. A balance of one cent is still too small for the
        // notice.
        QTest::newRow("year from the setting")
            << ""
            << "Term 2" << qint64(1)
            << QStringList{u"REF: QLA/CIR/2027/TERM_2"_s, u"RE: END OF TERM 2 2027 VALEDICTORY"_s}
            << "QUELLORA|CIRCULAR|ADM-0001|2027|Term 2" << false;
        // The passed 2026 must win over the setting's 2027. Two cents is the smallest balance that
        // brings the notice, and both blanks of the term become underscores in the reference.
        QTest::newRow("term with blanks")
            << "2026"
            << "Mid Term 1" << qint64(2)
            << QStringList{u"REF: QLA/CIR/2026/MID_TERM_1"_s, u"RE: END OF MID TERM 1 2026 VALEDICTORY"_s,
                           u"throughout Mid Term 1."_s}
            << "QUELLORA|CIRCULAR|ADM-0001|2026|Mid Term 1" << true;
        // A credit of 10000 cents prints with its minus sign as KES -100.00 and owes nothing, so
        // no notice appears.
        QTest::newRow("a credit") << "2026"
                                  << "Term 1" << qint64(-10000)
                                  << QStringList{u"Current Outstanding Fee Balance: KES -100.00"_s}
                                  << "QUELLORA|CIRCULAR|ADM-0001|2026|Term 1" << false;
    }
    void referenceAndNotice() {
        QFETCH(QString, year);
        QFETCH(QString, term);
        QFETCH(qint64, cents);
        QFETCH(QStringList, expected);
        QFETCH(QString, payload);
        QFETCH(bool, notice);
        // Set for every row, also those that pass a year, so that a writer preferring the setting
        // would be caught.
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2027"_s));
        StudentRecord learner = sampleLearner(1);
        learner.balance = Money::fromCents(cents);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"circular.pdf"_s);
        // The guidance carries a tag, an ampersand and a "%1". All must print as typed: a later
        // arg() call on text that already holds the guidance would swallow the "%1".
        QVERIFY(writeCircularPdf(learner, term, year, u"Friday, 4th December"_s, u"Monday, 11th January"_s,
                                 u"<b>Revise</b> & rest %1"_s, u"KES 30,000"_s, path));
        PdfProbe pdf(path);
        const QString text = pdf.text().simplified();
        // The dates are passed without a full stop, and the letter adds it: "Friday, 4th December"
        // ends its sentence as "4th December.".
        QCOMPARE(
            PdfProbe::missingTexts(
                text, expected + QStringList{u"closed on Friday, 4th December."_s,
                                             u"session on Monday, 11th January."_s,
                                             u"<b>Revise</b> & rest %1"_s, u"Fees Estimate: KES 30,000"_s,
                                             u"Quote Admission No ADM-0001 at the Bursar's Office."_s}),
            QString());
        // Compared with the flag and not merely looked for, so a notice that appears for one cent
        // or a credit fails as well.
        QCOMPARE(text.contains(u"NOTICE: Outstanding balance"_s), notice);
        QVERIFY(!text.contains(u"holiday revision booklets"_s));
        QCOMPARE(pdf.codes(1, 300), QStringList{u"QR-Code:"_s + payload});
    }

    void failedWrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gone/circular.pdf"_s);
        // Learner, term and year are all usable here, which leaves the folder that does not exist
        // as the reason for the refusal.
        QCOMPARE(refusalFindings(
                     [&](QString *error) {
                         return writeCircularPdf(sampleLearner(1), u"Term 1"_s, u"2026"_s, QString(),
                                                 QString(), QString(), QString(), path, error);
                     },
                     u"Unable to create PDF file: %1"_s.arg(path), dir.path()),
                 QString());
    }
};

int main(int argc, char **argv) {
    // Built first because fonts and painting depend on it; qExec then runs the cases and its
    // result is the exit code.
    QGuiApplication app(argc, argv);
    CircularTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_circular.moc"
