/*
 * Turns one term's assessment rows into a ranked class result and writes that result out as an
 * assessment return in CSV. Learners are loaded and filtered first, then the marks are streamed
 * once and added to rows found by learner ID, and only then are means, bands, order and positions
 * worked out. The export builds on the same result and reads the marks a second time to split them
 * by kind of assessment. Both reads go through one query helper, so they share the same term,
 * year, grade and active-learner conditions.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace quellora {

namespace {

// Stands where there are no marks to grade, so that a missing result is not shown as the band for
// a score of 0.
const QLatin1String kNoGrade("---");

// The term's marks of the active learners of a grade, oldest first, so that of several marks
// of one subject the latest saved is the one a cell shows.
QSqlQuery termMarks(const QSqlDatabase &db, const QString &columns, const QString &grade, const QString &term,
                    const QString &year, const QString &subject = QString()) {
    // The learner ID is fixed as column 0, so the caller's columns count from 1. The column list
    // is spliced into the SQL text and must be a literal from the code; the filter values are
    // bound instead.
    QString sql =
        QStringLiteral("SELECT a.student_id, %1 FROM assessments a JOIN students s ON s.id = a.student_id "
                       "WHERE a.term = :term AND a.academic_year = :year AND s.status = 'Active'")
            .arg(columns);
    // The conditions here and at the binding below must stay the same, so that a placeholder
    // exists exactly when a value is bound to it.
    if (gradeFilterSet(grade)) sql += QLatin1String(" AND s.grade_level = :grade");
    if (!subject.isEmpty()) sql += QLatin1String(" AND a.subject = :subject");
    sql += QLatin1String(" ORDER BY a.id ASC");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A query that could not be prepared or run yields no rows, so the loops over it simply end
    // and the caller sees a term without marks.
    if (!query.prepare(sql)) return query;
    query.bindValue(QStringLiteral(":term"), textOrEmpty(term));
    query.bindValue(QStringLiteral(":year"), textOrEmpty(year));
    if (gradeFilterSet(grade)) query.bindValue(QStringLiteral(":grade"), grade);
    if (!subject.isEmpty()) query.bindValue(QStringLiteral(":subject"), subject);
    query.exec();
    return query;
}

} // namespace

// Builds the rows in the order learners, marks, means, sorting, positions. The row indexes
// gathered on the way hold only until the sort, so anything that looks up a row by learner ID or
// by mark count has to come before it.
ClassResults DatabaseManager::buildClassResults(const QString &grade, const QString &stream,
                                                const QString &term, const QString &academicYear,
                                                const QString &examType, const QString &curriculum) const {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    ClassResults results;
    results.grade_level = grade;
    results.stream = stream;
    results.term = term;
    results.academic_year = academicYear;
    results.exam_type = examType;

    const QString curriculumText = curriculum.trimmed();
    const bool byCurriculum =
        !curriculumText.isEmpty() && !curriculumText.startsWith(QLatin1String("All"), Qt::CaseInsensitive);
    const QString curriculumFilter =
        byCurriculum ? registry->normalizeCurriculumId(curriculum, grade) : QString();
    const bool byStream = streamFilterSet(stream);

    // Stream and curriculum are filtered here in memory, while the marks query knows only the
    // grade.
    QList<StudentRecord> learners = fetchStudents(QString(), grade, QStringLiteral("Active"));
    learners.removeIf([&](const StudentRecord &s) {
        return (byStream && s.stream != stream) || (byCurriculum && s.curriculum_id != curriculumFilter);
    });

    // An explicit filter decides the curriculum, then the first learner left, then the grade, then
    // the first selected curriculum or the active one. It governs the subject list and the subject
    // and class bands; a learner's own band uses the learner's curriculum.
    if (byCurriculum)
        results.curriculum_id = curriculumFilter;
    else if (!learners.isEmpty())
        results.curriculum_id =
            registry->normalizeCurriculumId(learners.first().curriculum_id, learners.first().grade_level);
    else if (gradeFilterSet(grade))
        results.curriculum_id = registry->normalizeCurriculumId(QString(), grade);
    else
        results.curriculum_id = registry->selectedCurriculumIds().value(0, registry->activeCurriculumId());

    QStringList curriculumSubjects;
    for (const SubjectRecord &subject :
         fetchSubjects(QString(), QString(), QString(), results.curriculum_id)) {
        if (subject.status == QLatin1String("Active") && !curriculumSubjects.contains(subject.name))
            curriculumSubjects << subject.name;
    }
    if (curriculumSubjects.isEmpty())
        curriculumSubjects = registry->findCurriculum(results.curriculum_id).learningAreas;

    // Every mark of the term for the class in one statement; the exam type narrows the cells
    // but not the columns, which show every subject assessed in the term.
    QHash<int, qsizetype> rowOfLearner;
    results.rows.reserve(learners.size());
    for (const StudentRecord &learner : learners) {
        rowOfLearner.insert(learner.id, results.rows.size());
        ClassResultRow row;
        row.student = learner;
        results.rows.append(row);
    }
    const bool byExamType = !examType.isEmpty() && examType != QLatin1String("All Exams") &&
                            examType != QLatin1String("All Assessment Types");
    QStringList assessedSubjects;
    QList<int> markCounts(results.rows.size(), 0);
    QHash<QString, double> subjectTotals;
    QHash<QString, int> subjectCounts;
    if (!learners.isEmpty()) {
        // Column 4 takes points_real unless it is null or 0, and then the whole-number points: 0.0
        // with points 3 gives 3.0.
        QSqlQuery marks =
            termMarks(database(),
                      QStringLiteral("a.subject, a.score, a.rubric_level, COALESCE(NULLIF(a.points_real, "
                                     "0.0), CAST(a.points AS REAL)), a.exam_type"),
                      grade, term, academicYear);
        while (marks.next()) {
            const auto found = rowOfLearner.constFind(marks.value(0).toInt());
            // Drops marks of learners filtered out by stream or curriculum. It comes before the
            // subject is noted, so their subjects add no columns.
            if (found == rowOfLearner.constEnd()) continue;
            const QString subject = marks.value(1).toString();
            if (!assessedSubjects.contains(subject)) assessedSubjects << subject;
            if (byExamType && marks.value(5).toString() != examType) continue;

            ClassResultRow &row = results.rows[found.value()];
            const double score = marks.value(2).toDouble();
            // The cell is overwritten but the totals add up. Marks of 60 and then 80 in one
            // subject show 80 in the cell, while the total grows by 140 over two marks and the
            // mean is 70.
            row.scores.insert(subject, score);
            row.rubrics.insert(subject, marks.value(3).toString());
            row.total_score += score;
            row.total_points_real += marks.value(4).toDouble();
            ++markCounts[found.value()];
            subjectTotals[subject] += score;
            ++subjectCounts[subject];
        }
    }

    // Without any marks the full curriculum list is shown. Otherwise curriculum order comes first
    // and other assessed subjects follow: with Mathematics and Science in the curriculum and marks
    // in Art and Science, the columns are Science, Art.
    for (const QString &subject : curriculumSubjects) {
        if (assessedSubjects.isEmpty() || assessedSubjects.contains(subject)) results.subjects << subject;
    }
    for (const QString &subject : assessedSubjects) {
        if (!results.subjects.contains(subject)) results.subjects << subject;
    }

    double sumOfMeans = 0.0;
    int learnersWithMarks = 0;
    for (qsizetype i = 0; i < results.rows.size(); ++i) {
        ClassResultRow &row = results.rows[i];
        // Rounds the finished sum, not each mark: 2.5 and 2.5 give 5, where rounding first would
        // give 6.
        row.total_points = int(std::lround(row.total_points_real));
        // Avoids dividing by zero and keeps learners without marks out of the class mean, though
        // they stay in the rows and in the learner count.
        if (markCounts[i] == 0) {
            row.mean_score = 0.0;
            row.grade_band = kNoGrade;
            continue;
        }
        row.mean_score = row.total_score / markCounts[i];
        const QString learnerCurriculum =
            registry->normalizeCurriculumId(row.student.curriculum_id, row.student.grade_level);
        row.grade_band = registry->gradeForScore(learnerCurriculum, row.mean_score).code;
        sumOfMeans += row.mean_score;
        ++learnersWithMarks;
    }

    // Stable, so learners with equal means keep admission-number order in the broadsheet, the
    // result slips and the return alike.
    std::stable_sort(
        results.rows.begin(), results.rows.end(),
        [](const ClassResultRow &a, const ClassResultRow &b) { return a.mean_score > b.mean_score; });
    // A position is the place in the sorted list, so means of 70, 70 and 65 get 1, 2 and 3.
    for (qsizetype i = 0; i < results.rows.size(); ++i) {
        results.rows[i].position = int(i + 1);
        results.rows[i].stream_position = int(i + 1);
    }

    for (const QString &subject : std::as_const(results.subjects)) {
        const int count = subjectCounts.value(subject);
        // Happens when a listed subject has no mark of the chosen exam type, or none at all.
        if (count < 1) {
            results.subject_means.insert(subject, 0.0);
            results.subject_grades.insert(subject, kNoGrade);
            continue;
        }
        const double mean = subjectTotals.value(subject) / count;
        results.subject_means.insert(subject, mean);
        results.subject_grades.insert(subject, registry->gradeForScore(results.curriculum_id, mean).code);
    }

    results.learner_count = int(results.rows.size());
    if (learnersWithMarks > 0) {
        // Averages the learners' means, so each learner with marks weighs the same: four marks of
        // 80 for one and a single 40 for another give 60, not 72.
        results.class_mean = sumOfMeans / learnersWithMarks;
        results.class_grade = registry->gradeForScore(results.curriculum_id, results.class_mean).code;
    } else {
        results.class_mean = 0.0;
        results.class_grade = kNoGrade;
    }
    return results;
}

// Writes one line per learner, in ranking order. The whole grade is taken, across streams,
// curricula and exam types; the subject narrows the figures but not the learners.
QString DatabaseManager::exportSbaCsv(const QString &grade, const QString &term, const QString &academicYear,
                                      const QString &subject) const {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    const QString year = academicYear.trimmed().isEmpty() ? academicYearSetting() : academicYear.trimmed();
    const QString subjectName = subject.trimmed();
    const ClassResults results = buildClassResults(grade, QString(), term, year, QString(), QString());

    QString text =
        QStringLiteral("ASSESSMENT_NUMBER,UPI,LEARNER_NAME,GENDER,GRADE,STREAM,CURRICULUM,"
                       "FORMATIVE_COMPONENT,PROJECT_PRACTICAL,SUMMATIVE_EXAM,MEAN_SCORE,GRADE_BAND,POINTS\n");
    if (results.rows.isEmpty()) return text;

    struct Component {
        double sum = 0.0;
        int count = 0;
    };
    struct Components {
        Component formative, project, summative;
    };
    QHash<int, Components> components;
    QSqlQuery marks =
        termMarks(database(), QStringLiteral("a.exam_type, a.score"), grade, term, year, subjectName);
    while (marks.next()) {
        const QString type = marks.value(1).toString().toLower();
        Components &c = components[marks.value(0).toInt()];
        // The first match wins, so the order of the tests matters: "CAT Project" counts as
        // formative, "Practical" as project, and a type that matches nothing, such as "End Term",
        // as summative.
        Component &part = (type.contains(QLatin1String("formative")) || type.contains(QLatin1String("cat")) ||
                           type.contains(QLatin1String("opener")))
                              ? c.formative
                          : (type.contains(QLatin1String("project")) ||
                             type.contains(QLatin1String("practical")) || type.contains(QLatin1String("sba")))
                              ? c.project
                              : c.summative;
        part.sum += marks.value(2).toDouble();
        ++part.count;
    }

    // QString::number ignores the locale and writes a decimal point, so the unquoted numbers
    // cannot split a CSV field.
    const auto number = [](double value) { return QString::number(value, 'f', 1); };
    for (const ClassResultRow &row : results.rows) {
        const StudentRecord &s = row.student;
        const QString learnerCurriculum = registry->normalizeCurriculumId(s.curriculum_id, s.grade_level);
        // For year 2025 and admission number ADM-001 the text ends in "-2025-ADM001"; removing the
        // hyphens there keeps the number one part.
        const QString assessmentNo = QStringLiteral("%1-%2-%3")
                                         .arg(registry->findCurriculum(learnerCurriculum).shortName, year,
                                              QString(s.admission_no).remove(QLatin1Char('-')));

        double baseMean = row.mean_score;
        QString baseBand = row.grade_band;
        double basePoints = row.total_points_real;
        // With a mark in the named subject, the latest score, its stored rubric and the points of
        // its band replace the figures over all marks.
        if (!subjectName.isEmpty() && row.scores.contains(subjectName)) {
            baseMean = row.scores.value(subjectName);
            baseBand = row.rubrics.value(subjectName);
            basePoints = registry->gradeForScore(learnerCurriculum, baseMean).points;
        }
        const Components c = components.value(s.id);
        // Captures baseMean by value, so it must come after the subject's figures are set.
        // Formative marks of 40 and 60 give 50.0; a component without marks repeats the base mean.
        const auto component = [baseMean](const Component &part) {
            return part.count > 0 ? part.sum / part.count : baseMean;
        };

        // The thirteen fields must keep the order of the header above. The UPI column falls back
        // to the admission number.
        const QStringList fields = {csvQuote(assessmentNo),
                                    csvQuote(s.nemis_upi.isEmpty() ? s.admission_no : s.nemis_upi),
                                    csvQuote(s.full_name),
                                    csvQuote(s.gender),
                                    csvQuote(s.grade_level),
                                    csvQuote(s.stream),
                                    csvQuote(learnerCurriculum),
                                    number(component(c.formative)),
                                    number(component(c.project)),
                                    number(component(c.summative)),
                                    number(baseMean),
                                    csvQuote(baseBand),
                                    number(basePoints)};
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

} // namespace quellora
