#include "documents/latex/LatexCompiler.h"

#include "core/database/DeskSessionMark.h"
#include "core/util/Files.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quellora {

namespace {

int g_timeLimitMs = kLatexTimeLimitMs;

// A source can loop writing pages or log lines; no file the engine writes, its own output
// streams included, may grow past this, so a hostile source cannot fill the disk.
constexpr rlim_t kEngineFileSizeCap = 64 * 1024 * 1024;
// The log goes into a message box and an editor pane; a megabyte of each stream says enough.
constexpr qint64 kLogStreamCap = 1024 * 1024;

QString engineOutput(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(kLogStreamCap)) : QString();
}

// Shows the user that the program is working while the engine runs, and restores the cursor
// however the compile ends.
class BusyCursor {
public:
    explicit BusyCursor(bool show) : m_shown(show) {
        if (m_shown) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor() {
        if (m_shown) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_shown;
};

bool onGuiThread() {
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// True when the engine finished within the limit. On the GUI thread the window goes on
// painting meanwhile, while clicks, keys and close requests wait until the compile is over,
// so the action that started it cannot start it again underneath.
bool waitForEngine(QProcess &process, int limitMs) {
    if (!onGuiThread()) return process.waitForFinished(limitMs);
    BusyCursor busy(true);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return process.state() == QProcess::NotRunning;
}

QStringList engineArguments(const QString &engine, const QString &folder, const QString &texPath) {
    if (engine.endsWith(QLatin1String("pdflatex")))
        return {QStringLiteral("-interaction=nonstopmode"),
                QStringLiteral("-halt-on-error"),
                QStringLiteral("-no-shell-escape"),
                QStringLiteral("-output-directory"),
                folder,
                texPath};
    // tectonic has no shell escape unless asked for one, and refuses TeX Live's flag.
    return {texPath, QStringLiteral("--outdir"), folder};
}

QProcessEnvironment engineEnvironment(const QString &folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Paranoid file access: \input, \openin and \openout reach only the engine's own folder (the
    // TEXMFOUTPUT below), never an absolute path elsewhere, a parent folder or a dot-file.
    environment.insert(QStringLiteral("openin_any"), QStringLiteral("p"));
    environment.insert(QStringLiteral("openout_any"), QStringLiteral("p"));
    environment.insert(QStringLiteral("TEXMFOUTPUT"), folder);
    // Font caches and configuration the engine writes stay in the folder that is removed after.
    environment.insert(QStringLiteral("HOME"), folder + QStringLiteral("/home"));
    environment.insert(QStringLiteral("TEXMFVAR"), folder + QStringLiteral("/texmf-var"));
    return environment;
}

} // namespace

QString latexEscape(const QString &text) {
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            escaped += QLatin1String("\\textbackslash{}");
            break;
        case u'^':
            escaped += QLatin1String("\\textasciicircum{}");
            break;
        case u'~':
            escaped += QLatin1String("\\textasciitilde{}");
            break;
        // In the default font encoding the documents use, these three print as inverted
        // marks and a dash; the text commands print the characters themselves.
        case u'<':
            escaped += QLatin1String("\\textless{}");
            break;
        case u'>':
            escaped += QLatin1String("\\textgreater{}");
            break;
        case u'|':
            escaped += QLatin1String("\\textbar{}");
            break;
        case u'#':
        case u'$':
        case u'%':
        case u'&':
        case u'_':
        case u'{':
        case u'}':
            escaped += QLatin1Char('\\');
            escaped += c;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool findLatexEngine(QString *enginePath) {
    for (const QString &name : {QStringLiteral("pdflatex"), QStringLiteral("tectonic")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty()) continue;
        if (enginePath) *enginePath = found;
        return true;
    }
    return false;
}

bool compileLatexToPdf(const QString &source, const QString &targetPdfPath, QString *log) {
    QString engine;
    if (!findLatexEngine(&engine)) {
        if (log) *log = QStringLiteral("No pdflatex or tectonic binary found in PATH.");
        return false;
    }
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/quellora-latex-XXXXXX"));
    if (!temporary.isValid()) return false;
    const QString folder = temporary.path();
    const QString texPath = temporary.filePath(QStringLiteral("document.tex"));
    {
        QFile tex(texPath);
        if (!tex.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
        const QByteArray bytes = source.toUtf8();
        if (tex.write(bytes) != bytes.size() || !tex.flush()) return false;
    }
    QDir(folder).mkpath(QStringLiteral("home"));
    QDir(folder).mkpath(QStringLiteral("texmf-var"));
    const QString stdoutPath = temporary.filePath(QStringLiteral("engine-stdout.txt"));
    const QString stderrPath = temporary.filePath(QStringLiteral("engine-stderr.txt"));

    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(engineEnvironment(folder));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(stdoutPath);
    process.setStandardErrorFile(stderrPath);
    process.setChildProcessModifier([] {
        // A group of its own, so that stopping the engine also stops what it started (font
        // generators, a script's children); and the file size cap.
        ::setsid();
        const struct rlimit cap = {kEngineFileSizeCap, kEngineFileSizeCap};
        ::setrlimit(RLIMIT_FSIZE, &cap);
    });
    // The engine is waited for with the window's timers running: a desk signed out meanwhile
    // writes no file for whoever signed in next.
    const DeskSessionMark session;
    process.start(engine, engineArguments(engine, folder, texPath));
    const bool started = process.waitForStarted(g_timeLimitMs);
    const qint64 group = started ? process.processId() : 0;
    const bool finished = started && waitForEngine(process, g_timeLimitMs);
    if (group > 0) {
        ::kill(pid_t(-group), SIGKILL);
        if (!finished) process.waitForFinished(5000);
    }

    QString output = engineOutput(stdoutPath) + QLatin1Char('\n') + engineOutput(stderrPath);
    bool ok = false;
    if (!started) {
        output = process.errorString();
    } else if (!finished) {
        output += QStringLiteral("\nThe TeX engine did not finish within %1 seconds and was stopped.")
                      .arg(g_timeLimitMs / 1000.0);
    } else if (process.exitStatus() == QProcess::CrashExit) {
        output += QStringLiteral("\nThe TeX engine stopped abnormally.");
    } else if (!session.live()) {
        output +=
            QStringLiteral("\nThe desk was signed out before the TeX engine finished; nothing was written.");
    } else {
        const QString pdfPath = temporary.filePath(QStringLiteral("document.pdf"));
        QFile pdf(pdfPath);
        if (pdf.exists()) {
            QString reason;
            if (!pdf.open(QIODevice::ReadOnly))
                reason = pdf.errorString();
            else if (writeFileAtomically(targetPdfPath, pdf.readAll(), &reason))
                ok = true;
            if (!ok) output += QStringLiteral("\nCould not write %1: %2").arg(targetPdfPath, reason);
        }
    }
    if (log) *log = output;
    return ok;
}

void setLatexCompileTimeLimit(int milliseconds) {
    g_timeLimitMs = milliseconds;
}

} // namespace quellora
