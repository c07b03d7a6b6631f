#include "core/academics/ClassResultsBuilder.h"

#include "core/academics/ClassHistory.h"
#include "core/academics/ClassRanking.h"
#include "core/academics/ClassStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/learners/StudentStore.h"
#include "core/learners/TeacherScopes.h"
#include "core/util/Csv.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace quellora {

namespace {

// The term's marks of the learners, one subject's when given, oldest first, so that of several
// marks of one subject the latest saved is the one a cell shows; of a sitting, the one counted. Read by the
// learners' ids: a class of an earlier year holds learners who are in another grade now, or have left.
Fetched<QList<TermMark>> readTermMarks(const QSqlDatabase &db, const QList<StudentRecord> &learners,
                                       const QString &term, const QString &year,
                                       const QString &subject = QString()) {
    QList<TermMark> marks;
    // Bound values per statement stay well below SQLite's limit of variables.
    constexpr qsizetype kChunk = 400;
    for (qsizetype start = 0; start < learners.size(); start += kChunk) {
        const QList<StudentRecord> chunk = learners.mid(start, kChunk);
        QStringList placeholders;
        for (qsizetype i = 0; i < chunk.size(); ++i)
            placeholders << QStringLiteral(":s%1").arg(i);
        QString sql =
            QStringLiteral("SELECT a.student_id, a.subject, a.exam_type, a.score, a.rubric_level, "
                           "COALESCE(NULLIF(a.points_real, 0.0), CAST(a.points AS REAL)) AS points_real "
                           "FROM assessments a WHERE a.term = :term AND a.academic_year = :year AND "
                           "a.superseded = 0 AND a.student_id IN (%1)")
                .arg(placeholders.join(QStringLiteral(", ")));
        if (!subject.isEmpty()) sql += QLatin1String(" AND a.subject = :subject");
        sql += QLatin1String(" ORDER BY a.id ASC");
        SqlQuery query(db, sql);
        query.bind(QStringLiteral(":term"), textOrEmpty(term));
        query.bind(QStringLiteral(":year"), textOrEmpty(year));
        for (qsizetype i = 0; i < chunk.size(); ++i)
            query.bind(placeholders.at(i), chunk.at(i).id);
        if (!subject.isEmpty()) query.bind(QStringLiteral(":subject"), subject);
        const Fetched<QList<TermMark>> read = fetchRows(query, [](const SqlQuery &q) {
            return TermMark{q.integer("student_id"), q.text("subject"),      q.text("exam_type"),
                            q.real("score"),         q.text("rubric_level"), q.real("points_real")};
        });
        if (!read.ok()) return read;
        marks += read.value();
    }
    // A learner's marks are all in one chunk, oldest first.
    return Fetched<QList<TermMark>>::rows(std::move(marks));
}

} // namespace

Fetched<ClassResults> ClassResultsBuilder::buildClassResults(const QString &grade, const QString &stream,
                                                             const QString &term, const QString &academicYear,
                                                             const QString &examType,
                                                             const QString &curriculum,
                                                             const TeacherScope &scope) const {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    ClassResults results;
    results.grade_level = grade;
    results.stream = stream;
    results.term = term;
    results.academic_year = academicYear;
    results.exam_type = examType;

    const bool byCurriculum = choiceFilterSet(curriculum);
    const QString curriculumFilter =
        byCurriculum ? registry->normalizeCurriculumId(curriculum, grade) : QString();
    const bool byStream = streamFilterSet(stream);

    // A class that could not be read is no class of nobody, and marks that could not be read
    // rank no learner last.
    const StudentStore learnerRegister(m_db, m_actor);
    Fetched<QList<StudentRecord>> read =
        learnerRegister.fetchStudents(QString(), grade, QStringLiteral("Active"));
    if (!read.ok()) return failedAs<ClassResults>(read);
    QList<StudentRecord> learners = std::move(read).value();
    // The class of the term and year as it was: learners a closing filed in the grade that year
    // are in it, wherever they are now, and those it has moved out since are not.
    const Fetched<QList<StudentRecord>> filed = learnerRegister.fetchStudentsFiledIn(grade, academicYear);
    if (!filed.ok()) return failedAs<ClassResults>(filed);
    if (!filed.value().isEmpty()) {
        QSet<int> listed;
        for (const StudentRecord &learner : std::as_const(learners))
            listed.insert(learner.id);
        for (const StudentRecord &learner : filed.value())
            if (!listed.contains(learner.id)) learners.append(learner);
        std::stable_sort(
            learners.begin(), learners.end(),
            [](const StudentRecord &a, const StudentRecord &b) { return a.admission_no < b.admission_no; });
    }
    const Fetched<QHash<int, PeriodClass>> held =
        ClassHistory(m_db, m_actor).classesDuring(learners, term, academicYear);
    if (!held.ok()) return failedAs<ClassResults>(held);
    const bool byGrade = gradeFilterSet(grade);
    learners.removeIf([&](const StudentRecord &s) {
        const PeriodClass then = held.value().value(s.id);
        // A learner whose class then is not known is in no class of that period; one not filed is
        // of the class now only while active, as the sheet of the current term lists them.
        if (!then.known || (!then.filed && s.status != QLatin1String("Active"))) return true;
        // A teacher's sheet of a closed term holds the learners filed then in her classes.
        return (byGrade && then.grade_level != grade) || (byStream && then.stream != stream) ||
               (byCurriculum && s.curriculum_id != curriculumFilter) || !learnerInScopeDuring(s, then, scope);
    });
    // Shown as the learner was then: the sheet's stream column, the grade its return names.
    for (StudentRecord &learner : learners) {
        const PeriodClass then = held.value().value(learner.id);
        learner.grade_level = then.grade_level;
        learner.stream = then.stream;
    }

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
    const Fetched<QList<SubjectRecord>> subjects =
        ClassStore(m_db, m_actor).fetchSubjects(QString(), QString(), QString(), results.curriculum_id);
    if (!subjects.ok()) return failedAs<ClassResults>(subjects);
    for (const SubjectRecord &subject : subjects.value()) {
        if (subject.status == QLatin1String("Active") && !curriculumSubjects.contains(subject.name))
            curriculumSubjects << subject.name;
    }
    if (curriculumSubjects.isEmpty())
        curriculumSubjects = registry->findCurriculum(results.curriculum_id).learningAreas;

    // Every mark of the term for the class in one statement.
    Fetched<QList<TermMark>> marks = readTermMarks(m_db, learners, term, academicYear);
    if (!marks.ok()) return failedAs<ClassResults>(marks);
    rankClassResults(results, learners, curriculumSubjects, marks.value(),
                     [registry](const QString &curriculumId, double score) {
                         return registry->gradeForScore(curriculumId, score).code;
                     });
    return Fetched<ClassResults>::rows(std::move(results));
}

