#pragma once

// The test object most main-window tests share: the program prepared once and a fresh
// school around every test, with a hook on either side for what a test object adds.

#include "MainWindowFixture.h"

#include <QObject>
#include <QTest>

#include <memory>

namespace quellora::test {

class MainWindowTestBase : public QObject {
    Q_OBJECT

protected:
    // Runs after the fresh school is ready; a failed check here skips the test.
    virtual void afterFixtureReady() {}
    // Runs after the school of the finished test is gone.
    virtual void afterFixtureGone() {}

    std::unique_ptr<MainWindowFixture> m_fixture;

private slots:
    void initTestCase() { MainWindowFixture::prepareProgram(); }

    void init() {
        m_fixture = std::make_unique<MainWindowFixture>();
        QVERIFY(m_fixture->ok());
        afterFixtureReady();
    }

    void cleanup() {
        m_fixture.reset();
        afterFixtureGone();
    }
};

} // namespace quellora::test
