// The LaTeX sources of the report card, the identity card and the receipt: what each places
// where, the defaults it falls back on, that record texts are escaped exactly once, and that
// every source typesets with the real engine into the page the reader expects.

#include "core/academics/AcademicRecords.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"
#include "support/DocumentFixtures.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Builds the LaTeX sources for report cards, identity cards and fee receipts and compares chosen
// lines with the exact text expected. The record builders fill their fields with characters TeX
// treats specially, so a missing or doubled escape shows up in the comparison. Settings and the
// date shape the output, so each test and each data row gets a new scratch database and a pinned
// clock, and tests of the defaults build their source before they store a setting. The last test
// compiles the sources with the real engine and reads the page back.
StudentRecord learner() {
    StudentRecord record;
    record.id = 7;
    record.admission_no = u"ADM_001"_s;
    record.full_name = u"Zoë Wanjiru & Co"_s;
    record.grade_level = u"Grade 7 (JSS)"_s;
    record.stream = u"East"_s;
    record.pathway = u"STEM"_s;
    record.boarding_status = u"Boarder"_s;
    record.guardian_name = u"Mary Wanjiru"_s;
    record.guardian_phone = u"+254 700 000 001"_s;
    record.curriculum_id = u"kenyan_cbc"_s;
    record.balance = Money::fromCents(-25050);
    return record;
}

// Points left at 0.0 stand for none stored, and the card then takes them from the grade of the
// score; a value such as 7.5 is used as it is.
AssessmentRecord assessment(const QString &subject, double score, const QString &remarks = QString(),
                            double pointsReal = 0.0) {
    AssessmentRecord record;
    record.subject = subject;
    record.score = score;
    record.teacher_remarks = remarks;
    record.points_real = pointsReal;
    return record;
}

FeeTransactionRecord payment() {
    FeeTransactionRecord record;
    record.receipt_no = u"RCT_2026_0001"_s;
    record.tx_date = u"2026-03-09"_s;
    record.payment_method = u"M-Pesa"_s;
    record.reference_code = u"QK7_X9"_s;
    record.votehead = u"Tuition & Boarding"_s;
    // Amounts are held in cents: 150000 has to print as 1500.00, and the learner's balance of
    // -25050 as -250.50.
    record.amount = Money::fromCents(150000);
    record.recorded_by = u"Bursar"_s;
    // The receipt prints the learner's own record, never these copies.
    record.student_name = u"Someone Else"_s;
    record.admission_no = u"OLD-9"_s;
    return record;
}

// Term and year are fixed at Term 1 and 2026, which the expected session line and verification
// reference rely on. Remarks and next term default to empty, which brings in the card's own
// wording.
QString reportCard(const StudentRecord &who, const QList<AssessmentRecord> &marks,
                   const QString &teacher = QString(), const QString &principal = QString(),
                   const QString &nextTerm = QString()) {
    return buildReportCardLatex(cardOf(who, marks), u"Term 1"_s, u"2026"_s, teacher, principal, nextTerm)
        .value();
}

// Gives the first line that holds the marker. When there is none, the returned text names the
// marker, so a failed comparison says what was looked for instead of showing an empty string.
QString lineContaining(const QString &source, const QString &marker) {
    const QStringList lines = source.split(u'\n');
    for (const QString &line : lines)
        if (line.contains(marker)) return line;
    return u"<no line with %1>"_s.arg(marker);
}

// The first of the expected texts that the source lacks; empty when it holds them all.
QString missingFrom(const QString &source, const QStringList &expected) {
    // Matching is exact, spaces and line breaks included. The text that is returned appears in the
    // failure message, because callers compare the result with an empty string.
    for (const QString &text : expected)
        if (!source.contains(text)) return text;
    return {};
}

