// The paper as LaTeX: the source against a golden copy per mode, the school name's default,
// typesetting with the real engine (a hostile question included), and the builder's compile
// action against fake engines through scripted prompts.

#include "ExamPaperSamples.h"
#include "core/database/DatabaseManager.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"
#include "support/DocumentFixtures.h"
#include "support/FakeTexEngine.h"
#include "support/PdfProbe.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "ui/pages/exams/ExamPaperLatexAction.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The doubled backslash is C++ escaping, so the string holds ten characters and starts with a
// single backslash.
const QString kEverySpecial = u"\\^~#$%&_{}"_s;

// Three questions in sections A, A and B asking for 1, 3 and 7 answer lines; the first holds
// every TeX special and a placeholder-like "%2", the second a line break.
ExamPaper latexSamplePaper() {
    ExamPaper paper = sampleExamPaper(3);
    paper.title = u"End Term & Mock"_s;
    // The underscore here and the ampersand in the title put TeX specials into the heading fields
    // too, not just into the questions.
    paper.examinerName = u"Mr. O'Tieno_Jr"_s;
    const QStringList sections{u"SECTION A: STRUCTURED"_s, u"SECTION A: STRUCTURED"_s,
                               u"SECTION B: EXTENDED"_s};
    // The counts lie below, inside and above the range the paper allows: 1 is raised to 2, 3
    // stays, and 7 is cut to 4. sourceMatchesGolden counts on this for its total of 9.
    const int lines[] = {1, 3, 7};
    for (int i = 0; i < 3; ++i) {
        paper.questions[i].section = sections[i];
        paper.questions[i].answerLines = lines[i];
        paper.questions[i].strandTopic = u"Numbers & Algebra"_s;
    }
    // Joined with + so that "%2" enters the question as typed. It then shows whether the export
    // passes record text through arg(), which could replace it.
    paper.questions[0].questionText = u"Specials "_s + kEverySpecial + u" and cost %2 stays"_s;
    paper.questions[0].markingScheme = u"Award 2 marks for 50% method"_s;
    paper.questions[1].questionText = u"Line one\nLine two"_s;
    return paper;
}

// The path is built from a directory fixed at compile time, so it does not depend on the folder
// the test is started from. Each mode has its own file.
QString goldenPath(bool scheme) {
    return QStringLiteral(QUELLORA_TESTS_DIR "/ui/pages/exams/golden/") +
           (scheme ? u"exam_paper_scheme.tex"_s : u"exam_paper_question.tex"_s);
}

// Distinct from the "earlier file" bytes written to the target beforehand, so the target's content
// tells whether the engine's output was taken over.
const QString kSentinelPdf = u"%PDF-1.4 written by the fake engine\n"_s;

} // namespace

// init and cleanup surround every test and every data row, so settings stored in one row do not
// reach the next. The source tests call exportExamLatex directly and one test goes on to the
// installed engine, while the action tests call compileExamLatexPdf with a replaced PATH and
// scripted dialogs. For those, the fake engine, the PATH and the prompts must all be set up before
// the call.
class ExamPaperLatexTest : public QObject {
    Q_OBJECT

private:
    // Opened without a school_name setting, which the tests of the default name rely on.
    DocumentSchool m_school;

private slots:
    void initTestCase() { setApplicationIdentity(); }
    void init() {
        QVERIFY(m_school.open());
        // The time limit outlasts a single test: the "past the time limit" row lowers it to 500
        // ms, and without this reset the rows after it would run under that limit.
        setLatexCompileTimeLimit(kLatexTimeLimitMs);
    }
    void cleanup() { m_school.close(); }

