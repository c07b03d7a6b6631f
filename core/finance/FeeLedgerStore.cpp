/*
 * Posts rows to the fee ledger and reads them back. A single posting goes through
 * recordInTransaction, which checks the actor's role, opens the write transaction, runs the
 * caller's check and only then has a LedgerRecorder write the row; a bursary batch keeps the same
 * order in its own loop. Readers of whole rows start from kLedgerRows and build records with
 * readLedgerRow, so the two must agree on column names. References are compared through
 * referenceKey: SQL narrows by the stored key and the code is compared again here. Reads answer
 * with a Fetched, which keeps a failed read apart from an empty result.
 */
#include "core/finance/FeeLedgerStore.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/LedgerRecorder.h"
#include "core/finance/NarrowedList.h"
#include "core/learners/FeeLock.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "core/util/References.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quellora {

namespace {

// A row's reference key is kept with it when it is written, so a code is found by one search of
// its index. A row written since the file was last opened by a program that keeps no key (an
// earlier version, a tool) has none yet: it is read too, and its code compared here.
const QLatin1String kKeyedAs("(ft.reference_key = ? OR ft.reference_key IS NULL)");

} // namespace

// The check is passed on as a callback, not run beforehand, so that it reads the ledger inside the
// write transaction. It looks at the record when it runs, so student_id and reference_code must be
// set before the call.
bool FeeLedgerStore::recordFeeTransaction(FeeTransactionRecord &record, QString *error) {
    return recordInTransaction(
        record,
        [&](QString *refusal) {
            return referenceNewToLearner(record.student_id, record.reference_code, refusal);
        },
        error);
}

// Looks only at this learner's rows: a code on learner 5's ledger does not stop the same code for
// learner 6. The answer holds only while no other writer can post, so both callers ask inside
// their write transaction.
bool FeeLedgerStore::referenceNewToLearner(int studentId, const QString &reference, QString *error) const {
    const QString wanted = referenceKey(reference);
    // A reference that leaves no key counts as new, without a query.
    if (wanted.isEmpty()) return true;
    // The learner's own rows of the key, oldest first, and those no writer keyed yet.
    SqlQuery rows(m_db, kLedgerRows +
                            QLatin1String(" WHERE ft.student_id = ? AND ft.reference_code <> '' AND ") +
                            kKeyedAs + QLatin1String(" ORDER BY ft.id"));
    rows.add(studentId).add(wanted);
    QString unread;
    if (rows.exec(&unread)) {
        // A row with no stored key comes back whatever its code is, so each code is compared again
        // before it counts as a match. The lowest id that matches is the one named in the refusal.
        while (rows.next())
            if (referenceKey(rows.text("reference_code")) == wanted)
                return refuse(error, referenceOnLedgerText(readLedgerRow(rows)) +
                                         QStringLiteral(" It was not posted again."));
        // The loop ends alike when the rows run out and when reading breaks off; only the first
        // means the reference is new. A statement that did not start and one that broke off both
        // reach the refusal below with their text in unread.
        if (!rows.failed()) return true;
        unread = rows.errorText();
    }
    return refuse(error,
                  QStringLiteral("The ledger could not be checked for the reference %1, so nothing was "
                                 "posted: %2")
                      .arg(reference.trimmed(), unread));
}

// The role is asked before the transaction opens, so a refused actor never takes the write lock.
// Every return before the commit leaves the row uncommitted.
bool FeeLedgerStore::recordInTransaction(FeeTransactionRecord &record,
                                         const std::function<bool(QString *)> &mayInsert, QString *error) {
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return false;
    // The number is read and taken under one write lock, so no other writer can be given it
    // in between; what mayInsert reads cannot change before the row is written either.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    // An empty mayInsert posts without a check. One that returns false must have put its reason in
    // error, as none is added here.
    if (mayInsert && !mayInsert(error)) return false;
    const int previousId = record.id;
    {
        // The braces end the recorder's life before the commit below.
        LedgerRecorder ledger(m_db, m_actor);
        if (ledger.record(record, error) != LedgerWrite::Written) return false;
    }
    if (!transaction.commit(error)) {
        // The id belongs to a row that was not kept, so the record gets back the one it came with:
        // a new record returns to 0 and cannot be mistaken for a stored one.
        record.id = previousId;
        return false;
    }
    return true;
}

