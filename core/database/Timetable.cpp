/*
 * Reads and writes three tables: the weekly timetable, the duty roster and the relief assignments,
 * which refer to staff by id. The reads left-join staff to turn those ids into names, so a row
 * whose id matches no staff row is still returned, under a fallback name. The timetable reads
 * share one column list and one row reader, which must agree on column order. Saves and relief
 * inserts finish in runStatement with the caller's error pointer, while the deletes and clears
 * report only whether the statement ran.
 */
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"

#include <QSqlQuery>
#include <QVariant>

namespace quellora {

namespace {

// readTimetable reads these columns by position, so one added or moved here must change there as
// well. The text stops before any WHERE, and callers append clauses that begin with a space.
const QLatin1String
    kTimetableColumns("SELECT t.id, t.grade_level, t.day_of_week, t.slot_label, t.subject, t.teacher_id, "
                      "COALESCE(st.full_name, 'Unassigned'), t.room FROM timetable_entries t LEFT JOIN staff "
                      "st ON st.id = t.teacher_id");

// Expects a query already prepared and bound, and runs it itself. A failed run gives the same
// empty list as a timetable without lessons.
QList<TimetableEntryRecord> readTimetable(QSqlQuery &query) {
    QList<TimetableEntryRecord> entries;
    if (!query.exec()) return entries;
    while (query.next()) {
        TimetableEntryRecord r;
        r.id = query.value(0).toInt();
        r.grade_level = columnText(query, 1);
        r.day_of_week = columnText(query, 2);
        r.slot_label = columnText(query, 3);
        r.subject = columnText(query, 4);
        // A NULL teacher_id reads as 0, which saveTimetableEntry takes as no teacher when it
        // decides whether to look for a clash.
        r.teacher_id = query.value(5).toInt();
        r.teacher_name = columnText(query, 6);
        r.room = columnText(query, 7);
        entries.append(r);
    }
    return entries;
}

} // namespace

// A blank weekday gives the teacher's whole week. Rows are ordered by slot label alone, so in that
// case the lessons of different days come interleaved.
QList<TimetableEntryRecord> DatabaseManager::fetchTimetableForTeacher(int teacherId,
                                                                      const QString &weekday) const {
    const QString day = weekday.trimmed();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(kTimetableColumns + QLatin1String(" WHERE t.teacher_id = ?") +
                  (day.isEmpty() ? QString() : QStringLiteral(" AND t.day_of_week = ?")) +
                  QLatin1String(" ORDER BY t.slot_label ASC"));
    query.addBindValue(teacherId);
    // Binding is positional, so this condition must stay the same as the one that adds the day
    // clause above, or values and placeholders no longer match in number.
    if (!day.isEmpty()) query.addBindValue(day);
    return readTimetable(query);
}

// Day names sort as text, not in calendar order: within a grade, Friday comes before Monday.
QList<TimetableEntryRecord> DatabaseManager::fetchAllTimetableEntries() const {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(kTimetableColumns +
                  QLatin1String(" ORDER BY t.grade_level ASC, t.day_of_week ASC, t.slot_label ASC"));
    return readTimetable(query);
}

// The grade is a filter even when empty, unlike a blank weekday, week or date in the other reads,
// which lifts the filter. The rows come in no promised order.
QList<TimetableEntryRecord> DatabaseManager::fetchTimetableForGrade(const QString &grade) const {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(kTimetableColumns + QLatin1String(" WHERE t.grade_level = ?"));
    query.addBindValue(textOrEmpty(grade));
    return readTimetable(query);
}

// The slot is identified by grade, day and slot label, and entry.id plays no part. Saving over an
// occupied slot therefore replaces its subject, teacher and room instead of adding a second
// lesson.
bool DatabaseManager::saveTimetableEntry(const TimetableEntryRecord &entry, QString *error) {
    QSqlDatabase db = database();
    // An id below 1 means no teacher, so unassigned lessons may share a slot across grades. The
    // entry's own grade is left out because the upsert overwrites that row anyway: with teacher 7
    // in Grade 4 on Monday's first slot, saving Grade 4 again passes, while saving Grade 5 there
    // is refused.
    if (entry.teacher_id >= 1) {
        QSqlQuery clash(db);
        clash.prepare(
            QStringLiteral("SELECT grade_level, subject FROM timetable_entries WHERE day_of_week = ? AND "
                           "slot_label = ? AND teacher_id = ? AND grade_level != ? ORDER BY id LIMIT 1"));
        clash.addBindValue(textOrEmpty(entry.day_of_week));
        clash.addBindValue(textOrEmpty(entry.slot_label));
        clash.addBindValue(entry.teacher_id);
        clash.addBindValue(textOrEmpty(entry.grade_level));
        if (clash.exec() && clash.next()) {
            // One arg() call with all four values fills the markers in a single pass, so a "%3"
            // inside a subject stays plain text.
            if (error)
                *error =
                    QStringLiteral(
                        "Schedule conflict: Selected teacher is already assigned to %1 (%2) on %3 at %4.")
                        .arg(clash.value(0).toString(), clash.value(1).toString(), entry.day_of_week,
                             entry.slot_label);
            return false;
        }
    }
    QSqlQuery query(db);
    // SQLite accepts this conflict target only if a unique index or key covers exactly these three
    // columns. DO UPDATE keeps the existing row and its id.
    query.prepare(
        QStringLiteral("INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, subject, "
                       "teacher_id, room) VALUES "
                       "(?, ?, ?, ?, ?, ?) ON CONFLICT(grade_level, day_of_week, slot_label) DO UPDATE SET "
                       "subject = excluded.subject, teacher_id = excluded.teacher_id, room = excluded.room"));
    query.addBindValue(textOrEmpty(entry.grade_level));
    query.addBindValue(textOrEmpty(entry.day_of_week));
    query.addBindValue(textOrEmpty(entry.slot_label));
    query.addBindValue(textOrEmpty(entry.subject));
    query.addBindValue(entry.teacher_id);
    query.addBindValue(textOrEmpty(entry.room));
    return runStatement(query, error);
}

// True means the statement ran, so deleting a slot that was already empty also succeeds.
bool DatabaseManager::deleteTimetableSlot(const QString &grade, const QString &weekday, const QString &slot) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral(
        "DELETE FROM timetable_entries WHERE grade_level = ? AND day_of_week = ? AND slot_label = ?"));
    query.addBindValue(textOrEmpty(grade));
    query.addBindValue(textOrEmpty(weekday));
    query.addBindValue(textOrEmpty(slot));
    return query.exec();
}

