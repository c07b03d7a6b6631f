#include "core/learners/StudentStore.h"

#include "core/academics/ClassHistory.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/Schema.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/FeeLock.h"
#include "core/learners/LearnerFileLayout.h"
#include "core/learners/LearnerImportRun.h"
#include "core/learners/LearnerRows.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "core/util/Csv.h"
#include "core/util/Dates.h"
#include "core/util/Files.h"
#include "core/util/Phones.h"

#include <functional>
#include <optional>

namespace quellora {

namespace {

// A learner's balance as the file settles it when the ledger is written (learner_balances), one
// look-up per learner, so a register never walks years of ledger. Should another program have
// taken a balance trigger away since the file was opened, the settled balances no longer follow
// the ledger, and each learner's own rows are summed instead, in the statement itself (one
// correlated sub-select per learner, served by the balance index): invoices less credit notes
// and payments, as the settled balance counts them. Each amount is taken to whole cents before it
// is added, so the sum is exact however many small payments it holds, and no stored figure can make
// it fail for the whole register. Holding every amount within bounds costs such a walk a fifth of
// its read and changes nothing unless some row lies beyond them: whether one does is asked once for
// the whole statement, through the index of such rows, and only then is each amount held.
const QString &studentColumns() {
    static const QString columns = []() -> QString {
        const QString signedAmount =
            QStringLiteral("CASE WHEN f.tx_type = 'INVOICE' THEN f.amount ELSE -f.amount END");
        const QString learnerLedger = QStringLiteral(
            " FROM fee_transactions f WHERE f.student_id = s.id AND f.tx_type IN ('INVOICE', 'CREDIT_NOTE', "
            "'PAYMENT'))");
        return QLatin1String("SELECT s.id, s.admission_no, s.full_name, s.gender, s.dob, s.nemis_upi, "
                             "s.grade_level, s.stream, s.pathway, s.boarding_status, s.guardian_name, "
                             "s.guardian_phone, s.guardian_email, s.status, CASE WHEN ") +
               balancesSettledCondition() +
               QLatin1String(
                   " THEN COALESCE((SELECT b.balance_cents FROM learner_balances b WHERE b.student_id = "
                   "s.id), 0) WHEN (SELECT EXISTS (SELECT 1 FROM fee_transactions WHERE ") +
               beyondCentsBoundSql(QStringLiteral("amount")) + QLatin1String(")) THEN (SELECT ") +
               centsTotalSql(signedAmount) + learnerLedger + QLatin1String(" ELSE (SELECT ") +
               unboundCentsTotalSql(signedAmount) + learnerLedger +
               QLatin1String(" END AS balance_cents, "
                             "COALESCE(s.enrollment_type, 'NEW_ADMISSION') AS enrollment_type, "
                             "COALESCE(s.previous_school, '') AS previous_school, "
                             "COALESCE(s.transfer_letter_no, '') AS transfer_letter_no, "
                             "COALESCE(s.curriculum, 'Kenyan CBC (2-6-3-3-3)') AS curriculum, "
                             "COALESCE(s.medical_conditions, '') AS medical_conditions, "
                             "COALESCE(s.emergency_phone, '') AS emergency_phone, "
                             "COALESCE(s.fee_locked, 0) AS fee_locked, "
                             "COALESCE(NULLIF(s.curriculum_id, ''), 'kenyan_cbc') AS curriculum_id, "
                             "COALESCE(s.transfer_notes, '') AS transfer_notes, "
                             "COALESCE(s.blood_group, '') AS blood_group, "
                             "COALESCE(s.allergies_notes, '') AS allergies_notes, "
                             "COALESCE(s.admission_date, '') AS admission_date, "
                             "COALESCE(s.birth_cert_no, '') AS birth_cert_no, "
                             "COALESCE(s.knec_assessment_no, '') AS knec_assessment_no "
                             "FROM students s");
    }();
    return columns;
}

// Reads the rows of a learner query into records, the fee lock decided once per row by the
// same rule for every reader.
class StudentRowReader {
public:
    explicit StudentRowReader(const FeeLockPolicy &policy) : m_policy(policy) {}

