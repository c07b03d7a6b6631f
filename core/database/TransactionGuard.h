#pragma once

#include "core/database/SqlQuery.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace quellora {

// The three statements of an outermost transaction, prepared once for a writer that runs a
// transaction for each of many rows (an import): preparing them again for every row costs as
// much as a row's own work.
class TransactionStatements {
public:
    explicit TransactionStatements(const QSqlDatabase &db);
    TransactionStatements(const TransactionStatements &) = delete;
    TransactionStatements &operator=(const TransactionStatements &) = delete;

private:
    friend class TransactionGuard;
    SqlQuery m_begin;
    SqlQuery m_commit;
    SqlQuery m_rollback;
};

// One multi-statement change. Outside any transaction it takes the write lock at once
// (BEGIN IMMEDIATE), so a change that reads before it writes (the audit chain's last hash,
// a stock level) cannot be overtaken by another writer between the two. Inside an open
// transaction it becomes a savepoint, so writers compose: the outermost commit decides. A
// failed or forgotten commit rolls back when the guard leaves scope, so no early return can
// leave half a change behind. An outermost transaction asks, as its first statement under the
// write lock, whether the session its write is made for is still live as the file holds it
// (ActingUserScope's session, else the desk's sign-in): refused, it does not open, and
// openError() says why (a failure of kind EngineTrouble::SignedOut).
class TransactionGuard {
public:
    // prepared, when given, serves an outermost transaction; a nested one is a savepoint as ever.
    explicit TransactionGuard(QSqlDatabase db, TransactionStatements *prepared = nullptr);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    bool isOpen() const { return m_open; }
    bool isNested() const { return !m_savepoint.isEmpty(); }
    QString openError() const { return m_openError; }
    // Whether the last failure (to open or to commit) was the database's own trouble: busy
    // past the timeout, full, read-only.
    bool databaseFault() const { return m_fault; }

    // False, with the failure's sentence, when the commit failed; the change is then rolled back.
    bool commit(QString *error = nullptr);

    // Whether the connection is inside a transaction, asked of SQLite itself.
    static bool inTransaction(const QSqlDatabase &db);

private:
    void rollback();
    // Runs the prepared statement given, or (nested, or none prepared) the text prepared for
    // this one run; a failure records whether the database itself failed.
    bool run(SqlQuery *&prepared, const QString &statement, std::unique_ptr<SqlQuery> *once, QString *error);

    QSqlDatabase m_db;
    TransactionStatements *m_prepared = nullptr;
    QString m_savepoint;
    QString m_openError;
    bool m_open = false;
    bool m_fault = false;
};

} // namespace quellora
