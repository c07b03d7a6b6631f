// The academic readers when their table cannot be read: every one answers a failure, never an
// empty list, a mean of 0, a school of no learners or the curricula's own lists, which a new
// school is offered and a failing one would be shown in their place.

#include "AcademicFixture.h"
#include "core/academics/AssessmentStore.h"
#include "core/academics/ReportCardStore.h"
#include "core/util/Clock.h"
#include "support/EngineSentence.h"

#include <QTest>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Whether the read succeeded, and its failure's reason.
struct Outcome {
    bool ok;
    QString why;
};

// Drops the value and its type, so that readers returning lists, numbers or cards all fit the one
// Reader signature.
template <typename T> Outcome outcome(const Fetched<T> &read) {
    return {read.ok(), read.why()};
}

using Reader = std::function<Outcome(int learner)>;

// Maps each reader's name to a call of it with harmless arguments. The test rows look readers up
// by these keys, so a reader renamed here must be renamed in the data function too. Readers that
// need no learner ignore the argument.
QHash<QString, Reader> readers() {
    DatabaseManager *dbm = DatabaseManager::instance();
    // Given to the readers that take a user as an argument; it is separate from the user signed in
    // to the DatabaseManager.
    const UserRecord principal = userWith(u"Principal"_s, u"p"_s);
    return {
        {u"fetchAssessments"_s, [=](int) { return outcome(dbm->fetchAssessments(QString(), QString(), 0)); }},
        {u"fetchAssessmentsForUser"_s,
         [=](int) { return outcome(dbm->fetchAssessmentsForUser(principal, QString(), QString(), 0)); }},
        {u"fetchMarkGroupsForAnalysis"_s,
         [=](int) {
             return outcome(
                 dbm->assessments().fetchMarkGroupsForAnalysis(principal, QString(), QString(), QString()));
         }},
        {u"fetchAssessmentPageForUser"_s,
         [=](int) { return outcome(dbm->assessments().fetchAssessmentPageForUser(principal, {})); }},
        {u"fetchMarkTotals"_s, [=](int) { return outcome(dbm->fetchMarkTotals(QString())); }},
        {u"fetchTermAssessments"_s,
         [=](int learner) {
             return outcome(dbm->assessments().fetchTermAssessments({learner}, u"Term 1"_s, u"2026"_s));
         }},
        {u"classMeanScore"_s,
         [=](int) { return outcome(dbm->classMeanScore(u"Grade 5"_s, QString(), u"Term 1"_s)); }},
        {u"fetchAssessmentExamTypes"_s,
         [=](int) { return outcome(dbm->fetchAssessmentExamTypes(u"2026"_s)); }},
        {u"fetchReportCard"_s,
         [=](int learner) {
             return outcome(dbm->reportCards().fetchReportCard(learner, u"Term 1"_s, u"2026"_s));
         }},
        {u"fetchReportCards"_s,
         [=](int learner) {
             // This reader is handed learner records by its caller, so one is made up here from
             // the stored learner's id instead of being fetched.
             StudentRecord one;
             one.id = learner;
             one.full_name = u"Amina Hassan"_s;
             return outcome(dbm->reportCards().fetchReportCards({one}, u"Term 1"_s, u"2026"_s));
         }},
        {u"fetchExamPapers"_s, [=](int) { return outcome(dbm->fetchExamPapers(QString())); }},
        {u"fetchExamPaperList"_s, [=](int) { return outcome(dbm->fetchExamPaperList()); }},
        {u"fetchExamPaper"_s, [=](int) { return outcome(dbm->fetchExamPaper(1)); }},
        {u"fetchCbcProjects"_s, [=](int) { return outcome(dbm->fetchCbcProjects(0, QString())); }},
        {u"fetchCbcProjectsForUser"_s,
         [=](int) { return outcome(dbm->fetchCbcProjectsForUser(principal, 0, QString())); }},
        {u"fetchClassStreams"_s, [=](int) { return outcome(dbm->fetchClassStreams(QString(), QString())); }},
        {u"fetchActiveSubjectNames"_s, [=](int) { return outcome(dbm->fetchActiveSubjectNames(QString())); }},
        {u"fetchSubjectDepartments"_s, [=](int) { return outcome(dbm->fetchSubjectDepartments()); }},
        {u"fetchStreamsForGrade"_s, [=](int) { return outcome(dbm->fetchStreamsForGrade(u"Grade 5"_s)); }},
        {u"fetchGradeLevels"_s, [=](int) { return outcome(dbm->fetchGradeLevels()); }},
        {u"countActiveStudents"_s, [=](int) { return outcome(dbm->countActiveStudents()); }},
    };
}

} // namespace

class AcademicReadsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // A fixed time keeps whatever the code reads from Clock the same on every run;
        // cleanupTestCase releases it.
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }

    // Pairs each reader with a table it depends on: 22 rows for 21 readers, since fetchReportCard
    // is tried against both the marks and the fees.
    void unreadTablesFailTheRead_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("table");
        // The row's title carries both names, so a failure says which reader met which table.
        const auto row = [](const char *reader, const char *table) {
            QTest::addRow("%s, %s unread", reader, table)
                << QString::fromLatin1(reader) << QString::fromLatin1(table);
        };
        for (const char *reader :
             {"fetchAssessments", "fetchAssessmentsForUser", "fetchMarkGroupsForAnalysis",
              "fetchAssessmentPageForUser", "fetchMarkTotals", "fetchTermAssessments", "classMeanScore",
              "fetchAssessmentExamTypes", "fetchReportCard", "fetchReportCards"})
            row(reader, "assessments");
        // A report card's learner is read with the balance the fee lock needs.
        row("fetchReportCard", "fee_transactions");
        // The test stores no exam papers, so the first read of these must succeed on what the
        // table holds as it stands, even for paper id 1.
        for (const char *reader : {"fetchExamPapers", "fetchExamPaperList", "fetchExamPaper"})
            row(reader, "exam_papers");
        for (const char *reader : {"fetchCbcProjects", "fetchCbcProjectsForUser"})
            row(reader, "cbc_projects");
        // With no classes or subjects of its own, a school is offered the curricula's lists;
        // a school whose lists could not be read must not be.
        for (const char *reader : {"fetchClassStreams", "fetchStreamsForGrade", "fetchGradeLevels"})
            row(reader, "classes_and_streams");
        for (const char *reader : {"fetchActiveSubjectNames", "fetchSubjectDepartments"})
            row(reader, "school_subjects");
        row("countActiveStudents", "students");
    }

    // Runs the reader twice, first with its table in place and then with the table renamed away,
    // and expects success followed by a failure that gives the right reason.
    void unreadTablesFailTheRead() {
        QFETCH(QString, reader);
        QFETCH(QString, table);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // The learner's id feeds the readers that need one, and Grade 5 matches the grade that
        // classMeanScore and fetchStreamsForGrade ask about.
        const int learner = addLearner(u"ADM-001"_s, u"Amina Hassan"_s, u"Grade 5"_s);
        QVERIFY(learner > 0);
        {
            // The mark is saved as a principal because the writer asks the acting user's role; the
            // braces end that scope before the reads begin.
            const ActingUserScope principal(userOfRole(u"Principal"_s));
            QVERIFY(dbm->saveAssessment(
                assessmentMark(learner, u"Mathematics"_s, 64, u"Term 1"_s, QString(), u"2026"_s)));
        }
        const Reader read = readers().value(reader);
        // value() gives an empty function for a name missing from the map, so a misspelt row fails
        // here instead of throwing when it is called.
        QVERIFY2(read, qPrintable(reader));
        // The control read: without it, a reader that failed for some unrelated reason would look
        // correct after the rename.
        const Outcome held = read(learner);
        QVERIFY2(held.ok, qPrintable(held.why));

        // Renaming makes the engine report a missing table while the rows are kept.
        QVERIFY(exec(dbm->database(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        const Outcome unread = read(learner);
        // The table is put back before the outcome is judged, since a failing QVERIFY leaves the
        // function at once.
        QVERIFY(exec(dbm->database(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        QVERIFY2(!unread.ok, "a read of an unreadable table answered as if it had read it");
        // The reason must carry the sentence for a missing table, so a failure from another cause
        // does not satisfy the test.
        QVERIFY(unread.why.contains(sentenceForEngineWords(u"no such table"_s)));
    }
};

// Supplies a main() with a QCoreApplication and no GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AcademicReadsTest)
#include "tst_academic_reads.moc"
