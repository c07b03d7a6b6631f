#pragma once

#include "core/database/DataStore.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/ImportProgress.h"

#include <QList>

namespace quellora {

class AuditedChangeRunner;

// The learner register: learners with their balance and fee lock computed on reading, the
// teacher's narrowed lists, enrolment changes (each with its audit entry in the same
// transaction), the candidate registration file and the learner import.
class StudentStore : public DataStore {
public:
    StudentStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // A read that fails gives an empty list or record with the driver's text in error, so a
    // caller can tell a register it could not read from one that holds nobody.
    QList<StudentRecord> fetchStudents(const QString &search, const QString &grade, const QString &status,
                                       QString *error = nullptr) const;
    StudentRecord fetchStudentById(int id, QString *error = nullptr) const;
    QList<StudentRecord> fetchActiveStudentsForClass(const QString &grade, const QString &stream) const;
    QList<StudentRecord> fetchStudentsForUser(const UserRecord &user, const QString &search,
                                              const QString &grade, const QString &stream,
                                              const QString &status, QString *error = nullptr) const;
    // The learners fetchStudentsForUser lists with no filter, in the same order, carrying only
    // what a chooser shows and the scope needs (id, admission number, name, grade, stream,
    // status): a chooser of the whole register has no use for balances.
    QList<StudentRecord> fetchLearnerChoicesForUser(const UserRecord &user) const;
    // The same for the whole register, every status, whoever asks.
    QList<StudentRecord> fetchLearnerChoices(QString *error = nullptr) const;
    int countActiveStudents() const;

    bool isStudentFeeLocked(int id) const;
    // An empty role stands for the acting user's role.
    bool canReleaseReportCard(int id, const QString &role) const;

    // Enrolling, editing and deleting need one of the enrolment roles; the program itself
    // (nobody signed in: seeds, start-up) may too.
    bool saveStudent(const StudentRecord &record, QString *error = nullptr);
    bool deleteStudent(int id, QString *error = nullptr);

    // Only the acting teacher's learners when the actor is a scoped teacher: the file holds
    // birth certificates, dates of birth and guardian phones.
    bool exportKnecCandidatesCsv(const QString &series, const QString &grade, const QString &path,
                                 int *count = nullptr, QString *error = nullptr) const;
    // Row by row, each learner with its own audit entry. Stops at the first failure of the
    // database itself (locked, full, read-only), and when progress answers false, keeping
    // the rows before it and saying how far it got.
    CsvImportResult importStudentsCsv(const QString &csvText, const ImportProgress &progress = {});

private:
    bool mayChangeLearners(QString *error) const;
    // databaseFault tells a failure of the database itself from a refusal of this record. A new
    // learner goes in through enrolments when given (an import's statements prepared once).
    bool writeStudent(const StudentRecord &record, QString *error, bool *databaseFault,
                      AuditedChangeRunner *enrolments = nullptr);
};

} // namespace quellora
