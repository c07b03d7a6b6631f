// The cohort exam analysis the exam studio runs and the demo export asks for, on a generated
// five-year school (2,000 active and 3,000 former learners, 360,000 marks) and on a one-year
// school of 200 learners (7,200 marks): one grade for one term, and the whole school for every
// term of the academic year. Each is timed against the same whole work done the plain way
// (every mark of the cohort read once with its learner's columns through a raw prepared SQLite
// statement on the same connection, each learner's texts made a QString once, the marks added
// up per learner and subject and each subject's scores counted in ordered maps, then the same
// analysis), and against the bare read of the learners and every mark, the three in turn sample
// by sample; each holds a goal. The two schools are visited in turn, so that the time per mark
// compares the code at two sizes rather than the machine at two moments.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "services/exams/ExamAnalyzerEngine.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <tuple>

using namespace quellora;
using namespace quellora::bench;

namespace {

const QString kYear = QStringLiteral("2026");
const QString kGrade = QStringLiteral("Grade 1");
const QString kTerm = QStringLiteral("Term 1");
constexpr double kTarget = 75.0;

struct Shape {
    QString name;
    int active = 0;
    int former = 0;
    int years = 0;
};

// Each learner at school sits twelve marks a term (the nine learning areas and three openers),
// 36 a year: 72,000 a year for 2,000 learners.
constexpr int kMarksPerLearnerYear = 36;

const Shape kLarge{QStringLiteral("five-year school"), 2000, 3000, 5};
const Shape kSmall{QStringLiteral("one-year school"), 200, 0, 1};

bool seedSchool(const Shape &shape) {
    SchoolSeeder seeder(DatabaseManager::instance()->database());
    const int learners = shape.active + shape.former;
    for (int id = 1; id <= learners; ++id) {
        Learner learner = schoolLearner(id);
        learner.gender = id % 2 ? QStringLiteral("Female") : QStringLiteral("Male");
        if (!seeder.addLearner(learner)) return false;
    }
    const QStringList &subjects = schoolSubjects();
    for (int back = 0; back < shape.years; ++back) {
        // The current year's marks are the active learners'; earlier years' fall on learners who
        // have since left as well.
        const int offset = back == 0 ? 0 : (back * 750) % learners;
        for (int k = 0; k < shape.active * kMarksPerLearnerYear; ++k) {
            const int slot = k / shape.active;
            if (!seeder.addMark({.studentId = 1 + (k % shape.active + offset) % learners,
                                 .subject = subjects.at((slot / 3) % subjects.size()),
                                 .term = QStringLiteral("Term %1").arg(1 + slot % 3),
                                 .year = QString::number(kYear.toInt() - back),
                                 .examType = slot / 3 < subjects.size() ? QStringLiteral("End Term")
                                                                        : QStringLiteral("Opener"),
                                 .score = double((k * 37 + back * 11) % 101)}))
                return false;
        }
    }
    return seeder.commit() && DatabaseManager::instance()->setSetting(QStringLiteral("academic_year"), kYear);
}

// The marks of a cohort read the plain way, with their learners: one prepared statement,
// values taken by position, each learner's texts decoded from their UTF-8 once, the newest mark
// of each sitting (learner, subject, term, year and exam type, texts folded) kept in an ordered
// map, and those added up per learner and subject in ordered maps; beside it the bare read of the
// learners and of every mark.
class PlainCohortRead {
public:
    PlainCohortRead(sqlite3 *db, const QString &grade, const QString &term)
        : m_marks(db, cohortStatement(grade, term)), m_bareMarks(db, markStatement(grade, term)),
          m_bareLearners(db, learnerStatement(grade)) {
        for (RawStatement *statement : {&m_marks, &m_bareMarks, &m_bareLearners}) {
            statement->bind(":year", kYear);
            if (!grade.isEmpty()) statement->bind(":grade", grade);
            if (!term.isEmpty()) statement->bind(":term", term);
        }
    }

    bool ok() const { return m_marks.ok() && m_bareMarks.ok() && m_bareLearners.ok(); }

