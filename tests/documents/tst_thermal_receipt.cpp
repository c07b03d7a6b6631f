// The counter receipt on an 80 mm roll: the ESC/POS stream byte for byte, and its PDF copy
// read back as a person checking it would; and every document that prints the school's motto,
// for a school without one.

#include "core/curriculum/LocalizationManager.h"
#include "documents/certificates/MeritCertificate.h"
#include "documents/circulars/EndOfTermCircular.h"
#include "documents/exams/ExamAnalysisReport.h"
#include "documents/exams/ExamPaperDocument.h"
#include "documents/receipts/ThermalReceipt.h"
#include "documents/reportcards/StudentIdCards.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"
#include "support/ReceiptSamples.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Returned by value, so a test can change its copy without touching another test's sample.
FeeTransactionRecord samplePayment() {
    return sampleCounterPayment();
}

StudentRecord sampleLearner() {
    return sampleCounterLearner();
}

// Lets printer commands be written as spaced byte pairs: "1B 40" becomes the two bytes ESC and @.
QByteArray hex(const char *spaced) {
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// The text must already be UTF-8, since its bytes are copied as they stand and a line feed is
// added.
QByteArray textLine(const char *utf8) {
    return QByteArray(utf8) + '\n';
}

// The line feed is part of the constant, so a rule is appended without textLine().
const QByteArray kRule = QByteArray(42, '-') + '\n';

// The stream of the sample, step by step as the printer is to receive it.
QByteArray expectedStream(bool drawer) {
    QByteArray s;
    // ESC @ resets the printer first, so no style or alignment left by an earlier job affects this
    // receipt.
    s += hex("1B 40");
    // ESC p pulses the cash drawer on its first connector. The times count in steps of 2 ms: 19
    // hex is 25, or 50 ms on, and FA hex is 250, or 500 ms off.
    if (drawer) s += hex("1B 70 00 19 FA");
    // ESC a 1 centres the lines. The style byte 18 hex is 08 for emphasis plus 10 for double
    // height. The stored é must come out as É, the bytes C3 89, so upper-casing has to happen
    // before the text becomes UTF-8.
    s += hex("1B 61 01") + hex("1B 21 18") + textLine("GREENFIELD ACAD\xC3\x89MIE");
    // The style returns to plain before the address, or the rest of the receipt would print in the
    // heading's style.
    s += hex("1B 21 00") + textLine("P.O. Box 12") + textLine("Tel: 0722 000 111") + kRule;
    s += hex("1B 45 01") + textLine("OFFICIAL BURSAR THERMAL RECEIPT") + hex("1B 45 00") + kRule;
    // Left alignment starts before the labelled lines, whose padded labels line up the colons.
    s += hex("1B 61 00");
    s += textLine("RECEIPT NO : RCT-2026-0007");
    s += textLine("DATE       : 2026-03-01");
    s += textLine("STUDENT    : Amina Hassan");
    s += textLine("ADM NO     : ADM-2026-014 (Grade 7)");
    s += textLine("MODE / REF : M-Pesa / QAB12CD34");
    s += kRule;
    s += textLine("VOTEHEAD   : Tuition");
    // Emphasis covers the two money lines and ends before the next rule. The roll prints amounts
    // without a thousands separator, and a negative balance keeps its sign after the currency
    // code.
    s += hex("1B 45 01") + textLine("AMOUNT PAID: KES 15000.40") + textLine("BALANCE    : KES -2500.00");
    s += hex("1B 45 00") + kRule + textLine("Served By  : Jane Bursar");
    s += hex("1B 61 01");
    // Each GS ( k command carries the count of bytes after its length field, low byte first: 04 00
    // covers 31 41 32 00, which picks QR model 2, and 03 00 covers 31 43 05, which sets the module
    // size to 5. Both come before the data is stored.
    s += hex("1D 28 6B 04 00 31 41 32 00") + hex("1D 28 6B 03 00 31 43 05");
    // "QUELLORA|RCT-2026-0007|ADM-2026-014|KES-15000" is 45 bytes: 48 to store.
    s += hex("1D 28 6B 30 00 31 50 30") + QByteArray("QUELLORA|RCT-2026-0007|ADM-2026-014|KES-15000");
    // This prints the symbol stored just before it, so the order of the two commands matters.
    s += hex("1D 28 6B 03 00 31 51 30");
    // The motto stands between two quote bytes, 22 hex, after a line feed that separates it from
    // the symbol. The three feeds after it move the paper on.
    s += hex("0A 22") + QByteArray("Strive") + hex("22 0A 0A 0A");
    // GS V with 42 hex feeds the paper to the cutter and cuts; it comes last, after all that is to
    // be on the receipt.
    s += hex("1D 56 42 00");
    return s;
}

// The length bytes of the symbol's store command in a stream.
QByteArray storedLength(const QByteArray &stream) {
    // The search starts at the module size command's own bytes, past that command's prefix, so the
    // next GS ( k found is the store command. Its length is the two bytes after the three-byte
    // prefix. When none is found, the empty result fails the caller's comparison.
    const qsizetype at = stream.indexOf(hex("1D 28 6B"), stream.indexOf(hex("31 43 05")));
    return at < 0 ? QByteArray() : stream.mid(at + 3, 2);
}

} // namespace

