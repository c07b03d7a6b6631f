#pragma once

// The one way a document becomes a PDF file: an A4 vector page at 1200 dpi with no margins, so
// the paint rectangle is the whole sheet, written beside the target and renamed over it only
// when every page and byte landed. A failure leaves an existing file as it was.

#include "documents/kit/DocumentKit.h"

#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace quellora {

struct PdfDocument {
    QString title;
    PageOrientation orientation = PageOrientation::Portrait;
    // Left unset when empty; the documents that carry it pass kPdfCreator.
    QString creator;
    // The document's own failure text, "%1" standing for the path.
    QString errorText;
};

// The sheet: A4 with no margins at 1200 dpi for every document but the 80 mm receipt roll. The
// painter is given the area inside the margins.
struct PdfSheet {
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QMarginsF marginsMillimetres;
    int resolution = 1200;
};

// What the report card and identity card PDFs name as their maker.
inline constexpr QLatin1StringView kPdfCreator{"Quellora School Management System"};

// Paints one page into painter over page (device pixels, corner at 0, 0).
using PagePainter = std::function<void(QPainter &painter, const QRectF &page)>;
// Paints as many pages as it needs; newPage starts the next one and answers false when the
// file could not take it.
using PagesPainter =
    std::function<void(QPainter &painter, const QRectF &page, const std::function<bool()> &newPage)>;
// The same for a document that may give up part-way (a batch the user cancelled): answering
// false writes nothing and leaves an existing file as it was.
using StoppablePagesPainter =
    std::function<bool(QPainter &painter, const QRectF &page, const std::function<bool()> &newPage)>;

// False, with the document's error text filled with the path in error (when given), when the
// file could not be opened, written or put in place; false with unreadSchoolProfileText, before
// anything is written, when the school's settings could not be read.
bool writePdfDocument(const QString &path, const PdfDocument &document, const PagesPainter &paint,
                      QString *error = nullptr, const PdfSheet &sheet = PdfSheet());
// error is filled only when the file failed, not when paint gave up.
bool writeStoppablePdfDocument(const QString &path, const PdfDocument &document,
                               const StoppablePagesPainter &paint, QString *error = nullptr,
                               const PdfSheet &sheet = PdfSheet());
bool writePdfPage(const QString &path, const PdfDocument &document, const PagePainter &paint,
                  QString *error = nullptr, const PdfSheet &sheet = PdfSheet());

// The paint rectangle of the device's page at its resolution, corner at (0, 0): what a preview's
// handler gives the painter of a printer page.
QRectF devicePageRectangle(const QPagedPaintDevice &device, int resolution);

// A suggested file name such as "Fee_Receipt_%1.pdf" with the record text, reduced to what a
// file name may safely hold, in place of "%1".
QString proposedFileName(const QString &pattern, const QString &recordText);

} // namespace quellora
