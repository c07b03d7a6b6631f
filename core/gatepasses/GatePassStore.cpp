/*
 * Reads and writes the gate_passes table on behalf of the actor the store was made with. Edits and
 * check-ins of a single pass first go through mayWriteForPass, while a new pass is checked against
 * the learner in the record, since no row exists yet. The two list calls build one filter from the
 * actor's reach, the status and the search, and turn rows into records through readPass.
 * Statements use positional placeholders, so values must be added in the order their question
 * marks appear.
 */
#include "core/gatepasses/GatePassStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/PagedRead.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "core/util/Phones.h"

namespace quellora {

namespace {

// Shared by the full list and the paged list. It stops before any WHERE so that the filter and the
// ordering can be appended, and a column dropped here would leave readPass without a value it asks
// for by name.
const QLatin1String kPassRows(
    "SELECT id, student_id, admission_no, student_name, grade_level, stream, pass_type, reason, "
    "authorized_by, accompanied_by, departure_time, expected_return_time, actual_return_time, status, "
    "guardian_phone, sms_sent, created_at FROM gate_passes");

// Columns are looked up by name, so their order in kPassRows doesn't matter, but their names must
// agree with it.
GatePassRecord readPass(const SqlQuery &q) {
    GatePassRecord r;
    r.id = q.integer("id");
    r.student_id = q.integer("student_id");
    r.admission_no = q.text("admission_no");
    r.student_name = q.text("student_name");
    r.grade_level = q.text("grade_level");
    r.stream = q.text("stream");
    r.pass_type = q.text("pass_type");
    r.reason = q.text("reason");
    r.authorized_by = q.text("authorized_by");
    r.accompanied_by = q.text("accompanied_by");
    r.departure_time = q.text("departure_time");
    r.expected_return_time = q.text("expected_return_time");
    r.actual_return_time = q.text("actual_return_time");
    r.status = q.text("status");
    r.guardian_phone = q.text("guardian_phone");
    r.sms_sent = q.integer("sms_sent");
    r.created_at = q.text("created_at");
    return r;
}

// The status and the search as a WHERE clause and its values, in order.
struct PassFilter {
    // Either empty or a whole clause starting with a space, so it can be appended straight after a
    // table name.
    QString where;
    QVariantList values;
};

// Each condition is added together with its values, which keeps the two in step. For an actor who
// reaches everybody, status "ACTIVE" and search " ali " give " WHERE status = ? AND (student_name
// LIKE ? OR ...)" with the values "ACTIVE" and then "%ali%" four times.
PassFilter passFilter(const QString &status, const QString &search, const LearnerReach &reach) {
    PassFilter filter;
    QStringList conditions;
    // An actor with limited reach gets this condition first, so its value must also be bound
    // first. The ids travel as one JSON value, so a single placeholder serves however many
    // learners there are.
    if (!reach.everybody()) {
        conditions << reach.condition(QStringLiteral("student_id"), QStringLiteral("?"));
        filter.values << reach.idsJson();
    }
    if (!status.isEmpty() && status != QLatin1String("All Statuses")) {
        conditions << QStringLiteral("status = ?");
        filter.values << status;
    }
    const QString needle = search.trimmed();
    if (!needle.isEmpty()) {
        conditions << QStringLiteral(
            "(student_name LIKE ? OR admission_no LIKE ? OR reason LIKE ? OR pass_type LIKE ?)");
        // Only the "%1" in the middle is replaced; the outer percent signs stay as LIKE wildcards,
        // so "ali" becomes "%ali%".
        const QString pattern = QStringLiteral("%%1%").arg(needle);
        // One value for each of the four LIKE placeholders above; a column added to that condition
        // needs another pass of this loop.
        for (int i = 0; i < 4; ++i)
            filter.values << pattern;
    }
    if (!conditions.isEmpty())
        filter.where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return filter;
}

} // namespace

// The learner is found through the pass's own row, so a caller can't widen its rights by passing a
// different student_id in a record.
bool GatePassStore::mayWriteForPass(int id, QString *error) const {
    return mayWriteForLearnerOfRow(m_db, m_actor, QStringLiteral("gate_passes"), id,
                                   AccessPolicy::gatePassScopeRefusal, error);
}

bool GatePassStore::saveGatePass(GatePassRecord &record, QString *error) {
    if (!m_db.isOpen()) return refuse(error, QStringLiteral("Database not open."));
    // Decided once, before the insert fills in record.id, because the later steps still need to
    // know which statement ran.
    const bool isNew = record.id == 0;
    if (isNew
            ? !mayWriteForLearner(m_db, m_actor, record.student_id, AccessPolicy::gatePassScopeRefusal, error)
            : !mayWriteForPass(record.id, error))
        return false;
    QString phone;
    // The phone to store goes into a local first, so a refused number or a failed write leaves the
    // caller's record as it was.
    if (!phoneToStore(QStringLiteral("Guardian Phone"), record.guardian_phone, &phone, error)) return false;
    // The two statements share a middle run of ten columns, pass_type to sms_sent, in the same
    // order. The insert puts five learner columns before it and created_at after it, 16 values in
    // all; the update has only the id after it, 11 values.
    SqlQuery save(m_db,
                  isNew ? QStringLiteral("INSERT INTO gate_passes (student_id, admission_no, student_name, "
                                         "grade_level, stream, pass_type, reason, authorized_by, "
                                         "accompanied_by, departure_time, expected_return_time, "
                                         "actual_return_time, status, guardian_phone, sms_sent, created_at) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        : QStringLiteral("UPDATE gate_passes SET pass_type=?, reason=?, authorized_by=?, "
                                         "accompanied_by=?, departure_time=?, expected_return_time=?, "
                                         "actual_return_time=?, status=?, guardian_phone=?, sms_sent=? "
                                         "WHERE id=?"));
    if (isNew)
        save.add(record.student_id)
            .add(record.admission_no)
            .add(record.student_name)
            .add(record.grade_level)
            .add(record.stream);
    save.add(record.pass_type)
        .add(record.reason)
        .add(record.authorized_by)
        .add(textOrEmpty(record.accompanied_by))
        .add(record.departure_time)
        .add(record.expected_return_time)
        .add(textOrEmpty(record.actual_return_time))
        // An edit stores the status it is given, even an empty one.
        .add(isNew && record.status.isEmpty() ? QStringLiteral("ACTIVE") : record.status)
        .add(textOrEmpty(phone))
        .add(record.sms_sent);
    // The last placeholder is created_at in the insert but the id of the WHERE in the update.
    if (isNew)
        save.add(Clock::currentDateTime().toString(Qt::ISODate));
    else
        save.add(record.id);
    if (!save.exec(error)) return false;
    if (isNew) record.id = save.lastInsertId().toInt();
    record.guardian_phone = phone;
    return true;
}

// The update has no condition on status, so a pass already returned gets the new time;
// checkInPassOnce is the call that keeps the first one.
bool GatePassStore::markGatePassReturned(int id, const QString &returnTime, QString *error, bool *found) {
    if (found) *found = false;
    if (!m_db.isOpen()) return false;
    if (!mayWriteForPass(id, error)) return false;
    SqlQuery checkIn(
        m_db,
        QStringLiteral("UPDATE gate_passes SET status = 'RETURNED', actual_return_time = ? WHERE id = ?"));
    checkIn
        .add(returnTime.isEmpty() ? Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                  : returnTime)
        .add(id);
    if (!checkIn.exec(error)) return false;
    // No row affected means that the id names no pass, which still counts as success.
    if (found) *found = checkIn.rowsAffected() > 0;
    return true;
}

// On success returnedAt is left untouched; it is filled only when the pass had already been
// returned.
bool GatePassStore::checkInPassOnce(int id, QString *returnedAt, QString *error, bool *found) {
    if (found) *found = false;
    if (!m_db.isOpen()) return false;
    if (!mayWriteForPass(id, error)) return false;
    // The return and its entry are one write: the trail never misses a learner let back in, nor
    // names one whose return was not kept.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    const QString now = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The status test sits inside the UPDATE, so checking and changing are one step: of two
    // check-ins of the same pass, only one gets a row back. RETURNING also supplies the learner
    // for the audit entry without a second query.
    SqlQuery checkIn(m_db,
                     QStringLiteral("UPDATE gate_passes SET status = 'RETURNED', actual_return_time = ? "
                                    "WHERE id = ? AND status <> 'RETURNED' RETURNING student_id"));
    checkIn.add(now).add(id);
    if (!checkIn.exec(error)) return false;
    if (checkIn.next()) {
        const int learner = checkIn.integer("student_id");
        // The learner's id is copied out first, because finish() ends the statement; it is then no
        // longer open when the entry is appended and the transaction committed.
        checkIn.finish();
        if (!AuditAppender(m_db, audit())
                 .append(QStringLiteral("GATE_PASS_RETURNED"),
                         QStringLiteral("Gate pass #%1 of Student #%2 returned at %3")
                             .arg(QString::number(id), QString::number(learner), now),
                         error) ||
            !transaction.commit(error))
            return false;
        // Set only after the commit, so found is never true for a return that failed to be
        // written.
        if (found) *found = true;
        return true;
    }
    // An absent row can mean a failed read as well as no match, so failure is ruled out before the
    // pass is looked up.
    if (checkIn.failed()) return refuse(error, checkIn.errorText());
    // Nothing was updated, so either the id names no pass or the pass is already back; this query
    // tells which.
    SqlQuery pass(m_db, QStringLiteral("SELECT actual_return_time FROM gate_passes WHERE id = ?"));
    pass.add(id);
    if (!pass.exec(error)) return false;
    // No such pass: true with found still false, unless the read itself failed.
    if (!pass.next()) return !pass.failed() || refuse(error, pass.errorText());
    if (found) *found = true;
    const QString time = pass.text("actual_return_time");
    if (returnedAt) *returnedAt = time;
    return refuse(error,
                  QStringLiteral("Gate pass #%1 was already returned at %2.").arg(QString::number(id), time));
}

// Takes only status 'ACTIVE', narrower than checkInPassOnce, which takes any status but
// 'RETURNED'. The time is bound as given: an empty one is not replaced by the current time here. A
// result of 0 means no pass was active.
int GatePassStore::markActiveGatePassesReturned(const QString &returnTime, QString *error) {
    if (!m_db.isOpen()) return -1;
    SqlQuery checkIn(m_db,
                     QStringLiteral("UPDATE gate_passes SET status = 'RETURNED', actual_return_time = ? "
                                    "WHERE status = 'ACTIVE'"));
    checkIn.add(returnTime);
    return checkIn.exec(error) ? checkIn.rowsAffected() : -1;
}

bool GatePassStore::deleteGatePass(int id, QString *error) {
    if (!m_db.isOpen()) return refuse(error, QStringLiteral("Database not open."));
    if (!AccessPolicy::mayKeepGatePasses(m_actor.role, error)) return false;
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return refuse(error, reach.why());
    // Only an actor with limited reach needs the pass's learner looked up; for the rest the role
    // check above is enough.
    if (!reach.value().everybody()) {
        SqlQuery pass(m_db, QStringLiteral("SELECT student_id, student_name, admission_no FROM gate_passes "
                                           "WHERE id = ?"));
        pass.add(id);
        if (!pass.exec(error)) return false;
        // An id with no row passes through to the DELETE, which then removes nothing, whereas a
        // failed read stops here so that nothing is deleted unchecked.
        if (pass.next()) {
            if (!reach.value().reaches(pass.integer("student_id")))
                return refuse(error, AccessPolicy::gatePassScopeRefusal(pass.text("student_name"),
                                                                        pass.text("admission_no")));
        } else if (pass.failed()) {
            return refuse(error, pass.errorText());
        }
    }
    SqlQuery remove(m_db, QStringLiteral("DELETE FROM gate_passes WHERE id = ?"));
    remove.add(id);
    return remove.exec(error);
}

Fetched<QList<GatePassRecord>> GatePassStore::fetchGatePasses(const QString &status,
                                                              const QString &search) const {
    if (!m_db.isOpen())
        return Fetched<QList<GatePassRecord>>::failed(QStringLiteral("The database is not open."));
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<QList<GatePassRecord>>(reach);
    const PassFilter filter = passFilter(status, search, reach.value());
    // Ids grow as passes are issued, so descending id puts the newest first without comparing
    // stored times.
    SqlQuery query(m_db, kPassRows + filter.where + QLatin1String(" ORDER BY id DESC"));
    for (const QVariant &value : filter.values)
        query.add(value);
    return fetchRows(query, readPass);
}

// The count and the page use the same filter text and values, so the total always describes the
// list being paged. The page statement has two placeholders more than filter.values, LIMIT and
// OFFSET, which come last and belong to the window.
Fetched<RecordPage<GatePassRecord>> GatePassStore::fetchGatePassPage(const QString &status,
                                                                     const QString &search,
                                                                     const PageWindow &window) const {
    if (!m_db.isOpen())
        return Fetched<RecordPage<GatePassRecord>>::failed(QStringLiteral("The database is not open."));
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<RecordPage<GatePassRecord>>(reach);
    const PassFilter filter = passFilter(status, search, reach.value());
    return fetchRecordPage(m_db, QStringLiteral("SELECT COUNT(*) AS total FROM gate_passes") + filter.where,
                           kPassRows + filter.where + QLatin1String(" ORDER BY id DESC LIMIT ? OFFSET ?"),
                           filter.values, window, readPass);
}

} // namespace quellora
