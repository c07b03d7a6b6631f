#pragma once

#include "core/academics/ExamPaper.h"

class QWidget;

namespace quellora {

// How much of the engine's log a failure shows: the TeX error sits at its end.
inline constexpr qsizetype kLatexLogTailChars = 1500;

// The builder's "Export Template PDF": typesets the paper (or its marking scheme) with the
// installed TeX engine into a file the teacher chooses, answering through Prompts. Nothing
// happens for a paper without questions or a cancelled chooser.
void compileExamLatexPdf(QWidget *parent, const ExamPaper &paper, bool markingSchemeMode);

} // namespace quellora
