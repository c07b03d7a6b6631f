/*
 * Turns a caller's paint function into a PDF file. writePdfPage wraps its painter for
 * writePdfDocument, which wraps it again for writeStoppablePdfDocument, so the writing happens in
 * one place. That function reads the school profile, holds it for the thread while painting, and
 * lets its callback's result decide whether the written file may replace the target.
 */
#include "documents/kit/PdfOutput.h"

#include "core/util/Files.h"
#include "documents/kit/SchoolProfile.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace quellora {

bool writeStoppablePdfDocument(const QString &path, const PdfDocument &document,
                               const StoppablePagesPainter &paint, QString *error, const PdfSheet &sheet) {
    // Every document is headed with the school: one that could not be read is no reason to
    // print a made-up name, so nothing is written, and an existing file stays as it was.
    const Fetched<SchoolProfile> school = readSchoolProfile();
    if (!school.ok()) {
        if (error) *error = unreadSchoolProfileText(school, QStringLiteral("no PDF was written"));
        return false;
    }
    // Stays alive across the whole write, so paintedSetting calls the painter makes on this thread
    // are answered from this one profile.
    const PaintedSchool painted(school.value());
    bool stopped = false;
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
            // After one refused page, later calls answer false without asking the writer again,
            // and the flag fails the file below even when paint ignores the answer.
            pagesTaken = pagesTaken && writer.newPage();
            return pagesTaken;
        };
        // The size is read after the sheet and margins are set; default A4 portrait comes to
        // roughly 9,900 by 14,000 units.
        stopped = !paint(painter, QRectF(0, 0, writer.width(), writer.height()), newPage);
        return painter.end() && pagesTaken && !stopped;
    });
    // A painter that could not begin leaves stopped false, so it is reported here like a failed
    // write.
    if (!written && !stopped && error) *error = document.errorText.arg(path);
    return written;
}

bool writePdfDocument(const QString &path, const PdfDocument &document, const PagesPainter &paint,
                      QString *error, const PdfSheet &sheet) {
    return writeStoppablePdfDocument(
        path, document,
        [&paint](QPainter &painter, const QRectF &page, const std::function<bool()> &newPage) {
            paint(painter, page, newPage);
            return true;
        },
        error, sheet);
}

bool writePdfPage(const QString &path, const PdfDocument &document, const PagePainter &paint, QString *error,
                  const PdfSheet &sheet) {
    return writePdfDocument(
        path, document,
        [&paint](QPainter &painter, const QRectF &page, const auto &) { paint(painter, page); }, error,
        sheet);
}

QRectF devicePageRectangle(const QPagedPaintDevice &device, int resolution) {
    // paintRectPixels puts its corner at the margins' offset; only the size is kept.
    const QRect pixels = device.pageLayout().paintRectPixels(resolution);
    return QRectF(0, 0, pixels.width(), pixels.height());
}

QString proposedFileName(const QString &pattern, const QString &recordText) {
    return pattern.arg(fileNamePart(recordText));
}

} // namespace quellora
