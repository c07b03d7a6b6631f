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
#include <numeric>
#include <vector>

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

// A list of scores given as how many marks carry each.
struct ScoreCounts {
    QMap<double, int> counts;
    int marks = 0;

    void add(double score, int count) {
        counts[score] += count;
        marks += count;
    }
    // Population figures about the mean given: the cohort is the whole group, not a sample of it.
    Spread spread(double sum) const {
        Spread spread;
        if (marks == 0) return spread;
        spread.mean = sum / double(marks);
        double squares = 0.0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            squares += it.value() * (it.key() - spread.mean) * (it.key() - spread.mean);
        spread.standardDeviation = std::sqrt(squares / double(marks));
        return spread;
    }
    // The score at place `index` of the scores in ascending order.
    double at(int index) const {
        int passed = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            passed += it.value();
            if (index < passed) return it.key();
        }
        return 0.0;
    }
    // How many of the scores reach the bound.
    int reaching(double bound) const {
        int reached = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (scoreReaches(it.key(), bound)) reached += it.value();
        return reached;
    }
};

// groups: the learner's marks, a group per subject in subject order.
LearnerAnalysis analyzeLearner(int studentId, const QList<const MarkGroup *> &groups,
                               const QHash<int, CohortLearner> &lookup, Grader &grader) {
    LearnerAnalysis learner;
    learner.studentId = studentId;
    const MarkGroup &first = *groups.first();
    // Every group's learner is among the cohort's learners.
    const CohortLearner &record = lookup.value(studentId);
    learner.admissionNo = record.admission_no;
    learner.learnerName = record.full_name;
    learner.gender = record.gender;
    learner.gradeLevel = record.grade_level;
    learner.stream = record.stream;
    learner.strongestScore = -1;
    learner.weakestScore = 101;
    double points = 0.0;
    for (const MarkGroup *group : groups) {
        learner.entryCount += group->marks;
        learner.totalScore += group->total;
        points += group->points;
        // Strict, so that on equal scores the first subject in subject order keeps the place.
        if (group->highest > learner.strongestScore) {
            learner.strongestArea = group->subject;
            learner.strongestScore = group->highest;
        }
        if (group->lowest < learner.weakestScore) {
            learner.weakestArea = group->subject;
            learner.weakestScore = group->lowest;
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

// groups: the area's marks, a group per learner in the order of the marks list.
LearningAreaAnalysis analyzeArea(const QString &subject, const QList<const MarkGroup *> &groups,
                                 const ScoreCounts &scores, const QSet<int> &upper, const QSet<int> &lower,
                                 const QHash<int, CohortLearner> &learners, Grader &grader) {
    LearningAreaAnalysis area;
    area.learningArea = subject;
    area.entryCount = scores.marks;
    area.lowestScore = 100;
    area.highestScore = 0;
    double points = 0.0;
    double upperSum = 0.0;
    double lowerSum = 0.0;
    int upperCount = 0;
    int lowerCount = 0;
    // Added in the order of the marks list, as a mean on a bound is worked out wherever it is shown.
    double sum = 0.0;
    for (const MarkGroup *group : groups) {
        sum += group->total;
        points += group->points;
        area.lowestScore = std::min(area.lowestScore, group->lowest);
        area.highestScore = std::max(area.highestScore, group->highest);
        if (upper.contains(group->student_id)) {
            upperSum += group->total;
            upperCount += group->marks;
        }
        if (lower.contains(group->student_id)) {
            lowerSum += group->total;
            lowerCount += group->marks;
        }
    }
    const int exceeding = scores.reaching(80);
    const int meeting = scores.reaching(60);
    const int approaching = scores.reaching(40);
    area.eeCount = exceeding;
    area.meCount = meeting - exceeding;
    area.aeCount = approaching - meeting;
    area.beCount = scores.marks - approaching;
    const Spread spread = scores.spread(sum);
    area.meanScore = spread.mean;
    area.standardDeviation = spread.standardDeviation;
    area.meanPoints = points / area.entryCount;
    const MarkGroup &first = *groups.first();
    const GradeResult grade =
        grader.grade(grader.curriculumOf(first.curriculum_id, learners.value(first.student_id).grade_level),
                     area.meanScore);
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

// The rows' places are sorted, then each row is moved once to its own: a row holds a dozen
// texts, and a school's learners sorted in place were moved over and over. The same sort over
// the same means leaves equal means in the same order.
template <typename Row> void rankByMean(QList<Row> &rows) {
    const Row *held = rows.constData();
    std::vector<qsizetype> order(size_t(rows.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(),
              [held](qsizetype a, qsizetype b) { return held[a].meanScore > held[b].meanScore; });
    QList<Row> ranked;
    ranked.reserve(rows.size());
    for (const qsizetype at : order)
        ranked.append(std::move(rows[at]));
    rows = std::move(ranked);
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].rank = int(i + 1);
}

} // namespace

ExamAnalysisResult analyzeCohortMarks(ExamAnalysisResult result, const CohortMarks &marks) {
    Grader grader;
    // Learners in ascending id, areas in ascending UTF-16 order of the exact subject text, each
    // keeping its groups in the order they were read. A school's learners are gathered by one
    // sort of the groups, not a list each; a group's subject is most often the very text of one
    // met before, and is then found without comparing it.
    std::vector<std::pair<int, const MarkGroup *>> byLearner;
    byLearner.reserve(size_t(marks.grouped.groups.size()));
    QMap<QString, QList<const MarkGroup *>> byArea;
    // The subject texts met, by where their characters are held and their length.
    struct AreaText {
        const QChar *characters;
        qsizetype length;
        QList<const MarkGroup *> *groups;
    };
    std::vector<AreaText> areaOfText;
    double sum = 0.0;
    double points = 0.0;
    for (const MarkGroup &group : marks.grouped.groups) {
        byLearner.emplace_back(group.student_id, &group);
        const QString &subject = group.subject;
        auto known = std::find_if(areaOfText.begin(), areaOfText.end(), [&](const AreaText &area) {
            return area.characters == subject.constData() && area.length == subject.size();
        });
        if (known == areaOfText.end())
            known = areaOfText.insert(known, {subject.constData(), subject.size(), &byArea[subject]});
        known->groups->append(&group);
        sum += group.total;
        points += group.points;
    }
    std::stable_sort(byLearner.begin(), byLearner.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QHash<QString, ScoreCounts> areaScores;
    ScoreCounts scores;
    for (const MarkScoreCount &count : marks.grouped.scores) {
        areaScores[count.subject].add(count.score, count.marks);
        scores.add(count.score, count.marks);
    }
    result.entryCount = scores.marks;
    if (scores.marks == 0 || byLearner.empty()) {
        const GradeResult zero = grader.grade(marks.cohortCurriculum, 0.0);
        result.grade = zero.code;
        result.gradeColor = zero.colour;
        return result;
    }

    const double n = double(scores.marks);
    const Spread spread = scores.spread(sum);
    result.meanScore = spread.mean;
    result.medianScore = scores.at(scores.marks / 2);
    result.standardDeviation = spread.standardDeviation;
    result.meanPoints = points / n;
    const GradeResult grade = grader.grade(marks.cohortCurriculum, result.meanScore);
    result.grade = grade.code;
    result.gradeColor = grade.colour;
    result.masteryRate = scores.reaching(60) * 100.0 / n;
    result.exceedingRate = scores.reaching(80) * 100.0 / n;
    result.valueAdded = result.meanScore - result.targetMean;

    double girlsSum = 0.0;
    double boysSum = 0.0;
    int girls = 0;
    int boys = 0;
    qsizetype learnerCount = 0;
    for (size_t at = 0; at < byLearner.size(); ++at)
        if (at == 0 || byLearner[at].first != byLearner[at - 1].first) ++learnerCount;
    result.learners.reserve(learnerCount);
    QList<const MarkGroup *> groups;
    for (auto run = byLearner.cbegin(); run != byLearner.cend();) {
        const int studentId = run->first;
        groups.clear();
        for (; run != byLearner.cend() && run->first == studentId; ++run)
            groups.append(run->second);
        LearnerAnalysis learner = analyzeLearner(studentId, groups, marks.grouped.learners, grader);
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
        result.learningAreas.append(analyzeArea(it.key(), it.value(), areaScores.value(it.key()), upper,
                                                lower, marks.grouped.learners, grader));
    rankByMean(result.learningAreas);
    return result;
}

namespace {

// The read and the analysis, with everything read freed on return.
Fetched<ExamAnalysisResult> analyzeStoredMarks(ExamAnalysisResult labels, const QString &classFilter,
                                               const QString &term) {
    DatabaseManager *dbm = DatabaseManager::instance();
    CohortMarks marks;
    marks.cohortCurriculum = CurriculumRegistry::instance()->normalizeCurriculumId(QString(), classFilter);
    // One year's marks only: the same term of an earlier year is another cohort's exam. Read
    // with their learners, a teacher's kept to the learners of their classes; marks or learners
    // that could not be read fail the analysis, never an empty cohort.
    Fetched<MarkGroups> grouped = dbm->assessments().fetchMarkGroupsForAnalysis(
        dbm->currentUser(), classFilter, term, labels.academicYear);
    if (!grouped.ok()) return failedAs<ExamAnalysisResult>(grouped);
    marks.grouped = std::move(grouped).value();
    return Fetched<ExamAnalysisResult>::rows(analyzeCohortMarks(std::move(labels), marks));
}

// The size of read from which the memory it leaves behind is laid out anew and handed back:
// more than a class's term, a small school's year.
constexpr int kMarksWorthHandingBack = 5000;

// The figures of a whole school's marks are read as tens of megabytes of small blocks; freed,
// the allocator would keep them apart and their pages mapped for the life of the process.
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
    // Sized first: a whole school's texts grown into one string would be copied over and over.
    qsizetype length = 0;
    qsizetype count = 0;
    eachText(result, [&](QString &text) {
        length += text.size();
        ++count;
    });
    QString packed;
    packed.reserve(length);
    QList<qsizetype> ends;
    ends.reserve(count);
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
