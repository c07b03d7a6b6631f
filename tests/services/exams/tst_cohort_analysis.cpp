#include "core/academics/AcademicRecords.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/AcademicFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "core/learners/LearnerRecords.h"
#include "services/exams/ExamAnalysis.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "support/PlainMarkGroups.h"
#include "support/TestDatabase.h"
#include "support/UnreadableColumn.h"

#include <QTest>

#include <memory>
#include <tuple>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kYear = u"2026"_s;

void signIn(const UserRecord &user) {
    DatabaseManager::instance()->setCurrentUser(user);
}

// A learner enrolled through the register's own writer, named after the admission number.
int enrol(const QString &admission, const QString &gender = u"Female"_s, const QString &grade = u"Grade 7"_s,
          const QString &stream = u"North"_s) {
    const int id = addLearner(admission, u"Learner "_s + admission, grade, stream);
    StudentRecord learner = DatabaseManager::instance()->fetchStudentById(id).value();
    learner.gender = gender;
    return id > 0 && DatabaseManager::instance()->saveStudent(learner) ? id : 0;
}

bool mark(int learner, const QString &subject, double score, const QString &term = u"Term 1"_s,
          const QString &year = kYear) {
    return DatabaseManager::instance()->saveAssessment(
        assessmentMark(learner, subject, score, term, u"End-Term Exam"_s, year));
}

// A class written as "ADM: Subject=score, Subject=score", one learner a line, each enrolled in
// Grade 7 with the Term 1 marks listed.
bool enrolClass(const QStringList &lines) {
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(u':');
        const int id = enrol(line.left(colon).trimmed());
        if (id <= 0) return false;
        for (const QString &entry : line.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
            const QStringList pair = entry.split(u'=');
            if (!mark(id, pair.at(0).trimmed(), pair.at(1).toDouble())) return false;
        }
    }
    return true;
}

ExamAnalysisResult analyse(const QString &grade = QString(), const QString &term = u"Term 1"_s,
                           double target = 75.0) {
    const Fetched<ExamAnalysisResult> read =
        ExamAnalyzerEngine::instance()->analyzeExamResults(grade, term, target);
    if (!read.ok()) qFatal("The analysis could not read its marks: %s", qPrintable(read.why()));
    return read.value();
}

const LearningAreaAnalysis *area(const ExamAnalysisResult &result, const QString &name) {
    for (const LearningAreaAnalysis &row : result.learningAreas)
        if (row.learningArea == name) return &row;
    return nullptr;
}

QStringList admissions(const QList<LearnerAnalysis> &learners) {
    QStringList numbers;
    for (const LearnerAnalysis &learner : learners)
        numbers << learner.admissionNo;
    return numbers;
}

GradeResult cbcGrade(double score) {
    return CurriculumRegistry::instance()->gradeForScore(u"kenyan_cbc"_s, score);
}

// The marks list grouped the plain way, over the learners the user's register lists.
CohortMarks listedMarks(const QString &grade, const QString &term) {
    DatabaseManager *dbm = DatabaseManager::instance();
    CohortMarks marks;
    marks.cohortCurriculum = CurriculumRegistry::instance()->normalizeCurriculumId(QString(), grade);
    const UserRecord user = dbm->currentUser();
    marks.grouped =
        plainMarkGroups(dbm->fetchAssessmentsForUser(user, grade, term, 0, kYear).value(),
                        dbm->fetchStudentsForUser(user, QString(), QString(), QString(), QString()).value());
    return marks;
}

// Every figure of an analysis, to the last bit, a line for the cohort, each area and each
// learner in their order, and the watchlist.
QStringList figures(const ExamAnalysisResult &r) {
    const auto n = [](double value) { return QString::number(value, 'g', 17); };
    QStringList lines{QStringList{n(r.entryCount), n(r.learnerCount), n(r.meanScore), n(r.medianScore),
                                  n(r.standardDeviation), n(r.highestLearnerMean), n(r.lowestLearnerMean),
                                  n(r.meanPoints), r.grade, n(r.masteryRate), n(r.exceedingRate),
                                  n(r.girlsMean), n(r.boysMean)}
                          .join(u'|')};
    for (const LearningAreaAnalysis &a : r.learningAreas)
        lines << QStringList{n(a.rank),         a.learningArea,         n(a.entryCount),
                             n(a.meanScore),    n(a.standardDeviation), n(a.lowestScore),
                             n(a.highestScore), n(a.meanPoints),        a.rubric,
                             n(a.eeCount),      n(a.meCount),           n(a.aeCount),
                             n(a.beCount),      n(a.difficultyIndex),   n(a.discriminationIndex),
                             a.recommendation}
                     .join(u'|');
    for (const LearnerAnalysis &l : r.learners)
        lines << QStringList{n(l.rank),         n(l.studentId),      l.admissionNo,   l.learnerName,
                             l.gender,          l.gradeLevel,        l.stream,        n(l.entryCount),
                             n(l.totalScore),   n(l.meanScore),      n(l.meanPoints), l.rubric,
                             l.strongestArea,   n(l.strongestScore), l.weakestArea,   n(l.weakestScore),
                             l.supportCategory, l.supportPlan}
                     .join(u'|');
    lines << admissions(r.watchlist).join(u',');
    return lines;
}

} // namespace

class CohortAnalysisTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDatabase> m_scratch;

private slots:
    void initTestCase() { setApplicationIdentity(); }

    void init() {
        m_scratch = std::make_unique<ScratchDatabase>();
        QVERIFY(m_scratch->ok());
        signIn(userWith(u"Principal"_s, u"principal"_s, u"Head Teacher"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, kYear));
        QVERIFY(holdSchoolSubjects(m_scratch->db(), {u"English"_s, u"Kiswahili"_s, u"Science"_s, u"Art"_s,
                                                     u"Geography"_s, u"Biology"_s}));
    }

    void cleanup() { m_scratch.reset(); }

    // 40 and 60: the upper middle score as median, the population spread, and the cohort's
    // rates, grade and gap to the target from the same two marks.
    void cohortFigures() {
        QVERIFY(enrolClass({u"ADM-1: Mathematics=60"_s, u"ADM-2: Mathematics=40"_s}));
        const ExamAnalysisResult r = analyse(u"Grade 7"_s, u"Term 1"_s, 70);
        QCOMPARE(r.cohortLabel, u"Grade 7"_s);
        QCOMPARE(r.term, u"Term 1"_s);
        QCOMPARE(r.academicYear, kYear);
        QCOMPARE(r.entryCount, 2);
        QCOMPARE(r.learnerCount, 2);
        QCOMPARE(r.meanScore, 50.0);
        QCOMPARE(r.medianScore, 60.0);
        QCOMPARE(r.standardDeviation, 10.0);
        QCOMPARE(r.masteryRate, 50.0);
        QCOMPARE(r.exceedingRate, 0.0);
        QCOMPARE(r.targetMean, 70.0);
        QCOMPARE(r.valueAdded, -20.0);
        QCOMPARE(r.highestLearnerMean, 60.0);
        QCOMPARE(r.lowestLearnerMean, 40.0);
        QCOMPARE(r.grade, cbcGrade(50).code);
        QCOMPARE(r.gradeColor, cbcGrade(50).colour);
        const double points = (std::lround(cbcGrade(60).points) + std::lround(cbcGrade(40).points)) / 2.0;
        QCOMPARE(r.meanPoints, points);
        QCOMPARE(admissions(r.learners), (QStringList{u"ADM-1"_s, u"ADM-2"_s}));
        QCOMPARE(r.learners.at(0).rank, 1);
        QCOMPARE(r.learners.at(1).rank, 2);
        QCOMPARE(r.learners.at(0).rubric, cbcGrade(60).code);
        QCOMPARE(r.learners.at(1).stream, u"North"_s);
    }

    // A learner's support category and plan at the thresholds, and which subject is strongest
    // and weakest when scores tie.
    void supportCategories_data() {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("strongest");
        QTest::addColumn<QString>("weakest");
        QTest::newRow("mean exactly 80")
            << u"Mathematics=85, English=75"_s << u"Gifted & Talented Exemplar (EE)"_s
            << u"Assign STEM/Pathway Olympiad mentorship & peer-coaching leadership; sustain Mathematics (85%)."_s
            << u"Mathematics"_s << u"English"_s;
        QTest::newRow("mean and weakest exactly 60")
            << u"Mathematics=60, English=60"_s << u"Core Competency Mastery (ME)"_s
            << u"Target EE transition in English (currently 60%) via structured past-paper drills."_s
            << u"English"_s << u"English"_s;
        QTest::newRow("mean 70 with a 59")
            << u"Mathematics=81, English=59"_s << u"Targeted Remedial Watchlist"_s
            << u"Priority remedial clinic in English (59%) + individualized strand worksheet & guardian review."_s
            << u"Mathematics"_s << u"English"_s;
        QTest::newRow("two equal scores, whole percent")
            << u"Science=57.6, Art=57.6"_s << u"Targeted Remedial Watchlist"_s
            << u"Priority remedial clinic in Art (58%) + individualized strand worksheet & guardian review."_s
            << u"Art"_s << u"Art"_s;
    }
    void supportCategories() {
        QFETCH(QString, marks);
        QVERIFY(enrolClass({u"ADM-1: "_s + marks}));
        const ExamAnalysisResult r = analyse();
        QCOMPARE(r.learners.size(), 1);
        const LearnerAnalysis &learner = r.learners.first();
        QTEST(learner.supportCategory, "category");
        QTEST(learner.supportPlan, "plan");
        QTEST(learner.strongestArea, "strongest");
        QTEST(learner.weakestArea, "weakest");
        QCOMPARE(learner.entryCount, 2);
    }

    // Learners under 72 or with a mark under 65, in rank order; when nobody is, the last three.
    void watchlist_data() {
        QTest::addColumn<QStringList>("school");
        QTest::addColumn<QStringList>("watched");
        QTest::newRow("72 and 65 are enough: the bottom three instead")
            << QStringList{u"ADM-A: Mathematics=90, English=65"_s, u"ADM-B: Mathematics=80, English=70"_s,
                           u"ADM-C: Mathematics=72, English=72"_s, u"ADM-D: Mathematics=95, English=65"_s}
            << QStringList{u"ADM-A"_s, u"ADM-B"_s, u"ADM-C"_s};
        QTest::newRow("fewer than three, nobody qualifying")
            << QStringList{u"ADM-A: Mathematics=90"_s, u"ADM-B: Mathematics=80"_s}
            << QStringList{u"ADM-A"_s, u"ADM-B"_s};
        QTest::newRow("a low mean and a low mark")
            << QStringList{u"ADM-A: Mathematics=71.99"_s, u"ADM-B: Mathematics=90, English=64"_s,
                           u"ADM-C: Mathematics=90, English=80"_s}
            << QStringList{u"ADM-B"_s, u"ADM-A"_s};
    }
    void watchlist() {
        QFETCH(QStringList, school);
        QVERIFY(enrolClass(school));
        QTEST(admissions(analyse().watchlist), "watched");
    }

    // D from the upper and lower thirds (one learner each below six learners), an absent group
    // standing at the area's extreme, and a single learner at the floor.
    void discrimination_data() {
        QTest::addColumn<QStringList>("school");
        QTest::addColumn<QString>("area");
        QTest::addColumn<double>("d");
        QTest::newRow("five learners: groups of one")
            << QStringList{u"A: Mathematics=90"_s, u"B: Mathematics=80"_s, u"C: Mathematics=70"_s,
                           u"D: Mathematics=60"_s, u"E: Mathematics=50"_s}
            << u"Mathematics"_s << 0.40;
        QTest::newRow("six learners: groups of two")
            << QStringList{u"A: Mathematics=90"_s, u"B: Mathematics=80"_s, u"C: Mathematics=70"_s,
                           u"D: Mathematics=60"_s, u"E: Mathematics=50"_s, u"F: Mathematics=40"_s}
            << u"Mathematics"_s << 0.40;
        QTest::newRow("seven learners: groups of two")
            << QStringList{u"A: Mathematics=90"_s, u"B: Mathematics=80"_s, u"C: Mathematics=70"_s,
                           u"D: Mathematics=60"_s, u"E: Mathematics=50"_s, u"F: Mathematics=40"_s,
                           u"G: Mathematics=30"_s}
            << u"Mathematics"_s << 0.50;
        QTest::newRow("upper group lacks the area")
            << QStringList{u"A: Mathematics=90"_s, u"B: Mathematics=80, Art=75"_s,
                           u"C: Mathematics=70, Art=65"_s, u"D: Mathematics=60, Art=55"_s,
                           u"E: Mathematics=50, Art=45"_s}
            << u"Art"_s << 0.30;
        QTest::newRow("lower group lacks the area")
            << QStringList{u"A: Mathematics=90, Art=75"_s, u"B: Mathematics=80, Art=65"_s,
                           u"C: Mathematics=70, Art=55"_s, u"D: Mathematics=60, Art=45"_s,
                           u"E: Mathematics=50"_s}
            << u"Art"_s << 0.30;
        QTest::newRow("a single learner") << QStringList{u"A: Mathematics=90, Art=20"_s} << u"Art"_s << 0.05;
        QTest::newRow("weaker learners doing better")
            << QStringList{u"A: Mathematics=99, Art=10"_s, u"B: Mathematics=10, Art=60"_s} << u"Art"_s
            << 0.05;
    }
    void discrimination() {
        QFETCH(QStringList, school);
        QFETCH(QString, area);
        QFETCH(double, d);
        QVERIFY(enrolClass(school));
        const ExamAnalysisResult r = analyse();
        const LearningAreaAnalysis *row = ::area(r, area);
        QVERIFY(row);
        QVERIFY2(qAbs(row->discriminationIndex - d) < 1e-9,
                 qPrintable(QString::number(row->discriminationIndex)));
    }

    // An area's figures, its band counts and its difficulty.
    void learningAreaFigures() {
        QVERIFY(enrolClass({u"A: Mathematics=85"_s, u"B: Mathematics=65"_s, u"C: Mathematics=45"_s,
                            u"D: Mathematics=25"_s}));
        const ExamAnalysisResult r = analyse();
        QCOMPARE(r.learningAreas.size(), 1);
        const LearningAreaAnalysis &row = r.learningAreas.first();
        QCOMPARE(row.rank, 1);
        QCOMPARE(row.entryCount, 4);
        QCOMPARE(row.meanScore, 55.0);
        QCOMPARE(row.standardDeviation, std::sqrt(500.0));
        QCOMPARE(row.lowestScore, 25.0);
        QCOMPARE(row.highestScore, 85.0);
        QCOMPARE((QList<int>{row.eeCount, row.meCount, row.aeCount, row.beCount}), (QList<int>{1, 1, 1, 1}));
        QCOMPARE(row.difficultyIndex, 0.55);
        QCOMPARE(row.rubric, cbcGrade(55).code);
        QCOMPARE(row.rubricColor, cbcGrade(55).colour);
    }

    // Each band's lower bound belongs to that band: 80 EE, 60 ME, 40 AE, 39 BE; and the rates
    // count 80 as exceeding and 60 as mastered.
    void bandBoundsInTheCounts() {
        QVERIFY(enrolClass({u"A: Mathematics=80"_s, u"B: Mathematics=60"_s, u"C: Mathematics=40"_s,
                            u"D: Mathematics=39"_s}));
        const ExamAnalysisResult r = analyse();
        QCOMPARE(r.learningAreas.size(), 1);
        const LearningAreaAnalysis &row = r.learningAreas.first();
        QCOMPARE((QList<int>{row.eeCount, row.meCount, row.aeCount, row.beCount}), (QList<int>{1, 1, 1, 1}));
        QCOMPARE(r.masteryRate, 50.0);
        QCOMPARE(r.exceedingRate, 25.0);
    }

    // A mean worked out in binary a hair below a bound (shown as the bound, graded at it) is
    // placed at the bound everywhere the analysis decides a band, as its grade code is.
    void meansOnABoundCountAtIt_data() {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<double>("bound");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<QString>("recommendation");
        QTest::newRow("learner mean 80: EE, not watched")
            << u"Mathematics=83.6, English=79.8, Science=76.6"_s << 80.0
            << u"Gifted & Talented Exemplar (EE)"_s << false << QString();
        QTest::newRow("area mean 72: strong competency, not watched")
            << u"Mathematics=71.6, English=72.3, Science=72.1"_s << 72.0 << u"Core Competency Mastery (ME)"_s
            << false << u"Strong Competency"_s;
        QTest::newRow("area mean 85: exceptional mastery")
            << u"Mathematics=85.3, English=84.1, Science=85.6"_s << 85.0
            << u"Gifted & Talented Exemplar (EE)"_s << false << u"Exceptional Mastery"_s;
    }
    void meansOnABoundCountAtIt() {
        QFETCH(QString, marks);
        QFETCH(double, bound);
        QFETCH(QString, category);
        QFETCH(bool, watched);
        QFETCH(QString, recommendation);
        // The same marks in one subject make an area of the same mean (the learner's are added
        // in subject order, the area's in the order written; both land below the bound); a
        // learner far below every bound keeps the watchlist from falling back to the bottom
        // three.
        QStringList school{u"ADM-1: "_s + marks};
        QStringList area;
        for (const QString &entry : marks.split(u','))
            area << u"X%1: Geography=%2"_s.arg(area.size()).arg(entry.section(u'=', 1).trimmed());
        school << area << u"ADM-8: Mathematics=10"_s;
        QVERIFY(enrolClass(school));
        const ExamAnalysisResult r = analyse();
        const LearnerAnalysis *learner = nullptr;
        for (const LearnerAnalysis &row : r.learners)
            if (row.admissionNo == u"ADM-1"_s) learner = &row;
        QVERIFY(learner);
        QVERIFY(learner->meanScore < bound);
        QCOMPARE(learner->rubric, cbcGrade(bound).code);
        QCOMPARE(learner->supportCategory, category);
        QCOMPARE(admissions(r.watchlist).contains(u"ADM-1"_s), watched);
        if (!recommendation.isEmpty()) {
            const LearningAreaAnalysis *geography = ::area(r, u"Geography"_s);
            QVERIFY(geography);
            QVERIFY(geography->meanScore < bound);
            QVERIFY2(geography->recommendation.startsWith(recommendation),
                     qPrintable(geography->recommendation));
        }
    }

    // Areas by exact subject text, ranked by mean, each with the sentence of its mean. (One
    // learner's two spellings in one sitting would be one mark: the second is another learner's.)
    void recommendations() {
        QVERIFY(enrolClass({u"A: Mathematics=85, English=71.99"_s, u"B: Mathematics=72"_s}));
        // The writer files the school's spelling; a mark under another goes in by hand.
        QVERIFY(exec(m_scratch->db(), u"UPDATE assessments SET subject = 'mathematics' WHERE score = 72"_s));
        const ExamAnalysisResult r = analyse();
        QStringList rows;
        for (const LearningAreaAnalysis &row : r.learningAreas)
            rows << u"%1 %2 | %3"_s.arg(QString::number(row.rank), row.learningArea, row.recommendation);
        QCOMPARE(rows,
                 (QStringList{u"1 Mathematics | Exceptional Mastery (p=0.85, D=0.05) — Introduce advanced "
                              "KICD extension tasks & practical projects."_s,
                              u"2 mathematics | Strong Competency (p=0.72, D=0.05) — Reinforce Section B "
                              "structured application questions."_s,
                              u"3 English | Priority Strand Review (p=0.72, D=0.05) — Schedule "
                              "departmental clinic & topic re-teaching."_s}));
    }

    // Any gender text starting with F is a girl; everybody else counts with the boys; a side
    // with nobody shows the cohort mean.
    void genderMeans_data() {
        QTest::addColumn<QStringList>("genders");
        QTest::addColumn<double>("girls");
        QTest::addColumn<double>("boys");
        QTest::newRow("both") << QStringList{u"Female"_s, u"female"_s, u"F"_s,    u"Male"_s,
                                             u"M"_s,      u""_s,       u"Other"_s}
                              << 80.0 << 45.0;
        QTest::newRow("no girl") << QStringList{u"Male"_s, u"Other"_s} << 85.0 << 85.0;
        QTest::newRow("no boy") << QStringList{u"Female"_s, u"f"_s} << 85.0 << 85.0;
    }
    void genderMeans() {
        QFETCH(QStringList, genders);
        // Scores 90, 80, 70, ... in the order listed.
        for (int i = 0; i < genders.size(); ++i) {
            const int id = enrol(u"ADM-%1"_s.arg(i), genders.at(i));
            QVERIFY(id > 0);
            QVERIFY(mark(id, u"Mathematics"_s, 90 - 10 * i));
        }
        const ExamAnalysisResult r = analyse();
        QTEST(r.girlsMean, "girls");
        QTEST(r.boysMean, "boys");
    }

    // Nothing for the filter: zero figures (the gap to the target too), empty lists, the grade
    // of a score of 0, and the labels filled.
    void emptyResult_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("currentTerm");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shownTerm");
        QTest::newRow("whole school, stored term")
            << u""_s << u""_s << u"Term 2"_s << u"All Classes / Whole School"_s << u"Term 2"_s;
        QTest::newRow("whole school, no stored term")
            << u""_s << u""_s << u"<none>"_s << u"All Classes / Whole School"_s << u"Term 3"_s;
        QTest::newRow("a grade without marks")
            << u"Grade 9"_s << u"Term 1"_s << u"Term 2"_s << u"Grade 9"_s << u"Term 1"_s;
    }
    void emptyResult() {
        QFETCH(QString, grade);
        QFETCH(QString, term);
        QFETCH(QString, currentTerm);
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(currentTerm == u"<none>"_s ? dbm->deleteSetting(u"current_term"_s)
                                           : dbm->setSetting(u"current_term"_s, currentTerm));
        // A learner of another grade with a mark of the year before.
        const int id = enrol(u"ADM-1"_s, u"Female"_s, u"Grade 8"_s);
        QVERIFY(id > 0 && mark(id, u"Mathematics"_s, 90, u"Term 1"_s, u"2025"_s));

        const ExamAnalysisResult r = analyse(grade, term, 75);
        QTEST(r.cohortLabel, "label");
        QTEST(r.term, "shownTerm");
        QCOMPARE(r.academicYear, kYear);
        QCOMPARE(r.targetMean, 75.0);
        QCOMPARE((QList<int>{r.entryCount, r.learnerCount}), (QList<int>{0, 0}));
        QCOMPARE((QList<double>{r.meanScore, r.medianScore, r.standardDeviation, r.highestLearnerMean,
                                r.lowestLearnerMean, r.meanPoints, r.masteryRate, r.exceedingRate,
                                r.valueAdded, r.girlsMean, r.boysMean}),
                 QList<double>(11, 0.0));
        QVERIFY(r.learningAreas.isEmpty() && r.learners.isEmpty() && r.watchlist.isEmpty());
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        const GradeResult zero =
            registry->gradeForScore(registry->normalizeCurriculumId(QString(), grade), 0);
        QVERIFY(!zero.code.isEmpty());
        QCOMPARE(r.grade, zero.code);
        QCOMPARE(r.gradeColor, zero.colour);
    }

    // A register or marks that could not be read fail the analysis, also when the failure comes
    // part-way, after other learners' marks were read: an empty or shorter cohort would be
    // printed as the class's result. An empty column is the table renamed away.
    void unreadRecordsFailTheAnalysis_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("rows");
        QTest::newRow("marks") << u"assessments"_s << QString() << QString();
        QTest::newRow("a mark's score") << u"assessments"_s << u"score"_s << u"1"_s;
        QTest::newRow("the learners") << u"students"_s << u"gender"_s << u"1"_s;
        QTest::newRow("the second learner") << u"students"_s << u"full_name"_s << u"admission_no = 'ADM-2'"_s;
    }
    void unreadRecordsFailTheAnalysis() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, rows);
        QVERIFY(enrolClass({u"ADM-1: Mathematics=80"_s, u"ADM-2: Mathematics=70"_s}));
        const QSqlDatabase db = DatabaseManager::instance()->database();
        const auto read = [] {
            return ExamAnalyzerEngine::instance()->analyzeExamResults(u"Grade 7"_s, u"Term 1"_s, 75);
        };
        bool failed = false;
        if (column.isEmpty()) {
            QVERIFY(exec(db, u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
            failed = !read().ok();
            QVERIFY(exec(db, u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        } else {
            UnreadableColumn unread(db, table, column, rows);
            QVERIFY(unread.ok());
            failed = !read().ok();
        }
        QVERIFY2(failed, "an analysis of records that could not be read was made of fewer");
        QCOMPARE(analyse(u"Grade 7"_s).entryCount, 2);
    }

    // The marks of the academic year only; a term given narrows to it, none reads every term.
    void oneYearOneTerm_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("areas");
        QTest::newRow("one grade, one term") << u"Grade 7"_s << u"Term 1"_s << QStringList{u"Mathematics"_s};
        QTest::newRow("whole school, every term")
            << u""_s << u""_s << QStringList{u"English"_s, u"Kiswahili"_s, u"Mathematics"_s};
        QTest::newRow("All Grades, All Terms") << u"All Grades"_s << u"All Terms"_s
                                               << QStringList{u"English"_s, u"Kiswahili"_s, u"Mathematics"_s};
    }
    void oneYearOneTerm() {
        QFETCH(QString, grade);
        QFETCH(QString, term);
        QFETCH(QStringList, areas);
        const int seven = enrol(u"ADM-1"_s);
        const int eight = enrol(u"ADM-2"_s, u"Male"_s, u"Grade 8"_s);
        QVERIFY(seven > 0 && eight > 0);
        QVERIFY(mark(seven, u"Mathematics"_s, 80));
        QVERIFY(mark(seven, u"English"_s, 60, u"Term 2"_s));
        QVERIFY(mark(eight, u"Kiswahili"_s, 70));
        // The same term of earlier years is another exam.
        QVERIFY(mark(seven, u"Mathematics"_s, 10, u"Term 1"_s, u"2025"_s));
        QVERIFY(mark(seven, u"Biology"_s, 10, u"Term 1"_s, u"2024"_s));
        QVERIFY(mark(eight, u"Kiswahili"_s, 20, u"Term 2"_s, u"2025"_s));

        const ExamAnalysisResult r = analyse(grade, term);
        QStringList shown;
        for (const LearningAreaAnalysis &row : r.learningAreas)
            shown << row.learningArea;
        shown.sort();
        QTEST(shown, "areas");
        QCOMPARE(r.entryCount, int(areas.size()));
        for (const LearningAreaAnalysis &row : r.learningAreas)
            QVERIFY(row.meanScore >= 60);
    }

    // The analysis adds up what the marks list holds, as the list orders it: a learner's marks
    // of one subject in several terms (the later term's written first) make one group, under
    // the curriculum of its first mark; areas and learners follow the database's order of texts
    // (ADM-10 before ADM-2 before adm-1, Mathematics before mathematics before Éducation); a
    // learner who moved grade counts in the grade they are in now; equal means and equal
    // scores keep their order.
    void groupsAsTheMarksListHoldsThem_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("term");
        QTest::newRow("one grade, one term") << u"Grade 7"_s << u"Term 1"_s;
        QTest::newRow("one grade, every term") << u"Grade 7"_s << QString();
        QTest::newRow("whole school, one term") << QString() << u"Term 2"_s;
        QTest::newRow("whole school, every term") << QString() << QString();
    }
    void groupsAsTheMarksListHoldsThem() {
        QFETCH(QString, grade);
        QFETCH(QString, term);
        const struct {
            QString admission, gender;
            QList<std::tuple<QString, double, QString>> marks;
        } school[] = {
            {u"ADM-2"_s, u"Male"_s, {{u"Mathematics"_s, 72, u"Term 1"_s}, {u"English"_s, 64.5, u"Term 2"_s}}},
            {u"adm-1"_s,
             u"Female"_s,
             {{u"Mathematics"_s, 85, u"Term 2"_s}, {u"Éducation"_s, 40, u"Term 1"_s}}},
            {u"ADM-10"_s,
             u"Female"_s,
             {{u"Mathematics"_s, 33.3, u"Term 2"_s},
              {u"Mathematics"_s, 57.6, u"Term 1"_s},
              {u"English"_s, 57.6, u"Term 1"_s},
              {u"Éducation"_s, 90, u"Term 2"_s}}},
            {u"ADM-4"_s, u"Male"_s, {{u"Mathematics"_s, 70, u"Term 1"_s}}},
            {u"ADM-5"_s, u"Female"_s, {{u"Mathematics"_s, 60, u"Term 1"_s}}},
            {u"ADM-6"_s, u"Male"_s, {{u"Mathematics"_s, 60, u"Term 1"_s}}},
        };
        QVERIFY(holdSchoolSubjects(m_scratch->db(), {u"Éducation"_s}));
        for (const auto &learner : school) {
            const int id = enrol(learner.admission, learner.gender);
            QVERIFY(id > 0);
            for (const auto &[subject, score, markTerm] : learner.marks)
                QVERIFY(mark(id, subject, score, markTerm));
        }
        // The writer files every mark under the school's spelling, one a sitting; a second mark
        // under another spelling, stored before those rules, still stands in a school's file, and
        // the lists read it as it is.
        const int held =
            scalar(m_scratch->db(), u"SELECT a.id FROM assessments a JOIN students s ON s.id = "
                                    "a.student_id WHERE s.admission_no = 'ADM-2' AND a.subject = "
                                    "'Mathematics'"_s)
                .toInt();
        const int spelt = fileAgainAsAnEarlierVersionDid(m_scratch->db(), held, 72);
        QVERIFY(spelt > 0);
        QVERIFY(exec(m_scratch->db(),
                     u"UPDATE assessments SET subject = 'mathematics' WHERE id = %1"_s.arg(spelt)));
        // Moved up after the year's marks were written.
        QVERIFY(exec(m_scratch->db(),
                     u"UPDATE students SET grade_level = 'Grade 8' WHERE admission_no = 'ADM-4'"_s));
        // ADM-10's first Mathematics mark (Term 2) is filed under another curriculum: it grades
        // the learner's group, and the Mathematics area, whose first learner ADM-10 is.
        QVERIFY(
            exec(m_scratch->db(),
                 u"UPDATE assessments SET curriculum_id = 'american_k12' WHERE id = (SELECT MIN(a.id) FROM "
                 "assessments a JOIN students s ON s.id = a.student_id WHERE s.admission_no = 'ADM-10')"_s));

        const ExamAnalysisResult r = analyse(grade, term);
        QVERIFY(r.entryCount > 0);
        ExamAnalysisResult labels;
        labels.cohortLabel = r.cohortLabel;
        labels.term = r.term;
        labels.academicYear = r.academicYear;
        labels.targetMean = r.targetMean;
        const ExamAnalysisResult listed = analyzeCohortMarks(labels, listedMarks(grade, term));
        QCOMPARE(figures(r), figures(listed));
        if (term.isEmpty()) {
            const LearningAreaAnalysis *maths = area(r, u"Mathematics"_s);
            QVERIFY(maths);
            QVERIFY2(maths->rubric != cbcGrade(maths->meanScore).code,
                     "the area was not graded by its first mark");
        }
    }

    // A teacher analyses only the learners of their scope; a teacher bound to no staff row
    // gets the empty result, not the school.
    void teacherScope_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("learners");
        QTest::newRow("homeroom teacher") << u"mwalimu"_s << u"Teacher"_s << QStringList{u"ADM-1"_s};
        QTest::newRow("role in capitals") << u"mwalimu"_s << u"TEACHER"_s << QStringList{u"ADM-1"_s};
        QTest::newRow("teacher without a staff row") << u"stranger"_s << u"Teacher"_s << QStringList{};
        QTest::newRow("principal") << u"principal"_s << u"Principal"_s
                                   << QStringList{u"ADM-1"_s, u"ADM-2"_s, u"ADM-3"_s};
    }
    void teacherScope() {
        QFETCH(QString, username);
        QFETCH(QString, role);
        const int north = enrol(u"ADM-1"_s, u"Female"_s, u"Grade 7"_s, u"North"_s);
        const int south = enrol(u"ADM-2"_s, u"Male"_s, u"Grade 7"_s, u"South"_s);
        const int older = enrol(u"ADM-3"_s, u"Male"_s, u"Grade 8"_s, u"North"_s);
        QVERIFY(north > 0 && south > 0 && older > 0);
        QVERIFY(mark(north, u"Mathematics"_s, 90));
        QVERIFY(mark(south, u"Mathematics"_s, 70));
        QVERIFY(mark(older, u"Mathematics"_s, 50));
        QVERIFY(addStaff(u"STF-1"_s, u"Mwalimu Juma"_s, u"mwalimu"_s, u"Grade 7 (North)"_s) > 0);

        signIn(userWith(role, username, username == u"mwalimu"_s ? u"Mwalimu Juma"_s : u"Someone Else"_s));
        const ExamAnalysisResult r = analyse(QString(), QString());
        QStringList shown = admissions(r.learners);
        shown.sort();
        QTEST(shown, "learners");
        QCOMPARE(r.entryCount, int(shown.size()));
        QCOMPARE(r.cohortLabel, u"All Classes / Whole School"_s);
    }

    // The reads are a fixed set of statements: three times the learners and marks run no more.
    void statementsDoNotGrowWithTheCohort() {
        const auto addLearners = [](int from, int count) {
            for (int i = from; i < from + count; ++i) {
                const int id =
                    enrol(u"ADM-%1"_s.arg(i, 3, 10, QLatin1Char('0')), i % 2 ? u"Male"_s : u"Female"_s);
                if (id <= 0) return false;
                for (const QString &subject : {u"Mathematics"_s, u"English"_s, u"Kiswahili"_s})
                    if (!mark(id, subject, 30 + (i * 17) % 70)) return false;
            }
            return true;
        };
        const auto statements = [this] {
            const SqliteStatementCounter counter(m_scratch->db());
            const ExamAnalysisResult r = analyse(u"Grade 7"_s, u"Term 1"_s);
            return std::pair{counter.statements(), r.entryCount};
        };
        QVERIFY(addLearners(0, 4));
        analyse(u"Grade 7"_s, u"Term 1"_s);
        const auto [small, smallMarks] = statements();
        QVERIFY(addLearners(4, 8));
        const auto [large, largeMarks] = statements();
        QCOMPARE(smallMarks, 12);
        QCOMPARE(largeMarks, 36);
        QVERIFY(small > 0);
        QCOMPARE(large, small);
    }
};

QTEST_GUILESS_MAIN(CohortAnalysisTest)
#include "tst_cohort_analysis.moc"
