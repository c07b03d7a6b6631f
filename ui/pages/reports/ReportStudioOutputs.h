#pragma once

#include "ui/pages/reports/ReportDocumentTexts.h"

class QWidget;

namespace quellora {

// The studio's four output actions. Each asks and tells through Prompts, so tests script the
// file choosers and read the messages; parent is the studio page.
//
// Every action works on the signed-in user's learners (a teacher's classes only): an empty list
// does nothing, a learner id outside it is refused with a message, and an id of 0 means the
// first of them. The report card is refused on every road (preview, PDF, and the template tab's
// source for the templates whose tab holds the report card) to a role the fee lock holds.
void printStudioDocument(QWidget *parent, const StudioOutputRequest &request);
void exportStudioPdf(QWidget *parent, const StudioOutputRequest &request);
void compileStudioLatex(QWidget *parent, const StudioOutputRequest &request);
void saveStudioLatexSource(QWidget *parent, const StudioOutputRequest &request);

} // namespace quellora
