#include "ui/previews/DocumentPreview.h"

#include "documents/kit/SchoolProfile.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace quellora {

void runDocumentPreview(QWidget *parent, const PreviewWindow &window, const PrinterPainter &paint) {
    // Read once, before the dialog: every page it paints and prints is headed with the school as
    // read, and a school that could not be read opens no preview of a made-up one.
    const Fetched<SchoolProfile> school = readSchoolProfile();
    if (!school.ok()) {
        Prompts::instance()->warning(
            parent, window.title,
            unreadSchoolProfileText(school, QStringLiteral("nothing was shown or printed")));
        return;
    }
    const SchoolProfile profile = school.value();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(window.pageSize));
    printer.setPageOrientation(window.orientation == PageOrientation::Portrait ? QPageLayout::Portrait
                                                                               : QPageLayout::Landscape);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(window.title);
    // A laptop's screen is shorter than most documents' previews ask for.
    fitWindowToScreen(&dialog, window.size.width(), window.size.height(), 0, 0);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint, &profile](QPrinter *target) {
                         const PaintedSchool painted(profile);
                         paint(target);
                     });
    Prompts::instance()->exec(&dialog);
}

PrinterPainter onePagePrinterPainter(const PagePainter &paint) {
    return [paint](QPrinter *printer) {
        QPainter painter(printer);
        if (!painter.isActive()) return;
        paint(painter, devicePageRectangle(*printer, printer->resolution()));
    };
}

PrinterPainter pagesPrinterPainter(const PagesPainter &paint) {
    return [paint](QPrinter *printer) {
        QPainter painter(printer);
        if (!painter.isActive()) return;
        paint(painter, devicePageRectangle(*printer, printer->resolution()),
              [printer] { return printer->newPage(); });
    };
}

} // namespace quellora