// All values go into one arg() call, which fills the markers in a single pass. With chained calls,
// a name or reference containing "%2" would be taken for a marker and filled by a later value.
QString referenceOnLedgerText(const FeeTransactionRecord &earlier) {
    return QStringLiteral("The reference %1 is already on the ledger: receipt %2, %3 for %4 (%5) on %6.")
        .arg(earlier.reference_code, earlier.receipt_no,
             LocalizationManager::instance()->formatCurrency(earlier.amount), earlier.student_name,
             earlier.admission_no, earlier.tx_date);
}

// Unlike recordFeeTransaction, this looks for the reference across all learners, and a match
// refuses the payment only when it is newer than the row the bursar agreed to. The caller's newer
// is written only when such a row was found; on any other outcome it keeps its value.
bool FeeLedgerStore::recordFeePayment(FeeTransactionRecord &record, int agreedRow, QString *error,
                                      std::optional<FeeTransactionRecord> *newer) {
    return recordInTransaction(
        record,
        [&](QString *refusal) {
            // The payment belongs to the period the form showed; another desk's closing may have
            // moved the school on since.
            if (!settings().periodStillCurrent({record.term, record.academic_year}, refusal)) return false;
            const Fetched<int> newestRead = newestRowWithReference(record.reference_code);
            // A failed look-up must stop here: taken as 0, it would read as "no row carries the
            // code" and let the payment through.
            if (!newestRead.ok())
                return refuse(refusal,
                              QStringLiteral("The ledger could not be checked for the reference %1: %2")
                                  .arg(record.reference_code, newestRead.why()));
            const int newest = newestRead.value();
            // Ids stand for posting order here. With agreedRow 40 and newest 40 the payment is
            // posted; if another desk has since posted row 43 with the code, 43 > 40 refuses it.
            // With no row at all, 0 <= 0 posts.
            if (newest <= agreedRow) return true;
            // This read joins the learner while the search for the id does not, so it can find
            // nothing even when it succeeds. Both that and a failed read end in the shorter
            // refusal, without the earlier row's facts.
            const Fetched<std::optional<FeeTransactionRecord>> read = fetchFeeTransactionById(newest);
            const std::optional<FeeTransactionRecord> posted = read.ok() ? read.value() : std::nullopt;
            if (newer) *newer = posted;
            if (!posted)
                return refuse(refusal, QStringLiteral("The ledger could not be checked for the reference %1.")
                                           .arg(record.reference_code));
            return refuse(refusal,
                          referenceOnLedgerText(*posted) +
                              QStringLiteral("\n\nIt was posted after this payment was checked, so this "
                                             "payment was not posted. Save again to be asked about it."));
        },
        error);
}

namespace {

// An inner join: a ledger row whose learner is not in students is left out of every reader built
// on this source.
const QLatin1String kLedgerSource(" FROM fee_transactions ft JOIN students s ON s.id = ft.student_id");

// Both ledger readers narrow alike: the search in the learner's name and number, the receipt
// number and the reference, and the type unless it is "All Types".
NarrowedList narrowedLedger(const QString &search, const QString &txType) {
    NarrowedList list(FeeLedgerStore::kLedgerRows);
    list.search(search, {"s.full_name", "s.admission_no", "ft.receipt_no", "ft.reference_code"})
        .equal("ft.tx_type", txType, QLatin1String("All Types"));
    return list;
}

} // namespace

// Ends right after the join, so a caller adds its own WHERE and ORDER BY, beginning with a blank.
// It is built at program start, so a static object in another source file must not use it while
// being initialised.
const QString FeeLedgerStore::kLedgerRows =
    QStringLiteral("SELECT ft.id, ft.receipt_no, ft.student_id, s.full_name, s.admission_no, "
                   "s.grade_level, ft.tx_type, ft.votehead, ft.payment_method, ft.reference_code, "
                   "ft.amount, ft.term, ft.academic_year, ft.tx_date, ft.recorded_by") +
    kLedgerSource;

