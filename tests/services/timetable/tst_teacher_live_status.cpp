/*
 * Checks the live status SmartTimetableEngine gives for a teacher: the lesson to show, the minutes
 * until it, the duty, the banner, and whose row is meant when no staff id is given. initTestCase
 * fills one scratch database that the tests share, so a test that alters it has to put it back
 * before it ends. A test pins Clock to a moment in the week of 2 March 2026 and then asks the
 * engine, whose answer depends on that time. cleanup unpins the clock and empties the current user
 * before the next row runs.
 */
#include "TimetableFixture.h"
#include "core/database/EngineWords.h"
#include "core/util/Clock.h"
#include "services/timetable/SmartTimetableEngine.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;

namespace {

// 2 March 2026 is a Monday.
QDateTime at(int day, int hour, int minute, int second = 0) {
    // Month and year are fixed, so the day number alone picks the weekday: 2 is Monday, 4
    // Wednesday, 5 Thursday, 7 Saturday and 8 Sunday. Another month would shift the weekdays under
    // the expected results.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
}

// Longer than the 42 characters the banner shows, so the banner test can tell the cut text from
// duty_area, which has to come back whole.
const QString kDuty = QStringLiteral(
    "1. Morning Assembly, Flag Raising & Main Gate Punctuality/Biometric Check (07:15 - 08:00)");

} // namespace

// Staff, in staff-number order:
//   ST-001 Amina Otieno, class teacher of "Grade 7 (East)", login "aotieno", on gate duty;
//          Monday 08:00 Mathematics, 08:40 English, 09:20 Integrated Science; Wednesday 08:00
//          Art and 10:30 a lesson without a subject
//   ST-002 Brian Kamau, subject teacher, login "bkamau", no lessons
//   ST-003 Fiona Wekesa, Finance Office
//   ST-004 Grace Rono, inactive
class TeacherLiveStatusTest : public QObject {
    Q_OBJECT

private:
    // Starts as null, so cleanupTestCase can delete it even if initTestCase stopped before
    // creating it.
    ScratchDatabase *m_scratch = nullptr;
    // Row ids from addStaffRow, kept because the tests ask by id. initTestCase requires them to be
    // above 0 before it adds lessons that refer to them.
    int m_amina = 0;
    int m_brian = 0;
    int m_grace = 0;

    // Takes value() without looking at ok(), so it suits reads that are expected to succeed.
    // unreadBindingDescribesNobodyElse calls the engine directly for its failing read.
    TeacherLiveStatus statusOf(int id) {
        return SmartTimetableEngine::instance()->teacherLiveStatus(id).value();
    }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        m_scratch = new ScratchDatabase;
        QVERIFY(m_scratch->ok());
        m_amina = addStaffRow({.staffNo = QStringLiteral("ST-001"),
                               .name = QStringLiteral("Amina Otieno"),
                               .department = QStringLiteral("Mathematics"),
                               .homeroom = QStringLiteral("Grade 7 (East)"),
                               .username = QStringLiteral("aotieno")});
        m_brian = addStaffRow({.staffNo = QStringLiteral("ST-002"),
                               .name = QStringLiteral("Brian Kamau"),
                               .department = QStringLiteral("Languages"),
                               .username = QStringLiteral("bkamau")});
        // Her id is not kept: she is here to be left out of the list in everyTeachersStatus
        // because of her department.
        QVERIFY(addStaffRow({.staffNo = QStringLiteral("ST-003"),
                             .name = QStringLiteral("Fiona Wekesa"),
                             .department = QStringLiteral("Finance Office")}) > 0);
        // Inactive, yet expected both when asked for by id and in the list of statuses, so a
        // filter on the status would break two tests.
        m_grace = addStaffRow({.staffNo = QStringLiteral("ST-004"),
                               .name = QStringLiteral("Grace Rono"),
                               .status = QStringLiteral("Inactive")});
        QVERIFY(m_amina > 0 && m_brian > 0 && m_grace > 0);

