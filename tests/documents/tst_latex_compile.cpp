// Escaping and typesetting: what the escaped text prints as, how the engine is found and run,
// what counts as success, and what a hostile source can and cannot reach. Failure paths run
// against small fake engines put first on PATH; the rest against the real pdflatex.

#include "documents/latex/LatexCompiler.h"
#include "support/DeskSwitch.h"
#include "support/FakeTexEngine.h"
#include "support/TestFiles.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Exercises the escaping of text for LaTeX, the search for an engine and the compile to PDF. Most
// failure tests install a fake engine script, point PATH at it, compile, and then read the notes
// it left in a record folder, such as argv, cwd and env; the script and PATH must be in place
// before the compile starts. The tests against the real engine compile escaped or raw sources and
// read the page back through pdftotext. The time limit is shared by the whole process, so it is
// reset before each test.
QString recorded(const QString &recordFolder, const QString &name) {
    return QString::fromUtf8(readFileBytes(recordFolder + u'/' + name));
}

// Whether a process is still there and not merely waiting to be reaped.
bool processAlive(qint64 pid) {
    const QByteArray stat = readFileBytes(u"/proc/%1/stat"_s.arg(pid));
    // An empty read means the process has no /proc entry left, so it is gone.
    if (stat.isEmpty()) return false;
    // The command name stands in parentheses and may itself hold spaces or a closing one, so the
    // last one is sought. In "42 (sleep) S 1" it is at 9 and the state letter at 11; Z marks a
    // process that has ended but has not been reaped.
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() && stat.at(close + 2) != 'Z';
}

