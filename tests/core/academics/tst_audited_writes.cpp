/*
 * Runs the writes of the academic stores against a scratch database that has been made to fail,
 * and checks that a refused write leaves the tables as they were. init() builds a new file with
 * the fixture's rows and cleanup() drops it, so data rows start from the same ids. The _data
 * functions hold store calls as Write closures; the test function of the same name takes a
 * snapshot, breaks one thing (inserts into audit_logs, or the name of school_settings), calls the
 * closure and compares. The record builders give a new record for id 0 and an edit of the
 * fixture's row for id 1.
 */
#include "core/academics/AcademicRecords.h"
#include "core/academics/AssessmentStore.h"
#include "core/academics/CbcProjectStore.h"
#include "core/academics/ClassStore.h"
#include "core/academics/ExamPaperStore.h"
#include "core/database/EngineWords.h"
#include "core/learners/LearnerRecords.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// One write of the academic stores, done by the fixture's actor on the scratch file.
using Write = std::function<bool(const QSqlDatabase &, QString *)>;

// Passed to the constructor of the stores as the actor; the fixture's own saves and the tested
// writes use the same one.
UserRecord principal() {
    UserRecord user;
    user.id = 1;
    user.username = u"principal"_s;
    user.role = u"Principal"_s;
    return user;
}

// Id 0 gives a stream to insert, North, and id 1 an edit that renames the fixture's row to West.
// That row is stored as East in the same grade, so neither name meets one already there. The
// teacher id is that of the staff row which addFixtureRows() inserts before the stream.
ClassStreamRecord eastStream(int id = 0) {
    ClassStreamRecord stream;
    stream.id = id;
    stream.grade_level = u"Grade 4"_s;
    stream.stream_name = id ? u"West"_s : u"North"_s;
    stream.class_teacher_id = 1;
    stream.class_teacher_name = u"Mercy Chebet"_s;
    return stream;
}

// The fixture stores Art under ART, so subject() brings a code of its own. subject(1) carries the
// same code and name as the stored row: that edit changes neither, yet must still add an audit
// entry when it goes through.
SubjectRecord subject(int id = 0) {
    SubjectRecord record;
    record.id = id;
    record.code = id ? u"ART"_s : u"MUS"_s;
    record.name = id ? u"Art"_s : u"Music"_s;
    return record;
}

// The fixture's mark scores 75, so mark(1) with 40 is a real change, and the snapshot would differ
// if the edit outlived its failed audit entry.
AssessmentRecord mark(int id = 0) {
    AssessmentRecord record;
    record.id = id;
    record.student_id = 1;
    record.subject = u"Mathematics"_s;
    record.score = id ? 40.0 : 75.0;
    // A new mark is of a sitting of its own: the fixture's mark holds the end-term one.
    if (!id) record.exam_type = u"CAT 1"_s;
    return record;
}

// paper(1) keeps the fixture's code EXM-ONE and changes the title from Mid-term to Renamed;
// paper() takes EXM-TWO, so the insert does not share a code with the stored row.
ExamPaperRecord paper(int id = 0) {
    ExamPaperRecord record;
    record.id = id;
    record.paper_code = id ? u"EXM-ONE"_s : u"EXM-TWO"_s;
    record.title = id ? u"Renamed"_s : u"Mid-term"_s;
    record.subject = u"Mathematics"_s;
    return record;
}

} // namespace

// QTest::addColumn() and QFETCH find a column's type through Qt's meta-type system, and this
// declares Write to it. The macro specialises a Qt template, so it has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Write)

// A change whose audit entry cannot be written is not made: the trail never misses a change
// that is in the file, and the caller is told it failed.
class AuditedWritesTest : public QObject {
    Q_OBJECT

private:
    // Owned by the test object for one data row at a time: set in init(), deleted in cleanup(),
    // null in between.
    ScratchDatabase *m_scratch = nullptr;

    // One learner, staff member, class stream, subject, mark, paper and project, all with id 1.
    void addFixtureRows() {
        // The learner and the staff member go in first because the later records refer to them by
        // id 1.
        const QSqlDatabase db = m_scratch->db();
        StudentRecord learner;
        learner.admission_no = u"ADM-001"_s;
        learner.full_name = u"Amina Hassan"_s;
        learner.grade_level = u"Grade 4"_s;
        learner.stream = u"East"_s;
        QVERIFY(DatabaseManager::instance()->saveStudent(learner));
        QVERIFY(exec(db, u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                         "email, qualification, assigned_class, network_username) VALUES ('T1', 'Mercy "
                         "Chebet', '', 'Teaching', '', '', '', 'Grade 1 (East)', '')"_s));
        ClassStore classes(db, principal());
        ClassStreamRecord stream = eastStream();
        stream.stream_name = u"East"_s;
        QVERIFY(classes.saveClassStream(stream));
        SubjectRecord art = subject();
        art.code = u"ART"_s;
        art.name = u"Art"_s;
        QVERIFY(classes.saveSubject(art));
        // Clearing the exam type keeps this row apart from the CAT 1 mark that the "new mark" case
        // saves for the same learner and subject.
        AssessmentRecord endTerm = mark();
        endTerm.exam_type.clear();
        QVERIFY(AssessmentStore(db, principal()).saveAssessment(endTerm));
        ExamPaperRecord first = paper();
        first.paper_code = u"EXM-ONE"_s;
        QVERIFY(ExamPaperStore(db, principal()).saveExamPaper(first));
        CbcProjectRecord project;
        project.student_id = 1;
        project.subject = u"Integrated Science"_s;
        project.project_title = u"Water filter"_s;
        QVERIFY(CbcProjectStore(db, principal()).saveCbcProject(project));
    }

private slots:
    // Qt Test calls this once before the first init(), so the application identity is set before a
    // ScratchDatabase is made.
    void initTestCase() { setApplicationIdentity(); }

