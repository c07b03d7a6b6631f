#include "core/finance/MpesaStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/FeeLedgerStore.h"
#include "core/finance/LedgerRecorder.h"
#include "core/finance/MpesaStatement.h"
#include "core/learners/StudentStore.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "core/util/References.h"

#include <QSet>

namespace quellora {

namespace {

const QLatin1String kMatched("MATCHED");
const QLatin1String kAlreadyRecorded("ALREADY_RECORDED");

// Why a statement posted nothing: every line was on the ledger already (recorded when it was
// matched, or posted since), or no line is a matched one with an amount to post.
QString nothingPostedText(const QList<MpesaStatementRow> &rows, const QStringList &passedOver) {
    QStringList onLedger = passedOver;
    bool otherLines = false;
    for (const MpesaStatementRow &row : rows) {
        if (row.match_status == kAlreadyRecorded)
            onLedger << row.receipt_code;
        else if (!passedOver.contains(row.receipt_code))
            otherLines = true;
    }
    onLedger.removeDuplicates();
    const QString codes = onLedger.join(QStringLiteral(", "));
    if (!onLedger.isEmpty() && !otherLines)
        return QStringLiteral(
                   "Every line of the statement is already on the ledger (%1), so nothing was posted.")
            .arg(codes);
    const QString none =
        QStringLiteral("No line is matched to a learner with an amount above zero, so nothing was posted.");
    return onLedger.isEmpty() ? none : none + QStringLiteral(" Already on the ledger: %1.").arg(codes);
}

// The statement's codes that some ledger row already carries as its reference, whoever
// recorded it: a payment typed in by hand with the M-Pesa code counts as posted. A ledger that
// could not be read is no ledger without those codes.
Fetched<QSet<QString>> recordedCodes(const QSqlDatabase &db, const UserRecord &actor,
                                     const QList<MpesaStatementRow> &rows) {
    QSet<QString> wanted;
    for (const MpesaStatementRow &row : rows)
        if (!row.receipt_code.isEmpty()) wanted.insert(row.receipt_code);
    QSet<QString> recorded;
    if (wanted.isEmpty()) return Fetched<QSet<QString>>::rows(recorded);
    const Fetched<QHash<QString, int>> found = FeeLedgerStore(db, actor).ledgerIdsByReference(wanted);
    if (!found.ok()) return failedAs<QSet<QString>>(found);
    for (auto it = found.value().cbegin(); it != found.value().cend(); ++it)
        recorded.insert(it.key());
    return Fetched<QSet<QString>>::rows(std::move(recorded));
}

} // namespace

Fetched<MpesaStatementReading> MpesaStore::reconcileMpesaStatement(const QString &statementText) const {
    using Reading = MpesaStatementReading;
    Reading reading = parseMpesaStatement(statementText, Clock::currentDate());
    if (reading.rows.isEmpty()) return Fetched<Reading>::rows(std::move(reading));
    QList<MpesaStatementRow> &rows = reading.rows;
    // A register that could not be read would call every line's learner unknown.
    const Fetched<QList<StudentRecord>> register_ = StudentStore(m_db, m_actor).fetchStudents({}, {}, {});
    if (!register_.ok()) return failedAs<Reading>(register_);
    const QList<StudentRecord> &learners = register_.value();
    // A ledger that could not be read would call every line new.
    const Fetched<QSet<QString>> recordedRead = recordedCodes(m_db, m_actor, rows);
    if (!recordedRead.ok()) return failedAs<Reading>(recordedRead);
    const QSet<QString> &recorded = recordedRead.value();
    const MpesaLearnerMatcher matcher(learners);
    for (MpesaStatementRow &row : rows) {
        if (recorded.contains(referenceKey(row.receipt_code))) row.match_status = kAlreadyRecorded;
        const int found = matcher.match(row.account_ref, row.payer_name);
        if (found < 0) {
            // "No Student Found" alone leaves the bursar guessing what to correct on the line.
            reading.notes << QStringLiteral("%1 (UNMATCHED): %2")
                                 .arg(row.receipt_code,
                                      matcher.whyUnmatched(row.account_ref, row.payer_name));
            continue;
        }
        const StudentRecord &learner = learners.at(found);
        row.matched_student_id = learner.id;
        row.matched_admission_no = learner.admission_no;
        row.matched_student_name = learner.full_name;
        row.matched_grade_level = learner.grade_level;
        row.current_balance = learner.balance;
        if (row.match_status != kAlreadyRecorded) row.match_status = kMatched;
    }
    return Fetched<Reading>::rows(std::move(reading));
}

int MpesaStore::postMatchedMpesaRows(const QList<MpesaStatementRow> &rows, QString *error,
                                     QStringList *alreadyPosted) {
    if (!m_db.isOpen()) {
        refuse(error, QStringLiteral("Database not open."));
        return 0;
    }
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return 0;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) {
        refuse(error, transaction.openError());
        return 0;
    }

