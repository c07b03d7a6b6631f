#pragma once

#include "core/academics/ExamPaper.h"

class QWidget;

namespace quellora {

// The modal print preview of the paper's page, from which the teacher prints it.
void previewExamPaper(QWidget *parent, const ExamPaper &paper, bool markingSchemeMode);

} // namespace quellora
