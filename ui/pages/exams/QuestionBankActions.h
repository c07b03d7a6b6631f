#pragma once

#include "services/exams/QuestionBank.h"

#include <functional>

class QWidget;

namespace quellora {

// What the storage actions ask of the builder around them, each at its moment.
struct QuestionBankHooks {
    // Copies the builder's title, grade and learning area into the paper and redraws the preview.
    std::function<void()> updatePreview;
    std::function<void()> refreshSavedPapers;
    // Shows a freshly loaded paper: its title, grade and subject in the builder's fields and its
    // questions in the question table.
    std::function<void()> showLoadedPaper;
};

// The builder's "Save Paper", "Load Paper" and "Delete Saved" actions over its session, with
// their boxes through Prompts. rowId is the saved-papers list's current row id (0 for its
// placeholder); analyzerTerm the analyzer tab's chosen term.
void savePaperToRepository(QWidget *parent, QuestionBankSession &bank, const QString &analyzerTerm,
                           const QuestionBankHooks &hooks);
void loadSavedPaper(QWidget *parent, QuestionBankSession &bank, int rowId, const QuestionBankHooks &hooks);
void deleteSavedPaper(QWidget *parent, QuestionBankSession &bank, int rowId, const QuestionBankHooks &hooks);

} // namespace quellora
