#pragma once

#include "core/academics/AcademicRecords.h"

#include <QString>

class QPagedPaintDevice;

namespace quellora {

// What the printed broadsheet names above its table.
struct BroadsheetHeading {
    QString school;
    QString grade;
    QString stream;
    QString term;
    QString year;
};

// Prints a class's results on the device's pages (a printer or a PDF writer): the school, the
// class line and the two figures, then the table of learners with the subject means under it and
// the signature block, each page numbered at its foot. The table is laid out to the width the
// device can print on: each column gets at least its longest word, so admission numbers, figures
// and words of names and subjects are never broken, and the rest is shared out; a class too wide
// for the page is set in a smaller type. The header row repeats on every page. Returns the number
// of pages printed, 0 when the device could not be painted on.
int paintBroadsheet(QPagedPaintDevice *device, const ClassResults &results, const BroadsheetHeading &heading);

// "64.5% (ME)", or "—" for a class with no marks in its period: a mean of nothing read is no
// figure.
QString classMeanText(const ClassResults &results);

} // namespace quellora
