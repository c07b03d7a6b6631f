#pragma once

#include "core/database/DataStore.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/ImportProgress.h"

#include <QList>

#include <functional>
#include <optional>

namespace quellora {

class AuditedChangeRunner;

// The money kept against one learner: the schema deletes a learner's fee ledger rows and
// pocket-money entries with the learner, so a learner holding any is marked as left instead.
struct LearnerMoneyRecords {
    QString full_name;
    QString admission_no;
    int feeTransactions = 0;
    int pocketMoneyEntries = 0;

    bool any() const { return feeTransactions > 0 || pocketMoneyEntries > 0; }
    // "Amani Wanjiku Njoroge (ADM-2026-001) has 3 fee transactions on record ...": why the
    // learner is kept, in words for the desk.
    QString keptText() const;
};

// What the desk is told when the learner an action names is no longer on the register.
inline QString learnerGoneText() {
    return QStringLiteral("The learner is no longer on the register.");
}

// The status a learner who has left the school is given in place of a deletion.
inline constexpr char kLearnerLeftStatus[] = "Transferred";

// The learner register: learners with their balance and fee lock computed on reading, the
// teacher's narrowed lists, enrolment changes (each with its audit entry in the same
// transaction), the candidate registration file and the learner import.
class StudentStore : public DataStore {
public:
    StudentStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Each read answers the register or why it could not be read, so no caller takes a register
    // it could not read for one that holds nobody.
    Fetched<QList<StudentRecord>> fetchStudents(const QString &search, const QString &grade,
                                                const QString &status) const;
    // A learner who is not on the register reads as a record with id 0.
    Fetched<StudentRecord> fetchStudentById(int id) const;
    // The learner holding the admission number, in any case, found by the register's index: its
    // id, admission number, name and guardian's name and phone; none when no learner holds it.
    Fetched<std::optional<StudentRecord>> fetchGuardianContact(const QString &admissionNo) const;
    Fetched<QList<StudentRecord>> fetchActiveStudentsForClass(const QString &grade,
                                                              const QString &stream) const;
    // The learners a closing filed in the grade ("All Grades": in any) during the academic year,
    // whatever their status and grade now, in admission-number order.
    Fetched<QList<StudentRecord>> fetchStudentsFiledIn(const QString &grade,
                                                       const QString &academicYear) const;
    Fetched<QList<StudentRecord>> fetchStudentsForUser(const UserRecord &user, const QString &search,
                                                       const QString &grade, const QString &stream,
                                                       const QString &status) const;
    // The learners the user reaches in a term and year, every status, by admission number: for a
    // teacher those whose class then (as the closing that ended the period filed it; for a period
    // no closing has filed, their class now) is one the teacher teaches now, so last year's cards
    // of the class can be made; everybody for the other roles.
    Fetched<QList<StudentRecord>> fetchStudentsForUserDuring(const UserRecord &user, const QString &term,
                                                             const QString &academicYear) const;
    // Every learner the user reaches in some period: a teacher's learners now and those a closing
    // filed in a class the teacher teaches now; everybody for the other roles.
    Fetched<QList<StudentRecord>> fetchStudentsForUserInAnyPeriod(const UserRecord &user) const;
    // The learners fetchStudentsForUser lists with no filter, in the same order, carrying only
    // what a chooser shows and the scope needs (id, admission number, name, grade, stream,
    // status) and the curriculum a mark is graded under, as the register reads it: a chooser of
    // the whole register, or a marks sheet, has no use for balances.
    Fetched<QList<StudentRecord>> fetchLearnerChoicesForUser(const UserRecord &user) const;
    // The same for the whole register, every status, whoever asks.
    Fetched<QList<StudentRecord>> fetchLearnerChoices() const;
    // A count that could not be read is a failure, never a school of no learners.
    Fetched<int> countActiveStudents() const;

    Fetched<bool> isStudentFeeLocked(int id) const;
    // How often the learner's guardian phone has been changed, by any writer: a parent's portal
    // session made before a change stays ended when the phone is set back. None when the
    // learner is not there.
    Fetched<std::optional<qint64>> guardianPhoneChanges(int id) const;
    // An empty role stands for the acting user's role.
    Fetched<bool> canReleaseReportCard(int id, const QString &role) const;

    // Enrolling, editing and deleting need one of the enrolment roles; the program itself
    // (nobody signed in: seeds, start-up) may too.
    bool saveStudent(const StudentRecord &record, QString *error = nullptr);
    // A learner with fee transactions or pocket-money entries is refused (keptText), whoever
    // asks: the receipts would go with the learner.
    bool deleteStudent(int id, QString *error = nullptr);
    // The learner's money records with the name and number; nothing when there is no such
    // learner (learnerGoneText says so).
    Fetched<std::optional<LearnerMoneyRecords>> fetchLearnerMoneyRecords(int id) const;
    // Gives the learner the leaver's status, with its audit entry: every record stays.
    bool markStudentLeft(int id, QString *error = nullptr);

    // Only the acting teacher's learners when the actor is a scoped teacher: the file holds
    // birth certificates, dates of birth and guardian phones.
    bool exportKnecCandidatesCsv(const QString &series, const QString &grade, const QString &path,
                                 int *count = nullptr, QString *error = nullptr) const;
    // Row by row, each learner with its own audit entry. Stops at the first failure of the
    // database itself (locked, full, read-only), and when progress answers false, keeping
    // the rows before it and saying how far it got.
    CsvImportResult importStudentsCsv(const QString &csvText, const ImportProgress &progress = {});

private:
    using RegisterRead = std::function<Fetched<QList<StudentRecord>>()>;
    using ScopeNarrowing = std::function<Fetched<QList<StudentRecord>>(const TeacherScope &scope,
                                                                       QList<StudentRecord> learners)>;
    // The learners read, kept to what the user's scope reaches: every one for an unrestricted
    // user; nobody, unread, for a teacher bound to no staff row; otherwise those narrow keeps
    // (which may read more, and fail), by default those learnerInScope reaches.
    Fetched<QList<StudentRecord>> readForUser(const UserRecord &user, const RegisterRead &read,
                                              const ScopeNarrowing &narrow = {}) const;
    bool mayChangeLearners(QString *error) const;
    // databaseFault tells a failure of the database itself from a refusal of this record. A new
    // learner goes in through enrolments when given (an import's statements prepared once).
    // Another learner holding the admission number in any case refuses the record, looked up
    // under the write's own lock; numberTaken, when given, tells that refusal from others.
    bool writeStudent(const StudentRecord &record, QString *error, bool *databaseFault,
                      AuditedChangeRunner *enrolments = nullptr, bool *numberTaken = nullptr);
};

} // namespace quellora
