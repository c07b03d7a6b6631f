#include "ui/pages/reports/ReportStudioOutputs.h"

namespace quellora {

// Not built yet: the page's buttons call these once the output actions land.
void printStudioDocument(QWidget *, const StudioOutputRequest &) {}
void exportStudioPdf(QWidget *, const StudioOutputRequest &) {}
void compileStudioLatex(QWidget *, const StudioOutputRequest &) {}
void saveStudioLatexSource(QWidget *, const StudioOutputRequest &) {}

} // namespace quellora
