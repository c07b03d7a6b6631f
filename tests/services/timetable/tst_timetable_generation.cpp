/*
 * Checks what SmartTimetableEngine does when it regenerates the school's timetable or rotates the
 * duty roster: who may do it, who is scheduled, which subjects, rooms and logins result, and what
 * stays when a run is refused or fails. A test opens its own ScratchDatabase, seeds it, signs a
 * role in and runs the engine, then compares stored rows, summary, audit entries or signals. Three
 * outcomes have to be kept apart: a failed run is not ok(); a refused one, or one without staff,
 * is ok() with nothing written and the reason as its summary; a successful one gives the number
 * written.
 */
#include "TimetableFixture.h"
#include "core/accounts/ActingUser.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/security/AccessPolicy.h"
#include "services/timetable/SmartTimetableEngine.h"
#include "support/WriteObstacle.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace quellora;
using namespace Qt::StringLiterals;
using namespace quellora::test;

namespace {

// The summary of a run that is ok() but finds no staff. It is compared word for word, so a new
// wording in the engine has to be copied here.
const QString kNoTeachers = QStringLiteral("No active teachers found in Staff registry.");

// Builds the sentence expected after a successful run: summaryText(30, 1, 3) reads "30
// conflict-free lessons across 1 grades and 3 teachers". The plural stays for 1, and the 0
// double-bookings is fixed text; noTeacherTwiceInAPeriod checks that claim against the rows.
QString summaryText(int lessons, int grades, int teachers) {
    return QStringLiteral("Auto-generated %1 conflict-free lessons across %2 grades and %3 teachers (0 "
                          "double-bookings).")
        .arg(lessons)
        .arg(grades)
        .arg(teachers);
}

QSqlDatabase db() {
    // Asked for afresh on each call, so no handle is kept from one test's scratch database to the
    // next.
    return DatabaseManager::instance()->database();
}

// The teacher of one stored cell, 0 when the cell is empty.
int teacherOf(const QString &grade, const QString &day, const QString &slot) {
    // The values go into the SQL text between single quotes, so they must not contain one. Passing
    // the three in one arg call fills the markers in a single pass, so a percent sign inside a
    // value is not taken for another marker.
    return scalar(db(),
                  QStringLiteral("SELECT teacher_id FROM timetable_entries WHERE grade_level = '%1' AND "
                                 "day_of_week = '%2' AND slot_label = '%3'")
                      .arg(grade, day, slot))
        .toInt();
}

QSet<QString> storedSubjects() {
    // Returned as a set because the tests ask which subjects occur, not in what order or how
    // often.
    const QStringList rows =
        queryRows(db(), QStringLiteral("SELECT DISTINCT subject FROM timetable_entries"));
    return QSet<QString>(rows.cbegin(), rows.cend());
}

// An earlier week to keep: one teacher with a hand-entered Friday lesson and a duty. The teacher's id.
int seedEarlierWeek() {
    // A step that fails ends the seeding with 0, so callers check for a result above 0 before they
    // rely on the earlier week.
    const int teacher = addStaffRow({.staffNo = QStringLiteral("T1"), .name = QStringLiteral("Ann Kirui")});
    if (teacher <= 0) return 0;
    if (!addLessonRow(QStringLiteral("Grade 7 (JSS)"), QStringLiteral("Friday"),
                      QStringLiteral("14:00 - 14:40"), QStringLiteral("Hand-entered"), teacher))
        return 0;
    TeacherDutyRecord duty;
    duty.teacher_id = teacher;
    duty.duty_area = QStringLiteral("Gate");
    return DatabaseManager::instance()->saveTeacherDuty(duty) ? teacher : 0;
}

// Counts the rows really stored, as a check on the number the engine reports about itself.
int lessonCount() {
    return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM timetable_entries")).toInt();
}

} // namespace

