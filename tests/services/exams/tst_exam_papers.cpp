/*
 * Tests how an exam paper travels between the paper a user edits, the JSON text of its questions
 * and its row in the question bank. The first tests call the conversions alone, with no database,
 * through table rows. The later ones each open a scratch database of their own and go through the
 * question bank session or the analyzer engine, then read the tables directly to see what was
 * stored. One sample paper feeds both groups, so a change to its texts, numbering or marks also
 * changes the golden file and the expected totals. The clock stays pinned from the first test to
 * the last.
 */
#include "core/academics/AcademicRecords.h"
#include "core/academics/ExamPaper.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/util/Clock.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "services/exams/QuestionBank.h"
#include "support/Golden.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Strand, level and marking scheme are the same for each question built here; tests that need them
// to differ must set them afterwards.
ExamQuestion question(int no, const QString &section, const QString &text, int marks, int lines) {
    ExamQuestion q;
    q.questionNo = no;
    q.section = section;
    q.strandTopic = u"Fractions"_s;
    q.competencyLevel = u"Knowledge & Recall"_s;
    q.questionText = text;
    q.marks = marks;
    q.answerLines = lines;
    q.markingScheme = u"1 mark each"_s;
    return q;
}

// Every field of each question in the struct's order, so a table can say what was read.
QStringList summary(const QList<ExamQuestion> &questions) {
    QStringList lines;
    // The eight texts go into one arg() call, which fills the places in a single pass, so a
    // question text that itself holds %2 is shown as written.
    for (const ExamQuestion &q : questions)
        lines << u"%1|%2|%3|%4|%5|%6|%7|%8"_s.arg(QString::number(q.questionNo), q.section, q.strandTopic,
                                                  q.competencyLevel, q.questionText, QString::number(q.marks),
                                                  QString::number(q.answerLines), q.markingScheme);
    return lines;
}

