/*
 * Writes and reads three learner logs: sickbay visits, discipline cases and certificate handovers.
 * The record methods check the required texts, then whether the actor may write for that learner,
 * and insert the row through runAuditedChange, which also takes the text of its audit entry. For
 * reading, a LearnerLog describes one table, and the shared templates build the SQL from it, so a
 * log differs from its siblings in its description alone. A read first asks LearnerReach which
 * learners the actor may see and adds that as a condition, so lists, totals and sums cover the
 * same learners.
 */
#include "core/welfare/WelfareRegisterStore.h"

#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/welfare/WelfareRows.h"
#include "core/welfare/WelfareText.h"

namespace quellora {

using welfare::isoToday;
using welfare::orDefault;
using welfare::recorder;

namespace {

// One of the three logs: its table, the alias its columns are named with, its own columns and
// how they are read. Its rows come with their learner joined in; the row's id and the learner
// are read here.
template <typename Record> struct LearnerLog {
    // Table names cannot be bound as values, so this one is pasted into the SQL text; the
    // templates that run a log's queries test it with isSchemaTable first.
    QString table;
    // Columns, filters and sums written by hand elsewhere use this alias too, such as
    // sv.visit_date or dc.status, so changing it here means changing them as well.
    QString alias;
    // Comma-separated and already prefixed with the alias. The names must be the ones read asks
    // for, since values are fetched by column name.
    QString columns;
    // Fills the log's own fields; the id and the learner's fields keep their defaults until
    // readAll sets them.
    Record (*read)(const SqlQuery &);

    // The three-argument arg replaces its markers in one pass, so a percent sign inside the
    // columns would not be taken for a marker. The inner join leaves out a row whose learner is no
    // longer in students.
    QString select() const {
        return QStringLiteral("SELECT %2.id, s.id AS student_id, s.admission_no, s.full_name, "
                              "s.grade_level, %3 FROM %1 %2 JOIN students s ON s.id = %2.student_id")
            .arg(table, alias, columns);
    }
    // The same join as in select, so that a total counted over it matches the rows select can
    // return.
    QString from() const {
        return QStringLiteral(" FROM %1 %2 JOIN students s ON s.id = %2.student_id").arg(table, alias);
    }
    // The query must be built from select, with its placeholders already bound; it is run here.
    // The log's reader makes the record first, then the shared columns are laid over it.
    Fetched<QList<Record>> readAll(SqlQuery &query) const {
        const auto readRow = [this](const SqlQuery &q) {
            Record r = read(q);
            r.id = q.integer("id");
            welfare::readLearnerColumns(q, r);
            return r;
        };
        return fetchRows(query, readRow);
    }
};

// SQL over a log's alias and its learner "s", with the values it binds.
struct Clause {
    // Either empty or starting with its own joining text: " WHERE " for a filter, ", " for extra
    // sums. The callers append it without adding a separator.
    QString sql;
    // Kept beside the text because one filter is bound to two statements, the totals and the page
    // of rows.
    QList<std::pair<QString, QVariant>> values;

