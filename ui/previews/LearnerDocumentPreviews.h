#pragma once

// The print previews of the learner documents: a learner's report card and the identity-card
// sheets. The callers decide who may see a report card; these only show what they are given.

#include "core/academics/AcademicRecords.h"
#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QString>

class QWidget;

namespace quellora {

void previewReportCard(QWidget *parent, const StudentRecord &learner,
                       const QList<AssessmentRecord> &assessments, const QString &term,
                       const QString &academicYear, const QString &classTeacherRemarks = QString(),
                       const QString &principalEndorsement = QString(),
                       const QString &nextTermOpening = QString());

// proof: the one-learner proof of the first learner; otherwise the batch sheet.
void previewIdCards(QWidget *parent, const QList<StudentRecord> &learners, bool proof);

} // namespace quellora
