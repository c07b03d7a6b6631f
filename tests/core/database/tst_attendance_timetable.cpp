/*
 * Checks attendance marks, whole-register saves, present counts, timetable entries, duties and
 * relief through DatabaseManager against a real database. Each test opens its own ScratchDatabase
 * first, then fills it with learners or staff, drives the singleton manager, and reads back
 * through the manager or with plain SQL on the same database. The clock is pinned once for the
 * whole run, so the date literals agree with what the manager takes as today. Failing saves are
 * judged by what they leave behind: the rows, the error text and the audit entries.
 */
#include "AcademicFixture.h"
#include "core/attendance/AttendanceRecords.h"
#include "core/database/DataHelpers.h"
#include "core/database/EngineWords.h"
#include "core/timetable/TimetableRecords.h"
#include "core/util/Clock.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Flattens a register into text rows so one QCOMPARE covers content and order. A failed read
// becomes a single "unread: ..." row, so it can't pass for an empty register and the reason shows
// in the test output.
QStringList registerRows(const Fetched<QList<AttendanceRecord>> &read) {
    if (!read.ok()) return {u"unread: "_s + read.why()};
    QStringList rows;
    // A learner without a mark has empty status and remarks, which would leave trailing blanks;
    // trimming gives "A-1 2026-03-02".
    for (const AttendanceRecord &r : read.value())
        rows << u"%1 %2 %3 %4"_s.arg(r.admission_no, r.att_date, r.status, r.remarks).trimmed();
    return rows;
}

AttendanceRecord mark(int learner, const QString &date, const QString &status,
                      const QString &remarks = QString()) {
    AttendanceRecord r;
    r.student_id = learner;
    r.att_date = date;
    r.status = status;
    r.remarks = remarks;
    return r;
}

// Every lesson gets the same room, so these entries differ only by grade, day, slot, subject and
// teacher. A teacher of 0 stands for nobody assigned.
TimetableEntryRecord lesson(const QString &grade, const QString &day, const QString &slot,
                            const QString &subject, int teacher) {
    TimetableEntryRecord r;
    r.grade_level = grade;
    r.day_of_week = day;
    r.slot_label = slot;
    r.subject = subject;
    r.teacher_id = teacher;
    r.room = u"Room 1"_s;
    return r;
}

} // namespace

