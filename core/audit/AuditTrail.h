#pragma once

#include "core/audit/AuditLogRecord.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace quellora {

// The hash-chained audit trail of one connection. Each entry's hash covers the previous
// entry's hash, so removing or editing a row breaks the chain from there on.
class AuditTrail {
public:
    // actor is the acting user's username; empty stands for the program itself ("system").
    AuditTrail(QSqlDatabase db, const QString &actor);

    // Appends one entry chained to the newest. Reading the newest hash and inserting happen
    // under one write lock (or inside the caller's transaction, whose commit then decides),
    // so two writers can never chain to the same predecessor. False, with the reason logged
    // and in error, when the entry could not be written: the file stayed busy past the
    // timeout, is read-only or full. A caller that wraps its change and this entry in one
    // transaction then rolls the change back too.
    // databaseFault, when given, tells whether a failure was the database's own trouble.
    bool append(const QString &action, const QString &details, QString *error = nullptr,
                bool *databaseFault = nullptr);

    // Walks the chain from "GENESIS"; examinedCount receives the hashed rows checked and
    // brokenId the first row whose link or hash does not hold.
    bool verifyChain(int *examinedCount = nullptr, int *brokenId = nullptr) const;
    QList<AuditLogRecord> newest(int limit) const;

private:
    QSqlDatabase m_db;
    QString m_actor;
};

class SqlQuery;

// Appends many entries inside one transaction the caller already holds: the newest hash is
// read once and the insert prepared once, so a batch of thousands costs one statement per
// entry instead of four. Each entry still chains to the one before it, exactly as appended
// one by one. The remembered hash is only sound while the caller's transaction keeps other
// writers out, so an append outside a transaction is refused.
class AuditBatch {
public:
    AuditBatch(QSqlDatabase db, const QString &actor);
    ~AuditBatch();
    AuditBatch(const AuditBatch &) = delete;
    AuditBatch &operator=(const AuditBatch &) = delete;

    bool append(const QString &action, const QString &details, QString *error = nullptr,
                bool *databaseFault = nullptr);

private:
    QSqlDatabase m_db;
    QString m_actor;
    QString m_prevHash;
    std::unique_ptr<SqlQuery> m_insert;
};

} // namespace quellora