        const QString monday = QStringLiteral("Monday");
        // The three Monday lessons follow one another without a gap from 08:00 to 10:00, so at
        // 09:00 one is over, one is under way and one is still to come.
        QVERIFY(addLessonRow(QStringLiteral("Grade 7 (East)"), monday, QStringLiteral("08:00 - 08:40"),
                             QStringLiteral("Mathematics"), m_amina, QStringLiteral("Room 7")));
        QVERIFY(addLessonRow(QStringLiteral("Grade 8"), monday, QStringLiteral("08:40 - 09:20"),
                             QStringLiteral("English"), m_amina, QStringLiteral("Room 8")));
        QVERIFY(addLessonRow(QStringLiteral("Grade 7 (East)"), monday, QStringLiteral("09:20 - 10:00"),
                             QStringLiteral("Integrated Science"), m_amina,
                             QStringLiteral("STEM Science Lab (Grade 7)")));
        QVERIFY(addLessonRow(QStringLiteral("Grade 6"), QStringLiteral("Wednesday"),
                             QStringLiteral("08:00 - 08:40"), QStringLiteral("Art"), m_amina,
                             QStringLiteral("Studio")));
        // Starts ten minutes after the pinned Wednesday time of 10:20, so it would be the next
        // lesson if the missing subject did not rule it out.
        QVERIFY(addLessonRow(QStringLiteral("Grade 6"), QStringLiteral("Wednesday"),
                             QStringLiteral("10:30 - 11:10"), QString(QLatin1String("")), m_amina,
                             QStringLiteral("Studio")));
        // An ended duty comes first in the roster; only the active one counts.
        for (const char *status : {"Completed", "Active"}) {
            TeacherDutyRecord duty;
            duty.teacher_id = m_amina;
            // The two duties differ in their text, so a status built from the ended one would show
            // "Old duty" and fail the banner test.
            duty.duty_area =
                QString::fromLatin1(status) == QLatin1String("Active") ? kDuty : QStringLiteral("Old duty");
            duty.status = QString::fromLatin1(status);
            QVERIFY(DatabaseManager::instance()->saveTeacherDuty(duty));
        }
    }
    void cleanupTestCase() { delete m_scratch; }
    // Runs after each row of test data, a failed one included. The clock and the current user live
    // outside this object and would otherwise carry over into the next row.
    void cleanup() {
        Clock::unpin();
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    void nextLesson_data() {
        // The column types have to match the QFETCH types in nextLesson. Qt Test stores a plain
        // string literal streamed into a row as a QString, so the literals below fit.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("room");
        QTest::addColumn<int>("minutes");
        QTest::newRow("before school") << at(2, 7, 30) << "Monday"
                                       << "Mathematics"
                                       << "Grade 7 (East)"
                                       << "08:00 - 08:40"
                                       << "Room 7" << 30;
        // Thirty seconds remain, but minutes are counted whole, so 07:59:30 gives 0 and not 1.
        QTest::newRow("half a minute before") << at(2, 7, 59, 30) << "Monday"
                                              << "Mathematics"
                                              << "Grade 7 (East)"
                                              << "08:00 - 08:40"
                                              << "Room 7" << 0;
        // The 08:40 lesson began twenty minutes ago. A lesson still under way is reported in the
        // "next" fields, with 0 minutes rather than a negative number.
        QTest::newRow("09:00, twenty minutes in") << at(2, 9, 0) << "Monday"
                                                  << "English"
                                                  << "Grade 8"
                                                  << "08:40 - 09:20"
                                                  << "Room 8" << 0;
        // The slot lasts until 09:20, yet 36 minutes after its start the lesson already counts as
        // over, and the 09:20 one follows in 4 minutes. With the row above, this puts the limit
        // somewhere between 20 and 36 minutes.
        QTest::newRow("36 minutes in is over") << at(2, 9, 16) << "Monday"
                                               << "Integrated Science"
                                               << "Grade 7 (East)"
                                               << "09:20 - 10:00"
                                               << "STEM Science Lab (Grade 7)" << 4;
        QTest::newRow("09:30") << at(2, 9, 30) << "Monday"
                               << "Integrated Science"
                               << "Grade 7 (East)"
                               << "09:20 - 10:00"
                               << "STEM Science Lab (Grade 7)" << 0;
        // With nothing left that day, the engine goes back to the same day's first lesson, not on
        // to Tuesday. The 12 is not read off the clock: at 15:00 the 08:00 start is seven hours
        // past.
        QTest::newRow("after the last period") << at(2, 15, 0) << "Monday"
                                               << "Mathematics"
                                               << "Grade 7 (East)"
                                               << "08:00 - 08:40"
                                               << "Room 7" << 12;
        // The weekend borrows Monday's lessons but keeps the present time of day, so 09:00 falls
        // into the 08:40 lesson and gives 0, not the hours left until Monday.
        QTest::newRow("saturday looks at monday") << at(7, 9, 0) << "Monday"
                                                  << "English"
                                                  << "Grade 8"
                                                  << "08:40 - 09:20"
                                                  << "Room 8" << 0;
        // 07:00 on Sunday is measured against Monday's 08:00 as if both were on one day, which
        // gives 60.
        QTest::newRow("sunday morning") << at(8, 7, 0) << "Monday"
                                        << "Mathematics"
                                        << "Grade 7 (East)"
                                        << "08:00 - 08:40"
                                        << "Room 7" << 60;
        // Amina has no Thursday lessons, so set values come back: a free period in the Staffroom,
        // with her own class as the grade. The 14 is not a clock distance either, as 08:00 is
        // already past at 09:00.
        QTest::newRow("a day without lessons") << at(5, 9, 0) << "Thursday"
                                               << "Free Preparation & CBC Marking Period"
                                               << "Grade 7 (East)"
                                               << "08:00 - 08:40"
                                               << "Staffroom" << 14;
        // The 10:30 lesson is passed over for want of a subject and nothing else remains that
        // Wednesday. The result is the one given after the last period: the day's first lesson
        // with 12 minutes.
        QTest::newRow("next lesson has no subject") << at(4, 10, 20) << "Wednesday"
                                                    << "Art"
                                                    << "Grade 6"
                                                    << "08:00 - 08:40"
                                                    << "Studio" << 12;
    }
    void nextLesson() {
        QFETCH(QDateTime, now);
        QFETCH(QString, day);
        QFETCH(QString, subject);
        QFETCH(QString, grade);
        QFETCH(QString, slot);
        QFETCH(QString, room);
        QFETCH(int, minutes);
        // Pinned before the question is put, because the day and the minutes are worked out during
        // the call.
        Clock::pin(now);
        const TeacherLiveStatus status = statusOf(m_amina);
        QCOMPARE(status.teacher_id, m_amina);
        QCOMPARE(status.day, day);
        QCOMPARE(status.next_subject, subject);
        QCOMPARE(status.next_grade, grade);
        QCOMPARE(status.next_slot, slot);
        QCOMPARE(status.next_room, room);
        QCOMPARE(status.minutes_until, minutes);
    }

    // The duty is cut to 42 characters in the banner only.
    void banner_data() {
        QTest::addColumn<bool>("classTeacher");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("duty");
        // The 42nd character of kDuty is the G of "Gate", so the banner ends in "Main G" while
        // duty_area keeps the full text.
        QTest::newRow("class teacher on duty")
            << true
            << QStringLiteral(
                   "Amina Otieno (Class Teacher: Grade 7 (East)) — Next: English (Grade 8 at 08:40 - 09:20 "
                   "in Room 8)  |  ON DUTY: 1. Morning Assembly, Flag Raising & Main G")
            << kDuty;
        // Brian has no class, so the grade is empty and a space is left after the opening bracket.
        // Without an active duty the ON DUTY part is absent altogether.
        QTest::newRow("subject teacher without lessons")
            << false
            << QStringLiteral(
                   "Brian Kamau (Subject Teacher) — Next: Free Preparation & CBC Marking Period ( at "
                   "08:00 - 08:40 in Staffroom)")
            << QString();
    }
    void banner() {
        QFETCH(bool, classTeacher);
        QFETCH(QString, banner);
        QFETCH(QString, duty);
        Clock::pin(at(2, 9, 0));
        const TeacherLiveStatus status = statusOf(classTeacher ? m_amina : m_brian);
        QCOMPARE(status.banner, banner);
        QCOMPARE(status.duty_area, duty);
    }

    // Without a staff id the signed-in user's own row: network username first, then the exact
    // name, then a name containing it; else the first member of staff.
    void signedInUsersOwnStatus_data() {
        QTest::addColumn<int>("staffId");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("name");
        // A staff id of 0 means none is given. Both user texts are empty, so the test body sets no
        // user and ST-001 is described.
        QTest::newRow("nobody signed in") << 0 << ""
                                          << ""
                                          << "Amina Otieno";
        // The full name belongs to nobody on the staff, so the username alone has to find Brian.
        QTest::newRow("network username") << 0 << "bkamau"
                                          << "Someone Else"
                                          << "Brian Kamau";
        // Username and full name point to different people; getting Brian shows which is tried
        // first.
        QTest::newRow("username before name") << 0 << "bkamau"
                                              << "Amina Otieno"
                                              << "Brian Kamau";
        QTest::newRow("exact name") << 0 << "unknown"
                                    << "Brian Kamau"
                                    << "Brian Kamau";
        QTest::newRow("name contained") << 0 << "unknown"
                                        << "Kamau"
                                        << "Brian Kamau";
        QTest::newRow("nobody matches") << 0 << "zz"
                                        << "Nobody Here"
                                        << "Amina Otieno";
        // An id without a row is treated like no id at all, so the search goes on with the
        // signed-in user.
        QTest::newRow("id not on record") << 9999 << "bkamau"
                                          << ""
                                          << "Brian Kamau";
        // The test body swaps -1 for Grace's id. She is described although bkamau is signed in and
        // she is inactive.
        QTest::newRow("id wins over the user") << -1 << "bkamau"
                                               << ""
                                               << "Grace Rono";
    }
    void signedInUsersOwnStatus() {
        QFETCH(int, staffId);
        QFETCH(QString, username);
        QFETCH(QString, fullName);
        QFETCH(QString, name);
        Clock::pin(at(2, 9, 0));
        if (!username.isEmpty() || !fullName.isEmpty())
            DatabaseManager::instance()->setCurrentUser(
                userWithRole(QStringLiteral("Teacher"), username, fullName));
        QCOMPARE(statusOf(staffId < 0 ? m_grace : staffId).name, name);
    }

    // Whose row the signed-in user's is, when it cannot be read, is a failure: never the first
    // member's status shown as the user's own.
    void unreadBindingDescribesNobodyElse() {
        Clock::pin(at(2, 9, 0));
        DatabaseManager::instance()->setCurrentUser(
            userWithRole(QStringLiteral("Teacher"), QStringLiteral("bkamau"), QStringLiteral("Brian Kamau")));
        QSqlDatabase db = m_scratch->db();
        // Without the column the username lookup fails, which is not the same as finding no match:
        // a miss may fall back to the first member, a failed read may not.
        QVERIFY(exec(db, QStringLiteral("ALTER TABLE staff RENAME COLUMN network_username TO away")));
        const Fetched<TeacherLiveStatus> status = SmartTimetableEngine::instance()->teacherLiveStatus(0);
        // Put back before the checks, because a failing check leaves the function at once and the
        // next test uses the same database.
        QVERIFY(exec(db, QStringLiteral("ALTER TABLE staff RENAME COLUMN away TO network_username")));
        // The message reads the name from a good result only, since a failed one has no status to
        // show.
        QVERIFY2(!status.ok(), qPrintable(status.ok() ? status.value().name : QString()));
        QVERIFY2(status.why().contains(engineSentence(EngineTrouble::Other)), qPrintable(status.why()));
        // The same question with the column back finds Brian, so the failure came from the renamed
        // column and not from the user.
        QCOMPARE(statusOf(0).name, QStringLiteral("Brian Kamau"));
    }

    // Every member outside Finance, whatever the status, in staff-number order; each the status
    // teacherLiveStatus gives on its own.
    void everyTeachersStatus_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("monday morning") << at(2, 9, 0);
        QTest::newRow("wednesday") << at(4, 10, 20);
        QTest::newRow("saturday") << at(7, 12, 0);
    }
    void everyTeachersStatus() {
        QFETCH(QDateTime, now);
        // The list and the single statuses are read one after the other; with the clock pinned,
        // minutes_until cannot change in between.
        Clock::pin(now);
        const QList<TeacherLiveStatus> statuses =
            SmartTimetableEngine::instance()->liveTeacherStatuses().value();
        QStringList names;
        for (const TeacherLiveStatus &status : statuses) {
            names << status.name;
            QCOMPARE(status, statusOf(status.teacher_id));
        }
        // Compared as an ordered list, so a wrong order fails as surely as a finance member let in
        // or Grace left out.
        QCOMPARE(names, (QStringList{QStringLiteral("Amina Otieno"), QStringLiteral("Brian Kamau"),
                                     QStringLiteral("Grace Rono")}));
    }
};

// Provides a main without a GUI application. The Q_OBJECT class is defined in this .cpp, so its
// moc output has to be included after it.
QTEST_GUILESS_MAIN(TeacherLiveStatusTest)
#include "tst_teacher_live_status.moc"
