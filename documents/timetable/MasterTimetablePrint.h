#pragma once

// The printable week of one class: the school's header, a band of the six periods and the two
// breaks, a row of lesson cards for each school day and the three signature fields, on one
// landscape page.

#include "core/database/Fetched.h"
#include "core/timetable/TimetableRecords.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace quellora {

struct MasterTimetableSheet {
    QString schoolName;
    QString campusName;
    QString term;
    QString academicYear;
    QString grade;
    // The school days, one row each, in order.
    QStringList days;
    // The six period labels, each a column; a lesson on another label is not printed.
    QStringList periods;
    QList<TimetableEntryRecord> lessons;
};

// The class's week as the settings and the timetable hold it now, with the defaults a school
// that never set them prints; a failure when the lessons could not be read.
Fetched<MasterTimetableSheet> masterTimetableSheet(const QString &grade);

// Paints the sheet over the target (page units, landscape, see PageSpace). Fonts are sized in
// points of the printed page, whatever the device's resolution.
void paintMasterTimetable(QPainter *painter, const QRectF &target, const MasterTimetableSheet &sheet);

} // namespace quellora
