#pragma once

#include "core/database/SqliteHandle.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>

#include <sqlite3.h>

namespace quellora::test {

// The statements a piece of work runs on a connection, their values left unbound.
inline QStringList statementsRunBy(const QSqlDatabase &db, const std::function<void()> &work) {
    QStringList statements;
    sqlite3 *connection = sqliteConnection(db);
    if (!connection) return statements;
    sqlite3_trace_v2(
        connection, SQLITE_TRACE_STMT,
        [](unsigned, void *seen, void *, void *text) {
            static_cast<QStringList *>(seen)->append(QString::fromUtf8(static_cast<const char *>(text)));
            return 0;
        },
        &statements);
    work();
    sqlite3_trace_v2(connection, 0, nullptr, nullptr);
    return statements;
}

// The steps of the plan SQLite makes for a statement's own text; empty when it cannot prepare it.
inline QStringList planOf(const QSqlDatabase &db, const QString &statement) {
    QStringList steps;
    sqlite3 *connection = sqliteConnection(db);
    sqlite3_stmt *plan = nullptr;
    const QByteArray explain = "EXPLAIN QUERY PLAN " + statement.toUtf8();
    if (!connection || sqlite3_prepare_v2(connection, explain.constData(), -1, &plan, nullptr) != SQLITE_OK) {
        sqlite3_finalize(plan);
        return steps;
    }
    while (sqlite3_step(plan) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3)));
    sqlite3_finalize(plan);
    return steps;
}

} // namespace quellora::test
