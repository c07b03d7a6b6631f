#pragma once

#include <QSqlDatabase>
#include <QString>

namespace quellora {

// One multi-statement change. Outside any transaction it takes the write lock at once
// (BEGIN IMMEDIATE), so a change that reads before it writes (the audit chain's last hash,
// a stock level) cannot be overtaken by another writer between the two. Inside an open
// transaction it becomes a savepoint, so writers compose: the outermost commit decides. A
// failed or forgotten commit rolls back when the guard leaves scope, so no early return can
// leave half a change behind.
class TransactionGuard {
public:
    explicit TransactionGuard(QSqlDatabase db);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    bool isOpen() const { return m_open; }
    bool isNested() const { return !m_savepoint.isEmpty(); }
    QString openError() const { return m_openError; }
    // Whether the last failure (to open or to commit) was the database's own trouble: busy
    // past the timeout, full, read-only.
    bool databaseFault() const { return m_fault; }

    // False, with the driver's text, when the commit failed; the change is then rolled back.
    bool commit(QString *error = nullptr);

    // Whether the connection is inside a transaction, asked of SQLite itself.
    static bool inTransaction(const QSqlDatabase &db);

private:
    void rollback();

    QSqlDatabase m_db;
    QString m_savepoint;
    QString m_openError;
    bool m_open = false;
    bool m_fault = false;
};

} // namespace quellora
