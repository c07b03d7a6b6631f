#pragma once

// The scene of the portal's route tests: the program's one LAN server listening on a free
// loopback port for the whole run, and for each test function a fresh school with the clock
// pinned and the desktop's own user signed in, a principal whose name no portal request may
// take or lend.

#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "core/util/LoopbackGuard.h"
#include "services/portal/SchoolLanServer.h"
#include "services/timetable/TimetableFixture.h"
#include "support/PortalClient.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QTest>

#include <memory>

namespace quellora::test {

class PortalRouteSchool {
public:
    // For initTestCase: false when nothing could listen, or not on loopback alone.
    bool listen() {
        setApplicationIdentity();
        if (!loopbackOnly()) return false;
        qunsetenv("QUELLORA_DEMO_HARDWARE");
        m_scratch = std::make_unique<ScratchDatabase>();
        return server()->start(0);
    }

    // For init: the school before each test function, the clock standing at now.
    bool open(const QDateTime &now) {
        Clock::pin(now);
        m_scratch.reset();
        m_scratch = std::make_unique<ScratchDatabase>();
        if (!m_scratch->ok()) return false;
        DatabaseManager::instance()->setCurrentUser(
            userWithRole(QStringLiteral("Principal"), QStringLiteral("desk"), QStringLiteral("Desk User")));
        return true;
    }

    // For cleanup and cleanupTestCase.
    void close() {
        m_scratch.reset();
        Clock::unpin();
    }

    SchoolLanServer *server() const { return SchoolLanServer::instance(); }
    QSqlDatabase db() const { return m_scratch->db(); }
    QString path() const { return m_scratch->path(); }
    QString token(const QString &user, const QString &role) const {
        return server()->issueSessionToken(user, role);
    }

    // A route's gate as a caller meets it: an empty refusal lets the request through to its
    // handler (neither refused nor unknown); otherwise it is refused with exactly that body.
    static void checkGate(const PortalReply &got, const QByteArray &refusal) {
        if (refusal.isEmpty()) {
            QVERIFY2(got.status != 403 && got.status != 404, got.body.constData());
            return;
        }
        QCOMPARE(got.status, 403);
        QCOMPARE(got.reason, QByteArray("Forbidden"));
        QCOMPARE(got.body, refusal);
    }

private:
    std::unique_ptr<ScratchDatabase> m_scratch;
};

} // namespace quellora::test