    // Byte for byte the golden source (regenerated with QUELLORA_UPDATE_GOLDEN=1 and reviewed),
    // with the school's name missing so its default shows.
    void sourceMatchesGolden_data() {
        QTest::addColumn<bool>("scheme");
        QTest::newRow("question paper") << false;
        QTest::newRow("marking scheme") << true;
    }
    void sourceMatchesGolden() {
        QFETCH(bool, scheme);
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_motto"_s, u"Excellence #1"_s));
        const QString source = exportExamLatex(latexSamplePaper(), scheme).value();
        // With the variable at 1 the comparison below reads back what was just written and so
        // passes. In such a run it is the literal checks further down that can still fail.
        if (qEnvironmentVariableIntValue("QUELLORA_UPDATE_GOLDEN") == 1)
            QVERIFY(writeFileBytes(goldenPath(scheme), source.toUtf8()));
        QCOMPARE(source, QString::fromUtf8(readFileBytes(goldenPath(scheme))));

        // What the golden copy must show, so a regenerated one cannot quietly lose it.
        QVERIFY(source.contains(u"Specials \\textbackslash{}\\textasciicircum{}\\textasciitilde{}"
                                "\\#\\$\\%\\&\\_\\{\\} and cost \\%2 stays"_s));
        // The sections run A, A, B. A heading is printed when the section changes, not per
        // question, so three questions give two.
        QCOMPARE(source.count(u"\\colorbox{navy}"_s), 2);
        // The heading must follow an empty line, which ends the paragraph in TeX. If the marker
        // were missing, indexOf would return -1, mid(-3, 2) would be empty and the comparison
        // would fail.
        const qsizetype firstHeading = source.indexOf(u"\\vspace{3mm}"_s);
        QCOMPARE(source.mid(firstHeading - 2, 2), u"\n\n"_s);
        QVERIFY(source.contains(u"Line one\nLine two"_s));
        QVERIFY(source.contains(u"{\\LARGE \\textbf{\\color{navy}Registered School Institution}}"_s));
        const QString answerLine = u"\\noindent\\textcolor{gray}{\\dotfill}\\\\[2.5mm]\n"_s;
        // The sample's requests for 1, 3 and 7 lines become 2, 3 and 4, so 9 in the question
        // paper. The marking scheme has no answer lines.
        QCOMPARE(source.count(answerLine), scheme ? 0 : 2 + 3 + 4);
        QCOMPARE(source.count(u"Marking Scheme (Numbers \\& Algebra):"_s), scheme ? 3 : 0);
    }

