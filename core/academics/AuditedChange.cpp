/*
 * Runs one SQL statement and writes its audit entry in a single transaction, so that neither is
 * committed without the other.
 */
#include "core/academics/AuditedChange.h"

#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"

namespace quellora {

bool runAuditedChange(const QSqlDatabase &db, AuditTrail audit, const QString &statement,
                      const QVariantList &values, const QString &action, const QString &details,
                      QString *error) {
    TransactionGuard transaction(db);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return false;
    }
    {
        // The values bind to the placeholders in list order, and the query ends with this block,
        // before the audit entry.
        SqlQuery query(db, statement);
        for (const QVariant &value : values)
            query.add(value);
        if (!query.exec(error)) return false;
    }
    if (!audit.append(action, details, error)) return false;
    return transaction.commit(error);
}

} // namespace quellora
