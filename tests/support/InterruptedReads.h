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
// connection: a read that fails while the writes around it succeed. Given a number of runs, only
// that many are, and the later ones go through: the first reads of an operation fail, those
// after them do not. Given runs to let through first, the reads before those fail go through.
class InterruptedReads {
public:
    InterruptedReads(const QSqlDatabase &db, QByteArray marker, int runs = -1, int passing = 0)
        : m_connection(sqliteConnection(db)), m_marker(std::move(marker)), m_left(runs), m_passing(passing) {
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
    // How many of the runs given are still to be interrupted.
    int left() const { return m_left; }

private:
    static int started(unsigned, void *self, void *, void *sql) {
        auto *reads = static_cast<InterruptedReads *>(self);
        reads->m_running =
            reads->m_left != 0 && sql && QByteArray(static_cast<const char *>(sql)).contains(reads->m_marker);
        if (reads->m_running && reads->m_passing > 0) {
            --reads->m_passing;
            reads->m_running = false;
        }
        if (reads->m_running && reads->m_left > 0) --reads->m_left;
        return 0;
    }
    static int step(void *self) { return static_cast<InterruptedReads *>(self)->m_running ? 1 : 0; }

    sqlite3 *m_connection = nullptr;
    QByteArray m_marker;
    int m_left = -1;
    int m_passing = 0;
    bool m_running = false;
};

} // namespace quellora::test
