#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/database/DataStore.h"
#include "core/learners/LearnerRecords.h"

namespace quellora {

// A class's ranked results for one term and year (the broadsheet, the result slips) and the
// school-based assessment return built from them. Reads only.
class ClassResultsBuilder : public DataStore {
public:
    ClassResultsBuilder(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // The active learners of a grade ("All Grades": of the school), narrowed to a stream and
    // a curriculum when those are set, ranked as rankClassResults ranks them. A restricted
    // scope keeps only the learners it reaches before anything is ranked, so a teacher's
    // means, positions and best subject are those of the teacher's own learners.
    Fetched<ClassResults> buildClassResults(const QString &grade, const QString &stream, const QString &term,
                                   const QString &academicYear, const QString &examType,
                                   const QString &curriculum, const TeacherScope &scope = {}) const;
    // The return as CSV text; an empty year stands for the "academic_year" setting, and a
    // subject, when given, is the base of each learner's values.
    Fetched<QString> exportSbaCsv(const QString &grade, const QString &term, const QString &academicYear,
                         const QString &subject) const;
};

} // namespace quellora
