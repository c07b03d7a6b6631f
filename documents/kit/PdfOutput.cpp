#include "documents/kit/PdfOutput.h"

#include "core/util/Files.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace quellora {

bool writePdfDocument(const QString &path, const PdfDocument &document, const PagesPainter &paint,
                      QString *error, const PdfSheet &sheet) {
    const bool written = writeFileAtomically(path, {}, [&](QFileDevice &file) {
        QPdfWriter writer(&file);
        writer.setPageSize(sheet.pageSize);
        writer.setPageOrientation(document.orientation == PageOrientation::Portrait ? QPageLayout::Portrait
                                                                                    : QPageLayout::Landscape);
        writer.setResolution(sheet.resolution);
        writer.setPageMargins(sheet.marginsMillimetres, QPageLayout::Millimeter);
        writer.setTitle(document.title);
        if (!document.creator.isEmpty()) writer.setCreator(document.creator);
        QPainter painter;
        if (!painter.begin(&writer)) return false;
        bool pagesTaken = true;
        const auto newPage = [&writer, &pagesTaken] {
            pagesTaken = pagesTaken && writer.newPage();
            return pagesTaken;
        };
        paint(painter, QRectF(0, 0, writer.width(), writer.height()), newPage);
        return painter.end() && pagesTaken;
    });
    if (!written && error) *error = document.errorText.arg(path);
    return written;
}

bool writePdfPage(const QString &path, const PdfDocument &document, const PagePainter &paint, QString *error,
                  const PdfSheet &sheet) {
    return writePdfDocument(
        path, document,
        [&paint](QPainter &painter, const QRectF &page, const auto &) { paint(painter, page); }, error,
        sheet);
}

QRectF devicePageRectangle(const QPagedPaintDevice &device, int resolution) {
    const QRect pixels = device.pageLayout().paintRectPixels(resolution);
    return QRectF(0, 0, pixels.width(), pixels.height());
}

QString proposedFileName(const QString &pattern, const QString &recordText) {
    return pattern.arg(fileNamePart(recordText));
}

} // namespace quellora
