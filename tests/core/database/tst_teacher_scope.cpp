/*
 * Checks which learners a signed-in user may see, based on role, staff record, homeroom and
 * timetable lessons. One scratch database is filled before the tests and shared by them.
 * Table-driven tests then ask the database manager for a user's scope, for the learners in that
 * scope, and for a CSV export limited by it. The export reads the user from the manager's own
 * state, while the other calls take the user as an argument. The last test adds a lesson, looks
 * for the wider scope straight away, and removes the lesson again.
 */
#include "AcademicFixture.h"
#include "core/academics/AcademicRecords.h"
#include "core/learners/LearnerRecords.h"
#include "support/TestFiles.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

// Fixture school:
//   Grade 5 North: G5N-1, G5N-2   Grade 5 South: G5S-1   Grade 6 East: G6E-1
//   Grade 7 (JSS) North: G7N-1    Grade 8 West: G8W-1 (Graduated)
//   staff 1 "Jane Achieng" user jachieng, homeroom "Grade 5 (North)", teaches Grade 6 Science
//   staff 2 "Paul Mwangi", homeroom text "Grade 7 (JSS)", no lessons
//   staff 3 "Paul Mwangi Otieno" (a longer name containing staff 2's)
//   staff 4 "Ruth Wairimu" user rwairimu, stale homeroom "Grade 5 (South)", class row Grade 6 East
//   staff 5 "Ann Kirui" no homeroom, teaches Mathematics in Grade 8 and Grade 5
class TeacherScopeTest : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase and deleted in cleanupTestCase. Rows and tests share this one
    // database, so a test that writes to it has to restore the data the others expect.
    ScratchDatabase *m_scratch = nullptr;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        m_scratch = new ScratchDatabase;
        QVERIFY(m_scratch->ok());
        addLearner(QStringLiteral("G5N-1"), QStringLiteral("Alpha"), QStringLiteral("Grade 5"),
                   QStringLiteral("North"));
        // The stream is in lower case on purpose: this learner is expected in the scope of a
        // "North" homeroom, so stream matching must ignore case.
        addLearner(QStringLiteral("G5N-2"), QStringLiteral("Beta"), QStringLiteral("Grade 5"),
                   QStringLiteral("north"));
        addLearner(QStringLiteral("G5S-1"), QStringLiteral("Gamma"), QStringLiteral("Grade 5"),
                   QStringLiteral("South"));
        addLearner(QStringLiteral("G6E-1"), QStringLiteral("Delta"), QStringLiteral("Grade 6"),
                   QStringLiteral("East"));
        addLearner(QStringLiteral("G7N-1"), QStringLiteral("Epsilon"), QStringLiteral("Grade 7 (JSS)"),
                   QStringLiteral("North"));
        // The one learner given an explicit status. An "Active" filter drops G8W-1, while an empty
        // status filter keeps it.
        addLearner(QStringLiteral("G8W-1"), QStringLiteral("Zeta"), QStringLiteral("Grade 8"),
                   QStringLiteral("West"), QStringLiteral("Graduated"));
        // The blanks around the homeroom text must be gone before it is split, since scopeOfUser
        // expects exactly "Grade 5" and "North".
        const int jane = addStaff(QStringLiteral("S1"), QStringLiteral("Jane Achieng"),
                                  QStringLiteral("jachieng"), QStringLiteral(" Grade 5 (North) "));
        // The part in parentheses belongs to the grade name here, but the split reads it as a
        // stream, giving "Grade 7" and "JSS".
        addStaff(QStringLiteral("S2"), QStringLiteral("Paul Mwangi"), QString(),
                 QStringLiteral("Grade 7 (JSS)"));
        addStaff(QStringLiteral("S3"), QStringLiteral("Paul Mwangi Otieno"), QString(),
                 QStringLiteral("Grade 6 (East)"));
        const int ruth = addStaff(QStringLiteral("S4"), QStringLiteral("Ruth Wairimu"),
                                  QStringLiteral("rwairimu"), QStringLiteral("Grade 5 (South)"));
        const int ann = addStaff(QStringLiteral("S5"), QStringLiteral("Ann Kirui"));
        // These ids link the lessons and the class row to their teachers, so setup stops here if
        // one of them is zero.
        QVERIFY(jane && ruth && ann);
        QVERIFY(addLesson(QStringLiteral("Grade 6"), QStringLiteral("Monday"), QStringLiteral("08:00"),
                          QStringLiteral("Science"), jane));
        // Same grade as the lesson before, but padded. Jane's expected grades hold a single "Grade
        // 6", so lesson grades must be trimmed before duplicates are dropped.
        QVERIFY(addLesson(QStringLiteral(" Grade 6 "), QStringLiteral("Tuesday"), QStringLiteral("08:00"),
                          QStringLiteral("Science"), jane));
        // Grade 8 is added before Grade 5 and also comes earlier on Monday. The expected list
        // keeps that order, so sorting the grades by name would break the comparison.
        QVERIFY(addLesson(QStringLiteral("Grade 8"), QStringLiteral("Monday"), QStringLiteral("09:00"),
                          QStringLiteral("Mathematics"), ann));
        QVERIFY(addLesson(QStringLiteral("Grade 5"), QStringLiteral("Monday"), QStringLiteral("10:00"),
                          QStringLiteral("Mathematics"), ann));
        ClassStreamRecord cls;
        cls.grade_level = QStringLiteral("Grade 6");
        cls.stream_name = QStringLiteral("East");
        cls.class_teacher_id = ruth;
        cls.class_teacher_name = QStringLiteral("Ruth Wairimu");
        // The class row is written directly so that the staff row keeps its stale homeroom text.
        QVERIFY(exec(
            m_scratch->db(),
            QStringLiteral("INSERT INTO classes_and_streams (grade_level, stream_name, class_teacher_id, "
                           "class_teacher_name, created_at) VALUES ('Grade 6', 'East', %1, 'Ruth', 'x')")
                .arg(ruth)));
    }

    void cleanupTestCase() { delete m_scratch; }

    void scopeOfUser_data() {
        // Each row streams its values in the order of these columns, and QFETCH looks them up by
        // name, so order, type and spelling must stay in step with scopeOfUser.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QString>("staffName");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QStringList>("grades");
        QTest::addColumn<QStringList>("subjects");
        const QStringList none;
        // Both username and name fit Jane, yet no staff member is reported: for an unrestricted
        // role the scope stays empty.
        QTest::newRow("principal") << "Principal"
                                   << "jachieng"
                                   << "Jane Achieng" << false << ""
                                   << ""
                                   << "" << none << none;
        // The role has to match as a whole. A test for "contains Teacher" would wrongly restrict
        // this user.
        QTest::newRow("senior teacher is not narrowed") << "Senior Teacher"
                                                        << "jachieng"
                                                        << "" << false << ""
                                                        << ""
                                                        << "" << none << none;
        // Blanks in the role count, unlike those in the username, so "Teacher " is a different
        // role from "Teacher".
        QTest::newRow("trailing blank is not narrowed") << "Teacher "
                                                        << "jachieng"
                                                        << "" << false << ""
                                                        << ""
                                                        << "" << none << none;
        // The username is trimmed and decides the match even though the full name fits nobody. The
        // homeroom goes into grade and stream, while the taught Grade 6 appears only in the grades
        // list.
        QTest::newRow("username binds, homeroom and lessons")
            << "teacher"
            << " jachieng "
            << "Somebody Else" << true << "Jane Achieng"
            << "Grade 5"
            << "North" << QStringList{u"Grade 6"_s} << QStringList{u"Science"_s};
        // "Paul Mwangi" is also part of "Paul Mwangi Otieno", so a plain contains search would
        // find two staff members. The exact match has to be tried first.
        QTest::newRow("exact name wins over a longer name") << "Teacher"
                                                            << ""
                                                            << "Paul Mwangi" << true << "Paul Mwangi"
                                                            << "Grade 7"
                                                            << "JSS" << none << none;
        // No staff name equals "Mwangi Otieno" and just one contains it, so the looser rule finds
        // staff 3.
        QTest::newRow("contains rule when nothing exact") << "Teacher"
                                                          << ""
                                                          << "Mwangi Otieno" << true << "Paul Mwangi Otieno"
                                                          << "Grade 6"
                                                          << "East" << none << none;
        // The staff row says Grade 5 South, but the class row naming Ruth's id says Grade 6 East
        // and wins. The upper-case role shows that case is ignored there.
        QTest::newRow("class row beats stale homeroom text") << "TEACHER"
                                                             << "rwairimu"
                                                             << "" << true << "Ruth Wairimu"
                                                             << "Grade 6"
                                                             << "East" << none << none;
        QTest::newRow("subject teacher without homeroom")
            << "Teacher"
            << ""
            << "Ann Kirui" << true << "Ann Kirui"
            << ""
            << "" << QStringList{u"Grade 8"_s, u"Grade 5"_s} << QStringList{u"Mathematics"_s};
        // A blank name must not reach the contains rule as empty text, because empty text is
        // contained in every staff name. The user stays restricted without being tied to anyone.
        QTest::newRow("no username, no name") << "Teacher"
                                              << ""
                                              << "  " << true << ""
                                              << ""
                                              << "" << none << none;
        // In an SQL LIKE pattern "%" matches any text, so a name used there unescaped would pick
        // up some staff member.
        QTest::newRow("wildcard name binds nobody") << "Teacher"
                                                    << ""
                                                    << "%" << true << ""
                                                    << ""
                                                    << "" << none << none;
        QTest::newRow("unknown teacher") << "Teacher"
                                         << "ghost"
                                         << "Nobody Known" << true << ""
                                         << ""
                                         << "" << none << none;
    }

    void scopeOfUser() {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(QString, fullName);
        QFETCH(bool, restricted);
        QFETCH(QString, staffName);
        QFETCH(QString, grade);
        QFETCH(QString, stream);
        QFETCH(QStringList, grades);
        QFETCH(QStringList, subjects);
        const Fetched<TeacherScope> read =
            DatabaseManager::instance()->resolveTeacherScope(userWith(role, username, fullName));
        // Finding no staff member is a normal result with an empty scope, so even the unknown
        // teacher rows must pass this check. It fails just when the read itself fails.
        QVERIFY2(read.ok(), qPrintable(read.why()));
        const TeacherScope &scope = read.value();
        QCOMPARE(scope.restricted, restricted);
        QCOMPARE(scope.staff_name, staffName);
        // Ids are handed out by the database, so the test asks for a positive id exactly when a
        // staff name is expected, not for a fixed number.
        QCOMPARE(scope.staff_id > 0, !staffName.isEmpty());
        QCOMPARE(scope.grade_level, grade);
        QCOMPARE(scope.stream, stream);
        QCOMPARE(scope.grades, grades);
        QCOMPARE(scope.subjects, subjects);
    }

    void learnersOfUser_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("expected");
        // List comparison is sensitive to order, so this also fixes the order in which learners
        // come back.
        const QStringList active = {u"G5N-1"_s, u"G5N-2"_s, u"G5S-1"_s, u"G6E-1"_s, u"G7N-1"_s};
        // An empty role is not restricted, so all active learners are returned.
        QTest::newRow("nobody signed in") << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "Active" << active;
        // "All Streams" acts as no stream filter, and the empty status lets the graduated learner
        // through. The list is copied first because active is const.
        QTest::newRow("bursar sees all") << "Bursar"
                                         << ""
                                         << ""
                                         << "All Streams"
                                         << "" << (QStringList(active) << u"G8W-1"_s);
        // Grade 5 counts only for the homeroom stream, which leaves out G5S-1. Grade 6 is a taught
        // grade, so its learner is included whatever the stream.
        QTest::newRow("homeroom stream and taught grade")
            << "Teacher"
            << "jachieng"
            << ""
            << ""
            << "Active" << QStringList{u"G5N-1"_s, u"G5N-2"_s, u"G6E-1"_s};
        QTest::newRow("stream filter before scope") << "Teacher"
                                                    << "jachieng"
                                                    << ""
                                                    << "EAST"
                                                    << "" << QStringList{u"G6E-1"_s};
        // G5S-1 is in South but outside Jane's scope. A filter can narrow the scope but never
        // widen it.
        QTest::newRow("stream filter outside scope") << "Teacher"
                                                     << "jachieng"
                                                     << ""
                                                     << "South"
                                                     << "" << QStringList();
        // The scope holds "Grade 7" and "JSS", while the learner is stored under "Grade 7 (JSS)"
        // and "North", so neither part agrees.
        QTest::newRow("homeroom split at parenthesis matches nothing") << "Teacher"
                                                                       << ""
                                                                       << "Paul Mwangi"
                                                                       << ""
                                                                       << "" << QStringList();
        QTest::newRow("every stream of a taught grade")
            << "Teacher"
            << ""
            << "Ann Kirui"
            << ""
            << "" << QStringList{u"G5N-1"_s, u"G5N-2"_s, u"G5S-1"_s, u"G8W-1"_s};
        QTest::newRow("status filter still applies")
            << "Teacher"
            << ""
            << "Ann Kirui"
            << ""
            << "Active" << QStringList{u"G5N-1"_s, u"G5N-2"_s, u"G5S-1"_s};
        // A restricted user with no staff record must get an empty list. Treating the empty scope
        // as "no limit" would show the whole school.
        QTest::newRow("unbound teacher sees nobody") << "Teacher"
                                                     << "ghost"
                                                     << ""
                                                     << ""
                                                     << "" << QStringList();
    }

    void learnersOfUser() {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(QString, fullName);
        QFETCH(QString, stream);
        QFETCH(QString, status);
        QFETCH(QStringList, expected);
        const QList<StudentRecord> learners = DatabaseManager::instance()->fetchStudentsForUser(
            userWith(role, username, fullName), QString(), QString(), stream, status).value();
        QCOMPARE(admissionNumbers(learners), expected);
    }

    // The candidate list holds personal records: a teacher's export lists only their scope,
    // whoever else is in the grade; anyone else's lists the whole grade.
    void candidateExportFollowsScope_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("principal, grade 5") << "Principal"
                                            << ""
                                            << "Grade 5" << QStringList{u"G5N-1"_s, u"G5N-2"_s, u"G5S-1"_s};
        QTest::newRow("homeroom teacher, grade 5") << "teacher"
                                                   << "jachieng"
                                                   << "Grade 5" << QStringList{u"G5N-1"_s, u"G5N-2"_s};
        // An empty grade means no grade filter, so the taught Grade 6 joins the homeroom learners.
        QTest::newRow("homeroom teacher, every grade")
            << "Teacher"
            << "jachieng"
            << "" << QStringList{u"G5N-1"_s, u"G5N-2"_s, u"G6E-1"_s};
        QTest::newRow("unbound teacher") << "Teacher"
                                         << "ghost"
                                         << "" << QStringList();
    }

    void candidateExportFollowsScope() {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(QString, grade);
        QFETCH(QStringList, expected);
        DatabaseManager *dbm = DatabaseManager::instance();
        // The export has no user parameter and takes its scope from the current user, so this must
        // be set before the call.
        dbm->setCurrentUser(userWith(role, username, QString()));
        const QString path = m_scratch->folder() + QStringLiteral("/candidates.csv");
        // No real count is -1, so an export that leaves the count untouched fails the comparison,
        // even for the row that expects zero.
        int count = -1;
        QString error;
        const bool written =
            dbm->exportKnecCandidatesCsv(QStringLiteral("KJSEA"), grade, path, &count, &error);
        // Reset before the checks, because a failing QVERIFY2 returns at once and would leave this
        // user signed in for later tests.
        dbm->setCurrentUser(UserRecord());
        QVERIFY2(written, qPrintable(error));
        QCOMPARE(count, int(expected.size()));
        const QByteArray text = readFileBytes(path);
        // The unbound teacher's export lists no learners, but the file must still have content.
        QVERIFY(!text.isEmpty());
        QStringList listed;
        const QList<QByteArray> lines = text.split('\n');
        // Starts at 1 to skip the header line. The admission number is the third field, so a line
        // such as x,y,"G5N-1",z gives G5N-1 once the quotes are removed. The simple split relies
        // on the first two fields containing no commas.
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines.at(i).isEmpty())
                listed << QString::fromUtf8(lines.at(i).split(',').value(2)).remove(u'"');
        QCOMPARE(listed, expected);
    }

    // Scope changes show at once: nothing is cached between calls.
    void scopeFollowsTimetable() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const UserRecord paul = userWith(QStringLiteral("Teacher"), QString(), QStringLiteral("Paul Mwangi"));
        // Starting point: Paul's homeroom matches no learner and he has no lessons yet.
        QVERIFY(dbm->fetchStudentsForUser(paul, QString(), QString(), QString(), QString()).value().isEmpty());
        const int paulId = dbm->resolveTeacherScope(paul).value().staff_id;
        // The lesson carries the full text "Grade 7 (JSS)", which equals the learner's stored
        // grade. Taught grades are not split at the parenthesis, so G7N-1 comes into scope.
        QVERIFY(addLesson(QStringLiteral("Grade 7 (JSS)"), QStringLiteral("Friday"), QStringLiteral("08:00"),
                          QStringLiteral("English"), paulId));
        QCOMPARE(
            admissionNumbers(dbm->fetchStudentsForUser(paul, QString(), QString(), QString(), QString()).value()),
            QStringList{u"G7N-1"_s});
        // Puts the shared timetable back as it was. The fixture lessons are Science and
        // Mathematics, so deleting by this subject leaves them alone.
        QVERIFY(
            exec(m_scratch->db(), QStringLiteral("DELETE FROM timetable_entries WHERE subject = 'English'")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TeacherScopeTest)
#include "tst_teacher_scope.moc"
