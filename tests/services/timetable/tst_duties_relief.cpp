/*
 * Drives SmartTimetableEngine against a scratch database and checks both what it returns and what
 * it leaves in the tables. Two jobs are covered: spreading teachers over the five weekly duty
 * zones, and handing an absent teacher's lessons to colleagues. A test opens its scratch database,
 * adds staff and lessons, calls the engine, then compares the result with stored rows, audit text
 * and, for rosters, the emitted signal. The engine, the database manager and the clock are shared
 * by the tests, so the signed-in user and any pinned time are cleared after each one.
 */
#include "TimetableFixture.h"
#include "core/util/Clock.h"
#include "services/timetable/SmartTimetableEngine.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace quellora;
using namespace quellora::test;

namespace {

// Position matters here: entry n is the duty area expected in the nth fetched row, and the
// comparison is on the exact text, numbering included.
const QStringList kZones = {
    QStringLiteral(
        "1. Morning Assembly, Flag Raising & Main Gate Punctuality/Biometric Check (07:15 - 08:00)"),
    QStringLiteral("2. Dining Hall, School Meals Tasting/Quality & Tea/Lunch Supervision"),
    QStringLiteral("3. Games, Clubs, Societies & Co-Curricular Field Supervision (15:30 - 16:45)"),
    QStringLiteral("4. Sanitation, Class Cleanliness, Parade & Compound Safety Inspection"),
    QStringLiteral("5. Evening Prep, Boarding Dormitory Roll-Call & Learner Welfare"),
};

// Asks the manager for its connection on each call instead of keeping one, so the helpers read the
// same database that the engine has just written through.
QSqlDatabase db() {
    return DatabaseManager::instance()->database();
}

// The rotation as the roster must make it, worked out on this build's own qHash.
QList<int> expectedRoster(const QString &label, const QList<int> &teacherIds) {
    // The seed is fixed at 0 and the hash is cut to 32 bits, so a label gives one starting point.
    // For example, a start of 7 with three teachers gives positions 7 % 3 = 1, then 2, 0, 1, 2.
    // The list must not be empty, as its size is the divisor.
    const quint32 start = quint32(qHash(QStringView(label), 0));
    QList<int> roster;
    for (quint32 zone = 0; zone < 5; ++zone)
        roster << teacherIds.at(qsizetype((start + zone) % quint32(teacherIds.size())));
    return roster;
}

// Keeps the order in which the duties are fetched. The callers compare position by position, so
// this also checks that rows come back in zone order.
QList<int> rosterTeachers() {
    QList<int> ids;
    for (const TeacherDutyRecord &duty : DatabaseManager::instance()->fetchTeacherDuties(QString()).value())
        ids << duty.teacher_id;
    return ids;
}

// The query does not look at the day, so a caller must pick a grade and slot that occur on one day
// only. The id comes back as text, which is why callers compare it with QString::number.
QString lessonTeacher(const QString &grade, const QString &slot) {
    return scalar(db(),
                  QStringLiteral("SELECT teacher_id FROM timetable_entries WHERE grade_level = '%1' AND "
                                 "slot_label = '%2'")
                      .arg(grade, slot))
        .toString();
}

// The relief staff room: Amina is away; Brian teaches languages, Carol is a STEM teacher, Dan
// teaches humanities, Eve keeps the books.
struct ReliefStaff {
    // These ids are filled from the inserted rows. Tests name people through them instead of
    // assuming which numbers the database hands out.
    int amina = 0;
    int brian = 0;
    int carol = 0;
    int dan = 0;
    int eve = 0;
};

// Staff numbers and insertion order agree, so the colleagues are considered as Brian, Carol, Dan
// whichever of the two is used. The tests depend on that order: Carol is the first one qualified
// for the science and mathematics lessons, and Dan is the last teacher in line.
ReliefStaff addReliefStaff() {
    ReliefStaff staff;
    staff.amina = addStaffRow({.staffNo = QStringLiteral("S1"),
                               .name = QStringLiteral("Amina Otieno"),
                               .department = QStringLiteral("Mathematics")});
    staff.brian = addStaffRow({.staffNo = QStringLiteral("S2"),
                               .name = QStringLiteral("Brian Kamau"),
                               .department = QStringLiteral("Languages")});
    staff.carol = addStaffRow({.staffNo = QStringLiteral("S3"),
                               .name = QStringLiteral("Carol Njeri"),
                               .department = QStringLiteral("STEM")});
    staff.dan = addStaffRow({.staffNo = QStringLiteral("S4"),
                             .name = QStringLiteral("Dan Mutua"),
                             .department = QStringLiteral("Humanities")});
    // Eve comes after Dan, so if office staff counted as colleagues she would be the last free one
    // and would turn up wherever the tests expect Dan.
    staff.eve = addStaffRow({.staffNo = QStringLiteral("S5"),
                             .name = QStringLiteral("Eve Chebet"),
                             .department = QStringLiteral("Finance Office")});
    return staff;
}

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own scratch database, so none depends on rows left
// by another.
class DutiesReliefTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }
    // Runs after every test and every data row, also when a check has failed and returned early. A
    // test can therefore pin the clock or sign somebody in without undoing it at its end.
    void cleanup() {
        Clock::unpin();
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    // The rows cover fewer teachers than zones, where people repeat, more teachers than zones,
    // where two of the seven stay idle, and a label that is empty, where the stored week name has
    // to come from the engine.
    void roster_data() {
        QTest::addColumn<int>("teachers");
        QTest::addColumn<QString>("label");
        QTest::newRow("three teachers over five zones") << 3 << "Week 4 (Term 2)";
        QTest::newRow("seven teachers") << 7 << "Week 9 (Term 1)";
        QTest::newRow("empty label") << 5 << "";
    }
    // Generates the roster twice for one label. The first run is checked against a rotation worked
    // out separately from the engine, the second against the first.
    void roster() {
        QFETCH(int, teachers);
        QFETCH(QString, label);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        // The loop counts down and prepends. With three teachers the rows are added as T2, T1, T0,
        // while this list reads T0, T1, T2, so a rotation that followed insertion order would fail
        // the comparison.
        QList<int> ids;
        // Staff-number order decides the rotation, not the order the rows were added in.
        for (int i = teachers - 1; i >= 0; --i)
            ids.prepend(addStaffRow(
                {.staffNo = QStringLiteral("T%1").arg(i), .name = QStringLiteral("Teacher N%1").arg(i)}));
        // A0 and A1 sort before T0. If the bursar or the inactive teacher were let in, the divisor
        // and the positions would both change and the expected rotation would no longer match.
        addStaffRow({.staffNo = QStringLiteral("A0"),
                     .name = QStringLiteral("Bursar Ouma"),
                     .department = QStringLiteral("Finance")});
        addStaffRow({.staffNo = QStringLiteral("A1"),
                     .name = QStringLiteral("Retired Rono"),
                     .status = QStringLiteral("Inactive")});

        SmartTimetableEngine *engine = SmartTimetableEngine::instance();
        // The spy has to be connected before the call, since it records only signals emitted after
        // it was made.
        QSignalSpy rotated(engine, &SmartTimetableEngine::dutyRosterUpdated);
        const Fetched<TimetableRun> run = engine->generateDutyRoster(label);
        QVERIFY2(run.ok(), qPrintable(run.why()));
        QCOMPARE(run.value().written, 5);
        const QString summary = run.value().summary;
        const QString expectedSummary =
            QStringLiteral(
                "Generated statutory Teacher-on-Duty (TOD) roster for '%1' (5 duty zones assigned).")
                .arg(label);
        QCOMPARE(summary, expectedSummary);
        QCOMPARE(rotated.size(), 1);
        // The audit entry must carry the same sentence as the returned summary, and there must be
        // exactly one at this point, which is why this check comes before the second run.
        QCOMPARE(auditDetails(QStringLiteral("DUTY_ROSTER_GEN")), QStringList{expectedSummary});

        const QList<TeacherDutyRecord> duties = DatabaseManager::instance()->fetchTeacherDuties(QString()).value();
        QCOMPARE(duties.size(), 5);
        QCOMPARE(rosterTeachers(), expectedRoster(label, ids));
        for (int zone = 0; zone < 5; ++zone) {
            const TeacherDutyRecord &duty = duties.at(zone);
            // An empty label is stored as a default week name, yet the summary above quotes the
            // label as it was given, and the expected rotation is hashed from that given label
            // too.
            QCOMPARE(duty.week_label, label.isEmpty() ? QStringLiteral("Current Week (Term 3)") : label);
            QCOMPARE(duty.duty_area, kZones.at(zone));
            QCOMPARE(duty.duty_days, QStringLiteral("Monday - Friday"));
            QCOMPARE(duty.occurrence_report,
                     QStringLiteral(
                         "Duty active — Morning roll call verified; meals & learner safety inspected."));
            QCOMPARE(duty.status, QStringLiteral("Active"));
        }
        const QList<int> first = rosterTeachers();
        // Nobody gets a second zone while a colleague has none: three teachers give three distinct
        // ids, five give five, and seven still give five.
        QCOMPARE(QSet<int>(first.cbegin(), first.cend()).size(), qMin(teachers, 5));

        // The same week again: the same roster, replacing the old rows.
        QCOMPARE(engine->generateDutyRoster(label).value().written, 5);
        QCOMPARE(rosterTeachers(), first);
        // A count of 5 and not 10 shows that the second run replaced the rows. Comparing the
        // teachers alone would not say whether older rows had been removed or merely overwritten
        // in place.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM teacher_duties")).toInt(), 5);
    }

    // Having no eligible teacher is not an error. The run succeeds with nothing written, an empty
    // summary, no audit entry and no signal, and an existing roster survives it.
    void rosterWithoutTeachersChangesNothing() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        signInAs(QStringLiteral("Principal"));
        const int bursar = addStaffRow({.staffNo = QStringLiteral("A0"),
                                        .name = QStringLiteral("Bursar Ouma"),
                                        .department = QStringLiteral("Finance")});
        // The status differs from "Active" only in its first letter and still does not count, so
        // the status match is case-sensitive, unlike the match on the day of the week in the
        // relief tests.
        addStaffRow({.staffNo = QStringLiteral("A1"),
                     .name = QStringLiteral("Retired Rono"),
                     .status = QStringLiteral("active")});
        // An existing duty is needed to tell "left alone" from "emptied". If the engine cleared
        // the table before looking for teachers, an initially empty table would not show it.
        TeacherDutyRecord duty;
        duty.teacher_id = bursar;
        duty.duty_area = QStringLiteral("Gate");
        QVERIFY(DatabaseManager::instance()->saveTeacherDuty(duty));
        const QStringList before = tableRows(db(), QStringLiteral("teacher_duties"));
        QSignalSpy rotated(SmartTimetableEngine::instance(), &SmartTimetableEngine::dutyRosterUpdated);
        const Fetched<TimetableRun> run =
            SmartTimetableEngine::instance()->generateDutyRoster(QStringLiteral("Week 1"));
        QVERIFY2(run.ok(), qPrintable(run.why()));
        QCOMPARE(run.value().written, 0);
        QCOMPARE(run.value().summary, QString());
        QCOMPARE(tableRows(db(), QStringLiteral("teacher_duties")), before);
        QCOMPARE(auditDetails(QStringLiteral("DUTY_ROSTER_GEN")), QStringList());
        QCOMPARE(rotated.size(), 0);
    }

    // Each lesson goes to the first free colleague qualified for it, else to the last free one;
    // the day matches whatever its letter case, and the rows keep the day as it was given.
    void reliefPrefersTheFirstFreeQualifiedColleague() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const ReliefStaff staff = addReliefStaff();
        const QString monday = QStringLiteral("Monday");
        // This lesson is given a room of its own so that the later check can tell a kept room from
        // one reset to the "Room 1" seen on the other rows.
        QVERIFY(addLessonRow(QStringLiteral("Grade 7"), monday, QStringLiteral("08:00 - 08:40"),
                             QStringLiteral("Mathematics"), staff.amina, QStringLiteral("Room 7")));
        QVERIFY(addLessonRow(QStringLiteral("Grade 8"), monday, QStringLiteral("08:40 - 09:20"),
                             QStringLiteral("Mathematics"), staff.amina));
        // The Tuesday lesson must stay with Amina, which proves that the cover is limited to the
        // requested day and does not take over her whole week.
        QVERIFY(addLessonRow(QStringLiteral("Grade 8"), QStringLiteral("Tuesday"),
                             QStringLiteral("08:00 - 08:40"), QStringLiteral("Mathematics"), staff.amina));
        // Brian is busy at 08:00, Carol (the one qualified) at 08:40.
        QVERIFY(addLessonRow(QStringLiteral("Grade 6"), monday, QStringLiteral("08:00 - 08:40"),
                             QStringLiteral("English"), staff.brian));
        QVERIFY(addLessonRow(QStringLiteral("Grade 9"), monday, QStringLiteral("08:40 - 09:20"),
                             QStringLiteral("Physics"), staff.carol));

        SmartTimetableEngine *engine = SmartTimetableEngine::instance();
        // The day is passed in lower case against rows stored as "Monday", and the reason is left
        // empty. The stored relief rows then show the day as passed and the default reason text.
        const Fetched<ReliefCover> cover = engine->autoAssignReliefTeachers(
            staff.amina, QStringLiteral("monday"), QStringLiteral("2026-03-02"), QString());
        QVERIFY2(cover.ok(), qPrintable(cover.why()));
        const QList<ReliefAssignmentRecord> reliefs = cover.value().assigned;
        QString summary = cover.value().summary;
        QCOMPARE(reliefs.size(), 2);
        // At 08:00 Brian is teaching, while Carol and Dan are free. Carol is qualified and so is
        // taken ahead of Dan, although Dan would be the last free choice.
        QCOMPARE(reliefs.at(0).relief_teacher_id, staff.carol);
        QCOMPARE(reliefs.at(0).relief_teacher_name, QStringLiteral("Carol Njeri"));
        // Nobody free qualifies for Mathematics at 08:40: the last free colleague takes it.
        QCOMPARE(reliefs.at(1).relief_teacher_id, staff.dan);
        const QString expected =
            QStringLiteral("Auto-assigned 2 stand-in relief lessons for Amina Otieno on monday.");
        QCOMPARE(summary, expected);
        QCOMPARE(auditDetails(QStringLiteral("RELIEF_AUTO_ASSIGN")), QStringList{expected});

        QCOMPARE(
            queryRows(db(), QStringLiteral("SELECT date_iso, grade_level, day_of_week, slot_label, subject, "
                                           "absent_teacher_id, relief_teacher_id, reason FROM "
                                           "relief_assignments ORDER BY id")),
            (QStringList{
                QStringLiteral("2026-03-02|Grade 7|monday|08:00 - 08:40|Mathematics|%1|%2|Official TSC / "
                               "School Duty")
                    .arg(staff.amina)
                    .arg(staff.carol),
                QStringLiteral("2026-03-02|Grade 8|monday|08:40 - 09:20|Mathematics|%1|%2|Official TSC / "
                               "School Duty")
                    .arg(staff.amina)
                    .arg(staff.dan)}));
        // The cells now belong to the relief teachers, subject and room unchanged.
        QCOMPARE(
            queryRows(db(), QStringLiteral("SELECT grade_level, day_of_week, subject, teacher_id, room FROM "
                                           "timetable_entries WHERE grade_level IN ('Grade 7', 'Grade 8') "
                                           "ORDER BY grade_level, day_of_week")),
            (QStringList{QStringLiteral("Grade 7|Monday|Mathematics|%1|Room 7").arg(staff.carol),
                         QStringLiteral("Grade 8|Monday|Mathematics|%1|Room 1").arg(staff.dan),
                         QStringLiteral("Grade 8|Tuesday|Mathematics|%1|Room 1").arg(staff.amina)}));

        // A second run finds nothing left to cover, and says so.
        const Fetched<ReliefCover> again =
            engine->autoAssignReliefTeachers(staff.amina, QStringLiteral("Monday"), QString(), QString());
        // The first run moved Amina's Monday cells to other teachers, so she has no lessons left
        // that day. An empty result is still a success and still gets a summary, this time with
        // the day spelled as in the second call.
        QVERIFY2(again.ok(), qPrintable(again.why()));
        QCOMPARE(again.value().assigned.size(), 0);
        summary = again.value().summary;
        QCOMPARE(summary,
                 QStringLiteral("Auto-assigned 0 stand-in relief lessons for Amina Otieno on Monday."));
        // Still two rows: repeating the request adds no second cover for the same lessons.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM relief_assignments")).toInt(), 2);
    }

    // The choice books its teacher for the period, so two lessons in one period never go to
    // the same colleague; lessons in different periods may.
    void onePeriodIsNeverDoubled() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // 2 March 2026 is a Monday. The date argument is left empty below, so the records must
        // take their date from this pinned clock, and the loop over the reliefs checks for exactly
        // that day.
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(7, 0)));
        const ReliefStaff staff = addReliefStaff();
        const QString monday = QStringLiteral("Monday");
        const QString eight = QStringLiteral("08:00 - 08:40");
        for (const char *grade : {"Grade 7", "Grade 8", "Grade 9"})
            QVERIFY(addLessonRow(QString::fromLatin1(grade), monday, eight, QStringLiteral("Mathematics"),
                                 staff.amina));
        // A later period for the same absentee. It shows that a booking holds for one period and
        // does not use Carol up for the day.
        QVERIFY(addLessonRow(QStringLiteral("Grade 9"), monday, QStringLiteral("09:20 - 10:00"),
                             QStringLiteral("Mathematics"), staff.amina));
        QVERIFY(
            addLessonRow(QStringLiteral("Grade 6"), monday, eight, QStringLiteral("English"), staff.brian));

        const Fetched<ReliefCover> cover = SmartTimetableEngine::instance()->autoAssignReliefTeachers(
            staff.amina, monday, QString(), QStringLiteral("Sick leave"));
        QVERIFY2(cover.ok(), qPrintable(cover.why()));
        const QList<ReliefAssignmentRecord> reliefs = cover.value().assigned;
        const QString summary = cover.value().summary;
        // Four lessons need cover. At 08:00 Brian is busy, so Grade 7 goes to Carol, Grade 8 to
        // Dan, who is then the only one free, and Grade 9 to nobody. At 09:20 Carol is free again.
        // That gives Carol, Dan, Carol, and a summary that counts 3.
        QList<int> chosen;
        for (const ReliefAssignmentRecord &relief : reliefs) {
            chosen << relief.relief_teacher_id;
            QCOMPARE(relief.date_iso, QStringLiteral("2026-03-02"));
            QCOMPARE(relief.reason, QStringLiteral("Sick leave"));
        }
        // Grade 9 at 08:00 finds nobody free and stays with the absent teacher.
        QCOMPARE(chosen, (QList<int>{staff.carol, staff.dan, staff.carol}));
        QCOMPARE(lessonTeacher(QStringLiteral("Grade 9"), eight), QString::number(staff.amina));
        QCOMPARE(summary,
                 QStringLiteral("Auto-assigned 3 stand-in relief lessons for Amina Otieno on Monday."));
    }

    // A colleague already away that day has had their lessons moved off and looks free in every
    // period; they are not handed another absentee's lessons, not even their own old ones. Away
    // on another day (or another date) they may still cover.
    void colleagueAwayThatDayIsNotChosen() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const ReliefStaff staff = addReliefStaff();
        const QString monday = QStringLiteral("Monday");
        const QString nine = QStringLiteral("09:20 - 10:00");
        const QString eight = QStringLiteral("08:00 - 08:40");
        // The first two calls pass no date, so both get 2 March from the pinned clock. They have
        // to agree on the date for Amina's absence to count in the second call.
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(7, 0)));
        QVERIFY(addLessonRow(QStringLiteral("Grade 7"), monday, eight, QStringLiteral("Mathematics"),
                             staff.amina));
        QVERIFY(addLessonRow(QStringLiteral("Grade 8"), monday, nine, QStringLiteral("Integrated Science"),
                             staff.carol));
        QVERIFY(addLessonRow(QStringLiteral("Grade 8"), QStringLiteral("Tuesday"), nine,
                             QStringLiteral("Integrated Science"), staff.carol));

        // The order of the three calls is the point of the test. The first records Amina as absent
        // and gives Carol her lesson, and the later ones are judged against that record.
        SmartTimetableEngine *engine = SmartTimetableEngine::instance();
        const QList<ReliefAssignmentRecord> forAmina =
            engine->autoAssignReliefTeachers(staff.amina, monday, QString(), QString()).value().assigned;
        QCOMPARE(forAmina.size(), 1);
        QCOMPARE(forAmina.first().relief_teacher_id, staff.carol);

        // The day is in capitals, while Amina's absence was recorded under "Monday". The two must
        // still be matched, or she would look free and qualified and would get her own mathematics
        // lesson back.
        const QList<ReliefAssignmentRecord> forCarol =
            engine->autoAssignReliefTeachers(staff.carol, QStringLiteral("MONDAY"), QString(), QString())
                .value()
                .assigned;
        // Carol now has two Monday lessons: Amina's at 08:00 and her own at 09:20. Amina is ruled
        // out and Brian and Dan are free but not qualified, so the last free one, Dan, takes both.
        // The periods differ, so nobody is doubled.
        QList<int> chosen;
        for (const ReliefAssignmentRecord &relief : forCarol)
            chosen << relief.relief_teacher_id;
        QCOMPARE(chosen, (QList<int>{staff.dan, staff.dan}));
        QCOMPARE(lessonTeacher(QStringLiteral("Grade 7"), eight), QString::number(staff.dan));

        // Tuesday's lesson may go to Amina, whose absence was Monday's.
        const QList<ReliefAssignmentRecord> tuesday =
            engine
                ->autoAssignReliefTeachers(staff.carol, QStringLiteral("Tuesday"),
                                           QStringLiteral("2026-03-03"), QString())
                .value()
                .assigned;
        QCOMPARE(tuesday.size(), 1);
        // Dan would be the choice if no free colleague qualified, so getting Amina shows that she
        // was considered again and picked as the first one qualified.
        QCOMPARE(tuesday.first().relief_teacher_id, staff.amina);
    }

    // A cover that could not be stored whole (its relief row, or the move of its cell) leaves
    // the lesson with the absent teacher, writes neither half and is not counted.
    void failedCoverIsNotCounted_data() {
        // Each row is a SQLite trigger that rejects one of the two writes for Grade 7 only.
        // RAISE(ABORT) undoes just the failing statement, so a half written earlier in the same
        // transaction goes away only if the engine rolls it back.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("relief row refused")
            << "CREATE TRIGGER refuse BEFORE INSERT ON relief_assignments WHEN NEW.grade_level = 'Grade 7' "
               "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END";
        QTest::newRow("cell move refused")
            << "CREATE TRIGGER refuse BEFORE UPDATE ON timetable_entries WHEN OLD.grade_level = 'Grade 7' "
               "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END";
    }
    void failedCoverIsNotCounted() {
        QFETCH(QString, refusal);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const ReliefStaff staff = addReliefStaff();
        // Both lessons share one period. Whoever is booked for Grade 7 would be unavailable for
        // Grade 8, which is how a wrongly kept booking would show.
        for (const char *grade : {"Grade 7", "Grade 8"})
            QVERIFY(addLessonRow(QString::fromLatin1(grade), QStringLiteral("Monday"),
                                 QStringLiteral("08:00 - 08:40"), QStringLiteral("Mathematics"),
                                 staff.amina));
        QVERIFY(exec(db(), refusal));

        const Fetched<ReliefCover> cover = SmartTimetableEngine::instance()->autoAssignReliefTeachers(
            staff.amina, QStringLiteral("Monday"), QStringLiteral("2026-03-02"), QString());
        // The call as a whole still succeeds when one lesson cannot be stored. The failure shows
        // only in the shorter list and the lower count.
        QVERIFY2(cover.ok(), qPrintable(cover.why()));
        const QList<ReliefAssignmentRecord> reliefs = cover.value().assigned;
        const QString summary = cover.value().summary;
        QCOMPARE(reliefs.size(), 1);
        QCOMPARE(summary,
                 QStringLiteral("Auto-assigned 1 stand-in relief lessons for Amina Otieno on Monday."));
        // With the cell move refused, a surviving Grade 7 row here would mean that a relief was
        // recorded for a lesson that had not moved.
        QCOMPARE(queryRows(db(), QStringLiteral("SELECT grade_level FROM relief_assignments")),
                 QStringList{QStringLiteral("Grade 8")});
        QCOMPARE(lessonTeacher(QStringLiteral("Grade 7"), QStringLiteral("08:00 - 08:40")),
                 QString::number(staff.amina));
        // Carol, chosen for the failed cover, was never booked: she is still the first free
        // qualified colleague for the next lesson of that period.
        QCOMPARE(reliefs.first().grade_level, QStringLiteral("Grade 8"));
        QCOMPARE(reliefs.first().relief_teacher_id, staff.carol);
        QCOMPARE(lessonTeacher(QStringLiteral("Grade 8"), QStringLiteral("08:00 - 08:40")),
                 QString::number(staff.carol));
    }

    // Two ways to assign nothing, with different results. An unknown absentee still gives a
    // summary and an audit entry, while a staff room with no colleague to ask gives neither.
    void reliefForSomeoneNotOnRecordOrWithNoColleagues() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const ReliefStaff staff = addReliefStaff();
        SmartTimetableEngine *engine = SmartTimetableEngine::instance();
        // The five staff rows do not include id 99, so there is no name to show and the summary
        // falls back to the number.
        const Fetched<ReliefCover> nobody =
            engine->autoAssignReliefTeachers(99, QStringLiteral("Friday"), QString(), QString());
        QVERIFY2(nobody.ok(), qPrintable(nobody.why()));
        QVERIFY(nobody.value().assigned.isEmpty());
        QCOMPARE(nobody.value().summary,
                 QStringLiteral("Auto-assigned 0 stand-in relief lessons for Teacher #99 on Friday."));
        QCOMPARE(auditDetails(QStringLiteral("RELIEF_AUTO_ASSIGN")).size(), 1);

        // With every colleague but the bursar gone there is nobody to ask: nothing is written.
        QVERIFY(exec(db(), QStringLiteral("UPDATE staff SET status = 'Inactive' WHERE id IN (%1, %2, %3)")
                               .arg(staff.brian)
                               .arg(staff.carol)
                               .arg(staff.dan)));
        const Fetched<ReliefCover> noColleague =
            engine->autoAssignReliefTeachers(staff.amina, QStringLiteral("Friday"), QString(), QString());
        QVERIFY2(noColleague.ok(), qPrintable(noColleague.why()));
        QVERIFY(noColleague.value().assigned.isEmpty());
        // The empty summary separates this case from "0 lessons covered". A caller that shows the
        // text must be ready for a successful result without any.
        QCOMPARE(noColleague.value().summary, QString());
        // The count is still the one left by the first call, so the second call added no audit
        // entry.
        QCOMPARE(auditDetails(QStringLiteral("RELIEF_AUTO_ASSIGN")).size(), 1);
    }
};

// Supplies a main with a core application and no GUI, so the test needs no display. The class is
// declared in a source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(DutiesReliefTest)
#include "tst_duties_relief.moc"