    // Qt Test calls init() before each data row, not just once per test function, so a case that
    // deletes id 1 does not take it from the next case.
    void init() {
        m_scratch = new ScratchDatabase;
        QVERIFY(m_scratch->ok());
        addFixtureRows();
    }

    // Runs after a failed check too, so the next row does not inherit the database of a failed
    // one.
    void cleanup() {
        delete m_scratch;
        m_scratch = nullptr;
    }

    // The tables column names what is compared before and after. Stream writes list staff beside
    // classes_and_streams, so a change to a staff row that outlived the failed write would be
    // caught as well.
    void writeWithoutItsAuditEntryLeavesNothing_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QStringList>("tables");
        // Builds a store on the connection handed in at call time. The closures below capture
        // these factories by value with [=], because they run after this function has returned and
        // a reference to a local would dangle.
        const auto classes = [](const QSqlDatabase &db) { return ClassStore(db, principal()); };
        const QStringList streamTables = {u"classes_and_streams"_s, u"staff"_s};
        const auto marks = [](const QSqlDatabase &db) { return AssessmentStore(db, principal()); };
        const QStringList subjectTables = {u"school_subjects"_s};
        const QStringList markTables = {u"assessments"_s};
        QTest::newRow("new class stream") << Write([=](const QSqlDatabase &db, QString *error) {
            return classes(db).saveClassStream(eastStream(), error);
        }) << streamTables;
        QTest::newRow("edited class stream") << Write([=](const QSqlDatabase &db, QString *error) {
            return classes(db).saveClassStream(eastStream(1), error);
        }) << streamTables;
        QTest::newRow("deleted class stream") << Write([=](const QSqlDatabase &db, QString *error) {
            return classes(db).deleteClassStream(1, error);
        }) << streamTables;
        // Two grades and one stream name ask for two streams in a single call. The test expects
        // exactly one more audit entry afterwards, so a batch is logged as one change and not once
        // per stream.
        QTest::newRow("generated class streams") << Write([=](const QSqlDatabase &db, QString *error) {
            return classes(db).batchGenerateClassStreams({u"Grade 5"_s, u"Grade 6"_s}, {u"East"_s}, 40,
                                                         error);
        }) << streamTables;
        QTest::newRow("new subject") << Write([=](const QSqlDatabase &db, QString *error) {
            return classes(db).saveSubject(subject(), error);
        }) << subjectTables;
        QTest::newRow("edited subject") << Write([=](const QSqlDatabase &db, QString *error) {
            return classes(db).saveSubject(subject(1), error);
        }) << subjectTables;
        QTest::newRow("deleted subject") << Write([=](const QSqlDatabase &db, QString *error) {
            return classes(db).deleteSubject(1, error);
        }) << subjectTables;
        QTest::newRow("toggled subject") << Write([=](const QSqlDatabase &db, QString *error) {
            return classes(db).toggleSubjectCategory(1, error);
        }) << subjectTables;
        QTest::newRow("new mark") << Write([=](const QSqlDatabase &db, QString *error) {
            return marks(db).saveAssessment(mark(), error);
        }) << markTables;
        QTest::newRow("edited mark") << Write([=](const QSqlDatabase &db, QString *error) {
            return marks(db).saveAssessment(mark(1), error);
        }) << markTables;
        QTest::newRow("deleted mark") << Write([=](const QSqlDatabase &db, QString *error) {
            return marks(db).deleteAssessment(1, error);
        }) << markTables;
        const auto papers = [](const QSqlDatabase &db) { return ExamPaperStore(db, principal()); };
        QTest::newRow("new exam paper") << Write([=](const QSqlDatabase &db, QString *error) {
            return papers(db).saveExamPaper(paper(), error);
        }) << QStringList{u"exam_papers"_s};
        QTest::newRow("edited exam paper") << Write([=](const QSqlDatabase &db, QString *error) {
            return papers(db).saveExamPaper(paper(1), error);
        }) << QStringList{u"exam_papers"_s};
        QTest::newRow("deleted exam paper") << Write([=](const QSqlDatabase &db, QString *error) {
            return papers(db).deleteExamPaper(1, error);
        }) << QStringList{u"exam_papers"_s};
        QTest::newRow("deleted CBC project") << Write([=](const QSqlDatabase &db, QString *error) {
            return CbcProjectStore(db, principal()).deleteCbcProject(1, error);
        }) << QStringList{u"cbc_projects"_s};
    }

    void writeWithoutItsAuditEntryLeavesNothing() {
        QFETCH(Write, write);
        QFETCH(QStringList, tables);
        const QSqlDatabase db = m_scratch->db();
        QList<QStringList> before;
        for (const QString &table : tables)
            before << tableRows(db, table);
        // The trail already holds entries from the fixture's own saves, so it is compared with a
        // snapshot and not with an empty table.
        const QStringList trail = tableRows(db, u"audit_logs"_s);

        // In SQLite, RAISE(ABORT) undoes only the statement that fired the trigger and leaves an
        // open transaction open. A row changed before the audit insert would therefore stay unless
        // the store rolls back itself, which is what the comparisons below check.
        QVERIFY(exec(db, u"CREATE TRIGGER closed_trail BEFORE INSERT ON audit_logs BEGIN "
                         "SELECT RAISE(ABORT, 'the trail is closed'); END"_s));
        QString error;
        QVERIFY(!write(db, &error));
        // The caller gets the general sentence for engine trouble; contains() leaves room for
        // other words around it.
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));
        for (qsizetype i = 0; i < tables.size(); ++i)
            QCOMPARE(tableRows(db, tables.at(i)), before.at(i));
        QCOMPARE(tableRows(db, u"audit_logs"_s), trail);

        // No transaction was left open: the same write succeeds once the trail takes entries.
        QVERIFY(exec(db, u"DROP TRIGGER closed_trail"_s));
        QVERIFY2(write(db, &error), qPrintable(error));
        QCOMPARE(tableRows(db, u"audit_logs"_s).size(), trail.size() + 1);
    }

    // A writer that files a row under the school's term or year, with the settings unreadable,
    // stores nothing and says which setting it could not read: never a row under "Term 1" or
    // the calendar year while the school is in another period.
    void writesWithTheSettingsUnread_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("table");
        // Holds the words expected in the error text, not a column name: marks and projects must
        // name the current term, class streams the academic year.
        QTest::addColumn<QString>("setting");
        QTest::newRow("a mark") << Write([](const QSqlDatabase &db, QString *error) {
            return AssessmentStore(db, principal()).saveAssessment(mark(), error);
        }) << u"assessments"_s << u"current term"_s;
        QTest::newRow("a CBC project") << Write([](const QSqlDatabase &db, QString *error) {
            CbcProjectRecord project;
            project.student_id = 1;
            project.subject = u"Integrated Science"_s;
            project.project_title = u"Solar drier"_s;
            return CbcProjectStore(db, principal()).saveCbcProject(project, error);
        }) << u"cbc_projects"_s << u"current term"_s;
        QTest::newRow("a class stream") << Write([](const QSqlDatabase &db, QString *error) {
            return ClassStore(db, principal()).saveClassStream(eastStream(), error);
        }) << u"classes_and_streams"_s << u"academic year"_s;
        QTest::newRow("generated class streams") << Write([](const QSqlDatabase &db, QString *error) {
            return ClassStore(db, principal())
                .batchGenerateClassStreams({u"Grade 5"_s}, {u"East"_s}, 40, error);
        }) << u"classes_and_streams"_s << u"academic year"_s;
    }

    void writesWithTheSettingsUnread() {
        QFETCH(Write, write);
        QFETCH(QString, table);
        QFETCH(QString, setting);
        const QSqlDatabase db = m_scratch->db();
        const QStringList before = tableRows(db, table);
        // With the table gone under another name, reading a setting fails as an engine error,
        // which is a different case from a table that is there but lacks a value.
        QVERIFY(exec(db, u"ALTER TABLE school_settings RENAME TO away"_s));
        QString error;
        // Kept in a variable and checked after the table has its name back, because a failing
        // QVERIFY here would return with school_settings still renamed.
        const bool written = write(db, &error);
        QVERIFY(exec(db, u"ALTER TABLE away RENAME TO school_settings"_s));
        QCOMPARE(tableRows(db, table), before);
        QVERIFY(!written);
        // Compared whole, so the wording is fixed here: for a mark it starts "The current term
        // could not be read".
        QCOMPARE(error, u"The %1 could not be read from the school's settings, so nothing was saved. Please "
                        "try again."_s.arg(setting));
    }
};

QTEST_GUILESS_MAIN(AuditedWritesTest)
#include "tst_audited_writes.moc"
