/*
 * Reads and writes timetable lessons, teacher duties and relief lessons as rows of three tables,
 * taking staff names from the staff table by join instead of storing them. Each list query is
 * paired with a small reader that turns one row into a record, and fetchRows or fetchRecordPage
 * runs the two together. Lessons are written through LessonWriter, which checks for a
 * double-booked teacher and writes inside one transaction; the other writes are single statements.
 * Values are mostly bound by position, so the order of the add calls must follow the placeholders
 * in the SQL.
 */
#include "core/timetable/TimetableStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/PagedRead.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"

namespace quellora {

namespace {

// The shared head of every lesson query; callers append their own WHERE and ORDER BY, each
// starting with a blank. The LEFT JOIN keeps a lesson whose teacher_id matches no staff row, such
// as 0, and names its teacher "Unassigned"; an inner join would drop it from the timetable.
const QLatin1String
    kTimetableColumns("SELECT t.id, t.grade_level, t.day_of_week, t.slot_label, t.subject, t.teacher_id, "
                      "COALESCE(st.full_name, 'Unassigned') AS teacher_name, t.room FROM timetable_entries t "
                      "LEFT JOIN staff st ON st.id = t.teacher_id");

// Columns are looked up by name, so a query may reorder them but must keep the names, including
// the teacher_name alias.
TimetableEntryRecord readLesson(const SqlQuery &q) {
    TimetableEntryRecord r;
    r.id = q.integer("id");
    r.grade_level = q.text("grade_level");
    r.day_of_week = q.text("day_of_week");
    r.slot_label = q.text("slot_label");
    r.subject = q.text("subject");
    r.teacher_id = q.integer("teacher_id");
    r.teacher_name = q.text("teacher_name");
    r.room = q.text("room");
    return r;
}

// Needs the teacher_name and staff_no aliases of fetchTeacherDuties; when the join finds no member
// of staff they hold "Unassigned" and an empty text.
TeacherDutyRecord readDuty(const SqlQuery &q) {
    TeacherDutyRecord r;
    r.id = q.integer("id");
    r.teacher_id = q.integer("teacher_id");
    r.teacher_name = q.text("teacher_name");
    r.staff_no = q.text("staff_no");
    r.week_label = q.text("week_label");
    r.duty_area = q.text("duty_area");
    r.duty_days = q.text("duty_days");
    r.occurrence_report = q.text("occurrence_report");
    r.status = q.text("status");
    return r;
}

// Reads the rows of kReliefRows, where both teachers come from the same staff table and are told
// apart only by their aliases.
ReliefAssignmentRecord readRelief(const SqlQuery &q) {
    ReliefAssignmentRecord r;
    r.id = q.integer("id");
    r.date_iso = q.text("date_iso");
    r.grade_level = q.text("grade_level");
    r.day_of_week = q.text("day_of_week");
    r.slot_label = q.text("slot_label");
    r.subject = q.text("subject");
    r.absent_teacher_id = q.integer("absent_teacher_id");
    r.absent_teacher_name = q.text("absent_teacher_name");
    r.relief_teacher_id = q.integer("relief_teacher_id");
    r.relief_teacher_name = q.text("relief_teacher_name");
    r.reason = q.text("reason");
    return r;
}

} // namespace

// The clash query leaves out the lesson's own grade, so saving a cell again does not clash with
// itself. The upsert needs a unique key over grade, day and slot: moving a grade's Monday first
// slot from Maths to English changes subject, teacher and room in the existing row, which keeps
// its id.
LessonWriter::LessonWriter(const QSqlDatabase &db)
    : m_db(db), m_transaction(db),
      m_clash(db,
              QStringLiteral("SELECT grade_level, subject FROM timetable_entries WHERE day_of_week = ? AND "
                             "slot_label = ? AND teacher_id = ? AND grade_level != ? ORDER BY id LIMIT 1")),
      m_upsert(db,
               QStringLiteral("INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, subject, "
                              "teacher_id, room) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(grade_level, "
                              "day_of_week, slot_label) DO UPDATE SET subject = excluded.subject, "
                              "teacher_id = excluded.teacher_id, room = excluded.room")) {}

// Each early return leaves before the commit, so a refused or failed lesson is never committed.
// The entry's id and teacher_name are not used; grade, day and slot identify the cell.
bool LessonWriter::save(const TimetableEntryRecord &entry, QString *error) {
    // The clash check and the write share the write lock, so two desks cannot both book the
    // same teacher into one slot between them.
    TransactionGuard transaction(m_db, &m_transaction);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return false;
    }
    // A teacher id below 1 means nobody is assigned, so two grades may both hold an unassigned
    // lesson in one slot.
    if (entry.teacher_id >= 1) {
        m_clash.add(textOrEmpty(entry.day_of_week))
            .add(textOrEmpty(entry.slot_label))
            .add(entry.teacher_id)
            .add(textOrEmpty(entry.grade_level));
        // A check that failed to run has not shown the slot to be free.
        if (!m_clash.exec(error)) return false;
        if (m_clash.next()) {
            // The four texts go in through one arg call, so a "%1" inside a subject or grade is
            // not taken for a placeholder.
            if (error)
                *error =
                    QStringLiteral(
                        "Schedule conflict: Selected teacher is already assigned to %1 (%2) on %3 at %4.")
                        .arg(m_clash.text("grade_level"), m_clash.text("subject"), entry.day_of_week,
                             entry.slot_label);
            m_clash.finish();
            return false;
        }
        // The statement outlives this call and is used again for the next lesson, so its result is
        // closed on the free path as well as on the clash path.
        m_clash.finish();
    }
    m_upsert.add(textOrEmpty(entry.grade_level))
        .add(textOrEmpty(entry.day_of_week))
        .add(textOrEmpty(entry.slot_label))
        .add(textOrEmpty(entry.subject))
        .add(entry.teacher_id)
        .add(textOrEmpty(entry.room));
    if (!m_upsert.exec(error)) return false;
    // The lesson counts as saved only once the commit succeeds, so its result is the method's.
    return transaction.commit(error);
}

