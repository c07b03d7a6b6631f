#include "core/academics/AssessmentStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/ScoreBands.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "services/exams/ExamAnalysis.h"
#include "services/exams/ExamAnalyzerEngine.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quellora {

namespace {

const QString kWholeSchool = QStringLiteral("All Classes / Whole School");

struct Spread {
    double mean = 0.0;
    double standardDeviation = 0.0;
};

// Population figures: the cohort is the whole group, not a sample of it.
Spread spreadOf(const QList<double> &scores) {
    Spread spread;
    if (scores.isEmpty()) return spread;
    double sum = 0.0;
    for (double score : scores)
        sum += score;
    spread.mean = sum / double(scores.size());
    double squares = 0.0;
    for (double score : scores)
        squares += (score - spread.mean) * (score - spread.mean);
    spread.standardDeviation = std::sqrt(squares / double(scores.size()));
    return spread;
}

bool countsAsGirl(const QString &gender) {
    return gender.startsWith(QLatin1Char('F'), Qt::CaseInsensitive);
}

QString wholePercent(double score) {
    return QString::number(score, 'f', 0);
}

void setSupport(LearnerAnalysis &learner) {
    if (scoreReaches(learner.meanScore, 80)) {
        learner.supportCategory = QStringLiteral("Gifted & Talented Exemplar (EE)");
        learner.supportPlan = QStringLiteral("Assign STEM/Pathway Olympiad mentorship & peer-coaching "
                                             "leadership; sustain %1 (%2%).")
                                  .arg(learner.strongestArea, wholePercent(learner.strongestScore));
    } else if (scoreReaches(learner.meanScore, 60) && scoreReaches(learner.weakestScore, 60)) {
        learner.supportCategory = QStringLiteral("Core Competency Mastery (ME)");
        learner.supportPlan = QStringLiteral("Target EE transition in %1 (currently %2%) via structured "
                                             "past-paper drills.")
                                  .arg(learner.weakestArea, wholePercent(learner.weakestScore));
    } else {
        learner.supportCategory = QStringLiteral("Targeted Remedial Watchlist");
        learner.supportPlan = QStringLiteral("Priority remedial clinic in %1 (%2%) + individualized strand "
                                             "worksheet & guardian review.")
                                  .arg(learner.weakestArea, wholePercent(learner.weakestScore));
    }
}

QString recommendationFor(double meanScore, double p, double d) {
    const QString pText = QString::number(p, 'f', 2);
    const QString dText = QString::number(d, 'f', 2);
    if (scoreReaches(meanScore, 85))
        return QStringLiteral("Exceptional Mastery (p=%1, D=%2) — Introduce advanced KICD extension tasks & "
                              "practical projects.")
            .arg(pText, dText);
    if (scoreReaches(meanScore, 72))
        return QStringLiteral("Strong Competency (p=%1, D=%2) — Reinforce Section B structured application "
                              "questions.")
            .arg(pText, dText);
    return QStringLiteral("Priority Strand Review (p=%1, D=%2) — Schedule departmental clinic & topic "
                          "re-teaching.")
        .arg(pText, dText);
}

// A school's marks name few curricula: each (text, grade) pair is normalised once.
class Grader {
public:
    GradeResult grade(const QString &curriculum, double score) {
        return CurriculumRegistry::instance()->gradeForScore(curriculum, score);
    }
    QString curriculumOf(const QString &stored, const QString &gradeLevel) {
        return m_curricula.normalized(stored, gradeLevel);
    }

private:
    CurriculumIdMemo m_curricula;
};

LearnerAnalysis analyzeLearner(int studentId, const QList<const AssessmentRecord *> &entries,
                               const QHash<int, StudentRecord> &lookup, Grader &grader) {
    LearnerAnalysis learner;
    learner.studentId = studentId;
    const AssessmentRecord &first = *entries.first();
    if (const auto record = lookup.constFind(studentId); record != lookup.constEnd()) {
        learner.admissionNo = record->admission_no;
        learner.learnerName = record->full_name;
        learner.gender = record->gender;
        learner.gradeLevel = record->grade_level;
        learner.stream = record->stream;
    } else {
        learner.admissionNo = first.admission_no;
        learner.learnerName = first.student_name;
        learner.gradeLevel = first.grade_level;
    }
    learner.entryCount = int(entries.size());
    learner.strongestScore = -1;
    learner.weakestScore = 101;
    double points = 0.0;
    for (const AssessmentRecord *entry : entries) {
        learner.totalScore += entry->score;
        points += entry->points;
        // Strict, so that on equal scores the first subject in subject order keeps the place.
        if (entry->score > learner.strongestScore) {
            learner.strongestArea = entry->subject;
            learner.strongestScore = entry->score;
        }
        if (entry->score < learner.weakestScore) {
            learner.weakestArea = entry->subject;
            learner.weakestScore = entry->score;
        }
    }
    learner.meanScore = learner.totalScore / learner.entryCount;
    learner.meanPoints = points / learner.entryCount;
    const GradeResult grade =
        grader.grade(grader.curriculumOf(first.curriculum_id, learner.gradeLevel), learner.meanScore);
    learner.rubric = grade.code;
    learner.rubricColor = grade.colour;
    setSupport(learner);
    return learner;
}

LearningAreaAnalysis analyzeArea(const QString &subject, const QList<const AssessmentRecord *> &entries,
                                 const QSet<int> &upper, const QSet<int> &lower, Grader &grader) {
    LearningAreaAnalysis area;
    area.learningArea = subject;
    area.entryCount = int(entries.size());
    area.lowestScore = 100;
    area.highestScore = 0;
    QList<double> scores;
    scores.reserve(entries.size());
    double points = 0.0;
    double upperSum = 0.0;
    double lowerSum = 0.0;
    int upperCount = 0;
    int lowerCount = 0;
    for (const AssessmentRecord *entry : entries) {
        const double score = entry->score;
        scores.append(score);
        points += entry->points;
        area.lowestScore = std::min(area.lowestScore, score);
        area.highestScore = std::max(area.highestScore, score);
        if (scoreReaches(score, 80))
            ++area.eeCount;
        else if (scoreReaches(score, 60))
            ++area.meCount;
        else if (scoreReaches(score, 40))
            ++area.aeCount;
        else
            ++area.beCount;
        if (upper.contains(entry->student_id)) {
            upperSum += score;
            ++upperCount;
        }
        if (lower.contains(entry->student_id)) {
            lowerSum += score;
            ++lowerCount;
        }
    }
    const Spread spread = spreadOf(scores);
    area.meanScore = spread.mean;
    area.standardDeviation = spread.standardDeviation;
    area.meanPoints = points / area.entryCount;
    const AssessmentRecord &first = *entries.first();
    const GradeResult grade =
        grader.grade(grader.curriculumOf(first.curriculum_id, first.grade_level), area.meanScore);
    area.rubric = grade.code;
    area.rubricColor = grade.colour;
    area.difficultyIndex = std::clamp(area.meanScore / 100.0, 0.0, 1.0);
    // A group without an entry in the area stands at the area's own extreme, so an area the
    // strongest learners did not sit does not read as one that failed to separate them.
    const double upperMean = upperCount > 0 ? upperSum / upperCount : area.highestScore;
    const double lowerMean = lowerCount > 0 ? lowerSum / lowerCount : area.lowestScore;
    area.discriminationIndex = std::clamp((upperMean - lowerMean) / 100.0, 0.05, 0.95);
    area.recommendation = recommendationFor(area.meanScore, area.difficultyIndex, area.discriminationIndex);
    return area;
}

template <typename Row> void rankByMean(QList<Row> &rows) {
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.meanScore > b.meanScore; });
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].rank = int(i + 1);
}

} // namespace

