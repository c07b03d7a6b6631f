/*
 * Previews a gate pass slip and paints it onto a printer; the preview's handler calls the printing
 * function, so both give the same slip.
 */
#include "ui/previews/GatePassSlipPreview.h"

#include "documents/gatepasses/GatePassSlip.h"
#include "ui/previews/DocumentPreview.h"

#include <QPainter>

namespace quellora {

void previewGatePassSlip(QWidget *parent, const GatePassRecord &pass) {
    const PreviewWindow window{
        .title = QStringLiteral("Print Official Gate Pass Slip \u2014 EXEAT-%1").arg(gatePassDigits(pass.id)),
        .orientation = PageOrientation::Landscape,
        .size = QSize(900, 650),
        .pageSize = QPageSize::A5,
    };
    runDocumentPreview(parent, window, [&pass](QPrinter *printer) { printGatePassSlip(pass, printer); });
}

// Sheet size and orientation are left as the printer has them: the preview sets A5 landscape
// through its window, a direct caller sets its own.
void printGatePassSlip(const GatePassRecord &pass, QPrinter *printer) {
    onePagePrinterPainter(
        [&pass](QPainter &painter, const QRectF &page) { paintGatePassSlip(&painter, page, pass); })(printer);
}

} // namespace quellora