// The roll and the PDF copy are built from the same sample payment and learner, but differ in
// layout, money format and QR payload, so each has its own expectations. Tests that need the
// school's details call setProfile() first; the others rely on nothing being stored.
class ThermalReceiptTest : public DocumentTestCase {
    Q_OBJECT

public:
    ThermalReceiptTest() : DocumentTestCase(schoolDay()) {}

private:
    void setProfile() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Greenfield Académie"_s));
        QVERIFY(dbm->setSetting(u"school_address"_s, u"P.O. Box 12"_s));
        QVERIFY(dbm->setSetting(u"school_phone"_s, u"0722 000 111"_s));
        QVERIFY(dbm->setSetting(u"school_motto"_s, u"Strive"_s));
        // A symbol of its own never shows: the roll prints the code.
        QVERIFY(dbm->setSetting(u"currency_symbol"_s, u"KSh"_s));
        // The settings are reloaded after saving, so the tests run with KSh as the school's symbol
        // and can show that KES is printed all the same.
        LocalizationManager::instance()->loadLocaleSettings();
    }

private slots:
    void streamBytes_data() {
        QTest::addColumn<bool>("drawer");
        QTest::newRow("with the drawer kick") << true;
        QTest::newRow("without") << false;
    }
    void streamBytes() {
        QFETCH(bool, drawer);
        setProfile();
        const QByteArray stream = buildEscPosReceipt(samplePayment(), sampleLearner(), drawer).value();
        // Comparing as spaced hex makes a mismatch readable in the test log, as raw control bytes
        // would not be.
        QCOMPARE(stream.toHex(' '), expectedStream(drawer).toHex(' '));
    }

    // Nothing stored: the heading's default, a lone line feed for the address, "Tel: " alone,
    // and no motto line (never a pair of empty quotes). The type is not read: an invoice prints
    // the same.
    void streamWithoutProfile() {
        FeeTransactionRecord invoice = samplePayment();
        invoice.tx_type = u"INVOICE"_s;
        const QByteArray stream = buildEscPosReceipt(invoice, sampleLearner(), false).value();
        // After the plain style command, the first line feed is the empty address line and "Tel: "
        // follows with no number.
        const QByteArray heading = hex("1B 40 1B 61 01 1B 21 18") +
                                   textLine("REGISTERED SCHOOL INSTITUTION") + hex("1B 21 00") + "\nTel: \n" +
                                   kRule + hex("1B 45 01") + textLine("OFFICIAL BURSAR THERMAL RECEIPT");
        QCOMPARE(stream.left(heading.size()).toHex(' '), heading.toHex(' '));
        QVERIFY(stream.contains(textLine("AMOUNT PAID: KES 15000.40")));
        // With no motto, the three line feeds come straight after the symbol's print command and
        // before the cut.
        QVERIFY(stream.endsWith(hex("1D 28 6B 03 00 31 51 30 0A 0A 0A 1D 56 42 00")));
        QVERIFY(!stream.contains("\"\""));
    }

    // Control bytes in record text (a drawer kick, a paper cut, a reset) never reach the printer
    // as commands: the stream is the one the same record without them gives, line breaks and
    // tabs read as blanks.
    void recordTextCannotCommandThePrinter_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("hostile");
        QTest::addColumn<QString>("printed");
        // ESC, NUL and the byte 19 hex are dropped, but 70 hex is the letter p and stays. The _s
        // literal keeps its length, so the NUL does not end the string early.
        QTest::newRow("drawer kick in the name")
            << "name" << u"Amina\x1B\x70\x00\x19Hassan"_s << u"AminapHassan"_s;
        // The literal is split before CD because those letters are hex digits and would otherwise
        // be read as part of the \x00 escape. Only GS and NUL go; V and B are printable and
        // remain.
        QTest::newRow("paper cut in the reference") << "reference"
                                                    << u"QAB\x1D\x56\x42\x00"
                                                       "CD"_s
                                                    << u"QABVBCD"_s;
        QTest::newRow("reset in the admission number") << "admission" << u"ADM-1\x1B@"_s << u"ADM-1@"_s;
        // U+009B is a single control character that UTF-8 writes as two bytes, so it has to be
        // removed as a character.
        QTest::newRow("C1 control in the receipt number") << "receipt" << u"RCT-\u009B7"_s << u"RCT-7"_s;
        // Line breaks and tabs become blanks instead of vanishing, which keeps the words of a name
        // apart.
        QTest::newRow("line break and tab in the name")
            << "name" << u"Amina\nHassan\tOtieno"_s << u"Amina Hassan Otieno"_s;
    }
    void recordTextCannotCommandThePrinter() {
        QFETCH(QString, field);
        QFETCH(QString, hostile);
        QFETCH(QString, printed);
        setProfile();
        // Each call starts from a fresh sample and changes one field, so the two streams can
        // differ only through that text. The receipt and admission numbers also go into the QR
        // payload, so these rows cover the symbol's data as well as the printed lines.
        const auto withText = [&field](const QString &text) {
            std::pair<FeeTransactionRecord, StudentRecord> receipt{samplePayment(), sampleLearner()};
            if (field == u"name"_s) receipt.second.full_name = text;
            if (field == u"admission"_s) receipt.second.admission_no = text;
            if (field == u"reference"_s) receipt.first.reference_code = text;
            if (field == u"receipt"_s) receipt.first.receipt_no = text;
            return buildEscPosReceipt(receipt.first, receipt.second, false).value();
        };
        QCOMPARE(withText(hostile).toHex(' '), withText(printed).toHex(' '));
    }

    // The store command's length is the payload's UTF-8 bytes plus 3, low byte first.
    void symbolLength_data() {
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("admission");
        QTest::addColumn<int>("payloadBytes");
        QTest::addColumn<QByteArray>("lengthBytes");
        // The payload is 20 bytes around the two fields: "QUELLORA|", two bars, "KES-15000".
        QTest::newRow("45 bytes") << u"RCT-2026-0007"_s << u"ADM-2026-014"_s << 45 << hex("30 00");
        // 133 + 100 + 20 is 253 bytes, and 3 more make 256, the first length that needs the high
        // byte: 00 01.
        QTest::newRow("253 bytes") << u"R"_s.repeated(133) << u"A"_s.repeated(100) << 253 << hex("00 01");
        // é and ŋ take two bytes each, so 30 characters are 32 bytes and the length is 35, or 23
        // hex. Counting characters would give 21 hex and cut the stored data short.
        QTest::newRow("multi-byte letters") << u"RCT-é"_s << u"ADM-ŋ"_s << 32 << hex("23 00");
    }
    void symbolLength() {
        QFETCH(QString, receipt);
        QFETCH(QString, admission);
        QFETCH(int, payloadBytes);
        QFETCH(QByteArray, lengthBytes);
        FeeTransactionRecord tx = samplePayment();
        tx.receipt_no = receipt;
        // A whole amount keeps the payload's last part at "KES-15000", so its size depends on the
        // two fields alone.
        tx.amount = Money::fromCents(1500000);
        StudentRecord learner = sampleLearner();
        learner.admission_no = admission;
        const QString payload = escPosReceiptPayload(tx, learner);
        QCOMPARE(payload, u"QUELLORA|%1|%2|KES-15000"_s.arg(receipt, admission));
        QCOMPARE(payload.toUtf8().size(), payloadBytes);
        const QByteArray stream = buildEscPosReceipt(tx, learner, true).value();
        QCOMPARE(storedLength(stream).toHex(' '), lengthBytes.toHex(' '));
        // The payload must stand unbroken between the store command's header and the print
        // command, with no byte added or lost.
        const QByteArray stored = hex("31 50 30") + payload.toUtf8() + hex("1D 28 6B 03 00 31 51 30");
        QVERIFY(stream.contains(stored));
    }

    void payloads_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("roll");
        QTest::addColumn<QString>("copy");
        QTest::newRow("whole") << qint64(1500000) << "KES-15000"
                               << "KES-15000.00";
        // The roll's payload holds whole shillings, so 15000.40 becomes 15000, while the copy's
        // payload keeps both decimals.
        QTest::newRow("cents round down") << qint64(1500040) << "KES-15000"
                                          << "KES-15000.40";
        // Exactly half a shilling goes up: 15000.50 gives 15001 on the roll.
        QTest::newRow("half rounds away") << qint64(1500050) << "KES-15001"
                                          << "KES-15000.50";
    }
    void payloads() {
        QFETCH(qint64, cents);
        QFETCH(QString, roll);
        QFETCH(QString, copy);
        FeeTransactionRecord tx = samplePayment();
        tx.amount = Money::fromCents(cents);
        QCOMPARE(escPosReceiptPayload(tx, sampleLearner()), u"QUELLORA|RCT-2026-0007|ADM-2026-014|"_s + roll);
        QCOMPARE(thermalReceiptPdfPayload(tx, sampleLearner()),
                 u"QUELLORA|RECEIPT|RCT-2026-0007|ADM-2026-014|"_s + copy);
    }

    // The PDF copy: one 80 × 180 mm page, its texts, long values cut, money grouped, and a QR
    // code that reads back as the copy's payload.
    void pdfCopy() {
        setProfile();
        StudentRecord learner = sampleLearner();
        // The copy keeps the first 28 characters, which end at "Ochie".
        learner.full_name = u"Nyambura Wanjiku-Kamau Ochieng Otieno"_s; // 37 characters
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Receipt_80mm_RCT-2026-0007.pdf"_s);
        QVERIFY(write80mmReceiptPdf(samplePayment(), learner, path));

        PdfProbe pdf(path);
        const PdfInfo info = pdf.info();
        QCOMPARE(info.pages, 1);
        // 80 mm is 80 / 25.4 × 72 = 226.77 points and 180 mm is 510.24. A point of tolerance
        // allows for rounding in the page size.
        QVERIFY2(qAbs(info.pageSizePoints.width() - 226.77) < 1 &&
                     qAbs(info.pageSizePoints.height() - 510.24) < 1,
                 qPrintable(u"%1 x %2"_s.arg(info.pageSizePoints.width()).arg(info.pageSizePoints.height())));
        QString report;
        QVERIFY2(pdf.structureIsSound(&report), qPrintable(report));

        const QString text = pdf.text();
        for (const QString &expected :
             {u"GREENFIELD ACADÉMIE"_s, u"P.O. Box 12"_s, u"Tel: 0722 000 111"_s,
              u"OFFICIAL POS FEE RECEIPT"_s, u"RCT-2026-0007"_s, u"2026-03-01"_s,
              u"Nyambura Wanjiku-Kamau Ochie"_s, u"ADM-2026-014"_s, u"Grade 7 (North)"_s,
              u"M-Pesa (QAB12CD34)"_s, u"Tuition"_s, u"KES 15,000.40"_s, u"KES -2,500.00"_s,
              u"Cashier: Jane Bursar"_s, u"\"Strive\""_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n---\n"_s + text));
        // Labels are looked for apart from their values, so the check does not depend on how the
        // extracted text joins the two.
        for (const QString &label : {u"DATE:"_s, u"LEARNER:"_s, u"ADM NO:"_s, u"CLASS:"_s, u"METHOD:"_s,
                                     u"VOTEHEAD:"_s, u"PAID AMOUNT:"_s, u"CLOSING BAL:"_s})
            QVERIFY2(text.contains(label), qPrintable(label));
        // The shortened name would also be found inside the full one, so the whole word must be
        // absent to prove the cut.
        QVERIFY(!text.contains(u"Ochieng"_s));
        QVERIFY(!text.contains(u"KSh"_s));

        // Comparing the full list also proves that the page holds a single code.
        QCOMPARE(pdf.codes(1, 600),
                 QStringList{u"QR-Code:QUELLORA|RECEIPT|RCT-2026-0007|ADM-2026-014|KES-15000.40"_s});
    }

    // A school without a motto: no document that prints the motto prints a pair of empty quotes
    // or a "Motto:" label in its place.
    void noMottoNoEmptyQuotes_data() {
        QTest::addColumn<QString>("document");
        // Each name must match a branch in the test below; a name that matches none is written as
        // an exam paper.
        for (const char *name : {"80 mm receipt", "merit certificate", "circular", "identity card",
                                 "exam analysis", "exam paper"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void noMottoNoEmptyQuotes() {
        QFETCH(QString, document);
        // The motto is two blanks, not an empty string, so a writer that tests only for emptiness
        // would still print its quotes.
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_motto"_s, u"  "_s));
        const StudentRecord learner = sampleLearner();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"doc.pdf"_s);
        // The paper and the analysis carry just their headings, which is enough for a document to
        // be written.
        ExamPaper paper;
        paper.title = u"End Term"_s;
        paper.subject = u"Mathematics"_s;
        paper.gradeLevel = u"Grade 7"_s;
        ExamAnalysisResult analysis;
        analysis.term = u"Term 1"_s;
        analysis.academicYear = u"2026"_s;
        bool written = false;
        if (document == u"80 mm receipt"_s)
            written = write80mmReceiptPdf(samplePayment(), learner, path);
        else if (document == u"merit certificate"_s)
            written = writeCertificatePdf(learner, u"Merit"_s, u"For effort."_s, path);
        else if (document == u"circular"_s)
            written = writeCircularPdf(learner, u"Term 1"_s, u"2026"_s, QString(), QString(), QString(),
                                       QString(), path);
        else if (document == u"identity card"_s)
            written = writeIdCardsPdf({learner}, true, path);
        else if (document == u"exam analysis"_s)
            written = exportExamAnalysisPdf(analysis, path);
        else
            written = exportExamPaperPdf(paper, false, path);
        QVERIFY(written);
        const QString text = PdfProbe(path).text();
        // The checks below look for things that must be absent and would pass on a blank page, so
        // some text is required first.
        QVERIFY2(!text.isEmpty(), qPrintable(document));
        // Quotes with nothing but blanks between them, however the text is laid out.
        QVERIFY2(!text.contains(QRegularExpression(u"[\"\u201c]\\s*[\"\u201d]"_s)), qPrintable(text));
        QVERIFY2(!text.contains(u"Motto:"_s), qPrintable(text));
    }

    void pdfCopyInAMissingFolderFails() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gone/receipt.pdf"_s);
        QVERIFY(!write80mmReceiptPdf(samplePayment(), sampleLearner(), path));
        // A failed write must leave nothing behind at the path.
        QVERIFY(!QFileInfo::exists(path));
    }
};

// The application object outlives the test object and the run, as the PDF writers need Qt's font
// support throughout.
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    ThermalReceiptTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_thermal_receipt.moc"
