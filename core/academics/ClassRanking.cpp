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

QList<qsizetype> shownMarkPositions(const QList<TermMark> &marks, const QString &examType,
                                    const std::function<bool(int)> &counted, QStringList *assessedSubjects) {
    const bool byExamType = examTypeFilterSet(examType);
    // The exam type chosen is a sitting, however its marks spell it.
    const QString examTypeFolded = nameFold(examType);
    // The marks are of one term and year; oldest first, so the last of a sitting is its newest.
    SittingNumbers sittings;
    QList<int> sittingOf(marks.size());
    QHash<quint64, qsizetype> newestOfSitting;
    newestOfSitting.reserve(marks.size());
    for (qsizetype i = 0; i < marks.size(); ++i) {
        sittingOf[i] = sittings.of(marks.at(i).subject, marks.at(i).exam_type);
        newestOfSitting.insert(SittingNumbers::key(marks.at(i).student_id, sittingOf.at(i)), i);
    }
    // A cell is a learner's subject as spelled; the last mark met of it is the one it shows.
    QHash<QString, int> subjectNumbers;
    QHash<quint64, qsizetype> cellMark;
    cellMark.reserve(marks.size());
    for (qsizetype i = 0; i < marks.size(); ++i) {
        const TermMark &mark = marks.at(i);
        if (counted && !counted(mark.student_id)) continue;
        if (newestOfSitting.value(SittingNumbers::key(mark.student_id, sittingOf.at(i))) != i) continue;
        if (assessedSubjects && !assessedSubjects->contains(mark.subject)) *assessedSubjects << mark.subject;
        if (byExamType && mark.exam_type != examType &&
            sittings.foldedExamType(sittingOf.at(i)) != examTypeFolded)
            continue;
        const auto numbered = subjectNumbers.constFind(mark.subject);
        const int subject =
            numbered != subjectNumbers.constEnd() ? numbered.value() : int(subjectNumbers.size());
        if (numbered == subjectNumbers.constEnd()) subjectNumbers.insert(mark.subject, subject);
        cellMark.insert(SittingNumbers::key(mark.student_id, subject), i);
    }
    QList<qsizetype> shown = cellMark.values();
    std::sort(shown.begin(), shown.end());
    return shown;
}

QList<AssessmentRecord> marksShownBySubject(const QList<AssessmentRecord> &marks) {
    // Oldest first by id, each learner's term and year one learner of the rule, which knows no
    // term: a list of several terms keeps a figure a subject of each.
    QList<qsizetype> byAge(marks.size());
    for (qsizetype i = 0; i < marks.size(); ++i)
        byAge[i] = i;
    std::stable_sort(byAge.begin(), byAge.end(),
                     [&marks](qsizetype a, qsizetype b) { return marks.at(a).id < marks.at(b).id; });
    QHash<QString, int> periods;
    QList<TermMark> termMarks;
    termMarks.reserve(marks.size());
    for (const qsizetype i : std::as_const(byAge)) {
        const AssessmentRecord &mark = marks.at(i);
        const QString period = QString::number(mark.student_id) + QChar(u'\x1f') + mark.term +
                               QChar(u'\x1f') + mark.academic_year;
        const auto known = periods.constFind(period);
        const int learner = known != periods.constEnd() ? known.value() : int(periods.size());
        if (known == periods.constEnd()) periods.insert(period, learner);
        termMarks.append(TermMark{learner, mark.subject, mark.exam_type, mark.score, mark.rubric_level, 0.0});
    }
    QList<bool> shown(marks.size(), false);
    for (const qsizetype position : shownMarkPositions(termMarks, QString(), {}, nullptr))
        shown[byAge.at(position)] = true;
    QList<AssessmentRecord> kept;
    kept.reserve(marks.size());
    for (qsizetype i = 0; i < marks.size(); ++i)
        if (shown.at(i)) kept.append(marks.at(i));
    return kept;
}

QString positionText(int position) {
    return position > 0 ? QString::number(position) : QStringLiteral("-");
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

    QStringList assessedSubjects;
    // The points of the mark each cell shows, by row and subject.
    QList<QHash<QString, double>> shownPoints(results.rows.size());
    const QList<qsizetype> shown = shownMarkPositions(
        marks, results.exam_type, [&rowOfLearner](int learner) { return rowOfLearner.contains(learner); },
        &assessedSubjects);
    for (const qsizetype i : shown) {
        const TermMark &mark = marks.at(i);
        const qsizetype found = rowOfLearner.value(mark.student_id);
        ClassResultRow &row = results.rows[found];
        row.scores.insert(mark.subject, shownMark(mark.score));
        row.rubrics.insert(mark.subject, mark.rubric_level);
        shownPoints[found].insert(mark.subject, mark.points);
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

    // Stable, so equal means keep admission-number order wherever the ranking is shown. A learner
    // who sat nothing is listed after those ranked and holds no position: a mean of no marks is
    // no result to rank.
    std::stable_sort(results.rows.begin(), results.rows.end(),
                     [](const ClassResultRow &a, const ClassResultRow &b) {
                         if (a.scores.isEmpty() != b.scores.isEmpty()) return b.scores.isEmpty();
                         return a.mean_score > b.mean_score;
                     });
    for (qsizetype i = 0; i < results.rows.size(); ++i) {
        const int position = results.rows.at(i).scores.isEmpty() ? 0 : int(i + 1);
        results.rows[i].position = position;
        results.rows[i].stream_position = position;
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
