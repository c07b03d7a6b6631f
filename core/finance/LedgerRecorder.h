#pragma once

#include "core/accounts/UserRecord.h"
#include "core/audit/AuditTrail.h"
#include "core/database/SqlQuery.h"
#include "core/finance/FinanceRecords.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace quellora {

// "%1-%2-%3": the prefix, the year and the sequence number padded with zeros to at least four
// digits ("RCT-2026-0007"; 12345 stays "12345").
QString ledgerDocumentNumber(const QString &prefix, const QString &year, qint64 sequence);
// The prefix of a generated number, by the transaction type compared exactly: "INVOICE" gives
// "INV", "CREDIT_NOTE" gives "CRN", anything else (a lower-case "invoice" too) "RCT".
QString ledgerPrefixForType(const QString &txType);

// How one ledger write inside a caller's transaction ended.
enum class LedgerWrite {
    Written,
    // The row's own values were refused (a receipt number already used, a learner that does
    // not exist): nothing of it remains and the caller's other rows may go on.
    Refused,
    // The database itself failed, or the row's audit entry could not be written: the caller's
    // transaction has to be rolled back, since the trail must not miss a row that is kept.
    Failed,
};

// Writes rows of the fee ledger inside a transaction the caller holds, each statement
// prepared once however many rows a batch writes. One recorder serves one transaction, and
// while it lives it is the only writer of the ledger there: it counts the ids it hands out
// instead of asking the table again for every row.
class LedgerRecorder {
public:
    LedgerRecorder(QSqlDatabase db, UserRecord actor);
    LedgerRecorder(const LedgerRecorder &) = delete;
    LedgerRecorder &operator=(const LedgerRecorder &) = delete;

    // The id, and so the sequence number, the next row takes: one past the table's
    // AUTOINCREMENT counter, which never goes back. A number once printed is never given
    // again, even after its row has gone with its learner.
    Fetched<qint64> nextSequence();

    // One transaction as the ledger's writer records it: a blank receipt number, an empty
    // recorder and an empty date are filled into the record (they stay there whatever
    // follows), the row is inserted with the votehead and method defaults, and its
    // "FINANCE_<type>" entry is appended. The record's id is set only when both were written.
    LedgerWrite record(FeeTransactionRecord &record, QString *error);
    // The rows of a batch recorded in turn as record does, each row's id set when it was
    // written. A row refused alone is passed over, its reason kept in refused when that is given;
    // a failure stops the batch, its reason in error. The rows written, or -1 after a failure:
    // the caller's transaction must not commit.
    int recordEach(QList<FeeTransactionRecord> &rows, QString *error, QString *refused = nullptr);
    // Only the insert, for rows whose every field the caller has decided; id set on success.
    LedgerWrite insert(FeeTransactionRecord &record, QString *error);

private:
    LedgerWrite failure(const SqlQuery &statement) const;

    QSqlDatabase m_db;
    UserRecord m_actor;
    SqlQuery m_insert;
    qint64 m_nextId = 0;
    AuditAppender m_audit;
    QString m_currency;
};

} // namespace quellora
