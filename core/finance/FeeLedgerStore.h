#pragma once

#include "core/database/DataStore.h"
#include "core/database/RecordPage.h"
#include "core/finance/FinanceRecords.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace quellora {

// The fee ledger: every payment, invoice and credit note as one numbered row, written with its
// audit entry in one transaction, and the list the finance page, receipts and the portal read;
// bursary batches, which pay many learners from one sponsor's money at once; and the writers
// of the fee-lock policy. Every writer asks who is acting when it writes: only a role that keeps
// the school's money (AccessPolicy::mayHandleFees) posts, whatever window or route asked.
// "The reference %1 is already on the ledger: receipt %2, %3 for %4 (%5) on %6.": the facts of
// the earlier row that the desk's question and the posting's refusal both give.
QString referenceOnLedgerText(const FeeTransactionRecord &earlier);

class FeeLedgerStore : public DataStore {
public:
    // The statement every reader of ledger rows starts from (with the learner's name, number and
    // grade joined in, aliases ft and s), and the reader of one of its rows.
    static const QString kLedgerRows;
    static FeeTransactionRecord readLedgerRow(const SqlQuery &q);

    FeeLedgerStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Numbers, completes and inserts the record and writes its "FINANCE_<type>" entry, all or
    // nothing. The receipt number, recorder and date filled in stay in the record even when
    // the write fails; id is set only on success. A reference the learner's ledger already
    // carries is refused under the write's own lock, with the earlier row's facts
    // (referenceOnLedgerText): a credit note sent twice, or again after a lost reply, is one.
    bool recordFeeTransaction(FeeTransactionRecord &record, QString *error = nullptr);
    // A payment whose reference may already be on the ledger, checked again inside the
    // posting's own write transaction: two desks that were both told a code was new cannot
    // both post it. agreedRow is the newest ledger row carrying the code when the bursar was
    // asked and agreed to post beside it (0: no row carried it, or nobody was asked); a row
    // carrying the code that is newer than that refuses the posting, with its facts in error
    // (referenceOnLedgerText) and the row in newer when that is given. The record's term and
    // year are those its form showed: a payment is refused, storing nothing, when the school has
    // moved to another period since (SettingsStore::periodStillCurrent).
    bool recordFeePayment(FeeTransactionRecord &record, int agreedRow, QString *error = nullptr,
                          std::optional<FeeTransactionRecord> *newer = nullptr);
    // Newest first; search matches name, admission number, receipt number or reference.
    Fetched<QList<FeeTransactionRecord>> fetchFeeTransactions(const QString &search,
                                                              const QString &txType) const;
    // The same rows, narrowed the same way, a window at a time: the ledger a school fills over
    // years is read a page at a time.
    Fetched<RecordPage<FeeTransactionRecord>>
    fetchFeeTransactionPage(const QString &search, const QString &txType, const PageWindow &window) const;
    // Every transaction of the one learner, newest first, found by the learner's id.
    Fetched<QList<FeeTransactionRecord>> fetchLearnerFeeTransactions(int studentId) const;
    // The learner's newest "PAYMENT" row, found by the learner's id: a search by admission
    // number would also find ADM-10 inside ADM-100 and print another learner's receipt. None
    // when the learner has paid nothing.
    Fetched<std::optional<FeeTransactionRecord>> fetchLatestFeePayment(int studentId) const;
    // The one row of that id, with its learner; none when there is no such row.
    Fetched<std::optional<FeeTransactionRecord>> fetchFeeTransactionById(int id) const;
    // The first ledger row carrying each code as its reference, by id, keyed by the code as
    // compared: in any case and with blanks and separators inside aside (referenceKey); an
    // empty code never matches.
    Fetched<QHash<QString, int>> ledgerIdsByReference(const QSet<QString> &codes) const;
    // The first ledger row, with its learner, whose reference is the code; none when there is
    // none.
    Fetched<std::optional<FeeTransactionRecord>> findTransactionByReference(const QString &code) const;
    // The id of the newest ledger row carrying the code as its reference, compared as above; 0
    // when none does.
    Fetched<int> newestRowWithReference(const QString &code) const;
    // Every "PAYMENT" of a learner still on the register, each taken to the cent before adding,
    // so years of receipts cannot drift the sum. The cashbook's money in, counted without
    // reading the rows.
    Fetched<Money> totalFeePayments() const;

    // All or nothing: one "BRS-" receipt per learner with a positive amount, and one
    // "BURSARY_BATCH" entry. The number of learners paid, or 0 with the reason. A reference
    // given that a beneficiary's ledger already carries refuses the batch, naming the earlier
    // receipt; the sponsor's one reference over several learners is the batch itself.
    int allocateBursaryBatch(const QString &sponsorName, const QString &reference, const QString &votehead,
                             const QList<BursaryAllocation> &allocations, QString *error = nullptr);

    bool setFeeLockThreshold(Money threshold, QString *error = nullptr);
    bool setFeeLockEnabled(bool enabled, QString *error = nullptr);
    // Both settings of the policy, or neither: a switch stored without its threshold would
    // change who is locked while the bursar is told nothing was saved.
    bool setFeeLockPolicy(bool enabled, Money threshold, QString *error = nullptr);

private:
    // The record written with its entry in one write transaction, after mayInsert (when given)
    // agreed under the transaction's lock; a refusal leaves its reason in error.
    bool recordInTransaction(FeeTransactionRecord &record, const std::function<bool(QString *)> &mayInsert,
                             QString *error);
    // True when the learner's ledger carries no row with the reference (an empty one never
    // matches); false with the earlier row's facts in error, or why the ledger could not be
    // checked: a look-up that failed is never taken for a new reference.
    bool referenceNewToLearner(int studentId, const QString &reference, QString *error) const;
};

} // namespace quellora