bool DatabaseManager::clearTimetable() {
    return QSqlQuery(database()).exec(QStringLiteral("DELETE FROM timetable_entries"));
}

// The week matches any part of the label: "Term 3" finds "Current Week (Term 3)". A blank week
// returns the whole roster in id order.
QList<TeacherDutyRecord> DatabaseManager::fetchTeacherDuties(const QString &week) const {
    QList<TeacherDutyRecord> duties;
    const QString filter = week.trimmed();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT d.id, d.teacher_id, COALESCE(s.full_name, 'Unassigned'), "
                       "COALESCE(s.staff_no, ''), d.week_label, d.duty_area, d.duty_days, "
                       "d.occurrence_report, d.status FROM teacher_duties d LEFT JOIN staff s ON s.id = "
                       "d.teacher_id") +
        (filter.isEmpty() ? QString() : QStringLiteral(" WHERE d.week_label LIKE :w")) +
        QLatin1String(" ORDER BY d.id ASC"));
    // Only %1 is a marker here and the outer percent signs stay as LIKE wildcards, so "Week 2"
    // becomes "%Week 2%".
    if (!filter.isEmpty()) query.bindValue(QStringLiteral(":w"), QStringLiteral("%%1%").arg(filter));
    if (!query.exec()) return duties;
    while (query.next()) {
        TeacherDutyRecord r;
        r.id = query.value(0).toInt();
        r.teacher_id = query.value(1).toInt();
        r.teacher_name = columnText(query, 2);
        r.staff_no = columnText(query, 3);
        r.week_label = columnText(query, 4);
        r.duty_area = columnText(query, 5);
        r.duty_days = columnText(query, 6);
        r.occurrence_report = columnText(query, 7);
        r.status = columnText(query, 8);
        duties.append(r);
    }
    return duties;
}

