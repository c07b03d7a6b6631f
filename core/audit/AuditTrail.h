#pragma once

#include "core/audit/AuditLogRecord.h"
#include "core/database/Fetched.h"
#include "core/database/SqlQuery.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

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

    // The name the entries are signed with ("system" for the program itself).
    const QString &actor() const { return m_actor; }

    // Walks the chain from "GENESIS". A trail that could not be read, wholly or part-way, is a
    // failure: no verdict on the chain, neither intact nor broken.
    Fetched<ChainCheck> verifyChain() const;
    Fetched<QList<AuditLogRecord>> newest(int limit) const;
    // A page of the entries whose line contains needle (trimmed, any case; empty: every entry),
    // newest first, and how many there are in all.
    Fetched<QList<AuditLogRecord>> newestMatching(const QString &needle, int offset, int limit) const;
    Fetched<int> countMatching(const QString &needle) const;

private:
    QSqlDatabase m_db;
    QString m_actor;
};

// Appends entries to the chain inside a transaction its caller holds (whose lock keeps the
// newest entry the newest until the commit), with its two statements prepared once: a writer
// that changes many rows one transaction at a time (an import) appends an entry for each.
class AuditAppender {
public:
    AuditAppender(const QSqlDatabase &db, const AuditTrail &trail);

    // As AuditTrail::append, but within the caller's transaction: a failure leaves it to the
    // caller to roll back. Outside a transaction it refuses, since nothing would keep another
    // writer from chaining to the same entry.
    bool append(const QString &action, const QString &details, QString *error = nullptr,
                bool *databaseFault = nullptr);

private:
    QSqlDatabase m_db;
    QString m_actor;
    SqlQuery m_newest;
    SqlQuery m_insert;
};

} // namespace quellora
