#include "core/database/TransactionGuard.h"

#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"

#include <QAtomicInteger>

namespace quellora {

namespace {

QAtomicInteger<quint64> g_savepointSerial;

} // namespace

bool TransactionGuard::inTransaction(const QSqlDatabase &db) {
    return sqliteInTransaction(db);
}

TransactionGuard::TransactionGuard(QSqlDatabase db) : m_db(std::move(db)) {
    if (!m_db.isOpen()) {
        m_openError = QStringLiteral("The database is not open.");
        m_fault = true;
        return;
    }
    QString statement = QStringLiteral("BEGIN IMMEDIATE");
    if (inTransaction(m_db)) {
        m_savepoint = QStringLiteral("quellora_sp_%1").arg(++g_savepointSerial);
        statement = QStringLiteral("SAVEPOINT ") + m_savepoint;
    }
    SqlQuery begin(m_db, statement);
    m_open = begin.exec(&m_openError);
    m_fault = !m_open && begin.databaseFault();
}

TransactionGuard::~TransactionGuard() {
    if (m_open) rollback();
}

bool TransactionGuard::commit(QString *error) {
    if (!m_open) {
        if (error) *error = m_openError.isEmpty() ? QStringLiteral("No transaction is open.") : m_openError;
        return false;
    }
    QString reason;
    SqlQuery end(m_db,
                 isNested() ? QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint : QStringLiteral("COMMIT"));
    if (end.exec(&reason)) {
        m_open = false;
        return true;
    }
    m_fault = end.databaseFault();
    if (error) *error = reason;
    rollback();
    return false;
}

void TransactionGuard::rollback() {
    m_open = false;
    if (isNested()) {
        // Undoes the savepoint's work and removes it, leaving the caller's transaction open.
        execStatement(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        execStatement(m_db, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } else if (inTransaction(m_db)) {
        execStatement(m_db, QStringLiteral("ROLLBACK"));
    }
}

} // namespace quellora
