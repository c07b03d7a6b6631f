// CR-80 identity cards on an A4 sheet: the proof of one learner with the printer's panel, the
// batch of four pairs, the codes on the back read back by a scanner, and the badge and initials
// drawn from the record.

#include "core/database/AcademicFixture.h"
#include "core/learners/LearnerRecords.h"
#include "documents/reportcards/StudentIdCards.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

StudentRecord cardholder(int n, const QString &residency = u"Day Scholar"_s) {
    StudentRecord learner;
    learner.id = n;
    learner.admission_no = u"ADM-2026-%1"_s.arg(n, 4, 10, QLatin1Char('0'));
    learner.full_name = u"Learner%1 Wanjiru Otieno"_s.arg(n);
    learner.gender = u"Female"_s;
    learner.dob = u"2013-05-0%1"_s.arg(n % 10);
    learner.nemis_upi = u"UPI%1"_s.arg(n);
    learner.grade_level = u"Grade 7 (JSS)"_s;
    learner.stream = u"North"_s;
    learner.pathway = u"STEM"_s;
    learner.boarding_status = residency;
    learner.guardian_name = u"Guardian %1"_s.arg(n);
    learner.guardian_phone = u"+25471200000%1"_s.arg(n);
    return learner;
}

QList<StudentRecord> cardholders(int count) {
    QList<StudentRecord> learners;
    for (int i = 1; i <= count; ++i)
        learners << cardholder(i);
    return learners;
}

// A point of a card face, in its own 428 × 270 units, on the sheet.
QPointF onSheet(int pair, bool back, QPointF card) {
    return QPointF((back ? 520 : 48) + card.x() * 432 / 428, 120 + 314 * pair + card.y() * 272 / 270);
}

} // namespace

