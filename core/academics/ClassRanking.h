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

// A mark's sitting within its learner's term and year, as every mark keeps it (sitting_key):
// its subject and exam type compared as names are (nameFold: after NFKC, case, runs of blanks
// of any kind and invisible format characters aside). Of several marks of one sitting (an
// earlier version filed a sheet twice) only the newest counts anywhere a mark is counted; the
// writers settle which it is (superseded = 0) as they write, so a reader takes
// `superseded = 0` alone.
QString storedSittingKey(const QString &subject, const QString &examType);
// What tells one sitting of a learner's from another: the learner, term, year and stored key.
QString markSittingKey(int studentId, const QString &term, const QString &year, const QString &subject,
                       const QString &examType);

// The code of a score's band under a curriculum's scale.
using GradeCode = std::function<QString(const QString &curriculumId, double score)>;

// A mark as a broadsheet, its print, its file and a result slip show it: a whole percentage,
// halves away from zero.
double shownMark(double score);

// The one rule by which a broadsheet and a report card count a term's marks, for marks of one
// term and year oldest first: a learner's subject (as spelled) shows one figure, the latest of its
// marks that are the newest of their sitting (of the exam type chosen, when one other than empty,
// "All Exams" or "All Assessment Types" is). Answers the positions of the marks shown, in order;
// only learners counted (when given) take part, and assessedSubjects (when given) gains the
// subjects of the counted learners' newest marks of their sittings as first met, whatever the
// exam type. A mark no cell shows (an earlier exam type of the subject) counts nowhere.
QList<qsizetype> shownMarkPositions(const QList<TermMark> &marks, const QString &examType,
                                    const std::function<bool(int)> &counted, QStringList *assessedSubjects);
// The marks a report card prints and adds up: the rule above over every exam type, each learner's
// term and year apart, in the order given.
QList<AssessmentRecord> marksShownBySubject(const QList<AssessmentRecord> &marks);

// A row's position as the broadsheet, its print and its file show it: "-" for a learner who is
// not ranked (position 0, no marks).
QString positionText(int position);

// Fills a broadsheet whose curriculum_id and exam_type are set from its learners, in
// admission-number order, and the term's marks, oldest first. Reads nothing:
// - a cell shows the mark shownMarkPositions chooses as shownMark shows it, and a row adds
//   up exactly its cells: the total is their sum, the mean that over their number and the
//   points those of the marks they show; the subject means are of the cells of their column. A mark no cell shows (an earlier exam type of the subject)
//   counts nowhere;
// - an exam type (other than empty, "All Exams" or "All Assessment Types") narrows the
//   cells but not the columns, which show every subject assessed in the term;
// - the columns are the curriculum's subjects that were assessed (all of them when none
//   was), then the other assessed subjects as first met; marks of learners outside the
//   class count nowhere;
// - learners with marks are ranked by mean, highest first, and equal means keep
//   admission-number order, so the broadsheet, the result slips and the return agree; a
//   learner without marks follows them unranked (position 0), with a mean of 0 and the
//   grade "---";
// - each learner is graded under their own curriculum, the subjects and the class under
//   the broadsheet's, and the class mean is that of the learners with marks.
void rankClassResults(ClassResults &results, const QList<StudentRecord> &learners,
                      const QStringList &curriculumSubjects, const QList<TermMark> &marks,
                      const GradeCode &gradeCode);

} // namespace quellora
