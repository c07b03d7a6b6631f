// Reading a mobile-money statement and finding the learner each line pays for, without a
// database: the lines as statements and spreadsheets write them, amounts and times from
// outside, and account references compared whole before any part of them.

#include "core/finance/MpesaStatement.h"

#include <QTest>

using namespace quellora;
using namespace Qt::StringLiterals;

namespace {

// Feeds written statement text, single amount cells and account/payer pairs to the parser, the
// amount reader and the learner matcher, and compares each result with a table of expected values.
// Each table comes from a slot ending in _data, and Qt Test runs the slot of the same name without
// that ending once per table row. Statement rows are flattened to strings first, so that one list
// comparison covers the fields and the row count. This fixed day is handed to the parser in place
// of the clock, which keeps the rows with an unreadable date repeatable.
const QDate kToday(2026, 4, 15);

// "code|date|details|payer|account|amount" of each row.
QStringList summaries(const QList<MpesaStatementRow> &rows) {
    QStringList lines;
    for (const MpesaStatementRow &row : rows) {
        // The amount goes through toFixed, so expected strings carry two decimals: a cell of 300
        // shows as 300.00.
        lines << QStringList{row.receipt_code, row.completion_time, row.details,
                             row.payer_name,   row.account_ref,     row.amount.toFixed()}
                     .join(u'|');
        // A freshly read row must be a Tuition row, unmatched and with learner id 0. Any other
        // state adds an extra line, so the list no longer equals the expected one and the test
        // fails without a separate check for each row.
        if (row.votehead != QLatin1String("Tuition") || row.match_status != QLatin1String("UNMATCHED") ||
            row.matched_student_id != 0)
            lines << u"<not a new row>"_s;
    }
    return lines;
}

// Builds a register entry from the fields these matching cases vary: admission number, full name
// and, where given, the UPI. The rest of the record keeps its defaults.
StudentRecord learner(const QString &admission, const QString &name, const QString &upi = QString()) {
    StudentRecord record;
    record.admission_no = admission;
    record.full_name = name;
    record.nemis_upi = upi;
    return record;
}

} // namespace

