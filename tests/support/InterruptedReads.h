#pragma once

// Reads that fail while the writes around them succeed: what a damaged page, a busy disk or an
// interrupted statement does to one read of an operation.

#include "core/database/SqliteHandle.h"

#include <QByteArray>
#include <QSqlDatabase>

#include <utility>

#include <sqlite3.h>

namespace quellora::test {

// While it lives, every run of a statement whose text holds the marker is interrupted on the
// connection: a read that fails while the writes around it succeed.
class InterruptedReads {
public:
    InterruptedReads(const QSqlDatabase &db, QByteArray marker)
        : m_connection(sqliteConnection(db)), m_marker(std::move(marker)) {
        if (!m_connection) return;
        sqlite3_trace_v2(m_connection, SQLITE_TRACE_STMT, &InterruptedReads::started, this);
        sqlite3_progress_handler(m_connection, 1, &InterruptedReads::step, this);
    }
    ~InterruptedReads() {
        if (!m_connection) return;
        sqlite3_trace_v2(m_connection, 0, nullptr, nullptr);
        sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
    }
    InterruptedReads(const InterruptedReads &) = delete;
    InterruptedReads &operator=(const InterruptedReads &) = delete;

    bool ok() const { return m_connection != nullptr; }

private:
    static int started(unsigned, void *self, void *, void *sql) {
        auto *reads = static_cast<InterruptedReads *>(self);
        reads->m_running = sql && QByteArray(static_cast<const char *>(sql)).contains(reads->m_marker);
        return 0;
    }
    static int step(void *self) { return static_cast<InterruptedReads *>(self)->m_running ? 1 : 0; }

    sqlite3 *m_connection = nullptr;
    QByteArray m_marker;
    bool m_running = false;
};

} // namespace quellora::test