    StudentRecord read(const SqlQuery &q) {
        StudentRecord r;
        r.id = q.integer("id");
        r.admission_no = q.text("admission_no");
        r.full_name = q.text("full_name");
        r.gender = q.text("gender");
        r.dob = q.text("dob");
        r.nemis_upi = q.text("nemis_upi");
        r.grade_level = q.text("grade_level");
        r.stream = q.text("stream");
        r.pathway = q.text("pathway");
        r.boarding_status = q.text("boarding_status");
        r.guardian_name = q.text("guardian_name");
        r.guardian_phone = q.text("guardian_phone");
        r.guardian_email = q.text("guardian_email");
        r.status = q.text("status");
        r.balance = q.centsTotal("balance_cents");
        r.enrollment_type = q.text("enrollment_type");
        r.previous_school = q.text("previous_school");
        r.transfer_letter_no = q.text("transfer_letter_no");
        r.curriculum = q.text("curriculum");
        r.medical_conditions = q.text("medical_conditions");
        r.emergency_phone = q.text("emergency_phone");
        r.curriculum_id = m_curricula.normalized(q.text("curriculum_id"), r.grade_level);
        r.transfer_notes = q.text("transfer_notes");
        r.blood_group = q.text("blood_group");
        r.allergies_notes = q.text("allergies_notes");
        r.admission_date = q.text("admission_date");
        r.birth_cert_no = q.text("birth_cert_no");
        r.knec_assessment_no = q.text("knec_assessment_no");
        r.fee_locked = feeLockApplies(m_policy, q.integer("fee_locked") == 1, r.balance);
        return r;
    }

private:
    FeeLockPolicy m_policy;
    CurriculumIdMemo m_curricula;
};

const QLatin1String kInsertStudent(
    "INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, pathway, "
    "boarding_status, guardian_name, guardian_phone, guardian_email, status, created_at, enrollment_type, "
    "previous_school, transfer_letter_no, transfer_notes, curriculum, curriculum_id, medical_conditions, "
    "blood_group, allergies_notes, admission_date, emergency_phone, birth_cert_no, knec_assessment_no, "
    "fee_locked) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?)");

} // namespace

bool StudentStore::mayChangeLearners(QString *error) const {
    if (m_actor.id <= 0 || AccessPolicy::canEnrol(m_actor.role)) return true;
    return refuse(error, AccessPolicy::enrolmentRefusal(m_actor.role));
}

Fetched<QList<StudentRecord>> StudentStore::fetchStudents(const QString &search, const QString &grade,
                                                          const QString &status) const {
    using Read = Fetched<QList<StudentRecord>>;
    QList<StudentRecord> students;
    // Each learner's lock is worked out from the school's policy: read under a default the
    // school never set, a learner it locks would be given a report card.
    const Fetched<FeeLockPolicy> policy = fetchFeeLockPolicy(settings());
    if (!policy.ok()) return failedAs<QList<StudentRecord>>(policy);
    StudentRowReader reader(policy.value());

    QString sql = studentColumns() + QLatin1String(" WHERE 1=1");
    const QString needle = search.trimmed();
    if (!needle.isEmpty())
        sql += QLatin1String(" AND (s.full_name LIKE :search OR s.admission_no LIKE :search OR s.nemis_upi "
                             "LIKE :search OR s.stream LIKE :search OR s.guardian_phone LIKE :search)");
    const bool byGrade = gradeFilterSet(grade);
    if (byGrade) sql += QLatin1String(" AND s.grade_level = :grade");
    const bool byStatus = !status.isEmpty() && status != QLatin1String("All Statuses");
    if (byStatus) sql += QLatin1String(" AND s.status = :status");
    sql += QLatin1String(" ORDER BY s.admission_no ASC");

    SqlQuery query(m_db, sql);
    if (!needle.isEmpty()) query.bind(QStringLiteral(":search"), QStringLiteral("%%1%").arg(needle));
    if (byGrade) query.bind(QStringLiteral(":grade"), grade);
    if (byStatus) query.bind(QStringLiteral(":status"), status);
    if (!query.exec()) return Read::failed(query.failure());
    // Room for the whole register at once: grown record by record, a list of thousands of
    // learners would be copied a dozen times over as it fills. A count that failed only costs
    // that room; the read itself says whether the register was read.
    if (const Fetched<int> held = countTableRows(m_db, QStringLiteral("students")); held.ok())
        students.reserve(held.value());
    while (query.next())
        students.append(reader.read(query));
    if (query.failed()) return Read::failed(query.failure());
    if (students.size() < students.capacity() / 2) students.squeeze();
    return Read::rows(std::move(students));
}

Fetched<QList<StudentRecord>> StudentStore::fetchStudentsFiledIn(const QString &grade,
                                                                 const QString &academicYear) const {
    using Read = Fetched<QList<StudentRecord>>;
    const Fetched<FeeLockPolicy> policy = fetchFeeLockPolicy(settings());
    if (!policy.ok()) return failedAs<QList<StudentRecord>>(policy);
    StudentRowReader reader(policy.value());
    const bool byGrade = gradeFilterSet(grade);
    SqlQuery query(m_db,
                   studentColumns() +
                       QStringLiteral(" WHERE s.id IN (SELECT h.student_id FROM learner_class_history h "
                                      "WHERE h.academic_year = :year%1) ORDER BY s.admission_no ASC")
                           .arg(byGrade ? QStringLiteral(" AND h.grade_level = :grade") : QString()));
    query.bind(QStringLiteral(":year"), academicYear.trimmed());
    if (byGrade) query.bind(QStringLiteral(":grade"), grade);
    if (!query.exec()) return Read::failed(query.failure());
    QList<StudentRecord> students;
    while (query.next())
        students.append(reader.read(query));
    if (query.failed()) return Read::failed(query.failure());
    return Read::rows(std::move(students));
}

Fetched<StudentRecord> StudentStore::fetchStudentById(int id) const {
    if (id < 1) return Fetched<StudentRecord>::rows({});
    const Fetched<FeeLockPolicy> policy = fetchFeeLockPolicy(settings());
    if (!policy.ok()) return failedAs<StudentRecord>(policy);
    StudentRowReader reader(policy.value());
    SqlQuery query(m_db, studentColumns() + QLatin1String(" WHERE s.id = ?"));
    query.add(id);
    Fetched<std::optional<StudentRecord>> learner =
        fetchOneRow(query, [&reader](const SqlQuery &q) { return reader.read(q); });
    if (!learner.ok()) return failedAs<StudentRecord>(learner);
    return Fetched<StudentRecord>::rows(std::move(learner).value().value_or(StudentRecord()));
}

Fetched<std::optional<StudentRecord>> StudentStore::fetchGuardianContact(const QString &admissionNo) const {
    SqlQuery query(m_db, QStringLiteral("SELECT id, admission_no, full_name, guardian_name, guardian_phone "
                                        "FROM students WHERE admission_no = ? COLLATE NOCASE"));
    query.add(admissionNo.trimmed());
    return fetchOneRow(query, [](const SqlQuery &q) {
        StudentRecord learner;
        learner.id = q.integer("id");
        learner.admission_no = q.text("admission_no");
        learner.full_name = q.text("full_name");
        learner.guardian_name = q.text("guardian_name");
        learner.guardian_phone = q.text("guardian_phone");
        return learner;
    });
}

Fetched<QList<StudentRecord>> StudentStore::fetchActiveStudentsForClass(const QString &grade,
                                                                        const QString &stream) const {
    Fetched<QList<StudentRecord>> read = fetchStudents(QString(), grade, QStringLiteral("Active"));
    if (!read.ok() || !streamFilterSet(stream)) return read;
    QList<StudentRecord> students = std::move(read).value();
    students.removeIf(
        [&stream](const StudentRecord &s) { return s.stream.compare(stream, Qt::CaseInsensitive) != 0; });
    return Fetched<QList<StudentRecord>>::rows(std::move(students));
}

Fetched<QList<StudentRecord>> StudentStore::readForUser(const UserRecord &user, const RegisterRead &read,
                                                        const ScopeNarrowing &narrow) const {
    using Read = Fetched<QList<StudentRecord>>;
    const Fetched<TeacherScope> scopeRead = TeacherScopeResolver(m_db).resolve(user);
    if (!scopeRead.ok()) return failedAs<QList<StudentRecord>>(scopeRead);
    const TeacherScope &scope = scopeRead.value();
    // A teacher bound to no staff row sees nobody; the register need not be read at all.
    if (scope.restricted && scope.staff_id <= 0) return Read::rows({});
    Read learners = read();
    if (!learners.ok() || !scope.restricted) return learners;
    if (!narrow) {
        QList<StudentRecord> kept = std::move(learners).value();
        kept.removeIf([&scope](const StudentRecord &s) { return !learnerInScope(s, scope); });
        return Read::rows(std::move(kept));
    }
    return narrow(scope, std::move(learners).value());
}

Fetched<QList<StudentRecord>> StudentStore::fetchStudentsForUser(const UserRecord &user,
                                                                 const QString &search, const QString &grade,
                                                                 const QString &stream,
                                                                 const QString &status) const {
    return readForUser(user, [&]() -> Fetched<QList<StudentRecord>> {
        Fetched<QList<StudentRecord>> read = fetchStudents(search, grade, status);
        if (!read.ok() || !streamFilterSet(stream)) return read;
        QList<StudentRecord> students = std::move(read).value();
        students.removeIf(
            [&](const StudentRecord &s) { return s.stream.compare(stream, Qt::CaseInsensitive) != 0; });
        return Fetched<QList<StudentRecord>>::rows(std::move(students));
    });
}

Fetched<QList<StudentRecord>> StudentStore::fetchStudentsForUserDuring(const UserRecord &user,
                                                                       const QString &term,
                                                                       const QString &academicYear) const {
    const auto wholeRegister = [this] { return fetchStudents(QString(), QString(), QString()); };
    return readForUser(
        user, wholeRegister,
        [&](const TeacherScope &scope, QList<StudentRecord> students) -> Fetched<QList<StudentRecord>> {
            const Fetched<QHash<int, PeriodClass>> held =
                ClassHistory(m_db, m_actor).classesDuring(students, term, academicYear);
            if (!held.ok()) return failedAs<QList<StudentRecord>>(held);
            students.removeIf([&](const StudentRecord &s) {
                return !learnerInScopeDuring(s, held.value().value(s.id), scope);
            });
            return Fetched<QList<StudentRecord>>::rows(std::move(students));
        });
}

Fetched<QList<StudentRecord>> StudentStore::fetchStudentsForUserInAnyPeriod(const UserRecord &user) const {
    const auto wholeRegister = [this] { return fetchStudents(QString(), QString(), QString()); };
    return readForUser(
        user, wholeRegister,
        [&](const TeacherScope &scope, QList<StudentRecord> students) -> Fetched<QList<StudentRecord>> {
            // Every class a closing filed for a learner is the learner's class during
            // the periods up to that closing: one in the teacher's classes reaches them
            // in those periods.
            QSet<int> filedInScope;
            SqlQuery filed(m_db, QStringLiteral("SELECT DISTINCT student_id, grade_level, "
                                                "stream FROM learner_class_history"));
            StudentRecord then;
            const Fetched<qsizetype> walked = forEachRow(filed, [&](const SqlQuery &row) {
                then.grade_level = row.text("grade_level");
                then.stream = row.text("stream");
                if (learnerInScope(then, scope)) filedInScope.insert(row.integer("student_id"));
            });
            if (!walked.ok()) return failedAs<QList<StudentRecord>>(walked);
            students.removeIf([&](const StudentRecord &s) {
                return !filedInScope.contains(s.id) && !learnerInScope(s, scope);
            });
            return Fetched<QList<StudentRecord>>::rows(std::move(students));
        });
}

Fetched<QList<StudentRecord>> StudentStore::fetchLearnerChoicesForUser(const UserRecord &user) const {
    return readForUser(user, [this] { return fetchLearnerChoices(); });
}

Fetched<QList<StudentRecord>> StudentStore::fetchLearnerChoices() const {
    SqlQuery query(m_db, QStringLiteral("SELECT id, admission_no, full_name, grade_level, stream, status, "
                                        "COALESCE(NULLIF(curriculum_id, ''), 'kenyan_cbc') AS curriculum_id "
                                        "FROM students ORDER BY admission_no ASC"));
    const auto read = [](const SqlQuery &q) {
        StudentRecord r;
        r.id = q.integer("id");
        r.admission_no = q.text("admission_no");
        r.full_name = q.text("full_name");
        r.grade_level = q.text("grade_level");
        r.stream = q.text("stream");
        r.status = q.text("status");
        r.curriculum_id = q.text("curriculum_id");
        return r;
    };
    return fetchRows(query, read);
}

Fetched<int> StudentStore::countActiveStudents() const {
    SqlQuery query(m_db, QStringLiteral("SELECT COUNT(*) AS learners FROM students WHERE status = 'Active'"));
    const Fetched<QList<int>> counted =
        fetchRows(query, [](const SqlQuery &row) { return row.integer("learners"); });
    if (!counted.ok()) return failedAs<int>(counted);
    return Fetched<int>::rows(counted.value().value(0));
}

Fetched<bool> StudentStore::isStudentFeeLocked(int id) const {
    // The one-row read applies the same stored-flag and balance rule as the register.
    const Fetched<StudentRecord> learner = fetchStudentById(id);
    if (!learner.ok()) return failedAs<bool>(learner);
    return Fetched<bool>::rows(learner.value().id >= 1 && learner.value().fee_locked);
}

Fetched<bool> StudentStore::canReleaseReportCard(int id, const QString &role) const {
    const QString effectiveRole = role.isEmpty() ? m_actor.role : role;
    if (AccessPolicy::isPrincipalOrAdmin(effectiveRole)) return Fetched<bool>::rows(true);
    // A balance that could not be read releases no card.
    const Fetched<bool> locked = isStudentFeeLocked(id);
    if (!locked.ok()) return locked;
    return Fetched<bool>::rows(AccessPolicy::canReleaseReportCard(effectiveRole, locked.value()));
}

bool StudentStore::saveStudent(const StudentRecord &record, QString *error) {
    if (!mayChangeLearners(error)) return false;
    bool fault = false;
    return writeStudent(record, error, &fault);
}

namespace {

// The learner other than id who holds the admission number in any case, read inside the
// writer's transaction: checked before it, another desk could admit the number in between.
ChangeCheck admissionNumberFree(const QSqlDatabase &db, const QString &admission, int id, bool *taken) {
    return [db, admission, id, taken](QString *error, bool *databaseFault) {
        const auto refused = [error](const QString &why) {
            if (error) *error = why;
            return false;
        };
        *taken = false;
        if (admission.isEmpty()) return true;
        // Numbers in ASCII, as nearly every school's are, go through the number's index; SQLite
        // folds only ASCII, so any other is compared as QString folds it.
        bool ascii = true;
        for (const QChar c : admission)
            ascii = ascii && c.unicode() < 0x80;
        SqlQuery holder(db, ascii
                                ? QStringLiteral("SELECT admission_no, full_name FROM students WHERE "
                                                 "admission_no = ? COLLATE NOCASE AND id <> ? LIMIT 1")
                                : QStringLiteral("SELECT admission_no, full_name FROM students WHERE "
                                                 "quellora_fold(admission_no) = quellora_fold(?) AND id <> ? "
                                                 "LIMIT 1"));
        holder.add(admission);
        holder.add(id);
        QString why;
        if (!holder.exec(&why)) {
            *databaseFault = holder.databaseFault();
            return refused(why);
        }
        if (!holder.next()) {
            if (!holder.failed()) return true;
            *databaseFault = holder.databaseFault();
            return refused(holder.errorText());
        }
        *taken = true;
        return refused(QStringLiteral("Admission No %1 is already held by %2 (%3); each learner needs a "
                                      "number of their own.")
                           .arg(admission, holder.text("full_name"), holder.text("admission_no")));
    };
}

} // namespace

bool StudentStore::writeStudent(const StudentRecord &record, QString *error, bool *databaseFault,
                                AuditedChangeRunner *enrolments, bool *numberTaken) {
    *databaseFault = false;
    bool taken = false;
    if (!numberTaken) numberTaken = &taken;
    *numberTaken = false;
    if (record.full_name.trimmed().isEmpty())
        return refuse(error, QStringLiteral("Student name is required."));
    // One stored form whichever road a learner comes by (the form, the import), so a phone
    // compares and reaches a gateway as itself and a date reads one way on every desk.
    QString guardianPhone;
    QString emergencyPhone;
    QString dob;
    if (!learnerPhonesToStore(record.guardian_phone, record.emergency_phone, &guardianPhone, &emergencyPhone,
                              error) ||
        !dateOfBirthToStore(QStringLiteral("Date of Birth"), record.dob, &dob, error))
        return false;

    CurriculumRegistry *registry = CurriculumRegistry::instance();
    const QString curriculumText =
        record.curriculum_id.trimmed().isEmpty() ? record.curriculum : record.curriculum_id;
    const QString curriculumId = registry->normalizeCurriculumId(curriculumText, record.grade_level);
    const QString curriculumName = record.curriculum.trimmed().isEmpty()
                                       ? registry->findCurriculum(curriculumId).name
                                       : record.curriculum.trimmed();

    const bool isNew = record.id <= 0;
    // The stored lock is kept on update: records read from the register carry the lock computed
    // from the balance, and writing that back would keep a learner locked after the balance is
    // cleared.
    const QString statement =
        isNew
            ? QString(kInsertStudent)
            : QStringLiteral(
                  "UPDATE students SET admission_no = ?, full_name = ?, gender = ?, dob = ?, nemis_upi = ?, "
                  "grade_level = ?, stream = ?, pathway = ?, boarding_status = ?, guardian_name = ?, "
                  "guardian_phone = ?, guardian_email = ?, status = ?, enrollment_type = ?, "
                  "previous_school = ?, transfer_letter_no = ?, transfer_notes = ?, curriculum = ?, "
                  "curriculum_id = ?, medical_conditions = ?, blood_group = ?, allergies_notes = ?, "
                  "admission_date = ?, emergency_phone = ?, birth_cert_no = ?, knec_assessment_no = ? "
                  "WHERE id = ?");

    const QString status = record.status.trimmed();
    const QString enrollment = record.enrollment_type.trimmed();
    const QString admissionDate = record.admission_date.trimmed();
    // Invisible characters pasted along with a number would make a second learner of it.
    const QString admission = withoutFormatCharacters(record.admission_no).trimmed();
    QVariantList values = {admission,
                           trimmedOrEmpty(record.full_name),
                           textOrEmpty(record.gender),
                           textOrEmpty(dob),
                           trimmedOrEmpty(record.nemis_upi),
                           textOrEmpty(record.grade_level),
                           trimmedOrEmpty(record.stream),
                           textOrEmpty(record.pathway),
                           textOrEmpty(record.boarding_status),
                           trimmedOrEmpty(record.guardian_name),
                           textOrEmpty(guardianPhone),
                           trimmedOrEmpty(record.guardian_email),
                           status.isEmpty() ? QStringLiteral("Active") : status};
    if (isNew) values << isoTimestampText(Clock::currentDateTime());
    values << (enrollment.isEmpty() ? QStringLiteral("NEW_ADMISSION") : enrollment)
           << trimmedOrEmpty(record.previous_school) << trimmedOrEmpty(record.transfer_letter_no)
           << trimmedOrEmpty(record.transfer_notes) << textOrEmpty(curriculumName) << curriculumId
           << trimmedOrEmpty(record.medical_conditions) << trimmedOrEmpty(record.blood_group)
           << trimmedOrEmpty(record.allergies_notes)
           // A new learner is admitted today unless told otherwise; a saved one keeps what it held,
           // so a profile saved untouched never dates an earlier admission to today.
           << (!admissionDate.isEmpty() ? admissionDate
               : isNew                  ? Clock::currentDate().toString(Qt::ISODate)
                                        : QStringLiteral(""))
           << textOrEmpty(emergencyPhone) << trimmedOrEmpty(record.birth_cert_no)
           << trimmedOrEmpty(record.knec_assessment_no);
    values << (isNew ? QVariant(record.fee_locked ? 1 : 0) : QVariant(record.id));
    const QString action = isNew ? QStringLiteral("STUDENT_ENROLL") : QStringLiteral("STUDENT_UPDATE");
    const QString details =
        QStringLiteral("%1 (%2 - %3 - %4 [%5])")
            .arg(record.full_name, record.admission_no, record.grade_level, record.stream, curriculumId);
    const ChangeCheck numberFree = admissionNumberFree(m_db, admission, isNew ? 0 : record.id, numberTaken);
    if (isNew && enrolments)
        return enrolments->run(values, action, details, error, databaseFault, numberFree);
    return runAuditedChange(m_db, audit(), statement, values, action, details, error, databaseFault, nullptr,
                            numberFree);
}

namespace {

QString counted(int count, const char *one, const char *many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

QString LearnerMoneyRecords::keptText() const {
    QStringList held;
    if (feeTransactions > 0) held << counted(feeTransactions, "fee transaction", "fee transactions");
    if (pocketMoneyEntries > 0)
        held << counted(pocketMoneyEntries, "pocket-money entry", "pocket-money entries");
    return QStringLiteral("%1 (%2) has %3 on record. Deleting the learner would delete those records "
                          "too, so the learner cannot be deleted.")
        .arg(full_name, admission_no, held.join(QLatin1String(" and ")));
}

Fetched<std::optional<LearnerMoneyRecords>> StudentStore::fetchLearnerMoneyRecords(int id) const {
    SqlQuery query(m_db,
                   QStringLiteral("SELECT s.full_name, s.admission_no, "
                                  "(SELECT COUNT(*) FROM fee_transactions f WHERE f.student_id = s.id) "
                                  "AS fee_rows, (SELECT COUNT(*) FROM pocket_money_ledger p WHERE "
                                  "p.student_id = s.id) AS pocket_rows FROM students s WHERE s.id = ?"));
    query.add(id);
    return fetchOneRow(query, [](const SqlQuery &q) {
        LearnerMoneyRecords r;
        r.full_name = q.text("full_name");
        r.admission_no = q.text("admission_no");
        r.feeTransactions = q.integer("fee_rows");
        r.pocketMoneyEntries = q.integer("pocket_rows");
        return r;
    });
}

Fetched<std::optional<qint64>> StudentStore::guardianPhoneChanges(int id) const {
    SqlQuery query(m_db, QStringLiteral("SELECT guardian_phone_changes FROM students WHERE id = ?"));
    query.add(id);
    return fetchOneRow(query, [](const SqlQuery &q) { return q.int64("guardian_phone_changes"); });
}

bool StudentStore::deleteStudent(int id, QString *error) {
    if (!mayChangeLearners(error)) return false;
    // The count and the deletion under one write lock: a receipt posted in between would
    // otherwise go with the learner.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    const Fetched<std::optional<LearnerMoneyRecords>> money = fetchLearnerMoneyRecords(id);
    if (!money.ok()) return refuse(error, money.why());
    if (money.value() && money.value()->any()) return refuse(error, money.value()->keptText());
    if (!runAuditedChange(m_db, audit(), QStringLiteral("DELETE FROM students WHERE id = ?"), {id},
                          QStringLiteral("STUDENT_DELETE"), QStringLiteral("Deleted student ID %1").arg(id),
                          error))
        return false;
    return transaction.commit(error);
}

bool StudentStore::markStudentLeft(int id, QString *error) {
    if (!mayChangeLearners(error)) return false;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    const Fetched<std::optional<LearnerMoneyRecords>> read = fetchLearnerMoneyRecords(id);
    if (!read.ok()) return refuse(error, read.why());
    const std::optional<LearnerMoneyRecords> &learner = read.value();
    if (!learner) return refuse(error, learnerGoneText());
    const QString status = QLatin1String(kLearnerLeftStatus);
    if (!runAuditedChange(m_db, audit(), QStringLiteral("UPDATE students SET status = ? WHERE id = ?"),
                          {status, id}, QStringLiteral("STUDENT_LEFT"),
                          QStringLiteral("Marked %1 (%2) as %3; every record kept")
                              .arg(learner->full_name, learner->admission_no, status),
                          error))
        return false;
    return transaction.commit(error);
}

bool StudentStore::exportKnecCandidatesCsv(const QString &series, const QString &grade, const QString &path,
                                           int *count, QString *error) const {
    // A register or centre code that could not be read writes no file of nobody, nor one under
    // the sample centre.
    const Fetched<QList<StudentRecord>> read =
        fetchStudentsForUser(m_actor, QString(), grade, QString(), QStringLiteral("Active"));
    if (!read.ok()) return refuse(error, read.why());
    const QList<StudentRecord> &learners = read.value();
    const Fetched<QString> centreRead =
        settings().read(QStringLiteral("knec_centre_code"), QStringLiteral("KE-CENTRE-001"));
    if (!centreRead.ok()) return refuse(error, unreadSettingText(QStringLiteral("centre code")));
    const QString centre = centreRead.value();
    const QString examSeries = series.trimmed().isEmpty() ? QStringLiteral("KJSEA") : series.trimmed();

    QString text = QStringLiteral("CentreCode,ExamSeries,AdmissionNo,NEMIS_UPI,KNEC_AssessmentNo,BirthCertNo,"
                                  "CandidateName,Gender,DOB,GradeLevel,Stream,Pathway,GuardianPhone\n");
    for (const StudentRecord &s : learners) {
        const QString assessmentNo = s.knec_assessment_no.isEmpty() ? s.nemis_upi : s.knec_assessment_no;
        const QStringList fields = {centre,          examSeries,  s.admission_no,  s.nemis_upi, assessmentNo,
                                    s.birth_cert_no, s.full_name, s.gender,        s.dob,       s.grade_level,
                                    s.stream,        s.pathway,   s.guardian_phone};
        QStringList quoted;
        quoted.reserve(fields.size());
        for (const QString &field : fields)
            quoted << csvQuote(field);
        text += quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
    }

    // Written beside the target and renamed over it only when complete, so a full disk or
    // a failed write never leaves a half list where the previous file was.
    if (!writeFileAtomically(path, text.toUtf8()))
        return refuse(error, QStringLiteral("Cannot open %1 for writing.").arg(path));
    if (count) *count = int(learners.size());
    return true;
}

namespace {

// The school's classes, each grade and stream once.
Fetched<QList<LearnerClass>> fetchSchoolClasses(const QSqlDatabase &db) {
    SqlQuery streams(db, QStringLiteral("SELECT DISTINCT grade_level, stream_name FROM classes_and_streams"));
    return fetchRows(streams, [](const SqlQuery &row) {
        return LearnerClass{row.text("grade_level"), row.text("stream_name")};
    });
}

CsvImportResult refusedWhole(const QStringList &messages) {
    CsvImportResult result;
    result.messages = messages;
    result.refused = true;
    return result;
}

} // namespace

CsvImportResult StudentStore::importStudentsCsv(const QString &csvText, const ImportProgress &progress) {
    if (const QString why = deskSignedOut(m_db); !why.isEmpty())
        return refusedWhole({signedOutBeforeImport(why)});
    if (QString refusal; !mayChangeLearners(&refusal)) return refusedWhole({refusal});
    CsvText csv;
    // What the reader noted (cells cut, characters removed) follows the refused rows.
    QStringList readerNotes;
    if (!readCsvForImport(csvText, &csv, &readerNotes)) {
        CsvImportResult nothing;
        nothing.messages = readerNotes;
        nothing.refused = !readerNotes.isEmpty();
        return nothing;
    }
    const int total = int(csv.records.size());
    const LearnerFilePlan plan = planLearnerFile(csv);
    // Refused whole, the file's rows were never read as learners: none is counted as skipped.
    if (!plan.refusal.isEmpty()) {
        audit().append(QStringLiteral("STUDENTS_CSV_IMPORT"),
                       QStringLiteral("Imported 0 learner(s), skipped 0"));
        return refusedWhole(QStringList{plan.refusal} + readerNotes);
    }

    LearnerImportRun run;
    run.db = m_db;
    // Every number already given, or no import: a number missed here would admit a second learner
    // under it, told apart from the first by its case alone.
    if (QString why; !run.held.read(m_db, &why))
        return refusedWhole({QStringLiteral("The admission numbers already on the register could not be read "
                                            "(%1), so nothing was imported.")
                                 .arg(why)});
    // A class cell is matched to the school's classes; read as none, every learner would be
    // refused or named as outside them.
    Fetched<QList<LearnerClass>> classes = fetchSchoolClasses(m_db);
    if (!classes.ok())
        return refusedWhole(
            {QStringLiteral("The school's classes could not be read (%1), so nothing was imported.")
                 .arg(classes.why())});
    run.classes = std::move(classes).value();
    run.nextNumber = int(run.held.count()) + 1;
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    run.curriculumId = registry->selectedCurriculumIds().value(0, registry->activeCurriculumId());
    run.curriculumName = registry->findCurriculum(run.curriculumId).name;
    run.today = Clock::currentDate().toString(Qt::ISODate);

    // Each learner is still its own transaction with its own audit entry; only the statements
    // are prepared once for the whole file.
    AuditedChangeRunner enrolments(m_db, audit(), kInsertStudent);
    std::optional<SqliteBulkCommits> bulk(std::in_place, m_db);
    const LearnerWriter write = [this, &enrolments](const StudentRecord &learner, QString *error, bool *fault,
                                                    bool *taken) {
        return writeStudent(learner, error, fault, &enrolments, taken);
    };
    CsvImportResult &result = run.result;
    LearnerFileWalk walk(csv, plan);
    for (int i = 0; i < total; ++i) {
        if (progress && i % kImportProgressEvery == 0 && !progress(i, total)) {
            result.cancelled = true;
            run.notes.ended(
                QStringLiteral("Import cancelled at row %1 of %2; the %3 learner(s) imported before "
                               "it were kept.")
                    .arg(QString::number(csv.records.at(i).number), QString::number(total),
                         QString::number(result.imported)));
            break;
        }
        const LearnerFileStep step = walk.step(i);
        if (step.kind == LearnerFileStep::Kind::Refused) {
            result.skipped += step.rows;
            run.notes.refused(step.note);
        } else if (step.kind == LearnerFileStep::Kind::Title) {
            run.notes.passedOver(step.note);
        } else if (step.kind == LearnerFileStep::Kind::Learner &&
                   !run.importRow(walk.layout(), csv.records.at(i), write)) {
            break;
        }
    }
    if (progress && !result.cancelled && !result.stopped) progress(total, total);
    result.messages = run.notes.messages(plan.notes, readerNotes);

    // The closing entry's commit folds the log the import left.
    bulk.reset();
    audit().append(
        QStringLiteral("STUDENTS_CSV_IMPORT"),
        QStringLiteral("Imported %1 learner(s), skipped %2").arg(result.imported).arg(result.skipped));
    return result;
}

} // namespace quellora
