/*
 * Checks how exam papers and learners' projects are saved, listed, replaced and deleted through
 * DatabaseManager. Test functions open their own ScratchDatabase, so nothing stored by one is
 * expected in another. What they do share is a clock pinned to 31 January 2026, 14:05:09, which
 * drawn paper codes, creation times and assessment dates are compared against. Records are built
 * by two small helpers, saved, then read back through the manager's lists, through plain SQL or
 * through the audit log. Refused saves are checked twice: for the message, and for leaving the
 * tables as they were.
 */
#include "AcademicFixture.h"
#include "core/academics/AcademicRecords.h"
#include "core/database/DataHelpers.h"
#include "core/database/EngineWords.h"
#include "core/util/Clock.h"
#include "support/InterruptedReads.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Sets no id, so a save takes the record for a new paper and the code alone decides whether it
// replaces a stored one.
ExamPaperRecord paper(const QString &code, const QString &title) {
    ExamPaperRecord r;
    r.paper_code = code;
    r.title = title;
    r.grade_level = u"Grade 8"_s;
    r.subject = u"Mathematics"_s;
    r.term = u"Term 1"_s;
    r.academic_year = u"2026"_s;
    return r;
}

// Leaves term, evidence type, assessment date and rubric level unset on purpose:
// projectRubricAndDefaults checks what the save fills in for them.
CbcProjectRecord project(int learner, double score, double maximum) {
    CbcProjectRecord r;
    r.student_id = learner;
    r.subject = u"Science & Technology"_s;
    r.project_title = u"Water filter"_s;
    r.score = score;
    r.max_score = maximum;
    return r;
}

} // namespace