// An id below 1 inserts a new duty; otherwise the row with that id is updated.
bool DatabaseManager::saveTeacherDuty(const TeacherDutyRecord &duty, QString *error) {
    QSqlQuery query(database());
    const bool isNew = duty.id < 1;
    // Defaults fill empty texts only on insert. On update an empty text is stored as empty, so an
    // edit can clear a field without the default coming back.
    const auto orDefault = [isNew](const QString &text, const char *fallback) {
        return isNew && text.isEmpty() ? QString::fromLatin1(fallback) : textOrEmpty(text);
    };
    if (isNew)
        query.prepare(
            QStringLiteral("INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days, "
                           "occurrence_report, status) VALUES (?, ?, ?, ?, ?, ?)"));
    else
        query.prepare(
            QStringLiteral("UPDATE teacher_duties SET teacher_id=?, week_label=?, duty_area=?, duty_days=?, "
                           "occurrence_report=?, status=? WHERE id=?"));
    // Both statements name the same six columns in the same order, so these binds serve either
    // one. The id follows last because only the UPDATE has a seventh placeholder, in its WHERE.
    query.addBindValue(duty.teacher_id);
    query.addBindValue(orDefault(duty.week_label, "Current Week (Term 3)"));
    query.addBindValue(textOrEmpty(duty.duty_area));
    query.addBindValue(orDefault(duty.duty_days, "Monday - Friday"));
    query.addBindValue(textOrEmpty(duty.occurrence_report));
    query.addBindValue(orDefault(duty.status, "Active"));
    if (!isNew) query.addBindValue(duty.id);
    return runStatement(query, error);
}

bool DatabaseManager::clearTeacherDuties() {
    return QSqlQuery(database()).exec(QStringLiteral("DELETE FROM teacher_duties"));
}

// Staff is joined twice because each row names two people, and each name has its own fallback. A
// blank date returns all assignments, latest id first.
QList<ReliefAssignmentRecord> DatabaseManager::fetchReliefAssignments(const QString &date) const {
    QList<ReliefAssignmentRecord> reliefs;
    const QString day = date.trimmed();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT r.id, r.date_iso, r.grade_level, r.day_of_week, r.slot_label, r.subject, "
                       "r.absent_teacher_id, COALESCE(s1.full_name, 'Absent Teacher'), "
                       "r.relief_teacher_id, COALESCE(s2.full_name, 'Relief Teacher'), r.reason "
                       "FROM relief_assignments r LEFT JOIN staff s1 ON s1.id = r.absent_teacher_id "
                       "LEFT JOIN staff s2 ON s2.id = r.relief_teacher_id") +
        (day.isEmpty() ? QString() : QStringLiteral(" WHERE r.date_iso = ?")) +
        QLatin1String(" ORDER BY r.id DESC"));
    if (!day.isEmpty()) query.addBindValue(day);
    if (!query.exec()) return reliefs;
    while (query.next()) {
        ReliefAssignmentRecord r;
        r.id = query.value(0).toInt();
        r.date_iso = columnText(query, 1);
        r.grade_level = columnText(query, 2);
        r.day_of_week = columnText(query, 3);
        r.slot_label = columnText(query, 4);
        r.subject = columnText(query, 5);
        r.absent_teacher_id = query.value(6).toInt();
        r.absent_teacher_name = columnText(query, 7);
        r.relief_teacher_id = query.value(8).toInt();
        r.relief_teacher_name = columnText(query, 9);
        r.reason = columnText(query, 10);
        reliefs.append(r);
    }
    return reliefs;
}

// Each call adds a row and leaves timetable_entries untouched. The record's id and teacher names
// are not stored; the names are looked up from staff on reading.
bool DatabaseManager::addReliefAssignment(const ReliefAssignmentRecord &relief, QString *error) {
    QSqlQuery query(database());
    query.prepare(
        QStringLiteral("INSERT INTO relief_assignments (date_iso, grade_level, day_of_week, slot_label, "
                       "subject, absent_teacher_id, relief_teacher_id, reason) VALUES (?, ?, ?, ?, ?, ?, "
                       "?, ?)"));
    query.addBindValue(textOrEmpty(relief.date_iso));
    query.addBindValue(textOrEmpty(relief.grade_level));
    query.addBindValue(textOrEmpty(relief.day_of_week));
    query.addBindValue(textOrEmpty(relief.slot_label));
    query.addBindValue(textOrEmpty(relief.subject));
    query.addBindValue(relief.absent_teacher_id);
    query.addBindValue(relief.relief_teacher_id);
    query.addBindValue(textOrEmpty(relief.reason));
    return runStatement(query, error);
}

} // namespace quellora
