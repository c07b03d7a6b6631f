// The official fee receipt of a recorded payment as a PDF: one A4 page whose codes read back as
// the receipt, the texts and colours in their places, and a writer that never leaves a broken
// or half-written file where an earlier one stood.

#include "core/curriculum/LocalizationManager.h"
#include "core/finance/FinanceFixture.h"
#include "core/util/Files.h"
#include "documents/kit/PdfOutput.h"
#include "documents/latex/LatexSources.h"
#include "documents/receipts/FeeReceipt.h"
#include "documents/receipts/ThermalReceipt.h"
#include "support/LimitedWrite.h"
#include "support/PdfProbe.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/UnreadableColumn.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// %1 is the full target path. failedWritesKeepTheOldFile() expects this one sentence whatever the
// obstacle was.
const QString kOpenError = u"Unable to open PDF file for writing: %1"_s;

// A receipt that is never posted to the ledger; the tests hand it straight to the writers. Its
// 150000 cents appear as 1500.00 in the payload, and the codes in kindAndCodes() are built from
// its receipt number.
FeeTransactionRecord sampleReceipt() {
    FeeTransactionRecord tx;
    tx.receipt_no = u"RCT-2026-0042"_s;
    tx.tx_type = u"PAYMENT"_s;
    tx.votehead = u"Tuition"_s;
    tx.payment_method = u"M-Pesa"_s;
    tx.reference_code = u"QAB12CD34"_s;
    tx.amount = Money::fromCents(150000);
    tx.term = u"Term 1"_s;
    tx.academic_year = u"2026"_s;
    tx.tx_date = u"2026-03-01"_s;
    tx.recorded_by = u"Bursar"_s;
    return tx;
}

// Goes with sampleReceipt() and, like it, has no row in the database. Balance and UPI keep their
// defaults.
StudentRecord sampleLearner() {
    StudentRecord learner;
    learner.admission_no = u"ADM-2026-0007"_s;
    learner.full_name = u"Amina Hassan"_s;
    learner.grade_level = u"Grade 7"_s;
    learner.stream = u"North"_s;
    return learner;
}

// The direct tests and the child process started for the obstructed folders both write through
// this function, so they produce the same receipt. main() passes it to runLimitedWriteChild, which
// fixes its signature; message may be null.
bool writeSample(const QString &path, QString *message) {
    return writeFeeReceiptPdf(sampleReceipt(), sampleLearner(), path, message);
}

// Hidden and System are asked for so that a leftover temporary file and a FIFO show up too. A
// folder that does not exist gives an empty list.
QStringList folderEntries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Each test runs in a school of its own, opened by init() and removed by cleanup(). Receipts come
// either from the ledger or from the two sample records, are written to a temporary folder and
// read back by PdfProbe. The failure tests also compare the folder's entries and the earlier
// file's bytes before and after, and two of their cases run in a child process that enters through
// main().
class FeeReceiptTest : public QObject {
    Q_OBJECT

