// The pages the document benches write: the printed sheet's A4 landscape at 1200 dpi, and the bare
// QPdfWriter page their anchors write, with nothing of the program's own.
#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QString>

#include <memory>

namespace quellora::bench {

// A4 landscape at 1200 dpi, as the broadsheet and the timetable print, into the file at path.
inline std::unique_ptr<QPdfWriter> landscapeA4PdfAt(const QString &path) {
    auto writer = std::make_unique<QPdfWriter>(path);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageOrientation(QPageLayout::Landscape);
    writer->setResolution(1200);
    return writer;
}

// A4 at the documents' 1200 dpi, with no margins, under the title given.
inline void setBareA4Page(QPdfWriter &writer, const QString &title) {
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(1200);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setTitle(title);
}

} // namespace quellora::bench