    void bindTo(SqlQuery &query) const {
        for (const auto &[placeholder, value] : values)
            query.bind(placeholder, value);
    }
};

// where, narrowed to the rows of the learners the actor reaches (a teacher's own classes').
template <typename Record>
Clause reachedOnly(Clause where, const LearnerLog<Record> &log, const LearnerReach &reach) {
    // The condition is put on the log's own student_id, and its placeholder :reached must not be
    // used by a filter passed in.
    const QString condition =
        reach.condition(log.alias + QStringLiteral(".student_id"), QStringLiteral(":reached"));
    // An empty condition means the reach needs no narrowing, so nothing is added and :reached is
    // not bound. Otherwise it opens the WHERE or continues it with AND, which is why a filter
    // containing OR must come wrapped in brackets.
    if (condition.isEmpty()) return where;
    where.sql += (where.sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition;
    where.values.append({QStringLiteral(":reached"), reach.idsJson()});
    return where;
}

// The newest 200 of a log, of one learner or (id 0 or less) of every learner the actor reaches.
template <typename Record>
Fetched<QList<Record>> newestForLearner(const QSqlDatabase &db, const UserRecord &actor,
                                        const LearnerLog<Record> &log, int studentId) {
    // Checked before the name goes into the SQL; the failure carries no reason text.
    if (!isSchemaTable(log.table)) return Fetched<QList<Record>>::failed(QString());
    const Fetched<LearnerReach> reach = LearnerReach::of(db, actor);
    // An unreadable reach fails the fetch. Going on without it would list learners the actor may
    // not see, or show an empty log as if there were no entries.
    if (!reach.ok()) return failedAs<QList<Record>>(reach);
    Clause where;
    // Asking for one learner does not replace the reach condition: both apply, so a learner
    // outside the actor's reach gives an empty list, not an error.
    if (studentId > 0)
        where = {QStringLiteral(" WHERE %1.student_id = :sid").arg(log.alias),
                 {{QStringLiteral(":sid"), studentId}}};
    where = reachedOnly(where, log, reach.value());
    // Newest means last entered, as the order is by id and not by the date in the row: a visit
    // typed in today for last week comes first. The limit applies after the filter, so a teacher
    // gets up to 200 rows of their own learners.
    SqlQuery query(db, log.select() + where.sql +
                           QStringLiteral(" ORDER BY %1.id DESC LIMIT 200").arg(log.alias));
    where.bindTo(query);
    return log.readAll(query);
}

// One page of a log, newest first, of the rows that pass where; the total and the sums
// (", <expression> AS <name>" each) are read over all of them by readSums.
template <typename Page, typename Record, typename ReadSums>
Fetched<Page> logPage(const QSqlDatabase &db, const LearnerLog<Record> &log, const Clause &where,
                      const Clause &sums, PageWindow window, ReadSums readSums) {
    Page page;
    if (!isSchemaTable(log.table)) return Fetched<Page>::failed(QString());
    // The sums join the COUNT in one statement, so they describe the same rows as the total
    // whatever page is asked for.
    SqlQuery totals(db, QStringLiteral("SELECT COUNT(*) AS total") + sums.sql + log.from() + where.sql);
    where.bindTo(totals);
    // Bound to this statement alone, since the query for the rows contains none of the sums'
    // placeholders.
    sums.bindTo(totals);
    if (!totals.exec()) return Fetched<Page>::failed(totals.failure());
    // An aggregate without GROUP BY gives one row even for an empty log, so no row here means the
    // read failed, not that there is nothing to count.
    if (!totals.next()) return Fetched<Page>::failed(totals.failure());
    page.total = totals.integer("total");
    readSums(totals, page);
    // The total and sums are returned without rows when no row could be on the page. With 45 rows,
    // offset 40 and limit 20 go on to read the last 5, while offset 60 stops here. Stopping at a
    // limit of 0 or less also matters because SQLite takes a negative LIMIT as no limit.
    if (page.total == 0 || window.limit <= 0 || window.offset >= page.total) return Fetched<Page>::rows(page);

    SqlQuery rows(db, log.select() + where.sql +
                          QStringLiteral(" ORDER BY %1.id DESC LIMIT :limit OFFSET :offset").arg(log.alias));
    where.bindTo(rows);
    // A negative offset passes the test above and is read as the first page.
    rows.bind(QStringLiteral(":limit"), window.limit)
        .bind(QStringLiteral(":offset"), std::max(0, window.offset));
    Fetched<QList<Record>> read = log.readAll(rows);
    // A failure here drops the totals already read, so the caller does not get a count with rows
    // missing beneath it.
    if (!read.ok()) return failedAs<Page>(read);
    page.rows = std::move(read).value();
    return Fetched<Page>::rows(std::move(page));
}

// Matches the column list in visitLog: a field added to one has to be added to the other, and to
// the INSERT in recordSickbayVisit if it is to be stored.
SickbayVisitRecord readVisit(const SqlQuery &q) {
    SickbayVisitRecord r;
    r.visit_date = q.text("visit_date");
    r.symptoms = q.text("symptoms");
    r.diagnosis = q.text("diagnosis");
    r.treatment_given = q.text("treatment_given");
    r.referred_hospital = q.flag("referred_hospital");
    r.parent_notified = q.flag("parent_notified");
    r.recorded_by = q.text("recorded_by");
    r.status = q.text("status");
    return r;
}

DisciplineCaseRecord readCase(const SqlQuery &q) {
    DisciplineCaseRecord r;
    r.incident_date = q.text("incident_date");
    r.category = q.text("category");
    r.severity = q.text("severity");
    r.description = q.text("description");
    r.action_taken = q.text("action_taken");
    r.parent_summoned = q.flag("parent_summoned");
    r.status = q.text("status");
    r.recorded_by = q.text("recorded_by");
    return r;
}

CertificateCollectionRecord readHandover(const SqlQuery &q) {
    CertificateCollectionRecord r;
    r.cert_type = q.text("cert_type");
    r.cert_serial_no = q.text("cert_serial_no");
    r.collected_by = q.text("collected_by");
    r.collector_id_no = q.text("collector_id_no");
    r.collection_date = q.text("collection_date");
    r.issued_by = q.text("issued_by");
    return r;
}

// Built once on first use and shared by the list and the page. The values fill LearnerLog by
// position: table, alias, columns, reader.
const LearnerLog<SickbayVisitRecord> &visitLog() {
    static const LearnerLog<SickbayVisitRecord> log{
        QStringLiteral("sickbay_visits"), QStringLiteral("sv"),
        QStringLiteral("sv.visit_date, sv.symptoms, sv.diagnosis, sv.treatment_given, sv.referred_hospital, "
                       "sv.parent_notified, sv.recorded_by, sv.status"),
        readVisit};
    return log;
}

const LearnerLog<DisciplineCaseRecord> &caseLog() {
    static const LearnerLog<DisciplineCaseRecord> log{
        QStringLiteral("discipline_records"), QStringLiteral("dc"),
        QStringLiteral("dc.incident_date, dc.category, dc.severity, dc.description, dc.action_taken, "
                       "dc.parent_summoned, dc.status, dc.recorded_by"),
        readCase};
    return log;
}

const LearnerLog<CertificateCollectionRecord> &handoverLog() {
    static const LearnerLog<CertificateCollectionRecord> log{
        QStringLiteral("certificate_collections"), QStringLiteral("cc"),
        QStringLiteral("cc.cert_type, cc.cert_serial_no, cc.collected_by, cc.collector_id_no, "
                       "cc.collection_date, cc.issued_by"),
        readHandover};
    return log;
}

} // namespace

bool WelfareRegisterStore::recordSickbayVisit(const SickbayVisitRecord &record, QString *error,
                                              int *visitId) {
    const QString symptoms = trimmedOrEmpty(record.symptoms);
    if (record.student_id < 1 || symptoms.isEmpty())
        return refuse(error, QStringLiteral("Learner and presenting symptoms are required."));
    if (!mayWriteForLearner(m_db, m_actor, record.student_id, AccessPolicy::sickbayScopeRefusal, error))
        return false;
    // Receives the new row's id from runAuditedChange. The values listed below are matched to the
    // question marks by position, so a column added to the INSERT needs its value at the same
    // place.
    qint64 insertedId = 0;
    const bool stored = runAuditedChange(
        m_db, audit(),
        QStringLiteral(
            "INSERT INTO sickbay_visits (student_id, visit_date, symptoms, diagnosis, treatment_given, "
            "referred_hospital, parent_notified, recorded_by, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
            "?)"),
        {record.student_id, orDefault(record.visit_date, isoToday()), symptoms,
         trimmedOrEmpty(record.diagnosis), trimmedOrEmpty(record.treatment_given),
         record.referred_hospital ? 1 : 0, record.parent_notified ? 1 : 0,
         recorder(record.recorded_by, m_actor, QStringLiteral("School Nurse / Matron")),
         orDefault(record.status, QStringLiteral("Treated"))},
        QStringLiteral("SICKBAY_VISIT"),
        QStringLiteral("Student #%1 treated: %2").arg(record.student_id).arg(symptoms), error, nullptr,
        &insertedId);
    // The caller's visitId is left untouched when the visit was not stored.
    if (stored && visitId) *visitId = int(insertedId);
    return stored;
}

bool WelfareRegisterStore::markSickbayParentNotified(int visitId, QString *error) {
    SqlQuery update(m_db, QStringLiteral("UPDATE sickbay_visits SET parent_notified = 1 WHERE id = ?"));
    update.add(visitId);
    if (!update.exec(error)) return false;
    // An UPDATE that matches no row is not an SQL error, so an unknown id has to be told from the
    // row count.
    if (update.rowsAffected() < 1) return refuse(error, QStringLiteral("Sickbay visit not found."));
    return true;
}

bool WelfareRegisterStore::recordDisciplineCase(const DisciplineCaseRecord &record, QString *error) {
    const QString description = trimmedOrEmpty(record.description);
    if (record.student_id < 1 || description.isEmpty())
        return refuse(error, QStringLiteral("Learner and incident description are required."));
    // A new case not given a status is open; one given a status the register does not offer
    // would be filed under none of its filters.
    const QString status = record.status.trimmed().isEmpty()
                               ? QStringLiteral("Open")
                               : disciplineCaseStatusWords().match(record.status);
    // Blank text became "Open" above, so an empty result here means the word matched no status in
    // the table.
    if (status.isEmpty())
        return refuse(error,
                      disciplineCaseStatusWords().refusal(QStringLiteral("The case status"), record.status));
    if (!mayWriteForLearner(m_db, m_actor, record.student_id, AccessPolicy::disciplineScopeRefusal, error))
        return false;
    // The entry names severity and category as the caller gave them, even when the row holds
    // their defaults.
    return runAuditedChange(
        m_db, audit(),
        QStringLiteral(
            "INSERT INTO discipline_records (student_id, incident_date, category, severity, "
            "description, action_taken, parent_summoned, status, recorded_by) VALUES (?, ?, ?, ?, ?, "
            "?, ?, ?, ?)"),
        {record.student_id, orDefault(record.incident_date, isoToday()),
         orDefault(record.category, QStringLiteral("Conduct")),
         orDefault(record.severity, QStringLiteral("Minor")), description,
         trimmedOrEmpty(record.action_taken), record.parent_summoned ? 1 : 0, status,
         recorder(record.recorded_by, m_actor, QStringLiteral("Deputy Principal"))},
        QStringLiteral("DISCIPLINE_CASE"),
        QStringLiteral("Student #%1 (%2): %3").arg(record.student_id).arg(record.severity, record.category),
        error);
}

bool WelfareRegisterStore::updateDisciplineStatus(int caseId, const QString &status,
                                                  const QString &actionTaken, QString *error, bool *found) {
    // Cleared first, so that a refusal or a failed update does not leave an old true in the
    // caller's variable.
    if (found) *found = false;
    if (!mayWriteForLearnerOfRow(m_db, m_actor, QStringLiteral("discipline_records"), caseId,
                                 AccessPolicy::disciplineScopeRefusal, error))
        return false;
    // A status the register does not offer would file the case under none of its filters.
    const QString stored = disciplineCaseStatusWords().match(status);
    if (stored.isEmpty())
        return refuse(error, disciplineCaseStatusWords().refusal(QStringLiteral("The case status"), status));
    // NULLIF turns an empty action into NULL and COALESCE then falls back to the stored text. A
    // status change sent with a blank action therefore keeps what was written before, and a
    // non-blank one replaces it.
    SqlQuery update(m_db, QStringLiteral("UPDATE discipline_records SET status = ?, action_taken = "
                                         "COALESCE(NULLIF(?, ''), action_taken) WHERE id = ?"));
    update.add(stored).add(trimmedOrEmpty(actionTaken)).add(caseId);
    if (!update.exec(error)) return false;
    // A case id that matches no row still returns true from here; found is what tells the caller
    // that nothing was changed.
    if (found) *found = update.rowsAffected() > 0;
    return true;
}

bool WelfareRegisterStore::recordCertificateCollection(const CertificateCollectionRecord &record,
                                                       QString *error) {
    const QString collector = trimmedOrEmpty(record.collected_by);
    if (record.student_id < 1 || collector.isEmpty())
        return refuse(error, QStringLiteral("Learner and collector full name are required."));
    if (!mayWriteForLearner(m_db, m_actor, record.student_id, AccessPolicy::certificateScopeRefusal, error))
        return false;
    // The audit text passes its five values to a single arg call, so a "%4" typed into a
    // certificate's fields stays as typed and is not replaced by the collector's name.
    return runAuditedChange(
        m_db, audit(),
        QStringLiteral(
            "INSERT INTO certificate_collections (student_id, cert_type, cert_serial_no, collected_by, "
            "collector_id_no, collection_date, issued_by) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {record.student_id, orDefault(record.cert_type, QStringLiteral("KCSE Certificate")),
         trimmedOrEmpty(record.cert_serial_no), collector, trimmedOrEmpty(record.collector_id_no),
         orDefault(record.collection_date, isoToday()),
         recorder(record.issued_by, m_actor, QStringLiteral("Principal"))},
        QStringLiteral("CERT_ISSUED"),
        QStringLiteral("Student #%1 %2 (%3) collected by %4 (ID %5)")
            .arg(QString::number(record.student_id), record.cert_type, record.cert_serial_no,
                 record.collected_by, record.collector_id_no),
        error);
}

Fetched<QList<SickbayVisitRecord>> WelfareRegisterStore::fetchSickbayVisits(int studentId) const {
    return newestForLearner(m_db, m_actor, visitLog(), studentId);
}

Fetched<QList<DisciplineCaseRecord>> WelfareRegisterStore::fetchDisciplineRecords(int studentId) const {
    return newestForLearner(m_db, m_actor, caseLog(), studentId);
}

Fetched<QList<CertificateCollectionRecord>>
WelfareRegisterStore::fetchCertificateCollections(int studentId) const {
    return newestForLearner(m_db, m_actor, handoverLog(), studentId);
}

Fetched<SickbayVisitPage> WelfareRegisterStore::fetchSickbayVisitPage(const QString &search,
                                                                      PageWindow window) const {
    Clause where;
    // A search of spaces alone counts as no search and lists the log unfiltered. The brackets
    // around the OR below keep the reach condition, joined on with AND, applied to both halves.
    const QString needle = search.trimmed();
    // The learner's fields are searched once per learner, not once per visit.
    if (!needle.isEmpty())
        where = {QStringLiteral(
                     " WHERE (sv.student_id IN (SELECT id FROM students WHERE quellora_contains(:needle, "
                     "full_name, admission_no)) OR quellora_contains(:needle, sv.symptoms, sv.diagnosis, "
                     "sv.treatment_given))"),
                 {{QStringLiteral(":needle"), needle}}};
    const QString today = welfare::isoToday();
    // Compares as many leading characters of visit_date as today's text has, so a date followed by
    // a time still counts as today. SUM over no rows is NULL, which COALESCE turns into 0.
    const Clause sums{
        QStringLiteral(", COALESCE(SUM(substr(sv.visit_date, 1, :today_length) = :today), 0) AS "
                       "today, COALESCE(SUM(sv.referred_hospital <> 0), 0) AS referred"),
        {{QStringLiteral(":today_length"), today.size()}, {QStringLiteral(":today"), today}}};
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<SickbayVisitPage>(reach);
    return logPage<SickbayVisitPage>(m_db, visitLog(), reachedOnly(where, visitLog(), reach.value()), sums,
                                     window, [](const SqlQuery &q, SickbayVisitPage &page) {
                                         page.today = q.integer("today");
                                         page.referred = q.integer("referred");
                                     });
}

Fetched<DisciplineCasePage> WelfareRegisterStore::fetchDisciplineCasePage(const QString &status,
                                                                          PageWindow window) const {
    Clause where;
    // The status is compared as given, without the trimming or word matching used when a case is
    // saved; an empty one lists every status.
    if (!status.isEmpty())
        where = {QStringLiteral(" WHERE dc.status = :status"), {{QStringLiteral(":status"), status}}};
    // Counted after the status filter. With 3 open and 5 resolved cases, no filter gives a total
    // of 8 with 3 active, while filtering on "Resolved" gives 5 with 0 active. Suspended cases
    // count as active.
    const Clause sums{QStringLiteral(", COALESCE(SUM(dc.status <> 'Resolved'), 0) AS active"), {}};
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<DisciplineCasePage>(reach);
    return logPage<DisciplineCasePage>(
        m_db, caseLog(), reachedOnly(where, caseLog(), reach.value()), sums, window,
        [](const SqlQuery &q, DisciplineCasePage &page) { page.active = q.integer("active"); });
}

} // namespace quellora