    // The same work as the analysis: read, then the same figures.
    ExamAnalysisResult analyse(const QString &grade, const QString &term) {
        CohortMarks marks;
        marks.cohortCurriculum = QStringLiteral("kenyan_cbc");
        // Keyed as the marks list is ordered: admission number, learner, subject.
        std::map<std::tuple<QString, int, QString>, MarkGroup> groups;
        std::map<std::pair<QString, double>, int> scores;
        struct Mark {
            qint64 id = 0;
            QString admissionNo, subject, curriculum;
            double score = 0.0, points = 0.0;
        };
        std::map<std::tuple<int, QString, QString>, Mark> newest;
        m_marks.each([&](sqlite3_stmt *row) {
            const int id = sqlite3_column_int(row, 0);
            auto learner = marks.grouped.learners.find(id);
            if (learner == marks.grouped.learners.end()) {
                CohortLearner record;
                record.id = id;
                record.admission_no = text(row, 1);
                record.full_name = text(row, 2);
                record.gender = text(row, 3);
                record.grade_level = text(row, 4);
                record.stream = text(row, 5);
                learner = marks.grouped.learners.insert(id, record);
            }
            const QString subject = text(row, 6);
            const qint64 markId = sqlite3_column_int64(row, 10);
            Mark &kept = newest[{id, subject.trimmed().toCaseFolded(),
                                 text(row, 11) + u'|' + text(row, 12) + u'|' +
                                     text(row, 13).trimmed().toCaseFolded()}];
            if (markId < kept.id) return;
            kept = {markId,       learner->admission_no,         subject,
                    text(row, 9), sqlite3_column_double(row, 7), sqlite3_column_double(row, 8)};
        });
        for (const auto &[key, mark] : newest) {
            const int id = std::get<0>(key);
            MarkGroup &group = groups[{mark.admissionNo, id, mark.subject}];
            if (group.marks++ == 0) {
                group.student_id = id;
                group.subject = mark.subject;
                group.curriculum_id = mark.curriculum;
                group.highest = mark.score;
                group.lowest = mark.score;
            }
            group.total += mark.score;
            group.points += mark.points;
            group.highest = std::max(group.highest, mark.score);
            group.lowest = std::min(group.lowest, mark.score);
            ++scores[{mark.subject, mark.score}];
        }
        for (auto &[key, group] : groups)
            marks.grouped.groups.append(std::move(group));
        for (const auto &[key, count] : scores)
            marks.grouped.scores.append({key.first, key.second, count});
        ExamAnalysisResult labels;
        labels.cohortLabel = grade.isEmpty() ? QStringLiteral("All Classes / Whole School") : grade;
        labels.term = term.isEmpty() ? QStringLiteral("Term 3") : term;
        labels.academicYear = kYear;
        labels.targetMean = kTarget;
        return analyzeCohortMarks(labels, marks);
    }

    // The learners and every mark run bare, every value made a Qt value and dropped.
    int bareRead() { return m_bareLearners.run(RawValues::QtValues) + m_bareMarks.run(RawValues::QtValues); }

private:
    static QString text(sqlite3_stmt *row, int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                                 sqlite3_column_bytes(row, column));
    }

    static QString learnerStatement(const QString &grade) {
        return QStringLiteral(
                   "SELECT id, admission_no, full_name, gender, grade_level, stream FROM students") +
               (grade.isEmpty() ? QString() : QStringLiteral(" WHERE grade_level = :grade"));
    }
    static QString conditions(const QString &grade, const QString &term) {
        return QStringLiteral(" WHERE a.academic_year = :year") +
               (grade.isEmpty() ? QString() : QStringLiteral(" AND s.grade_level = :grade")) +
               (term.isEmpty() ? QString() : QStringLiteral(" AND a.term = :term"));
    }
    // Each mark with its learner's columns, the learners walked in turn as the program walks them.
    static QString cohortStatement(const QString &grade, const QString &term) {
        return QStringLiteral("SELECT s.id, s.admission_no, s.full_name, s.gender, s.grade_level, s.stream, "
                              "a.subject, a.score, a.points, COALESCE(NULLIF(a.curriculum_id, ''), "
                              "NULLIF(s.curriculum_id, ''), 'kenyan_cbc'), a.id, a.term, a.academic_year, "
                              "a.exam_type FROM students s CROSS JOIN assessments a ON a.student_id = s.id") +
               conditions(grade, term);
    }
    static QString markStatement(const QString &grade, const QString &term) {
        return QStringLiteral(
                   "SELECT a.student_id, s.full_name, s.admission_no, s.grade_level, a.subject, "
                   "COALESCE(NULLIF(a.curriculum_id, ''), NULLIF(s.curriculum_id, ''), "
                   "'kenyan_cbc'), a.score, a.points, a.id, a.term, a.academic_year, a.exam_type FROM "
                   "assessments a JOIN students s ON s.id = a.student_id") +
               conditions(grade, term) +
               QStringLiteral(" ORDER BY s.admission_no ASC, a.subject ASC, a.id ASC");
    }

