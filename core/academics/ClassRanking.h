#pragma once

#include "core/academics/AcademicRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quellora {

// One mark of a class's term, as the broadsheet uses it.
struct TermMark {
    int student_id = 0;
    QString subject;
    QString exam_type;
    double score = 0.0;
    QString rubric_level;
    double points = 0.0;
};

// What tells one sitting of a learner's from another: the learner, term, year, subject and exam
// type, texts compared without regard to case. Of several marks of one sitting (an earlier
// version filed a sheet twice) only the newest counts anywhere a mark is counted.
QString markSittingKey(int studentId, const QString &term, const QString &year, const QString &subject,
                       const QString &examType);

// The same rule in a statement that adds marks up: `columns` (of the marks, `a`, and of whatever
// else `source` joins) read once for each sitting, from its newest mark, the one of the highest
// id. `source` is the statement's FROM and WHERE; what it reads is grouped by sitting, so an
// outer statement adds the sittings up.
// OneOfSource: `source` keeps the marks of one academic year, so its sittings are told apart
// without the year, and an index holding the year without regard to case hands them over in order.
enum class SittingYears { Several, OneOfSource };
QString newestMarkOfEachSitting(const QString &columns, const QString &source,
                                SittingYears years = SittingYears::Several);

// The code of a score's band under a curriculum's scale.
using GradeCode = std::function<QString(const QString &curriculumId, double score)>;

// A mark as a broadsheet, its print, its file and a result slip show it: a whole percentage,
// halves away from zero.
double shownMark(double score);

// Fills a broadsheet whose curriculum_id and exam_type are set from its learners, in
// admission-number order, and the term's marks, oldest first. Reads nothing:
// - a cell shows the latest mark of its subject (of marks of one sitting, the latest) as
//   shownMark shows it, and a row adds up exactly its cells: the total is their sum, the mean
//   that over their number and the points those of the marks they show; the subject means are
//   of the cells of their column. A mark no cell shows (an earlier exam type of the subject)
//   counts nowhere;
// - an exam type (other than empty, "All Exams" or "All Assessment Types") narrows the
//   cells but not the columns, which show every subject assessed in the term;
// - the columns are the curriculum's subjects that were assessed (all of them when none
//   was), then the other assessed subjects as first met; marks of learners outside the
//   class count nowhere;
// - learners are ranked by mean, highest first, and equal means keep admission-number
//   order, so the broadsheet, the result slips and the return agree; a learner without
//   marks has a mean of 0 and the grade "---";
// - each learner is graded under their own curriculum, the subjects and the class under
//   the broadsheet's, and the class mean is that of the learners with marks.
void rankClassResults(ClassResults &results, const QList<StudentRecord> &learners,
                      const QStringList &curriculumSubjects, const QList<TermMark> &marks,
                      const GradeCode &gradeCode);

} // namespace quellora
