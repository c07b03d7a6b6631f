/*
 * Checks the class result sheet and the SBA return against one small school whose figures can be
 * worked out by hand. Setup files subjects, learners and marks once into a scratch database that
 * the slots share, and they read it back through DatabaseManager::instance(), as rows from
 * buildClassResults or as CSV text from exportSbaCsv. The exam-type slot alone adds data after
 * setup, in another grade, stream and term, so the Grade 6 figures stay as they were. A mark or
 * learner added to setup can shift expected values in several slots and in the golden file.
 */
#include "AcademicFixture.h"
#include "core/academics/AcademicRecords.h"
#include "core/database/DataHelpers.h"
#include "core/learners/LearnerRecords.h"

#include <QFile>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

// Grade 6 of a CBC school, Term 1 2026 (worked by hand):
//   ADM-01 Amina  East: Mathematics 80 End-Term, English 60 End-Term, Mathematics 40 Opener
//   ADM-02 Baraka West: Mathematics 90 End-Term, English 50 End-Term (and Term 2: Mathematics 10)
//   ADM-03 Chege  East: Mathematics 95 End-Term, English 85 End-Term, Music 90 Science Project
//                        (and 2025: Mathematics 5)
//   ADM-04 Dalia  East: no marks
//   ADM-05 Transferred and ADM-06 of Grade 7: never in the class
// Active subjects: Mathematics (1), English (2), Kiswahili (3); Art is inactive; Music was
// dropped after its marks were filed.
class ClassResultsTest : public QObject {
    Q_OBJECT

private:
    // Lives from initTestCase to cleanupTestCase, because the slots read the marks that setup
    // filed there. It is a plain owning pointer, so the delete at the end is what releases it.
    ScratchDatabase *m_scratch = nullptr;

    // Term and year default to the sheet under test, so a setup call that names another term or
    // year files a decoy which that sheet has to leave out.
    void addMark(int learner, const QString &subject, double score, const QString &examType,
                 const QString &term = u"Term 1"_s, const QString &year = u"2026"_s) {
        // Filed by a role that records marks.
        const ActingUserScope principal(userOfRole(u"Principal"_s));
        // QVERIFY returns from this helper, not from its caller: a refused mark fails the test,
        // yet the caller goes on to file the next one.
        QVERIFY(DatabaseManager::instance()->saveAssessment(
            assessmentMark(learner, subject, score, term, examType, year)));
    }

