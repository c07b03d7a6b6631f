#pragma once

#include "core/audit/AuditTrail.h"
#include "core/database/Fetched.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace quellora {

// A look-up a change depends on, made inside the change's own transaction (after its write lock
// is taken), so no other writer can change the answer before the change lands. False, with why
// in error and databaseFault set when the database itself failed, refuses the change.
using ChangeCheck = std::function<bool(QString *error, bool *databaseFault)>;

// Runs one statement with its values bound in order and writes its audit entry in the same
// transaction, so the trail never names a change that is not there nor misses one that is.
// False, with the failure's sentence in error, when the statement, the entry or the commit failed;
// nothing is then left behind. databaseFault, when given, tells a failure of the database
// itself (locked, full, read-only) from a refusal of these values. insertedId, when given,
// receives the row id an INSERT made. check, when given, runs first inside the transaction.
bool runAuditedChange(const QSqlDatabase &db, AuditTrail audit, const QString &statement,
                      const QVariantList &values, const QString &action, const QString &details,
                      QString *error, bool *databaseFault = nullptr, qint64 *insertedId = nullptr,
                      const ChangeCheck &check = {});

// Why the desk can write no more rows on this connection (its account was changed at another
// desk, so the desk's admission refuses them), or empty while it may. A run of rows (an import)
// asks it before it starts and after a row fails: it then stops at once and says the desk was
// signed out, rather than listing every later row as skipped, which would read like a bad file.
QString deskSignedOut(const QSqlDatabase &db);
// The import's answer when the desk was signed out before any row (nothing imported), or at a
// row (kept: what was imported before it, as "3 learner(s)").
QString signedOutBeforeImport(const QString &why);
QString signedOutAtRow(int row, const QString &rowName, const QString &why, const QString &kept);

// The sentence of an import the database stopped at a row (a lock held too long, a full disk),
// with what was kept before it ("3 mark(s)").
QString databaseStoppedAtRow(int row, const QString &rowName, const QString &why, const QString &kept);

// The id of the row a change would repeat, looked up inside the change's own transaction; 0 when
// nothing held is the same. A look-up that failed fails the change.
using HeldRow = std::function<Fetched<qint64>()>;

// The same audited change run for each of many rows (an import row by row): the statement, the
// audit entry's and the transaction's are prepared once, and each run is still its own
// transaction with its own audit entry, as runAuditedChange makes it. heldStatement, when given,
// changes a row held already: the statement's values are bound to it with the row's id after them.
class AuditedChangeRunner {
public:
    AuditedChangeRunner(const QSqlDatabase &db, const AuditTrail &audit, const QString &statement,
                        const QString &heldStatement = QString());

    bool run(const QVariantList &values, const QString &action, const QString &details, QString *error,
             bool *databaseFault = nullptr, const ChangeCheck &check = {});
    // run, unless held finds the row this change would repeat: that row is then changed by the
    // held statement in the same transaction, and updated says so.
    bool runOverHeld(const QVariantList &values, const HeldRow &held, const QString &action,
                     const QString &details, QString *error, bool *databaseFault, bool *updated);

private:
    QSqlDatabase m_db;
    TransactionStatements m_transaction;
    SqlQuery m_change;
    std::optional<SqlQuery> m_held;
    AuditAppender m_audit;
};

} // namespace quellora
