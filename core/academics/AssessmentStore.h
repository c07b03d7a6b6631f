#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/database/DataStore.h"
#include "core/util/ImportProgress.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace quellora {

class AuditedChangeRunner;

// One stretch of a marks list, as the assessments page asks for it: its choosers ("All Grades",
// "All Terms" and a student id of 0 narrow nothing), the search typed (plain text, matched
// without regard to case in the admission number, name, grade, subject and remarks), and the
// rows [offset, offset + limit) of the list in its order.
struct AssessmentListRequest {
    QString grade;
    QString term;
    int studentId = 0;
    QString search;
    int offset = 0;
    int limit = 100;
};

struct AssessmentListPage {
    // Every mark that passes the filters and the search, not only those of the stretch.
    int total = 0;
    QList<AssessmentRecord> marks;
};

// What filing a mark over its learner, subject, term, year and exam type did: it corrected the
// mark held of that key (updated) rather than adding one, and merged into it so many more marks of
// the key, left doubled by an earlier version.
struct MarkFiling {
    bool updated = false;
    int merged = 0;
};

// Where a school holds more than one mark of one sitting: the grade, term and year, how many
// learners and sittings there, and how many marks beyond one of each.
struct DoubledMarks {
    QString grade_level;
    QString term;
    QString academic_year;
    int learners = 0;
    int sittings = 0;
    int extra = 0;
};

// Of the marks of one learner, subject, term, year and exam type (compared without regard to
// case), only the newest counts: a card, a broadsheet or a mean never counts one sitting twice.
// Drops the others from marks, whose order is otherwise kept.
void keepNewestOfEachSitting(QList<AssessmentRecord> &marks);

// Assessment marks: each graded under its learner's curriculum when saved, listed with the
// learner's name and grade, narrowed to a teacher's scope, imported from CSV. Each change
// writes its audit entry in the same transaction.
class AssessmentStore : public DataStore {
public:
    AssessmentStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // The longest exam type a mark is saved under, on every road (a form, the portal, an import).
    static constexpr int kMaxExamTypeLength = 60;
    // Why a mark cannot be saved under the exam type, or empty when it can.
    static QString examTypeRefusal(const QString &examType);

    // Each writer of a mark (saving, filing, deleting, and the import row by row through its
    // register) asks the acting user's scope when it writes: a teacher writes only the marks of
    // the learners of their classes, whichever form or route opened the write.
    bool saveAssessment(const AssessmentRecord &record, QString *error = nullptr);
    // A new mark filed over its key, as an import files it: the learner's mark held of the same
    // subject, term, year and exam type takes the new figure (several held are merged into the
    // newest, the others deleted with an entry naming them), else the mark is added; all inside
    // the write's transaction. filing, when given, says which was done.
    bool fileMarkOverHeld(const AssessmentRecord &record, MarkFiling *filing, QString *error = nullptr);
    // "All Grades", "All Terms", a student id of 0 and an empty academic year narrow nothing.
    // A read that fails, at the start or part-way, is a failure, never a shorter list.
    Fetched<QList<AssessmentRecord>> fetchAssessments(const QString &grade, const QString &term,
                                                      int studentId,
                                                      const QString &academicYear = QString()) const;
    // A scoped teacher sees the marks of the homeroom grade and of the subjects they teach; a
    // scope that could not be read fails the read.
    Fetched<QList<AssessmentRecord>> fetchAssessmentsForUser(const UserRecord &user, const QString &grade,
                                                             const QString &term, int studentId,
                                                             const QString &academicYear = QString()) const;
    // The marks fetchAssessmentsForUser lists for a whole grade or school (no learner named),
    // added up as a cohort analysis reads them (MarkGroups), with their learners: the figures of
    // a whole school's year, not its hundreds of thousands of marks. A scoped teacher's marks are
    // kept, as well, to the learners of the teacher's classes.
    Fetched<MarkGroups> fetchMarkGroupsForAnalysis(const UserRecord &user, const QString &grade,
                                                   const QString &term, const QString &academicYear) const;
    // The same marks, in the same order, as fetchAssessmentsForUser and the search would leave,
    // with the filters, the scope, the search and the paging done by the database: a page of a
    // school's marks costs what the page shows, not what the school holds.
    Fetched<AssessmentListPage> fetchAssessmentPageForUser(const UserRecord &user,
                                                           const AssessmentListRequest &request) const;
    // The marks of these learners in one term of one academic year, by learner and then
    // subject: what a report card reports (of marks of one sitting, the newest). One read per few
    // hundred learners, however many.
    // Per learner, the sum and number of the marks fetchAssessments(grade, "", 0) reads, added
    // up in SQL: a list of learners needs no mark's texts.
    Fetched<QHash<int, MarkTotals>> fetchMarkTotals(const QString &grade) const;
    Fetched<QHash<int, QList<AssessmentRecord>>> fetchTermAssessments(const QList<int> &studentIds,
                                                                      const QString &term,
                                                                      const QString &academicYear) const;
    // The mean score of the class's active learners' marks; 0 when they have none.
    Fetched<double> classMeanScore(const QString &grade, const QString &stream, const QString &term) const;
    // The exam types the marks of one academic year hold, each once as stored, in text order:
    // what a filter by exam type can find.
    Fetched<QStringList> fetchExamTypes(const QString &academicYear) const;
    bool deleteAssessment(int id, QString *error = nullptr);