// Qt Test runs the private slots by itself. A slot whose name ends in _data supplies rows to the
// slot of the same name without that ending, which then runs once per row, so such a pair must be
// renamed together.
class PapersAndProjectsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. The single-digit minute and second also prove zero padding, as
    // in "14:05:09".
    void initTestCase() {
        setApplicationIdentity();
        Clock::pin(QDateTime(QDate(2026, 1, 31), QTime(14, 5, 9)));
    }
    void cleanupTestCase() { Clock::unpin(); }

    void paperCodesAndUpserts() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // A code of blanks counts as no code, so one is drawn; the padded title must come back
        // trimmed.
        ExamPaperRecord fresh = paper(u"  "_s, u" Mid-term maths "_s);
        // Zero minutes stands for "not given" and is stored as 90.
        fresh.duration_minutes = 0;
        QVERIFY(dbm->saveExamPaper(fresh));
        QVERIFY(dbm->saveExamPaper(paper(QString(), u"Second"_s)));
        const QList<ExamPaperRecord> papers = dbm->fetchExamPapers(QString()).value();
        QCOMPARE(papers.size(), 2);
        // A drawn code carries the pinned date and six upper-case hex digits, so only the digits
        // can tell two papers of one day apart.
        const QRegularExpression pattern(u"^EXM-20260131-[0-9A-F]{6}$"_s);
        for (const ExamPaperRecord &p : papers)
            QVERIFY2(pattern.match(p.paper_code).hasMatch(), qPrintable(p.paper_code));
        QVERIFY(papers.at(0).paper_code != papers.at(1).paper_code);
        // The list runs newest first, so the paper saved first is the last entry.
        const ExamPaperRecord &first = papers.last();
        QCOMPARE(first.title, u"Mid-term maths"_s);
        QCOMPARE(first.duration_minutes, 90);
        QCOMPARE(first.questions_json, u"[]"_s);
        QCOMPARE(first.created_at, u"2026-01-31T14:05:09"_s);
        QCOMPARE(first.curriculum_id, u"kenyan_cbc"_s);
        QCOMPARE(auditCount(u"EXAM_PAPER_SAVED"_s), 2);
        // Only the ending is compared, because the drawn code in front of it differs from run to
        // run.
        QVERIFY(lastAuditDetails(u"EXAM_PAPER_SAVED"_s).endsWith(u" (Mathematics - Grade 8)"_s));

        // A caller's code is trimmed and upper-cased; a new paper under a stored code replaces it.
        QVERIFY(dbm->saveExamPaper(paper(u" exm-abc "_s, u"Original"_s)));
        const int id =
            scalar(scratch.db(), u"SELECT id FROM exam_papers WHERE paper_code = 'EXM-ABC'"_s).toInt();
        QVERIFY(id > 0);
        // The clock moves on three days so that a creation time overwritten by the replacement
        // would show. Under an unchanged clock the old and new times would be equal and the check
        // below would prove nothing.
        Clock::pin(QDateTime(QDate(2026, 2, 3), QTime(8, 0, 0)));
        ExamPaperRecord replacement = paper(u"EXM-ABC"_s, u"Replacement"_s);
        replacement.questions_json = u"[{\"q\":1}]"_s;
        QVERIFY(dbm->saveExamPaper(replacement));
        // Goes back before the comparisons: a failed QCOMPARE leaves the function at once, and
        // later tests expect the January date.
        Clock::pin(QDateTime(QDate(2026, 1, 31), QTime(14, 5, 9)));
        QCOMPARE(
            scalar(scratch.db(), u"SELECT COUNT(*) FROM exam_papers WHERE paper_code = 'EXM-ABC'"_s).toInt(),
            1);
        // One joined string checks four columns together: id and creation time are kept, title and
        // questions are new. In SQL, joining with NULL gives NULL, so a column left empty that way
        // fails here too.
        QCOMPARE(scalar(scratch.db(),
                        u"SELECT id || '|' || title || '|' || questions_json || '|' || created_at FROM "
                        "exam_papers WHERE paper_code = 'EXM-ABC'"_s)
                     .toString(),
                 u"%1|Replacement|[{\"q\":1}]|2026-01-31T14:05:09"_s.arg(id));
        QCOMPARE(lastAuditDetails(u"EXAM_PAPER_SAVED"_s), u"EXM-ABC (Mathematics - Grade 8)"_s);

        // Giving a stored paper another paper's code is refused with the driver's text.
        ExamPaperRecord clash = dbm->fetchExamPapers(u"Second"_s).value().first();
        // The record was fetched, so it carries its own id and the save is an update, not a
        // replacement by code. The lower-case spelling still collides, because codes are
        // upper-cased before they are stored.
        clash.paper_code = u"exm-abc"_s;
        QString error;
        const int audits = auditCount(u"EXAM_PAPER_SAVED"_s);
        QVERIFY(!dbm->saveExamPaper(clash, &error));
        QVERIFY2(error.contains(u"UNIQUE"_s, Qt::CaseInsensitive), qPrintable(error));
        QCOMPARE(auditCount(u"EXAM_PAPER_SAVED"_s), audits);

        // The search ignores case and looks in more than the title. "MATHS" finds only "Mid-term
        // maths", since the subject "Mathematics" does not contain those letters in a row, while
        // "grade 8" finds all three papers by their grade.
        QCOMPARE(dbm->fetchExamPapers(u"MATHS"_s).value().size(), 1);
        QCOMPARE(dbm->fetchExamPapers(u"grade 8"_s).value().size(), 3);
        QVERIFY(dbm->deleteExamPaper(id));
        // Deleting an id that no paper has still succeeds and is still logged, unlike a project's
        // deletion in projectWritesAndList.
        QVERIFY(dbm->deleteExamPaper(777));
        QCOMPARE(lastAuditDetails(u"EXAM_PAPER_DELETED"_s), u"Deleted exam paper #777"_s);
        QCOMPARE(countTableRows(scratch.db(), u"exam_papers"_s).value(), 2);
    }

    // With no rubric given, the level follows the share of the maximum: 16 of 20 is 80% and gives
    // EE2, 35 of 50 is 70% and gives ME1. A given level is trimmed and kept whatever the marks,
    // here 2 of 50.
    void projectRubricAndDefaults_data() {
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("rubric");
        QTest::addColumn<double>("storedMaximum");
        QTest::addColumn<QString>("storedRubric");
        QTest::newRow("out of 20") << 16.0 << 20.0 << QString() << 20.0 << u"EE2"_s;
        QTest::newRow("the whole maximum") << 20.0 << 20.0 << QString() << 20.0 << u"EE1"_s;
        QTest::newRow("zero score") << 0.0 << 20.0 << QString() << 20.0 << u"BE2"_s;
        QTest::newRow("given rubric wins") << 2.0 << 50.0 << u" ME2 "_s << 50.0 << u"ME2"_s;
        QTest::newRow("out of 50") << 35.0 << 50.0 << QString() << 50.0 << u"ME1"_s;
    }

    // Scores outside what the entry form allows (0 to 100, the maximum 1 to 100), or above the
    // project's own maximum, are refused with a message instead of being stored and graded, or
    // failing as a raw database error.
    void projectScoresOutsideTheRangeAreRefused_data() {
        // Range checks come before the comparison with the maximum. A score of 1e308 out of 20
        // gets the range message, and so does a maximum of 0 with a score of 10, though both
        // scores also exceed their maximum.
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("error");
        const QString score = u"Score must be between 0 and 100."_s;
        const QString maximum = u"Max project marks must be between 1 and 100."_s;
        QTest::newRow("negative") << -4.0 << 20.0 << score;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 20.0 << score;
        QTest::newRow("1e308") << 1e308 << 20.0 << score;
        // Comparisons with NaN are false, so a test written only as "below 0 or above 100" would
        // let it through.
        QTest::newRow("not a number") << std::nan("") << 20.0 << score;
        QTest::newRow("zero maximum") << 10.0 << 0.0 << maximum;
        QTest::newRow("negative maximum") << 10.0 << -1.0 << maximum;
        QTest::newRow("infinite maximum") << 10.0 << std::numeric_limits<double>::infinity() << maximum;
        QTest::newRow("maximum not a number") << 10.0 << std::nan("") << maximum;
        QTest::newRow("huge maximum") << 10.0 << 1e308 << maximum;
        // Both numbers are within range here, so only their relation is wrong. Whole marks are
        // printed without decimals, while the next row keeps its half as 20.5.
        QTest::newRow("above its maximum")
            << 30.0 << 20.0 << u"The obtained score (30) is above the project's maximum marks (20)."_s;
        QTest::newRow("a half above its maximum")
            << 20.5 << 20.0 << u"The obtained score (20.5) is above the project's maximum marks (20)."_s;
    }

    void projectScoresOutsideTheRangeAreRefused() {
        QFETCH(double, score);
        QFETCH(double, maximum);
        QFETCH(QString, error);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const int learner = addLearner(u"P1"_s, u"Maker"_s, u"Grade 8"_s);
        QString message;
        QVERIFY(!DatabaseManager::instance()->saveCbcProject(project(learner, score, maximum), &message));
        QCOMPARE(message, error);
        QCOMPARE(countTableRows(scratch.db(), u"cbc_projects"_s).value(), 0);
    }

    void projectRubricAndDefaults() {
        QFETCH(double, score);
        QFETCH(double, maximum);
        QFETCH(QString, rubric);
        QFETCH(double, storedMaximum);
        QFETCH(QString, storedRubric);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Science & Technology"_s}));
        // Without this setting the save has no current term to copy and falls back to "Term 3",
        // which is checked below.
        QVERIFY(exec(scratch.db(), u"DELETE FROM school_settings WHERE key = 'current_term'"_s));
        const int learner = addLearner(u"P1"_s, u"Maker"_s, u"Grade 8"_s);
        CbcProjectRecord record = project(learner, score, maximum);
        record.rubric_level = rubric;
        QString error;
        QVERIFY2(DatabaseManager::instance()->saveCbcProject(record, &error), qPrintable(error));
        const QList<CbcProjectRecord> listed =
            DatabaseManager::instance()->fetchCbcProjects(learner, u"All Grades"_s).value();
        QCOMPARE(listed.size(), 1);
        const CbcProjectRecord &stored = listed.first();
        QCOMPARE(stored.score, score);
        QCOMPARE(stored.max_score, storedMaximum);
        QCOMPARE(stored.rubric_level, storedRubric);
        QCOMPARE(stored.term, u"Term 3"_s);
        QCOMPARE(stored.evidence_type, u"Portfolio Artifact"_s);
        QCOMPARE(stored.assessed_at, u"2026-01-31"_s);
        // The helper never sets admission number or grade; the list takes them from the learner
        // the project belongs to.
        QCOMPARE(stored.admission_no, u"P1"_s);
        QCOMPARE(stored.grade_level, u"Grade 8"_s);
    }

    void projectWritesAndList() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Science & Technology"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int a = addLearner(u"A"_s, u"A"_s, u"Grade 8"_s);
        const int b = addLearner(u"B"_s, u"B"_s, u"Grade 9"_s);
        const QString required = u"Learner, learning area, and project title are required."_s;
        CbcProjectRecord noTitle = project(a, 10, 20);
        noTitle.project_title = u"  "_s;
        CbcProjectRecord noSubject = project(a, 10, 20);
        noSubject.subject.clear();
        // A learner id of 0, a title of blanks and an empty subject all count as missing and share
        // one message.
        for (const CbcProjectRecord &bad : {project(0, 10, 20), noTitle, noSubject}) {
            QString error;
            QVERIFY(!dbm->saveCbcProject(bad, &error));
            QCOMPARE(error, required);
        }
        QString error;
        // Learner 4242 passes the check for missing fields but does not exist, so the refusal
        // comes from the database and is worded by engineSentence.
        QVERIFY(!dbm->saveCbcProject(project(4242, 10, 20), &error));
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Clash)), qPrintable(error));
        QCOMPARE(countTableRows(scratch.db(), u"cbc_projects"_s).value(), 0);

        QVERIFY(dbm->saveCbcProject(project(a, 10, 20)));
        QVERIFY(dbm->saveCbcProject(project(b, 12, 20)));
        QVERIFY(dbm->saveCbcProject(project(b, 14, 20)));
        QList<CbcProjectRecord> all = dbm->fetchCbcProjects(0, u"All Grades"_s).value();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all.first().score, 14.0); // newest first
        QCOMPARE(dbm->fetchCbcProjects(0, u"Grade 9"_s).value().size(), 2);
        // The grade filter is an exact match, unlike the paper search, which ignores case.
        QCOMPARE(dbm->fetchCbcProjects(0, u"grade 9"_s).value().size(), 0);

        CbcProjectRecord update = all.last();
        update.score = 19;
        // A given level wins over the marks, so the old one must be cleared for 19 of 20, or 95%,
        // to be graded afresh as EE1.
        update.rubric_level.clear();
        QVERIFY(dbm->saveCbcProject(update));
        QCOMPARE(dbm->fetchCbcProjects(a, QString()).value().first().rubric_level, u"EE1"_s);
        // An update whose id matches no row reports success but adds nothing: the count stays at
        // 3.
        update.id = 9999;
        QVERIFY(dbm->saveCbcProject(update));
        QCOMPARE(countTableRows(scratch.db(), u"cbc_projects"_s).value(), 3);

        const int id = all.first().id;
        QVERIFY(dbm->deleteCbcProject(id));
        QCOMPARE(lastAuditDetails(u"CBC_PROJECT_DELETED"_s),
                 u"CBC project #%1 deleted: Student #%2 Science & Technology: 14"_s.arg(id).arg(b));
        // A second deletion succeeds too but writes no audit entry, so the count stays at 1.
        QVERIFY(dbm->deleteCbcProject(id));
        QCOMPARE(auditCount(u"CBC_PROJECT_DELETED"_s), 1);
        QCOMPARE(countTableRows(scratch.db(), u"cbc_projects"_s).value(), 2);
    }

    void projectListStopsAtTheNewest300() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const int learner = addLearner(u"P1"_s, u"Maker"_s, u"Grade 8"_s);
        // Inserts 301 rows in one statement, past the save's checks. The newest 300 are pieces 301
        // down to 2, so only "Piece 1" drops out.
        QVERIFY(
            exec(scratch.db(),
                 u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 301) "
                 "INSERT INTO cbc_projects (student_id, subject, project_title, term, academic_year, "
                 "assessed_at) SELECT %1, 'Art', 'Piece ' || i, 'Term 1', '2026', '2026-01-31' FROM n"_s.arg(
                     learner)));
        const QList<CbcProjectRecord> listed =
            DatabaseManager::instance()->fetchCbcProjects(0, u"All Grades"_s).value();
        QCOMPARE(listed.size(), 300);
        QCOMPARE(listed.first().project_title, u"Piece 301"_s);
        QCOMPARE(listed.last().project_title, u"Piece 2"_s);
    }

    // A teacher's list is narrowed before the limit: 300 newer projects of another class do
    // not hide the teacher's own.
    void teacherProjectsAreNarrowedBeforeTheLimit() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Science & Technology"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int own = addLearner(u"IN-1"_s, u"Inside"_s, u"Grade 7"_s, u"East"_s);
        const int other = addLearner(u"OUT-1"_s, u"Outside"_s, u"Grade 8"_s, u"East"_s);
        addStaff(u"S1"_s, u"Class Teacher"_s, u"ct7"_s, u"Grade 7 (East)"_s);
        // Saved before the 300 others, this project is the 301st newest, so a limit applied before
        // the teacher's filter would cut it off.
        QVERIFY(dbm->saveCbcProject(project(own, 12.0, 20.0)));
        QVERIFY(
            exec(scratch.db(),
                 u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                 "INSERT INTO cbc_projects (student_id, subject, project_title, term, academic_year, "
                 "assessed_at) SELECT %1, 'Art', 'Piece ' || i, 'Term 1', '2026', '2026-01-31' FROM n"_s.arg(
                     other)));
        const QList<CbcProjectRecord> teacher =
            dbm->fetchCbcProjectsForUser(userWith(u"Teacher"_s, u"ct7"_s), 0, u"All Grades"_s).value();
        QCOMPARE(teacher.size(), 1);
        QCOMPARE(teacher.first().student_id, own);
        // A teacher name with no staff entry gets an empty list, not the whole school's.
        QVERIFY(dbm->fetchCbcProjectsForUser(userWith(u"Teacher"_s, u"nobody"_s), 0, QString())
                    .value()
                    .isEmpty());
        // The principal sees both classes, so 301 projects are cut to 300.
        QCOMPARE(dbm->fetchCbcProjectsForUser(userWith(u"Principal"_s, u"p"_s), 0, QString()).value().size(),
                 300);
    }

    // A new paper saved under another grade's or subject's code never replaces that paper: it
    // takes the next free "/n" code. The same grade's paper of the same subject is replaced.
    void paperCodeOfAnotherPaperTakesASuffix() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveExamPaper(paper(u"EXM-T1"_s, u"Grade 8 maths"_s)));
        ExamPaperRecord otherGrade = paper(u"EXM-T1"_s, u"Grade 7 maths"_s);
        otherGrade.grade_level = u"Grade 7"_s;
        QVERIFY(dbm->saveExamPaper(otherGrade));
        // The lower-case code is upper-cased first, then finds both EXM-T1 and EXM-T1/2 taken and
        // ends as EXM-T1/3.
        ExamPaperRecord otherSubject = paper(u"exm-t1"_s, u"Grade 8 English"_s);
        otherSubject.subject = u"English"_s;
        QVERIFY(dbm->saveExamPaper(otherSubject));
        QVERIFY(dbm->saveExamPaper(paper(u"EXM-T1"_s, u"Grade 8 maths, corrected"_s)));

        QStringList codes;
        for (const ExamPaperRecord &p : dbm->fetchExamPapers(QString()).value())
            codes << p.paper_code + u'|' + p.title;
        // Sorting makes the comparison independent of list order. The suffixed codes come first
        // because "/" sorts before "|".
        codes.sort();
        QCOMPARE(codes, (QStringList{u"EXM-T1/2|Grade 7 maths"_s, u"EXM-T1/3|Grade 8 English"_s,
                                     u"EXM-T1|Grade 8 maths, corrected"_s}));
        QCOMPARE(lastAuditDetails(u"EXAM_PAPER_SAVED"_s), u"EXM-T1 (Mathematics - Grade 8)"_s);
    }

    // A look at the codes already filed that fails is no answer that the code is free: the save
    // is refused with a sentence and writes nothing, so another grade's paper is never filed
    // over and a drawn code is never one another paper holds.
    void unreadPaperCodesSaveNothing_data() {
        // The third column holds the query to be interrupted. A given code and a drawn one are
        // checked by different queries, so both need rows; the same-grade row shows that even a
        // permitted replacement is refused when the stored paper cannot be read.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QByteArray>("unread");
        QTest::newRow("another grade's code, its paper unread")
            << u"EXM-T1"_s << u"Grade 7"_s << QByteArray("SELECT grade_level, subject FROM exam_papers");
        QTest::newRow("the same grade's code, its paper unread")
            << u"EXM-T1"_s << u"Grade 8"_s << QByteArray("SELECT grade_level, subject FROM exam_papers");
        QTest::newRow("a drawn code, the codes unread")
            << QString() << u"Grade 7"_s << QByteArray("SELECT 1 FROM exam_papers");
    }
    void unreadPaperCodesSaveNothing() {
        QFETCH(QString, code);
        QFETCH(QString, grade);
        QFETCH(QByteArray, unread);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveExamPaper(paper(u"EXM-T1"_s, u"Grade 8 maths"_s)));
        const QStringList tables{u"exam_papers"_s, u"audit_logs"_s};
        // The audit log is included, so a refused save that still left a log entry would be
        // noticed.
        const QString before = dumpTables(scratch.db(), tables);

        ExamPaperRecord other = paper(code, u"Grade 7 maths"_s);
        other.grade_level = grade;
        QString reason;
        {
            // The inner block ends this object's life before dumpTables reads the same tables
            // again.
            InterruptedReads failing(scratch.db(), unread);
            QVERIFY(failing.ok());
            // Qt Test also fails the test if this warning never arrives, which shows that the read
            // really was interrupted.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"interrupted"_s));
            QVERIFY(!dbm->saveExamPaper(other, &reason));
        }
        QVERIFY2(
            reason.startsWith(u"Could not check the paper codes already filed, so nothing was saved: "_s),
            qPrintable(reason));
        QCOMPARE(dumpTables(scratch.db(), tables), before);
    }
};

// Runs the tests with a core application only, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(PapersAndProjectsTest)
#include "tst_papers_projects.moc"