Fetched<QString> ClassResultsBuilder::exportSbaCsv(const QString &grade, const QString &term,
                                                   const QString &academicYear,
                                                   const QString &subject) const {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    QString year = academicYear.trimmed();
    if (year.isEmpty()) {
        const Fetched<QString> current = settings().readAcademicYear();
        if (!current.ok()) return current;
        year = current.value();
    }
    const QString subjectName = subject.trimmed();
    const Fetched<ClassResults> built = buildClassResults(grade, QString(), term, year, QString(), QString());
    if (!built.ok()) return failedAs<QString>(built);
    const ClassResults &results = built.value();

    QString text =
        QStringLiteral("ASSESSMENT_NUMBER,UPI,LEARNER_NAME,GENDER,GRADE,STREAM,CURRICULUM,"
                       "FORMATIVE_COMPONENT,PROJECT_PRACTICAL,SUMMATIVE_EXAM,MEAN_SCORE,GRADE_BAND,POINTS\n");
    if (results.rows.isEmpty()) return Fetched<QString>::rows(text);

    struct Component {
        double sum = 0.0;
        int count = 0;
    };
    struct Components {
        Component formative, project, summative;
    };
    QHash<int, Components> components;
    QList<StudentRecord> ranked;
    ranked.reserve(results.rows.size());
    for (const ClassResultRow &row : results.rows)
        ranked.append(row.student);
    const Fetched<QList<TermMark>> subjectMarks = readTermMarks(m_db, ranked, term, year, subjectName);
    if (!subjectMarks.ok()) return failedAs<QString>(subjectMarks);
    for (const TermMark &mark : subjectMarks.value()) {
        // Read as a sitting's exam type is, so a phone's full-width "ＣＡＴ 1" is a CAT.
        const QString type = nameFold(mark.exam_type);
        Components &c = components[mark.student_id];
        Component &part = (type.contains(QLatin1String("formative")) || type.contains(QLatin1String("cat")) ||
                           type.contains(QLatin1String("opener")))
                              ? c.formative
                          : (type.contains(QLatin1String("project")) ||
                             type.contains(QLatin1String("practical")) || type.contains(QLatin1String("sba")))
                              ? c.project
                              : c.summative;
        // Each mark as the broadsheet shows it, so a component of one mark is the learner's cell.
        part.sum += shownMark(mark.score);
        ++part.count;
    }

    const auto number = [](double value) { return QString::number(value, 'f', 1); };
    for (const ClassResultRow &row : results.rows) {
        const StudentRecord &s = row.student;
        const QString learnerCurriculum = registry->normalizeCurriculumId(s.curriculum_id, s.grade_level);
        const QString assessmentNo = QStringLiteral("%1-%2-%3")
                                         .arg(registry->findCurriculum(learnerCurriculum).shortName, year,
                                              QString(s.admission_no).remove(QLatin1Char('-')));

        double baseMean = row.mean_score;
        QString baseBand = row.grade_band;
        double basePoints = row.total_points_real;
        if (!subjectName.isEmpty() && row.scores.contains(subjectName)) {
            baseMean = row.scores.value(subjectName);
            baseBand = row.rubrics.value(subjectName);
            basePoints = registry->gradeForScore(learnerCurriculum, baseMean).points;
        }
        const Components c = components.value(s.id);
        const auto component = [baseMean](const Component &part) {
            return part.count > 0 ? part.sum / part.count : baseMean;
        };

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
    return Fetched<QString>::rows(text);
}

} // namespace quellora
