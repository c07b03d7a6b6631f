#pragma once

// The frame the finance, welfare and store tests run in: the application identity that places
// the database, and a fresh school (FinanceSchool) around each test function so no test sees
// what another left behind.

#include "FinanceFixture.h"
#include "support/SqliteSteps.h"

#include "core/database/SqliteHandle.h"

#include <QObject>
#include <QTest>

#include <memory>
#include <utility>

#include <sqlite3.h>

namespace quellora::test {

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