// Columns are read by name, so their order in the statement does not matter, but each name used
// here must be selected. A new field needs a change both here and in kLedgerRows.
FeeTransactionRecord FeeLedgerStore::readLedgerRow(const SqlQuery &q) {
    FeeTransactionRecord r;
    r.id = q.integer("id");
    r.receipt_no = q.text("receipt_no");
    r.student_id = q.integer("student_id");
    r.student_name = q.text("full_name");
    r.admission_no = q.text("admission_no");
    r.grade_level = q.text("grade_level");
    r.tx_type = q.text("tx_type");
    r.votehead = q.text("votehead");
    r.payment_method = q.text("payment_method");
    r.reference_code = q.text("reference_code");
    r.amount = q.money("amount");
    r.term = q.text("term");
    r.academic_year = q.text("academic_year");
    r.tx_date = q.text("tx_date");
    r.recorded_by = q.text("recorded_by");
    return r;
}

Fetched<QList<FeeTransactionRecord>> FeeLedgerStore::fetchFeeTransactions(const QString &search,
                                                                          const QString &txType) const {
    return narrowedLedger(search, txType).fetched(m_db, "ft.id DESC", readLedgerRow);
}

Fetched<RecordPage<FeeTransactionRecord>>
FeeLedgerStore::fetchFeeTransactionPage(const QString &search, const QString &txType,
                                        const PageWindow &window) const {
    // The count uses the same source and filters as the rows, so the total matches what the pages
    // show; counting fee_transactions alone would include rows without a learner. Ordering by id
    // gives windows over an unchanged ledger that neither overlap nor skip rows.
    return narrowedLedger(search, txType)
        .fetchedPage(m_db, QStringLiteral("SELECT COUNT(*) AS total") + kLedgerSource, "ft.id DESC", window,
                     readLedgerRow);
}

Fetched<QList<FeeTransactionRecord>> FeeLedgerStore::fetchLearnerFeeTransactions(int studentId) const {
    // An id below 1, such as the 0 of an unset record, names no learner: the answer is an empty
    // list, not a failure.
    if (studentId < 1) return Fetched<QList<FeeTransactionRecord>>::rows({});
    SqlQuery query(m_db, kLedgerRows + QLatin1String(" WHERE ft.student_id = ? ORDER BY ft.id DESC"));
    query.add(studentId);
    return fetchRows(query, readLedgerRow);
}

namespace {

// The first row of a ledger statement: none when it finds none, a failure when it cannot be read.
Fetched<std::optional<FeeTransactionRecord>> firstLedgerRow(SqlQuery &query) {
    using Row = std::optional<FeeTransactionRecord>;
    if (!query.exec()) return Fetched<Row>::failed(query.failure());
    if (query.next()) return Fetched<Row>::rows(FeeLedgerStore::readLedgerRow(query));
    // next() returns false both at the end and on an error, so the error is asked for before "no
    // row" is reported.
    if (query.failed()) return Fetched<Row>::failed(query.failure());
    return Fetched<Row>::rows(std::nullopt);
}

} // namespace

Fetched<std::optional<FeeTransactionRecord>> FeeLedgerStore::fetchLatestFeePayment(int studentId) const {
    if (studentId < 1) return Fetched<std::optional<FeeTransactionRecord>>::rows(std::nullopt);
    // Latest means last posted, not latest by date: a payment entered today with last week's
    // tx_date comes before one entered yesterday.
    SqlQuery query(m_db, kLedgerRows + QLatin1String(" WHERE ft.student_id = ? AND ft.tx_type = 'PAYMENT' "
                                                     "ORDER BY ft.id DESC LIMIT 1"));
    query.add(studentId);
    return firstLedgerRow(query);
}

Fetched<std::optional<FeeTransactionRecord>> FeeLedgerStore::fetchFeeTransactionById(int id) const {
    if (id < 1) return Fetched<std::optional<FeeTransactionRecord>>::rows(std::nullopt);
    SqlQuery query(m_db, kLedgerRows + QLatin1String(" WHERE ft.id = ?"));
    query.add(id);
    return firstLedgerRow(query);
}

