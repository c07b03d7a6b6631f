#pragma once

#include "ui/pages/reports/ReportDocumentTexts.h"

class QWidget;

namespace quellora {

// The studio's four output actions. Each asks and tells through Prompts, so tests script the
// file choosers and read the messages; parent is the studio page.
void printStudioDocument(QWidget *parent, const StudioOutputRequest &request);
void exportStudioPdf(QWidget *parent, const StudioOutputRequest &request);
void compileStudioLatex(QWidget *parent, const StudioOutputRequest &request);
void saveStudioLatexSource(QWidget *parent, const StudioOutputRequest &request);

} // namespace quellora