    // Puts a row into one string, as in "2 ADM-02 70 ME1 12", so that a failed comparison shows
    // the whole row. QString::number writes a double with at most six significant digits, so a
    // mean of 90.0 reads "90". The values go into a single arg call, which replaces the markers in
    // one pass and leaves a percent sign inside a value alone.
    static QStringList ranking(const ClassResults &results) {
        QStringList rows;
        for (const ClassResultRow &row : results.rows)
            rows << u"%1 %2 %3 %4 %5"_s.arg(QString::number(row.position), row.student.admission_no,
                                            QString::number(row.mean_score), row.grade_band,
                                            QString::number(row.total_points_real));
        return rows;
    }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        m_scratch = new ScratchDatabase;
        QVERIFY(m_scratch->ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        int order = 0;
        for (const QString &name : {u"Mathematics"_s, u"English"_s, u"Kiswahili"_s, u"Art"_s}) {
            SubjectRecord subject;
            subject.code = name.left(3);
            subject.name = name;
            // The expected columns run in this order and not by alphabet: Mathematics stands
            // before English.
            subject.sort_order = ++order;
            subject.status = name == u"Art"_s ? u"Inactive"_s : u"Active"_s;
            QVERIFY(dbm->saveSubject(subject));
        }
        QVERIFY(holdSchoolSubjects(m_scratch->db(), {u"Music"_s}));
        StudentRecord a;
        a.admission_no = u"ADM-01"_s;
        // The quotes inside the name matter for the CSV return, which puts its text fields in
        // double quotes. Gender and UPI are set here too; the addLearner calls below pass neither.
        a.full_name = u"Amina \"Ami\" Hassan"_s;
        a.gender = u"Female"_s;
        a.grade_level = u"Grade 6"_s;
        a.stream = u"East"_s;
        a.nemis_upi = u"UPI-001"_s;
        QVERIFY(dbm->saveStudent(a));
        const int aId =
            scalar(m_scratch->db(), u"SELECT id FROM students WHERE admission_no = 'ADM-01'"_s).toInt();
        const int bId = addLearner(u"ADM-02"_s, u"Baraka Otieno"_s, u"Grade 6"_s, u"West"_s);
        const int cId = addLearner(u"ADM-03"_s, u"Chege Kamau"_s, u"Grade 6"_s, u"East"_s);
        const int dId = addLearner(u"ADM-04"_s, u"Dalia Wanjiru"_s, u"Grade 6"_s, u"East"_s);
        const int eId = addLearner(u"ADM-05"_s, u"Eddy Left"_s, u"Grade 6"_s, u"East"_s, u"Transferred"_s);
        const int fId = addLearner(u"ADM-06"_s, u"Faith Older"_s, u"Grade 7"_s, u"East"_s);
        QVERIFY(aId && bId && cId && dId && eId && fId);
        addMark(aId, u"Mathematics"_s, 80, u"End-Term Exam"_s);
        addMark(aId, u"English"_s, 60, u"End-Term Exam"_s);
        // Filed after the End-Term 80, so this 40 is the latest mark. Swapping the calls would
        // change Amina's whole-term mean from 50 to 70.
        addMark(aId, u"Mathematics"_s, 40, u"Opener"_s);
        addMark(bId, u"Mathematics"_s, 90, u"End-Term Exam"_s);
        addMark(bId, u"English"_s, 50, u"End-Term Exam"_s);
        // Were the term ignored, this later 10 would replace Baraka's 90 and pull his mean from 70
        // down to 30. The 2025 mark of Chege below does the same for the year: 5, 85 and 90 would
        // give 60 instead of 90.
        addMark(bId, u"Mathematics"_s, 10, u"End-Term Exam"_s, u"Term 2"_s);
        addMark(cId, u"Mathematics"_s, 95, u"End-Term Exam"_s);
        addMark(cId, u"English"_s, 85, u"End-Term Exam"_s);
        addMark(cId, u"Music"_s, 90, u"Science Project"_s);
        addMark(cId, u"Mathematics"_s, 5, u"End-Term Exam"_s, u"Term 1"_s, u"2025"_s);
        // A mean of 99 would put this transferred learner, or the Grade 7 learner below, at the
        // top of the Grade 6 ranking, so a leak of either shows at once.
        addMark(eId, u"Mathematics"_s, 99, u"End-Term Exam"_s);
        addMark(fId, u"Mathematics"_s, 99, u"End-Term Exam"_s);
        // Done after Chege's Music mark is in: the sheet has to keep a column for a subject that
        // is marked but no longer active.
        QVERIFY(
            exec(m_scratch->db(), u"UPDATE school_subjects SET status = 'Inactive' WHERE name = 'Music'"_s));
    }

    void cleanupTestCase() { delete m_scratch; }

    // An empty exam type and both "All" wordings stand for the whole term, so the three rows share
    // one set of expected values.
    void wholeTermRanksAndMeans_data() {
        QTest::addColumn<QString>("examType");
        QTest::newRow("no exam type") << QString();
        QTest::newRow("All Exams") << u"All Exams"_s;
        QTest::newRow("All Assessment Types") << u"All Assessment Types"_s;
    }