    FinanceSchool *m_school = nullptr;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // Runs once before the tests. When a tool the probe depends on is missing, the failure
        // here stops the whole run with the names of the tools, instead of failing later in each
        // test that reads a PDF.
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
    }

    void init() {
        m_school = new FinanceSchool;
        QVERIFY(m_school->ok());
        // Loaded after the school is open and anew for each test, so that the locale settings in
        // use belong to this school and not to the one before.
        LocalizationManager::instance()->loadLocaleSettings();
    }

    void cleanup() {
        delete m_school;
        // Cleared so that no pointer to the deleted school stays behind between two tests.
        m_school = nullptr;
        // kindAndCodes() switches the default locale to German. The reset stands here because a
        // failed check leaves the test function early, and a reset at its end would then be
        // skipped.
        QLocale::setDefault(QLocale::c());
    }

    // A payment recorded through the ledger, its learner found by id, written and read back.
    void recordedPaymentGivesOneA4Page() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(schoolSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QVERIFY(schoolSetting(u"school_phone"_s, u"0722 000 111"_s));
        const int learnerId = addLearner(u"ADM-2026-0042"_s, u"Amina Hassan"_s);
        QVERIFY(learnerId > 0);
        // The invoice raises the balance to 5,000 and the payment of 1,500 brings it down to
        // 3,500. Being the second transaction, the payment is expected to carry the receipt number
        // RCT-2026-0002.
        FeeTransactionRecord invoice = payment(learnerId, shillings(5000), u"INVOICE"_s);
        QVERIFY(dbm->recordFeeTransaction(invoice));
        FeeTransactionRecord paid = payment(learnerId, shillings(1500));
        paid.payment_method = u"M-Pesa"_s;
        paid.reference_code = u"QAB12CD34"_s;
        QVERIFY(dbm->recordFeeTransaction(paid));

        // There are two layers here: value() unwraps the result of the query, and the optional
        // inside says whether the learner has a payment.
        const std::optional<FeeTransactionRecord> latest = dbm->fetchLatestFeePayment(learnerId).value();
        QVERIFY(latest.has_value());
        // Read after both postings, so that the record handed to the writer holds the closing
        // balance that the page prints.
        const StudentRecord learner = dbm->fetchStudentById(latest->student_id).value();
        QCOMPARE(learner.balance, shillings(3500));

        QTemporaryDir dir;
        const QString path = dir.filePath(u"Fee_Receipt.pdf"_s);
        // A successful write leaves the out-parameter as it was, so a caller has to go by the
        // return value and not by whether the text is empty.
        QString error = u"untouched"_s;
        QVERIFY(writeFeeReceiptPdf(*latest, learner, path, &error));
        QCOMPARE(error, u"untouched"_s);

        PdfProbe pdf(path);
        QCOMPARE(pdf.layoutMismatch(1, true, u"Official Fee Receipt - RCT-2026-0002"_s), QString());

        QCOMPARE(
            PdfProbe::missingTexts(
                pdf.text(),
                {u"GREENFIELD ACADEMY"_s, u"OFFICIAL PAYMENT RECEIPT"_s, u"RCT-2026-0002"_s,
                 u"Received From / Learner: Amina Hassan"_s, u"Admission No: ADM-2026-0042"_s, u"UPI:"_s,
                 u"Payment Channel: M-Pesa (Ref: QAB12CD34)"_s, u"Academic Session: 2026 — Term 1"_s,
                 u"AMOUNT (KES)"_s, u"KES 1,500.00"_s, u"Current Closing Fee Balance:"_s, u"KES 3,500.00"_s,
                 u"Served & Posted By: Bursar"_s, u"OFFICIAL FINANCIAL VOUCHER"_s, u"Tel: 0722 000 111"_s}),
            QString());

        const QImage page = pdf.render(1, 300);
        QVERIFY(!page.isNull());
        // The barcode joins receipt and admission number with a hyphen, while the QR code
        // separates its fields with bars and adds the amount as 1500.00, without the comma that
        // the page shows in KES 1,500.00.
        QCOMPARE(PdfProbe::codes(page),
                 QStringList({u"CODE-128:RCT-2026-0002-ADM-2026-0042"_s,
                              u"QR-Code:QUELLORA|RECEIPT|RCT-2026-0002|ADM-2026-0042|1500.00"_s}));
        QCOMPARE(PdfProbe::colourMismatches(page,
                                            {
                                                {{600, 60}, "#0f172a"},   // header band
                                                {{500, 138}, "#d97706"},  // amber rule under it
                                                {{710, 112}, "#fbbf24"},  // receipt badge
                                                {{300, 284}, "#1e3a8a"},  // table header
                                                {{80, 240}, "#f8fafc"},   // particulars panel
                                                {{80, 92}, "#1e3a8a"},    // the crest's disc: no logo is set
                                                {{20, 20}, "#ffffff"},    // outside the frame
                                                {{500, 1000}, "#ffffff"}, // the lower half stays blank
                                            }),
                 QString());
    }

    // The receipt is the learner's own, found by id: ADM-10's is not ADM-100's, whose number
    // contains it, however the two were paid.
    // With the school's settings unreadable no receipt is made of a made-up school: the PDF, its
    // LaTeX source and the receipt printer's stream are refused with the sentence, and a receipt
    // already in the file's place stays. Read again, the receipt carries the school's own name.
    void noReceiptOfAMadeUpSchool() {
        QVERIFY(schoolSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Fee_Receipt.pdf"_s);
        QVERIFY(writeFileBytes(path, "an earlier receipt"));
        QString error;
        // The flags start as true, so a call that was skipped would count as a failure. The
        // results are kept and judged after the block, once the column is readable again.
        bool written = true;
        bool sourced = true;
        bool streamed = true;
        {
            // The settings are unreadable just within this block. All three writers are tried
            // inside it, since each of them heads its output with the school's details.
            UnreadableColumn settings(m_school->db(), u"school_settings"_s, u"value"_s);
            QVERIFY(settings.ok());
            written = writeSample(path, &error);
            sourced = buildFeeReceiptLatex(sampleReceipt(), sampleLearner()).ok();
            streamed = buildEscPosReceipt(sampleReceipt(), sampleLearner(), false).ok();
            // Checked because the second half of the test needs readable settings: the same write
            // to the same path then has to succeed, which shows that the column alone caused the
            // refusals.
            QVERIFY(settings.putBack());
        }
        QVERIFY(!written);
        QVERIFY(!sourced);
        QVERIFY(!streamed);
        QCOMPARE(error,
                 u"The school's name and details could not be read from the school's settings, so no PDF "
                 "was written. Please try again."_s);
        QCOMPARE(readFileBytes(path), QByteArrayLiteral("an earlier receipt"));

        QVERIFY(writeSample(path, &error));
        const QString text = PdfProbe(path).text();
        QCOMPARE(PdfProbe::missingTexts(text, {u"GREENFIELD ACADEMY"_s}), QString());
        QVERIFY2(!text.contains(u"REGISTERED SCHOOL"_s), qPrintable(text));
    }

    void latestPaymentIsFoundByLearnerId() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // The three numbers contain one another, ADM-1 in ADM-10 in ADM-100, so a search by text
        // could return another learner's payment.
        const int ten = addLearner(u"ADM-10"_s, u"Baraka Ten"_s);
        const int hundred = addLearner(u"ADM-100"_s, u"Chebet Hundred"_s);
        const int unpaid = addLearner(u"ADM-1"_s, u"Daudi One"_s);
        // The rows are interleaved on purpose. The 300 invoice is newer than the 100 payment of
        // the first learner but must not be taken for it, the second learner has two payments of
        // which the later 400 counts, and the third has an invoice and nothing paid.
        for (const auto &[learner, amount, type] :
             {std::tuple{ten, 100, "PAYMENT"}, std::tuple{hundred, 200, "PAYMENT"},
              std::tuple{ten, 300, "INVOICE"}, std::tuple{hundred, 400, "PAYMENT"},
              std::tuple{unpaid, 500, "INVOICE"}}) {
            FeeTransactionRecord row = payment(learner, shillings(amount), QString::fromLatin1(type));
            QVERIFY(dbm->recordFeeTransaction(row));
        }
        QCOMPARE(dbm->fetchLatestFeePayment(ten).value()->amount, shillings(100));
        QCOMPARE(dbm->fetchLatestFeePayment(hundred).value()->amount, shillings(400));
        QVERIFY(!dbm->fetchLatestFeePayment(unpaid).value().has_value());
        // Id 0 belongs to no learner. The query still succeeds and yields an empty optional, so
        // this is not reported as an error.
        QVERIFY(!dbm->fetchLatestFeePayment(0).value().has_value());
    }

    void kindAndCodes_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("amountField");
        // The kind depends on an exact match with "INVOICE". The lower-case spelling in the next
        // row and the credit note further down both get the receipt heading.
        QTest::newRow("invoice") << "INVOICE" << qint64(150000) << "OFFICIAL FEE INVOICE"
                                 << "1500.00";
        QTest::newRow("lower-case invoice") << "invoice" << qint64(150000) << "OFFICIAL PAYMENT RECEIPT"
                                            << "1500.00";
        QTest::newRow("payment, grouping") << "PAYMENT" << qint64(123456750) << "OFFICIAL PAYMENT RECEIPT"
                                           << "1234567.50";
        // Five cents show that the zero before the point and the one after it are kept: 0.05. The
        // next row shows that the sign stays in front: -2550 cents become -25.50.
        QTest::newRow("credit note, cents") << "CREDIT_NOTE" << qint64(5) << "OFFICIAL PAYMENT RECEIPT"
                                            << "0.05";
        QTest::newRow("negative") << "PAYMENT" << qint64(-2550) << "OFFICIAL PAYMENT RECEIPT"
                                  << "-25.50";
    }
    // The payload keeps a point and no grouping whatever the currency and locale the page shows.
    void kindAndCodes() {
        QFETCH(QString, type);
        QFETCH(qint64, cents);
        QFETCH(QString, kind);
        QFETCH(QString, amountField);
        // In this locale a formatted 1234567.50 would read 1.234.567,50, and the payload must not
        // follow it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        FeeTransactionRecord tx = sampleReceipt();
        tx.tx_type = type;
        tx.amount = Money::fromCents(cents);
        QCOMPARE(feeReceiptKind(tx), kind);
        QCOMPARE(feeReceiptPayload(tx, sampleLearner()),
                 u"QUELLORA|RECEIPT|RCT-2026-0042|ADM-2026-0007|"_s + amountField);
        // The barcode holds neither kind nor amount, so its text is the same for each row of the
        // table.
        QCOMPARE(feeReceiptBarcodeText(tx, sampleLearner()), u"RCT-2026-0042-ADM-2026-0007"_s);
    }

    // An invoice's page, with empty particulars and no phone: the heading changes, the seal does
    // not, the empty slots stay empty.
    void invoiceWithEmptyFields() {
        QVERIFY(schoolSetting(u"school_address"_s, u"P.O. Box 12"_s));
        FeeTransactionRecord tx = sampleReceipt();
        tx.tx_type = u"INVOICE"_s;
        StudentRecord learner = sampleLearner();
        learner.nemis_upi.clear();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"invoice.pdf"_s);
        QVERIFY(writeFeeReceiptPdf(tx, learner, path));
        const QString text = PdfProbe(path).text();
        QVERIFY2(text.contains(u"OFFICIAL FEE INVOICE"_s), qPrintable(text));
        QVERIFY(text.contains(u"REGISTERED SCHOOL INSTITUTION"_s));
        // The label and the separator after it stay even though the phone between them is empty.
        // The pattern allows any amount of white space, since the spacing of text taken from a PDF
        // can vary.
        QVERIFY2(text.contains(QRegularExpression(u"P\\.O\\. Box 12\\s+•\\s+Tel:\\s+•"_s)), qPrintable(text));
    }

    // The school's logo, where one is set, takes the crest's place on the printed page.
    void logoOnThePrintedReceipt() {
        QTemporaryDir dir;
        const QString logo = dir.filePath(u"logo.png"_s);
        // One solid colour, so the expected value does not depend on which part of the logo a
        // sample point falls on.
        QImage red(120, 120, QImage::Format_RGB32);
        red.fill(QColor::fromString("#c81e1e"));
        QVERIFY(red.save(logo));
        QVERIFY(schoolSetting(u"school_logo_path"_s, logo));
        const QString path = dir.filePath(u"receipt.pdf"_s);
        QVERIFY(writeSample(path, nullptr));
        const QImage page = PdfProbe(path).render(1, 100);
        // The centre and two points 30 units away from it along the diagonal, up to the left and
        // down to the right. Together they show that the logo covers the area and is not just a
        // spot in the middle of the crest.
        for (const QPointF at : {QPointF(104, 92), QPointF(74, 62), QPointF(134, 122)})
            QVERIFY2(similarColour(PdfProbe::colourAt(page, at), QColor::fromString("#c81e1e")),
                     qPrintable(PdfProbe::colourAt(page, at).name()));
    }

    // kind: where the file was to go, and what stood there before.
    void failedWritesKeepTheOldFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("full disk") << "full";
        QTest::newRow("path is a folder") << "folder";
        QTest::newRow("path is a FIFO") << "fifo";
    }
    void failedWritesKeepTheOldFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // The folder "gone" is never created. In the other cases the folder exists and the
        // obstacle lies in its rights, its space or what already stands at the path.
        const QString folder = kind == QLatin1String("missing") ? dir.filePath(u"gone"_s) : dir.path();
        const QString path = folder + u"/Fee_Receipt_RCT-2026-0042.pdf"_s;
        const QByteArray before = "%PDF-1.4 an earlier receipt\n";
        if (kind == QLatin1String("readonly") || kind == QLatin1String("full"))
            QVERIFY(writeFileBytes(path, before));
        if (kind == QLatin1String("folder")) QVERIFY(QDir().mkpath(path));
        // A plain open of a FIFO for writing waits until a reader comes, and here there is none,
        // so a writer that went ahead would hang instead of returning the message.
        if (kind == QLatin1String("fifo")) QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Taken after the setup and just before the write. For the missing folder the list is
        // empty and must stay so, which also shows that the writer does not create the folder.
        const QStringList entriesBefore = folderEntries(folder);

        bool written = true;
        QString message;
        if (kind == QLatin1String("readonly") || kind == QLatin1String("full")) {
            // These two obstacles are set up around a child process, which writes the same sample
            // through main(), so that the limits do not touch the test process itself.
            const LimitedWrite child = writeIntoObstructedFolder(
                path, folder,
                kind == QLatin1String("readonly") ? FolderObstacle::ReadOnly : FolderObstacle::Full);
            // The old file would also survive a child that hung or crashed, so the child must have
            // finished with exit code 0 before its message counts.
            QVERIFY(child.finished);
            QCOMPARE(child.exitCode, 0);
            // This branch takes just the message from the child; the proof of the refusal is that
            // message together with the unchanged folder and file.
            written = false;
            message = child.message;
        } else {
            written = writeSample(path, &message);
            QVERIFY(!writeSample(path, nullptr)); // without an out-parameter: false, quietly
        }
        QVERIFY(!written);
        QCOMPARE(message, kOpenError.arg(path));
        // The same entries as before mean that no half-written or temporary file was left and that
        // the earlier one was not removed.
        QCOMPARE(folderEntries(folder), entriesBefore);
        // The bytes are compared where a regular file stands at the path, which is the read-only
        // and the full case. A file that had vanished would already differ in the entries above.
        if (!before.isEmpty() && QFileInfo(path).isFile() && kind != QLatin1String("folder"))
            QCOMPARE(readFileBytes(path), before);
    }

    // A successful write replaces an earlier file whole.
    void successfulWriteReplacesTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"receipt.pdf"_s);
        QVERIFY(writeFileBytes(path, "old"));
        QVERIFY(writeSample(path, nullptr));
        // The signature a PDF starts with, so the old bytes are gone from the front; the page
        // count then shows that the file can be read.
        QVERIFY(readFileBytes(path).startsWith("%PDF-"));
        QCOMPARE(PdfProbe(path).info().pages, 1);
        // One entry is left, so whatever the writer may put beside the target while it works has
        // to be gone by the end.
        QCOMPARE(folderEntries(dir.path()), QStringList{u"receipt.pdf"_s});
    }

    // Record text in a proposed file name cannot lead out of the chosen folder or hide the file.
    void proposedFileNames_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "RCT-2026-0042"
                               << "Fee_Receipt_RCT-2026-0042.pdf";
        // The first dot becomes an underscore, and so do the slashes and the space, while the
        // later dots stay: "../../etc/RCT 1" turns into "_._.._etc_RCT_1". With no slash left, the
        // dots cannot lead to another folder.
        QTest::newRow("slashes and dots") << "../../etc/RCT 1"
                                          << "Fee_Receipt__._.._etc_RCT_1.pdf";
        QTest::newRow("leading dot") << ".hidden"
                                     << "Fee_Receipt__hidden.pdf";
        // Each letter outside ASCII is replaced by one underscore. After "Wanjik" come three in a
        // row, for the ũ, the space and the Ö.
        QTest::newRow("letters outside ASCII") << "Wanjikũ Öztürk"
                                               << "Fee_Receipt_Wanjik___zt_rk.pdf";
        // The percent signs are replaced too, so the record's own "%1" is not taken for the
        // template's marker.
        QTest::newRow("placeholders stay text") << "%1 %2"
                                                << "Fee_Receipt__1__2.pdf";
        QTest::newRow("empty") << ""
                               << "Fee_Receipt_.pdf";
    }
    void proposedFileNames() {
        QFETCH(QString, record);
        QFETCH(QString, name);
        QCOMPARE(proposedFileName(u"Fee_Receipt_%1.pdf"_s, record), name);
        // Just the leading dot is replaced. That is enough to stop the name from meaning the
        // parent folder and from being hidden.
        QCOMPARE(fileNamePart(u".."_s), u"_."_s);
    }
};

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    int exitCode = 0;
    // The document is headed with the school's profile: the child opens a school before its limit.
    std::unique_ptr<ScratchDatabase> school;
    // Passed on as a function and not called here, so an ordinary test run does not open this
    // database. The pointer it fills is declared outside, which keeps the school open after the
    // call, while the child writes its receipt.
    const auto openSchool = [&school] {
        setApplicationIdentity();
        school = std::make_unique<ScratchDatabase>();
    };
    // Must come before the tests: when the program was started as the child, this call does the
    // limited write, sets the exit code and returns true, and the test run below is skipped.
    if (runLimitedWriteChild(argc, argv, writeSample, &exitCode, openSchool)) return exitCode;
    FeeReceiptTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fee_receipt.moc"