// QVERIFY and QCOMPARE return from the slot when they fail, so later steps never run on a state
// that is already wrong. A check placed in a helper function would only leave that helper.
class AttendanceTimetableTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // 2026-03-02 is the day the tests use as today. Moving the pin without the literals would
        // break the present count.
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(7, 45, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }

    void registerReadsAndMarks() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int b = addLearner(u"B-2"_s, u"Bea"_s, u"Grade 4"_s);
        // Abe is added after Bea but expected before her, so the register can't simply follow
        // insertion order.
        const int a = addLearner(u"A-1"_s, u"Abe"_s, u"Grade 4"_s);
        const int c = addLearner(u"C-3"_s, u"Cy"_s, u"Grade 5"_s);
        // A graduated learner with a stored mark for the day: the registers below must leave her
        // out even though an attendance row exists.
        const int gone = addLearner(u"D-4"_s, u"Dee"_s, u"Grade 4"_s, u"North"_s, u"Graduated"_s);
        QVERIFY(dbm->saveAttendanceMark(gone, u"2026-03-02"_s, u"Absent"_s, QString()));
        QVERIFY(dbm->saveAttendanceMark(b, u"2026-03-02"_s, u"Absent"_s, u"sick"_s));
        // A second mark for the same learner and date replaces the first, status and remarks
        // alike, so the count below stays at 1.
        QVERIFY(dbm->saveAttendanceMark(b, u"2026-03-02"_s, u"Late"_s, u"bus"_s));
        QCOMPARE(
            scalar(scratch.db(), u"SELECT COUNT(*) FROM attendance WHERE student_id = %1"_s.arg(b)).toInt(),
            1);

        QCOMPARE(registerRows(dbm->fetchAttendanceRegister(u"Grade 4"_s, u"2026-03-02"_s)),
                 (QStringList{u"A-1 2026-03-02"_s, u"B-2 2026-03-02 Late bus"_s}));
        // Nothing stored is not yet taken, never present.
        const QList<AttendanceRecord> day =
            dbm->fetchAttendanceRegister(u"Grade 4"_s, u"2026-03-02"_s).value();
        QVERIFY(!day.at(0).taken && day.at(1).taken);
        // "All Grades" lifts the grade filter and brings in the Grade 5 learner. No one has a mark
        // for this date, yet each row still carries the date asked for.
        QCOMPARE(registerRows(dbm->fetchAttendanceRegister(u"All Grades"_s, u"2026-03-01"_s)),
                 (QStringList{u"A-1 2026-03-01"_s, u"B-2 2026-03-01"_s, u"C-3 2026-03-01"_s}));
        // The wildcard is matched exactly. In small letters it is just a grade nobody is in, and
        // the empty list also proves that the read itself succeeded.
        QCOMPARE(registerRows(dbm->fetchAttendanceRegister(u"all grades"_s, u"2026-03-01"_s)), QStringList());

        // Having no mark is not an error here: the read is ok and the optional is empty. The two
        // checks have to stay separate to tell this from a failed read.
        const Fetched<std::optional<AttendanceRecord>> none = dbm->fetchAttendanceEntry(a, u"2026-03-02"_s);
        QVERIFY2(none.ok(), qPrintable(none.why()));
        QVERIFY(!none.value());
        const Fetched<std::optional<AttendanceRecord>> entry = dbm->fetchAttendanceEntry(b, u"2026-03-02"_s);
        QVERIFY2(entry.ok() && entry.value(), qPrintable(entry.why()));
        QCOMPARE(entry.value()->status, u"Late"_s);
        QCOMPARE(entry.value()->full_name, u"Bea"_s);

        // The older date is saved last, so the history check below can tell order by date from
        // order of writing.
        QVERIFY(dbm->saveAttendanceMark(b, u"2026-02-27"_s, u"Present"_s, QString()));
        // A limit of 0 still yields one row, the newest by date.
        const QList<AttendanceRecord> newest = dbm->fetchStudentAttendanceHistory(b, 0).value();
        QCOMPARE(newest.size(), 1);
        QCOMPARE(newest.first().att_date, u"2026-03-02"_s);
        QCOMPARE(dbm->fetchStudentAttendanceHistory(b, 10).value().size(), 2);
        Q_UNUSED(c);
    }

    // The register goes in whole or not at all.
    void registerFailingAtTheThirdRowLeavesNothing() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int a = addLearner(u"A"_s, u"A"_s);
        const int b = addLearner(u"B"_s, u"B"_s);
        // This mark gives the failing save something to overwrite. Its first row would turn
        // Present into Absent, so finding Present afterwards proves that an update was undone, not
        // only inserts.
        QVERIFY(dbm->saveAttendanceMark(a, u"2026-03-02"_s, u"Present"_s, QString()));
        QString error;
        // Learner 9999 doesn't exist, so the third row is refused. A valid fourth row follows it,
        // which would show up in the row count if the save carried on past the failure.
        QVERIFY(!dbm->saveAttendanceRegister(
            {mark(a, u"2026-03-02"_s, u"Absent"_s), mark(b, u"2026-03-02"_s, u"Late"_s),
             mark(9999, u"2026-03-02"_s, u"Present"_s), mark(b, u"2026-02-27"_s, u"Late"_s)},
            &error));
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Clash)), qPrintable(error));
        QCOMPARE(registerRows(dbm->fetchAttendanceRegister(u"All Grades"_s, u"2026-03-02"_s)),
                 (QStringList{u"A 2026-03-02 Present"_s, u"B 2026-03-02"_s}));
        QCOMPARE(countTableRows(scratch.db(), u"attendance"_s).value(), 1);
        // Zero also shows that the single mark saved earlier is not logged under this action.
        QCOMPARE(auditCount(u"ATTENDANCE_SAVE"_s), 0);

        // The same two good rows pass once the unknown learner is gone, so that row alone caused
        // the refusal.
        QVERIFY(dbm->saveAttendanceRegister(
            {mark(a, u"2026-03-02"_s, u"Absent"_s), mark(b, u"2026-03-02"_s, u"Late"_s)}, &error));
        QCOMPARE(lastAuditDetails(u"ATTENDANCE_SAVE"_s), u"Saved attendance for 2 learners"_s);
        // An empty register is a valid save and is audited with a count of 0.
        QVERIFY(dbm->saveAttendanceRegister({}, &error));
        QCOMPARE(lastAuditDetails(u"ATTENDANCE_SAVE"_s), u"Saved attendance for 0 learners"_s);
    }

    // A commit the database refuses is a failure: nothing stays and nothing is audited.
    void registerWhoseCommitFailsLeavesNothing() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int a = addLearner(u"A"_s, u"A"_s);
        // With foreign keys checked at commit, the missing learner passes every insert and
        // only the commit refuses it.
        QVERIFY(exec(scratch.db(), u"PRAGMA defer_foreign_keys = ON"_s));
        QString error;
        QVERIFY(!dbm->saveAttendanceRegister(
            {mark(a, u"2026-03-02"_s, u"Absent"_s), mark(9999, u"2026-03-02"_s, u"Present"_s)}, &error));
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Clash)), qPrintable(error));
        QCOMPARE(countTableRows(scratch.db(), u"attendance"_s).value(), 0);
        QCOMPARE(auditCount(u"ATTENDANCE_SAVE"_s), 0);
        // The connection is left without an open transaction.
        QVERIFY(dbm->saveAttendanceMark(a, u"2026-03-02"_s, u"Late"_s, QString()));
        // One row means the mark was written on its own and nothing from the refused register came
        // along with it.
        QCOMPARE(countTableRows(scratch.db(), u"attendance"_s).value(), 1);
    }

    void presentTodayCountsPresentAndLate() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const QString today = u"2026-03-02"_s;
        // Pairs of stream and status, one learner each. They mix the case of the stream, statuses
        // that don't count as present, a learner with no mark and one in another stream.
        const QList<std::pair<QString, QString>> learners = {
            {u"North"_s, u"Present"_s}, {u"north"_s, u"Late"_s},    {u"North"_s, u"Absent"_s},
            {u"North"_s, u"Excused"_s}, {u"North"_s, u"present"_s}, {u"North"_s, QString()},
            {u"South"_s, u"Present"_s}};
        int n = 0;
        for (const auto &[stream, status] : learners) {
            const int id = addLearner(u"L%1"_s.arg(++n), u"Learner"_s, u"Grade 3"_s, stream);
            // "present" in small letters as an earlier version stored it; the writers now store
            // the register's own spelling.
            if (status == u"present"_s)
                QVERIFY(exec(scratch.db(), u"INSERT INTO attendance (student_id, att_date, status, remarks) "
                                           "VALUES (%1, '%2', 'present', '')"_s.arg(id)
                                               .arg(today)));
            else if (!status.isEmpty())
                QVERIFY(dbm->saveAttendanceMark(id, today, status, QString()));
        }
        // Marked present only on the day before, so a count that ignored the date would come out
        // one too high.
        const int other = addLearner(u"Z"_s, u"Yesterday only"_s, u"Grade 3"_s, u"North"_s);
        QVERIFY(dbm->saveAttendanceMark(other, u"2026-03-01"_s, u"Present"_s, QString()));
        // North/Present and north/Late make 2. The stream is compared without regard to case but
        // the status is not, so the row stored as "present" stays out.
        QCOMPARE(dbm->countPresentToday(u"Grade 3"_s, u"NORTH"_s).value(), 2);
        // The learner in South brings the count to 3. An empty stream in the next check means the
        // same as "All Streams".
        QCOMPARE(dbm->countPresentToday(u"Grade 3"_s, u"All Streams"_s).value(), 3);
        QCOMPARE(dbm->countPresentToday(u"Grade 3"_s, QString()).value(), 3);
        QCOMPARE(dbm->countPresentToday(u"Grade 9"_s, QString()).value(), 0);
    }

    void doubleBookingIsRefused() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int teacher = addStaff(u"T5"_s, u"Mary Wambui"_s);
        const QString slot = u"08:00 - 08:40"_s;
        QString error;
        QVERIFY(dbm->saveTimetableEntry(lesson(u"Grade 7"_s, u"Monday"_s, slot, u"Mathematics"_s, teacher),
                                        &error));
        // Same teacher, day and slot in another grade is refused, and the message names the lesson
        // already there.
        QVERIFY(
            !dbm->saveTimetableEntry(lesson(u"Grade 8"_s, u"Monday"_s, slot, u"Science"_s, teacher), &error));
        QCOMPARE(
            error,
            u"Schedule conflict: Selected teacher is already assigned to Grade 7 (Mathematics) on Monday "
            "at 08:00 - 08:40."_s);
        // Saving Grade 7's own cell again is not a conflict with itself. The entry is replaced, so
        // Mathematics gives way to English and no second row appears.
        QVERIFY(
            dbm->saveTimetableEntry(lesson(u"Grade 7"_s, u"Monday"_s, slot, u"English"_s, teacher), &error));
        // Without a teacher there is nobody to double-book, so the slot that was just refused is
        // accepted.
        QVERIFY(dbm->saveTimetableEntry(lesson(u"Grade 8"_s, u"Monday"_s, slot, u"Science"_s, 0), &error));
        QVERIFY(
            dbm->saveTimetableEntry(lesson(u"Grade 8"_s, u"Tuesday"_s, slot, u"Science"_s, teacher), &error));

        QStringList cells;
        for (const TimetableEntryRecord &e : dbm->fetchAllTimetableEntries().value())
            cells << u"%1/%2/%3/%4"_s.arg(e.grade_level, e.day_of_week, e.subject, e.teacher_name);
        // Three rows from six save attempts would be wrong to expect; five were made, of which one
        // was refused and one replaced an entry.
        QCOMPARE(cells,
                 (QStringList{u"Grade 7/Monday/English/Mary Wambui"_s, u"Grade 8/Monday/Science/Unassigned"_s,
                              u"Grade 8/Tuesday/Science/Mary Wambui"_s}));
        // The day is trimmed before matching and finds only the Grade 7 lesson. A null day means
        // the whole week, which adds Tuesday in Grade 8.
        QCOMPARE(dbm->fetchTimetableForTeacher(teacher, u" Monday "_s).value().size(), 1);
        QCOMPARE(dbm->fetchTimetableForTeacher(teacher, QString()).value().size(), 2);
        QCOMPARE(dbm->fetchTimetableForGrade(u"Grade 8"_s).value().size(), 2);

        // Removing the staff row leaves the lesson in place. It is still found by the teacher's
        // id, but the name now reads Unassigned.
        QVERIFY(exec(scratch.db(), u"DELETE FROM staff"_s));
        QCOMPARE(dbm->fetchTimetableForTeacher(teacher, u"Tuesday"_s).value().first().teacher_name,
                 u"Unassigned"_s);
        QVERIFY(dbm->deleteTimetableSlot(u"Grade 8"_s, u"Tuesday"_s, slot));
        // Deleting a slot that is already empty counts as success, and so does clearing an empty
        // timetable further down.
        QVERIFY(dbm->deleteTimetableSlot(u"Grade 8"_s, u"Tuesday"_s, slot));
        QCOMPARE(countTableRows(scratch.db(), u"timetable_entries"_s).value(), 2);
        QVERIFY(dbm->clearTimetable());
        QVERIFY(dbm->clearTimetable());
        QCOMPARE(countTableRows(scratch.db(), u"timetable_entries"_s).value(), 0);
    }

    void dutiesAndRelief() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int a = addStaff(u"T1"_s, u"Absent Teacher Name"_s);
        const int b = addStaff(u"T2"_s, u"Relief Teacher Name"_s);
        // Only teacher and area are set here; the week label, days and status checked later come
        // from defaults.
        TeacherDutyRecord duty;
        duty.teacher_id = a;
        duty.duty_area = u"Gate"_s;
        QVERIFY(dbm->saveTeacherDuty(duty));
        TeacherDutyRecord other = duty;
        other.teacher_id = b;
        other.week_label = u"Week 2 (Term 1)"_s;
        QVERIFY(dbm->saveTeacherDuty(other));
        QString error;
        // A duty needs an existing staff member, so id 999 is refused by the database.
        TeacherDutyRecord orphan = duty;
        orphan.teacher_id = 999;
        QVERIFY(!dbm->saveTeacherDuty(orphan, &error));
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Clash)), qPrintable(error));

        // The filter is trimmed, ignores case and matches inside the label: " term 3 " finds
        // "Current Week (Term 3)" but not the Term 1 duty.
        QList<TeacherDutyRecord> term3 = dbm->fetchTeacherDuties(u" term 3 "_s).value();
        QCOMPARE(term3.size(), 1);
        QCOMPARE(term3.first().week_label, u"Current Week (Term 3)"_s);
        QCOMPARE(term3.first().duty_days, u"Monday - Friday"_s);
        QCOMPARE(term3.first().status, u"Active"_s);
        QCOMPARE(term3.first().staff_no, u"T1"_s);
        // The fetched record keeps its identity, so saving it updates that row and the total stays
        // at 2. The cleared label must stay empty and not fall back to the default.
        TeacherDutyRecord update = term3.first();
        update.week_label.clear();
        QVERIFY(dbm->saveTeacherDuty(update));
        QCOMPARE(dbm->fetchTeacherDuties(QString()).value().first().week_label, QString());
        QCOMPARE(dbm->fetchTeacherDuties(QString()).value().size(), 2);
        QVERIFY(dbm->clearTeacherDuties(nullptr));
        QVERIFY(dbm->fetchTeacherDuties(QString()).value().isEmpty());

        ReliefAssignmentRecord relief;
        relief.date_iso = u"2026-03-02"_s;
        relief.grade_level = u"Grade 7"_s;
        relief.day_of_week = u"Monday"_s;
        relief.slot_label = u"08:00 - 08:40"_s;
        relief.subject = u"Mathematics"_s;
        relief.absent_teacher_id = a;
        relief.relief_teacher_id = b;
        relief.reason = u"Workshop"_s;
        QVERIFY(dbm->addReliefAssignment(relief));
        relief.date_iso = u"2026-03-03"_s;
        // Unlike a duty, a relief assignment is accepted for a staff id that doesn't exist.
        relief.absent_teacher_id = 4242;
        QVERIFY(dbm->addReliefAssignment(relief));
        const QList<ReliefAssignmentRecord> all = dbm->fetchReliefAssignments(QString()).value();
        QCOMPARE(all.size(), 2);
        // The later date comes first. Its unknown teacher reads as the fallback "Absent Teacher",
        // which is why the real staff member has the longer name "Absent Teacher Name".
        QCOMPARE(all.first().date_iso, u"2026-03-03"_s);
        QCOMPARE(all.first().absent_teacher_name, u"Absent Teacher"_s);
        QCOMPARE(all.last().absent_teacher_name, u"Absent Teacher Name"_s);
        QCOMPARE(all.last().relief_teacher_name, u"Relief Teacher Name"_s);
        QCOMPARE(dbm->fetchReliefAssignments(u" 2026-03-02 "_s).value().size(), 1);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(AttendanceTimetableTest)
#include "tst_attendance_timetable.moc"
