#include "core/database/AuditedChange.h"

#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"

namespace quellora {

bool runAuditedChange(const QSqlDatabase &db, AuditTrail audit, const QString &statement,
                      const QVariantList &values, const QString &action, const QString &details,
                      QString *error, bool *databaseFault) {
    bool fault = false;
    const auto failed = [&] {
        if (databaseFault) *databaseFault = fault;
        return false;
    };
    TransactionGuard transaction(db);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        fault = transaction.databaseFault();
        return failed();
    }
    {
        SqlQuery query(db, statement);
        for (const QVariant &value : values)
            query.add(value);
        if (!query.exec(error)) {
            fault = query.databaseFault();
            return failed();
        }
    }
    if (!audit.append(action, details, error, &fault)) return failed();
    if (!transaction.commit(error)) {
        fault = transaction.databaseFault();
        return failed();
    }
    if (databaseFault) *databaseFault = false;
    return true;
}

} // namespace quellora