// The weekday condition and its bound value depend on the same test, which keeps placeholders and
// values equal in number. Slot labels sort as text: "08:00" comes before "10:00", but "8:00" would
// come after it.
Fetched<QList<TimetableEntryRecord>> TimetableStore::fetchTimetableForTeacher(int teacherId,
                                                                              const QString &weekday) const {
    const QString day = weekday.trimmed();
    SqlQuery query(m_db, kTimetableColumns + QLatin1String(" WHERE t.teacher_id = ?") +
                             (day.isEmpty() ? QString() : QStringLiteral(" AND t.day_of_week = ?")) +
                             QLatin1String(" ORDER BY t.slot_label ASC, t.id ASC"));
    query.add(teacherId);
    if (!day.isEmpty()) query.add(day);
    return fetchRows(query, readLesson);
}

// Days sort as text too, so "Friday" comes before "Monday"; a caller that needs the order of the
// week must arrange it.
Fetched<QList<TimetableEntryRecord>> TimetableStore::fetchAllTimetableEntries() const {
    SqlQuery query(m_db,
                   kTimetableColumns +
                       QLatin1String(" ORDER BY t.grade_level ASC, t.day_of_week ASC, t.slot_label ASC"));
    return fetchRows(query, readLesson);
}

// Sorting by teacher first keeps each teacher's lessons together. Unlike fetchTimetableForTeacher,
// a blank weekday is not a wildcard here: it is compared like any other text.
Fetched<QList<TimetableEntryRecord>> TimetableStore::fetchTimetableForDay(const QString &weekday) const {
    SqlQuery query(m_db, kTimetableColumns + QLatin1String(" WHERE t.day_of_week = ? ORDER BY t.teacher_id "
                                                           "ASC, t.slot_label ASC, t.id ASC"));
    query.add(weekday.trimmed());
    return fetchRows(query, readLesson);
}

