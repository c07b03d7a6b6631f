/*
 * Reads and writes the learner register for DatabaseManager. The readers share one SELECT list and
 * one row reader, which takes columns by position and adds the fee lock worked out from the
 * balance. fetchActiveStudentsForClass narrows the result of fetchStudents in memory, while
 * saveStudent inserts or updates depending on the record's id. Saving and deleting write their
 * audit entry only after the statement has succeeded. A failed read comes back as an empty list, a
 * default record or zero, so a caller cannot tell it from missing data.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/Clock.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"

#include <QSqlQuery>
#include <QVariant>

namespace quellora {

namespace {

// The balance is summed in the statement itself, one correlated sub-select per learner,
// served by the (student_id, tx_type) index, so a list never costs a query per learner.
const QLatin1String kStudentColumns(
    "SELECT s.id, s.admission_no, s.full_name, s.gender, s.dob, s.nemis_upi, s.grade_level, s.stream, "
    "s.pathway, s.boarding_status, s.guardian_name, s.guardian_phone, s.guardian_email, s.status, "
    "COALESCE((SELECT SUM(CASE WHEN f.tx_type = 'INVOICE' THEN f.amount ELSE -f.amount END) "
    "FROM fee_transactions f WHERE f.student_id = s.id), 0.0) AS balance, "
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

// The rule for locking a learner by balance. A threshold of zero or less turns that rule off even
// when enabled is true.
struct FeePolicy {
    bool enabled = true;
    double threshold = 5000.0;
};

// Reads the rows of a learner query into records, the fee lock decided once per row by the
// same rule for every reader.
class StudentRowReader {
public:
    // The policy is copied once, so every row of one list is judged by the same threshold even if
    // the setting changes while the list is read.
    explicit StudentRowReader(const FeePolicy &policy) : m_policy(policy) {}

    StudentRecord read(const QSqlQuery &q) {
        StudentRecord r;
        // These numbers are positions in kStudentColumns, from 0 for s.id to 28 for
        // knec_assessment_no. A column put in the middle of that list shifts all the later ones
        // without any error, so a new one belongs at the end, with its own line here.
        r.id = q.value(0).toInt();
        r.admission_no = columnText(q, 1);
        r.full_name = columnText(q, 2);
        r.gender = columnText(q, 3);
        r.dob = columnText(q, 4);
        r.nemis_upi = columnText(q, 5);
        r.grade_level = columnText(q, 6);
        r.stream = columnText(q, 7);
        r.pathway = columnText(q, 8);
        r.boarding_status = columnText(q, 9);
        r.guardian_name = columnText(q, 10);
        r.guardian_phone = columnText(q, 11);
        r.guardian_email = columnText(q, 12);
        r.status = columnText(q, 13);
        // Invoices add to the balance and every other transaction type takes away from it, so a
        // positive figure is money owed: invoices of 12,000 and payments of 7,500 give 4,500. A
        // learner with no transactions has 0.
        r.balance = q.value(14).toDouble();
        r.enrollment_type = columnText(q, 15);
        r.previous_school = columnText(q, 16);
        r.transfer_letter_no = columnText(q, 17);
        r.curriculum = columnText(q, 18);
        r.medical_conditions = columnText(q, 19);
        r.emergency_phone = columnText(q, 20);
        const bool storedLock = q.value(21).toInt() == 1;
        // The grade is part of the lookup, so r.grade_level must already have been read.
        r.curriculum_id = m_curricula.normalized(q.value(22).toString(), r.grade_level);
        r.transfer_notes = columnText(q, 23);
        r.blood_group = columnText(q, 24);
        r.allergies_notes = columnText(q, 25);
        r.admission_date = columnText(q, 26);
        r.birth_cert_no = columnText(q, 27);
        r.knec_assessment_no = columnText(q, 28);
        // Either cause is enough. With the policy enabled at 5,000, a balance of exactly 5,000
        // locks and 4,999 does not, while a stored lock holds even at a zero balance.
        r.fee_locked =
            storedLock || (m_policy.enabled && m_policy.threshold > 0.0 && r.balance >= m_policy.threshold);
        return r;
    }

private:
    FeePolicy m_policy;
    CurriculumIdMemo m_curricula;
};

FeePolicy currentFeePolicy(const DatabaseManager &dbm) {
    return {dbm.feeLockEnabled(), dbm.feeLockThreshold()};
}

} // namespace

// Builds one statement from whichever filters are set. The same conditions decide later which
// values are bound, so each placeholder in the text gets its value and none is bound that the text
// lacks. A statement that fails to prepare or run gives an empty list.
QList<StudentRecord> DatabaseManager::fetchStudents(const QString &search, const QString &grade,
                                                    const QString &status) const {
    QList<StudentRecord> students;
    StudentRowReader reader(currentFeePolicy(*this));

    // The condition that is always true lets each filter below be added with AND, whether or not
    // another came before it.
    QString sql = kStudentColumns + QLatin1String(" WHERE 1=1");
    const QString needle = search.trimmed();
    if (!needle.isEmpty())
        sql += QLatin1String(" AND (s.full_name LIKE :search OR s.admission_no LIKE :search OR s.nemis_upi "
                             "LIKE :search OR s.stream LIKE :search OR s.guardian_phone LIKE :search)");
    const bool byGrade = gradeFilterSet(grade);
    if (byGrade) sql += QLatin1String(" AND s.grade_level = :grade");
    // Both an empty status and the words "All Statuses" mean no filter; any other text must equal
    // the stored status.
    const bool byStatus = !status.isEmpty() && status != QLatin1String("All Statuses");
    if (byStatus) sql += QLatin1String(" AND s.status = :status");
    sql += QLatin1String(" ORDER BY s.admission_no ASC");

    QSqlQuery query(database());
    // The rows are walked once from first to last, so Qt need not keep those already passed.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) return students;
    // The outer percent signs are the LIKE wildcards and %1 takes the needle, so "ann" is bound as
    // "%ann%" and matches anywhere in a field. One binding serves all five uses of :search.
    if (!needle.isEmpty()) query.bindValue(QStringLiteral(":search"), QStringLiteral("%%1%").arg(needle));
    if (byGrade) query.bindValue(QStringLiteral(":grade"), grade);
    if (byStatus) query.bindValue(QStringLiteral(":status"), status);
    if (!query.exec()) return students;
    while (query.next())
        students.append(reader.read(query));
    return students;
}

// An id below 1 is answered without a query. An id with no row and a failed query both give the
// same default record. The fee lock comes from the same reader as in the lists, so a learner shows
// the same lock in both places.
StudentRecord DatabaseManager::fetchStudentById(int id) const {
    if (id < 1) return {};
    StudentRowReader reader(currentFeePolicy(*this));
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(kStudentColumns + QLatin1String(" WHERE s.id = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next()) return {};
    return reader.read(query);
}

// The query filters by grade and status, and the stream is compared here without regard to case,
// so "east" also finds "East". Removing rows in place keeps the admission number order from
// fetchStudents.
QList<StudentRecord> DatabaseManager::fetchActiveStudentsForClass(const QString &grade,
                                                                  const QString &stream) const {
    QList<StudentRecord> students = fetchStudents(QString(), grade, QStringLiteral("Active"));
    if (!streamFilterSet(stream)) return students;
    students.removeIf(
        [&stream](const StudentRecord &s) { return s.stream.compare(stream, Qt::CaseInsensitive) != 0; });
    return students;
}

// Adds a learner when the id is zero or negative and otherwise updates the row with that id. The
// record is const, so a new learner's id is not written back to it. Only a blank name is refused
// here, before anything reaches the database; error may be null.
bool DatabaseManager::saveStudent(const StudentRecord &record, QString *error) {
    if (record.full_name.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Student name is required.");
        return false;
    }

    CurriculumRegistry *registry = CurriculumRegistry::instance();
    // The id wins over the name when both are filled in; the name is used only when the id is
    // blank. Either is then normalized together with the grade to give the id that is stored.
    const QString curriculumText =
        record.curriculum_id.trimmed().isEmpty() ? record.curriculum : record.curriculum_id;
    const QString curriculumId = registry->normalizeCurriculumId(curriculumText, record.grade_level);
    // A name given in the record is stored as it stands, apart from outer blanks; only a blank one
    // is filled from the registry entry for the normalized id.
    const QString curriculumName = record.curriculum.trimmed().isEmpty()
                                       ? registry->findCurriculum(curriculumId).name
                                       : record.curriculum.trimmed();

    const bool isNew = record.id <= 0;
    QSqlQuery query(database());
    if (isNew) {
        query.prepare(QStringLiteral(
            "INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
            "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, status, created_at, "
            "enrollment_type, previous_school, transfer_letter_no, transfer_notes, curriculum, "
            "curriculum_id, medical_conditions, blood_group, allergies_notes, admission_date, "
            "emergency_phone, birth_cert_no, knec_assessment_no, fee_locked) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    } else {
        // The stored lock is kept on update: records read from the register carry the lock
        // computed from the balance, and writing that back would keep a learner locked after
        // the balance is cleared.
        query.prepare(QStringLiteral(
            "UPDATE students SET admission_no = ?, full_name = ?, gender = ?, dob = ?, nemis_upi = ?, "
            "grade_level = ?, stream = ?, pathway = ?, boarding_status = ?, guardian_name = ?, "
            "guardian_phone = ?, guardian_email = ?, status = ?, enrollment_type = ?, previous_school = ?, "
            "transfer_letter_no = ?, transfer_notes = ?, curriculum = ?, curriculum_id = ?, "
            "medical_conditions = ?, blood_group = ?, allergies_notes = ?, admission_date = ?, "
            "emergency_phone = ?, birth_cert_no = ?, knec_assessment_no = ? WHERE id = ?"));
    }

    const QString status = record.status.trimmed();
    const QString enrollment = record.enrollment_type.trimmed();
    const QString admissionDate = record.admission_date.trimmed();
    // Values are bound by position, so this order must follow the column lists of both statements.
    // The insert takes 28 values and the update 27; they differ only in created_at and in the last
    // value. A column added to one statement alone would shift the values after it.
    query.addBindValue(trimmedOrEmpty(record.admission_no));
    query.addBindValue(trimmedOrEmpty(record.full_name));
    query.addBindValue(textOrEmpty(record.gender));
    query.addBindValue(textOrEmpty(record.dob));
    query.addBindValue(trimmedOrEmpty(record.nemis_upi));
    query.addBindValue(textOrEmpty(record.grade_level));
    query.addBindValue(trimmedOrEmpty(record.stream));
    query.addBindValue(textOrEmpty(record.pathway));
    query.addBindValue(textOrEmpty(record.boarding_status));
    query.addBindValue(trimmedOrEmpty(record.guardian_name));
    query.addBindValue(trimmedOrEmpty(record.guardian_phone));
    query.addBindValue(trimmedOrEmpty(record.guardian_email));
    query.addBindValue(status.isEmpty() ? QStringLiteral("Active") : status);
    // created_at belongs to the insert alone, so an update leaves the time of enrolment as it was.
    if (isNew) query.addBindValue(Clock::currentDateTime().toString(Qt::ISODate));
    query.addBindValue(enrollment.isEmpty() ? QStringLiteral("NEW_ADMISSION") : enrollment);
    query.addBindValue(trimmedOrEmpty(record.previous_school));
    query.addBindValue(trimmedOrEmpty(record.transfer_letter_no));
    query.addBindValue(trimmedOrEmpty(record.transfer_notes));
    query.addBindValue(textOrEmpty(curriculumName));
    query.addBindValue(curriculumId);
    query.addBindValue(trimmedOrEmpty(record.medical_conditions));
    query.addBindValue(trimmedOrEmpty(record.blood_group));
    query.addBindValue(trimmedOrEmpty(record.allergies_notes));
    // A blank admission date becomes today's date on an update as well as on an insert, so a
    // caller that wants to keep the stored date must pass it in.
    query.addBindValue(admissionDate.isEmpty() ? Clock::currentDate().toString(Qt::ISODate) : admissionDate);
    query.addBindValue(trimmedOrEmpty(record.emergency_phone));
    query.addBindValue(trimmedOrEmpty(record.birth_cert_no));
    query.addBindValue(trimmedOrEmpty(record.knec_assessment_no));
    // The last placeholder is fee_locked in the insert and the id of the WHERE clause in the
    // update.
    if (isNew)
        query.addBindValue(record.fee_locked ? 1 : 0);
    else
        query.addBindValue(record.id);

    if (!runStatement(query, error)) return false;
    // The five texts are put in by a single arg call, so a percent sign with a digit inside a name
    // is not taken for another placeholder.
    logAudit(
        isNew ? QStringLiteral("STUDENT_ENROLL") : QStringLiteral("STUDENT_UPDATE"),
        QStringLiteral("%1 (%2 - %3 - %4 [%5])")
            .arg(record.full_name, record.admission_no, record.grade_level, record.stream, curriculumId));
    return true;
}

// The audit entry holds only the id, as the learner's name is not read before the row is deleted.
bool DatabaseManager::deleteStudent(int id, QString *error) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM students WHERE id = ?"));
    query.addBindValue(id);
    if (!runStatement(query, error)) return false;
    logAudit(QStringLiteral("STUDENT_DELETE"), QStringLiteral("Deleted student ID %1").arg(id));
    return true;
}

// Counts the exact word that saveStudent stores for a blank status and that
// fetchActiveStudentsForClass filters by, so the three must change together. A failed query counts
// as 0.
int DatabaseManager::countActiveStudents() const {
    QSqlQuery query(database());
    if (query.exec(QStringLiteral("SELECT COUNT(*) FROM students WHERE status = 'Active'")) && query.next())
        return query.value(0).toInt();
    return 0;
}

} // namespace quellora