    void wholeTermRanksAndMeans() {
        QFETCH(QString, examType);
        const ClassResults r =
            DatabaseManager::instance()
                ->buildClassResults(u"Grade 6"_s, QString(), u"Term 1"_s, u"2026"_s, examType, QString())
                .value();
        QCOMPARE(r.curriculum_id, u"kenyan_cbc"_s);
        // The columns follow the marks filed in the class, not the active subjects: Music shows
        // although it is inactive, and Kiswahili is missing because nobody has a mark in it.
        QCOMPARE(r.subjects, (QStringList{u"Mathematics"_s, u"English"_s, u"Music"_s}));
        // A row counts the cells it shows: Amina's Mathematics cell is her latest mark, the 40 of
        // the Opener, and the End-Term 80 beside it counts nowhere. Points: Amina 3 + 5, Baraka
        // 8 + 4, Chege 8 + 7 + 8.
        QCOMPARE(ranking(r), (QStringList{u"1 ADM-03 90 EE1 23"_s, u"2 ADM-02 70 ME1 12"_s,
                                          u"3 ADM-01 50 AE1 8"_s, u"0 ADM-04 0 --- 0"_s}));
        // Dalia counts as a learner although she has no marks; her row carries position 0 and the
        // band "---".
        QCOMPARE(r.learner_count, 4);
        // Means are taken over the cells that hold a mark: Mathematics (40 + 90 + 95) / 3 = 75,
        // English (60 + 50 + 85) / 3 = 65, and Music 90 from Chege alone. Empty cells are not
        // zeros.
        QCOMPARE(r.subject_means.value(u"Mathematics"_s), 75.0);
        QCOMPARE(r.subject_grades.value(u"Mathematics"_s), u"ME1"_s);
        QCOMPARE(r.subject_means.value(u"English"_s), 65.0);
        QCOMPARE(r.subject_grades.value(u"English"_s), u"ME2"_s);
        QCOMPARE(r.subject_means.value(u"Music"_s), 90.0);
        // Dalia stays out of the class mean: 210 / 3 = 70, where counting her as zero would give
        // 52.5.
        QCOMPARE(r.class_mean, (50.0 + 70.0 + 90.0) / 3.0);
        QCOMPARE(r.class_grade, u"ME1"_s);
        // The ranking check above returns on a mismatch, so row 2 exists here and is Amina's.
        const ClassResultRow &amina = r.rows.at(2);
        QCOMPARE(amina.scores.value(u"Mathematics"_s), 40.0); // the latest of the two marks
        QCOMPARE(amina.rubrics.value(u"Mathematics"_s), u"AE2"_s);
        QCOMPARE(amina.total_score, 100.0);
        QCOMPARE(amina.total_points, 8);
        // Chege leads the whole class and therefore his own stream as well, so both positions
        // agree.
        QCOMPARE(r.rows.at(0).position, r.rows.at(0).stream_position);
    }

    // With the Opener left out, Amina's Mathematics cell shows the End-Term 80 again and her mean
    // is (80 + 60) / 2 = 70. Equal means do not share a place: they get 2 and 3. Chege loses his
    // project mark, so his points are 8 + 7 = 15.
    void examTypeNarrowsCellsNotColumns() {
        const ClassResults r = DatabaseManager::instance()
                                   ->buildClassResults(u"Grade 6"_s, u"All Streams"_s, u"Term 1"_s, u"2026"_s,
                                                       u"End-Term Exam"_s, u"All Curricula"_s)
                                   .value();
        // Amina and Baraka tie at 70: the stable sort keeps admission order.
        QCOMPARE(ranking(r), (QStringList{u"1 ADM-03 90 EE1 15"_s, u"2 ADM-01 70 ME1 12"_s,
                                          u"3 ADM-02 70 ME1 12"_s, u"0 ADM-04 0 --- 0"_s}));
        QCOMPARE(r.subjects, (QStringList{u"Mathematics"_s, u"English"_s, u"Music"_s}));
        // The column stays without a single End-Term mark in it, and such a column reads 0.0 with
        // the band "---".
        QCOMPARE(r.subject_means.value(u"Music"_s), 0.0);
        QCOMPARE(r.subject_grades.value(u"Music"_s), u"---"_s);
        QCOMPARE(r.subject_means.value(u"Mathematics"_s), (80.0 + 90.0 + 95.0) / 3.0);
    }

