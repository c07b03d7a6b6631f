#pragma once

// Print previews of the documents a learner or a learner's parents receive: report card,
// identity-card sheets, certificates, permit, circular and fee notices. The callers decide who
// may see a report card; these only show what they are given.

#include "core/academics/AcademicRecords.h"
#include "core/academics/ReportCardStore.h"
#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QString>

class QWidget;

namespace quellora {

// Returns at once, with no dialog, when there are no learners.
void previewFeeNotices(QWidget *parent, const QList<StudentRecord> &learners, int noticesPerSheet,
                       const QString &termLabel, const QString &dueDate, const QString &paymentChannels,
                       const QString &remark);

void previewMeritCertificate(QWidget *parent, const StudentRecord &learner, const QString &title,
                             const QString &citation);
void previewLeavingCertificate(QWidget *parent, const StudentRecord &learner, const QString &dateOfLeaving,
                               const QString &conduct, const QString &remarks);

void previewExamPermit(QWidget *parent, const StudentRecord &learner, const QString &examinationTitle,
                       const QString &deskNumber);

void previewCircular(QWidget *parent, const StudentRecord &learner, const QString &term,
                     const QString &academicYear, const QString &closingDate, const QString &reopeningDate,
                     const QString &guidance, const QString &nextTermFees);

// A learner with no marks of the term and year is told so and shown no card.
void previewReportCard(QWidget *parent, const ReportCardData &card, const QString &term,
                       const QString &academicYear, const QString &classTeacherRemarks = QString(),
                       const QString &principalEndorsement = QString(),
                       const QString &nextTermOpening = QString());

// proof: the one-learner proof of the first learner; otherwise the batch sheet.
void previewIdCards(QWidget *parent, const QList<StudentRecord> &learners, bool proof);

} // namespace quellora
