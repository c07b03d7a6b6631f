#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/academics/ExamAnalysisResult.h"
#include "core/learners/LearnerRecords.h"

#include <QHash>
#include <QList>
#include <QString>

namespace quellora {

// The marks a cohort analysis works on, already read: added up per learner and subject in the
// order the marks list gives them (admission number, then subject), with each subject's scores
// counted and the learner records they are looked up in. `cohortCurriculum` grades the cohort
// as a whole.
struct CohortMarks {
    MarkGroups grouped;
    QString cohortCurriculum;
};

// The figures, rankings and watchlist of the marks, on top of the labels already in `labels`
// (cohort, term, year and target mean). Reads nothing from the database.
ExamAnalysisResult analyzeCohortMarks(ExamAnalysisResult labels, const CohortMarks &marks);

} // namespace quellora