ExamAnalysisResult analyzeCohortMarks(ExamAnalysisResult result, const CohortMarks &marks) {
    Grader grader;
    result.entryCount = int(marks.entries.size());
    if (marks.entries.isEmpty()) {
        const GradeResult zero = grader.grade(marks.cohortCurriculum, 0.0);
        result.grade = zero.code;
        result.gradeColor = zero.colour;
        return result;
    }

    // Ordered maps: learners in ascending id, areas in ascending UTF-16 order of the exact
    // subject text, each keeping its entries in the order they were read.
    QMap<int, QList<const AssessmentRecord *>> byLearner;
    QMap<QString, QList<const AssessmentRecord *>> byArea;
    QList<double> scores;
    scores.reserve(marks.entries.size());
    double points = 0.0;
    int mastered = 0;
    int exceeding = 0;
    for (const AssessmentRecord &entry : marks.entries) {
        byLearner[entry.student_id].append(&entry);
        byArea[entry.subject].append(&entry);
        scores.append(entry.score);
        points += entry.points;
        if (scoreReaches(entry.score, 60)) {
            ++mastered;
            if (scoreReaches(entry.score, 80)) ++exceeding;
        }
    }

    const double n = double(scores.size());
    const Spread spread = spreadOf(scores);
    std::sort(scores.begin(), scores.end());
    result.meanScore = spread.mean;
    result.medianScore = scores.at(scores.size() / 2);
    result.standardDeviation = spread.standardDeviation;
    result.meanPoints = points / n;
    const GradeResult grade = grader.grade(marks.cohortCurriculum, result.meanScore);
    result.grade = grade.code;
    result.gradeColor = grade.colour;
    result.masteryRate = mastered * 100.0 / n;
    result.exceedingRate = exceeding * 100.0 / n;
    result.valueAdded = result.meanScore - result.targetMean;

    double girlsSum = 0.0;
    double boysSum = 0.0;
    int girls = 0;
    int boys = 0;
    result.learners.reserve(byLearner.size());
    for (auto it = byLearner.cbegin(); it != byLearner.cend(); ++it) {
        LearnerAnalysis learner = analyzeLearner(it.key(), it.value(), marks.learners, grader);
        if (countsAsGirl(learner.gender)) {
            girlsSum += learner.meanScore;
            ++girls;
        } else {
            boysSum += learner.meanScore;
            ++boys;
        }
        result.learners.append(std::move(learner));
    }
    rankByMean(result.learners);

    for (const LearnerAnalysis &learner : std::as_const(result.learners))
        if (!scoreReaches(learner.meanScore, 72) || !scoreReaches(learner.weakestScore, 65))
            result.watchlist.append(learner);
    if (result.watchlist.isEmpty())
        result.watchlist = result.learners.mid(qMax(0, result.learners.size() - 3));

    result.learnerCount = int(result.learners.size());
    result.highestLearnerMean = result.learners.first().meanScore;
    result.lowestLearnerMean = result.learners.last().meanScore;
    result.girlsMean = girls > 0 ? girlsSum / girls : result.meanScore;
    result.boysMean = boys > 0 ? boysSum / boys : result.meanScore;

    // With one learner the two groups are the same learner, so every D comes out at its floor.
    const int groupSize = result.learnerCount >= 6 ? result.learnerCount / 3 : 1;
    QSet<int> upper;
    QSet<int> lower;
    for (int i = 0; i < groupSize; ++i) {
        upper.insert(result.learners.at(i).studentId);
        lower.insert(result.learners.at(result.learnerCount - 1 - i).studentId);
    }

    result.learningAreas.reserve(byArea.size());
    for (auto it = byArea.cbegin(); it != byArea.cend(); ++it)
        result.learningAreas.append(analyzeArea(it.key(), it.value(), upper, lower, grader));
    rankByMean(result.learningAreas);
    return result;
}