// The result is keyed by referenceKey(code), not by the code as given, so a caller must look up
// with the key. Codes that share a key share one entry, and a code not found has none.
Fetched<QHash<QString, int>> FeeLedgerStore::ledgerIdsByReference(const QSet<QString> &codes) const {
    QSet<QString> wanted;
    for (const QString &code : codes)
        if (const QString compared = referenceKey(code); !compared.isEmpty()) wanted.insert(compared);
    QHash<QString, int> found;
    if (wanted.isEmpty()) return Fetched<QHash<QString, int>>::rows(found);
    // The rows of the keys, oldest first, so the first row of a code is the one kept, and
    // those no writer keyed yet.
    QJsonArray keys;
    for (const QString &key : std::as_const(wanted))
        keys.append(key);
    // The keys travel as one JSON text that json_each unpacks, so the statement has a single
    // parameter for three codes or three thousand and never meets SQLite's limit on bound values.
    SqlQuery references(m_db,
                        QStringLiteral("SELECT ft.id, ft.reference_code FROM fee_transactions ft WHERE "
                                       "ft.reference_code <> '' AND (ft.reference_key IN (SELECT value "
                                       "FROM json_each(?)) OR ft.reference_key IS NULL) ORDER BY ft.id"));
    references.add(QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact)));
    const Fetched<qsizetype> walked = forEachRow(references, [&](const SqlQuery &row) {
        const QString code = referenceKey(row.text("reference_code"));
        // Rows without a stored key may carry codes nobody asked for, which the first test drops.
        // The second keeps the oldest: if rows 12 and 30 share a key, 12 is stored first and 30 is
        // passed over.
        if (wanted.contains(code) && !found.contains(code)) found.insert(code, row.integer("id"));
    });
    // Rows found before a failure are discarded, since a partial answer would make the remaining
    // codes look new.
    if (!walked.ok()) return failedAs<QHash<QString, int>>(walked);
    return Fetched<QHash<QString, int>>::rows(std::move(found));
}

Fetched<std::optional<FeeTransactionRecord>>
FeeLedgerStore::findTransactionByReference(const QString &code) const {
    const Fetched<QHash<QString, int>> found = ledgerIdsByReference({code});
    if (!found.ok()) return failedAs<std::optional<FeeTransactionRecord>>(found);
    if (found.value().isEmpty()) return Fetched<std::optional<FeeTransactionRecord>>::rows(std::nullopt);
    // One code gives at most one entry, so the first is the match. The row is then read with its
    // learner, and is none if that learner is not in students.
    return fetchFeeTransactionById(found.value().cbegin().value());
}

// Searches every learner's rows from the highest id down, so the first match is the newest. The 0
// for no match lies below any real id, which recordFeePayment relies on when comparing with
// agreedRow.
Fetched<int> FeeLedgerStore::newestRowWithReference(const QString &code) const {
    const QString wanted = referenceKey(code);
    if (wanted.isEmpty()) return Fetched<int>::rows(0);
    // The rows of the key, newest first, and those no writer keyed yet.
    SqlQuery references(m_db, QStringLiteral("SELECT ft.id, ft.reference_code FROM fee_transactions ft WHERE "
                                             "ft.reference_code <> '' AND ") +
                                  kKeyedAs + QLatin1String(" ORDER BY ft.id DESC"));
    references.add(wanted);
    if (!references.exec()) return Fetched<int>::failed(references.failure());
    while (references.next())
        if (referenceKey(references.text("reference_code")) == wanted)
            return Fetched<int>::rows(references.integer("id"));
    if (references.failed()) return Fetched<int>::failed(references.failure());
    return Fetched<int>::rows(0);
}

Fetched<Money> FeeLedgerStore::totalFeePayments() const {
    // The payments of learners on the register, as the ledger lists them. Asked as a join, SQLite
    // walked the payments by type and read each one's row for its learner, most of an expenses
    // keystroke; asked this way it sums each learner's payments from the balance index alone.
    SqlQuery sum(m_db, QStringLiteral("SELECT ") + centsTotalSql(QStringLiteral("ft.amount")) +
                           QLatin1String(" AS total_cents FROM fee_transactions ft WHERE ft.tx_type = "
                                         "'PAYMENT' AND ft.student_id IN (SELECT id FROM students)"));
    return readCentsTotal(sum, "total_cents");
}

