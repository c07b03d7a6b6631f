// The page the document benches' anchors write: a bare QPdfWriter page with nothing of the
// program's own.
#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QString>

namespace quellora::bench {

// A4 at the documents' 1200 dpi, with no margins, under the title given.
inline void setBareA4Page(QPdfWriter &writer, const QString &title) {
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(1200);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setTitle(title);
}

} // namespace quellora::bench
