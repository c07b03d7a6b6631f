/*
 * Saves, reads, averages and deletes learners' marks as methods of DatabaseManager. A save settles
 * the curriculum first, because the grade, points, default summary and default remarks all come
 * from it, then writes the row and an audit entry. The list reader joins marks in memory to a
 * separate read of learners, and the per-user reader narrows that list to what a teacher's scope
 * covers. The class mean runs its own statement but takes the same kind of grade and term filters,
 * where an unset filter adds no condition.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/Clock.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/LearnerRowDeletion.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace quellora {

namespace {

// Empty text and "All Terms" both mean no term condition. The filter is on the term's text alone,
// so "Term 1" matches that term in each academic year on record.
bool termFilterSet(const QString &term) {
    return !term.isEmpty() && term != QLatin1String("All Terms");
}

// Takes the first three competencies, or as many as there are: a curriculum listing A, B, C, D and
// E gives "A, B, C".
QString defaultCompetencySummary(const CurriculumDefinition &definition) {
    if (definition.coreCompetencies.isEmpty())
        return QStringLiteral("Subject Mastery & Analytical Application");
    return definition.coreCompetencies.mid(0, 3).join(QStringLiteral(", "));
}

} // namespace

// Inserts or updates one mark, grading it again from the score on each save. The record's own
// rubric_level, points and points_real are ignored, so a caller cannot set them directly. On an
// update the empty text fields are filled with the defaults below too, not left as stored, so a
// caller editing a mark must pass the whole record.
bool DatabaseManager::saveAssessment(const AssessmentRecord &record, QString *error) {
    // NaN would reach SQLite as NULL and an infinite or out-of-range score would be graded
    // as if it were 0 or 100; neither is a mark anyone gave.
    if (record.subject.trimmed().isEmpty() || !std::isfinite(record.score)) {
        if (error) *error = QStringLiteral("Learner, subject, and numeric score (0-100) are required.");
        return false;
    }
    // Both ends are valid marks. The isfinite test above has to stay, since comparisons with NaN
    // are false and NaN would pass this one.
    if (record.score < 0.0 || record.score > 100.0) {
        if (error) *error = QStringLiteral("Score must be between 0 and 100.");
        return false;
    }

    QSqlDatabase db = database();
    QString curriculumText = record.curriculum_id.trimmed();
    QString grade = record.grade_level;
    // The learner's row is read only to fill what the record leaves out; a curriculum or grade
    // given by the caller wins. If no row is found, the texts stay empty and go to the registry
    // that way.
    if (curriculumText.isEmpty() || grade.isEmpty()) {
        QSqlQuery learner(db);
        learner.prepare(QStringLiteral("SELECT COALESCE(NULLIF(curriculum_id, ''), curriculum), grade_level "
                                       "FROM students WHERE id = ?"));
        learner.addBindValue(record.student_id);
        if (learner.exec() && learner.next()) {
            if (curriculumText.isEmpty()) curriculumText = learner.value(0).toString();
            if (grade.isEmpty()) grade = learner.value(1).toString();
        }
    }

    CurriculumRegistry *registry = CurriculumRegistry::instance();
    // The grade only helps to settle the curriculum id and is not stored with the mark. The same
    // normalized id is used for grading and stored in the row, so the two agree.
    const QString curriculumId = registry->normalizeCurriculumId(curriculumText, grade);
    const GradeResult result = registry->gradeForScore(curriculumId, record.score);
    const QString today = Clock::currentDate().toString(Qt::ISODate);

    const QString term = record.term.trimmed();
    const QString year = record.academic_year.trimmed();
    const QString examType = record.exam_type.trimmed();
    const QString summary = record.competency_summary.trimmed();
    const QString remarks = record.teacher_remarks.trimmed();
    const QString assessedAt = record.assessed_at.trimmed();

    QSqlQuery query(db);
    // A record made with the default id of 0 is an insert; a positive id updates that row.
    const bool isNew = record.id <= 0;
    if (isNew)
        query.prepare(QStringLiteral(
            "INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
            "score, "
            "rubric_level, points, points_real, competency_summary, teacher_remarks, assessed_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    else
        query.prepare(QStringLiteral("UPDATE assessments SET student_id = ?, curriculum_id = ?, subject = ?, "
                                     "term = ?, academic_year = ?, "
                                     "exam_type = ?, score = ?, rubric_level = ?, points = ?, points_real = "
                                     "?, competency_summary = ?, "
                                     "teacher_remarks = ?, assessed_at = ? WHERE id = ?"));
    // The values are bound by position. Both statements list the same thirteen columns in the same
    // order, so one sequence serves both, and the update adds the id last for its WHERE. A new
    // column must go into both statements and into this sequence at the same place.
    query.addBindValue(record.student_id);
    query.addBindValue(curriculumId);
    query.addBindValue(trimmedOrEmpty(record.subject));
    query.addBindValue(term.isEmpty()
                           ? textOrEmpty(getSetting(QStringLiteral("current_term"), QStringLiteral("Term 1")))
                           : term);
    query.addBindValue(year.isEmpty() ? textOrEmpty(academicYearSetting()) : year);
    query.addBindValue(examType.isEmpty() ? QStringLiteral("End-Term Assessment") : examType);
    query.addBindValue(record.score);
    query.addBindValue(textOrEmpty(result.code));
    // Points are kept twice, as a whole number rounded half away from zero and exactly: 2.5 is
    // stored as 3 here and as 2.5 in points_real.
    query.addBindValue(int(std::lround(result.points)));
    query.addBindValue(result.points);
    query.addBindValue(summary.isEmpty() ? defaultCompetencySummary(registry->findCurriculum(curriculumId))
                                         : summary);
    query.addBindValue(remarks.isEmpty() ? textOrEmpty(result.descriptor) : remarks);
    query.addBindValue(assessedAt.isEmpty() ? today : assessedAt);
    if (!isNew) query.addBindValue(record.id);

    if (!runStatement(query, error)) return false;
    // Reached only once the row is written, so a failed save leaves no ASSESSMENT_SAVED entry. The
    // texts go into a single arg() call, so a "%1" inside a subject is not taken for a
    // placeholder.
    logAudit(QStringLiteral("ASSESSMENT_SAVED"),
             QStringLiteral("Student #%1 [%2] %3: %4 (%5)")
                 .arg(QString::number(record.student_id), curriculumId, record.subject,
                      QString::number(record.score, 'g', 6), result.code));
    return true;
}

// Lists marks by admission number, then subject. A read that cannot be prepared or started gives
// an empty list, the same as no marks.
QList<AssessmentRecord> DatabaseManager::fetchAssessments(const QString &grade, const QString &term,
                                                          int studentId) const {
    QList<AssessmentRecord> marks;
    const bool byGrade = gradeFilterSet(grade);
    const bool byTerm = termFilterSet(term);
    const bool byStudent = studentId > 0;

    // A school's marks run to the hundred thousand while its learners number a few thousand:
    // the learner's columns are read once per learner and shared by that learner's marks,
    // which halves the text the driver converts on a full read.
    struct Learner {
        QString name, admissionNo, grade, curriculumId;
    };
    QHash<int, Learner> learners;
    {
        // There is no condition on status, so marks of learners who are no longer active are
        // listed too, unlike in classMeanScore. The "WHERE 1=1" lets each filter be appended with
        // AND.
        QString sql = QStringLiteral("SELECT s.id, s.full_name, s.admission_no, s.grade_level, "
                                     "COALESCE(s.curriculum_id, '') FROM students s WHERE 1=1");
        if (byGrade) sql += QLatin1String(" AND s.grade_level = :grade");
        if (byStudent) sql += QLatin1String(" AND s.id = :sid");
        QSqlQuery query(database());
        query.setForwardOnly(true);
        if (!query.prepare(sql)) return marks;
        if (byGrade) query.bindValue(QStringLiteral(":grade"), grade);
        if (byStudent) query.bindValue(QStringLiteral(":sid"), studentId);
        if (!query.exec()) return marks;
        while (query.next())
            learners.insert(query.value(0).toInt(), {columnText(query, 1), columnText(query, 2),
                                                     columnText(query, 3), query.value(4).toString()});
    }

    // A points_real that is NULL or zero falls back to the whole points: points 7 with points_real
    // 0 reads as 7.0, while points 3 with points_real 2.5 reads as 2.5.
    QString sql = QStringLiteral(
        "SELECT a.id, a.student_id, a.subject, a.term, a.academic_year, a.exam_type, a.score, "
        "a.rubric_level, a.points, a.competency_summary, a.teacher_remarks, a.assessed_at, a.curriculum_id, "
        "COALESCE(NULLIF(a.points_real, 0.0), CAST(a.points AS REAL)) AS points_real "
        "FROM assessments a JOIN students s ON s.id = a.student_id WHERE 1=1");
    if (byGrade) sql += QLatin1String(" AND s.grade_level = :grade");
    if (byTerm) sql += QLatin1String(" AND a.term = :term");
    if (byStudent) sql += QLatin1String(" AND a.student_id = :sid");
    sql += QLatin1String(" ORDER BY s.admission_no ASC, a.subject ASC");

    QSqlQuery query(database());
    // Set before the query runs, so that Qt need not keep rows already passed; the loop may then
    // only move forward with next().
    query.setForwardOnly(true);
    if (!query.prepare(sql)) return marks;
    if (byGrade) query.bindValue(QStringLiteral(":grade"), grade);
    if (byTerm) query.bindValue(QStringLiteral(":term"), term);
    if (byStudent) query.bindValue(QStringLiteral(":sid"), studentId);
    if (!query.exec()) return marks;

    CurriculumIdMemo curricula;
    while (query.next()) {
        AssessmentRecord r;
        r.id = query.value(0).toInt();
        r.student_id = query.value(1).toInt();
        const auto learner = learners.constFind(r.student_id);
        // Nothing on this connection writes between the two reads; a mark whose learner is not
        // listed can only be one the learner filter excludes.
        if (learner == learners.constEnd()) continue;
        r.student_name = learner->name;
        r.admission_no = learner->admissionNo;
        r.grade_level = learner->grade;
        r.subject = columnText(query, 2);
        r.term = columnText(query, 3);
        r.academic_year = columnText(query, 4);
        r.exam_type = columnText(query, 5);
        r.score = query.value(6).toDouble();
        r.rubric_level = columnText(query, 7);
        r.points = query.value(8).toInt();
        r.competency_summary = columnText(query, 9);
        r.teacher_remarks = columnText(query, 10);
        r.assessed_at = columnText(query, 11);
        // The curriculum stored with the mark comes first, so a mark keeps it after the learner
        // changes curriculum. The learner's present one is used only where the mark has none, and
        // "kenyan_cbc" where both are empty.
        QString stored = query.value(12).toString();
        if (stored.isEmpty()) stored = learner->curriculumId;
        if (stored.isEmpty()) stored = QStringLiteral("kenyan_cbc");
        r.curriculum_id = curricula.normalized(stored, r.grade_level);
        r.points_real = query.value(13).toDouble();
        marks.append(r);
    }
    return marks;
}

// Reads with the caller's filters first and then drops what the user may not see, so the order of
// fetchAssessments is kept.
QList<AssessmentRecord> DatabaseManager::fetchAssessmentsForUser(const UserRecord &user, const QString &grade,
                                                                 const QString &term, int studentId) const {
    const TeacherScope scope = resolveTeacherScope(user);
    // A restricted user without a staff id sees nothing, and the marks are not even read.
    if (scope.restricted && scope.staff_id <= 0) return {};
    QList<AssessmentRecord> marks = fetchAssessments(grade, term, studentId);
    if (!scope.restricted) return marks;
    // A mark stays if it is in the scope's own grade, whatever the subject, or in one of its
    // subjects, whatever the grade. With grade "Grade 7" and subject "Mathematics", Grade 7
    // English and Grade 9 Mathematics stay and Grade 9 English goes. An empty scope grade matches
    // nothing.
    marks.removeIf([&scope](const AssessmentRecord &mark) {
        if (!scope.grade_level.isEmpty() &&
            mark.grade_level.compare(scope.grade_level, Qt::CaseInsensitive) == 0)
            return false;
        for (const QString &subject : scope.subjects) {
            if (mark.subject.compare(subject, Qt::CaseInsensitive) == 0) return false;
        }
        return true;
    });
    return marks;
}

// The mean is over marks, not over learners' means: one learner with 80 and 90 and another with 40
// give 210 / 3 = 70, not 62.5. A learner with more marks therefore weighs more.
double DatabaseManager::classMeanScore(const QString &grade, const QString &stream,
                                       const QString &term) const {
    // One statement over the class's active learners and their marks, filtered exactly as
    // the class list and the mark list filter them.
    QString sql = QStringLiteral("SELECT a.score, s.stream FROM assessments a JOIN students s ON s.id = "
                                 "a.student_id WHERE s.status = 'Active'");
    const bool byGrade = gradeFilterSet(grade);
    const bool byTerm = termFilterSet(term);
    if (byGrade) sql += QLatin1String(" AND s.grade_level = :grade");
    if (byTerm) sql += QLatin1String(" AND a.term = :term");

    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) return 0.0;
    if (byGrade) query.bindValue(QStringLiteral(":grade"), grade);
    if (byTerm) query.bindValue(QStringLiteral(":term"), term);
    if (!query.exec()) return 0.0;

    const bool byStream = streamFilterSet(stream);
    double sum = 0.0;
    int count = 0;
    while (query.next()) {
        // The stream is compared here without regard to case, while grade and term are matched in
        // the SQL.
        if (byStream && query.value(1).toString().compare(stream, Qt::CaseInsensitive) != 0) continue;
        sum += query.value(0).toDouble();
        ++count;
    }
    // The count guards the division. A result of 0.0 can also mean that no mark matched or that
    // the read failed.
    return count > 0 ? sum / count : 0.0;
}

bool DatabaseManager::deleteAssessment(int id, QString *error) {
    return deleteLearnerRowWithTrace(*this, QStringLiteral("assessments"), QStringLiteral("Assessment"),
                                     QStringLiteral("ASSESSMENT_DELETED"), id, error);
}

} // namespace quellora