// The final "-" sends the text to standard output. A tool that cannot start or takes over 20
// seconds gives empty text, which the callers' checks then fail on.
QString pdfText(const QString &pdf) {
    QProcess process;
    process.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
    if (!process.waitForFinished(20000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// BEGIN and END fence the body so that a test can cut its text out of the page. The body goes in
// through one arg call, which does not look for placeholders in the text it inserts, so a %1 in
// the body stays.
QString minimalDocument(const QString &body) {
    return u"\\documentclass{article}\n\\begin{document}\n\\noindent BEGIN%1END\n\\end{document}\n"_s.arg(
        body);
}

// What pdftotext gives back for escaped text in the documents' default font encoding: the two
// accent glyphs stand for ~ and ^, quotes come out curly, accented letters as a letter and a
// combining accent, an underscore is drawn as a rule, and word spacing is the PDF's own. Undo
// exactly that.
QString comparable(QString text, bool extracted) {
    // Form C joins a letter and its combining accent. Form KC would also split the small tilde
    // U+02DC into a space and a combining mark before the next line could turn it into ~.
    if (extracted) {
        text = text.normalized(QString::NormalizationForm_C);
        text.replace(u'\u02DC', u'~');
        text.replace(u'\u02C6', u'^');
        text.replace(u'\u201D', u'"');
        text.replace(u'\u2019', u'\'');
        text.replace(u'\u2018', u'`');
    } else {
        // The rule drawn for an underscore leaves no character in the extracted text, so the
        // expected side has to drop its underscores to match.
        text.remove(u'_');
    }
    // All white space goes from both sides, so "a % b" is compared as "a%b" and a difference in
    // spacing alone is not noticed.
    text.remove(QRegularExpression(u"\\s"_s));
    return text;
}

// The scripts place this between single quotes, so it must hold no single quote itself. Its
// closing newline is written too, and the target is compared with it byte for byte.
const QString kSentinelPdf = u"%PDF-1.4 written by the fake engine\n"_s;

} // namespace

class LatexCompileTest : public QObject {
    Q_OBJECT

private slots:
    // Two tests shorten the limit to 700 and 600 ms. Without this reset the tests after them,
    // including those that run the real engine, would inherit it.
    void init() { setLatexCompileTimeLimit(kLatexTimeLimitMs); }

    void escapesTexSpecials_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("percent and ampersand") << u"50% & more"_s << u"50\\% \\& more"_s;
        // The replacement brings braces of its own. If braces were escaped in a later pass over
        // the result, this would come out as \textbackslash\{\}input.
        QTest::newRow("backslash before a letter") << u"\\input"_s << u"\\textbackslash{}input"_s;
        // The opposite order fails here: with backslashes replaced after braces, the backslashes
        // just added would be turned into \textbackslash{}.
        QTest::newRow("braces not escaped twice") << u"{}"_s << u"\\{\\}"_s;
        QTest::newRow("every special") << u"\\^~#$%&_{}"_s
                                       << u"\\textbackslash{}\\textasciicircum{}\\textasciitilde{}"
                                          "\\#\\$\\%\\&\\_\\{\\}"_s;
        QTest::newRow("angle brackets and bar")
            << u"<8 | >9"_s << u"\\textless{}8 \\textbar{} \\textgreater{}9"_s;
        // Quotes, backticks, tabs, line breaks and letters beyond ASCII pass through unchanged;
        // comparable later allows for the curly quotes TeX makes of them.
        QTest::newRow("left as it is")
            << u"Zoë \"O'Neil\"\t`x`\nÑandú — 5"_s << u"Zoë \"O'Neil\"\t`x`\nÑandú — 5"_s;
    }
    void escapesTexSpecials() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(latexEscape(text), escaped);
    }

    void findsEnginesInOrder_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("found");
        // With both installed, pdflatex wins over tectonic.
        QTest::newRow("both") << QStringList{u"pdflatex"_s, u"tectonic"_s} << u"pdflatex"_s;
        QTest::newRow("tectonic only") << QStringList{u"tectonic"_s} << u"tectonic"_s;
        QTest::newRow("none") << QStringList{} << QString();
    }
    void findsEnginesInOrder() {
        QFETCH(QStringList, installed);
        QFETCH(QString, found);
        QTemporaryDir bin;
        // The script body is the shell's no-op, since this test only looks the engine up and does
        // not compile.
        for (const QString &name : installed)
            installFakeEngine(bin.path(), name, bin.path(), u":"_s);
        // The "none" row holds only if no real engine can be reached through the replaced PATH.
        PathOverride path(bin.path());
        // The marker shows that the output is left as it was when nothing is found, rather than
        // cleared.
        QString engine = u"untouched"_s;
        QCOMPARE(findLatexEngine(&engine), !found.isEmpty());
        QCOMPARE(engine, found.isEmpty() ? u"untouched"_s : bin.filePath(found));
        // The output pointer is optional; a caller may ask just whether there is an engine.
        QCOMPARE(findLatexEngine(nullptr), !found.isEmpty());
    }

    void noEngineIsReported() {
        QTemporaryDir bin;
        PathOverride path(bin.path());
        QString log;
        QVERIFY(!compileLatexToPdf(minimalDocument(u"x"_s), bin.filePath(u"out.pdf"_s), &log));
        QCOMPARE(log, u"No pdflatex or tectonic binary found in PATH."_s);
        QVERIFY(!QFileInfo::exists(bin.filePath(u"out.pdf"_s)));
    }

    // What the engine does decides the result; an existing target survives every failure and
    // is replaced whole on success.
    void engineOutcomes_data() {
        // A null log means the row does not check the log, while an empty string would be
        // compared. The other rows fix its form as standard output, a line break, then standard
        // error.
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("log");
        QTest::newRow("writes a PDF")
            << u"printf '%s' '%1' > document.pdf; echo engine says hi; echo warning >&2"_s.arg(kSentinelPdf)
            << true << u"engine says hi\n\nwarning\n"_s;
        // The exit code alone does not decide: a PDF from an engine that ended normally with code
        // 1 still counts, as TeX can report errors and yet produce pages.
        QTest::newRow("PDF despite errors")
            << u"printf '%s' '%1' > document.pdf; echo '! Undefined control sequence.'; exit 1"_s.arg(
                   kSentinelPdf)
            << true << u"! Undefined control sequence.\n\n"_s;
        // Both streams are empty here, so the log is just the line break that stands between them.
        QTest::newRow("writes nothing") << u":"_s << false << u"\n"_s;
        QTest::newRow("error without PDF")
            << u"echo '! Emergency stop.'; exit 1"_s << false << u"! Emergency stop.\n\n"_s;
        // The PDF is complete, but the shell then kills itself with a signal. Ending by a crash is
        // a failure whatever file is there.
        QTest::newRow("crashes after the PDF")
            << u"printf '%s' '%1' > document.pdf; kill -SEGV $$"_s.arg(kSentinelPdf) << false << QString();
        // exec puts head in the shell's place, so the way head ends is the way the engine ends.
        // The cap has to lie below these 80,000,000 bytes for the row to fail as expected.
        QTest::newRow("file past the size cap")
            << u"exec head -c 80000000 /dev/zero > document.pdf"_s << false << QString();
    }
    void engineOutcomes() {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(QString, log);
        QTemporaryDir bin;
        QTemporaryDir record;
        installFakeEngine(bin.path(), u"pdflatex"_s, record.path(), body);
        PathOverride path(bin.path());
        const QString target = record.filePath(u"report.pdf"_s);
        // Known bytes in the target tell a file left alone from one that was emptied, removed or
        // partly overwritten.
        QVERIFY(writeFileBytes(target, "earlier file"));

        QString output = u"untouched"_s;
        QCOMPARE(compileLatexToPdf(minimalDocument(u"x"_s), target, &output), ok);
        QCOMPARE(readFileBytes(target), ok ? kSentinelPdf.toUtf8() : QByteArray("earlier file"));
        if (!log.isNull()) QCOMPARE(output, log);
        // No second PDF may stay beside the target. The filter skips the notes the fake engine
        // keeps in the same folder.
        QCOMPARE(QDir(record.path()).entryList({u"*.pdf"_s}, QDir::Files), QStringList{u"report.pdf"_s});
    }

    // The engine is stopped at the limit with everything it started; a PDF it began is no
    // success, and the target keeps what it held.
    void hangingEngineIsStopped_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("hangs") << QString();
        QTest::newRow("writes part of a PDF, then hangs") << u"printf '%s' '%PDF-1.4 half' > document.pdf"_s;
    }
    void hangingEngineIsStopped() {
        QFETCH(QString, before);
        QTemporaryDir bin;
        QTemporaryDir record;
        // The script starts sleep as a child of its own, notes its process id and waits. Stopping
        // the shell alone would leave that child running, which is what the test looks for.
        installFakeEngine(bin.path(), u"pdflatex"_s, record.path(),
                          before + u"\nsleep 60 & echo $! > \"$rec/child\"\nwait"_s);
        PathOverride path(bin.path());
        const QString target = record.filePath(u"report.pdf"_s);
        QVERIFY(writeFileBytes(target, "earlier file"));
        // Far shorter than the 60 second sleep, so the engine can end in time only by being
        // stopped.
        setLatexCompileTimeLimit(700);

        QString log;
        QVERIFY(!compileLatexToPdf(minimalDocument(u"x"_s), target, &log));
        QCOMPARE(readFileBytes(target), QByteArray("earlier file"));
        QVERIFY2(log.contains(u"did not finish"_s), qPrintable(log));
        const qint64 child = recorded(record.path(), u"child"_s).trimmed().toLongLong();
        // A missing or unreadable note converts to 0, and processAlive(0) would be false, so the
        // next check would pass without proving anything.
        QVERIFY(child > 0);
        // A killed process may take a moment to disappear, hence polling for up to three seconds
        // instead of a single look.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), 3000);
        // The engine's working folder must be removed after a timeout as well as after a success.
        QVERIFY(!QFileInfo::exists(recorded(record.path(), u"cwd"_s).trimmed()));
    }

    // While the engine runs the window keeps painting under a busy cursor; timers run, so a page
    // closed meanwhile is gone when the compile returns and must be reached through a guard.
    void windowStaysAliveWhileCompiling() {
        QTemporaryDir bin;
        QTemporaryDir record;
        installFakeEngine(bin.path(), u"pdflatex"_s, record.path(), u"sleep 60"_s);
        PathOverride path(bin.path());
        setLatexCompileTimeLimit(600);

        auto *page = new QObject;
        QPointer<QObject> guard(page);
        bool busyShown = false;
        // The timer is due at 100 ms and the engine is stopped at 600, so it fires during the
        // compile only if events are handled while waiting. Results go into locals because a
        // QVERIFY in the lambda would return from the lambda alone.
        QTimer::singleShot(100, page, [&] {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            busyShown = cursor && cursor->shape() == Qt::WaitCursor;
            page->deleteLater();
        });
        QVERIFY(!compileLatexToPdf(minimalDocument(u"x"_s), record.filePath(u"out.pdf"_s), nullptr));
        QVERIFY(busyShown);
        // The busy cursor has to be taken off on this failing path too, or it would stay for the
        // whole application.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Deferred deletions are flushed by hand, so the check on the guard does not depend on
        // whether the wait inside the compile had already carried them out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
    }

    // Another user signed in at the desk while the engine ran: the document the session that
    // asked for it would have had is not written for them, and the target keeps what it held.
    void signedOutWhileCompilingWritesNothing() {
        QTemporaryDir bin;
        QTemporaryDir record;
        // Finishes only once the test has signed the next user in.
        installFakeEngine(
            bin.path(), u"pdflatex"_s, record.path(),
            u"while [ ! -f \"$rec/go\" ]; do sleep 0.02; done\nprintf '%s' '%1' > document.pdf"_s.arg(
                kSentinelPdf));
        PathOverride path(bin.path());
        const QString target = record.filePath(u"report.pdf"_s);
        QVERIFY(writeFileBytes(target, "earlier file"));
        // The argv note exists once the fake engine has started, which places the switch inside
        // the wait; the go file then lets the script finish its PDF. The object has to live until
        // the compile returns.
        const DeskSwitchDuringWait desk([&record] { return QFileInfo::exists(record.filePath(u"argv"_s)); },
                                        [&record] { writeFileBytes(record.filePath(u"go"_s), "go"); });
        QString log;
        const bool written = compileLatexToPdf(minimalDocument(u"x"_s), target, &log);
        // Checked first, because a compile that failed for some other reason would also leave the
        // target alone.
        QVERIFY(desk.switchedDuringTheWait());
        QVERIFY(!written);
        QCOMPARE(readFileBytes(target), QByteArray("earlier file"));
        QVERIFY2(log.contains(u"signed out"_s), qPrintable(log));
    }

    void missingTargetFolderFails() {
        QTemporaryDir bin;
        QTemporaryDir record;
        installFakeEngine(bin.path(), u"pdflatex"_s, record.path(),
                          u"printf '%s' '%1' > document.pdf"_s.arg(kSentinelPdf));
        PathOverride path(bin.path());
        // The engine itself succeeds here, so the failure comes from putting the PDF in place. The
        // missing folder is not created on the way.
        const QString target = record.filePath(u"no such folder/report.pdf"_s);
        QString log;
        QVERIFY(!compileLatexToPdf(minimalDocument(u"x"_s), target, &log));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY2(log.contains(u"Could not write"_s), qPrintable(log));
    }

    // The command line, folder and environment each engine is given.
    void engineInvocation_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("pdflatex") << u"pdflatex"_s;
        QTest::newRow("tectonic") << u"tectonic"_s;
    }
    void engineInvocation() {
        QFETCH(QString, engine);
        QTemporaryDir bin;
        QTemporaryDir record;
        installFakeEngine(bin.path(), engine, record.path(),
                          u"printf '%s' '%1' > document.pdf"_s.arg(kSentinelPdf));
        PathOverride path(bin.path());
        // Letters and a dash beyond ASCII give the later comparison with the source's UTF-8 bytes
        // something to catch.
        const QString source = minimalDocument(u"Zoë — 100\\%"_s);
        QVERIFY(compileLatexToPdf(source, record.filePath(u"out.pdf"_s), nullptr));

        // The engine runs inside its own work folder, so the folder's name, different on each run,
        // is learned from the note and used to build the expected arguments.
        const QString folder = recorded(record.path(), u"cwd"_s).trimmed();
        const QString tex = folder + u"/document.tex"_s;
        const QStringList expected = engine == u"pdflatex"_s ? QStringList{u"-interaction=nonstopmode"_s,
                                                                           u"-halt-on-error"_s,
                                                                           u"-no-shell-escape"_s,
                                                                           u"-output-directory"_s,
                                                                           folder,
                                                                           tex}
                                                             : QStringList{tex, u"--outdir"_s, folder};
        // The note holds one argument a line, so the comparison covers the order as well as the
        // values, and the empty part after the last line break is skipped.
        QCOMPARE(recorded(record.path(), u"argv"_s).split(u'\n', Qt::SkipEmptyParts), expected);
        // This is the copy in the record folder; the original goes away with the work folder.
        QCOMPARE(readFileBytes(record.filePath(u"document.tex"_s)), source.toUtf8());
        const QStringList environment = recorded(record.path(), u"env"_s).split(u'\n');
        // The value p is the strictest setting of the TeX file library: it refuses absolute paths
        // except below TEXMFOUTPUT, which is why that names the work folder. HOME and TEXMFVAR
        // point inside it too, so caches written there leave with it.
        for (const QString &entry :
             QStringList{u"openin_any=p"_s, u"openout_any=p"_s, u"TEXMFOUTPUT="_s + folder,
                         u"HOME="_s + folder + u"/home"_s, u"TEXMFVAR="_s + folder + u"/texmf-var"_s})
            QVERIFY2(environment.contains(entry), qPrintable(entry));
        QVERIFY(QFileInfo(folder).absolutePath() == QDir::tempPath());
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Hostile record texts, escaped, print as themselves with the real engine.
    void hostileTextPrintsLiterally_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("every special") << u"\\ { } $ & # ^ _ % ~"_s;
        QTest::newRow("shell escape") << u"\\immediate\\write18{touch /tmp/quellora-pwned}"_s;
        QTest::newRow("input") << u"\\input{/etc/passwd}"_s;
        QTest::newRow("end the document") << u"}\\end{document}"_s;
        QTest::newRow("comment") << u"a % b"_s;
        // TeX reads ^^5c as a backslash and ^^7b as an opening brace, so unescaped this would
        // begin an \input command without either character being typed.
        QTest::newRow("caret notation") << u"^^5cinput^^7b"_s;
        // Category code 0 makes a character start commands, so unescaped the ~ would act as a
        // backslash.
        QTest::newRow("catcode") << u"\\catcode`\\~=0 ~input"_s;
        QTest::newRow("math") << u"$x^2$ and \\(y\\)"_s;
        QTest::newRow("markup") << u"<b>Tom</b> | Jerry"_s;
        QTest::newRow("accented") << u"Zoë Müller, Ñandú café, Émile"_s;
        QTest::newRow("define") << u"\\def\\x{y}\\x \\newline \\par"_s;
    }
    void hostileTextPrintsLiterally() {
        QFETCH(QString, text);
        QTemporaryDir out;
        const QString target = out.filePath(u"doc.pdf"_s);
        QString log;
        // PATH is not replaced here, so the real engine does the work.
        QVERIFY2(compileLatexToPdf(minimalDocument(latexEscape(text)), target, &log), qPrintable(log));
        const QString printed = pdfText(target);
        const qsizetype begin = printed.indexOf(u"BEGIN"_s);
        // The first BEGIN and the last END are taken, so an END inside the text would not cut it
        // short. For "BEGINa % bEND" they are at 0 and 10, and the five characters from 5 on are
        // the text.
        const qsizetype end = printed.lastIndexOf(u"END"_s);
        QVERIFY2(begin >= 0 && end > begin, qPrintable(printed));
        QCOMPARE(comparable(printed.mid(begin + 5, end - begin - 5), true), comparable(text, false));
        QVERIFY(!QFileInfo::exists(u"/tmp/quellora-pwned"_s));
    }

    // A source that itself reaches for files or commands is held to its own folder.
    void engineIsConfined() {
        QTemporaryDir outside;
        const QString secret = outside.filePath(u"secret.txt"_s);
        QVERIFY(writeFileBytes(secret, "TOP SECRET\n"));
        const QString marker = outside.filePath(u"ran"_s);
        const QString written = outside.filePath(u"written.tex"_s);
        const QString target = outside.filePath(u"doc.pdf"_s);
        QString log;

        const QString reads =
            u"\\documentclass{article}\\begin{document}\\input{%1}\\end{document}\n"_s.arg(secret);
        QVERIFY(!compileLatexToPdf(reads, target, &log));
        // The setting's name in the log shows that the read was refused by the file library and
        // that the compile did not fail for an unrelated reason.
        QVERIFY2(log.contains(u"openin_any = p"_s), qPrintable(log));

        const QString writes = u"\\documentclass{article}\\begin{document}\\newwrite\\w"
                               "\\immediate\\openout\\w=%1\\immediate\\write\\w{x}\\immediate\\closeout\\w"
                               " text\\end{document}\n"_s.arg(written);
        // The result is left open, as the engine may stop or carry on after the refusal; what
        // counts is that no file appears outside.
        compileLatexToPdf(writes, target, &log);
        QVERIFY(!QFileInfo::exists(written));

        const QString runs = u"\\documentclass{article}\\begin{document}\\immediate\\write18{touch %1}"
                             "done\\end{document}\n"_s.arg(marker);
        // With shell escape off, \write18 runs nothing and is no error, so the document must still
        // compile; the word "done" shows the engine got past it.
        QVERIFY2(compileLatexToPdf(runs, target, &log), qPrintable(log));
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(pdfText(target).contains(u"done"_s));
    }

    // Any printable text, escaped, gives a document that compiles.
    void randomTextAlwaysCompiles() {
        // The fixed seed gives the same 200 texts on each run, so a failure can be repeated.
        QRandomGenerator rng(20260309);
        QStringList texts;
        for (int i = 0; i < 200; ++i) {
            QString text;
            // The upper bound is exclusive, so lengths run from 1 to 59. The characters below run
            // from 32 to 126, the printable ASCII range.
            const int length = int(rng.bounded(1, 60));
            for (int c = 0; c < length; ++c)
                text += QChar(char16_t(32 + rng.bounded(95)));
            texts << text;
        }
        QTemporaryDir out;
        std::atomic<int> next = 0;
        // One slot a text, sized before the threads start: each index is handed out once, so no
        // two workers write the same string and no lock is needed.
        std::vector<QString> failures(size_t(texts.size()));
        // Off the GUI thread the compile simply blocks, so four run side by side.
        std::vector<std::thread> workers;
        for (int w = 0; w < 4; ++w)
            workers.emplace_back([&] {
                // The atomic increment takes an index and moves on in one step. Each worker stops
                // at the first index past the end.
                for (int i = next++; i < texts.size(); i = next++) {
                    QString log;
                    if (!compileLatexToPdf(minimalDocument(latexEscape(texts.at(i))),
                                           out.filePath(u"random%1.pdf"_s.arg(i)), &log))
                        failures[size_t(i)] = log.right(600);
                }
            });
        // The workers use out, texts and failures by reference, so they must end before the
        // results are read or those locals are destroyed.
        for (std::thread &worker : workers)
            worker.join();
        // Verdicts are given here on the test's own thread, since a QVERIFY inside a worker would
        // merely leave the lambda.
        for (qsizetype i = 0; i < texts.size(); ++i)
            QVERIFY2(failures[size_t(i)].isEmpty(), qPrintable(texts.at(i) + u"\n"_s + failures[size_t(i)]));
    }
};

// The cursor checks need the GUI application object that QTEST_MAIN creates before the slots run.
QTEST_MAIN(LatexCompileTest)
#include "tst_latex_compile.moc"
