/*
 * Stores, deletes and lists learners' project assessments. Saving checks the required fields,
 * fills the gaps from settings and fixed defaults, works out a rubric level if none was given, and
 * then inserts or updates depending on the id. Deletion is handed to the assessment store, which
 * is given the table, a label and an audit action name. Listing joins each project to its learner,
 * so admission number, name and grade come from the learner's current row and not from the
 * project.
 */
#include "core/academics/AssessmentStore.h"
#include "core/curriculum/CbcRubric.h"
#include "core/database/Clock.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace quellora {

// An id of 0 or less inserts, a positive one updates that row. The record passed in is not
// altered, so a caller sees the filled-in defaults, or a new row's id, only by fetching again.
bool DatabaseManager::saveCbcProject(const CbcProjectRecord &project, QString *error) {
    // Title and subject are tested after trimming, so one made of spaces is refused like an empty
    // one.
    if (project.student_id <= 0 || project.project_title.trimmed().isEmpty() ||
        project.subject.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Learner, learning area, and project title are required.");
        return false;
    }
    // A missing or negative maximum becomes 20, which also keeps the division below away from
    // zero. The replacement is what gets stored.
    const double maximum = project.max_score > 0.0 ? project.max_score : 20.0;
    QString rubric = project.rubric_level.trimmed();
    // A rubric level given by the caller is kept even if the score suggests another. Otherwise 15
    // with no maximum counts as 15 of 20, or 75 percent, and 25 of 20 is cut from 125 to 100 for
    // the rubric, while the score itself is stored as 25.
    if (rubric.isEmpty())
        rubric = cbcRubricForScore(std::clamp(project.score / maximum * 100.0, 0.0, 100.0)).code;

    // Both statements take the same twelve values in the same order, so one run of bindings below
    // serves either. A column added to one must be added at the same place in the other and in the
    // bindings.
    const bool isNew = project.id <= 0;
    QSqlQuery query(database());
    if (isNew)
        query.prepare(QStringLiteral("INSERT INTO cbc_projects (student_id, subject, project_title, "
                                     "strand_substrand, evidence_type, term, "
                                     "academic_year, score, max_score, rubric_level, facilitator_remarks, "
                                     "assessed_at) VALUES (?, ?, ?, ?, ?, "
                                     "?, ?, ?, ?, ?, ?, ?)"));
    else
        query.prepare(QStringLiteral(
            "UPDATE cbc_projects SET student_id = ?, subject = ?, project_title = ?, strand_substrand = ?, "
            "evidence_type = ?, term = ?, academic_year = ?, score = ?, max_score = ?, rubric_level = ?, "
            "facilitator_remarks = ?, assessed_at = ? WHERE id = ?"));
    const QString evidence = trimmedOrEmpty(project.evidence_type);
    const QString term = trimmedOrEmpty(project.term);
    const QString year = trimmedOrEmpty(project.academic_year);
    const QString assessedAt = trimmedOrEmpty(project.assessed_at);
    query.addBindValue(project.student_id);
    query.addBindValue(trimmedOrEmpty(project.subject));
    query.addBindValue(trimmedOrEmpty(project.project_title));
    query.addBindValue(trimmedOrEmpty(project.strand_substrand));
    query.addBindValue(evidence.isEmpty() ? QStringLiteral("Portfolio Artifact") : evidence);
    // An empty term takes the school's current one, and "Term 3" when that setting is missing. The
    // year below falls back to its setting in the same way.
    query.addBindValue(
        term.isEmpty() ? trimmedOrEmpty(getSetting(QStringLiteral("current_term"), QStringLiteral("Term 3")))
                       : term);
    query.addBindValue(year.isEmpty() ? trimmedOrEmpty(academicYearSetting()) : year);
    query.addBindValue(project.score);
    query.addBindValue(maximum);
    query.addBindValue(rubric);
    query.addBindValue(trimmedOrEmpty(project.facilitator_remarks));
    // An empty assessment day becomes today in ISO form. As this applies to updates too, editing a
    // project with the day left blank moves it to today.
    query.addBindValue(assessedAt.isEmpty() ? Clock::currentDate().toString(Qt::ISODate) : assessedAt);
    // The thirteenth value, for the WHERE clause that only the update has.
    if (!isNew) query.addBindValue(project.id);
    if (!runStatement(query, error)) return false;
    return true;
}

bool DatabaseManager::deleteCbcProject(int id, QString *error) {
    return assessments().deleteLearnerRowWithTrace(QStringLiteral("cbc_projects"),
                                                   QStringLiteral("CBC project"),
                                                   QStringLiteral("CBC_PROJECT_DELETED"), id, error);
}

// A studentId of 0 or less means all learners, and both filters can apply together. The list is
// ordered by id, newest entry first, not by assessment day, and stops at 300 rows.
QList<CbcProjectRecord> DatabaseManager::fetchCbcProjects(int studentId, const QString &grade) const {
    QList<CbcProjectRecord> projects;
    // "WHERE 1=1" is true for every row, so each filter can be appended with AND whether or not
    // another came before it.
    QString sql = QStringLiteral(
        "SELECT p.id, p.student_id, s.admission_no, s.full_name, s.grade_level, p.subject, p.project_title, "
        "p.strand_substrand, p.evidence_type, p.term, p.academic_year, p.score, p.max_score, p.rubric_level, "
        "p.facilitator_remarks, p.assessed_at FROM cbc_projects p JOIN students s ON s.id = p.student_id "
        "WHERE 1=1");
    const bool byGrade = gradeFilterSet(grade);
    if (studentId > 0) sql += QLatin1String(" AND p.student_id = :sid");
    if (byGrade) sql += QLatin1String(" AND s.grade_level = :gr");
    sql += QLatin1String(" ORDER BY p.id DESC LIMIT 300");
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // Named placeholders are used because their number varies with the filters. Each binding below
    // repeats the condition that added its placeholder.
    if (!query.prepare(sql)) return projects;
    if (studentId > 0) query.bindValue(QStringLiteral(":sid"), studentId);
    if (byGrade) query.bindValue(QStringLiteral(":gr"), grade);
    if (!query.exec()) return projects;
    while (query.next()) {
        // Read by position, so the indexes 0 to 15 must follow the SELECT list above; a column
        // inserted in the middle shifts all those after it.
        CbcProjectRecord r;
        r.id = query.value(0).toInt();
        r.student_id = query.value(1).toInt();
        r.admission_no = columnText(query, 2);
        r.full_name = columnText(query, 3);
        r.grade_level = columnText(query, 4);
        r.subject = columnText(query, 5);
        r.project_title = columnText(query, 6);
        r.strand_substrand = columnText(query, 7);
        r.evidence_type = columnText(query, 8);
        r.term = columnText(query, 9);
        r.academic_year = columnText(query, 10);
        r.score = query.value(11).toDouble();
        r.max_score = query.value(12).toDouble();
        r.rubric_level = columnText(query, 13);
        r.facilitator_remarks = columnText(query, 14);
        r.assessed_at = columnText(query, 15);
        projects.append(r);
    }
    return projects;
}

} // namespace quellora
