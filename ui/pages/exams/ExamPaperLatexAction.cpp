#include "ui/pages/exams/ExamPaperLatexAction.h"

#include "core/database/DeskSessionMark.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"
#include "ui/widgets/Prompts.h"

#include <QPointer>

namespace quellora {

void compileExamLatexPdf(QWidget *parent, const ExamPaper &paper, bool markingSchemeMode) {
    if (paper.questions.isEmpty()) return;
    Prompts *prompts = Prompts::instance();
    if (!findLatexEngine(nullptr)) {
        prompts->information(
            parent, QStringLiteral("Template PDF Export"),
            QStringLiteral("Standard PDF export works immediately using 'Question Paper PDF' or "
                           "'Marking Scheme PDF'. Extended print-template export requires an "
                           "external print layout addon on this computer."));
        return;
    }
    const QString path =
        prompts->saveFileName(parent, QStringLiteral("Save Question Paper PDF"),
                              QStringLiteral("Question_Paper.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    const Fetched<QString> source = exportExamLatex(paper, markingSchemeMode);
    if (!source.ok()) {
        prompts->critical(parent, QStringLiteral("Export Failed"), source.why());
        return;
    }
    // The compile lets timers and queued events run while the engine works, so the window may
    // be gone when it returns; its boxes then open without a parent.
    const QPointer<QWidget> owner(parent);
    const DeskSessionMark session;
    QString log;
    const bool compiled = compileLatexToPdf(source.value(), path, &log);
    // Signed out meanwhile: what became of it is not the next user's to read.
    if (!session.live()) return;
    if (compiled)
        prompts->information(owner, QStringLiteral("PDF Saved"), QStringLiteral("Saved:\n%1").arg(path));
    else
        prompts->critical(owner, QStringLiteral("Export Failed"),
                          log.size() > kLatexLogTailChars ? log.right(kLatexLogTailChars) : log);
}

} // namespace quellora
