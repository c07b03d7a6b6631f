#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/database/DataStore.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace quellora {

// The choosers put sentinels such as "All Curricula" or "All Departments" first; blank text
// or any text starting with "All" means no condition.
bool choiceFilterSet(const QString &filter);

// A staff row's homeroom and its class's class teacher are one fact, kept together inside the
// caller's transaction: the class whose code ("<grade> (<stream>)") is homeroom names the member
// as its class teacher and no other class does; the member's row names that class and no other row
// names it. An empty homeroom, or one no class answers to, leaves the member class teacher of none.
// classesChanged (when given) tells whether any class's class teacher changed, for the caller's
// audit entry.
bool settleClassTeacher(const QSqlDatabase &db, int staffId, const QString &staffName,
                        const QString &homeroom, QString *error, bool *classesChanged = nullptr);

// The school's class streams and its subject catalogue. Each change writes its audit entry in
// the same transaction. The choosers' lookups fall back on the selected curricula's lists
// while the school has none of its own, so a new school never meets an empty chooser.
class ClassStore : public DataStore {
public:
    ClassStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    Fetched<QList<ClassStreamRecord>> fetchClassStreams(const QString &search,
                                                        const QString &curriculum) const;
    // The register of the classes tab: the streams fetchClassStreams reads for the search, and the
    // grades fetchHeldGradeLevels reads, in one statement.
    Fetched<ClassRegister> fetchClassRegister(const QString &search) const;
    bool saveClassStream(const ClassStreamRecord &record, QString *error = nullptr);
    bool deleteClassStream(int id, QString *error = nullptr);
    // Adds the grade and stream pairs that do not exist yet, all of them or none.
    bool batchGenerateClassStreams(const QStringList &gradeLevels, const QStringList &streamNames,
                                   int capacity, QString *error = nullptr,
                                   const QString &curriculum = QString());

    Fetched<QList<SubjectRecord>> fetchSubjects(const QString &search, const QString &department,
                                                const QString &category, const QString &curriculum) const;
    // fetchSubjects read again into the list held, as the catalogue refreshes: a subject that
    // reads as one held keeps the record, texts and all. Whether the list changed; a failed read
    // empties the list.
    Fetched<bool> refreshSubjects(QList<SubjectRecord> *subjects, const QString &search,
                                  const QString &department, const QString &category,
                                  const QString &curriculum) const;
    bool saveSubject(const SubjectRecord &record, QString *error = nullptr);
    bool deleteSubject(int id, QString *error = nullptr);
    bool toggleSubjectCategory(int id, QString *error = nullptr);

    // A list that could not be read is a failure, never the curricula's fallback.
    Fetched<QStringList> fetchActiveSubjectNames(const QString &category) const;
    // The school's own spelling of the subject a mark or project is filed under: one of its
    // active subjects (the curricula's list while it has none) or a learning area of the
    // learner's curriculum, matched without regard to case or surrounding blanks. None when the
    // text names neither: a misspelt subject would file marks nobody finds on a report card.
    Fetched<std::optional<QString>> schoolSubjectNamed(const QString &typed,
                                                       const QString &curriculumId) const;
    // The same rule over active subject names already read, for a writer that files many marks.
    static std::optional<QString> subjectNamed(const QStringList &activeNames, const QString &typed,
                                               const QString &curriculumId);
    Fetched<QStringList> fetchSubjectDepartments() const;
    Fetched<QStringList> fetchStreamsForGrade(const QString &grade) const;
    Fetched<QStringList> fetchGradeLevels() const;
    // The grades the school holds: those of its classes and of its learners (whatever their
    // status), each once, in the order a person counts them ("Grade 4" before "Grade 10"). Never
    // the curricula's names: a school whose learners are in "Grade 9 (JSS)" is offered that, and
    // one with no classes and no learners nothing.
    Fetched<QStringList> fetchHeldGradeLevels() const;
};

} // namespace quellora
