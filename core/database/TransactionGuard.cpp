#include "core/database/TransactionGuard.h"

#include "core/accounts/ActingUser.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"

#include <QAtomicInteger>

namespace quellora {

namespace {

QAtomicInteger<quint64> g_savepointSerial;

// Whether the session the write is made for may still write, asked once the transaction holds
// the write lock: no other connection can change the account between this answer and the
// commit, whatever the write waited on before (another desk's long change, a question, a long
// part). The operation's own session when it carries one (a phone's request, a long part on a
// worker), else the desk's sign-in on the desk's connection. The checks' own reads open no
// transaction; this guards against one that would.
QString writeRefusal(const QSqlDatabase &db) {
    thread_local bool asking = false;
    if (asking) return {};
    asking = true;
    const QString refusal =
        ActingUserScope::current() ? ActingUserScope::sessionRefusal(db) : askDeskAdmission(db);
    asking = false;
    return refusal;
}

} // namespace

TransactionStatements::TransactionStatements(const QSqlDatabase &db)
    : m_begin(db, QStringLiteral("BEGIN IMMEDIATE")), m_commit(db, QStringLiteral("COMMIT")),
      m_rollback(db, QStringLiteral("ROLLBACK")) {}

bool TransactionGuard::inTransaction(const QSqlDatabase &db) {
    return sqliteInTransaction(db);
}

TransactionGuard::TransactionGuard(QSqlDatabase db, TransactionStatements *prepared)
    : m_db(std::move(db)), m_prepared(prepared) {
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
    std::unique_ptr<SqlQuery> once;
    SqlQuery *begin = prepared ? &prepared->m_begin : nullptr;
    m_open = run(begin, statement, &once, &m_openError);
    if (!m_open || isNested()) return;
    if (const QString refusal = writeRefusal(m_db); !refusal.isEmpty()) {
        rollback();
        m_openError = refusal;
        FailureWatch::note(EngineTrouble::SignedOut, refusal);
    }
}

TransactionGuard::~TransactionGuard() {
    if (m_open) rollback();
}

bool TransactionGuard::run(SqlQuery *&prepared, const QString &statement, std::unique_ptr<SqlQuery> *once,
                           QString *error) {
    if (isNested() || !prepared) {
        *once = std::make_unique<SqlQuery>(m_db, statement);
        prepared = once->get();
    }
    const bool done = prepared->exec(error);
    m_fault = !done && prepared->databaseFault();
    return done;
}

bool TransactionGuard::commit(QString *error) {
    if (!m_open) {
        if (error) *error = m_openError.isEmpty() ? QStringLiteral("No transaction is open.") : m_openError;
        return false;
    }
    QString reason;
    std::unique_ptr<SqlQuery> once;
    SqlQuery *end = m_prepared ? &m_prepared->m_commit : nullptr;
    if (run(end, isNested() ? QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint : QStringLiteral("COMMIT"),
            &once, &reason)) {
        m_open = false;
        return true;
    }
    if (error) *error = reason;
    rollback();
    return false;
}

void TransactionGuard::rollback() {
    m_open = false;
    // A setting written inside the change and read into a cache before the rollback would
    // otherwise be kept as the school's: the caches of settings read again.
    SettingsStore::noteChanged();
    if (isNested()) {
        // Undoes the savepoint's work and removes it, leaving the caller's transaction open.
        execStatement(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        execStatement(m_db, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } else if (inTransaction(m_db)) {
        if (m_prepared)
            m_prepared->m_rollback.exec();
        else
            execStatement(m_db, QStringLiteral("ROLLBACK"));
    }
}

} // namespace quellora