    RawStatement m_marks;
    RawStatement m_bareMarks;
    RawStatement m_bareLearners;
};

struct Measure {
    QString name;
    QString grade;
    QString term;
};

const std::array<Measure, 2> kMeasures = {Measure{QStringLiteral("one grade, one term"), kGrade, kTerm},
                                          Measure{QStringLiteral("whole school, every term"), {}, {}}};

struct Timings {
    Paired whole;
    Samples bare;
    int entries = 0;
    int statements = 0;
};

struct School {
    Shape shape;
    QString path;
    std::array<Timings, 2> timings;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("cohort_analysis"));
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    dbm->setCurrentUser(benchPrincipal());
    const ExamAnalyzerEngine *engine = ExamAnalyzerEngine::instance();

    std::array<School, 2> schools = {School{kSmall, dir.filePath(QStringLiteral("small.sqlite3")), {}},
                                     School{kLarge, dir.filePath(QStringLiteral("large.sqlite3")), {}}};
    if (!fillSchoolFiles(report, schools, seedSchool)) return 1;

    int mismatches = 0;
    const int rounds = intArgument(argc, argv, 1, 7);
    for (int round = 0; round < rounds; ++round) {
        for (int visit = 0; visit < 2; ++visit) {
            School &school = schools.at(std::size_t((round + visit) % 2));
            if (!dbm->openDatabase(school.path)) return 1;
            for (std::size_t m = 0; m < kMeasures.size(); ++m) {
                const Measure &measure = kMeasures.at(m);
                Timings &timings = school.timings.at(m);
                PlainCohortRead plain(sqliteHandle(dbm->database()), measure.grade, measure.term);
                if (!plain.ok()) {
                    report.note(QStringLiteral("cannot prepare the plain statements"));
                    return 1;
                }
                // A file just opened starts cold; every side is timed warm.
                const ExamAnalysisResult expected = plain.analyse(measure.grade, measure.term);
                {
                    const SqliteStatementCounter counter(dbm->database());
                    const Fetched<ExamAnalysisResult> read =
                        engine->analyzeExamResults(measure.grade, measure.term, kTarget);
                    // A failed read stops the bench with its reason: it never times an empty analysis.
                    if (!read.ok()) {
                        report.note(QStringLiteral("the analysis could not read its marks: ") + read.why());
                        return 1;
                    }
                    const ExamAnalysisResult &result = read.value();
                    timings.statements = counter.statements();
                    timings.entries = result.entryCount;
                    mismatches += result.entryCount != expected.entryCount ||
                                  result.learnerCount != expected.learnerCount ||
                                  qAbs(result.meanScore - expected.meanScore) > 1e-9 ||
                                  result.entryCount == 0;
                }
                plain.bareRead();
                // The three sides take turns going first, second and last: what one leaves behind
                // (the analysis hands its freed memory back, which the next side faults in again)
                // falls on each of the others alike.
                const std::array<std::function<void()>, 3> sides = {
                    [&] {
                        timings.whole.anchor.ms.push_back(
                            elapsedMs([&] { plain.analyse(measure.grade, measure.term); }));
                    },
                    [&] {
                        timings.whole.path.ms.push_back(elapsedMs([&] {
                            mismatches +=
                                !engine->analyzeExamResults(measure.grade, measure.term, kTarget).ok();
                        }));
                    },
                    [&] {
                        timings.bare.ms.push_back(elapsedMs([&] { mismatches += plain.bareRead() < 0; }));
                    }};
                for (int sample = 0; sample < 3; ++sample)
                    for (std::size_t n = 0; n < sides.size(); ++n)
                        sides.at((std::size_t(round + sample) + n) % sides.size())();
            }
            dbm->closeDatabase();
        }
    }

    const QString plainName = QStringLiteral("the same work done the plain way");
    const QString bareName = QStringLiteral("the bare read of the learners and every mark");
    const School &small = schools.front();
    const School &large = schools.back();
    const std::array<Goal, 2> goals = {Goal::underMs(50).andRatioAtMost(3.0),
                                       Goal::underMs(1500).andRatioAtMost(3.0)};
    for (std::size_t m = 0; m < kMeasures.size(); ++m) {
        const Timings &s = small.timings.at(m);
        const Timings &l = large.timings.at(m);
        report.note(QStringLiteral("%1: %2 marks in the %3, %4 in the %5; %6 and %7 statements")
                        .arg(kMeasures.at(m).name)
                        .arg(s.entries)
                        .arg(small.shape.name)
                        .arg(l.entries)
                        .arg(large.shape.name)
                        .arg(s.statements)
                        .arg(l.statements));
        const QString measure = QStringLiteral("analyzeExamResults, %1, %2").arg(kMeasures.at(m).name);
        report.compare(measure.arg(small.shape.name), plainName, s.whole, Goal::none());
        // Both ratios are the median of the ratios of samples taken side by side: the three sides
        // of a sample run one straight after another, while the machine's pace moves in spells of
        // seconds. Of the minimums, the bare read's ratio read 4.10 at load 13 to 15
        // where quiet runs read 1.96 to 2.05: the two minimums came from different spells. The
        // analysis also hands back the memory its read took and faults it in again the next time,
        // kernel work whose time swings with the rest of the machine more than the bare read's, so
        // a ratio of medians measured the host's load as well.
        report.compare(measure.arg(large.shape.name), plainName, l.whole, goals.at(m).onPairs());
        // Against the bare read of the learners and every mark: the analysis reads each mark once,
        // adding it up as it comes, with its learner's columns only where the learner changes and
        // no sort, so it stays within half as much again as reading them. The line after it shows
        // the plain way's own ratio.
        report.compare(measure.arg(large.shape.name) + QStringLiteral(" (bare read)"), bareName,
                       Paired{l.bare, l.whole.path}, Goal::ratioAtMost(1.5).onPairs());
        report.compare(
            QStringLiteral("floor, %1, %2: the plain way").arg(kMeasures.at(m).name, large.shape.name),
            bareName, Paired{l.bare, l.whole.anchor}, Goal::none().onPairs());
        // No more statements than for the small school: nothing is read per learner or per mark.
        report.value(QStringLiteral("statements, %1, %2").arg(kMeasures.at(m).name, large.shape.name),
                     double(l.statements), QStringLiteral("statements"), double(s.statements));
    }
    // Time per thousand marks: a school with ten times the marks of the year costs about as much
    // per mark. Not exactly as much: its reads pass over four more years of marks and 3,000
    // former learners and sort ten times the rows, which the bare read pays as well.
    const auto perThousandMarks = [](Samples samples, int entries) {
        for (double &ms : samples.ms)
            ms *= 1000.0 / std::max(1, entries);
        return samples;
    };
    for (std::size_t m = 0; m < kMeasures.size(); ++m) {
        const Timings &s = small.timings.at(m);
        const Timings &l = large.timings.at(m);
        const QString measure = QStringLiteral("time per 1,000 marks, %1, %2 against %3")
                                    .arg(kMeasures.at(m).name, large.shape.name, small.shape.name);
        // One grade's samples are a few milliseconds, each school's taken in a block of its own
        // visit, so a busy spell of the host over one block moved the ratio of medians from 1.28
        // to 2.09 between two runs, while that of the minimums stayed within 1.26 to 1.41. The
        // whole school's samples are long enough that their medians held steadier than their
        // minimums.
        const Goal growth = m == 0 ? Goal::ratioAtMost(2.0).onMinimums() : Goal::ratioAtMost(2.0);
        report.compare(
            measure, small.shape.name,
            Paired{perThousandMarks(s.whole.path, s.entries), perThousandMarks(l.whole.path, l.entries)},
            growth);
        report.compare(measure + QStringLiteral(" (bare read)"), small.shape.name,
                       Paired{perThousandMarks(s.bare, s.entries), perThousandMarks(l.bare, l.entries)},
                       Goal::none());
    }
    if (mismatches > 0) {
        report.note(
            QStringLiteral("the analysis and the plain work disagreed or failed %1 times").arg(mismatches));
        return 1;
    }
    return report.exitCode();
}