    void filters_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("curriculum");
        QTest::addColumn<QStringList>("learners");
        QTest::newRow("stream") << u"Grade 6"_s << u"East"_s << QString()
                                << QStringList{u"ADM-03"_s, u"ADM-01"_s, u"ADM-04"_s};
        QTest::newRow("stream is case-sensitive") << u"Grade 6"_s << u"east"_s << QString() << QStringList();
        QTest::newRow("other curriculum") << u"Grade 6"_s << QString() << u"kenyan_844"_s << QStringList();
        // "All Grades" and "all" lift those two filters while the stream still applies. Faith
        // leads with 99, ahead of Chege's 90; Eddy stays out despite his 99, since he has
        // transferred.
        QTest::newRow("all grades") << u"All Grades"_s << u"East"_s << u"all"_s
                                    << QStringList{u"ADM-06"_s, u"ADM-03"_s, u"ADM-01"_s, u"ADM-04"_s};
    }

    void filters() {
        QFETCH(QString, grade);
        QFETCH(QString, stream);
        QFETCH(QString, curriculum);
        QFETCH(QStringList, learners);
        const ClassResults r =
            DatabaseManager::instance()
                ->buildClassResults(grade, stream, u"Term 1"_s, u"2026"_s, QString(), curriculum)
                .value();
        QStringList found;
        for (const ClassResultRow &row : r.rows)
            found << row.student.admission_no;
        QCOMPARE(found, learners);
        QCOMPARE(r.learner_count, int(learners.size()));
    }

    // With no learners there are no marks to take columns from, so the active subjects are used in
    // catalogue order. Art and Music are inactive and do not appear.
    void emptyClassGivesCurriculumColumns() {
        const ClassResults r =
            DatabaseManager::instance()
                ->buildClassResults(u"Grade 9"_s, QString(), u"Term 1"_s, u"2026"_s, QString(), QString())
                .value();
        QVERIFY(r.rows.isEmpty());
        QCOMPARE(r.subjects, (QStringList{u"Mathematics"_s, u"English"_s, u"Kiswahili"_s}));
        for (const QString &subject : r.subjects) {
            QCOMPARE(r.subject_means.value(subject), 0.0);
            QCOMPARE(r.subject_grades.value(subject), u"---"_s);
        }
        QCOMPARE(r.class_mean, 0.0);
        QCOMPARE(r.class_grade, u"---"_s);
    }

    void returnMatchesGolden() {
        const QString text = DatabaseManager::instance()
                                 ->exportSbaCsv(u"Grade 6"_s, u"Term 1"_s, u" 2026 "_s, QString())
                                 .value();
        // Opened without QIODevice::Text, so line endings count too. The macro must be a string
        // literal, as it is joined to the path at compile time.
        QFile golden(QStringLiteral(QUELLORA_TESTS_DIR "/core/database/sba_return.golden.csv"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(text, QString::fromUtf8(golden.readAll()));
    }

    // Each exam type, next to an End-Term mark of 40, lands in one component: formative,
    // project or summative. Learners of their own grade and stream keep the class above apart.
    void returnComponentOfExamType_data() {
        QTest::addColumn<QString>("examType");
        QTest::addColumn<QString>("components"); // formative,project,summative
        // A component with no mark of its own takes the overall mean, (80 + 40) / 2 = 60. A
        // formative 80 thus gives 80, 60, 40; when both marks are summative, their mean fills all
        // three places.
        const QString formative = u"80.0,60.0,40.0"_s;
        const QString project = u"60.0,80.0,40.0"_s;
        const QString summative = u"60.0,60.0,60.0"_s;
        QTest::newRow("opener") << u"Opener Exam"_s << formative;
        QTest::newRow("CAT") << u"Mid-Term CAT"_s << formative;
        QTest::newRow("formative") << u"Formative Quiz"_s << formative;
        // "Application" contains "cat", and the match goes by letters rather than by whole words.
        QTest::newRow("cat inside a word") << u"Application Task"_s << formative;
        QTest::newRow("formative before project") << u"CAT Project"_s << formative;
        QTest::newRow("project") << u"Science Project"_s << project;
        QTest::newRow("practical, any case") << u"PRACTICAL"_s << project;
        QTest::newRow("SBA") << u"sba task"_s << project;
        // A phone's keyboard types full-width letters: read as the exam type compares.
        QTest::newRow("full-width CAT") << u"\uff23\uff21\uff34 1"_s << formative;
        QTest::newRow("end-term exam") << u"End-Term Exam"_s << summative;
        QTest::newRow("summative assessment") << u"Summative Assessment"_s << summative;
        QTest::newRow("end-term assessment") << u"End-Term Assessment"_s << summative;
    }

    void returnComponentOfExamType() {
        QFETCH(QString, examType);
        QFETCH(QString, components);
        // The database is kept between data rows, so every row needs an admission number of its
        // own: CMP-01, CMP-02 and so on.
        static int next = 0;
        const QString admission = u"CMP-%1"_s.arg(++next, 2, 10, QLatin1Char('0'));
        const int id = addLearner(admission, u"Component Learner"_s, u"Grade 4"_s, u"Central"_s);
        QVERIFY(id > 0);
        addMark(id, u"Mathematics"_s, 80, examType, u"Term 3"_s);
        addMark(id, u"English"_s, 40, u"End-Term Exam"_s, u"Term 3"_s);
        const QStringList lines = DatabaseManager::instance()
                                      ->exportSbaCsv(u"Grade 4"_s, u"Term 3"_s, u"2026"_s, QString())
                                      .value()
                                      .split(u'\n');
        QString line;
        // The export also lists learners of earlier rows. The prefix is the admission number
        // without its hyphen, CMP-01 as "CBC-2026-CMP01", and the closing quote makes the match
        // exact.
        for (const QString &candidate : lines)
            if (candidate.startsWith(u"\"CBC-2026-%1\""_s.arg(QString(admission).remove(u'-'))))
                line = candidate;
        QVERIFY2(!line.isEmpty(), qPrintable(admission));
        // section counts plain commas and knows nothing of quotes, so the seven text fields before
        // the components must hold no comma.
        QCOMPARE(line.section(u',', 7, 9), components);
        QCOMPARE(line.section(u',', 10, 10), u"60.0"_s);
    }

    void returnForOneSubject() {
        const QStringList lines = DatabaseManager::instance()
                                      ->exportSbaCsv(u"Grade 6"_s, u"Term 1"_s, u"2026"_s, u"English"_s)
                                      .value()
                                      .split(u'\n', Qt::SkipEmptyParts);
        // One heading line and four learners; Dalia is listed although she has no marks.
        QCOMPARE(lines.size(), 5);
        // Chege: English 85 is the base; his only English mark is summative.
        QCOMPARE(lines.at(1),
                 u"\"CBC-2026-ADM03\",\"ADM-03\",\"Chege Kamau\",\"\",\"Grade 6\",\"East\",\"kenyan_cbc\","
                 "85.0,85.0,85.0,85.0,\"EE2\",7.0"_s);
        // Dalia has no English mark: the overall values stand.
        QCOMPARE(lines.at(4),
                 u"\"CBC-2026-ADM04\",\"ADM-04\",\"Dalia Wanjiru\",\"\",\"Grade 6\",\"East\",\"kenyan_cbc\","
                 "0.0,0.0,0.0,0.0,\"---\",0.0"_s);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ClassResultsTest)
#include "tst_class_results.moc"