// A paper whose every text differs and which carries what a bank must keep byte for byte.
ExamPaper samplePaper() {
    ExamPaper paper;
    paper.paperCode = u"CBC-D95/1"_s;
    paper.title = u"Grade 7 Mathematics — End of Term"_s;
    paper.gradeLevel = u"Grade 7"_s;
    paper.subject = u"Mathematics"_s;
    paper.term = u"Term 2"_s;
    paper.academicYear = u"2026"_s;
    paper.duration = u"120 Minutes"_s;
    paper.examinerName = u"Wanjiru Kamau"_s;
    // The line breaks, the bare percent sign and the %1 would come back altered if the
    // instructions were ever used as a format text on their way to the row or back.
    paper.instructions = u"1. Answer ALL questions.\n2. Show your working.\n3. 100% is possible: %1"_s;
    // Numbers run 1, 2, 5, so a reader that numbered by position would turn the last into 3 and
    // fail the comparison. Quotes, a tab, a backslash and a character outside the basic plane
    // exercise the JSON escaping and encoding. Marks are 4 + 6 + 12 = 22, the total the bank test
    // expects.
    paper.questions = {
        question(1, u"SECTION A: STRUCTURED QUESTIONS"_s, u"Simplify ¾ + ⅛ \"exactly\""_s, 4, 2),
        question(2, u"SECTION A: STRUCTURED QUESTIONS"_s, u"Tab\there, back\\slash"_s, 6, 3),
        question(5, u"SECTION B: EXTENDED APPLICATION & ANALYSIS"_s, u"Explain 🚰 water use"_s, 12, 5)};
    return paper;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot of the same name. Each row is a separate run of that slot.
class ExamPapersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // Code that asks Clock for the time gets this moment on each run, so results do not depend
        // on the day the tests are run.
        Clock::pin(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }

    // The stored text is pinned: compact, one object per question, members in key order.
    void questionsJsonIsPinned() {
        ExamPaper paper = samplePaper();
        const GoldenEntries entries = {
            {u"no questions"_s, examQuestionsToJson({})},
            {u"a default question"_s, examQuestionsToJson({ExamQuestion()})},
            {u"sample paper"_s, examQuestionsToJson(paper.questions)},
        };
        // The result lists what differs from the golden file and is empty on a match, so it
        // doubles as the failure message.
        const QString differences = goldenDifferences(
            QStringLiteral(QUELLORA_TESTS_DIR "/services/exams/golden/questions-json.txt"), entries);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
        // The golden file fixes only what the writer produces; this ties the reader to the same
        // text.
        QCOMPARE(examQuestionsFromJson(examQuestionsToJson(paper.questions)), paper.questions);
    }

    // Whatever a row holds, it reads: a member missing or of the wrong kind takes its default.
    void readerTakesTheDefaults_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("questions");
        // What follows the number of a question with nothing usable in it: four empty texts, 4
        // marks, 3 answer lines and an empty marking scheme. The number is left out because its
        // default is the element's position, counted from 1.
        const QString fallback = u"|||||4|3|"_s;
        QTest::newRow("empty") << u""_s << QStringList();
        QTest::newRow("not JSON") << u"[{\"marks\": 3,"_s << QStringList();
        QTest::newRow("an object") << u"{\"questionNo\":1,\"marks\":2}"_s << QStringList();
        // Elements that are not objects are not skipped. Each becomes a default question and uses
        // up a position, which is why the one real object, fifth in the array, is numbered 5.
        QTest::newRow("non-object elements")
            << u"[7,\"text\",null,[1],{\"marks\":9}]"_s
            << QStringList{u"1"_s + fallback, u"2"_s + fallback, u"3"_s + fallback, u"4"_s + fallback,
                           u"5|||||9|3|"_s};
        // Kinds are not converted in either direction: "7" does not become question 7, and the
        // number 12 does not become the text "12".
        QTest::newRow("numbers as strings")
            << u"[{\"questionNo\":\"7\",\"marks\":\"5\",\"answerLines\":\"2\",\"questionText\":12}]"_s
            << QStringList{u"1"_s + fallback};
        // A fraction is neither cut nor rounded. The question number shows it best: 4.5 gives 1,
        // the position, where cutting would give 4. The marks alone would prove little, since 4 is
        // also their default.
        QTest::newRow("4.5") << u"[{\"questionNo\":4.5,\"marks\":4.5,\"answerLines\":2.5}]"_s
                             << QStringList{u"1"_s + fallback};
        QTest::newRow("integral written with a point")
            << u"[{\"marks\":6.0}]"_s << QStringList{u"1|||||6|3|"_s};
        // Both values lie outside the range of a 32-bit int and take the default instead of
        // wrapping or stopping at the limit.
        QTest::newRow("beyond an int")
            << u"[{\"questionNo\":1e12,\"marks\":-3e10}]"_s << QStringList{u"1"_s + fallback};
        // The empty object comes out as 3, its position, although the question before it is
        // numbered 9: numbering does not carry on from the last number given.
        QTest::newRow("missing members, numbers kept as given")
            << u"[{\"questionText\":\"Name two rivers\"},{\"questionNo\":9,\"section\":\"B\"},{}]"_s
            << QStringList{u"1||||Name two rivers|4|3|"_s, u"9|B||||4|3|"_s, u"3"_s + fallback};
        // Zero, negative and large values are kept as long as they are whole and fit an int, so
        // callers cannot rely on the reader for sensible marks.
        QTest::newRow("nothing range-checked")
            << u"[{\"questionNo\":0,\"marks\":-2,\"answerLines\":40}]"_s << QStringList{u"0|||||-2|40|"_s};
    }

    void readerTakesTheDefaults() {
        QFETCH(QString, json);
        QFETCH(QStringList, questions);
        QCOMPARE(summary(examQuestionsFromJson(json)), questions);
    }

    // What a row takes from outside the paper: the term being worked in and the school's year,
    // not the paper's own; a two-hour filing; a fallback code for the row alone; the signed-in
    // examiner.
    void paperToRow_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("examiner");
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("rowCode");
        QTest::addColumn<QString>("rowExaminer");
        QTest::newRow("coded paper") << u"CBC-D95/1"_s << u"Wanjiru Kamau"_s << u"Head Teacher"_s
                                     << qint64(1773480600) << u"CBC-D95/1"_s << u"Wanjiru Kamau"_s;
        // The fallback code joins the context's year, not the paper's 2019, to the final digits of
        // the seconds: 1773480600 gives 600.
        QTest::newRow("no code") << u""_s << u"Wanjiru Kamau"_s << u"Head Teacher"_s << qint64(1773480600)
                                 << u"EXAM-2026-600"_s << u"Wanjiru Kamau"_s;
        // A code of spaces counts as none. Seconds ending in 0042 give 42, so the number in a
        // fallback code varies in length.
        QTest::newRow("blank code, no leading zeros")
            << u"  "_s << u"Wanjiru Kamau"_s << u""_s << qint64(1773470042) << u"EXAM-2026-42"_s
            << u"Wanjiru Kamau"_s;
        // The seconds are 0 from here on because a paper with its own code does not use them.
        QTest::newRow("no examiner") << u"SCH-EXAM-001/1"_s << u""_s << u"Head Teacher"_s << qint64(0)
                                     << u"SCH-EXAM-001/1"_s << u"Head Teacher"_s;
        QTest::newRow("blank examiner") << u"SCH-EXAM-001/1"_s << u" "_s << u"Head Teacher"_s << qint64(0)
                                        << u"SCH-EXAM-001/1"_s << u"Head Teacher"_s;
        // With no name to fall back on, the examiner stays empty and the row is still made.
        QTest::newRow("no examiner, nobody signed in")
            << u"SCH-EXAM-001/1"_s << u""_s << u""_s << qint64(0) << u"SCH-EXAM-001/1"_s << u""_s;
    }

    void paperToRow() {
        QFETCH(QString, code);
        QFETCH(QString, examiner);
        QFETCH(QString, signedIn);
        QFETCH(qint64, seconds);
        QFETCH(QString, rowCode);
        QFETCH(QString, rowExaminer);
        ExamPaper paper = samplePaper();
        paper.paperCode = code;
        paper.examinerName = examiner;
        // The padding here and in the next two texts must be gone from the row.
        paper.title = u"  Mid-term  "_s;
        paper.gradeLevel = u" Grade 7 "_s;
        paper.subject = u" Mathematics "_s;
        // Term, year and duration are set to differ from what the row should hold, so copying any
        // of them from the paper would fail the checks below.
        paper.term = u"Term 3"_s;
        paper.academicYear = u"2019"_s;
        paper.duration = u"45 Minutes"_s;
        PaperRowContext context{7, u"Term 1"_s, u"2026"_s, u"british_igcse"_s, signedIn, seconds};

        const ExamPaperRecord row = examPaperRow(paper, context);
        QCOMPARE(row.id, 7);
        QCOMPARE(row.paper_code, rowCode);
        QCOMPARE(row.title, u"Mid-term"_s);
        QCOMPARE(row.curriculum_id, u"british_igcse"_s);
        QCOMPARE(row.grade_level, u"Grade 7"_s);
        QCOMPARE(row.subject, u"Mathematics"_s);
        QCOMPARE(row.term, u"Term 1"_s);
        QCOMPARE(row.academic_year, u"2026"_s);
        // The row holds 120 although the paper says "45 Minutes".
        QCOMPARE(row.duration_minutes, 120);
        QCOMPARE(row.examiner_name, rowExaminer);
        QCOMPARE(row.instructions, paper.instructions);
        QCOMPARE(row.questions_json, examQuestionsToJson(paper.questions));
        QCOMPARE(row.created_at, QString());
        QCOMPARE(paper.paperCode, code);
    }

    void rowToPaper_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("duration");
        QTest::newRow("filed by the builder") << 120 << u"120 Minutes"_s;
        // The unit is not put in the singular.
        QTest::newRow("one minute") << 1 << u"1 Minutes"_s;
        // A duration of zero or less cannot be shown as a real one, so the paper reads 90 minutes.
        QTest::newRow("zero") << 0 << u"90 Minutes"_s;
        QTest::newRow("negative") << -15 << u"90 Minutes"_s;
    }

    void rowToPaper() {
        QFETCH(int, minutes);
        QFETCH(QString, duration);
        // The row's id, curriculum and creation time are filled in, yet the expected paper
        // mentions none of them: the two must compare equal without them.
        ExamPaperRecord row;
        row.id = 4;
        row.paper_code = u"EXAM-2025-77"_s;
        row.title = u"Old paper"_s;
        row.curriculum_id = u"kenyan_844"_s;
        row.grade_level = u"Form 2"_s;
        row.subject = u"Biology"_s;
        row.term = u"Term 3"_s;
        row.academic_year = u"2025"_s;
        row.duration_minutes = minutes;
        row.examiner_name = u"J. Otieno"_s;
        row.instructions = u"Answer all."_s;
        row.questions_json = examQuestionsToJson(samplePaper().questions);
        row.created_at = u"2025-10-01T08:00:00"_s;

        ExamPaper expected;
        expected.paperCode = u"EXAM-2025-77"_s;
        expected.title = u"Old paper"_s;
        expected.gradeLevel = u"Form 2"_s;
        expected.subject = u"Biology"_s;
        expected.term = u"Term 3"_s;
        expected.academicYear = u"2025"_s;
        expected.duration = duration;
        expected.examinerName = u"J. Otieno"_s;
        expected.instructions = u"Answer all."_s;
        expected.questions = samplePaper().questions;
        QCOMPARE(examPaperFromRow(row), expected);
    }

    // A paper saved under its own term and year comes back from the bank as it went in.
    void paperRoundTripsThroughTheBank() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Saving takes the year from this setting, so it has to match the sample paper's 2026,
        // just as the term passed to save() matches its "Term 2". The sample's "120 Minutes"
        // likewise agrees with the fixed filing of 120.
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        QuestionBankSession saving;
        saving.currentPaper = samplePaper();
        const QuestionBankSession::SaveResult saved = saving.save(u"Term 2"_s);
        QVERIFY2(saved.saved, qPrintable(saved.error));
        const int id = scalar(scratch.db(), u"SELECT id FROM exam_papers"_s).toInt();
        // The row is filed under the first selected curriculum, or under the active one when none
        // is selected.
        QCOMPARE(scalar(scratch.db(), u"SELECT curriculum_id FROM exam_papers"_s).toString(),
                 CurriculumRegistry::instance()->selectedCurriculumIds().value(
                     0, CurriculumRegistry::instance()->activeCurriculumId()));

        // A second session does the loading, so nothing left in the saving one can make the
        // comparison pass.
        QuestionBankSession loading;
        const Fetched<bool> loaded = loading.load(id);
        QVERIFY2(loaded.ok(), qPrintable(loaded.why()));
        // A read that succeeded and a true answer are separate results, and both are needed before
        // the paper is compared.
        QVERIFY(loaded.value());
        QCOMPARE(loading.loadedPaperId(), id);
        QCOMPARE(loading.currentPaper, samplePaper());
        QCOMPARE(loading.currentPaper.totalMarks(), qint64(22));
    }

    // With the settings unreadable nothing is filed or printed under a term or year they did not
    // give: the bank saves no paper, the generator writes none and logs none, the analysis makes
    // no report; each says which setting could not be read.
    void writersWithTheSettingsUnread_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("refusal");
        // The %1 stays open here; each row fills in what its own writer did not do.
        const QString unread = u"could not be read from the school's settings, so %1. Please try again."_s;
        QTest::newRow("question bank")
            << u"bank"_s << u"The academic year "_s + unread.arg(u"nothing was saved"_s);
        QTest::newRow("generated paper")
            << u"generate"_s << u"The current term "_s + unread.arg(u"no paper was generated"_s);
        QTest::newRow("cohort analysis")
            << u"analysis"_s << u"The academic year "_s + unread.arg(u"no analysis was made"_s);
    }

    void writersWithTheSettingsUnread() {
        QFETCH(QString, writer);
        QFETCH(QString, refusal);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Both settings hold good values before the table is taken away, so a refusal can come
        // only from the failed read and not from an absent value.
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, u"Term 3"_s));
        // Counted after the settings are written, so entries that writing them may have left are
        // part of the starting figure.
        const QVariant audits = scalar(scratch.db(), u"SELECT COUNT(*) FROM audit_logs"_s);
        // Renaming the table makes each query on it fail, which is different from a setting that
        // has no row.
        QVERIFY(exec(scratch.db(), u"ALTER TABLE school_settings RENAME TO away"_s));
        bool done = true;
        QString why;
        if (writer == u"bank"_s) {
            QuestionBankSession saving;
            saving.currentPaper = samplePaper();
            const QuestionBankSession::SaveResult saved = saving.save(u"Term 2"_s);
            done = saved.saved;
            why = saved.error;
        } else if (writer == u"generate"_s) {
            const Fetched<ExamPaper> paper = ExamAnalyzerEngine::instance()->generateExamPaper(
                u"Grade 7 (JSS)"_s, u"Mathematics"_s, QString(), QString(), 4, QString());
            done = paper.ok();
            why = paper.why();
        } else {
            const Fetched<ExamAnalysisResult> analysis =
                ExamAnalyzerEngine::instance()->analyzeExamResults(QString(), u"Term 2"_s, 75.0);
            done = analysis.ok();
            why = analysis.why();
        }
        // The table goes back before the first check on the outcome, because a failed check leaves
        // the function at once.
        QVERIFY(exec(scratch.db(), u"ALTER TABLE away RENAME TO school_settings"_s));
        QVERIFY2(!done, qPrintable(writer));
        QCOMPARE(why, refusal);
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM exam_papers"_s).toInt(), 0);
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM audit_logs"_s), audits);
    }

    void tenThousandQuestionsLoad() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QuestionBankSession saving;
        saving.currentPaper = samplePaper();
        // Without this the sample's three questions would come first and make 10003.
        saving.currentPaper.questions.clear();
        // Marks run from 0 to 14, so question 15 carries 0, which has to come back as 0 and not as
        // the default 4.
        for (int i = 1; i <= 10000; ++i)
            saving.currentPaper.questions << question(i, u"SECTION A"_s, u"Question %1"_s.arg(i), i % 15, 2);
        QVERIFY(saving.save(u"Term 2"_s).saved);

        QuestionBankSession loading;
        const Fetched<bool> loaded =
            loading.load(scalar(scratch.db(), u"SELECT id FROM exam_papers"_s).toInt());
        QVERIFY2(loaded.ok() && loaded.value(), qPrintable(loaded.why()));
        QCOMPARE(loading.currentPaper.questions.size(), 10000);
        // Only the questions are compared, in order; the year is left unset in this test, so the
        // whole papers need not match.
        QCOMPARE(loading.currentPaper.questions, saving.currentPaper.questions);
    }
};

// Runs the tests under a core application, with no GUI needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ExamPapersTest)
#include "tst_exam_papers.moc"