class StudentIdCardsTest : public DocumentTestCase {
    Q_OBJECT

public:
    StudentIdCardsTest() : DocumentTestCase(QDateTime(QDate(2026, 3, 9), QTime(10, 0))) {}

private slots:
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("three words") << "amina wanjiru hassan"
                                     << "AW";
        QTest::newRow("one word") << "Baraka"
                                  << "B";
        QTest::newRow("extra blanks") << "  chebet   kirui "
                                      << "CK";
        QTest::newRow("empty") << ""
                               << "";
    }
    void initials() {
        QFETCH(QString, name);
        QTEST(idCardInitials(name), "initials");
    }

    // The proof paints the first learner of the list only, names them in the printer's panel,
    // and carries the school's year everywhere it shows one; its codes read back.
    void proofOfTheFirstLearner() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2027"_s));
        QVERIFY(dbm->setSetting(u"school_motto"_s, u"Strive"_s));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"proof.pdf"_s);
        QString error;
        QVERIFY(writeIdCardsPdf(cardholders(3), true, path, &error));
        PdfProbe pdf(path);
        QCOMPARE(pdf.info().pages, 1);
        QCOMPARE(pdf.info().title, u"Student Identity Cards"_s);
        QString report;
        QVERIFY2(pdf.structureIsSound(&report), qPrintable(report));

        const QString text = foldBlanks(pdf.text());
        for (const QString &expected :
             {u"GREENFIELD ACADEMY — CR-80 SMART STUDENT ID CARD PRODUCTION SHEET"_s,
              u"HIGH-RESOLUTION DOUBLE-SIDED CR-80 PROOF"_s, u"LEARNER1 WANJIRU OTIENO"_s,
              u"OFFICIAL STUDENT IDENTITY CARD • 2027"_s, u"VALID THRU: DEC 2027"_s, u"\"Strive\""_s,
              u"Guardian: Guardian 1"_s, u"Cardholder: Learner1 Wanjiru Otieno (ADM-2026-0001)"_s,
              u"Academic Year: 2027"_s, u"SERIAL: ADM-2026-0001"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n---\n"_s + text));
        QVERIFY(!text.contains(u"LEARNER2"_s, Qt::CaseInsensitive));

        QCOMPARE(pdf.codes(1, 300),
                 (QStringList{u"CODE-128:ADM-2026-0001-UPI1"_s,
                              u"QR-Code:QUELLORA|ID|ADM-2026-0001|UPI1|2027"_s}));
    }

    // Ten learners on the batch: three sheets of four, four and two pairs, in list order, each
    // with its heading, every learner once, no panel.
    void batchOfTenPrintsThreeSheets() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"batch.pdf"_s);
        QVERIFY(writeIdCardsPdf(cardholders(10), false, path));
        PdfProbe pdf(path);
        QCOMPARE(pdf.info().pages, 3);
        const QList<QList<int>> onSheets = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10}};
        for (int sheet = 1; sheet <= 3; ++sheet) {
            const QString text = foldBlanks(pdf.text(sheet));
            QVERIFY2(text.contains(u"BATCH MULTI-CARD PRODUCTION SHEET"_s), qPrintable(text));
            QVERIFY(!text.contains(u"PVC CARD PRINTER"_s));
            QStringList expected;
            for (int n = 1; n <= 10; ++n) {
                const bool here = onSheets.at(sheet - 1).contains(n);
                QCOMPARE(text.contains(u"LEARNER%1 WANJIRU OTIENO"_s.arg(n)), here);
                if (here)
                    expected << u"CODE-128:ADM-2026-%1-UPI%2"_s.arg(n, 4, 10, QLatin1Char('0')).arg(n)
                             << u"QR-Code:QUELLORA|ID|ADM-2026-%1|UPI%2|2026"_s
                                    .arg(n, 4, 10, QLatin1Char('0'))
                                    .arg(n);
            }
            expected.sort();
            QCOMPARE(pdf.codes(sheet, 300), expected);
        }
        // Each pair's front header band is dark, in the slots the sheet sets them.
        const QImage page = pdf.render(1, 200);
        for (int pair = 0; pair < 4; ++pair) {
            const QColor band = PdfProbe::colourAt(page, onSheet(pair, false, {300, 4}));
            QVERIFY2(band.lightness() < 120, qPrintable(u"pair %1: %2"_s.arg(pair).arg(band.name())));
        }
    }

    // A card scanned on its own at an office scanner's 300 dpi gives back its bar code, for
    // admission numbers and UPIs as long as the school's own.
    void barCodeReadsFromTheCardAt300Dpi_data() {
        QTest::addColumn<bool>("proof");
        QTest::addColumn<int>("pair");
        QTest::newRow("proof") << true << 0;
        QTest::newRow("batch, last pair") << false << 3;
    }
    void barCodeReadsFromTheCardAt300Dpi() {
        QFETCH(bool, proof);
        QFETCH(int, pair);
        QList<StudentRecord> learners = cardholders(4);
        for (int n = 1; n <= 4; ++n) {
            learners[n - 1].admission_no = u"ADM-2026-%1"_s.arg(n, 3, 10, QLatin1Char('0'));
            learners[n - 1].nemis_upi = u"UPI-KE-900%1A"_s.arg(n);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cards.pdf"_s);
        QVERIFY(writeIdCardsPdf(learners, proof, path));
        const QImage page = PdfProbe(path).render(1, 300);
        const qreal pixelsPerUnit = page.width() / 1000.0;
        const QRectF back = QRectF(onSheet(pair, true, {0, 0}), onSheet(pair, true, {428, 270}));
        const QImage card =
            page.copy(QRectF(back.topLeft() * pixelsPerUnit, back.size() * pixelsPerUnit).toRect());
        const StudentRecord &holder = learners.at(pair);
        const QStringList codes = PdfProbe::codes(card);
        QVERIFY2(codes.contains(u"CODE-128:"_s + idCardBarcodeText(holder)), qPrintable(codes.join(u'\n')));
    }

    // A boarder of any kind gets the green badge, a day scholar the blue one.
    void boardingBadge_data() {
        QTest::addColumn<QString>("residency");
        QTest::addColumn<QString>("fill");
        QTest::newRow("full boarder") << "Full Boarder"
                                      << "#dcfce7";
        QTest::newRow("weekly, lower case") << "weekly boarding"
                                            << "#dcfce7";
        QTest::newRow("day scholar") << "Day Scholar"
                                     << "#dbeafe";
    }
    void boardingBadge() {
        QFETCH(QString, residency);
        QFETCH(QString, fill);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"badge.pdf"_s);
        QVERIFY(writeIdCardsPdf({cardholder(1, residency)}, true, path));
        const QImage page = PdfProbe(path).render(1, 300);
        const QColor at = PdfProbe::colourAt(page, onSheet(0, false, {21, 207}));
        QVERIFY2(similarColour(at, QColor::fromString(fill)), qPrintable(at.name()));
        QVERIFY(PdfProbe(path).text().contains(residency.toUpper()));
    }

    // Nothing to print: the sheet's heading only.
    void emptyListGivesTheHeadingOnly() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"empty.pdf"_s);
        QVERIFY(writeIdCardsPdf({}, false, path));
        const QString text = foldBlanks(PdfProbe(path).text()).trimmed();
        QVERIFY2(text.startsWith(u"REGISTERED SCHOOL INSTITUTION — CR-80"_s), qPrintable(text));
        QVERIFY(text.endsWith(u"PROPORTIONS)"_s));
        QVERIFY(PdfProbe(path).codes(1, 150).isEmpty());
    }
};

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    StudentIdCardsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_student_id_cards.moc"
