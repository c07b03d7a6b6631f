#pragma once

#include "core/database/SqliteHandle.h"

#include <QSqlDatabase>

#include <utility>

#include <sqlite3.h>

namespace quellora::test {

// Counts the steps SQLite takes on a connection while it lives: how a test tells a look-up
// through an index from a walk of a table.
class SqliteSteps {
public:
    explicit SqliteSteps(const QSqlDatabase &db) : m_connection(sqliteConnection(db)) {
        if (m_connection)
            sqlite3_progress_handler(
                m_connection, 1,
                [](void *counted) {
                    ++*static_cast<int *>(counted);
                    return 0;
                },
                &m_steps);
    }
    ~SqliteSteps() {
        if (m_connection) sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
    }
    SqliteSteps(const SqliteSteps &) = delete;
    SqliteSteps &operator=(const SqliteSteps &) = delete;

    bool ok() const { return m_connection != nullptr; }
    // The steps taken since the last call.
    int take() { return std::exchange(m_steps, 0); }

private:
    sqlite3 *m_connection = nullptr;
    int m_steps = 0;
};

} // namespace quellora::test
