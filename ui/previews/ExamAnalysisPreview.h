#pragma once

#include "core/academics/ExamAnalysisResult.h"

class QWidget;

namespace quellora {

// The modal print preview of the analysis report's page, from which the office prints it.
void previewExamAnalysisReport(QWidget *parent, const ExamAnalysisResult &analysis);

} // namespace quellora
