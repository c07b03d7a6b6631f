/*
 * Opens the print preview of one exam analysis, titled with its cohort label, by wrapping the
 * report's painter as a one-page handler for runDocumentPreview.
 */
#include "ui/previews/ExamAnalysisPreview.h"

#include "documents/exams/ExamAnalysisReport.h"
#include "ui/previews/DocumentPreview.h"

#include <QPainter>

namespace quellora {

void previewExamAnalysisReport(QWidget *parent, const ExamAnalysisResult &analysis) {
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 Systematic Exam Analysis Report (%1)")
                     .arg(analysis.cohortLabel),
        .orientation = PageOrientation::Portrait,
        .size = QSize(980, 780),
    };
    // The painter holds analysis by reference; that is enough because the call returns only after
    // the dialog has closed.
    runDocumentPreview(parent, window, onePagePrinterPainter([&](QPainter &painter, const QRectF &page) {
                           paintExamAnalysisReport(&painter, page, analysis);
                       }));
}

} // namespace quellora