// No order is requested, so callers must not rely on the sequence of the lessons.
Fetched<QList<TimetableEntryRecord>> TimetableStore::fetchTimetableForGrade(const QString &grade) const {
    SqlQuery query(m_db, kTimetableColumns + QLatin1String(" WHERE t.grade_level = ?"));
    query.add(textOrEmpty(grade));
    return fetchRows(query, readLesson);
}

// The placeholder exists only in the query for a positive id, so the id is bound under the same
// condition. Fields of StaffRecord other than the three read keep their defaults.
Fetched<StaffRecord> TimetableStore::fetchStatusMember(int staffId) const {
    SqlQuery query(m_db, staffId > 0
                             ? QStringLiteral("SELECT id, full_name, assigned_class FROM staff WHERE id = ?")
                             : QStringLiteral("SELECT id, full_name, assigned_class FROM staff ORDER BY "
                                              "staff_no ASC LIMIT 1"));
    if (staffId > 0) query.add(staffId);
    const auto read = [](const SqlQuery &q) {
        StaffRecord r;
        r.id = q.integer("id");
        r.full_name = q.text("full_name");
        r.assigned_class = q.text("assigned_class");
        return r;
    };
    const Fetched<std::optional<StaffRecord>> member = fetchOneRow(query, read);
    // A failed read stays a failure; only a read that found nobody becomes the default record.
    if (!member.ok()) return failedAs<StaffRecord>(member);
    return Fetched<StaffRecord>::rows(member.value().value_or(StaffRecord()));
}

bool TimetableStore::saveTimetableEntry(const TimetableEntryRecord &entry, QString *error) {
    return LessonWriter(m_db).save(entry, error);
}

// All three texts must match the stored ones exactly, as nothing is trimmed here. Deleting a slot
// that holds no lesson is not an SQL error.
bool TimetableStore::deleteTimetableSlot(const QString &grade, const QString &weekday, const QString &slot) {
    SqlQuery query(m_db, QStringLiteral("DELETE FROM timetable_entries WHERE grade_level = ? AND "
                                        "day_of_week = ? AND slot_label = ?"));
    query.add(textOrEmpty(grade)).add(textOrEmpty(weekday)).add(textOrEmpty(slot));
    return query.exec();
}

bool TimetableStore::clearTimetable() {
    return execStatement(m_db, QStringLiteral("DELETE FROM timetable_entries"));
}

Fetched<QList<TeacherDutyRecord>> TimetableStore::fetchTeacherDuties(const QString &week) const {
    const QString filter = week.trimmed();
    SqlQuery query(
        m_db,
        QStringLiteral("SELECT d.id, d.teacher_id, COALESCE(s.full_name, 'Unassigned') AS teacher_name, "
                       "COALESCE(s.staff_no, '') AS staff_no, d.week_label, d.duty_area, d.duty_days, "
                       "d.occurrence_report, d.status FROM teacher_duties d "
                       "LEFT JOIN staff s ON s.id = d.teacher_id") +
            (filter.isEmpty() ? QString() : QStringLiteral(" WHERE d.week_label LIKE :w")) +
            QLatin1String(" ORDER BY d.id ASC"));
    // Percent signs on both sides let the label contain the text anywhere: "Term 3" becomes "%Term
    // 3%", which finds "Current Week (Term 3)".
    if (!filter.isEmpty()) query.bind(QStringLiteral(":w"), QStringLiteral("%%1%").arg(filter));
    return fetchRows(query, readDuty);
}