// No database is shared between these tests. Each test function makes its own as a local, anew for
// each row of test data, and it goes when the function returns, also when a failed check returns
// early.
class TimetableGenerationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }
    // The current user is held by the DatabaseManager singleton and outlives the scratch database.
    // Without the reset, a principal from one row could lend rights to the next.
    void cleanup() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }

    // Regenerating and rotating replace the whole school's week: only a principal or an
    // administrator may, whoever the operation acts for (a portal caller included).
    void onlyPrincipalOrAdminRearranges_data() {
        // signedIn is the role at the desk, acting the role of the caller the run is made for. An
        // empty acting means there is no such caller and the desk user decides.
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<QString>("acting");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("teacher") << "Teacher"
                                 << "" << false;
        QTest::newRow("bursar") << "Bursar"
                                << "" << false;
        QTest::newRow("nobody signed in") << ""
                                          << "" << false;
        QTest::newRow("principal") << "Principal"
                                   << "" << true;
        QTest::newRow("administrator") << "System Administrator"
                                       << "" << true;
        // The two mixed rows pull in opposite directions: the caller's role takes the right away
        // at a principal's desk and brings it to a teacher's. Either row alone would still pass if
        // both roles were required, or if one of the two were enough.
        QTest::newRow("principal's desk, teacher's portal request") << "Principal"
                                                                    << "Teacher" << false;
        QTest::newRow("teacher's desk, admin's portal request") << "Teacher"
                                                                << "Admin" << true;
    }
    void onlyPrincipalOrAdminRearranges() {
        QFETCH(QString, signedIn);
        QFETCH(QString, acting);
        QFETCH(bool, allowed);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Gives the refused rows something to lose; a comparison of empty tables would not show
        // that the earlier week was kept.
        QVERIFY(seedEarlierWeek() > 0);
        const QString before =
            dumpTables(db(), {QStringLiteral("timetable_entries"), QStringLiteral("teacher_duties")});

        signInAs(signedIn);
        // The scope has to last through both engine calls, which a local inside the if would not.
        // The optional lets it begin on a condition and still end with the function.
        std::optional<ActingUserScope> portal;
        if (!acting.isEmpty()) portal.emplace(accountWithRole(acting, QStringLiteral("caller")));
        SmartTimetableEngine *engine = SmartTimetableEngine::instance();
        // The spies are connected before the runs, since a spy records nothing that was emitted
        // earlier.
        QSignalSpy generated(engine, &SmartTimetableEngine::masterTimetableGenerated);
        QSignalSpy rotated(engine, &SmartTimetableEngine::dutyRosterUpdated);
        const Fetched<TimetableRun> timetable =
            engine->generateMasterTimetable({QStringLiteral("Grade 7 (JSS)")});
        const Fetched<TimetableRun> roster = engine->generateDutyRoster(QStringLiteral("Week 3"));
        // A refusal is an answer and not a failure, so ok() is expected in the refused rows too,
        // with the reason in the summary.
        QVERIFY2(timetable.ok(), qPrintable(timetable.why()));
        QVERIFY2(roster.ok(), qPrintable(roster.why()));
        const int lessons = timetable.value().written;
        const int duties = roster.value().written;
        const QString timetableSummary = timetable.value().summary;
        const QString rosterSummary = roster.value().summary;

        // The seed's single teacher is enough for both runs: 30 lessons fill the one grade's week,
        // and the rotation writes 5 duties. The return keeps these rows away from the refusal
        // checks below.
        if (allowed) {
            QCOMPARE(lessons, 30);
            QCOMPARE(duties, 5);
            QCOMPARE(generated.size(), 1);
            QCOMPARE(rotated.size(), 1);
            return;
        }
        QCOMPARE(lessons, 0);
        QCOMPARE(duties, 0);
        QCOMPARE(timetableSummary, AccessPolicy::timetableRefusal());
        QCOMPARE(rosterSummary, AccessPolicy::timetableRefusal());
        // Comparing the dumped tables also catches a row changed in place, which a count would
        // miss.
        QCOMPARE(dumpTables(db(), {QStringLiteral("timetable_entries"), QStringLiteral("teacher_duties")}),
                 before);
        QCOMPARE(auditDetails(QStringLiteral("SMART_TIMETABLE")), QStringList());
        QCOMPARE(auditDetails(QStringLiteral("DUTY_ROSTER_GEN")), QStringList());
        // The signals announce a new week or roster, so a refused run has to stay silent.
        QCOMPARE(generated.size(), 0);
        QCOMPARE(rotated.size(), 0);
    }

    // A regeneration or a rotation whose every statement succeeded but whose commit the database
    // refused says it failed and leaves the earlier week or roster whole: no lesson, duty,
    // login or audit entry of the run stays, and no window is told of a new one.
    void refusedCommitKeepsTheEarlierWeek_data() {
        // One test body serves both operations: roster picks the one to run, and said is the full
        // sentence expected from why().
        QTest::addColumn<bool>("roster");
        QTest::addColumn<QString>("said");
        QTest::newRow("timetable")
            << false
            << u"The timetable could not be generated (the school's records could not be "
               "read or updated); the earlier timetable is unchanged."_s;
        QTest::newRow("duty roster")
            << true
            << u"The duty roster could not be rotated (the school's records could not "
               "be read or updated); the earlier roster is unchanged."_s;
    }
    void refusedCommitKeepsTheEarlierWeek() {
        QFETCH(bool, roster);
        QFETCH(QString, said);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        QVERIFY(seedEarlierWeek() > 0);
        // Logins and audit entries are compared as well, because a run writes those too and they
        // have to be undone together with the lessons or duties.
        const QStringList tables{QStringLiteral("timetable_entries"), QStringLiteral("teacher_duties"),
                                 QStringLiteral("users"), QStringLiteral("audit_logs")};
        // Taken after the sign-in and the seeding, so that whatever those two write belongs to the
        // expected state.
        const QString before = dumpTables(db(), tables);

        SmartTimetableEngine *engine = SmartTimetableEngine::instance();
        QSignalSpy generated(engine, &SmartTimetableEngine::masterTimetableGenerated);
        QSignalSpy rotated(engine, &SmartTimetableEngine::dutyRosterUpdated);
        // Declared outside the block so the result can be read once the obstacle is gone; it is an
        // optional because there is no result before the run.
        std::optional<Fetched<TimetableRun>> run;
        {
            // Set up after the seeding, whose own writes have to succeed, so the engine's run is
            // the one that meets the refused commit.
            WriteObstacle gate(QStringLiteral("commit"), scratch.path(), db());
            QVERIFY(gate.ok());
            run = roster ? engine->generateDutyRoster(QStringLiteral("Week 4"))
                         : engine->generateMasterTimetable({QStringLiteral("Grade 7 (JSS)")});
            // Lifted before the tables are read again, so the comparison sees the database in its
            // ordinary state.
            QVERIFY(gate.lift());
        }
        // Unlike a refusal for lack of rights, this is a failure: ok() is false and the sentence
        // comes from why(), not from a summary.
        QVERIFY(!run->ok());
        QCOMPARE(run->why(), said);
        QCOMPARE(dumpTables(db(), tables), before);
        QCOMPARE(generated.size(), 0);
        QCOMPARE(rotated.size(), 0);
    }

    void noStaffLeavesTheOldTimetable() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        // The teacher id is 0 because there is no staff to refer to. The lesson is here to be
        // kept: a run that emptied the table before looking for teachers would lose it.
        QVERIFY(addLessonRow(QStringLiteral("Grade 5"), QStringLiteral("Monday"),
                             QStringLiteral("08:00 - 08:40"), QStringLiteral("Mathematics"), 0));
        const QStringList before = tableRows(db(), QStringLiteral("timetable_entries"));
        QSignalSpy generated(SmartTimetableEngine::instance(),
                             &SmartTimetableEngine::masterTimetableGenerated);
        const Fetched<TimetableRun> run =
            SmartTimetableEngine::instance()->generateMasterTimetable({QStringLiteral("Grade 5")});
        QVERIFY2(run.ok(), qPrintable(run.why()));
        // Having no staff is reported as an ok() run with 0 lessons and a reason. Nothing was
        // changed, so there is neither an audit entry nor a signal.
        QCOMPARE(run.value().written, 0);
        QCOMPARE(run.value().summary, kNoTeachers);
        QCOMPARE(tableRows(db(), QStringLiteral("timetable_entries")), before);
        QCOMPARE(auditDetails(QStringLiteral("SMART_TIMETABLE")), QStringList());
        QCOMPARE(generated.size(), 0);
    }

    // Teachers are the members whose status is exactly "Active" outside Finance, and only they
    // get logins; with none, everybody on the staff is scheduled and nobody gets a login.
    void whoIsScheduled_data() {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("departments");
        QTest::addColumn<int>("teachers");
        QTest::addColumn<int>("newLogins");
        // Three members but one teacher: the second is in Finance, and the third's lower-case
        // status does not count as "Active". The one new login is the first member's.
        QTest::newRow("one active teacher")
            << QStringList{u"Active"_s, u"Active"_s, u"active"_s}
            << QStringList{u"Teaching"_s, u"Finance Office"_s, u"Teaching"_s} << 1 << 1;
        // No member passes both tests here, so the run falls back to the three of them, finance
        // included. "FINANCE" is recognised although the case differs, while "active" is not taken
        // for "Active".
        QTest::newRow("nobody active outside finance")
            << QStringList{u"active"_s, u"Active"_s, u"Inactive"_s}
            << QStringList{u"Teaching"_s, u"FINANCE"_s, u"Teaching"_s} << 3 << 0;
    }
    void whoIsScheduled() {
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, departments);
        QFETCH(int, teachers);
        QFETCH(int, newLogins);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        // withLogin is false, so the members start without accounts and the run has to make those
        // that are expected.
        for (int i = 0; i < statuses.size(); ++i)
            QVERIFY(addStaffRow({.staffNo = QStringLiteral("S%1").arg(i),
                                 .name = QStringLiteral("Member Number%1").arg(i),
                                 .department = departments.at(i),
                                 .status = statuses.at(i),
                                 .withLogin = false}) > 0);
        // Counted after the sign-in and the staff rows, so the difference taken below holds
        // nothing but the accounts made by the run.
        const int loginsBefore = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM users")).toInt();
        const Fetched<TimetableRun> run =
            SmartTimetableEngine::instance()->generateMasterTimetable({QStringLiteral("Grade 6")});
        QVERIFY2(run.ok(), qPrintable(run.why()));
        const QString summary = run.value().summary;
        // One teacher can fill the 30 periods of one grade, so both rows store the same number of
        // lessons and the teacher count in the summary tells them apart.
        QCOMPARE(run.value().written, 30);
        QCOMPARE(summary, summaryText(30, 1, teachers));
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM users")).toInt() - loginsBefore,
                 newLogins);
    }

    // In each period the one teacher goes to the first grade of the list.
    void twoGradesOneTeacher() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        const int teacher =
            addStaffRow({.staffNo = QStringLiteral("T1"), .name = QStringLiteral("Ann Kirui")});
        QSignalSpy generated(SmartTimetableEngine::instance(),
                             &SmartTimetableEngine::masterTimetableGenerated);
        // Two grades have 60 cells, but one teacher can give no more than one lesson in each of
        // the 30 periods, so half of the cells stay empty.
        const Fetched<TimetableRun> run = SmartTimetableEngine::instance()->generateMasterTimetable(
            {QStringLiteral("Grade 7 (JSS)"), QStringLiteral("Grade 8 (JSS)")});
        QVERIFY2(run.ok(), qPrintable(run.why()));
        const int lessons = run.value().written;
        const QString summary = run.value().summary;
        QCOMPARE(lessons, 30);
        // The summary counts the 2 grades asked for, although the second one receives no lesson.
        QCOMPARE(summary, summaryText(30, 2, 1));
        // A single result row means that Grade 8 (JSS) has no entry at all, not even one without a
        // teacher. The selected columns come back joined by bars.
        QCOMPARE(
            queryRows(db(), QStringLiteral("SELECT grade_level, teacher_id, COUNT(*) FROM timetable_entries "
                                           "GROUP BY grade_level, teacher_id")),
            QStringList{QStringLiteral("Grade 7 (JSS)|%1|30").arg(teacher)});
        // Audit entry, signal and returned summary have to carry the same sentence, and a run
        // leaves one entry and one signal.
        QCOMPARE(auditDetails(QStringLiteral("SMART_TIMETABLE")), QStringList{summary});
        QCOMPARE(generated.size(), 1);
        QCOMPARE(generated.first(), QVariantList({30, summary}));
    }

    // Equal scores go to the earlier staff number, whatever order the rows were added in.
    void tiesGoToTheEarlierStaffNumber() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        // The later staff number is added first on purpose: a choice by order of insertion would
        // give Zed Otieno the first lesson and fail the test.
        const int later =
            addStaffRow({.staffNo = QStringLiteral("T002"), .name = QStringLiteral("Zed Otieno")});
        const int earlier =
            addStaffRow({.staffNo = QStringLiteral("T001"), .name = QStringLiteral("Amos Kibet")});
        QVERIFY(later > 0 && earlier > 0);
        QVERIFY(SmartTimetableEngine::instance()->generateMasterTimetable({QStringLiteral("Grade 4")}).ok());
        QCOMPARE(
            teacherOf(QStringLiteral("Grade 4"), QStringLiteral("Monday"), QStringLiteral("08:00 - 08:40")),
            earlier);
        // The first lesson weighs on the earlier teacher's score.
        QCOMPARE(
            teacherOf(QStringLiteral("Grade 4"), QStringLiteral("Monday"), QStringLiteral("08:40 - 09:20")),
            later);
    }

    // The class teacher takes their own class's first period, the homeroom compared without
    // regard to case; the bonus stops there.
    void homeroomBonusInTheFirstPeriodOnly_data() {
        QTest::addColumn<QString>("homeroom");
        QTest::addColumn<bool>("bonus");
        QTest::newRow("lower case") << "grade 7 (jss)" << true;
        QTest::newRow("upper case") << "GRADE 7 (JSS)" << true;
        // The whole name has to match: "Grade 7" is only the beginning of "Grade 7 (JSS)" and
        // earns no bonus.
        QTest::newRow("part of the name") << "Grade 7" << false;
        QTest::newRow("no homeroom") << "" << false;
    }
    void homeroomBonusInTheFirstPeriodOnly() {
        QFETCH(QString, homeroom);
        QFETCH(bool, bonus);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        // Mathematics is the one subject and both members belong to that department, so nothing
        // but the homeroom can put T2 ahead of T1.
        QVERIFY(addSubjectRow(QStringLiteral("Mathematics")));
        const int subjectTeacher = addStaffRow({.staffNo = QStringLiteral("T1"),
                                                .name = QStringLiteral("Amos Kibet"),
                                                .department = QStringLiteral("Mathematics")});
        const int classTeacher = addStaffRow({.staffNo = QStringLiteral("T2"),
                                              .name = QStringLiteral("Beth Wanjiru"),
                                              .department = QStringLiteral("Mathematics"),
                                              .homeroom = homeroom});
        const QString grade = QStringLiteral("Grade 7 (JSS)");
        QVERIFY(SmartTimetableEngine::instance()->generateMasterTimetable({grade}).ok());

        // With the bonus the class teacher has the first period on each day. Without it, only
        // Monday's is compared: it starts from a tie that T1 wins, while the later days depend on
        // the lessons already given out.
        for (const QString &day : SmartTimetableEngine::weekDays()) {
            const int first = teacherOf(grade, day, QStringLiteral("08:00 - 08:40"));
            if (bonus)
                QCOMPARE(first, classTeacher);
            else if (day == QLatin1String("Monday"))
                QCOMPARE(first, subjectTeacher);
        }
        // The second period goes to the one who did not take the first, whose lesson weighs on the
        // score. With the bonus T2 has taught and T1 follows; without it the two change places. A
        // bonus that reached into the second period would show here.
        QCOMPARE(teacherOf(grade, QStringLiteral("Monday"), QStringLiteral("08:40 - 09:20")),
                 bonus ? subjectTeacher : classTeacher);
    }

    // The stored rooms follow the subject and the grade: the lab takes the grade name's first
    // seven characters.
    void roomsOfTheStoredLessons() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        // Three subjects with a special room and one, Kiswahili, that is taught in the class's own
        // room.
        for (const char *subject : {"Integrated Science", "Computer Science", "Agriculture", "Kiswahili"})
            QVERIFY(addSubjectRow(QString::fromLatin1(subject)));
        // Department and qualification are combined so that this one teacher suits the four
        // subjects. Otherwise a subject could be swapped for another and its room would be missing
        // from the result.
        QVERIFY(addStaffRow({.staffNo = QStringLiteral("T1"),
                             .name = QStringLiteral("Ann Kirui"),
                             .department = QStringLiteral("STEM Languages Technical"),
                             .qualification = QStringLiteral("Agriculture")}) > 0);
        QVERIFY(SmartTimetableEngine::instance()
                    ->generateMasterTimetable({QStringLiteral("Grade 10 (Senior)")})
                    .ok());
        const QStringList rooms = queryRows(
            db(), QStringLiteral("SELECT DISTINCT subject, room FROM timetable_entries ORDER BY subject"));
        // The first seven characters of "Grade 10 (Senior)" are "Grade 1", which is what the lab
        // name holds, while the homeroom takes the full name. Four rows also mean that no subject
        // was stored with two different rooms.
        QCOMPARE(rooms, (QStringList{QStringLiteral("Agriculture|Agri & Nutrition Center"),
                                     QStringLiteral("Computer Science|ICT & Pre-Tech Lab"),
                                     QStringLiteral("Integrated Science|STEM Science Lab (Grade 1)"),
                                     QStringLiteral("Kiswahili|Grade 10 (Senior) Homeroom")}));
    }

    // Active subjects, each name once; only when there is none, the curriculum's learning areas.
    void subjectsTaught_data() {
        // names and statuses are read in pairs by index, so names must not be the longer list. An
        // empty taught tells the test body to expect the curriculum's learning areas instead.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("taught");
        // Mathematics is stored twice and Art is inactive, which leaves Mathematics and Music.
        QTest::newRow("active names once")
            << QStringList{u"Mathematics"_s, u"Mathematics"_s, u"Art"_s, u"Music"_s}
            << QStringList{u"Active"_s, u"Active"_s, u"Inactive"_s, u"Active"_s}
            << QStringList{u"Mathematics"_s, u"Music"_s};
        QTest::newRow("only inactive subjects") << QStringList{u"Mathematics"_s, u"Music"_s}
                                                << QStringList{u"Inactive"_s, u"inactive"_s} << QStringList();
    }
    void subjectsTaught() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, taught);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(addSubjectRow(names.at(i), statuses.at(i), i));
        // Qualified for every group, so no subject is swapped for one the teacher can teach.
        QVERIFY(addStaffRow({.staffNo = QStringLiteral("T1"),
                             .name = QStringLiteral("Ann Kirui"),
                             .department = QStringLiteral("STEM Languages Technical Creative"),
                             .qualification = QStringLiteral("Agriculture")}) > 0);
        const QString grade = QStringLiteral("Grade 7 (JSS)");
        QVERIFY(SmartTimetableEngine::instance()->generateMasterTimetable({grade}).ok());

        const QSet<QString> stored = storedSubjects();
        // The comparison is between sets, so the order of the subjects and the number of lessons
        // given to each play no part.
        if (!taught.isEmpty()) {
            QCOMPARE(stored, QSet<QString>(taught.cbegin(), taught.cend()));
            return;
        }
        // The empty first argument gives no curriculum id, so the grade is what the registry has
        // to go by.
        const CurriculumRegistry *registry = CurriculumRegistry::instance();
        const QStringList areas =
            registry->findCurriculum(registry->normalizeCurriculumId(QString(), grade)).learningAreas;
        // Without this check the loop below would pass on an empty timetable. The loop asks that
        // what is stored belongs to the learning areas, not that each area is taught.
        QVERIFY(!stored.isEmpty());
        for (const QString &subject : stored)
            QVERIFY2(areas.contains(subject), qPrintable(subject));
    }

    // However many grades share the staff, a teacher is in one place a period; with fewer
    // teachers than grades the last grades of each period stay empty.
    void noTeacherTwiceInAPeriod_data() {
        QTest::addColumn<int>("teachers");
        QTest::addColumn<int>("lessons");
        // 45 teachers cover the 40 grades in each of the 30 periods, which makes 1200 lessons.
        QTest::newRow("enough teachers") << 45 << 40 * 30;
        // 30 teachers reach 30 of the 40 grades in a period, so 900 lessons are stored and 300
        // cells stay empty.
        QTest::newRow("fewer teachers than grades") << 30 << 30 * 30;
    }
    void noTeacherTwiceInAPeriod() {
        QFETCH(int, teachers);
        QFETCH(int, lessons);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        const QStringList departments = {QStringLiteral("Mathematics"), QStringLiteral("Languages"),
                                         QStringLiteral("Creative Arts"), QStringLiteral("Technical")};
        // Staff numbers are padded to three digits, from T000 on, so they sort as text in the
        // order of the numbers. Departments go round in fours: teacher 5 gets index 1, Languages.
        for (int i = 0; i < teachers; ++i)
            QVERIFY(addStaffRow({.staffNo = QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')),
                                 .name = QStringLiteral("Teacher Number%1").arg(i),
                                 .department = departments.at(i % departments.size())}) > 0);
        QStringList grades;
        // Integer division makes ten grades of four streams: i = 0 gives "Grade 1 (Stream 0)" and
        // i = 39 gives "Grade 10 (Stream 3)".
        for (int i = 0; i < 40; ++i)
            grades << QStringLiteral("Grade %1 (Stream %2)").arg(1 + i / 4).arg(i % 4);

        const Fetched<TimetableRun> run = SmartTimetableEngine::instance()->generateMasterTimetable(grades);
        QVERIFY2(run.ok(), qPrintable(run.why()));
        QCOMPARE(run.value().written, lessons);
        const QString summary = run.value().summary;
        QCOMPARE(summary, summaryText(lessons, 40, teachers));
        // The reported number is held against the rows in the table, so a lesson counted but not
        // stored would be noticed.
        QCOMPARE(lessonCount(), lessons);
        // A row in this result would be a teacher with two lessons on the same day in the same
        // slot. The table is asked directly because the summary's figure is the engine's own word.
        QCOMPARE(queryRows(db(), QStringLiteral(
                                     "SELECT day_of_week, slot_label, teacher_id FROM timetable_entries "
                                     "GROUP BY day_of_week, slot_label, teacher_id HAVING COUNT(*) > 1")),
                 QStringList());
        // Cells left over for lack of teachers have to be absent, not stored with a teacher id of
        // 0.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM timetable_entries WHERE teacher_id < 1"))
                     .toInt(),
                 0);
    }

    // The regenerated timetable replaces every lesson, hand-entered ones included; with no
    // grades given, the school's classes decide the grades.
    void replacesTheTimetableForTheSchoolsClasses() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        const int teacher =
            addStaffRow({.staffNo = QStringLiteral("T1"), .name = QStringLiteral("Ann Kirui")});
        // This grade is not among the school's classes, so the row would show up in the list of
        // grades below if the old timetable were not cleared.
        QVERIFY(addLessonRow(QStringLiteral("Old Grade"), QStringLiteral("Monday"),
                             QStringLiteral("08:00 - 08:40"), QStringLiteral("Latin"), teacher));
        // Two streams of the same grade have to count as one grade: 30 lessons are expected, not
        // 60.
        QVERIFY(exec(db(),
                     QStringLiteral("INSERT INTO classes_and_streams (grade_level, stream_name, created_at) "
                                    "VALUES ('Grade 4', 'North', 'x'), ('Grade 4', 'South', 'x')")));
        QCOMPARE(SmartTimetableEngine::instance()->generateMasterTimetable({}).value().written, 30);
        QCOMPARE(queryRows(db(), QStringLiteral("SELECT DISTINCT grade_level FROM timetable_entries")),
                 QStringList{QStringLiteral("Grade 4")});
    }

    // Logins go through the registry's account maker: the default staff password from its
    // setting, and never another person's username.
    void loginsUseTheSettingAndNeverAnotherPersonsName() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        DatabaseManager *dbm = DatabaseManager::instance();
        QString error;
        // Set before the run, so a login made with this password would be caught by the last
        // checks of the test.
        QVERIFY2(dbm->setSecretSetting(QStringLiteral("default_staff_password"),
                                       QStringLiteral("Harambee-2026"), &error),
                 qPrintable(error));
        // Takes the username otieno for somebody else before the run.
        QVERIFY(
            exec(db(), QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                      "password_hash, active, created_at) VALUES ('otieno', 'Peter Otieno', "
                                      "'Bursar', 'pbkdf2_v1', 'x', 1, 'x')")));
        // Shares the surname and has no login yet, so the run has to make one and find a username
        // that is still free.
        QVERIFY(addStaffRow({.staffNo = QStringLiteral("T1"),
                             .name = QStringLiteral("Mary Otieno"),
                             .withLogin = false}) > 0);

        // Run twice on purpose: the second run has to recognise the login made by the first, or
        // another account for the same person would appear in the list below.
        QVERIFY(SmartTimetableEngine::instance()->generateMasterTimetable({QStringLiteral("Grade 4")}).ok());
        QVERIFY(SmartTimetableEngine::instance()->generateMasterTimetable({QStringLiteral("Grade 4")}).ok());
        // Peter's row keeps its name and role, and Mary gets otieno2 because otieno is taken.
        QCOMPARE(
            queryRows(db(), QStringLiteral("SELECT username, full_name, role FROM users WHERE username <> "
                                           "'head' ORDER BY username")),
            (QStringList{QStringLiteral("otieno|Peter Otieno|Bursar"),
                         QStringLiteral("otieno2|Mary Otieno|Teacher")}));
        // The default staff password, the school's own or the built-in one, signs it in nowhere.
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("otieno2"), QStringLiteral("Harambee-2026")));
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("otieno2"), QStringLiteral("plimbow804")));
    }
};

// Runs the tests without a GUI application. The moc output is included after the class because the
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(TimetableGenerationTest)
#include "tst_timetable_generation.moc"
