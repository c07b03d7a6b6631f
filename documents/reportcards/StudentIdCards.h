#pragma once

// CR-80 identity cards on an A4 sheet: each learner's front and back side by side with crop
// marks, as a one-learner proof with the card printer's specifications or as a production
// sheet of up to four learners.

#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// At most two letters: the first of each word of the name, upper-cased.
QString idCardInitials(const QString &fullName);
// Whether the boarding status names a boarder (the green badge) rather than a day scholar.
bool idCardShowsBoarder(const QString &boardingStatus);
// "QUELLORA|ID|<admission no>|<NEMIS UPI>|<academic year>".
QString idCardPayload(const StudentRecord &learner, const QString &academicYear);
// "<admission no>-<NEMIS UPI>", carried by the Code 128 bars.
QString idCardBarcodeText(const StudentRecord &learner);
// How many learners of a list of count a sheet shows.
int idCardsOnSheet(int count, bool proof);

void paintStudentIdCards(QPainter *painter, const QRectF &target, const QList<StudentRecord> &learners,
                         bool proof);

bool writeIdCardsPdf(const QList<StudentRecord> &learners, bool proof, const QString &path,
                     QString *error = nullptr);

} // namespace quellora
