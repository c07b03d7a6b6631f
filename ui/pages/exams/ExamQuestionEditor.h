#pragma once

#include "core/academics/ExamPaper.h"

class QWidget;

namespace quellora {

// The lines of answer space a question of these marks asks for: one per two marks and one
// more, never fewer than 2 or more than 5.
int answerLinesForMarks(int marks);

// The builder's question editor under the given window title. OK with an empty question keeps
// the editor open, with what was typed, and says why. True when OK closed it: question then
// holds the section and level chosen, the texts (question and scheme trimmed), the marks and
// their answer lines; its number is left as it was.
bool editExamQuestion(QWidget *parent, const QString &title, ExamQuestion &question);

} // namespace quellora
