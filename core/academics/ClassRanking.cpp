#include "core/academics/ClassRanking.h"

#include "core/util/Csv.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quellora {

namespace {

const QLatin1String kNoGrade("---");

bool examTypeFilterSet(const QString &examType) {
    return !examType.isEmpty() && examType != QLatin1String("All Exams") &&
           examType != QLatin1String("All Assessment Types");
}

// A class's term holds a handful of subject and exam-type spellings among thousands of marks:
// each spelling is folded once, and a sitting is its learner and the number of its folded pair.
// Folded and keyed mark by mark, the sittings cost a broadsheet of 2,000 learners more than
// reading its marks.
class SittingNumbers {
public:
    // The number of the sitting's folded subject and exam type, the same for every spelling.
    int of(const QString &subject, const QString &examType) {
        const std::pair<QString, QString> spelled{subject, examType};
        const auto known = m_spelled.constFind(spelled);
        if (known != m_spelled.constEnd()) return known.value();
        const QString folded = storedSittingKey(subject, examType);
        const auto numbered = m_folded.constFind(folded);
        const int number = numbered != m_folded.constEnd() ? numbered.value() : int(m_folded.size());
        if (numbered == m_folded.constEnd()) {
            m_folded.insert(folded, number);
            m_foldedExamTypes.append(nameFold(examType));
        }
        m_spelled.insert(spelled, number);
        return number;
    }
    const QString &foldedExamType(int number) const { return m_foldedExamTypes.at(number); }

    // One learner's sitting among every learner's.
    static quint64 key(int studentId, int number) {
        return (quint64(quint32(studentId)) << 32) | quint32(number);
    }

private:
    QHash<std::pair<QString, QString>, int> m_spelled;
    QHash<QString, int> m_folded;
    QStringList m_foldedExamTypes;
};

} // namespace

QString storedSittingKey(const QString &subject, const QString &examType) {
    return nameFold(subject) + QChar(u'\x1f') + nameFold(examType);
}

QString markSittingKey(int studentId, const QString &term, const QString &year, const QString &subject,
                       const QString &examType) {
    const QChar separator(u'\x1f');
    return QString::number(studentId) + separator + term + separator + year + separator +
           storedSittingKey(subject, examType);
}

double shownMark(double score) {
    return std::round(score);
}

void rankClassResults(ClassResults &results, const QList<StudentRecord> &learners,
                      const QStringList &curriculumSubjects, const QList<TermMark> &marks,
                      const GradeCode &gradeCode) {
    QHash<int, qsizetype> rowOfLearner;
    results.rows.clear();
    results.rows.reserve(learners.size());
    for (const StudentRecord &learner : learners) {
        rowOfLearner.insert(learner.id, results.rows.size());
        ClassResultRow row;
        row.student = learner;
        results.rows.append(row);
    }

    const bool byExamType = examTypeFilterSet(results.exam_type);
    // The exam type chosen is a sitting, however its marks spell it.
    const QString examTypeFolded = nameFold(results.exam_type);
    QStringList assessedSubjects;
    // The points of the mark each cell shows, by row and subject.
    QList<QHash<QString, double>> shownPoints(results.rows.size());
    // The marks are of one term and year; oldest first, so the last of a sitting is its newest.
    SittingNumbers sittings;
    QList<int> sittingOf(marks.size());
    QHash<quint64, qsizetype> newestOfSitting;
    newestOfSitting.reserve(marks.size());
    for (qsizetype i = 0; i < marks.size(); ++i) {
        sittingOf[i] = sittings.of(marks.at(i).subject, marks.at(i).exam_type);
        newestOfSitting.insert(SittingNumbers::key(marks.at(i).student_id, sittingOf.at(i)), i);
    }
    for (qsizetype i = 0; i < marks.size(); ++i) {
        const TermMark &mark = marks.at(i);
        const auto found = rowOfLearner.constFind(mark.student_id);
        if (found == rowOfLearner.constEnd()) continue;
        if (newestOfSitting.value(SittingNumbers::key(mark.student_id, sittingOf.at(i))) != i) continue;
        if (!assessedSubjects.contains(mark.subject)) assessedSubjects << mark.subject;
        if (byExamType && mark.exam_type != results.exam_type &&
            sittings.foldedExamType(sittingOf.at(i)) != examTypeFolded)
            continue;

        ClassResultRow &row = results.rows[found.value()];
        row.scores.insert(mark.subject, shownMark(mark.score));
        row.rubrics.insert(mark.subject, mark.rubric_level);
        shownPoints[found.value()].insert(mark.subject, mark.points);
    }

    // A row adds up what it shows: one figure a subject, as printed. A second exam type of a
    // subject, or an older mark of a sitting, that no cell shows counts nowhere.
    QHash<QString, double> subjectTotals;
    QHash<QString, int> subjectCounts;
    for (qsizetype i = 0; i < results.rows.size(); ++i) {
        ClassResultRow &row = results.rows[i];
        for (auto cell = row.scores.cbegin(); cell != row.scores.cend(); ++cell) {
            row.total_score += cell.value();
            row.total_points_real += shownPoints.at(i).value(cell.key());
            subjectTotals[cell.key()] += cell.value();
            ++subjectCounts[cell.key()];
        }
    }

    results.subjects.clear();
    for (const QString &subject : curriculumSubjects) {
        if (assessedSubjects.isEmpty() || assessedSubjects.contains(subject)) results.subjects << subject;
    }
    for (const QString &subject : std::as_const(assessedSubjects)) {
        if (!results.subjects.contains(subject)) results.subjects << subject;
    }

    double sumOfMeans = 0.0;
    int learnersWithMarks = 0;
    for (qsizetype i = 0; i < results.rows.size(); ++i) {
        ClassResultRow &row = results.rows[i];
        row.total_points = int(std::lround(row.total_points_real));
        if (row.scores.isEmpty()) {
            row.mean_score = 0.0;
            row.grade_band = kNoGrade;
            continue;
        }
        row.mean_score = row.total_score / double(row.scores.size());
        row.grade_band = gradeCode(row.student.curriculum_id, row.mean_score);
        sumOfMeans += row.mean_score;
        ++learnersWithMarks;
    }

    // Stable, so equal means keep admission-number order wherever the ranking is shown.
    std::stable_sort(
        results.rows.begin(), results.rows.end(),
        [](const ClassResultRow &a, const ClassResultRow &b) { return a.mean_score > b.mean_score; });
    for (qsizetype i = 0; i < results.rows.size(); ++i) {
        results.rows[i].position = int(i + 1);
        results.rows[i].stream_position = int(i + 1);
    }

    results.subject_means.clear();
    results.subject_grades.clear();
    for (const QString &subject : std::as_const(results.subjects)) {
        const int count = subjectCounts.value(subject);
        if (count < 1) {
            results.subject_means.insert(subject, 0.0);
            results.subject_grades.insert(subject, kNoGrade);
            continue;
        }
        const double mean = subjectTotals.value(subject) / count;
        results.subject_means.insert(subject, mean);
        results.subject_grades.insert(subject, gradeCode(results.curriculum_id, mean));
    }

    results.learner_count = int(results.rows.size());
    results.learners_with_marks = learnersWithMarks;
    if (learnersWithMarks > 0) {
        results.class_mean = sumOfMeans / learnersWithMarks;
        results.class_grade = gradeCode(results.curriculum_id, results.class_mean);
    } else {
        results.class_mean = 0.0;
        results.class_grade = kNoGrade;
    }
}

} // namespace quellora
