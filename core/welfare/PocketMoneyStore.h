#pragma once

#include "core/database/DataStore.h"
#include "core/util/Words.h"
#include "core/welfare/WelfareRecords.h"

#include <QList>

namespace quellora {

// A wallet movement's types, as stored.
const WordTable &pocketMoneyTypes();

// The learners' pocket-money wallets: a ledger of deposits and withdrawals, from which every
// balance is summed; no balance is ever stored.
class PocketMoneyStore : public DataStore {
public:
    PocketMoneyStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // A withdrawal beyond the learner's balance is refused. The balance test, the row and its
    // audit entry are one transaction, so two desks cannot both spend the same shillings. A
    // record without a receipt number gets "PKT-<yyMMdd>-<four hex digits>", drawn again while
    // the number is taken; receiptNo receives the number stored. A deposit whose reference (a
    // parent's payment code) is already on the learner's wallet is refused, naming the receipt it
    // made: a phone's double tap, or a retry after a lost reply, credits the wallet once. A type
    // other than pocketMoneyTypes' (in any case, trimmed) is refused; none is a deposit. A
    // reference is compared as referenceKey compares; one holding a non-Latin letter is refused.
    bool recordPocketMoney(const PocketMoneyTxRecord &record, QString *receiptNo = nullptr,
                           QString *error = nullptr);
    // By learner name: every active learner with wallet activity, and every active boarder.
    Fetched<QList<PocketMoneyBalanceRecord>> fetchPocketMoneyBalances() const;
    // Newest first, at most 300; a learner id of 0 or less lists the whole school.
    Fetched<QList<PocketMoneyTxRecord>> fetchPocketMoneyLedger(int studentId) const;

private:
    // Whether no deposit of any wallet carries the reference, compared as codes are (see
    // referenceKey); false with the refusal naming the earlier receipt in error otherwise, or when
    // it could not be checked. An empty reference names no payment.
    bool referenceNewToWallet(int studentId, const QString &reference, QString *error) const;
};

} // namespace quellora
