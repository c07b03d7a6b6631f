/*
 * Opens the print preview of an exam paper, either as the question paper or as its marking scheme,
 * from the same record.
 */
#include "ui/previews/ExamPaperPreview.h"

#include "documents/exams/ExamPaperDocument.h"
#include "ui/previews/DocumentPreview.h"

#include <QPainter>

namespace quellora {

void previewExamPaper(QWidget *parent, const ExamPaper &paper, bool markingSchemeMode) {
    // The flag that picks this title is also handed to the painter. Both texts go in through one
    // arg call, so a "%2" inside a subject stays as typed.
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 %1 (%2)")
                     .arg(paper.subject, markingSchemeMode ? QStringLiteral("Confidential Marking Scheme")
                                                           : QStringLiteral("Official Question Paper")),
        .orientation = PageOrientation::Portrait,
        .size = QSize(980, 780),
    };
    runDocumentPreview(parent, window, onePagePrinterPainter([&](QPainter &painter, const QRectF &page) {
                           paintExamPaper(&painter, page, paper, markingSchemeMode);
                       }));
}

} // namespace quellora