// Each return of 0 comes before a successful commit, so receipts inserted for earlier
// beneficiaries are not kept. For learners 7, 8 and 9 with 500, 0 and 250, learner 8 is skipped,
// the result is 2 and the audited total 750.00.
int FeeLedgerStore::allocateBursaryBatch(const QString &sponsorName, const QString &reference,
                                         const QString &votehead, const QList<BursaryAllocation> &allocations,
                                         QString *error) {
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return 0;
    const QString sponsor = sponsorName.trimmed();
    if (sponsor.isEmpty() || allocations.isEmpty()) {
        refuse(error, QStringLiteral("Sponsor name and at least one beneficiary allocation are required."));
        return 0;
    }
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) {
        refuse(error, transaction.openError());
        return 0;
    }

    int paid = 0;
    Money total;
    QString bookedReference;
    {
        LedgerRecorder ledger(m_db, m_actor);
        const SettingsStore schoolSettings = settings();
        // One record serves the whole batch: the shared fields are filled once, and the loop
        // replaces only the receipt number, learner and amount.
        FeeTransactionRecord row;
        row.tx_type = QStringLiteral("PAYMENT");
        row.votehead = votehead.trimmed().isEmpty() ? QStringLiteral("Tuition") : votehead.trimmed();
        row.payment_method = QStringLiteral("Bursary (%1)").arg(sponsor);
        row.reference_code =
            reference.trimmed().isEmpty() ? QStringLiteral("BURSARY-BATCH") : reference.trimmed();
        // Read once inside the transaction, so all receipts of the batch carry the same term and
        // year.
        const Fetched<SchoolPeriod> period = schoolSettings.readPeriod();
        if (!period.ok()) {
            refuse(error, period.why());
            return 0;
        }
        row.term = period.value().term;
        row.academic_year = period.value().year;
        row.tx_date = Clock::currentDate().toString(Qt::ISODate);
        row.recorded_by = m_actor.fullName.trimmed().isEmpty() ? QStringLiteral("Bursar") : m_actor.fullName;
        bookedReference = row.reference_code;

        for (const BursaryAllocation &allocation : allocations) {
            // Skipped without a message and before a sequence number is asked for. A learner
            // listed twice is not merged: under a given reference the second entry meets the first
            // one's row and refuses the batch, while without a reference both are posted.
            if (allocation.student_id <= 0 || !allocation.amount.isPositive()) continue;
            // The placeholder a batch without a reference is filed under names no payment.
            if (!reference.trimmed().isEmpty() &&
                !referenceNewToLearner(allocation.student_id, row.reference_code, error))
                return 0;
            const Fetched<qint64> sequence = ledger.nextSequence();
            if (!sequence.ok()) {
                refuse(error, sequence.why());
                return 0;
            }
            row.receipt_no = ledgerDocumentNumber(QStringLiteral("BRS"), row.academic_year, sequence.value());
            row.student_id = allocation.student_id;
            row.amount = allocation.amount;
            // One refused beneficiary (a learner removed since the list was made) fails the
            // whole batch: the sponsor's money is posted to all or to none.
            if (ledger.insert(row, error) != LedgerWrite::Written) return 0;
            // Counted only after the insert succeeded, so the audit entry agrees with the rows
            // written.
            total += allocation.amount;
            ++paid;
        }
    }
    // Reached when every allocation was skipped; stopping here keeps an audit entry from being
    // written for a batch with no receipts.
    if (paid == 0) {
        refuse(error, QStringLiteral("No positive beneficiary amounts were provided."));
        return 0;
    }
    // Written before the commit, so a batch whose entry cannot be stored is not posted either.
    if (!audit().append(QStringLiteral("BURSARY_BATCH"),
                        QStringLiteral("%1 (%2): %3 learner(s), total %4")
                            .arg(sponsor, bookedReference, QString::number(paid), total.toFixed(2)),
                        error))
        return 0;
    return transaction.commit(error) ? paid : 0;
}

// The quellora:: prefix is needed: without it the name would find this method, which hides the
// free function of the same name. The && leaves the setting untouched when the role is refused.
bool FeeLedgerStore::setFeeLockThreshold(Money threshold, QString *error) {
    return AccessPolicy::mayHandleFees(m_actor.role, error) &&
           quellora::setFeeLockThreshold(settings(), threshold, error);
}

bool FeeLedgerStore::setFeeLockEnabled(bool enabled, QString *error) {
    return AccessPolicy::mayHandleFees(m_actor.role, error) &&
           quellora::setFeeLockEnabled(settings(), enabled, error);
}

bool FeeLedgerStore::setFeeLockPolicy(bool enabled, Money threshold, QString *error) {
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return false;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    // The commit stands last in the chain, so it runs only when both settings were accepted: if
    // the threshold is refused after the switch was written, neither is committed.
    return quellora::setFeeLockEnabled(settings(), enabled, error) &&
           quellora::setFeeLockThreshold(settings(), threshold, error) && transaction.commit(error);
}

} // namespace quellora