// The slots share no state: each run builds its input from the fetched table row and constants, so
// cases may be added or reordered freely. A new pair needs a slot and a _data slot with the same
// stem, and the names in QFETCH must equal the column names.
class MpesaStatementTest : public QObject {
    Q_OBJECT

private slots:
    void lines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("notes");
        const QStringList none;
        QTest::newRow("comma")
            << u"QK12AB34CD,2026-03-01 10:15:22,Pay Bill Online,PAYER NAME,ADM-2026-0042,15000.00"_s
            << QStringList{u"QK12AB34CD|2026-03-01|Pay Bill Online|PAYER NAME|ADM-2026-0042|"
                           "15000.00"_s}
            << none;
        // Three rules in one line: the code is put in capitals (qk2 becomes QK2), the empty fifth
        // field stays an empty account instead of shifting the amount, and the comma in 2,500
        // groups thousands because semicolons split this line.
        QTest::newRow("semicolon, empty account, thousands comma")
            << u"qk2;2026-03-02 09:00:00;Pay Bill;JANE WANJIKU;;2,500"_s
            << QStringList{u"QK2|2026-03-02|Pay Bill|JANE WANJIKU||2500.00"_s} << none;
        // The text holds a semicolon and three commas besides its five tabs. Splitting at any of
        // those would break the details, the payer name or the amount, so tabs have to win.
        QTest::newRow("tab keeps commas and semicolons in fields")
            << u"QK3\t2026-03-03 08:00\tPaid; online, ok\tDOE, JOHN\tADM-1\t1,200.50"_s
            << QStringList{u"QK3|2026-03-03|Paid; online, ok|DOE, JOHN|ADM-1|1200.50"_s} << none;
        // Without respect for the quotes this line would split into seven fields and the sixth
        // would be 2 instead of 2,500.00.
        QTest::newRow("quoted amount with a thousands comma")
            << u"QK4,2026-03-04 10:00:00,Pay Bill,PAYER,ADM-1,\"2,500.00\""_s
            << QStringList{u"QK4|2026-03-04|Pay Bill|PAYER|ADM-1|2500.00"_s} << none;
        // A doubled quote inside a quoted field stands for one quote, a quoted comma does not
        // split, and the blanks around ADM-1 are trimmed even though they were inside quotes.
        QTest::newRow("quoted fields, quote inside")
            << u"\"QK5\",\"2026-03-05\",\"Paid \"\"online\"\"\",\"PAYER, A\",\" ADM-1 \",\"300\""_s
            << QStringList{u"QK5|2026-03-05|Paid \"online\"|PAYER, A|ADM-1|300.00"_s} << none;
        // The TRANSFER line has a readable date and amount just like the QK6 line, so it is the
        // first field that marks it as a header. Headers vanish without a note, unlike lines with
        // too few fields.
        QTest::newRow("header lines") << u"Receipt No.,Completion Time,Details,Payer,Account,Paid In\n"
                                         "TRANSFER,2026-03-06,D,P,A,5\n"
                                         "\"Transaction ID\",Time,D,P,A,Amount\n"
                                         "QK6,2026-03-06,D,P,A,10"_s
                                      << QStringList{u"QK6|2026-03-06|D|P|A|10.00"_s} << none;
        // The mark sits in front of the first header word. If it were kept as part of that word,
        // the line could pass for a payment; here it yields neither row nor note.
        QTest::newRow("byte-order mark before the header")
            << u"\uFEFFReceipt No.,Completion Time,Details,Payer,Account,Paid In\nQK7,2026-03-07,D,P,A,70"_s
            << QStringList{u"QK7|2026-03-07|D|P|A|70.00"_s} << none;
        // The carriage return must not stick to the last field, which is the amount. Empty lines
        // and lines of blanks give neither a row nor a note.
        QTest::newRow("CRLF line ends and blank lines")
            << u"QK8,2026-03-08 10:00,D,P,ADM-1,100\r\n\r\n   \r\nQK9,2026-03-09,D,P,ADM-2,200\r\n"_s
            << QStringList{u"QK8|2026-03-08|D|P|ADM-1|100.00"_s, u"QK9|2026-03-09|D|P|ADM-2|200.00"_s}
            << none;
        // Three fields are too few for a payment, so the line gives no row, but the note tells the
        // user which line was left out. Row numbers in notes start at 1.
        QTest::newRow("three fields dropped")
            << u"QK10,2026-03-10,D"_s << QStringList{}
            << QStringList{u"Row 1: 3 field(s), not a payment line; it was left out."_s};
        // With no sixth field the last one is the amount. It is not taken away from its own
        // column, so 750 appears both as payer and as 750.00.
        QTest::newRow("four fields: no account, amount from the fourth")
            << u"QK11,2026-03-11,D,750"_s << QStringList{u"QK11|2026-03-11|D|750||750.00"_s} << none;
        // The same fallback with one more field: 125 stays the account reference and is also read
        // as the amount.
        QTest::newRow("five fields: amount from the account")
            << u"QK12,2026-03-12,D,P,125"_s << QStringList{u"QK12|2026-03-12|D|P|125|125.00"_s} << none;
        // A refused amount does not drop the row: the payment stays visible with 0.00 and the note
        // quotes the cell as written. Words like nan and inf are worth testing because a plain
        // text-to-double conversion accepts them.
        for (const QString &amount : {u"nan"_s, u"inf"_s, u"-5"_s, u"1e308"_s}) {
            QTest::addRow("amount %s", qPrintable(amount))
                << u"QK13,2026-03-13,D,P,A,"_s + amount << QStringList{u"QK13|2026-03-13|D|P|A|0.00"_s}
                << QStringList{u"Row 1: \"%1\" is not an amount; the row's amount is 0."_s.arg(amount)};
        }
        // Seven fields: the sixth is tried first, and only when it is refused does the last one,
        // 450, supply the amount. The note names both cells so the substitution can be seen.
        QTest::newRow("refused sixth field, amount from the last")
            << u"QK17,2026-03-17,D,P,A,inf,450"_s << QStringList{u"QK17|2026-03-17|D|P|A|450.00"_s}
            << QStringList{
                   u"Row 1: \"inf\" is not an amount; the last field, \"450\", was read as the amount."_s};
        // Parsing does not remove duplicates; both lines come back as rows and no note is made.
        QTest::newRow("same code twice is read twice")
            << u"QK18,2026-03-18,D,P,A,1\nQK18,2026-03-18,D,P,A,1"_s
            << QStringList{u"QK18|2026-03-18|D|P|A|1.00"_s, u"QK18|2026-03-18|D|P|A|1.00"_s} << none;
        // 01/03/2026 must be 1 March, not 3 January.
        QTest::newRow("day first with slashes")
            << u"QK19,01/03/2026 10:15,D,P,A,1"_s << QStringList{u"QK19|2026-03-01|D|P|A|1.00"_s} << none;
        QTest::newRow("month spelled")
            << u"QK20,1 Mar 2026 10:15 AM,D,P,A,1"_s << QStringList{u"QK20|2026-03-01|D|P|A|1.00"_s} << none;
        QTest::newRow("ISO with T") << u"QK21,2026-03-01T10:15:22,D,P,A,1"_s
                                    << QStringList{u"QK21|2026-03-01|D|P|A|1.00"_s} << none;
        // Text that is no date falls back to the day passed in, 2026-04-15, and adds no note.
        QTest::newRow("no date is today")
            << u"QK22,yesterday,D,P,A,1"_s << QStringList{u"QK22|2026-04-15|D|P|A|1.00"_s} << none;
        // 30 February is treated as unreadable and gets the fallback day; it is not rolled over
        // into March.
        QTest::newRow("impossible date is today")
            << u"QK23,2026-02-30 10:00,D,P,A,1"_s << QStringList{u"QK23|2026-04-15|D|P|A|1.00"_s} << none;
        // Each line chooses its own delimiter: a title or header written one way hides nothing.
        QTest::newRow("title line, then tab-separated payments")
            << u"M-PESA Statement, Paybill 123456\nQK24\t2026-03-01\tD\tP\tADM-1\t100\n"
               "QK25\t2026-03-02\tD\tP\tADM-2\t1,250.50\n"_s
            << QStringList{u"QK24|2026-03-01|D|P|ADM-1|100.00"_s, u"QK25|2026-03-02|D|P|ADM-2|1250.50"_s}
            << QStringList{u"Row 1: 2 field(s), not a payment line; it was left out."_s};
        QTest::newRow("comma header, then tab lines")
            << u"Receipt No.,Completion Time,Details,Payer,Account,Paid In\nQK26\t2026-03-03\tD\tP\tA\t70\n"_s
            << QStringList{u"QK26|2026-03-03|D|P|A|70.00"_s} << none;
        QTest::newRow("semicolon line, then comma line")
            << u"QK27;2026-03-04;D;P;A;5\nQK28,2026-03-05,D,P,A,6\n"_s
            << QStringList{u"QK27|2026-03-04|D|P|A|5.00"_s, u"QK28|2026-03-05|D|P|A|6.00"_s} << none;
        // Semicolons split these lines, so the commas reach the amount reader intact. 1,50 becomes
        // neither 1.50 nor 150: both rows are kept at 0.00, each with a note under its own row
        // number.
        QTest::newRow("commas outside groups of three are no amount")
            << u"QK29;2026-03-06;D;P;A;1,50\nQK30;2026-03-07;D;P;A;12,34,56\n"_s
            << QStringList{u"QK29|2026-03-06|D|P|A|0.00"_s, u"QK30|2026-03-07|D|P|A|0.00"_s}
            << QStringList{u"Row 1: \"1,50\" is not an amount; the row's amount is 0."_s,
                           u"Row 2: \"12,34,56\" is not an amount; the row's amount is 0."_s};
        // The literal is cut after \x1B because a hex escape takes every hex digit that follows,
        // and 31 would be swallowed into it. The _s literal keeps its full length, so the zero
        // character does not end the text. One note lists both cleaned columns, the code (1) and
        // the payer (4), counted from 1.
        QTest::newRow("control bytes leave the code")
            << u"QK\x00\x1B"
               "31,2026-03-08,D,P\x07,A,9"_s
            << QStringList{u"QK31|2026-03-08|D|P|A|9.00"_s}
            << QStringList{u"Row 1: control characters were removed from column 1, 4."_s};
    }

    void lines() {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, notes);
        const MpesaStatementReading read = parseMpesaStatement(text, kToday);
        // Rows are compared before notes; a failed QCOMPARE leaves the slot, so a wrong row hides
        // any difference in the notes.
        QCOMPARE(summaries(read.rows), rows);
        QCOMPARE(read.notes, notes);
    }

    void amounts_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("amount");
        QTest::newRow("two decimals") << "15000.00"
                                      << "15000.00";
        QTest::newRow("thousands commas") << "1,234,567.5"
                                          << "1234567.50";
        QTest::newRow("one group of thousands") << "12,345"
                                                << "12345.00";
        // Refused instead of guessed: reading it as 150 or as 1.50 would each be wrong for some
        // writer.
        QTest::newRow("decimal comma") << "1,50"
                                       << "<none>";
        QTest::newRow("groups of two") << "12,34,56"
                                       << "<none>";
        QTest::newRow("group of four") << "1,2345"
                                       << "<none>";
        QTest::newRow("leading comma") << ",500"
                                       << "<none>";
        // Grouping commas belong before the decimal point; one after it refuses the whole cell.
        QTest::newRow("comma after the point") << "1.000,5"
                                               << "<none>";
        QTest::newRow("plus sign") << "+7"
                                   << "7.00";
        // Zero comes back as a value, so callers must test whether there is an amount, not whether
        // it is nonzero.
        QTest::newRow("zero is an amount") << "0"
                                           << "0.00";
        QTest::newRow("blanks around") << " 12 "
                                       << "12.00";
        QTest::newRow("nan") << "nan"
                             << "<none>";
        QTest::newRow("inf") << "inf"
                             << "<none>";
        QTest::newRow("negative infinity") << "-inf"
                                           << "<none>";
        QTest::newRow("negative") << "-5"
                                  << "<none>";
        QTest::newRow("exponent") << "1e308"
                                  << "<none>";
        // 1e3 would be a modest 1000, which shows that the exponent form itself is refused and not
        // just its size.
        QTest::newRow("small exponent") << "1e3"
                                        << "<none>";
        // A third decimal is refused rather than rounded to a cent.
        QTest::newRow("third decimal") << "1.005"
                                       << "<none>";
        QTest::newRow("too many digits") << "99999999999999999999"
                                         << "<none>";
        // Past this a REAL column no longer gives back every cent of what was posted.
        QTest::newRow("largest the ledger keeps to the cent") << "22,517,998,136,852.48"
                                                              << "22517998136852.48";
        // In cents this is 2251799813685249, one more than 2 to the power 51; the row above is
        // exactly that power and still passes.
        QTest::newRow("a cent more than the ledger keeps") << "22517998136852.49"
                                                           << "<none>";
        QTest::newRow("sixteen digits") << "1234567890123456.78"
                                        << "<none>";
        QTest::newRow("currency word") << "KES 100"
                                       << "<none>";
        QTest::newRow("empty") << ""
                               << "<none>";
    }

    void amounts() {
        QFETCH(QString, cell);
        QFETCH(QString, amount);
        const std::optional<Money> read = statementAmount(cell);
        // The optional is tested before it is read, so a refusal turns into the marker from the
        // table.
        QCOMPARE(read ? read->toFixed() : u"<none>"_s, amount);
    }

    // The register in admission-number order; index 4 has no admission number.
    void matching_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("payer");
        // The expected value is a zero-based position in the list built by matching(), and -1
        // means no learner was chosen.
        QTest::addColumn<int>("expected");
        QTest::newRow("exact number") << "ADM-2026-0042"
                                      << "" << 2;
        // Blanks and hyphens are dropped and case is ignored, so both spellings come down to
        // ADM20260042.
        QTest::newRow("number typed with blanks, lower case") << "adm 2026 0042"
                                                              << "" << 2;
        // ADM-10 also contains ADM-1, learner 0. The whole comparison has to run first, or the
        // shorter number would interfere.
        QTest::newRow("exact match before containment") << "ADM-10"
                                                        << "" << 1;
        // adm1 is also part of ADM-10 and ADM-101, yet the exact number at index 0 wins without
        // being called ambiguous.
        QTest::newRow("shorter number is still exact") << "adm1"
                                                       << "" << 0;
        QTest::newRow("NEMIS UPI") << "upi 777"
                                   << "" << 3;
        QTest::newRow("part of exactly one number") << "0600"
                                                    << "" << 5;
        // 42 lies in both ADM-2026-0042 and ADM-2026-0142. Two candidates give -1, since taking
        // the first could credit the wrong learner.
        QTest::newRow("part of two numbers decides nothing") << "42"
                                                             << "" << -1;
        // An undecided account does not end the search: the payer name is tried next and finds
        // index 2.
        QTest::newRow("ambiguous account, then the name") << "42"
                                                          << "HASSAN AMINA" << 2;
        // Containment works the other way too: the reference is longer than the number and holds
        // ADM-3000 alone.
        QTest::newRow("reference holding one number") << "ADM-3000/TERM1"
                                                      << "" << 6;
        QTest::newRow("reference holding two numbers") << "ADM-1 and ADM-10"
                                                       << "" << -1;
        // An empty string is part of every string, so the learner without an admission number at
        // index 4 must be skipped or it would match here.
        QTest::newRow("empty number never matches") << "XYZ"
                                                    << "" << -1;
        // Each word of the learner's name has to occur in the payer text; the order and extra
        // words such as mama do not matter.
        QTest::newRow("name in any order and case") << ""
                                                    << "mama amina hassan" << 2;
        QTest::newRow("one-word name") << ""
                                       << "PAID BY WANJIKU" << 4;
        // John Kamau (5) and Ann Kamau (6) both fit. Unlike an ambiguous account, a name tie goes
        // to the earlier learner in the list.
        QTest::newRow("first of two names, in register order") << ""
                                                               << "ANN KAMAU JOHN" << 5;
        // Name words are sought as parts of the text: John is found in JOHNSON and Kamau in
        // KAMAUA.
        QTest::newRow("names as parts of words") << ""
                                                 << "JOHNSON KAMAUA" << 5;
        // Hassan is missing, and part of a learner's name is not enough.
        QTest::newRow("first name alone") << ""
                                          << "AMINA" << -1;
        QTest::newRow("nobody") << "ZZZ"
                                << "NOBODY" << -1;
        // "ADM-101" and "ADM10-1" are one number once hyphens go: the reference as typed decides,
        // and when it names neither, neither is taken by the account.
        QTest::newRow("shared number, the later one as typed") << "adm10-1"
                                                               << "" << 8;
        QTest::newRow("shared number, the earlier one as typed") << "ADM-101"
                                                                 << "" << 7;
        // With a blank in place of the hyphen the text equals neither ADM-101 nor ADM10-1, so the
        // account chooses nobody.
        QTest::newRow("shared number, neither as typed") << "ADM 101"
                                                         << "" << -1;
        // The tie leaves the account undecided, and the payer name then settles it on index 8.
        QTest::newRow("shared number, neither as typed, then the name") << "ADM101"
                                                                        << "PAID BY ZAWADI ODHIAMBO" << 8;
        // The typed comparison ignores case, so Adm-7 equals both ADM-7 and adm-7 and the tie
        // stays.
        QTest::newRow("same number in two letter cases") << "Adm-7"
                                                         << "" << -1;
    }

    void matching() {
        QFETCH(QString, account);
        QFETCH(QString, payer);
        QFETCH(int, expected);
        // The expected positions depend on this order, so add learners at the end. Check the
        // ambiguity cases as well: a new number containing 42 or 0600, for example, changes how
        // many candidates a reference has.
        const QList<StudentRecord> learners = {learner(u"ADM-1"_s, u"Brian Otieno"_s),
                                               learner(u"ADM-10"_s, u"Chebet Kiprop"_s),
                                               learner(u"ADM-2026-0042"_s, u"Amina Hassan"_s),
                                               learner(u"ADM-2026-0142"_s, u"Daudi Mwangi"_s, u"UPI-777"_s),
                                               learner(u""_s, u"Wanjiku"_s),
                                               learner(u"ADM-2026-0600"_s, u"John Kamau"_s),
                                               learner(u"ADM-3000"_s, u"Ann Kamau"_s),
                                               learner(u"ADM-101"_s, u"Yusuf Abdi"_s),
                                               learner(u"ADM10-1"_s, u"Zawadi Odhiambo"_s),
                                               learner(u"ADM-7"_s, u"Baraka Mutua"_s),
                                               learner(u"adm-7"_s, u"Imani Chege"_s)};
        const MpesaLearnerMatcher matcher(learners);
        QCOMPARE(matcher.match(account, payer), expected);
    }
};

// Makes a main with a QCoreApplication and no GUI. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(MpesaStatementTest)
#include "tst_mpesa_statement.moc"
