#pragma once

#include "core/learners/ClassCells.h"
#include "core/learners/LearnerFileLayout.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/LearnerRows.h"
#include "core/util/Csv.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace quellora {

// The learners already on the register, and those the import stores as it goes, as a row is
// matched to them: by admission number in any case, and for a row without one by name, class
// and date of birth.
class HeldLearners {
public:
    // Reads the register; false, with why, when it could not be read whole.
    bool read(const QSqlDatabase &db, QString *why);
    void add(const StudentRecord &learner, bool onRegister);
    // Marks a number as given without a learner (another desk took it meanwhile).
    void taken(const QString &admission);
    qsizetype count() const { return m_byNumber.size(); }
    bool holdsNumber(const QString &admission) const;
    // Whether the number is held by a learner of the register before this import with the
    // same name: the row is that learner.
    bool sameLearnerHeld(const QString &admission, const QString &name) const;
    // The learner held under the same name, class and date of birth as a row without a number.
    std::optional<StudentRecord> sameLearner(const QString &name, const StudentRecord &row) const;

private:
    struct Held {
        StudentRecord learner;
        bool onRegister = false;
    };
    QHash<QString, Held> m_byNumber;
    QHash<QString, QList<StudentRecord>> m_byName;
};

// Stores one new learner: true when stored; error, fault (the database itself failed) and taken
// (another learner holds the number) say why not.
using LearnerWriter =
    std::function<bool(const StudentRecord &learner, QString *error, bool *fault, bool *taken)>;

// An import as it runs: what it matches rows to, the numbers it gives, what every learner it
// admits is given, and what it has done.
struct LearnerImportRun {
    // The desk's connection, asked after a refused row whether the desk was signed out.
    QSqlDatabase db;
    HeldLearners held;
    QList<LearnerClass> classes;
    int nextNumber = 1;
    QString curriculumId;
    QString curriculumName;
    QString today;
    LearnerImportNotes notes;
    CsvImportResult result;

    // The next number no learner holds: a gap-free register of imported and typed numbers
    // does not turn every blank row into a duplicate.
    QString freeNumber();

    // Reads a learner's row and stores the learner, or counts and names the row; false when the
    // database stopped the import.
    bool importRow(const LearnerFileLayout &layout, const CsvRecord &record, const LearnerWriter &write);
};

} // namespace quellora