// A tool that cannot start or runs past 20 seconds gives empty text. The exit code and standard
// error are not looked at, so callers must check for content they expect.
QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class LatexSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }
    void init() {
        // The pinned date is what the card prints as "Generated: 09 Mar 2026"; with the real clock
        // that comparison would fail on any other day.
        Clock::pin(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        // A new database for each test and data row keeps the settings stored by one from reaching
        // the next, so the defaults can be tested in any order.
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
    }
    void cleanup() {
        // The database is closed while the clock is still pinned, the reverse of the order in
        // init.
        m_database.reset();
        Clock::unpin();
    }

    // One subject row: the score, a bar clamped to its track, the grade chip and its colour.
    void reportCardSubjectRows_data() {
        // The track is 26 mm wide: 50 gives 13, and 78.5 gives 20.41, drawn as 20. A score of 5
        // would give 1.3 and is raised to the minimum of 2, while 120 would give 31.2 and is held
        // at 26, though its figure is still printed as 120.
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("colour");
        QTest::newRow("zero") << 0.0 << u"0"_s << 2 << u"BE2"_s << u"cbcbe2"_s;
        QTest::newRow("below the minimum bar") << 5.0 << u"5"_s << 2 << u"BE2"_s << u"cbcbe2"_s;
        QTest::newRow("half") << 50.0 << u"50"_s << 13 << u"AE1"_s << u"cbcae1"_s;
        QTest::newRow("half up") << 78.5 << u"79"_s << 20 << u"ME1"_s << u"cbcme1"_s;
        QTest::newRow("full") << 100.0 << u"100"_s << 26 << u"EE1"_s << u"cbcee1"_s;
        QTest::newRow("above full") << 120.0 << u"120"_s << 26 << u"EE1"_s << u"cbcee1"_s;
    }
    void reportCardSubjectRows() {
        QFETCH(double, score);
        QFETCH(QString, shown);
        QFETCH(int, bar);
        QFETCH(QString, code);
        QFETCH(QString, colour);
        const QString source =
            reportCard(learner(), {assessment(u"Maths & Science"_s, score, u"Keep_it up"_s)});
        // With one subject on the card, the first line with the 37 mm name column is the subject's
        // row.
        const QString row = lineContaining(source, u"\\rl{37mm}"_s);
        // Placeholders are filled from the lowest number up: the score and the colour take %1 and
        // both places of %2, the bar takes %3, and the code and points take %4 and %5. The points
        // come from the registry, so the row fixes how they are printed and not what the
        // curriculum awards; the 'g' format drops a needless ".0".
        QCOMPARE(
            row,
            u"1 & \\rl{37mm}{\\textbf{Maths \\& Science}} & %1\\% & {\\setlength{\\fboxsep}{0pt}"
            "\\colorbox{bartrack}{\\makebox[26mm][l]{\\textcolor{%2}{\\rule{%3mm}{2.8mm}}}}} & "
            "\\colorbox{%2}{\\textcolor{white}{\\textbf{\\footnotesize %4}}} & %5 & "
            "\\rl{39mm}{Keep\\_it up} \\\\ \\hline"_s.arg(shown, colour)
                .arg(bar)
                .arg(code, QString::number(
                               CurriculumRegistry::instance()->gradeForScore(u"kenyan_cbc"_s, score).points,
                               'g', 3)));
    }

    void reportCardSummaryAndDefaults() {
        // A teacher's remark or next term made of spaces counts as not given, so both must fall
        // back to the default wording.
        const QString empty = reportCard(learner(), {}, u"   "_s, QString(), u" "_s);
        QVERIFY(empty.startsWith(u"\\documentclass[10pt,a4paper]{article}\n"_s));
        QVERIFY(empty.endsWith(u"\\end{document}\n"_s));
        // No marks must not divide by zero: the mean is 0.0, the points 0, and the grade the one
        // for a score of 0.
        QCOMPARE(
            lineContaining(empty, u"AGGREGATE SUMMARY"_s),
            u"\\multicolumn{2}{|l|}{\\rl{50mm}{\\textbf{AGGREGATE SUMMARY}}} & \\textbf{0.0\\%} & "
            "\\textbf{Grade: BE2} & \\textbf{BE2} & \\textbf{0} & \\rl{39mm}{\\textbf{%1}} \\\\ \\hline"_s
                .arg(CurriculumRegistry::instance()->gradeForScore(u"kenyan_cbc"_s, 0).descriptor));
        // With no address or telephone stored, their separators still print, which explains the
        // two spaces before the dashes.
        QCOMPARE(
            missingFrom(
                empty,
                {u"{\\LARGE \\textbf{\\color{navy}Registered School Institution}} & \\textbf{CBC} \\\\"_s,
                 u"{\\small \\textit{\\color{gold}Kenya / East Africa}} & {\\small Session: Term 1 (2026)} \\\\"_s,
                 u"{\\footnotesize  --- Tel: } & {\\footnotesize Generated: 09 Mar 2026} \\\\"_s,
                 // No UPI: the admission number stands in the cell the curriculum's label names.
                 u"& \\rl{38mm}{\\textbf{NEMIS UPI:}} & \\rl{36mm}{ADM\\_001} \\\\ \\hline"_s,
                 u"\\textit{Zoë Wanjiru \\& Co achieved BE2 (Requires intensive foundational support) overall.}"_s,
                 u"\\textit{Approved by School Principal.} \\\\[4mm]"_s,
                 u"VERIFICATION REF: ADM\\_001-2026 --- NEXT SESSION OPENS: To Be Communicated}"_s,
                 u"KENYAN CBC (COMPETENCY-BASED CURRICULUM: 2-6-3-3-3) OFFICIAL REPORT CARD"_s,
                 u"II. COMPETENCY PILLARS \\& CBC GRADING SCALE"_s}),
            QString());

        // Stored after the first card was built and expected on the next, so the builder has to
        // read the settings at each call.
        QVERIFY(DatabaseManager::instance()->setSetting(u"nemis_code"_s, u"NEM_42"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_motto"_s, u"Strive & Shine"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"principal_name"_s, u"Dr. A & B"_s));
        StudentRecord withUpi = learner();
        withUpi.nemis_upi = u"UPI#9"_s;
        // The 45.25 tells the two ways of averaging apart: 80, 61 and 45 give 186 / 3 = 62.0,
        // while the raw scores give 186.25 / 3, which would print as 62.1. The padded remark and
        // date must come out trimmed.
        const QString marked = reportCard(
            withUpi,
            {assessment(u"Maths"_s, 80, {}, 7.5), assessment(u"English"_s, 61), assessment(u"Art"_s, 45.25)},
            u"  Well done.  "_s, u"Promoted"_s, u" 5 May 2026 "_s);
        QCOMPARE(missingFrom(marked, {u"\\textbf{Reg: NEM\\_42} \\\\"_s,
                                      u"\\textit{\\color{gold}Motto: ``Strive \\& Shine''}"_s,
                                      u"\\rl{36mm}{UPI\\#9}"_s, u"\\textit{Well done.} \\\\[4mm]"_s,
                                      u"\\textit{Promoted} \\\\[4mm]"_s, u"NEXT SESSION OPENS: 5 May 2026}"_s,
                                      // The mean of the scores as printed (45.25 is 45): 62.0; points
                                      // 7.5 as stored, then 5 and 3 from the grades, each printed on
                                      // its row.
                                      u"\\textbf{\\color{teal}ME2 (62.0\\%)}"_s, u"& \\textbf{15.5} &"_s,
                                      u"& 45\\% &"_s, u"& 7.5 &"_s}),
                 QString());
        // Without a principal's remark the stored name fills the approval line, escaped like other
        // texts; before the name was stored, "School Principal" stood there.
        QVERIFY(reportCard(learner(), {}).contains(u"\\textit{Approved by Dr. A \\& B.}"_s));
    }

    // The typeset card counts as the printed card and the broadsheet: of two exam types of one
    // subject only the later is a row and is added up.
    void reportCardCountsOneFigureASubject() {
        AssessmentRecord opener = assessment(u"Maths"_s, 40);
        opener.id = 1;
        opener.exam_type = u"CAT 1"_s;
        AssessmentRecord english = assessment(u"English"_s, 60);
        english.id = 2;
        english.exam_type = u"End Term"_s;
        AssessmentRecord endTerm = assessment(u"Maths"_s, 80);
        endTerm.id = 3;
        endTerm.exam_type = u"End Term"_s;
        // The two Maths marks come with another subject between them, so the pair is not adjacent
        // in the list. The card must average 60 and 80 to 70.0; counting all three marks would
        // give 60.0.
        const QString source = reportCard(learner(), {opener, english, endTerm});
        QCOMPARE(source.count(u"\\rl{37mm}{\\textbf{Maths}}"_s), 1);
        QCOMPARE(missingFrom(source, {u"& 80\\% &"_s, u"(70.0\\%)}"_s}), QString());
        // The dropped mark must leave no row behind, in addition to being left out of the mean.
        QVERIFY(!source.contains(u"& 40\\% &"_s));
    }

    // The pillars are the curriculum's, each with the overall descriptor; the scale lists its
    // bands; neither ends its last line with a break.
    void reportCardPillarsAndScale() {
        const QString source = reportCard(learner(), {assessment(u"Maths"_s, 95)});
        const qsizetype header = source.indexOf(u"\\textbf{Core Pillars Evaluated}"_s);
        // The search starts at the heading, because tables that end earlier in the source would
        // otherwise give a position before it.
        const qsizetype end = source.indexOf(u"\\end{tabular}"_s, header);
        const QStringList cell = source.mid(header, end - header).split(u'\n', Qt::SkipEmptyParts);
        // One heading line, seven pillars, the column separator, eight bands and the row's end
        // make 18 lines. The indexes below follow from that: pillars at 1 to 7, the separator at
        // 8, bands at 9 to 16 and the end at 17.
        QCOMPARE(cell.size(), 1 + 7 + 1 + 8 + 1);
        QVERIFY(cell.at(1).startsWith(u"1. Communication \\& Collaboration: \\textbf{"_s));
        QVERIFY(cell.at(1).endsWith(u"}\\newline"_s));
        // The last pillar closes with its brace and no \newline, since a break there would add an
        // empty line to the cell.
        QVERIFY(cell.at(7).startsWith(u"7. Self-Efficacy: \\textbf{"_s) && cell.at(7).endsWith(u'}'));
        QCOMPARE(cell.at(8), u"&"_s);
        // A band line gives the code on its colour, the range of scores, the points and the
        // descriptor. The last band below has the same form without the break.
        QCOMPARE(cell.at(9),
                 u"\\colorbox{cbcee1}{\\textcolor{white}{\\textbf{\\scriptsize EE1}}} (90-100\\%, 8 pts): "
                 "Exceeding Expectations\\newline"_s);
        // A band colour outside the named seven takes the last colour.
        QCOMPARE(cell.at(16),
                 u"\\colorbox{cbcbe2}{\\textcolor{white}{\\textbf{\\scriptsize BE2}}} (0-29\\%, 1 pts): "
                 "Below Expectations"_s);
        QCOMPARE(cell.at(17), u" \\\\ \\hline"_s);
    }

    // A record text that looks like a placeholder stays text: no other field lands in it and it
    // lands in no other field.
    void placeholderLookalikesStayText() {
        StudentRecord who = learner();
        // Escaping turns %2 into \%2, which still contains %2. Fields filled in by one arg call
        // after another would therefore put a later value into this name.
        who.full_name = u"Ann %2 %17"_s;
        // As the lowest placeholder, %1 is the one a following arg call would fill first.
        who.admission_no = u"%1"_s;
        const QString card = reportCard(who, {assessment(u"Top %3 %8"_s, 50)}, QString(), u"%21"_s);
        QVERIFY(card.contains(u"\\rl{50mm}{\\textbf{Ann \\%2 \\%17}}"_s));
        QVERIFY(card.contains(u"\\rl{37mm}{\\textbf{Top \\%3 \\%8}} & 50\\% &"_s));
        QVERIFY(card.contains(u"\\textit{\\%21} \\\\[4mm]"_s));
        QVERIFY(card.contains(u"VERIFICATION REF: \\%1-2026"_s));
        // The school's name directly before the reference's hyphen would mean that the %1 in the
        // admission number had been filled with another field.
        QVERIFY(!card.contains(u"Registered School Institution-"_s));
        QVERIFY(buildIdCardLatex(who).value().contains(
            u"{\\textbf{\\small\\color{navy}ANN \\%2 \\%17}\\\\[1mm]"_s));
    }

    void idCard() {
        StudentRecord who = learner();
        const QString card = buildIdCardLatex(who).value();
        // The count of line breaks catches a line added or lost anywhere in the source, which the
        // searches for single texts below would miss.
        QCOMPARE(card.count(u'\n'), 40);
        QVERIFY(!card.contains(u"``''"_s));
        QVERIFY(card.endsWith(u"\\end{minipage}}\n\\end{document}\n"_s));
        // The UPI line stays empty when the learner has none; the report card puts the admission
        // number in that place instead.
        QCOMPARE(
            missingFrom(
                card,
                {u"\\textbf{\\large\\color{navy}Registered School Institution — CR-80 STUDENT IDENTITY CARD PROOF"_s,
                 u"{\\tiny\\color{gold}OFFICIAL STUDENT IDENTITY CARD --- 2026}"_s,
                 u"{\\textbf{\\small\\color{navy}ZOË WANJIRU \\& CO}\\\\[1mm]"_s,
                 u"    {\\scriptsize \\textbf{UPI:} }\\\\\n"_s,
                 u"{\\scriptsize \\textbf{CLASS:} Grade 7 (JSS) (East)}"_s,
                 u"{\\scriptsize \\textbf{MODE:} Boarder}}"_s,
                 // No motto, no empty quotes.
                 u"{\\tiny\\color{white} \\hfill \\textbf{\\color{gold}VALID: DEC 2026}"_s,
                 u"{\\scriptsize \\textbf{Emergency Tel:} +254 700 000 001}"_s,
                 u"\\hfill {\\scriptsize \\textbf{ID: ADM\\_001}}"_s,
                 u"{\\tiny Authorized Signatory (School Principal)}"_s}),
            QString());

        // One setting feeds both the heading's year and the end of validity, so a change has to
        // show in both.
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2027"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_motto"_s, u"Ever 100%"_s));
        const QString later = buildIdCardLatex(who).value();
        QVERIFY(later.contains(u"IDENTITY CARD --- 2027}"_s) && later.contains(u"VALID: DEC 2027}"_s));
        QVERIFY(later.contains(u"\\textit{``Ever 100\\%''}"_s));
    }

    void feeReceipt() {
        const QString receipt = buildFeeReceiptLatex(payment(), learner()).value();
        QCOMPARE(receipt.count(u'\n'), 26);
        // The closing balance is the learner's current balance, negative here, and is printed as
        // it stands, without being worked out from the payment.
        QCOMPARE(
            missingFrom(
                receipt,
                {u"{\\Large\\textbf{\\color{navy}Registered School Institution}} \\hfill "
                 u"{\\large\\textbf{RECEIPT: "
                 "RCT\\_2026\\_0001}}\\\\"_s,
                 u"{\\footnotesize  --- Tel: } \\hfill {\\footnotesize Date: 2026-03-09}\\\\[2mm]"_s,
                 u"\\textbf{Learner Name:} & \\textbf{Zoë Wanjiru \\& Co} & \\textbf{Admission No:} & ADM\\_001 \\\\ \\hline"_s,
                 u"& \\textbf{Payment Mode:} & M-Pesa (QK7\\_X9) \\\\ \\hline"_s,
                 u"\\textbf{Votehead Description:} & Tuition \\& Boarding & \\textbf{Amount Paid:} & "
                 u"\\textbf{KES 1500.00} "
                 "\\\\ \\hline"_s,
                 u"\\textbf{Posted By:} & Bursar & \\textbf{Closing Balance:} & \\textbf{KES -250.50} \\\\ \\hline"_s}),
            QString());

        FeeTransactionRecord noReference = payment();
        noReference.reference_code.clear();
        // With no reference the parentheses stay after the payment method, empty.
        QVERIFY(buildFeeReceiptLatex(noReference, learner()).value().contains(u"& M-Pesa () \\\\"_s));

        // The currency code belongs to a shared manager and not to the scratch database, so
        // cleanup does not undo this change.
        LocalizationManager::instance()->setCurrency(u"UGX"_s, QString());
        const QString ugandan = buildFeeReceiptLatex(payment(), learner()).value();
        // Put back before the check, because a failing QVERIFY returns at once and would leave UGX
        // in force for the tests that follow.
        LocalizationManager::instance()->setCurrency(u"KES"_s, QString());
        QVERIFY(ugandan.contains(u"\\textbf{UGX 1500.00}"_s));
    }

    // Each source, filled with awkward but ordinary school data, typesets into one A4 page that
    // carries the learner's name and the amounts. (The documents' font encoding draws an
    // underscore as a rule, which pdftotext reads as a space.)
    void sourcesTypeset_data() {
        // The expected texts are matched after runs of white space have become single spaces, so
        // they are written with one space even where the page wraps or, as in "ADM 001", draws an
        // underscore.
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("report card") << u"report"_s
                                     << QStringList{u"Zoë Wanjiru & Co"_s, u"Maths & Science"_s,
                                                    u"OFFICIAL REPORT CARD"_s, u"Kilimo Bora"_s,
                                                    u"ADM 001"_s};
        // Every learning area of a senior school with a teacher's remark on each: still one page,
        // its footer with it.
        QTest::newRow("crowded report card")
            << u"crowded"_s << QStringList{u"OFFICIAL ACADEMIC TRANSCRIPT"_s, u"Learning Area 18"_s};
        QTest::newRow("french report card")
            << u"french"_s << QStringList{u"Élodie Brûlé"_s, u"<8"_s, u"Mathématiques"_s};
        QTest::newRow("identity card") << u"id"_s << QStringList{u"ZOË WANJIRU & CO"_s, u"VALID: DEC 2026"_s};
        QTest::newRow("receipt") << u"receipt"_s
                                 << QStringList{u"Zoë Wanjiru & Co"_s, u"KES 1500.00"_s, u"KES -250.50"_s,
                                                u"RECEIPT: RCT 2026 0001"_s};
    }
    void sourcesTypeset() {
        QFETCH(QString, document);
        QFETCH(QStringList, printed);
        // School name, motto and address together hold #, &, ~, %, _ and braces; one of them left
        // unescaped could stop the compile or change the page.
        QVERIFY(
            DatabaseManager::instance()->setSetting(u"school_name"_s, u"St. Mary's #1 School & College"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_motto"_s, u"Strive ~ Shine, 100%"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_address"_s, u"P.O. Box 12_34 {Nyeri}"_s));
        QString source;
        if (document == u"report"_s) {
            QList<AssessmentRecord> marks;
            const QStringList subjects = CurriculumRegistry::instance()->learningAreasFor(u"kenyan_cbc"_s);
            // Scores climb by 7 from 30, so the rows run through several grades and bar lengths.
            // Only the first has a remark, which leaves the other remark cells empty.
            for (qsizetype i = 0; i < subjects.size(); ++i)
                marks << assessment(subjects.at(i), 30 + 7 * double(i),
                                    i == 0 ? u"Kilimo Bora"_s : QString());
            // Added by hand so that one subject name has an ampersand whatever the curriculum's
            // own list holds.
            marks.append(assessment(u"Maths & Science"_s, 88));
            source = reportCard(learner(), marks,
                                u"A long remark that wraps over more than one line of the "
                                "remarks column, as teachers write them."_s);
        } else if (document == u"crowded"_s) {
            // Eighteen rows with scores from 43 to 94, each with a remark too long for one line,
            // put the single page under the most strain of all the cases here.
            QList<AssessmentRecord> marks;
            for (int i = 1; i <= 18; ++i)
                marks << assessment(u"Learning Area %1"_s.arg(i), 40 + 3 * double(i),
                                    u"Works steadily; revise the strand's practical tasks and keep up "
                                    "the reading at home."_s);
            source = reportCard(learner(), marks,
                                u"A long remark that wraps over more than one line of the "
                                "remarks column, as teachers write them."_s);
        } else if (document == u"french"_s) {
            StudentRecord eleve = learner();
            eleve.full_name = u"Élodie Brûlé"_s;
            eleve.curriculum_id = u"french_bac"_s;
            eleve.grade_level = u"Seconde (Lycée)"_s;
            // The expected "<8" needs the less-than sign escaped, since the default font encoding
            // would otherwise draw a different character for it.
            source = reportCard(eleve, {assessment(u"Mathématiques"_s, 35), assessment(u"Français"_s, 92)});
        } else if (document == u"id"_s) {
            source = buildIdCardLatex(learner()).value();
        } else {
            source = buildFeeReceiptLatex(payment(), learner()).value();
        }
        QTemporaryDir out;
        const QString pdf = out.filePath(u"document.pdf"_s);
        QString log;
        // The end of the log is shown on failure, as TeX writes its fatal error there after a long
        // list of loaded files.
        QVERIFY2(compileLatexToPdf(source, pdf, &log), qPrintable(log.right(2000)));
        const QString info = runTool(u"pdfinfo"_s, {pdf});
        // The line break in the pattern matters: without it, 10 or 12 pages would match as well.
        QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), qPrintable(info));
        // pdfinfo adds this label when the page measures A4, so no sizes have to be compared here.
        QVERIFY2(info.contains(u"(A4)"_s), qPrintable(info));
        const QString text = runTool(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s})
                                 .normalized(QString::NormalizationForm_C)
                                 .simplified();
        // TeX sets a typed apostrophe as a curly one, so the name is looked for with ’ although it
        // was stored with a straight one.
        QVERIFY2(text.contains(u"St. Mary’s #1 School & College"_s), qPrintable(text));
        // The message puts the missing text first and the whole page after it, so a wrong line can
        // be told from a missing one.
        QVERIFY2(missingFrom(text, printed).isEmpty(),
                 qPrintable(missingFrom(text, printed) + u"\n"_s + text));
    }

private:
    // Created in init and released in cleanup, so it is null between tests; the settings the slots
    // store go through DatabaseManager while it is open.
    std::unique_ptr<ScratchDatabase> m_database;
};

QTEST_MAIN(LatexSourcesTest)
#include "tst_latex_sources.moc"