    // The places (grade, term, year) where a learner holds more than one mark of one sitting,
    // oldest year first: what an earlier version left doubled.
    Fetched<QList<DoubledMarks>> fetchDoubledMarks() const;
    // The other marks of the sitting of the mark id (its learner, subject, term, year and exam
    // type), oldest first.
    Fetched<QList<AssessmentRecord>> fetchOtherMarksOfSitting(int id) const;
    // Keeps the mark id as the one of its sitting: the others are deleted, each with its
    // "ASSESSMENT_DELETED" entry, in one transaction. A principal's or administrator's choice.
    // deleted, when given, says how many went.
    bool keepOnlyMarkOfSitting(int id, int *deleted, QString *error = nullptr);

    // Long ("admission, subject, score[, remark]") or wide (a subject per column) files, row by
    // row, each filed over its key as fileMarkOverHeld files it (the result counts the marks
    // updated and the doubles merged). A teacher's import reaches only the learners of the acting
    // teacher's scope. Stops at the first failure of the database itself, and when progress
    // answers false, keeping the marks before it and saying how far it got.
    CsvImportResult importAssessmentsCsv(const QString &csvText, const QString &term,
                                         const QString &academicYear, const QString &examType,
                                         const ImportProgress &progress = {});

    // Deletes one row of a learner-keyed table that has subject and score columns (a mark, a
    // project) and, when a row went, writes the audit entry "<label> #id deleted: Student #n
    // subject: score" in the same transaction. Any table name but one of the schema's own is
    // refused.
    bool deleteLearnerRowWithTrace(const QString &table, const QString &label, const QString &action, int id,
                                   QString *error);

private:
    // databaseFault tells a failure of the database itself from a refusal of this mark. A new
    // mark goes in through inserts when given (an import's statements prepared once); with
    // filing given too, it corrects the learner's mark held of the same subject, term, year and
    // exam type instead, when there is one (merging any more of that key into it), and filing
    // says what was done.
    bool writeAssessment(const AssessmentRecord &record, QString *error, bool *databaseFault,
                         AuditedChangeRunner *inserts = nullptr, MarkFiling *filing = nullptr);
    // Inside the caller's transaction: the marks of ids, doubles of the key of the mark kept,
    // deleted, and an entry naming them (with their scores) written. False on a failure of either.
    bool mergeDoubledMarks(const QList<std::pair<qint64, double>> &doubles, qint64 kept,
                           const QString &sitting, QString *error);
    // A learner's marks of one sitting (its stored key) in a term of a year, newest first: id,
    // score and exam type.
    Fetched<QList<AssessmentRecord>> marksOfSitting(int studentId, const QString &year, const QString &term,
                                                    const QString &key);
    // The statements a new mark goes in with and a held one is corrected by (its id bound last).
    static QString insertStatement();
    static QString correctHeldStatement();
    // The school's spelling of the subject a mark is filed under, or none when the text names
    // none of its subjects; a mark being edited keeps the subject it was stored under. The
    // school's subjects are read once for all the marks this store files.
    Fetched<std::optional<QString>> subjectOfMark(const AssessmentRecord &record,
                                                  const QString &curriculumId);
    std::optional<QStringList> m_activeSubjects;
    // fetchAssessments, every column of each mark read.
    Fetched<QList<AssessmentRecord>> readMarks(const QString &grade, const QString &term, int studentId,
                                               const QString &academicYear) const;
};

} // namespace quellora