namespace {

// The read and the analysis, with everything read freed on return.
Fetched<ExamAnalysisResult> analyzeStoredMarks(ExamAnalysisResult labels, const QString &classFilter,
                                               const QString &term) {
    DatabaseManager *dbm = DatabaseManager::instance();
    // A teacher reaches only the learners of their scope, and through the lookup's fallback
    // too: an empty scope is an empty cohort, never the school.
    const UserRecord user = dbm->currentUser();
    CohortMarks marks;
    marks.cohortCurriculum = CurriculumRegistry::instance()->normalizeCurriculumId(QString(), classFilter);
    // A register or marks that could not be read fail the analysis, never an empty cohort.
    Fetched<QList<StudentRecord>> read =
        dbm->fetchStudentsForUser(user, QString(), classFilter, QString(), QString());
    if (read.ok() && read.value().isEmpty())
        read = dbm->fetchStudentsForUser(user, QString(), QString(), QString(), QString());
    if (!read.ok()) return failedAs<ExamAnalysisResult>(read);
    QList<StudentRecord> learners = std::move(read).value();
    marks.learners.reserve(learners.size());
    for (StudentRecord &learner : learners)
        marks.learners.insert(learner.id, std::move(learner));

    // One year's marks only: the same term of an earlier year is another cohort's exam.
    Fetched<QList<AssessmentRecord>> entries =
        dbm->assessments().fetchMarksForAnalysis(user, classFilter, term, labels.academicYear);
    if (!entries.ok()) return failedAs<ExamAnalysisResult>(entries);
    marks.entries = std::move(entries).value();
    const Fetched<TeacherScope> scope = dbm->resolveTeacherScope(user);
    if (!scope.ok()) return failedAs<ExamAnalysisResult>(scope);
    if (scope.value().restricted)
        marks.entries.removeIf(
            [&marks](const AssessmentRecord &entry) { return !marks.learners.contains(entry.student_id); });
    return Fetched<ExamAnalysisResult>::rows(analyzeCohortMarks(std::move(labels), marks));
}

// The size of read from which the memory it leaves behind is laid out anew and handed back:
// more than a class's term, a small school's year.
constexpr int kMarksWorthHandingBack = 5000;

// The marks of a whole school are read as hundreds of megabytes of small blocks; freed, the
// allocator would keep them apart and their pages mapped for the life of the process.
void releaseFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Each text of the result in a fixed order, the watchlist aside (its rows are copies of
// learners' rows).
template <typename Visit> void eachText(ExamAnalysisResult &result, Visit visit) {
    for (QString *text :
         {&result.cohortLabel, &result.term, &result.academicYear, &result.grade, &result.gradeColor})
        visit(*text);
    for (LearningAreaAnalysis &area : result.learningAreas)
        for (QString *text : {&area.learningArea, &area.rubric, &area.rubricColor, &area.recommendation})
            visit(*text);
    for (LearnerAnalysis &learner : result.learners)
        for (QString *text :
             {&learner.admissionNo, &learner.learnerName, &learner.gender, &learner.gradeLevel,
              &learner.stream, &learner.rubric, &learner.rubricColor, &learner.strongestArea,
              &learner.weakestArea, &learner.supportCategory, &learner.supportPlan})
            visit(*text);
}

// The result's texts laid out anew once the read is freed. Made while the marks were still
// held, its strings filled the small gaps the read left all over its memory, and would keep
// every one of those pages alive. They are packed into one block, released, the free memory
// merged, and made again from the block, together in memory now free; repeated texts are made
// once and shared.
ExamAnalysisResult gathered(ExamAnalysisResult result) {
    QString packed;
    QList<qsizetype> ends;
    eachText(result, [&](QString &text) {
        packed += text;
        ends.append(packed.size());
        text = QString();
    });
    QList<int> watched;
    watched.reserve(result.watchlist.size());
    for (const LearnerAnalysis &learner : std::as_const(result.watchlist))
        watched.append(learner.studentId);
    result.watchlist = {};
    releaseFreeMemory();

    SharedTexts texts;
    qsizetype next = 0;
    qsizetype start = 0;
    eachText(result, [&](QString &text) {
        const qsizetype end = ends.at(next++);
        text = texts.shared(QString::fromRawData(packed.constData() + start, end - start));
        start = end;
    });
    QHash<int, qsizetype> rowOf;
    rowOf.reserve(result.learners.size());
    for (qsizetype row = 0; row < result.learners.size(); ++row)
        rowOf.insert(result.learners.at(row).studentId, row);
    result.watchlist.reserve(watched.size());
    for (int studentId : std::as_const(watched))
        result.watchlist.append(result.learners.at(rowOf.value(studentId)));
    return result;
}

} // namespace

Fetched<ExamAnalysisResult> ExamAnalyzerEngine::analyzeExamResults(const QString &classFilter,
                                                                   const QString &term,
                                                                   double targetMean) const {
    DatabaseManager *dbm = DatabaseManager::instance();
    ExamAnalysisResult labels;
    labels.cohortLabel = classFilter.isEmpty() ? kWholeSchool : classFilter;
    labels.term = term;
    // The report is printed under these: never under a term or year the settings did not give.
    const Fetched<SchoolPeriod> period = dbm->settings().readPeriod(
        labels.term, labels.academicYear, QStringLiteral("Term 3"), QStringLiteral("no analysis was made"));
    if (!period.ok()) return failedAs<ExamAnalysisResult>(period);
    labels.term = period.value().term;
    labels.academicYear = period.value().year;
    labels.targetMean = targetMean;

    Fetched<ExamAnalysisResult> read = analyzeStoredMarks(std::move(labels), classFilter, term);
    if (!read.ok()) return read;
    // A class's marks leave few blocks behind, and handing memory back walks the whole heap.
    if (read.value().entryCount < kMarksWorthHandingBack) return read;
    ExamAnalysisResult result = gathered(std::move(read).value());
    releaseFreeMemory();
    return Fetched<ExamAnalysisResult>::rows(std::move(result));
}

} // namespace quellora
