/*
 * Carries out saving, loading and deleting of question papers against the session it is given, and
 * tells the user how each went. It knows nothing of the builder's widgets: the hooks move data
 * between fields and paper, and their order around the storage call matters.
 */
#include "ui/pages/exams/QuestionBankActions.h"

#include "ui/widgets/Prompts.h"
#include "ui/widgets/UnreadRecords.h"

namespace quellora {

namespace {

// An empty std::function throws when called, so a hook left unset is skipped.
void run(const std::function<void()> &hook) {
    if (hook) hook();
}

} // namespace

void savePaperToRepository(QWidget *parent, QuestionBankSession &bank, const QString &analyzerTerm,
                           const QuestionBankHooks &hooks) {
    if (bank.currentPaper.questions.isEmpty()) {
        Prompts::instance()->information(
            parent, QStringLiteral("No Questions"),
            QStringLiteral("Add questions manually or generate them with AI before saving."));
        return;
    }
    // Runs before the save because it copies the title, grade and learning area into the paper;
    // saved first, the row would hold the values of the last redraw.
    run(hooks.updatePreview);
    const QuestionBankSession::SaveResult result = bank.save(analyzerTerm);
    if (!result.saved) {
        Prompts::instance()->warning(parent, QStringLiteral("Save Paper Failed"), result.error);
        return;
    }
    run(hooks.refreshSavedPapers);
    Prompts::instance()->information(
        parent, QStringLiteral("Question Paper Saved"),
        QStringLiteral("Saved '%1' (%2 questions) to the school question bank.")
            .arg(result.row.title, QString::number(bank.currentPaper.questions.size())));
}

void loadSavedPaper(QWidget *parent, QuestionBankSession &bank, int rowId, const QuestionBankHooks &hooks) {
    if (rowId < 1) {
        Prompts::instance()->information(parent, QStringLiteral("Load Paper"),
                                         QStringLiteral("No saved paper selected."));
        return;
    }
    const Fetched<bool> loaded = bank.load(rowId);
    if (unreadWarned(parent, loaded, QStringLiteral("saved question paper"))) return;
    // A row deleted meanwhile is passed over without a word.
    if (!loaded.value()) return;
    // The fields must show the loaded paper before updatePreview runs, since that hook copies the
    // fields back into the paper and would otherwise put the previous title on it.
    run(hooks.showLoadedPaper);
    run(hooks.updatePreview);
}

void deleteSavedPaper(QWidget *parent, QuestionBankSession &bank, int rowId, const QuestionBankHooks &hooks) {
    if (rowId < 1) return;
    if (!Prompts::instance()->question(parent, QStringLiteral("Delete Question Paper"),
                                       QStringLiteral("Delete the selected saved question paper?")))
        return;
    QString error;
    if (!bank.remove(rowId, &error)) {
        Prompts::instance()->warning(parent, QStringLiteral("Delete Failed"), error);
        return;
    }
    run(hooks.refreshSavedPapers);
}

} // namespace quellora
