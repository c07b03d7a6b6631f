#pragma once

// The frame the finance, welfare and store tests run in: the application identity that places
// the database, and a fresh school (FinanceSchool) around each test function so no test sees
// what another left behind.

#include "FinanceFixture.h"

#include "core/database/SqliteHandle.h"

#include <QObject>
#include <QTest>

#include <memory>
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

class FinanceSchoolTest : public QObject {
    Q_OBJECT

public:
    // The wait the production connection is opened with.
    static constexpr int kUsualBusyTimeoutMs = 5000;
    // A connection only reads the busy timeout when it opens, so a test that holds a lock on
    // purpose says so here and its writers give up at once instead of after the usual wait.
    static constexpr int kShortBusyTimeoutMs = 100;

    explicit FinanceSchoolTest(int busyTimeoutMs = kUsualBusyTimeoutMs) : m_busyTimeoutMs(busyTimeoutMs) {}

protected:
    // The test's own rows in the fresh school. May fail with QVERIFY; a failure here skips the
    // test function.
    virtual void fillSchool() {}

    std::unique_ptr<FinanceSchool> m_school;

private slots:
    void initTestCase() { setApplicationIdentity(); }
    void init() {
        DatabaseManager::setBusyTimeout(m_busyTimeoutMs);
        m_school = std::make_unique<FinanceSchool>();
        QVERIFY(m_school->ok());
        fillSchool();
    }
    void cleanup() {
        m_school.reset();
        DatabaseManager::setBusyTimeout(kUsualBusyTimeoutMs);
    }

private:
    const int m_busyTimeoutMs;
};

} // namespace quellora::test
