#pragma once

// The end-of-term letter to one learner's parent or guardian: closing and reopening, the fees,
// holiday guidance, the principal's sign-off, a seal and a QR code, on an A4 portrait page.

#include "core/learners/LearnerRecords.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// The year the circular is for: the one given, else the school's "academic_year" setting.
QString circularAcademicYear(const QString &academicYear);
// "REF: QLA/CIR/<year>/<TERM>", the term upper-cased with its blanks as "_".
QString circularReference(const QString &term, const QString &academicYear);
// "QUELLORA|CIRCULAR|<admission no>|<year>|<term as given>".
QString circularPayload(const StudentRecord &learner, const QString &term, const QString &academicYear);

// Empty dates, guidance and fees print the letter's standard wording.
void paintEndOfTermCircular(QPainter *painter, const QRectF &target, const StudentRecord &learner,
                            const QString &term, const QString &academicYear, const QString &closingDate,
                            const QString &reopeningDate, const QString &guidance,
                            const QString &nextTermFees);

bool writeCircularPdf(const StudentRecord &learner, const QString &term, const QString &academicYear,
                      const QString &closingDate, const QString &reopeningDate, const QString &guidance,
                      const QString &nextTermFees, const QString &path, QString *error = nullptr);

} // namespace quellora
