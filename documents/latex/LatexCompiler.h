#pragma once

#include <QString>

namespace quellora {

// Makes any record or setting text safe to place in a LaTeX source: TeX's special characters
// become commands that print them, so no text can start a command, a group or a comment.
QString latexEscape(const QString &text);

// pdflatex when it is on PATH, else tectonic. enginePath, when given, receives the engine's
// absolute path and is left alone when neither is found.
bool findLatexEngine(QString *enginePath);

// Typesets source once in a private temporary folder and puts the PDF at targetPdfPath. True
// only when the engine finished in time, produced a PDF and the target was written; an existing
// target is replaced whole or left as it was. log, when given, receives the engine's output
// (or why it could not run).
//
// The engine runs with its argument list (no shell), without shell escape, reading and writing
// only inside its folder, with a size cap on every file it writes and the time limit below.
// On the GUI thread the window keeps painting and shows a busy cursor while the engine runs, but
// user input waits until the compile returns; timers and queued signals do run meanwhile, so a
// caller must not assume its widgets still exist afterwards (hold them in a QPointer).
bool compileLatexToPdf(const QString &source, const QString &targetPdfPath, QString *log);

// How long the engine may run before it is stopped and the compile fails.
inline constexpr int kLatexTimeLimitMs = 15000;
// Lets a test reach the time limit without waiting the full fifteen seconds.
void setLatexCompileTimeLimit(int milliseconds);

} // namespace quellora
