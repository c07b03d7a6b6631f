/*
 * Keeps the device register, the biometric enrolments and the punch log in the database, and
 * matches scanned codes to learners, fee receipts and books. Writes go out as single statements
 * where one is enough; assignDeviceRole needs two and puts them in a transaction, and saving an
 * enrolment also writes an audit entry. Reads pair a statement with a row function that takes
 * columns by name, so the two must change together. A failed read comes back as a failed Fetched,
 * which callers can tell from an empty result. The look-ups by code near the end share
 * firstRowForCodes, which turns a list of codes into placeholders.
 */
#include "core/devices/DeviceStore.h"

#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/PagedRead.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/FeeLedgerStore.h"
#include "core/library/LibraryStore.h"
#include "core/util/Clock.h"

namespace quellora {

namespace {

// Only a null or zero-length text takes the fallback; a text of spaces is kept as it is, since
// nothing is trimmed here.
QString orDefault(const QString &text, const QString &fallback) {
    return text.isEmpty() ? fallback : text;
}

// Reads by column name, so each statement paired with it must select all ten columns under these
// names. findEnrollment spells out its own column list instead of using kEnrollmentRows, so a new
// field has to be added in both places as well as here.
BiometricEnrollmentRecord readEnrollment(const SqlQuery &q) {
    BiometricEnrollmentRecord r;
    r.id = q.integer("id");
    r.person_type = q.text("person_type");
    r.person_id = q.integer("person_id");
    r.person_code = q.text("person_code");
    r.person_name = q.text("person_name");
    r.device_user_id = q.text("device_user_id");
    r.card_uid = q.text("card_uid");
    r.finger_index = q.integer("finger_index");
    r.template_hash = q.text("template_hash");
    r.enrolled_at = q.text("enrolled_at");
    return r;
}

// Every enrolment's columns; a reader adds its filter and order.
const QString kEnrollmentRows =
    QStringLiteral("SELECT id, person_type, person_id, person_code, person_name, device_user_id, card_uid, "
                   "finger_index, template_hash, enrolled_at FROM biometric_enrollments");

// The log, newest first; a reader adds its limit.
const QString kPunchRows = QStringLiteral(
    "SELECT id, device_name, device_endpoint, device_user_id, verify_mode, punch_timestamp, "
    "mapped_person_type, mapped_person_id, mapped_code, mapped_name, match_strategy, confidence_pct, "
    "attendance_action, notes FROM biometric_punch_logs ORDER BY id DESC");

// Serves both the plain read and the paged read of the log through kPunchRows; a column added here
// must be added to that statement too.
BiometricPunchLogRecord readPunch(const SqlQuery &q) {
    BiometricPunchLogRecord r;
    r.id = q.integer("id");
    r.device_name = q.text("device_name");
    r.device_endpoint = q.text("device_endpoint");
    r.device_user_id = q.text("device_user_id");
    r.verify_mode = q.text("verify_mode");
    r.punch_timestamp = q.text("punch_timestamp");
    r.mapped_person_type = q.text("mapped_person_type");
    r.mapped_person_id = q.integer("mapped_person_id");
    r.mapped_code = q.text("mapped_code");
    r.mapped_name = q.text("mapped_name");
    r.match_strategy = q.text("match_strategy");
    r.confidence_pct = q.integer("confidence_pct");
    r.attendance_action = q.text("attendance_action");
    r.notes = q.text("notes");
    return r;
}

} // namespace

bool DeviceStore::saveHardwareDevice(const HardwareDeviceRecord &device, QString *error) {
    // The role and the default flag are bound for a first sighting only: the conflict branch
    // leaves both columns out, which is what protects the user's choice on later scans. The CASE
    // does the same for the vendor id, so a stored "1a2b:01" survives a sighting that brings an
    // empty one, while a non-empty one replaces it. Name, category, transport, endpoint, status
    // and last_seen are overwritten each time.
    SqlQuery upsert(
        m_db,
        QStringLiteral(
            "INSERT INTO hardware_devices (device_uid, name, category, transport, endpoint, "
            "vendor_product_id, "
            "role_assignment, is_default, status, last_seen) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT(device_uid) DO UPDATE SET name = excluded.name, category = excluded.category, "
            "transport = excluded.transport, endpoint = excluded.endpoint, vendor_product_id = CASE WHEN "
            "excluded.vendor_product_id != '' THEN excluded.vendor_product_id ELSE "
            "hardware_devices.vendor_product_id END, status = excluded.status, last_seen = "
            "excluded.last_seen"));
    // The placeholders are positional, so the calls follow the column list exactly. A record
    // without a status is stored as "Online" even when the device is already known, because the
    // conflict branch copies the status too.
    upsert.add(device.device_uid)
        .add(device.name)
        .add(device.category)
        .add(device.transport)
        .add(device.endpoint)
        // A scan that found no id leaves it unset; the column's own empty default stands for that.
        .add(textOrEmpty(device.vendor_product_id))
        .add(orDefault(device.role_assignment, QStringLiteral("GENERAL_OFFICE")))
        .add(device.is_default ? 1 : 0)
        .add(orDefault(device.status, QStringLiteral("Online")))
        .add(orDefault(device.last_seen,
                       Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    return upsert.exec(error);
}

bool DeviceStore::assignDeviceRole(const QString &deviceUid, const QString &role, bool isDefault) {
    // One change: a role never loses its default to a device that then fails to take it, and
    // a uid that names no device leaves the role's default where it was.
    TransactionGuard transaction(m_db);
    // Each early return below leaves before commit, so the caller gets false with no change
    // committed.
    if (!transaction.isOpen()) return false;
    SqlQuery assign(
        m_db, QStringLiteral(
                  "UPDATE hardware_devices SET role_assignment = ?, is_default = ? WHERE device_uid = ?"));
    assign.add(role).add(isDefault ? 1 : 0).add(deviceUid);
    if (!assign.exec()) return false;
    // SQLite counts the rows an UPDATE matched, even if their values stay the same, so assigning a
    // device the role it already holds still clears the other defaults. Zero rows means an unknown
    // uid: the second update is skipped, and the call still commits and returns true.
    if (isDefault && assign.rowsAffected() > 0) {
        // Clears only devices of the same role. If device 1 is the default of a role and device 2
        // is assigned to it as default, device 2 gets 1 above and device 1 drops to 0 here. A
        // default device moved to another role leaves its old role without a default, as no other
        // device is promoted.
        SqlQuery others(m_db, QStringLiteral("UPDATE hardware_devices SET is_default = 0 "
                                             "WHERE role_assignment = ? AND device_uid != ?"));
        others.add(role).add(deviceUid);
        if (!others.exec()) return false;
    }
    return transaction.commit();
}

Fetched<QList<HardwareDeviceRecord>> DeviceStore::fetchHardwareDevices(const QString &category) const {
    // The filter is trimmed before both tests, so one of spaces lists every device. "ALL" is
    // matched with its case: "all" would be looked up as a category of that name.
    const QString filter = category.trimmed();
    const bool byCategory = !filter.isEmpty() && filter != QLatin1String("ALL");
    SqlQuery query(m_db, QStringLiteral("SELECT id, device_uid, name, category, transport, endpoint, "
                                        "vendor_product_id, role_assignment, is_default, status, last_seen "
                                        "FROM hardware_devices") +
                             (byCategory ? QStringLiteral(" WHERE category = :c") : QString()) +
                             QLatin1String(" ORDER BY is_default DESC, category ASC, name ASC"));
    // The placeholder exists only when the WHERE clause was added, so the bind has to follow the
    // same condition.
    if (byCategory) query.bind(QStringLiteral(":c"), filter);
    return fetchRows(query, [](const SqlQuery &q) {
        HardwareDeviceRecord r;
        r.id = q.integer("id");
        r.device_uid = q.text("device_uid");
        r.name = q.text("name");
        r.category = q.text("category");
        r.transport = q.text("transport");
        r.endpoint = q.text("endpoint");
        r.vendor_product_id = q.text("vendor_product_id");
        r.role_assignment = q.text("role_assignment");
        r.is_default = q.flag("is_default");
        r.status = q.text("status");
        r.last_seen = q.text("last_seen");
        return r;
    });
}

bool DeviceStore::saveBiometricEnrollment(const BiometricEnrollmentRecord &enrollment, QString *error) {
    // Trimming happens before the key is used, so " 12 " and "12" update one enrolment rather than
    // making two.
    const QString userId = trimmedOrEmpty(enrollment.device_user_id);
    // The user number is the key: an empty one would move whoever was enrolled without one.
    if (userId.isEmpty()) return refuse(error, QStringLiteral("A device user ID is required to enrol."));
    const QString name = trimmedOrEmpty(enrollment.person_name);
    const QString code = trimmedOrEmpty(enrollment.person_code);
    const QString card = trimmedOrEmpty(enrollment.card_uid);
    // The conflict branch overwrites everything but the key and the row id, empty values included:
    // enrolling a number again without a card clears the stored card, unlike the vendor id in
    // saveHardwareDevice. The values in braces follow the column list. The audit text is filled by
    // one arg call with four texts, so a "%2" inside a person's name is not itself replaced.
    return runAuditedChange(
        m_db, audit(),
        QStringLiteral("INSERT INTO biometric_enrollments (person_type, person_id, person_code, person_name, "
                       "device_user_id, card_uid, finger_index, template_hash, enrolled_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(device_user_id) DO UPDATE SET "
                       "person_type = excluded.person_type, person_id = excluded.person_id, "
                       "person_code = excluded.person_code, person_name = excluded.person_name, "
                       "card_uid = excluded.card_uid, finger_index = excluded.finger_index, "
                       "template_hash = excluded.template_hash, enrolled_at = excluded.enrolled_at"),
        {orDefault(enrollment.person_type, QStringLiteral("STUDENT")), enrollment.person_id, code, name,
         userId, card, enrollment.finger_index,
         orDefault(enrollment.template_hash, QStringLiteral("ZKFP10-SHA256-AUTO")),
         orDefault(enrollment.enrolled_at, Clock::currentDateTime().toString(Qt::ISODate))},
        QStringLiteral("BIOMETRIC_ENROLL"),
        QStringLiteral("Bound %1 (%2) -> PIN %3 / RFID %4").arg(name, code, userId, card), error);
}

// True means the statement ran, not that a row went: an id that no enrolment has also gives true.
bool DeviceStore::deleteBiometricEnrollment(int id) {
    SqlQuery remove(m_db, QStringLiteral("DELETE FROM biometric_enrollments WHERE id = ?"));
    remove.add(id);
    return remove.exec();
}

Fetched<QList<BiometricEnrollmentRecord>> DeviceStore::fetchBiometricEnrollments(const QString &search,
                                                                                 int limit) const {
    const QString needle = search.trimmed();
    // Only fixed text is joined into the statement; the search words are bound. The parameters are
    // named because the filter is optional and uses the same needle four times.
    SqlQuery query(m_db, kEnrollmentRows +
                             (needle.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" WHERE person_name LIKE :s OR person_code LIKE :s OR "
                                                   "device_user_id LIKE :s OR card_uid LIKE :s")) +
                             QLatin1String(" ORDER BY person_code ASC LIMIT :limit"));
    // The middle "%1" is the argument's place and the outer signs are LIKE wildcards, so "12"
    // becomes "%12%". A "%" or "_" typed in the search also works as a wildcard, and SQLite's LIKE
    // ignores case for ASCII letters only.
    if (!needle.isEmpty()) query.bind(QStringLiteral(":s"), QStringLiteral("%%1%").arg(needle));
    // SQLite reads a negative limit as none at all: every row.
    query.bind(QStringLiteral(":limit"), limit < 0 ? -1 : limit);
    return fetchRows(query, readEnrollment);
}

bool DeviceStore::addBiometricPunchLog(const BiometricPunchLogRecord &punch, QString *error,
                                       bool *alreadyLogged) {
    // Cleared before anything can fail, so a false result never leaves a stale true from the
    // caller's previous punch.
    if (alreadyLogged) *alreadyLogged = false;
    // One statement, so the check and the insert cannot be split by another writer; the
    // check is served by the (endpoint, user number, time) index, however long the log.
    SqlQuery insert(
        m_db,
        QStringLiteral("INSERT INTO biometric_punch_logs (device_name, device_endpoint, device_user_id, "
                       "verify_mode, punch_timestamp, mapped_person_type, mapped_person_id, mapped_code, "
                       "mapped_name, match_strategy, confidence_pct, attendance_action, notes) "
                       "SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM "
                       "biometric_punch_logs WHERE device_endpoint = ? AND device_user_id = ? AND "
                       "punch_timestamp = ?)"));
    // Sixteen values for sixteen placeholders: the thirteen columns in order, then endpoint, user
    // number and time once more for the NOT EXISTS check. The time is compared as text, so the
    // same moment written in another format counts as a new punch.
    insert.add(punch.device_name)
        .add(punch.device_endpoint)
        .add(punch.device_user_id)
        .add(punch.verify_mode)
        .add(punch.punch_timestamp)
        .add(punch.mapped_person_type)
        .add(punch.mapped_person_id)
        // An unmatched punch has no person; the columns' empty defaults stand for that.
        .add(textOrEmpty(punch.mapped_code))
        .add(textOrEmpty(punch.mapped_name))
        .add(punch.match_strategy)
        .add(punch.confidence_pct)
        .add(punch.attendance_action)
        .add(textOrEmpty(punch.notes))
        .add(punch.device_endpoint)
        .add(punch.device_user_id)
        .add(punch.punch_timestamp);
    if (!insert.exec(error)) return false;
    // The statement succeeds either way; no row inserted means that NOT EXISTS found the punch.
    // The first delivery affects one row and gives false, a repeat affects none and gives true.
    if (alreadyLogged) *alreadyLogged = insert.rowsAffected() == 0;
    return true;
}

// Newest means the highest id, that is, the latest logged, and not the latest punch_timestamp: an
// old punch delivered late comes out ahead of punches made after it.
Fetched<QList<BiometricPunchLogRecord>> DeviceStore::fetchBiometricPunchLogs(int limit) const {
    // Walks the primary key backwards: the cost is the page's, not the log's. SQLite reads
    // a negative limit as none at all, which would return the whole log.
    SqlQuery query(m_db, kPunchRows + QLatin1String(" LIMIT ?"));
    // A limit of 50 stays 50, while -3 becomes 0 and reads nothing. fetchBiometricEnrollments and
    // fetchLearnerCodes treat a negative limit the other way, as every row.
    query.add(qMax(0, limit));
    return fetchRows(query, readPunch);
}

Fetched<RecordPage<BiometricEnrollmentRecord>>
DeviceStore::fetchBiometricEnrollmentPage(const PageWindow &window) const {
    // The count and the page both run without a filter, so the total describes the same rows that
    // are paged through; a filter added to one must be added to the other.
    return fetchRecordPage(m_db, QStringLiteral("SELECT COUNT(*) AS total FROM biometric_enrollments"),
                           kEnrollmentRows + QLatin1String(" ORDER BY person_code ASC LIMIT ? OFFSET ?"), {},
                           window, readEnrollment);
}

Fetched<RecordPage<BiometricPunchLogRecord>>
DeviceStore::fetchBiometricPunchLogPage(const PageWindow &window) const {
    // kPunchRows already ends in its ORDER BY, so only the limit and offset may follow it;
    // kEnrollmentRows does not, which is why the enrolment page adds its own.
    return fetchRecordPage(m_db, QStringLiteral("SELECT COUNT(*) AS total FROM biometric_punch_logs"),
                           kPunchRows + QLatin1String(" LIMIT ? OFFSET ?"), {}, window, readPunch);
}

} // namespace quellora

namespace quellora {

namespace {

// The first row of a look-up by scanned codes: every "%1" of the statement becomes the list of
// the codes' placeholders, each list bound with the codes. None when no code is left to look for.
template <typename Read>
auto firstRowForCodes(const QSqlDatabase &db, const QString &statement, const QStringList &codes, Read read)
    -> Fetched<std::optional<std::invoke_result_t<Read, const SqlQuery &>>> {
    using Found = Fetched<std::optional<std::invoke_result_t<Read, const SqlQuery &>>>;
    // Holds the codes that will be bound, in the order given. Repeats are kept, as they make no
    // difference to an IN test, and codes beyond the first 200 non-empty ones are not looked for.
    QStringList values;
    // A scanned code is one of a payload's first few parts; the cap keeps a pasted page of text
    // within SQLite's limit on bound values.
    for (const QString &code : codes)
        if (!code.isEmpty() && values.size() < 200) values << code;
    if (values.isEmpty()) return Found::rows(std::nullopt);
    QStringList marks;
    marks.fill(QStringLiteral("?"), values.size());
    // The replacement works on a copy, because the untouched statement is still needed below to
    // count its lists.
    SqlQuery query(db, QString(statement).replace(QLatin1String("%1"), marks.join(QLatin1Char(','))));
    const qsizetype lists = statement.count(QLatin1String("%1"));
    // Binds the whole list once for each "%1". With codes A and B and a statement holding two
    // lists, the SQL reads "IN (?,?)" twice and the values go in as A, B, A, B. With 200 codes,
    // two lists bind 400 values.
    for (qsizetype list = 0; list < lists; ++list)
        for (const QString &value : std::as_const(values))
            query.add(value);
    if (!query.exec()) return Found::failed(query.failure());
    if (query.next()) return Found::rows(read(query));
    // next() gives false both at the end of the rows and when reading a row fails, so this test
    // must come before the answer of none.
    if (query.failed()) return Found::failed(query.failure());
    return Found::rows(std::nullopt);
}

// Every learner's codes by admission number, as many as the bound limit (-1: all).
const QString kLearnerCodes = QStringLiteral("SELECT id, admission_no, full_name, nemis_upi, grade_level "
                                             "FROM students ORDER BY admission_no ASC LIMIT ?");

LearnerCode readLearnerCode(const SqlQuery &q) {
    LearnerCode r;
    r.id = q.integer("id");
    r.admission_no = q.text("admission_no");
    r.full_name = q.text("full_name");
    r.nemis_upi = q.text("nemis_upi");
    r.grade_level = q.text("grade_level");
    return r;
}

// Whether the row reads as the learner's codes already held.
bool readsAs(const SqlQuery &q, const LearnerCode &held) {
    // Compares the same five fields that readLearnerCode fills. A field added there but not here
    // would let a changed learner pass for the one already held, and refreshLearnerCodes would
    // keep the old value.
    return held.id == q.integer("id") && q.textEquals("admission_no", held.admission_no) &&
           q.textEquals("full_name", held.full_name) && q.textEquals("nemis_upi", held.nemis_upi) &&
           q.textEquals("grade_level", held.grade_level);
}

} // namespace

Fetched<bool> DeviceStore::isPunchLogged(const QString &endpoint, const QString &userId,
                                         const QString &timestamp) const {
    // Matches on the same three columns as the check inside addBiometricPunchLog. Another writer
    // may log the punch after this answer, so the insert repeats the check itself and does not
    // rely on this one.
    SqlQuery query(m_db,
                   QStringLiteral("SELECT 1 AS found FROM biometric_punch_logs WHERE device_endpoint = ? "
                                  "AND device_user_id = ? AND punch_timestamp = ? LIMIT 1"));
    query.add(endpoint).add(userId).add(timestamp);
    const Fetched<QList<int>> found = fetchRows(query, [](const SqlQuery &q) { return q.integer("found"); });
    // A failed read is passed on as a failure; returning false instead would claim that the punch
    // is not in the log.
    if (!found.ok()) return failedAs<bool>(found);
    return Fetched<bool>::rows(!found.value().isEmpty());
}

Fetched<QList<LearnerCode>> DeviceStore::fetchLearnerCodes(int limit) const {
    SqlQuery query(m_db, kLearnerCodes);
    query.add(limit < 0 ? -1 : limit);
    return fetchRows(query, readLearnerCode);
}

Fetched<bool> DeviceStore::refreshLearnerCodes(QList<LearnerCode> *learners) const {
    SqlQuery query(m_db, kLearnerCodes);
    // kLearnerCodes always carries a LIMIT placeholder, so "all" has to be bound too. A list first
    // read with a limit is therefore refreshed against every learner.
    query.add(-1);
    return readRowsInto(query, learners, readLearnerCode, readsAs);
}

Fetched<std::optional<LearnerCode>> DeviceStore::fetchLearnerCode(int id) const {
    SqlQuery query(
        m_db, QStringLiteral(
                  "SELECT id, admission_no, full_name, nemis_upi, grade_level FROM students WHERE id = ?"));
    query.add(id);
    const Fetched<QList<LearnerCode>> found = fetchRows(query, readLearnerCode);
    if (!found.ok()) return failedAs<std::optional<LearnerCode>>(found);
    // The empty case is answered first because first() requires a list with at least one element.
    if (found.value().isEmpty()) return Fetched<std::optional<LearnerCode>>::rows(std::nullopt);
    return Fetched<std::optional<LearnerCode>>::rows(found.value().first());
}

Fetched<std::optional<BiometricEnrollmentRecord>> DeviceStore::findEnrollment(const QString &identifier,
                                                                              bool byCard) const {
    using Found = Fetched<std::optional<BiometricEnrollmentRecord>>;
    // Nothing to look for is a successful answer of none, given without running a query.
    if (identifier.isEmpty()) return Found::rows(std::nullopt);
    // byCard decides which columns are searched, so a text that is one person's card and another's
    // user number finds the right one for each kind of scan. The identifier is compared untrimmed,
    // whereas saveBiometricEnrollment stores trimmed texts, so a stray space prevents a match.
    // NOCASE folds ASCII letters only.
    SqlQuery query(
        m_db, QStringLiteral("SELECT id, person_type, person_id, person_code, person_name, device_user_id, "
                             "card_uid, finger_index, template_hash, enrolled_at FROM "
                             "biometric_enrollments WHERE ") +
                  (byCard ? QStringLiteral("card_uid != '' AND card_uid = :i COLLATE NOCASE")
                          : QStringLiteral("device_user_id = :i COLLATE NOCASE OR (template_hash != '' "
                                           "AND template_hash = :i COLLATE NOCASE)")) +
                  QLatin1String(" ORDER BY person_code ASC LIMIT 1"));
    query.bind(QStringLiteral(":i"), identifier);
    const Fetched<QList<BiometricEnrollmentRecord>> rows = fetchRows(query, readEnrollment);
    if (!rows.ok()) return failedAs<std::optional<BiometricEnrollmentRecord>>(rows);
    if (rows.value().isEmpty()) return Found::rows(std::nullopt);
    return Found::rows(rows.value().first());
}

// Each lookup compares through the column's case-blind index, so a scan costs a few index
// probes however large the ledger, the register or the catalogue.
Fetched<std::optional<FeeTransactionRecord>>
DeviceStore::findTransactionByReceipt(const QStringList &codes) const {
    // The condition relies on kLedgerRows naming the transactions table "ft" and ending where a
    // WHERE can follow. Should several receipts match, the highest id wins.
    return firstRowForCodes(
        m_db,
        FeeLedgerStore::kLedgerRows +
            QLatin1String(" WHERE ft.receipt_no COLLATE NOCASE IN (%1) ORDER BY ft.id DESC LIMIT 1"),
        codes, FeeLedgerStore::readLedgerRow);
}

Fetched<std::optional<int>> DeviceStore::findLearnerIdByCode(const QStringList &codes) const {
    // "ORDER BY 2" sorts the joined result by admission number, which is selected for that purpose
    // although only the id is read. If the codes hit ADM-2 by its admission number and ADM-1 by
    // its UPI, the id of ADM-1 is returned. UNION folds a learner found both ways into one row.
    return firstRowForCodes(
        m_db,
        QStringLiteral("SELECT id, admission_no FROM students WHERE admission_no COLLATE NOCASE "
                       "IN (%1) UNION SELECT id, admission_no FROM students WHERE nemis_upi != '' "
                       "AND nemis_upi COLLATE NOCASE IN (%1) ORDER BY 2 ASC LIMIT 1"),
        codes, [](const SqlQuery &q) { return q.integer("id"); });
}

Fetched<std::optional<QString>> DeviceStore::findAdmissionByCardBarcode(const QString &code) const {
    // The barcode is compared with the joined text rather than split at a hyphen, so an admission
    // number may contain hyphens: ADM-12 with UPI U7 joins to "ADM-12-U7" and matches a scanned
    // "adm-12-u7". A code of spaces is trimmed to empty, and firstRowForCodes then finds none.
    return firstRowForCodes(m_db,
                            QStringLiteral("SELECT admission_no FROM students WHERE nemis_upi != '' AND "
                                           "(admission_no || '-' || nemis_upi) COLLATE NOCASE IN (%1) "
                                           "ORDER BY admission_no ASC LIMIT 1"),
                            {code.trimmed()}, [](const SqlQuery &q) { return q.text("admission_no"); });
}

Fetched<std::optional<LibraryBookRecord>> DeviceStore::findBookByIsbn(const QStringList &codes) const {
    // ISBNs are compared as stored text apart from case, so hyphens count: "978-1" does not match
    // "9781".
    return firstRowForCodes(
        m_db,
        LibraryStore::kBookColumns +
            QLatin1String(" WHERE isbn COLLATE NOCASE IN (%1) ORDER BY title ASC LIMIT 1"),
        codes, LibraryStore::readBook);
}

} // namespace quellora
