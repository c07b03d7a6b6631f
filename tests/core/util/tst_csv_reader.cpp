// Reading CSV texts as spreadsheets write them, and comparing the codes they carry.

#include "core/util/Csv.h"
#include "core/util/Files.h"

#include "core/database/DataHelpers.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quellora;
using namespace Qt::StringLiterals;

namespace {

// Records as "number:field|field", one per record; "number-lastLine:" for one a quote carried
// over lines.
QStringList shape(const CsvText &csv) {
    QStringList rows;
    for (const CsvRecord &record : csv.records) {
        QString lines = QString::number(record.number);
        if (record.lastLine != record.number) lines += u'-' + QString::number(record.lastLine);
        rows << lines + u':' + record.fields.join(u'|');
    }
    return rows;
}

} // namespace

class CsvReaderTest : public QObject {
    Q_OBJECT

private slots:
    // A file's bytes as the school's program saved them, read into the text the importers take:
    // its own encoding, its byte-order mark dropped, every line end a line feed.
    void importFileText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("Wanj\xC4\xA9ru\n") << u"Wanj\u0129ru\n"_s;
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBFWanj\xC4\xA9ru") << u"Wanj\u0129ru"_s;
        QTest::newRow("UTF-16, little end first")
            << QByteArray("\xFF\xFEW\0\x29\x01\r\0\n\0", 10) << u"W\u0129\n"_s;
        QTest::newRow("UTF-16, big end first") << QByteArray("\xFE\xFF\0W\x01\x29\0\r", 8) << u"W\u0129\n"_s;
        QTest::newRow("UTF-32, little end first")
            << QByteArray("\xFF\xFE\0\0W\0\0\0\x29\x01\0\0", 12) << u"W\u0129"_s;
        QTest::newRow("Windows-1252") << QByteArray("Ren\xE9"
                                                    "e M\x92Ikiara \x80 Nu\xF1"
                                                    "ez")
                                      << u"Ren\u00E9e M\u2019Ikiara \u20AC Nu\u00F1ez"_s;
        // A byte the code page leaves undefined is the control character the readers take out
        // with a note, never a guess.
        QTest::newRow("Windows-1252, an undefined byte") << QByteArray("a\x81\xE9") << u"a\u0081\u00E9"_s;
        QTest::newRow("every line end") << QByteArray("a\r\nb\rc\nd\r\r\ne") << u"a\nb\nc\nd\n\ne"_s;
        // A lead byte of UTF-8 as the very last byte is no character still to come.
        QTest::newRow("Windows-1252, the accent is the last byte")
            << QByteArray("Andr\xE9") << u"Andr\u00E9"_s;
        QTest::newRow("Windows-1252, two letters at the end")
            << QByteArray("Nu\xF1\xE9") << u"Nu\u00F1\u00E9"_s;
        QTest::newRow("UTF-16 without its mark, little end first")
            << QByteArray("W\0a\0n\0j\0\x69\x01r\0u\0\r\0\n\0K\0\x69\x01m\0", 24)
            << u"Wanj\u0169ru\nK\u0169m"_s;
        QTest::newRow("UTF-16 without its mark, big end first")
            << QByteArray("\0W\0a\0n\0j\x01\x69\0r\0u", 14) << u"Wanj\u0169ru"_s;
        // Every line in the code page, ASCII lines between them: one encoding throughout.
        QTest::newRow("Windows-1252 on several lines") << QByteArray("Ren\xE9"
                                                                     "e\r\nOtieno\r\nNu\xF1"
                                                                     "ez")
                                                       << u"Ren\u00E9e\nOtieno\nNu\u00F1ez"_s;
        // A code-page file one line of which is well-formed UTF-8 by chance (an accented capital
        // before a curly quote, "\u0254" in UTF-8): the file is the code page's, that line too.
        QTest::newRow("Windows-1252, a line that also reads as UTF-8")
            << QByteArray("Nu\xF1"
                          "ez\r\nREN\xC9\x94 Otieno\r\nM\xFCller")
            << u"Nu\u00F1ez\nREN\u00C9\u201D Otieno\nM\u00FCller"_s;
        QTest::newRow("UTF-8 with its mark, ASCII lines after")
            << QByteArray("\xEF\xBB\xBF"
                          "adm,name\r\nADM-1,Jos\xC3\xA9\r\nADM-2,Otieno")
            << u"adm,name\nADM-1,Jos\u00E9\nADM-2,Otieno"_s;
    }
    void importFileText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const std::optional<QString> read = decodeImportText(bytes);
        QVERIFY2(read.has_value(), "the bytes were refused");
        QCOMPARE(*read, text);
    }

    // Bytes whose zeros say UTF-16 but that do not read as it are refused, never mangled.
    void unmarkedUtf16ThatDoesNotReadIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("an odd length") << QByteArray("W\0a\0n\0j\0i", 9);
        QTest::newRow("a lone high surrogate") << QByteArray("W\0a\0\x01\xD8n\0j\0", 10);
        QTest::newRow("a lone low surrogate") << QByteArray("W\0a\0\x01\xDCn\0j\0", 10);
    }
    void unmarkedUtf16ThatDoesNotReadIsRefused() {
        QFETCH(QByteArray, bytes);
        int brokenLine = -1;
        QVERIFY(!decodeImportText(bytes, &brokenLine).has_value());
        QCOMPARE(brokenLine, -1);
    }

    // Lines of UTF-8 beside lines that are not: no one encoding reads the file, and the first
    // line that breaks UTF-8 is named, whichever line ends the file uses.
    void twoEncodingsAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::newRow("a code-page row among UTF-8") << QByteArray("Wanj\xC4\xA9ru\nRen\xE9"
                                                                   "e\nK\xC4\xA9mani")
                                                     << 2;
        QTest::newRow("UTF-8 after the code page, lone CRs") << QByteArray("Adm\rNu\xF1"
                                                                           "ez\rAch\xC3\xA9ng\r")
                                                             << 2;
        QTest::newRow("CRLF, the broken byte last") << QByteArray("Ach\xC3\xA9ng\r\n\r\nAndr\xE9") << 3;
        // The mark says UTF-8: a row saved again in the code page breaks it, whatever the other
        // rows hold.
        QTest::newRow("a code-page row in a file marked UTF-8")
            << QByteArray("\xEF\xBB\xBF"
                          "adm,name,guardian\r\nADM-1,Otieno,Amani\r\nADM-2,Jos\xE9 M\xFC"
                          "ller,Zo\xEB M\xFCller\r\n")
            << 3;
        // A word of another alphabet is UTF-8 beyond doubt, however its pairs read in the code page.
        QTest::newRow("a code-page row after a Cyrillic one")
            << QByteArray("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\nRen\xE9"
                          "e")
            << 2;
        // One row holding a UTF-8 letter and a code-page one reads right in neither.
        QTest::newRow("one row of both") << QByteArray("adm,name\nADM-1,Wanjir\xC5\xA9 Ren\xE9"
                                                       "e\nADM-2,Otieno")
                                         << 2;
        QTest::newRow("a row of both after a code-page row") << QByteArray("Nu\xF1"
                                                                           "ez\nWanjir\xC5\xA9 Ren\xE9"
                                                                           "e")
                                                             << 2;
    }
    void twoEncodingsAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        int brokenLine = 0;
        QVERIFY(!decodeImportText(bytes, &brokenLine).has_value());
        QCOMPARE(brokenLine, line);
    }

    void delimiter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("delimiter");
        QTest::newRow("tab beats semicolon") << u"adm\tname;x\n1;2"_s << QChar(u'\t');
        QTest::newRow("semicolon beats comma") << u"adm;name,x"_s << QChar(u';');
        QTest::newRow("one column") << u"adm"_s << QChar(u',');
        QTest::newRow("tab only on line two") << u"adm,name\n1\t2"_s << QChar(u',');
        QTest::newRow("quoted semicolon does not count") << u"\"a;b\",c"_s << QChar(u',');
        QTest::newRow("quoted tab does not count") << u"\"Otieno\tAmani\";x;y"_s << QChar(u';');
        QTest::newRow("leading blank lines are passed over") << u"\n  \n\t \nA;B\n"_s << QChar(u';');
        QTest::newRow("quoted line break inside the first record") << u"\"a\nb;c\",d"_s << QChar(u',');
        QTest::newRow("empty") << QString() << QChar(u',');
    }
    void delimiter() {
        QFETCH(QString, text);
        QFETCH(QChar, delimiter);
        QCOMPARE(readCsvText(text).delimiter, delimiter);
    }

    void records_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<int>("notes");
        QTest::newRow("trimmed") << u" a , b "_s << QStringList{u"1:a|b"_s} << 0;
        QTest::newRow("doubled quote") << u"\"say \"\"hi\"\"\",x"_s << QStringList{u"1:say \"hi\"|x"_s} << 0;
        QTest::newRow("quote mid field") << u"ab\"c,d\"e,f"_s << QStringList{u"1:abc,de|f"_s} << 0;
        // Records are numbered by the rows a spreadsheet shows them in: a record over two lines
        // takes both, and the next is on line 3.
        QTest::newRow("quoted line break stays in its cell")
            << u"A1,\"Amani\nOtieno\",Male\r\nA2,Baraka\r\n"_s
            << QStringList{u"1-2:A1|Amani\nOtieno|Male"_s, u"3:A2|Baraka"_s} << 0;
        QTest::newRow("a stray quote runs on to the next; the lines after it keep their numbers")
            << u"A1,Jane \"Mama\nA2,x\n\n,,\nA3,Rose \"Mama\nA4,y\n"_s
            << QStringList{u"1-5:A1|Jane Mama\nA2,x\n\n,,\nA3,Rose Mama"_s, u"6:A4|y"_s} << 0;
        QTest::newRow("a quote carried over blank lines ends on its last line that is not blank")
            << u"A1,\"x\n\ny\"\n\nA2,z"_s << QStringList{u"1-3:A1|x\n\ny"_s, u"5:A2|z"_s} << 0;
        QTest::newRow("blank and empty rows keep their line numbers")
            << u"\n\nA1,Ann\n \t \n,,,\nA2,\n"_s << QStringList{u"3:A1|Ann"_s, u"6:A2|"_s} << 0;
        QTest::newRow("a line of commas above the header, CRLF")
            << u",,,,\r\nAdmissionNo,FullName\r\n\r\nA1,Ann\r\n"_s
            << QStringList{u"2:AdmissionNo|FullName"_s, u"4:A1|Ann"_s} << 0;
        QTest::newRow("blank lines ended by carriage returns alone")
            << u"\r\rA1,Ann\r\rA2,Ben"_s << QStringList{u"3:A1|Ann"_s, u"5:A2|Ben"_s} << 0;
        QTest::newRow("carriage returns alone")
            << u"C1,Neema\rC2,Imani\r"_s << QStringList{u"1:C1|Neema"_s, u"2:C2|Imani"_s} << 0;
        QTest::newRow("byte-order mark") << u"\uFEFFB1,Neema"_s << QStringList{u"1:B1|Neema"_s} << 0;
        QTest::newRow("unclosed quote runs on with a note")
            << u"A1,\"Amani\nA2,Baraka"_s << QStringList{u"1-2:A1|Amani\nA2,Baraka"_s} << 1;
        QTest::newRow("control characters dropped with a note; tab and quoted line break kept")
            << u"A\x00"
               "1,\"x\ty\nz\x7F\",\u0085w\nA2,ok"_s
            << QStringList{u"1-2:A1|x\ty\nz|w"_s, u"3:A2|ok"_s} << 1;
        QTest::newRow("runs of letters broken by blanks, quotes and a quoted delimiter")
            << u"  ADM-0042 ,\"Achieng-Odhiambo, \"\"Wanjiku\"\"\" ,Grade 7 (JSS),\"P.O. Box\t12;Kisumu\"\n"_s
            << QStringList{u"1:ADM-0042|Achieng-Odhiambo, \"Wanjiku\"|Grade 7 (JSS)|P.O. Box\t12;Kisumu"_s}
            << 0;
        QTest::newRow("a cell past the cap is cut with a note")
            << u"A1,"_s + QString(kCsvMaxCellChars + 5000, u'x') + u",Male\nA2,B"_s
            << QStringList{u"1:A1|"_s + QString(kCsvMaxCellChars, u'x') + u"|Male"_s, u"2:A2|B"_s} << 1;
        // The cap counts characters: blanks trimmed from the cell's ends are not among them, and
        // a character beyond the BMP (an emoji) is one, though stored as two UTF-16 units.
        const QString capped = QString(kCsvMaxCellChars - 1, u'x') + u"\U0001F600"_s;
        QTest::newRow("exactly the cap with blanks round it is whole, without a note")
            << u"A1,   "_s + QString(kCsvMaxCellChars, u'x') + u"   ,Male"_s
            << QStringList{u"1:A1|"_s + QString(kCsvMaxCellChars, u'x') + u"|Male"_s} << 0;
        QTest::newRow("exactly the cap ending in an emoji is whole, without a note")
            << u"A1,\""_s + capped + u"\",Male"_s << QStringList{u"1:A1|"_s + capped + u"|Male"_s} << 0;
        QTest::newRow("a cut past the cap never splits a character")
            << u"A1,"_s + capped + u"\U0001F600,Male"_s << QStringList{u"1:A1|"_s + capped + u"|Male"_s} << 1;
    }
    void records() {
        QFETCH(QString, text);
        QFETCH(QStringList, records);
        QFETCH(int, notes);
        const CsvText csv = readCsvText(text);
        QCOMPARE(shape(csv), records);
        QCOMPARE(csv.notes.size(), notes);
    }

    // A quote left open runs its record to the end of the text; the record says so and how
    // many lines that are not blank it took in after its own.
    void unclosedQuote_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("swallowed"); // per record; -1 for a record read whole
        QTest::newRow("closed quote over lines") << u"A1,\"x\ny\"\nA2,z\n"_s << QList<int>{-1, -1};
        QTest::newRow("open in the last record, nothing after it")
            << u"A1,x\nA2,\"y\n"_s << QList<int>{-1, 0};
        QTest::newRow("blank and empty lines after it are not counted")
            << u"A1,x\nA2,\"y\nA3,z\n\n  \n,,\nA4,w\r\nA5,v"_s << QList<int>{-1, 3};
        QTest::newRow("semicolons: a line of delimiters is blank")
            << u"A1;\"x\n;;;\nA2;y\n"_s << QList<int>{1};
    }
    void unclosedQuote() {
        QFETCH(QString, text);
        QFETCH(QList<int>, swallowed);
        QList<int> read;
        for (const CsvRecord &record : readCsvText(text).records)
            read << (record.unclosedQuote ? record.swallowedLines : -1);
        QCOMPARE(read, swallowed);
    }

    // A cell written for a spreadsheet reads back as it was once the guard is taken off, and the
    // guard comes off only where the writer put it.
    void formulaGuardReadsBack_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("read");
        QTest::newRow("formula") << u"'=SUM(A1)"_s << u"=SUM(A1)"_s;
        QTest::newRow("phone with blanks") << u"'+254 711 000 001"_s << u"+254 711 000 001"_s;
        QTest::newRow("at sign") << u"'@home"_s << u"@home"_s;
        QTest::newRow("a number was never guarded") << u"'-5"_s << u"'-5"_s;
        QTest::newRow("a name with an apostrophe") << u"'Neill"_s << u"'Neill"_s;
        // The value "'=x" was written with a second apostrophe; only the writer's comes off.
        QTest::newRow("two apostrophes before a formula") << u"''=x"_s << u"'=x"_s;
        QTest::newRow("three apostrophes before a formula") << u"'''+7 Otieno"_s << u"''+7 Otieno"_s;
        QTest::newRow("two apostrophes before a number") << u"''-5"_s << u"''-5"_s;
        QTest::newRow("apostrophe alone") << u"'"_s << u"'"_s;
    }
    void formulaGuardReadsBack() {
        QFETCH(QString, cell);
        QFETCH(QString, read);
        QCOMPARE(withoutFormulaGuard(cell), read);
        // Whatever a guarded cell held, it reads back whole.
        const QString quoted = csvQuote(read, CsvCells::ForSpreadsheets);
        QCOMPARE(withoutFormulaGuard(readCsvText(quoted).records.value(0).fields.value(0)), read);
    }

    // Random fields, quoted and joined, read back as the same fields whatever they hold.
    void quoteThenReadRoundTrips() {
        QRandomGenerator rng(20261212);
        const QString alphabet = u"aZ9 ,;\t\"'é€-_/\n\r"_s;
        const QList<QChar> delimiters = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
        for (int round = 0; round < 2000; ++round) {
            QStringList fields;
            const int count = 2 + int(rng.bounded(5));
            for (int f = 0; f < count; ++f) {
                QString field;
                const int length = int(rng.bounded(12));
                for (int i = 0; i < length; ++i)
                    field += alphabet.at(int(rng.bounded(int(alphabet.size()))));
                fields << field.trimmed(); // the reader trims, so only trimmed fields can round-trip
            }
            fields[0] = u"ADM-%1"_s.arg(round); // never a blank record
            const QChar delimiter = delimiters.at(int(rng.bounded(3)));
            QStringList quoted;
            for (const QString &field : fields)
                quoted << csvQuote(field);
            const CsvText csv = readCsvText(quoted.join(delimiter) + u"\r\n"_s);
            QCOMPARE(csv.delimiter, delimiter);
            QCOMPARE(csv.records.size(), 1);
            QCOMPARE(csv.records.first().fields, fields);
            // Arbitrary text never crashes the reader.
            QString noise;
            for (int i = 0; i < 20; ++i)
                noise += alphabet.at(int(rng.bounded(int(alphabet.size()))));
            readCsvText(noise);
        }
    }

    void codes_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case and blanks") << u" adm-0100 "_s << u"ADM-0100"_s << true;
        QTest::newRow("zero-width space") << u"ADM-\u200B0100"_s << u"ADM-0100"_s << true;
        QTest::newRow("byte-order mark and joiner") << u"\uFEFFADM-0100\u200D"_s << u"ADM-0100"_s << true;
        QTest::newRow("different") << u"ADM-0100"_s << u"ADM-0101"_s << false;
        // Compared in their compatibility form: a phone's full-width keyboard types the same code.
        QTest::newRow("full-width letters and digits") << u"ＱＫ４０７６２"_s << u"QK40762"_s << true;
        QTest::newRow("full-width, another code") << u"ＱＫ４０７６３"_s << u"QK40762"_s << false;
    }
    void codes() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(normalizedCode(a) == normalizedCode(b), same);
        QVERIFY(normalizedCode(u"\u200B  "_s).isEmpty());
    }

    // Peer text loses control characters and the direction overrides and isolates, and
    // nothing next to them: tabs and line breaks, marks and separators stay.
    void peerText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("NUL, bell, escape, DEL") << u"a\u0000b\u0007c\u001B[2Jd\u007F"_s << u"abc[2Jd"_s;
        QTest::newRow("tab and line breaks") << u"a\tb\r\nc"_s << u"a\tb\r\nc"_s;
        QTest::newRow("embeddings and overrides") << u"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee"_s << u"abcde"_s;
        QTest::newRow("isolates") << u"\u2066a\u2067b\u2068c\u2069"_s << u"abc"_s;
        QTest::newRow("neighbours stay")
            << u"\u200F\u2029\u202F\u2065\u206A"_s << u"\u200F\u2029\u202F\u2065\u206A"_s;
    }
    void peerText() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(withoutStrayControlCharacters(text), kept);
    }
};

QTEST_GUILESS_MAIN(CsvReaderTest)
#include "tst_csv_reader.moc"