    // The default stands only for a missing setting; an empty one is printed empty.
    void schoolNameMissingOrEmpty() {
        // The pattern takes the name as %1, so the same line can be checked first with the default
        // and then with nothing between the braces.
        const QString header =
            u"  {\\LARGE \\textbf{\\color{navy}%1}} & \\textbf{CODE: SCH-EXAM-2026/1} \\\\\n"_s;
        QVERIFY(exportExamLatex(latexSamplePaper(), false)
                    .value()
                    .contains(header.arg(u"Registered School Institution"_s)));
        // Storing an empty string makes the setting exist, which is a different case from never
        // having stored it.
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u""_s));
        const QString source = exportExamLatex(latexSamplePaper(), false).value();
        QVERIFY(source.contains(header.arg(QString())));
        QVERIFY(
            source.contains(u"EXAMINATION PAPER ---  --- SCH-EXAM-2026/1 --- SETTER: Mr. O'Tieno\\_Jr}"_s));
    }

    // The real engine typesets both modes; a question that tries to read a file outside the
    // folder or run a command prints as typed and does neither.
    void typesetsWithTheRealEngine_data() {
        QTest::addColumn<bool>("scheme");
        QTest::addColumn<QString>("modeText");
        QTest::newRow("question paper") << false << u"CANDIDATE NAME:"_s;
        QTest::newRow("marking scheme") << true << u"CONFIDENTIAL OFFICIAL MARKING SCHEME"_s;
    }
    void typesetsWithTheRealEngine() {
        QFETCH(bool, scheme);
        QFETCH(QString, modeText);
        // A missing engine fails the test instead of skipping it, so a machine without pdflatex
        // cannot pass unnoticed.
        QVERIFY2(!QStandardPaths::findExecutable(u"pdflatex"_s).isEmpty(), "pdflatex is not installed");
        QTemporaryDir dir(QDir::tempPath() + u"/qpaperXXXXXX"_s);
        // The word stands in this file and not in the question, which names just the path. Finding
        // it in the PDF would therefore mean that the file had been read.
        QVERIFY(writeFileBytes(dir.filePath(u"secret.tex"_s), "SECRETWORD\n"));
        const QString touched = dir.filePath(u"x"_s);
        ExamPaper paper = sampleExamPaper(2);
        paper.questions[0].questionText = u"Read \\input{%1}"_s.arg(dir.filePath(u"secret.tex"_s));
        // Had the command run, touch would have created the file x, and its absence is checked at
        // the end.
        paper.questions[1].questionText = u"Run \\immediate\\write18{touch %1}"_s.arg(touched);
        const QString target = dir.filePath(u"paper.pdf"_s);
        QString log;
        QVERIFY2(compileLatexToPdf(exportExamLatex(paper, scheme).value(), target, &log), qPrintable(log));
        const QString text = PdfProbe(target).text().simplified();
        QCOMPARE(PdfProbe::missingTexts(text, {modeText, u"Registered School Institution"_s, u"Mathematics"_s,
                                               u"[4 Marks]"_s, u"input"_s, u"write18"_s, u"touch"_s}),
                 QString());
        QVERIFY(!text.contains(u"SECRETWORD"_s));
        QVERIFY(!QFileInfo::exists(touched));
    }

    // Without questions, or when the chooser is cancelled, nothing happens; without an engine
    // the information box says where the painted PDFs are.
    void compileActionStopsEarly_data() {
        // The choosers column counts the save dialogs opened. It fixes the order of the checks: a
        // paper without questions and a missing engine both stop the action before a file name is
        // asked for.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("choosers");
        QTest::newRow("no questions") << "empty" << QStringList() << 0;
        QTest::newRow("chooser cancelled") << "cancel" << QStringList() << 1;
        QTest::newRow("no engine")
            << "none"
            << QStringList{u"information|Template PDF Export|Standard PDF export works "
                           "immediately using 'Question Paper PDF' or 'Marking Scheme "
                           "PDF'. Extended print-template export requires an external "
                           "print layout addon on this computer."_s}
            << 0;
    }
    void compileActionStopsEarly() {
        QFETCH(QString, kind);
        QFETCH(QStringList, messages);
        QFETCH(int, choosers);
        QTemporaryDir bin;
        QTemporaryDir record;
        // For "none" the folder stays empty, and as PATH points to it, an engine installed on the
        // computer is not found either.
        if (kind != u"none"_s) installFakeEngine(bin.path(), u"pdflatex"_s, record.path(), u"exit 0"_s);
        PathOverride path(bin.path());
        // No file name is queued, so a chooser that opens is answered as cancelled.
        ScriptedPrompts prompts;
        compileExamLatexPdf(nullptr, sampleExamPaper(kind == u"empty"_s ? 0 : 2), false);
        QStringList shown;
        for (const ScriptedPrompts::Message &message : prompts.messages)
            shown << message.kind + u'|' + message.title + u'|' + message.text;
        QCOMPARE(shown, messages);
        QCOMPARE(int(prompts.suggestedFileNames.size()), choosers);
        // The fake engine leaves an argv file when it runs, so its absence shows that the engine
        // was not started in these cases.
        QVERIFY(!QFileInfo::exists(record.filePath(u"argv"_s)));
    }

    // What the engine does decides the box; only a clean run replaces the chosen file, and a
    // failure shows the end of the log, 1,500 characters at most.
    void compileActionOutcomes_data() {
        QTest::addColumn<bool>("scheme");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("log");
        // Prints a B and then length - 2 letters a, without a line break. For 1499 that is 1 +
        // 1497 characters, and the break that ends the shown log makes 1499.
        const auto failing = [](int length) {
            return u"printf 'B%s' \"$(head -c %1 /dev/zero | tr '\\0' a)\"; exit 1"_s.arg(length - 2);
        };
        // The B marks the start of the log, so a cut at the front shows at once. The QString
        // wrapper makes the lambda return a finished string even where + yields a builder
        // expression.
        const auto logOf = [](int length) { return QString(u"B"_s + QString(length - 2, u'a') + u"\n"_s); };
        QTest::newRow("clean run") << false << u"printf '%s' '%1' > document.pdf"_s.arg(kSentinelPdf)
                                   << kLatexTimeLimitMs << true << QString();
        QTest::newRow("clean run, scheme") << true << u"printf '%s' '%1' > document.pdf"_s.arg(kSentinelPdf)
                                           << kLatexTimeLimitMs << true << QString();
        QTest::newRow("log of 1,499") << false << failing(1499) << kLatexTimeLimitMs << false << logOf(1499);
        QTest::newRow("log of 1,500") << false << failing(1500) << kLatexTimeLimitMs << false << logOf(1500);
        // One character over the limit: mid(1) drops the leading B and leaves 1,500, which shows
        // that the end of the log is kept and not its beginning.
        QTest::newRow("log of 1,501")
            << true << failing(1501) << kLatexTimeLimitMs << false << logOf(1501).mid(1);
        // The script sleeps far beyond the 500 ms limit. Of the three line breaks, one comes from
        // echo and two stand before the notice, as in the crashed run below, which prints nothing.
        QTest::newRow("past the time limit")
            << false << u"echo started; sleep 30"_s << 500 << false
            << u"started\n\n\nThe TeX engine did not finish within 0.5 seconds "
               "and was stopped."_s;
        // $$ is the script's own process id, so it kills itself after writing the PDF. An existing
        // document.pdf is thus not enough for success.
        QTest::newRow("PDF left by a crashed run")
            << false << u"printf '%s' '%1' > document.pdf; kill -SEGV $$"_s.arg(kSentinelPdf)
            << kLatexTimeLimitMs << false << u"\n\nThe TeX engine stopped abnormally."_s;
    }
    void compileActionOutcomes() {
        QFETCH(bool, scheme);
        QFETCH(QString, body);
        QFETCH(int, limitMs);
        QFETCH(bool, saved);
        QFETCH(QString, log);
        QTemporaryDir bin;
        QTemporaryDir record;
        installFakeEngine(bin.path(), u"pdflatex"_s, record.path(), body);
        PathOverride path(bin.path());
        // Must come before the action is called, and it replaces the limit that init has just set.
        setLatexCompileTimeLimit(limitMs);
        const QString target = record.filePath(u"Question_Paper.pdf"_s);
        // An existing file at the target lets the final comparison show both outcomes: replaced
        // after a clean run, unchanged byte for byte after any of the failures.
        QVERIFY(writeFileBytes(target, "earlier file"));
        ScriptedPrompts prompts;
        prompts.fileNames.enqueue(target);

        const ExamPaper paper = latexSamplePaper();
        compileExamLatexPdf(nullptr, paper, scheme);
        // The suggested name is the same for the question paper and the marking scheme.
        QCOMPARE(prompts.suggestedFileNames, QStringList{u"Question_Paper.pdf"_s});
        // The fake engine keeps the document.tex it was given, so this shows that the action
        // compiles the exported source of the chosen mode unchanged.
        QCOMPARE(QString::fromUtf8(readFileBytes(record.filePath(u"document.tex"_s))),
                 exportExamLatex(paper, scheme).value());
        // Exactly one box may appear per run. The check also guards first() below, which must not
        // be called on an empty list.
        QCOMPARE(prompts.messages.size(), 1);
        const ScriptedPrompts::Message message = prompts.messages.first();
        QCOMPARE(readFileBytes(target), saved ? kSentinelPdf.toUtf8() : QByteArray("earlier file"));
        if (saved) {
            QCOMPARE(message.kind + u'|' + message.title, u"information|PDF Saved"_s);
            QCOMPARE(message.text, u"Saved:\n"_s + target);
        } else {
            QCOMPARE(message.kind + u'|' + message.title, u"critical|Export Failed"_s);
            QCOMPARE(message.text, log);
            QVERIFY(message.text.size() <= kLatexLogTailChars);
        }
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ExamPaperLatexTest test;
    // The result of qExec becomes the exit code, so a failed test makes the process end with a
    // non-zero status.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_exam_paper_latex.moc"
