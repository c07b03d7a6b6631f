#pragma once

// The official certificate of leaving or transfer of one learner, on one A4 portrait page whose
// blocks never move with the length of the data.

#include "core/learners/LearnerRecords.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// "QUELLORA|LEAVING_CERT|<admission no>|<NEMIS UPI>|MOE_VERIFIED".
QString leavingCertificatePayload(const StudentRecord &learner);
// "SERIAL NO: MOE-LC-<academic year>-<admission no without hyphens>", the year from the
// "academic_year" setting, else the current year.
QString leavingCertificateSerial(const StudentRecord &learner);

// An empty date of leaving prints today; empty conduct and remarks print the standard wording.
void paintLeavingCertificate(QPainter *painter, const QRectF &target, const StudentRecord &learner,
                             const QString &dateOfLeaving, const QString &conduct, const QString &remarks);

bool writeLeavingCertificatePdf(const StudentRecord &learner, const QString &dateOfLeaving,
                                const QString &conduct, const QString &remarks, const QString &path,
                                QString *error = nullptr);

} // namespace quellora
