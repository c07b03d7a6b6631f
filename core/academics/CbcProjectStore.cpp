/*
 * Saves, deletes and lists the scored projects of learners. A save passes its figures through
 * range checks, settles the subject's spelling, the rubric level and the period, and only then
 * writes one row. Both listings end in one shared query: the listing for a user first works out
 * which learners that user reaches and hands them on as a further filter. A read that fails along
 * the way is passed up as a failure, so it can't be mistaken for an empty result.
 */
#include "core/academics/CbcProjectStore.h"

#include "core/learners/StudentStore.h"
#include "core/learners/TeacherScopes.h"

#include "core/academics/AssessmentStore.h"
#include "core/academics/ClassStore.h"
#include "core/curriculum/CbcRubric.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/util/Clock.h"

#include <algorithm>
#include <cmath>

namespace quellora {

// Adds or corrects one project, with the same checks for both. Each refusal comes before the
// write, so a refused project leaves the table as it was.
bool CbcProjectStore::saveCbcProject(const CbcProjectRecord &project, QString *error) {
    if (project.student_id <= 0 || project.project_title.trimmed().isEmpty() ||
        project.subject.trimmed().isEmpty())
        return refuse(error, QStringLiteral("Learner, learning area, and project title are required."));
    // NaN would reach SQLite as NULL and fail as a raw database error; an infinite or huge
    // score would be stored and graded as if it were a mark. The entry form allows 0 to 100
    // for both.
    if (!std::isfinite(project.score) || project.score < 0.0 || project.score > 100.0)
        return refuse(error, QStringLiteral("Score must be between 0 and 100."));
    // A maximum of 0 or less would be stored in place of a mark's scale and grade nothing.
    if (!std::isfinite(project.max_score) || project.max_score <= 0.0 || project.max_score > 100.0)
        return refuse(error, QStringLiteral("Max project marks must be between 1 and 100."));
    // Marks above the project's own maximum were graded as the top level: 30 out of 20 is a typing
    // slip, never a rubric.
    if (project.score > project.max_score)
        return refuse(
            error,
            QStringLiteral("The obtained score (%1) is above the project's maximum marks (%2).")
                .arg(QString::number(project.score, 'g', 6), QString::number(project.max_score, 'g', 6)));
    // The spelling this returns is what gets stored, not the text typed. A failed read and a
    // subject that isn't found are refused separately, because only the second is a matter of what
    // was typed.
    const Fetched<std::optional<QString>> area = learningAreaOf(project);
    if (!area.ok()) return refuse(error, area.why());
    if (!area.value())
        return refuse(error,
                      QStringLiteral("\"%1\" is not one of the school's subjects. A project is recorded "
                                     "only under a learning area of the school.")
                          .arg(project.subject.trimmed()));
    const double maximum = project.max_score;
    QString rubric = project.rubric_level.trimmed();
    // A level already given is stored as it stands, whatever the score. A blank one is worked out
    // from the percentage, not the raw marks: 15 out of 20 is looked up as 75. The division needs
    // the check above that the maximum is greater than 0.
    if (rubric.isEmpty())
        rubric = cbcRubricForScore(std::clamp(project.score / maximum * 100.0, 0.0, 100.0)).code;

    // Both statements name the same twelve columns in the same order, so one run of bindings
    // serves either. A column added to one must be added to the other and to the bindings at the
    // same place.
    const bool isNew = project.id <= 0;
    SqlQuery query(
        m_db, isNew
                  ? QStringLiteral("INSERT INTO cbc_projects (student_id, subject, project_title, "
                                   "strand_substrand, evidence_type, term, academic_year, score, max_score, "
                                   "rubric_level, facilitator_remarks, assessed_at) VALUES (?, ?, ?, ?, ?, "
                                   "?, ?, ?, ?, ?, ?, ?)")
                  : QStringLiteral("UPDATE cbc_projects SET student_id = ?, subject = ?, project_title = ?, "
                                   "strand_substrand = ?, evidence_type = ?, term = ?, academic_year = ?, "
                                   "score = ?, max_score = ?, rubric_level = ?, facilitator_remarks = ?, "
                                   "assessed_at = ? WHERE id = ?"));
    const QString evidence = trimmedOrEmpty(project.evidence_type);
    // The term and year stored are those this read returns, not the project's own fields directly,
    // and a failure here stops the save.
    const Fetched<SchoolPeriod> period =
        settings().readPeriod(project.term, project.academic_year, QStringLiteral("Term 3"));
    if (!period.ok()) return refuse(error, period.why());
    const QString &term = period.value().term;
    const QString &year = period.value().year;
    const QString assessedAt = trimmedOrEmpty(project.assessed_at);
    query.add(project.student_id)
        .add(*area.value())
        .add(trimmedOrEmpty(project.project_title))
        .add(trimmedOrEmpty(project.strand_substrand))
        .add(evidence.isEmpty() ? QStringLiteral("Portfolio Artifact") : evidence)
        .add(term)
        .add(year)
        .add(project.score)
        .add(maximum)
        .add(rubric)
        .add(trimmedOrEmpty(project.facilitator_remarks))
        .add(assessedAt.isEmpty() ? Clock::currentDate().toString(Qt::ISODate) : assessedAt);
    // The id fills the last placeholder, the one in the WHERE clause, so it has to be bound after
    // the twelve columns.
    if (!isNew) query.add(project.id);
    return query.exec(error);
}

// Answers in two steps: an edit that leaves the subject alone keeps what is stored, and anything
// else is looked up among the subjects open to the learner's curriculum.
Fetched<std::optional<QString>> CbcProjectStore::learningAreaOf(const CbcProjectRecord &project) const {
    using Named = Fetched<std::optional<QString>>;
    if (project.id > 0) {
        SqlQuery stored(m_db, QStringLiteral("SELECT subject FROM cbc_projects WHERE id = ?"));
        stored.add(project.id);
        const Named kept = fetchOneRow(stored, [](const SqlQuery &row) { return row.text("subject"); });
        if (!kept.ok()) return kept;
        // Only surrounding spaces are ignored here, not case: with "Art" stored, " Art " keeps it,
        // while "art" goes on to the lookup. Keeping it skips the lookup, so an old project can
        // still be corrected when its subject is no longer one the school lists. An id with no row
        // also goes on to the lookup.
        if (kept.value() && kept.value()->trimmed() == project.subject.trimmed())
            return Named::rows(kept.value()->trimmed());
    }
    // NULLIF turns an empty curriculum_id into NULL, so that COALESCE falls back to the curriculum
    // column for it too.
    SqlQuery learner(m_db, QStringLiteral("SELECT COALESCE(NULLIF(curriculum_id, ''), curriculum) AS "
                                          "curriculum_text, grade_level FROM students WHERE id = ?"));
    learner.add(project.student_id);
    const auto curriculum = fetchOneRow(learner, [](const SqlQuery &row) {
        return CurriculumRegistry::instance()->normalizeCurriculumId(row.text("curriculum_text"),
                                                                     row.text("grade_level"));
    });
    // A failed read ends here, whereas a learner who isn't found goes on with an empty curriculum
    // id.
    if (!curriculum.ok()) return failedAs<std::optional<QString>>(curriculum);
    return ClassStore(m_db, m_actor)
        .schoolSubjectNamed(project.subject, curriculum.value().value_or(QString()));
}

bool CbcProjectStore::deleteCbcProject(int id, QString *error) {
    return AssessmentStore(m_db, m_actor)
        .deleteLearnerRowWithTrace(QStringLiteral("cbc_projects"), QStringLiteral("CBC project"),
                                   QStringLiteral("CBC_PROJECT_DELETED"), id, error);
}

Fetched<QList<CbcProjectRecord>> CbcProjectStore::fetchCbcProjects(int studentId,
                                                                   const QString &grade) const {
    return readProjects(studentId, grade, nullptr);
}

// The scope is settled before any project is read, and a scope that can't be read fails the
// listing instead of widening it to every learner.
Fetched<QList<CbcProjectRecord>>
CbcProjectStore::fetchCbcProjectsForUser(const UserRecord &user, int studentId, const QString &grade) const {
    const Fetched<TeacherScope> scope = TeacherScopeResolver(m_db).resolve(user);
    if (!scope.ok()) return failedAs<QList<CbcProjectRecord>>(scope);
    if (!scope.value().restricted) return readProjects(studentId, grade, nullptr);
    const Fetched<QList<StudentRecord>> reached =
        StudentStore(m_db, m_actor).fetchStudentsForUser(user, QString(), QString(), QString(), QString());
    if (!reached.ok()) return failedAs<QList<CbcProjectRecord>>(reached);
    QList<int> learners;
    for (const StudentRecord &learner : reached.value())
        learners << learner.id;
    // An empty list means that nothing may be seen, which must not be confused with the null
    // pointer passed above, which means no narrowing at all.
    if (learners.isEmpty()) return Fetched<QList<CbcProjectRecord>>::rows({});
    return readProjects(studentId, grade, &learners);
}

// Each optional condition is tested twice, once to add its clause and once to bind its value, and
// the two tests must stay alike. A studentId of 0 or less narrows nothing. The inner join leaves
// out a project whose learner has no row in students.
Fetched<QList<CbcProjectRecord>> CbcProjectStore::readProjects(int studentId, const QString &grade,
                                                               const QList<int> *learners) const {
    QString sql = QStringLiteral(
        "SELECT p.id, p.student_id, s.admission_no, s.full_name, s.grade_level, p.subject, p.project_title, "
        "p.strand_substrand, p.evidence_type, p.term, p.academic_year, p.score, p.max_score, p.rubric_level, "
        "p.facilitator_remarks, p.assessed_at FROM cbc_projects p JOIN students s ON s.id = p.student_id "
        "WHERE 1=1");
    const bool byGrade = gradeFilterSet(grade);
    if (studentId > 0) sql += QLatin1String(" AND p.student_id = :sid");
    if (byGrade) sql += QLatin1String(" AND s.grade_level = :gr");
    // The learners go in as one bound JSON array, however many a teacher has.
    if (learners) sql += QLatin1String(" AND p.student_id IN (SELECT value FROM json_each(:learners))");
    // Newest goes by id, not by assessed_at, so correcting a project or its date doesn't move it
    // in the list.
    sql += QLatin1String(" ORDER BY p.id DESC LIMIT 300");
    SqlQuery query(m_db, sql);
    if (studentId > 0) query.bind(QStringLiteral(":sid"), studentId);
    if (byGrade) query.bind(QStringLiteral(":gr"), grade);
    if (learners) {
        QStringList ids;
        for (int id : *learners)
            ids << QString::number(id);
        // Learners 4, 9 and 15 become the text [4,9,15], which json_each opens into rows. One
        // parameter carries them all, so a long list can't run into SQLite's limit on bound
        // parameters.
        query.bind(QStringLiteral(":learners"),
                   QString(QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']')));
    }
    // Columns are read by name, so the names here must match those in the SELECT, though their
    // order is free.
    return fetchRows(query, [](const SqlQuery &row) {
        CbcProjectRecord r;
        r.id = row.integer("id");
        r.student_id = row.integer("student_id");
        r.admission_no = row.text("admission_no");
        r.full_name = row.text("full_name");
        r.grade_level = row.text("grade_level");
        r.subject = row.text("subject");
        r.project_title = row.text("project_title");
        r.strand_substrand = row.text("strand_substrand");
        r.evidence_type = row.text("evidence_type");
        r.term = row.text("term");
        r.academic_year = row.text("academic_year");
        r.score = row.real("score");
        r.max_score = row.real("max_score");
        r.rubric_level = row.text("rubric_level");
        r.facilitator_remarks = row.text("facilitator_remarks");
        r.assessed_at = row.text("assessed_at");
        return r;
    });
}

} // namespace quellora
