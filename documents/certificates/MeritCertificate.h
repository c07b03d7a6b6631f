#pragma once

// A learner's certificate of merit on one A4 landscape page. The title and citation are the
// caller's; the certificate carries today's date, printed and in its QR payload alike.

#include "core/learners/LearnerRecords.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// "QUELLORA|CERT|<admission no>|<title as given>|<date of issue>".
QString meritCertificatePayload(const StudentRecord &learner, const QString &title, const QString &issuedOn);
// Today as the certificate prints it: "dd MMMM yyyy", English month names.
QString certificateIssueDate();

void paintMeritCertificate(QPainter *painter, const QRectF &target, const StudentRecord &learner,
                           const QString &title, const QString &citation);

bool writeCertificatePdf(const StudentRecord &learner, const QString &title, const QString &citation,
                         const QString &path, QString *error = nullptr);

} // namespace quellora
