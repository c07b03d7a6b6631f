#pragma once

// The one print-preview pattern of the painted documents: a printer at high resolution (A4 unless
// the document asks for another sheet), a modal preview dialog that repaints the page from the captured
// payload whenever it asks (on opening, after a page set-up change, when printing), run through Prompts so
// tests can drive the dialog's paint requests without showing it.

#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"

#include <QPageSize>
#include <QSize>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace quellora {

struct PreviewWindow {
    QString title;
    PageOrientation orientation = PageOrientation::Portrait;
    QSize size;
    // The sheet the printer starts on; a slip smaller than A4 asks for its own.
    QPageSize::PageSizeId pageSize = QPageSize::A4;
};

// What the dialog asks for each time it paints: the printer to paint every page on.
using PrinterPainter = std::function<void(QPrinter *printer)>;

// Runs the preview modally; returns once the dialog is closed. paint must keep whatever it
// captured alive until then.
void runDocumentPreview(QWidget *parent, const PreviewWindow &window, const PrinterPainter &paint);

// The handler of a one-page document: a painter on the printer, the page's paint rectangle at
// the printer's resolution, one call of the document's painter.
PrinterPainter onePagePrinterPainter(const PagePainter &paint);
// The handler of a document of several pages: the same, with the printer's next page between
// the pages the painter asks for.
PrinterPainter pagesPrinterPainter(const PagesPainter &paint);

} // namespace quellora
