#include "core/database/AuditedChange.h"

namespace quellora {

namespace {

bool runChange(const QSqlDatabase &db, TransactionStatements *prepared, SqlQuery &change,
               AuditAppender &audit, const QVariantList &values, const QString &action,
               const QString &details, QString *error, bool *databaseFault, qint64 *insertedId,
               const ChangeCheck &check) {
    bool fault = false;
    const auto failed = [&] {
        if (databaseFault) *databaseFault = fault;
        return false;
    };
    TransactionGuard transaction(db, prepared);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        fault = transaction.databaseFault();
        return failed();
    }
    if (check && !check(error, &fault)) return failed();
    for (const QVariant &value : values)
        change.add(value);
    if (!change.exec(error)) {
        fault = change.databaseFault();
        return failed();
    }
    // Read before the audit entry's own insert takes the connection's last id.
    if (insertedId) *insertedId = change.lastInsertId().toLongLong();
    if (!audit.append(action, details, error, &fault)) return failed();
    if (!transaction.commit(error)) {
        fault = transaction.databaseFault();
        return failed();
    }
    if (databaseFault) *databaseFault = false;
    return true;
}

} // namespace

bool runAuditedChange(const QSqlDatabase &db, AuditTrail audit, const QString &statement,
                      const QVariantList &values, const QString &action, const QString &details,
                      QString *error, bool *databaseFault, qint64 *insertedId, const ChangeCheck &check) {
    SqlQuery change(db, statement);
    AuditAppender appender(db, audit);
    return runChange(db, nullptr, change, appender, values, action, details, error, databaseFault, insertedId,
                     check);
}

AuditedChangeRunner::AuditedChangeRunner(const QSqlDatabase &db, const AuditTrail &audit,
                                         const QString &statement)
    : m_db(db), m_transaction(db), m_change(db, statement), m_audit(db, audit) {}

bool AuditedChangeRunner::run(const QVariantList &values, const QString &action, const QString &details,
                              QString *error, bool *databaseFault, const ChangeCheck &check) {
    return runChange(m_db, &m_transaction, m_change, m_audit, values, action, details, error, databaseFault,
                     nullptr, check);
}

} // namespace quellora
