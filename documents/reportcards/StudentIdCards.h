#pragma once

// CR-80 identity cards on an A4 sheet: each learner's front and back side by side with crop
// marks, as a one-learner proof with the card printer's specifications or as production sheets
// of up to four learners each.

#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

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
// The admission number a card's QR payload (idCardPayload) carries when scanned, in the case it
// was printed; empty for any other text.
QString idCardQrAdmissionNumber(const QString &scanned);
// How many learners of a list of count a sheet shows.
int idCardsOnSheet(int count, bool proof);
// How many sheets the list takes: the proof one, a batch as many as hold every learner (one,
// with the heading only, for none).
int idCardSheetCount(int count, bool proof);

// One sheet: the first learners of the list, as many as a sheet shows.
void paintStudentIdCards(QPainter *painter, const QRectF &target, const QList<StudentRecord> &learners,
                         bool proof);
// Every sheet of the list onto page (device pixels), calling newPage between sheets; stops when
// newPage answers false.
void paintStudentIdCardSheets(QPainter &painter, const QRectF &page, const QList<StudentRecord> &learners,
                              bool proof, const std::function<bool()> &newPage);

bool writeIdCardsPdf(const QList<StudentRecord> &learners, bool proof, const QString &path,
                     QString *error = nullptr);

} // namespace quellora
