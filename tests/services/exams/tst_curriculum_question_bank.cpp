/*
 * Checks a bank of ready-made exam questions at three depths: the choice of a question group from
 * a subject's name, the rows of each group with school values written into them, and whole papers
 * built from those rows. Tables of cases feed the checks on subjects, papers, placeholders and
 * headers. The lower tests call the bank's functions directly, while the last two go through
 * ExamAnalyzerEngine with settings, a current user and an audit log behind it. Each test function,
 * and each row of a table, runs against its own scratch database, made beforehand and dropped
 * afterwards.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "services/exams/CurriculumQuestionBank.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

// Lets the group type be a column of a QTest table, where addColumn and QFETCH handle values
// through Qt's meta-type system.
Q_DECLARE_METATYPE(quellora::QuestionBankGroup)

namespace {

// Filled by position: school, currency, term, subject, grade, curriculum. All six are strings, so
// a swapped pair would still compile and only show up as wrong text in the questions.
QuestionBankValues sampleValues() {
    return {u"Baraka Hill School"_s, u"KES"_s, u"Term 2"_s, u"Mathematics"_s, u"Grade 7 (JSS)"_s, u"CBC"_s};
}

// rowsHoldTogether() pairs this list by index with its list of row counts, so a change of order or
// a new group has to be made in both.
const QList<QuestionBankGroup> kGroups = {QuestionBankGroup::Mathematics, QuestionBankGroup::Languages,
                                          QuestionBankGroup::TechnicalAndComputing,
                                          QuestionBankGroup::Sciences};

// The marks a scheme awards: every "(n mks)" or "(n mk)", half marks included.
double schemeMarks(const QString &scheme) {
    // The closing "mk" or "mks" and the bracket are part of the match, so "(2 mks)" gives 2 and
    // "(0.5 mk)" gives 0.5, while a part label such as "(a)" adds nothing. Being static, the
    // pattern is built once for all calls.
    static const QRegularExpression award(u"\\((\\d+(?:\\.\\d+)?) mks?\\)"_s);
    double sum = 0;
    for (auto match = award.globalMatch(scheme); match.hasNext();)
        sum += match.next().captured(1).toDouble();
    return sum;
}

} // namespace

// QTest finds the tests through the meta-object: private slots run in the order declared, and a
// slot with a "_data" twin runs once for each row the twin adds. The names initTestCase, init and
// cleanup are reserved by QTest for set-up and tear-down, so renaming one would turn it into an
// ordinary test.
class CurriculumQuestionBankTest : public QObject {
    Q_OBJECT

private:
    // Holds a database only between init() and cleanup(); the audit test also reads from it
    // directly.
    std::unique_ptr<ScratchDatabase> m_scratch;

private slots:
    // Runs once, ahead of the first init(), so the identity is set before any scratch database is
    // made.
    void initTestCase() { setApplicationIdentity(); }

    // The database manager is a singleton that outlives a single test, so the current user is put
    // back to a blank record here as well. A failed check in init() makes QTest skip the test
    // body.
    void init() {
        m_scratch = std::make_unique<ScratchDatabase>();
        QVERIFY(m_scratch->ok());
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    // Destroys the old database before the next init() builds one. Without this, the assignment
    // there would construct the new database while the old one still existed.
    void cleanup() { m_scratch.reset(); }

    // The rows fix an order of precedence: mathematics, then languages, then technical and
    // computing, with sciences taking whatever matched none of them. Reordering the tests in the
    // lookup changes the group of subjects that match twice.
    void groupBySubject_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QuestionBankGroup>("group");
        QTest::newRow("mathematics") << u"Mathematics"_s << QuestionBankGroup::Mathematics;
        QTest::newRow("case ignored") << u"APPLIED MATHS"_s << QuestionBankGroup::Mathematics;
        // Matches both mathematics and languages, so it fails if the languages are tried first.
        QTest::newRow("Math tested before English")
            << u"English & Mathematics"_s << QuestionBankGroup::Mathematics;
        QTest::newRow("English") << u"English Language"_s << QuestionBankGroup::Languages;
        QTest::newRow("Kiswahili") << u"Kiswahili Lugha"_s << QuestionBankGroup::Languages;
        QTest::newRow("Literature") << u"Oral literature"_s << QuestionBankGroup::Languages;
        QTest::newRow("languages before computing") << u"Computer English"_s << QuestionBankGroup::Languages;
        QTest::newRow("Pre-Technical")
            << u"Pre-Technical & Computer Studies"_s << QuestionBankGroup::TechnicalAndComputing;
        QTest::newRow("ICT") << u"ICT"_s << QuestionBankGroup::TechnicalAndComputing;
        // "Diction" holds the letters "ict", and the match works on parts of words, so this
        // subject lands with computing.
        QTest::newRow("ict inside a word")
            << u"Poetry & Diction"_s << QuestionBankGroup::TechnicalAndComputing;
        QTest::newRow("science") << u"Integrated Science"_s << QuestionBankGroup::Sciences;
        QTest::newRow("social studies") << u"Social Studies & Citizenship"_s << QuestionBankGroup::Sciences;
        QTest::newRow("creative arts") << u"Creative Arts & Sports"_s << QuestionBankGroup::Sciences;
        QTest::newRow("religious education")
            << u"Religious Education (CRE/IRE)"_s << QuestionBankGroup::Sciences;
        // An empty subject is no error; it gets the fallback group.
        QTest::newRow("empty") << QString() << QuestionBankGroup::Sciences;
    }

    void groupBySubject() {
        QFETCH(QString, subject);
        QFETCH(QuestionBankGroup, group);
        QCOMPARE(questionBankGroupFor(subject), group);
    }

    // What a paper takes from the bank: how many, which sections, the marks and the strands.
    void fillPaper_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("inSectionA");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("firstStrand");
        // The label expected in brackets after the strand when the focus is empty or only spaces.
        const QString generic = u"Core Curriculum Strand & Practical Application"_s;
        QTest::newRow("mathematics, 8")
            << u"Mathematics"_s << 8 << u"Fractions"_s << 8 << 4 << 40 << u"Numbers & Algebra (Fractions)"_s;
        // An odd count gives Section A the extra question: 5 splits into 3 and 2. The focus is
        // also trimmed, so "  Ratios " appears as "(Ratios)".
        QTest::newRow("mathematics, 5")
            << u"Mathematics"_s << 5 << u"  Ratios "_s << 5 << 3 << 26 << u"Numbers & Algebra (Ratios)"_s;
        // The count is held between 4 and the number of rows in the group, so 30 becomes 8 for
        // mathematics and, in the next row, 10 becomes 6 for languages. Rows are not repeated to
        // reach the count asked for.
        QTest::newRow("mathematics capped at 8") << u"Mathematics"_s << 30 << QString() << 8 << 4 << 40
                                                 << u"Numbers & Algebra (%1)"_s.arg(generic);
        QTest::newRow("languages capped at 6") << u"Kiswahili Lugha"_s << 10 << QString() << 6 << 3 << 30
                                               << u"Reading Comprehension (%1)"_s.arg(generic);
        QTest::newRow("English, 10") << u"English Language"_s << 10 << u"Poems"_s << 6 << 3 << 30
                                     << u"Reading Comprehension (Poems)"_s;
        QTest::newRow("technical capped at 6")
            << u"Pre-Technical & Computer Studies"_s << 12 << QString() << 6 << 3 << 30
            << u"Digital Hardware & Peripherals (%1)"_s.arg(generic);
        QTest::newRow("sciences, 8") << u"Integrated Science"_s << 8 << u"Energy"_s << 8 << 4 << 40
                                     << u"Scientific Investigation & Laboratory Safety (Energy)"_s;
        QTest::newRow("count 1 raised to 4")
            << u"Mathematics"_s << 1 << QString() << 4 << 2 << 21 << u"Numbers & Algebra (%1)"_s.arg(generic);
        QTest::newRow("count 3 raised to 4")
            << u"Integrated Science"_s << 3 << u" "_s << 4 << 2 << 20
            << u"Scientific Investigation & Laboratory Safety (%1)"_s.arg(generic);
        QTest::newRow("negative count raised to 4") << u"English"_s << -7 << QString() << 4 << 2 << 17
                                                    << u"Reading Comprehension (%1)"_s.arg(generic);
        // The expected strand is written out without arg(), since the focus must come through with
        // its own "%1" and "%2" untouched.
        QTest::newRow("a %1 in the focus stays")
            << u"Mathematics"_s << 4 << u"%1 and %2"_s << 4 << 2 << 21 << u"Numbers & Algebra (%1 and %2)"_s;
    }

    void fillPaper() {
        QFETCH(QString, subject);
        QFETCH(int, count);
        QFETCH(QString, focus);
        QFETCH(int, questions);
        QFETCH(int, inSectionA);
        QFETCH(int, total);
        QFETCH(QString, firstStrand);
        ExamPaper paper;
        paper.subject = subject;
        QuestionBankValues values = sampleValues();
        // The sample values say Mathematics; without this line the other rows of the table would
        // have one subject on the paper and another in the text values.
        values.subject = subject;
        fillFromQuestionBank(paper, values, focus, count);

        // Comes first because QCOMPARE returns on failure, and the calls to first() and at() below
        // need that many questions to exist.
        QCOMPARE(paper.questions.size(), questions);
        QCOMPARE(paper.totalMarks(), total);
        QCOMPARE(paper.questions.first().strandTopic, firstStrand);
        // The same group and values as the paper was filled with, so each question can be compared
        // with its source row, substituted text included.
        const QList<QuestionBankRow> rows = questionBankRows(questionBankGroupFor(subject), values);
        for (int i = 0; i < questions; ++i) {
            const ExamQuestion &question = paper.questions.at(i);
            QCOMPARE(question.questionNo, i + 1);
            // With 5 questions and 3 in Section A, indexes 0 to 2 expect Section A and indexes 3
            // and 4 expect Section B.
            QCOMPARE(question.section, i < inSectionA ? u"SECTION A: STRUCTURED QUESTIONS"_s
                                                      : u"SECTION B: EXTENDED APPLICATION & ANALYSIS"_s);
            // Always from the top of the group.
            QCOMPARE(question.questionText, rows.at(i).questionText);
            QCOMPARE(question.markingScheme, rows.at(i).markingScheme);
            QCOMPARE(question.competencyLevel, rows.at(i).competencyLevel);
            QCOMPARE(question.marks, rows.at(i).marks);
            // Checks only the strand and the opening bracket for each question; the focus inside
            // the brackets is compared in full for the first question above.
            QVERIFY(question.strandTopic.startsWith(rows.at(i).strand + u" ("_s));
        }
    }

    // Answer space by marks, over every row of every group: 3 marks 2 lines, 4 and 5 three,
    // 6 four, 8 five; and every scheme awards exactly its question's marks.
    void rowsHoldTogether() {
        // Doubles as the list of permitted marks: a row worth 7, say, fails the contains() check
        // below before value() could return its default of 0.
        const QMap<int, int> linesFor = {{3, 2}, {4, 3}, {5, 3}, {6, 4}, {8, 5}};
        // Row counts in the order of kGroups.
        const QList<int> sizes = {8, 6, 6, 8};
        const QStringList levels = {u"Knowledge & Recall"_s, u"Application & Analysis"_s,
                                    u"Critical Thinking & Design"_s};
        for (qsizetype g = 0; g < kGroups.size(); ++g) {
            const QList<QuestionBankRow> rows = questionBankRows(kGroups.at(g), sampleValues());
            QCOMPARE(rows.size(), sizes.at(g));
            for (const QuestionBankRow &row : rows) {
                // The sum is a double because a scheme may award half marks. The strand is printed
                // on failure to show which row is out of balance.
                QVERIFY2(qFuzzyCompare(schemeMarks(row.markingScheme), double(row.marks)),
                         qPrintable(row.strand));
                QVERIFY2(levels.contains(row.competencyLevel), qPrintable(row.strand));
                QVERIFY(!row.questionText.isEmpty());
                QVERIFY(linesFor.contains(row.marks));
                QCOMPARE(generatedAnswerLines(row.marks), linesFor.value(row.marks));
            }
        }
        // The loop above tests the line count function by itself; this part tests that filling a
        // paper stores the same counts in its questions.
        ExamPaper paper;
        paper.subject = u"Mathematics"_s;
        fillFromQuestionBank(paper, sampleValues(), QString(), 8);
        for (const ExamQuestion &question : paper.questions)
            QCOMPARE(question.answerLines, linesFor.value(question.marks));
    }

    // The school's name and currency, the term, subject, grade and curriculum go where their rows
    // say, as typed: a "%1" in any of them comes out literally.
    void placeholders_data() {
        // "row" is the zero-based position within the group, so reordering the bank's rows breaks
        // these cases. An empty list for the question or the scheme means that text is not
        // checked.
        QTest::addColumn<QuestionBankGroup>("group");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("inQuestion");
        QTest::addColumn<QStringList>("inScheme");
        QTest::newRow("term") << QuestionBankGroup::Mathematics << 0
                              << QStringList{u"produce in %2 Term and"_s} << QStringList{u"(2 mks)"_s};
        QTest::newRow("currency") << QuestionBankGroup::Mathematics << 1
                                  << QStringList{u"cost KES 2,650."_s, u"cost KES 4,650."_s}
                                  << QStringList{u"t = KES 650 (2 mks)"_s, u"m = KES 350 (2 mks)"_s};
        QTest::newRow("school name") << QuestionBankGroup::Mathematics << 2
                                     << QStringList{u"ground at St. %1 Academy measures"_s} << QStringList();
        QTest::newRow("currency in both")
            << QuestionBankGroup::Mathematics << 3 << QStringList{u"calculator for KES 1,200"_s}
            << QStringList{u"Selling price = KES 1,350"_s};
        QTest::newRow("subject and grade")
            << QuestionBankGroup::Mathematics << 4
            << QStringList{u"mean score in Math %1 (%2 Grade) was 74.5%."_s} << QStringList();
        QTest::newRow("school name, languages")
            << QuestionBankGroup::Languages << 0 << QStringList{u"citizenship in St. %1 Academy and"_s}
            << QStringList();
        QTest::newRow("curriculum") << QuestionBankGroup::TechnicalAndComputing << 1
                                    << QStringList{u"outputs the matching CBC grade band."_s}
                                    << QStringList();
    }

    void placeholders() {
        QFETCH(QuestionBankGroup, group);
        QFETCH(int, row);
        QFETCH(QStringList, inQuestion);
        QFETCH(QStringList, inScheme);
        // The values contain the very markers that QString::arg() looks for. Chained calls would
        // go wrong: "at %1 in %2" given "St. %1 Academy" and then "T" becomes "at St. T Academy in
        // %2", because the second call replaces the lowest marker left, including one just
        // inserted.
        const QuestionBankValues values{u"St. %1 Academy"_s, u"KES"_s,      u"%2 Term"_s,
                                        u"Math %1"_s,        u"%2 Grade"_s, u"CBC"_s};
        // Taken by copy, since the list is a temporary and a reference into it would dangle after
        // this statement.
        const QuestionBankRow filled = questionBankRows(group, values).at(row);
        for (const QString &text : inQuestion)
            QVERIFY2(filled.questionText.contains(text), qPrintable(filled.questionText));
        for (const QString &text : inScheme)
            QVERIFY2(filled.markingScheme.contains(text), qPrintable(filled.markingScheme));
    }

    void quotedRowsAsWritten() {
        const QList<QuestionBankRow> maths = questionBankRows(QuestionBankGroup::Mathematics, sampleValues());
        QCOMPARE(
            maths.at(0).questionText,
            u"A school farm harvested 4,860 kg of produce in Term 2 and increased yield by 15% in the next "
            "term. Calculate the total mass harvested across both terms in standard form."_s);
        // The figures agree with each other: doubling the first equation gives 6t + 4m = 5300, and
        // taking away 5t + 4m = 4650 leaves t = 650. Then 3 x 650 + 2m = 2650 gives m = 350.
        // Changing a price in the question means reworking this scheme too.
        QCOMPARE(
            maths.at(1).markingScheme,
            u"Equations: 3t + 2m = 2650, 5t + 4m = 4650 (2 mks); 6t + 4m = 5300 -> t = KES 650 (2 mks); m "
            "= KES 350 (2 mks)."_s);
        const QList<QuestionBankRow> sciences = questionBankRows(QuestionBankGroup::Sciences, sampleValues());
        QCOMPARE(sciences.at(2).strand, u"Force, Energy & Simple Machines"_s);
        QVERIFY(sciences.at(2).markingScheme.startsWith(
            u"(a) VR = Effort Distance / Load Distance = 6.0 / 1.5 = 4.0 (2 mks);"_s));
    }

    // The header of a generated paper, with nothing configured (the bank writes the questions).
    void header_data() {
        // Rows with the same grade and subject expect the same paper code although their terms
        // differ, so the code must not depend on the term and must come out the same on every run.
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("currentTerm"); // "<none>": no row
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QStringList>("expected"); // grade, subject, title, term, code, examiner
        QTest::newRow("all empty")
            << QString() << QString() << QString() << u"<none>"_s << QString()
            << QStringList{u"PP1"_s,    u"Mathematics"_s, u"END OF TERM 1 SUMMATIVE ASSESSMENT"_s,
                           u"Term 1"_s, u"CBC-7E7/1"_s,   u"Subject Teacher / Head of Department"_s};
        QTest::newRow("code from grade and subject")
            << u"Grade 8 (JSS)"_s << u"Integrated Science"_s << u"Mid-Term Test"_s << u"Term 2"_s
            << u"Wanjiru Kamau"_s
            << QStringList{u"Grade 8 (JSS)"_s, u"Integrated Science"_s, u"Mid-Term Test"_s,
                           u"Term 2"_s,        u"CBC-D95/1"_s,          u"Wanjiru Kamau"_s};
        // With no title given, one is made from the stored term in capitals: "Term 3" becomes "END
        // OF TERM 3 SUMMATIVE ASSESSMENT".
        QTest::newRow("term setting in the title")
            << QString() << QString() << QString() << u"Term 3"_s << QString()
            << QStringList{u"PP1"_s,    u"Mathematics"_s, u"END OF TERM 3 SUMMATIVE ASSESSMENT"_s,
                           u"Term 3"_s, u"CBC-7E7/1"_s,   u"Subject Teacher / Head of Department"_s};
        // The two spaces in the expected title are deliberate: the term goes between "END OF " and
        // " SUMMATIVE". The default "Term 1" is for a missing row, not for a stored term without
        // text.
        QTest::newRow("stored empty term")
            << QString() << QString() << QString() << u""_s << QString()
            << QStringList{u"PP1"_s,  u"Mathematics"_s, u"END OF  SUMMATIVE ASSESSMENT"_s,
                           QString(), u"CBC-7E7/1"_s,   u"Subject Teacher / Head of Department"_s};
        QTest::newRow("%1 stays literal")
            << u"Grade 8 (JSS)"_s << u"Math %1"_s << u"Paper %1 of %2"_s << u"%1 Term"_s << QString()
            << QStringList{u"Grade 8 (JSS)"_s, u"Math %1"_s,   u"Paper %1 of %2"_s,
                           u"%1 Term"_s,       u"CBC-D90/1"_s, u"Subject Teacher / Head of Department"_s};
    }

    void header() {
        QFETCH(QString, grade);
        QFETCH(QString, subject);
        QFETCH(QString, title);
        QFETCH(QString, currentTerm);
        QFETCH(QString, fullName);
        QFETCH(QStringList, expected);
        DatabaseManager *database = DatabaseManager::instance();
        if (currentTerm != u"<none>"_s) QVERIFY(database->setSetting(u"current_term"_s, currentTerm));
        QVERIFY(database->setSetting(u"academic_year"_s, u"2031"_s));
        // The username is set in every case, yet an empty full name expects the general examiner
        // text, so the username must not stand in for it.
        UserRecord user;
        user.id = 4;
        user.username = u"wkamau"_s;
        user.role = u"Teacher"_s;
        user.fullName = fullName;
        database->setCurrentUser(user);

        const Fetched<ExamPaper> generated =
            ExamAnalyzerEngine::instance()->generateExamPaper(grade, subject, title, QString(), 4, QString());
        // Done before the first check on the result, because a failing QVERIFY returns at once and
        // would leave the test user signed in.
        database->setCurrentUser(UserRecord());
        QVERIFY2(generated.ok(), qPrintable(generated.why()));
        const ExamPaper &paper = generated.value();
        // The extra brackets are needed: QCOMPARE is a macro, and the commas inside the braces
        // would otherwise split the list into several arguments.
        QCOMPARE((QStringList{paper.gradeLevel, paper.subject, paper.title, paper.term, paper.paperCode,
                              paper.examinerName}),
                 expected);
        // A fixed year from the settings, so the result does not hang on the clock.
        QCOMPARE(paper.academicYear, u"2031"_s);
        QCOMPARE(paper.duration, u"2 Hours"_s);
        QCOMPARE(
            paper.instructions,
            u"1. Write your Full Name, Admission No / NEMIS UPI, Class and Stream clearly in the spaces "
            "provided above.\n2. Answer ALL questions in Section A and Section B in the spaces provided on "
            "this question paper.\n3. Show all necessary working, steps, and labelled diagrams clearly.\n4. "
            "Graded under the Kenyan CBC (Competency-Based Curriculum: 2-6-3-3-3) (8-Point Rubric (EE1 - "
            "BE2))."_s);
        QCOMPARE(paper.questions.size(), 4);
    }

    // With nothing configured: the bank's paper, the built-in generator named in the summary and
    // the one audit entry; the school's name and currency reach the questions.
    void builtInSummaryAndAudit() {
        DatabaseManager *database = DatabaseManager::instance();
        QVERIFY(database->setSetting(u"school_name"_s, u"Baraka Hill School"_s));
        // Set before generating, as the currency is written into the question text at that point.
        LocalizationManager::instance()->setCurrency(u"KES"_s, QString());
        QString summary;
        const Fetched<ExamPaper> generated = ExamAnalyzerEngine::instance()->generateExamPaper(
            u"Grade 7 (JSS)"_s, u"Mathematics"_s, QString(), u"Fractions"_s, 5, u"Balanced %1 Standard"_s,
            &summary);
        QVERIFY2(generated.ok(), qPrintable(generated.why()));
        const ExamPaper &paper = generated.value();
        QCOMPARE(paper.questions.size(), 5);
        QVERIFY(paper.questions.at(1).questionText.contains(u"KES 2,650"_s));
        QVERIFY(paper.questions.at(2).questionText.contains(u"Baraka Hill School"_s));
        // The 26 marks match the five-question mathematics case in fillPaper_data(). The "%1" in
        // the difficulty must survive the building of this text.
        QCOMPARE(summary, u"Generated 5 CBC questions (26 total marks) for Grade 7 (JSS) — Mathematics.\n"
                          "• Generator: Built-in Curriculum Question Generator (curriculum-question-bank)\n"
                          "• Difficulty: Balanced %1 Standard"_s);
        // Reads the whole table with no filter, so the comparison also fails if anything else in
        // this test, such as saving the settings, writes an entry. The columns of a row are joined
        // by "|".
        QCOMPARE(
            queryRows(m_scratch->db(), u"SELECT action, details FROM audit_logs"_s),
            QStringList{u"EXAM_TYPESET_AI|Generated Mathematics Exam (Grade 7 (JSS), 5 Qs, 26 Marks) using "
                        "BUILTIN_CURRICULUM_AI [curriculum-question-bank]"_s});
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The class is declared in a
// .cpp file, which is why its moc output has to be included below.
QTEST_GUILESS_MAIN(CurriculumQuestionBankTest)

#include "tst_curriculum_question_bank.moc"
