/*
 * Stores the houses, places learners in beds and adds up house points. Saving a house rewrites its
 * row under a guard that also covers the name check, whereas an award or an allocation is a single
 * statement that needs no guard of its own. Occupancy is not stored: it is counted from the
 * allocations each time the houses are fetched. Both fetches are limited to the learners the actor
 * reaches, so their figures depend on who is asking.
 */
#include "core/welfare/DormitoryStore.h"

#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/welfare/WelfareRows.h"
#include "core/welfare/WelfareText.h"

#include <limits>

namespace quellora {

using welfare::orDefault;

// Because an edit writes house_points from the record, a form opened before an award and saved
// after it puts the older total back. Use awardHousePoints for a change of points alone.
bool DormitoryStore::saveDormitory(const DormitoryRecord &record, QString *error) {
    const QString name = trimmedOrEmpty(record.house_name);
    if (name.isEmpty()) return refuse(error, QStringLiteral("House / Dormitory name is required."));
    const bool isNew = record.id < 1;
    // Checked and written under one lock.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    // The house's own id goes along on an edit, so that keeping its name does not count as a
    // clash; 0 stands for a new house.
    if (!welfare::nameIsFree(m_db, QLatin1StringView("dormitories"), QLatin1StringView("house_name"), name,
                             isNew ? 0 : record.id, QStringLiteral("A house named %1 already exists."),
                             error))
        return false;
    // The two statements list their six columns in the same order and share the values below, with
    // the id added last for an update. A bed capacity of 0 or less is stored as 1.
    SqlQuery save(m_db, isNew
                            ? QStringLiteral("INSERT INTO dormitories (house_name, gender, bed_capacity, "
                                             "matron_patron, house_points, notes) VALUES (?, ?, ?, ?, ?, ?)")
                            : QStringLiteral("UPDATE dormitories SET house_name=?, gender=?, bed_capacity=?, "
                                             "matron_patron=?, house_points=?, notes=? WHERE id=?"));
    // Only a new house is given a gender: an edit stores the one the form holds, even none.
    save.add(name)
        .add(isNew ? orDefault(record.gender, QStringLiteral("Boys")) : trimmedOrEmpty(record.gender))
        .add(record.bed_capacity > 0 ? record.bed_capacity : 1)
        .add(trimmedOrEmpty(record.matron_patron))
        .add(record.house_points)
        .add(trimmedOrEmpty(record.notes));
    if (!isNew) save.add(record.id);
    // The commit is reached only if the statement succeeded; otherwise the guard goes out of scope
    // uncommitted.
    return save.exec(error) && transaction.commit(error);
}

// Adds to the stored total within the UPDATE itself, so two awards made at once both count;
// reading the total and writing back a sum could lose one. The range test sits in the same WHERE
// for the same reason.
bool DormitoryStore::awardHousePoints(int dormitoryId, int points, QString *error, bool *found) {
    if (found) *found = false;
    // The total is read back as an int: a sum beyond its range would show as some other
    // figure (two awards of 2147483647 read as 143), so such an award changes nothing.
    SqlQuery award(m_db, QStringLiteral("UPDATE dormitories SET house_points = house_points + ? WHERE id = ? "
                                        "AND house_points + ? BETWEEN ? AND ?"));
    // The points are bound twice, once for the sum that is stored and once for the sum that is
    // tested. With 2147483600 held, an award of 100 would give 2147483700, above the limit of
    // 2147483647, so no row matches.
    award.add(points)
        .add(dormitoryId)
        .add(points)
        .add(std::numeric_limits<int>::min())
        .add(std::numeric_limits<int>::max());
    if (!award.exec(error)) return false;
    if (award.rowsAffected() > 0) {
        if (found) *found = true;
        return true;
    }
    // No row changed means either that the house does not exist or that the sum was out of range.
    // This second query tells the two apart.
    SqlQuery house(m_db, QStringLiteral("SELECT house_points FROM dormitories WHERE id = ?"));
    house.add(dormitoryId);
    if (!house.exec(error)) return false;
    // next() gives false both when there is no row and when reading failed, so the failure has to
    // be ruled out before a missing house is believed.
    const bool exists = house.next();
    if (house.failed()) return refuse(error, house.errorText());
    // No such house changes nothing and is no failure.
    if (!exists) return true;
    if (found) *found = true;
    // The total is read as 64 bits here, so the message shows the true figure even if the row
    // already holds one beyond an int.
    return refuse(error, QStringLiteral("House points must stay between %1 and %2; the house holds %3.")
                             .arg(QString::number(std::numeric_limits<int>::min()),
                                  QString::number(std::numeric_limits<int>::max()),
                                  QString::number(house.int64("house_points"))));
}

bool DormitoryStore::allocateDormitory(int studentId, int dormitoryId, const QString &cubicle,
                                       const QString &bedNo, QString *error) {
    if (studentId < 1 || dormitoryId < 1)
        return refuse(error, QStringLiteral("Select both a learner and a dormitory house."));
    if (!mayWriteForLearner(m_db, m_actor, studentId, AccessPolicy::boardingScopeRefusal, error))
        return false;
    // The upsert turns on a unique student_id, which is what keeps a learner to one bed. The row
    // stays and its columns are overwritten: moving with a blank cubicle clears the old cubicle,
    // and assigned_at becomes the day of the move.
    SqlQuery allocate(m_db,
                      QStringLiteral("INSERT INTO dorm_allocations (student_id, dormitory_id, cubicle, "
                                     "bed_no, assigned_at) VALUES (?, ?, ?, ?, ?) ON CONFLICT(student_id) "
                                     "DO UPDATE SET dormitory_id = excluded.dormitory_id, cubicle = "
                                     "excluded.cubicle, bed_no = excluded.bed_no, assigned_at = "
                                     "excluded.assigned_at"));
    allocate.add(studentId)
        .add(dormitoryId)
        .add(trimmedOrEmpty(cubicle))
        .add(trimmedOrEmpty(bedNo))
        .add(welfare::isoToday());
    return allocate.exec(error);
}

Fetched<QList<DormitoryRecord>> DormitoryStore::fetchDormitories() const {
    // The counts beside a narrowed bed register are of the same learners as its rows.
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<QList<DormitoryRecord>>(reach);
    // Goes inside the occupancy subquery, whose alias is da, so an actor with a narrow reach still
    // sees every house and only the counts shrink.
    const QString reached = reach.value().clause(QStringLiteral(" AND "), QStringLiteral("da.student_id"));
    SqlQuery query(m_db,
                   QStringLiteral("SELECT d.id, d.house_name, d.gender, d.bed_capacity, d.matron_patron, "
                                  "d.house_points, d.notes, (SELECT COUNT(*) FROM dorm_allocations da "
                                  "WHERE da.dormitory_id = d.id%1) AS occ FROM dormitories d ORDER BY "
                                  "d.house_name ASC")
                       .arg(reached));
    reach.value().bind(query);
    // Tells a reader of the record whether occupied covers all boarders. In a house of 40 beds
    // with 35 taken, a teacher who reaches 6 of them gets 6 with this false, and 40 - 6 must not
    // be shown as free beds.
    const bool whole = reach.value().everybody();
    const auto read = [whole](const SqlQuery &q) {
        DormitoryRecord r;
        r.id = q.integer("id");
        r.house_name = q.text("house_name");
        r.gender = q.text("gender");
        r.bed_capacity = q.integer("bed_capacity");
        r.occupied = q.integer("occ");
        r.occupied_whole = whole;
        r.matron_patron = q.text("matron_patron");
        r.house_points = q.integer("house_points");
        r.notes = q.text("notes");
        return r;
    };
    return fetchRows(query, read);
}

Fetched<QList<DormAllocationRecord>> DormitoryStore::fetchDormAllocations() const {
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<QList<DormAllocationRecord>>(reach);
    // The clause opens with WHERE because this query has no condition of its own; the other reads
    // here and in the sibling stores pass AND. A fixed condition added to the SQL would need that
    // changed.
    const QString reached = reach.value().clause(QStringLiteral(" WHERE "), QStringLiteral("da.student_id"));
    SqlQuery query(
        m_db, QStringLiteral("SELECT da.id, s.id AS student_id, s.admission_no, s.full_name, "
                             "s.grade_level, d.id AS dormitory_id, d.house_name, da.cubicle, "
                             "da.bed_no, da.assigned_at FROM dorm_allocations da JOIN students s ON "
                             "s.id = da.student_id JOIN dormitories d ON d.id = da.dormitory_id") +
                  reached + QLatin1String(" ORDER BY d.house_name ASC, da.cubicle ASC, s.full_name ASC"));
    // Supplies the values for the clause joined in above; it must come before fetchRows runs the
    // query.
    reach.value().bind(query);
    const auto read = [](const SqlQuery &q) {
        DormAllocationRecord r;
        r.id = q.integer("id");
        welfare::readLearnerColumns(q, r);
        r.dormitory_id = q.integer("dormitory_id");
        r.house_name = q.text("house_name");
        r.cubicle = q.text("cubicle");
        r.bed_no = q.text("bed_no");
        r.assigned_at = q.text("assigned_at");
        return r;
    };
    return fetchRows(query, read);
}

} // namespace quellora
