#pragma once

#include "core/database/DataStore.h"
#include "core/finance/FinanceRecords.h"

#include <QList>

namespace quellora {

// Mobile-money statements turned into fee payments: a statement is read and each line given
// the learner it pays for, without writing anything; the lines the bursar applies are then
// posted to the ledger in one transaction.
class MpesaStore : public DataStore {
public:
    MpesaStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // One row per payment line, in statement order: "MATCHED" with the learner and balance,
    // "ALREADY_RECORDED" when its code is the reference of any ledger row, else "UNMATCHED".
    // The notes say what was read differently from the text (lines left out, amounts that
    // could not be read, cells that lost control characters) and why each unmatched line found
    // no learner. A register or ledger that could not be read matches nothing: the read fails.
    Fetched<MpesaStatementReading> reconcileMpesaStatement(const QString &statementText) const;

    // Posts every "MATCHED" row with a learner and a positive amount as an "REC-MP-" payment
    // with its "FINANCE_PAYMENT" entry. A row the ledger refuses (its code posted before) is
    // left out, the last such refusal in error; a row whose code some ledger row carries by the
    // time the posting holds its write lock is left out too, its code listed in alreadyPosted.
    // A failure of the database itself posts nothing. With no line to post (every one on the
    // ledger already, or none matched with an amount) error says which. The number of payments
    // written.
    int postMatchedMpesaRows(const QList<MpesaStatementRow> &rows, QString *error = nullptr,
                             QStringList *alreadyPosted = nullptr);
};

} // namespace quellora