    const QDate today = Clock::currentDate();
    const SettingsStore schoolSettings = settings();
    FeeTransactionRecord payment;
    payment.tx_type = QStringLiteral("PAYMENT");
    payment.payment_method = QStringLiteral("M-Pesa Paybill");
    const Fetched<SchoolPeriod> period = schoolSettings.readPeriod();
    if (!period.ok()) {
        refuse(error, period.why());
        return 0;
    }
    payment.term = period.value().term;
    payment.academic_year = period.value().year;
    payment.recorded_by = m_actor.fullName.isEmpty() ? QStringLiteral("Bursar") : m_actor.fullName;
    // A code posted since the statement was matched (at a desk, or from another statement) is
    // not posted again: the look-up is repeated under this transaction's write lock.
    QSet<QString> codes;
    for (const MpesaStatementRow &row : rows)
        if (row.match_status == kMatched) codes.insert(row.receipt_code);
    const Fetched<QHash<QString, int>> ledgerRead = FeeLedgerStore(m_db, m_actor).ledgerIdsByReference(codes);
    if (!ledgerRead.ok()) {
        refuse(error, ledgerRead.why());
        return 0;
    }
    const QHash<QString, int> &onLedger = ledgerRead.value();
    QStringList passedOver;
    QList<FeeTransactionRecord> payments;
    for (const MpesaStatementRow &row : rows) {
        if (row.match_status != kMatched || row.matched_student_id <= 0 || !row.amount.isPositive()) continue;
        if (onLedger.contains(referenceKey(row.receipt_code))) {
            passedOver << row.receipt_code;
            continue;
        }
        FeeTransactionRecord entry = payment;
        // Numbered by the code as it compares, so the same code typed twice in one statement
        // ("QK9" and "QK 9") meets the receipt number's constraint instead of posting twice.
        entry.receipt_no = QStringLiteral("REC-MP-") + referenceKey(row.receipt_code);
        entry.student_id = row.matched_student_id;
        entry.votehead = row.votehead.isEmpty() ? QStringLiteral("Tuition") : row.votehead;
        entry.reference_code = row.receipt_code;
        entry.amount = row.amount;
        // Rows may come from elsewhere than this parse: the day is stored as the column says.
        entry.tx_date = statementDate(row.completion_time, today);
        payments << entry;
    }
    if (alreadyPosted) *alreadyPosted = passedOver;
    // Posting nothing is no success, and the bursar is told which of the two reasons it was
    // rather than an empty one.
    if (payments.isEmpty()) {
        refuse(error, nothingPostedText(rows, passedOver));
        return 0;
    }
    // A payment refused alone is told in error; the others are still posted.
    const int posted = LedgerRecorder(m_db, m_actor).recordEach(payments, error, error);
    if (posted < 0) return 0;
    if (!transaction.commit(error)) return 0;
    return posted;
}

} // namespace quellora