bool TimetableStore::saveTeacherDuty(const TeacherDutyRecord &duty, QString *error) {
    const bool isNew = duty.id < 1;
    // Only a new duty gets the defaults: an edit that clears a field keeps it cleared.
    const auto orDefault = [isNew](const QString &text, const char *fallback) {
        return isNew && text.isEmpty() ? QString::fromLatin1(fallback) : textOrEmpty(text);
    };
    SqlQuery query(m_db,
                   isNew ? QStringLiteral("INSERT INTO teacher_duties (teacher_id, week_label, duty_area, "
                                          "duty_days, occurrence_report, status) VALUES (?, ?, ?, ?, ?, ?)")
                         : QStringLiteral("UPDATE teacher_duties SET teacher_id = ?, week_label = ?, "
                                          "duty_area = ?, duty_days = ?, occurrence_report = ?, "
                                          "status = ? WHERE id = ?"));
    // Both statements take these six values in the same order; the update's id comes last, for its
    // WHERE.
    query.add(duty.teacher_id)
        .add(orDefault(duty.week_label, "Current Week (Term 3)"))
        .add(textOrEmpty(duty.duty_area))
        .add(orDefault(duty.duty_days, "Monday - Friday"))
        .add(textOrEmpty(duty.occurrence_report))
        .add(orDefault(duty.status, "Active"));
    if (!isNew) query.add(duty.id);
    return query.exec(error);
}

bool TimetableStore::clearTeacherDuties(QString *error) {
    return execStatement(m_db, QStringLiteral("DELETE FROM teacher_duties"), error);
}

namespace {

// Staff is joined twice, once for each teacher, and both joins are LEFT so that a relief lesson
// stays listed when either teacher has no staff row.
const QString kReliefRows = QStringLiteral(
    "SELECT r.id, r.date_iso, r.grade_level, r.day_of_week, r.slot_label, r.subject, "
    "r.absent_teacher_id, COALESCE(s1.full_name, 'Absent Teacher') AS absent_teacher_name, "
    "r.relief_teacher_id, COALESCE(s2.full_name, 'Relief Teacher') AS relief_teacher_name, r.reason "
    "FROM relief_assignments r LEFT JOIN staff s1 ON s1.id = r.absent_teacher_id "
    "LEFT JOIN staff s2 ON s2.id = r.relief_teacher_id");

} // namespace

// Newest means the highest id, not the latest date_iso.
Fetched<QList<ReliefAssignmentRecord>> TimetableStore::fetchReliefAssignments(const QString &date) const {
    const QString day = date.trimmed();
    SqlQuery query(m_db, kReliefRows + (day.isEmpty() ? QString() : QStringLiteral(" WHERE r.date_iso = ?")) +
                             QLatin1String(" ORDER BY r.id DESC"));
    if (!day.isEmpty()) query.add(day);
    return fetchRows(query, readRelief);
}

Fetched<RecordPage<ReliefAssignmentRecord>>
TimetableStore::fetchReliefAssignmentPage(const PageWindow &window) const {
    if (!m_db.isOpen())
        return Fetched<RecordPage<ReliefAssignmentRecord>>::failed(
            QStringLiteral("The database is not open."));
    // The count can skip the joins because a LEFT JOIN on a unique staff id neither adds nor drops
    // relief rows. A filter added to one query must be added to the other, or the total would not
    // fit the pages.
    return fetchRecordPage(m_db, QStringLiteral("SELECT COUNT(*) AS total FROM relief_assignments"),
                           kReliefRows + QLatin1String(" ORDER BY r.id DESC LIMIT ? OFFSET ?"), {}, window,
                           readRelief);
}

// The two teacher names in the record are not stored; reads take them from staff, so a renamed
// teacher appears under the new name on old relief lessons.
bool TimetableStore::addReliefAssignment(const ReliefAssignmentRecord &relief, QString *error) {
    SqlQuery query(m_db, QStringLiteral("INSERT INTO relief_assignments (date_iso, grade_level, day_of_week, "
                                        "slot_label, subject, absent_teacher_id, relief_teacher_id, reason) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    query.add(textOrEmpty(relief.date_iso))
        .add(textOrEmpty(relief.grade_level))
        .add(textOrEmpty(relief.day_of_week))
        .add(textOrEmpty(relief.slot_label))
        .add(textOrEmpty(relief.subject))
        .add(relief.absent_teacher_id)
        .add(relief.relief_teacher_id)
        .add(textOrEmpty(relief.reason));
    return query.exec(error);
}

} // namespace quellora
