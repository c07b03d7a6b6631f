// Fee reminder notices, several to a sheet: how a run of learners divides into sheets, what each
// slip says and where it stands, and the writer's refusals.

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"
#include "documents/notices/FeeNotices.h"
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

StudentRecord learner(int n) {
    return sampleLearner(n);
}

// sheets() relies on position: entry n - 1 here has to be the learner that learner(n) returns,
// with ADM-0001 first. A count of 0 serves refusals() as the empty run.
QList<StudentRecord> learners(int count) {
    return sampleLearners(count);
}

} // namespace

// The tests go from arithmetic to paper: the notices per sheet and the sheet count are checked as
// plain functions, then a run is written to a temporary folder and PdfProbe reads back its text
// and colours. The same sample learners, numbered from 1, feed the writer and the expectations.
class FeeNoticesTest : public DocumentTestCase {
    Q_OBJECT

private slots:
    // requested: the notices per sheet asked for; perSheet: what the sheets carry.
    void sheets_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("perSheet");
        QTest::addColumn<int>("sheets");
        // The sheet count rounds up: 7 learners at 3 fill two sheets and leave one slip for a
        // third, while 6 at 3 end exactly on the second with no blank sheet after it.
        QTest::newRow("7 at 3") << 7 << 3 << 3 << 3;
        QTest::newRow("6 at 3") << 6 << 3 << 3 << 2;
        QTest::newRow("1 at 2") << 1 << 2 << 2 << 1;
        QTest::newRow("5 at 2") << 5 << 2 << 2 << 3;
        QTest::newRow("2 at 4") << 2 << 4 << 4 << 1;
        QTest::newRow("9 at 4") << 9 << 4 << 4 << 3;
        // Requests outside 2 to 4 are pulled to the nearer end. Asked for 1, five learners go 2 +
        // 2 + 1 on three sheets; asked for 9, ten learners go 4 + 4 + 2, also three.
        QTest::newRow("1 asked, 2 given") << 5 << 1 << 2 << 3;
        QTest::newRow("0 asked, 2 given") << 4 << 0 << 2 << 2;
        QTest::newRow("9 asked, 4 given") << 10 << 9 << 4 << 3;
        QTest::newRow("negative asked") << 3 << -5 << 2 << 2;
    }
    void sheets() {
        QFETCH(int, count);
        QFETCH(int, requested);
        QFETCH(int, perSheet);
        QFETCH(int, sheets);
        QCOMPARE(feeNoticesPerSheet(requested), perSheet);
        // The count function gets the raw request, not the corrected one, so it has to apply the
        // same limits itself or it would disagree with the file written below.
        QCOMPARE(feeNoticeSheetCount(count, requested), sheets);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notices.pdf"_s);
        QVERIFY(writeFeeNoticesPdf(learners(count), requested, u"Term 2"_s, QString(), QString(), QString(),
                                   path));
        PdfProbe pdf(path);
        QCOMPARE(pdf.layoutMismatch(sheets, true, u"Fee Reminder Notices"_s), QString());
        // In list order, each sheet with its own learners and a cut line between two of them.
        for (int sheet = 1; sheet <= sheets; ++sheet) {
            const QString text = pdf.text(sheet);
            // The number of the sheet's first learner, counted from 1. With 7 at 3, sheet 3 starts
            // at 7 and holds min(3, 7 - 7 + 1) = 1 slip, which means one heading and no cut line.
            const int first = (sheet - 1) * perSheet + 1;
            const int onSheet = qMin(perSheet, count - first + 1);
            QCOMPARE(int(text.count(u"FEE PAYMENT NOTICE"_s)), onSheet);
            QCOMPARE(int(text.count(u"Cut Here"_s)), onSheet - 1);
            qsizetype at = 0;
            for (int n = first; n < first + onSheet; ++n) {
                // Each search starts where the last number was found, so the numbers must follow
                // one another in list order. A miss gives -1, and the QVERIFY2 below leaves the
                // test before that could become a starting point.
                at = text.indexOf(learner(n).admission_no, at);
                QVERIFY2(at >= 0,
                         qPrintable(learner(n).admission_no + u" on sheet "_s + QString::number(sheet)));
            }
        }
    }

    // What one slip prints, with the stand-ins for an empty stream, phone and due date; record
    // text is printed as it stands, markup and all.
    void slipTexts() {
        QList<StudentRecord> run{learner(1), learner(2)};
        // Just the first learner loses stream and phone. The slip is then expected to say East for
        // the stream and leave empty brackets for the phone, while the second learner keeps North
        // and a number for comparison.
        run[0].stream.clear();
        run[0].guardian_phone.clear();
        // Read as rich text, the tags would vanish from the page; put through a chain of arg()
        // calls, the %1 could be filled with another field. The expected text has both intact,
        // with the name in capitals.
        run[1].full_name = u"<b>Wanjiku & Sons</b> %1"_s;
        // A credit keeps its sign on the slip: -5000 cents is printed as KES -50.00.
        run[1].balance = -Money::fromCents(5000);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notices.pdf"_s);
        QVERIFY(writeFeeNoticesPdf(run, 3, u"Term 2"_s, QString(), QString(), u"a remark"_s, path));
        const QString text = PdfProbe(path).text();
        QCOMPARE(PdfProbe::missingTexts(
                     text, {u"REGISTERED SCHOOL INSTITUTION"_s, u"FEE PAYMENT NOTICE • Term 2"_s,
                            u"LEARNER NUMBER 1 (ADM-0001)"_s,
                            u"Grade/Stream: Grade 7 (East) • Guardian: Guardian 1 ()"_s,
                            u"Grade/Stream: Grade 7 (North) • Guardian: Guardian 2 (0700 000 002)"_s,
                            u"TOTAL OUTSTANDING BALANCE:"_s, u"KES 12,500.51"_s, u"KES -50.00"_s,
                            u"<B>WANJIKU & SONS</B> %1 (ADM-0002)"_s, u"Payment Instructions:"_s,
                            u"Due Date: Immediate / Before Opening"_s, u"Bursar Stamp & Signature"_s}),
                 QString());
        // The remark is handed to the writer as the last text before the path, and the slip is
        // expected not to show it.
        QVERIFY(!text.contains(u"a remark"_s));
    }

    // The first non-empty of the run's channels, the school's setting and the counter's words.
    void instructions_data() {
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        // Both sources are filled here, so the row proves that the channels given for the run win
        // over the stored setting.
        QTest::newRow("channels") << "Paybill 123456, Acc: ADM"
                                  << "Bank: KCB 0011"
                                  << "Paybill 123456, Acc: ADM";
        QTest::newRow("setting") << ""
                                 << "Bank: KCB 0011"
                                 << "Bank: KCB 0011";
        // The counter's words carry the learner's own admission number, ADM-0001 for learner(1),
        // so this text is made per slip and is not one fixed sentence.
        QTest::newRow("neither")
            << ""
            << ""
            << "Pay via the school Bursar's office or official school bank/mobile account "
               "using Admission No: ADM-0001";
    }
    void instructions() {
        QFETCH(QString, channels);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        // The setting is stored just for rows that have one, so "neither" runs without an empty
        // value being written.
        if (!setting.isEmpty())
            QVERIFY(DatabaseManager::instance()->setSetting(u"fee_payment_instructions"_s, setting));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notices.pdf"_s);
        QVERIFY(writeFeeNoticesPdf({learner(1)}, 2, u"Term 1"_s, u"15 January 2027"_s, channels, QString(),
                                   path));
        // A long instruction may wrap on the slip; simplified() turns the breaks into single
        // spaces so that the sentence can be found whole.
        const QString text = PdfProbe(path).text().simplified();
        QVERIFY2(text.contains(expected), qPrintable(text));
        QVERIFY(text.contains(u"Due Date: 15 January 2027"_s));
    }

    // Slots fill the sheet from the top with 20-unit gaps: the header bands stand where the slot
    // heights put them and the rest of a short sheet stays blank.
    void slotPlaces_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("perSheet");
        QTest::addColumn<QList<qreal>>("bands"); // the header band of each filled slot
        QTest::addColumn<QList<qreal>>("blank"); // points left white
        // The bands of a four-slot sheet lie 346.5 apart, a slot of 326.5 and the gap of 20. The
        // third and fourth would fall at 723 and about 1070, so those points must be white when
        // two slots are filled.
        QTest::newRow("2 of 4") << 2 << 4 << QList<qreal>{30, 376.5} << QList<qreal>{723, 1000, 1070};
        // Here the step is 462, a slot of 442 and the gap. Three such slots with two gaps take
        // 1366 units, the same as four of 326.5 with three gaps. Two to a sheet are then 673 high,
        // which puts the second band at 723, the blank point of the next row.
        QTest::newRow("3 of 3") << 3 << 3 << QList<qreal>{30, 492, 954} << QList<qreal>{400};
        QTest::newRow("1 of 2") << 1 << 2 << QList<qreal>{30} << QList<qreal>{723, 1000};
    }
    void slotPlaces() {
        QFETCH(int, count);
        QFETCH(int, perSheet);
        QFETCH(QList<qreal>, bands);
        QFETCH(QList<qreal>, blank);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notices.pdf"_s);
        QVERIFY(writeFeeNoticesPdf(learners(count), perSheet, u"Term 1"_s, QString(), QString(), QString(),
                                   path));
        QList<PdfProbe::ColourSample> samples;
        for (qreal y : bands)
            samples << PdfProbe::ColourSample{{620, y}, "#1e3a8a"};
        for (qreal y : blank)
            samples << PdfProbe::ColourSample{{700, y}, "#ffffff"};
        // Rendering page 1 is enough, as no row has more learners than fit on one sheet.
        QCOMPARE(PdfProbe::colourMismatches(PdfProbe(path).render(1, 100), samples), QString());
    }

    void refusals_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("missingFolder");
        QTest::addColumn<QString>("message");
        QTest::newRow("no learners") << 0 << false << "No student records provided for fee notices.";
        // The message stays a template because the temporary folder, and so the path, is not known
        // until the test runs.
        QTest::newRow("missing folder") << 2 << true << "Unable to create PDF file: %1";
    }
    void refusals() {
        QFETCH(int, count);
        QFETCH(bool, missingFolder);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // For the empty run the folder does exist, so the refusal can come from the missing
        // learners alone.
        const QString path = (missingFolder ? dir.filePath(u"gone"_s) : dir.path()) + u"/notices.pdf"_s;
        // The path is filled in just where the message has a marker, since arg() on a text without
        // one logs a warning.
        QCOMPARE(refusalFindings(
                     [&](QString *error) {
                         return writeFeeNoticesPdf(learners(count), 3, u"Term 1"_s, QString(), QString(),
                                                   QString(), path, error);
                     },
                     message.contains(u"%1"_s) ? message.arg(path) : message, dir.path()),
                 QString());
    }
};

// The application object is built before the test and outlives it, since writing and rendering
// pages need Qt's font and image support.
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    FeeNoticesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fee_notices.moc"
