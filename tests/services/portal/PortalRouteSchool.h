#pragma once

// The scene of the portal's route tests: the program's one LAN server listening on a free
// loopback port for the whole run, and for each test function a fresh school with the clock
// pinned and the desktop's own user signed in, a principal whose name no portal request may
// take or lend.

#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "core/util/LoopbackGuard.h"
#include "services/portal/SchoolLanServer.h"
#include "services/timetable/TimetableFixture.h"
#include "support/PortalClient.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QTest>

#include <functional>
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

    // For init, after open, in tests that hold the file's write lock: a write waits that short a
    // while for it, not the usual five seconds, until close.
    void waitBrieflyForHeldWrites() {
        DatabaseManager::setBusyTimeout(200);
        m_briefWaits = true;
    }

    // For cleanup and cleanupTestCase.
    void close() {
        if (m_briefWaits) DatabaseManager::setBusyTimeout(5000);
        m_briefWaits = false;
        m_scratch.reset();
        Clock::unpin();
    }

    SchoolLanServer *server() const { return SchoolLanServer::instance(); }
    QSqlDatabase db() const { return m_scratch->db(); }
    QString path() const { return m_scratch->path(); }
    QString token(const QString &user, const QString &role) const {
        return server()->issueSessionToken(user, role);
    }

    // The school's records as a repeated press must leave them: every table but the portal's own
    // sign-in counts and kept answers.
    QString schoolRecords() const {
        QStringList tables = schemaTables();
        tables.removeAll(QStringLiteral("portal_request_answers"));
        tables.removeAll(QStringLiteral("portal_sign_in_failures"));
        return dumpTables(db(), tables);
    }

    // One press of a button that arrives three times: once, then with the same request id in the
    // header, and (a POST) as the body's "request_id" member, each on a connection of its own.
    // Empty when the first was done ("ok" true) and each repeat got its answer byte for byte
    // while the school's records, and what `outside` reads (messages sent, devices asked), stayed
    // as the first left them; otherwise what went wrong.
    QString pressArrivingThriceFindings(PortalClient &client, const QByteArray &method, const QString &path,
                                        const QString &token, const QByteArray &body,
                                        const std::function<QString()> &outside = {}) {
        const QByteArray press = "press-" + QByteArray::number(++m_presses);
        const auto state = [&]() -> QString { return schoolRecords() + (outside ? outside() : QString()); };
        const PortalReply first = client.send(method, path, token, body, press);
        if (first.status != 200 || !first.json().value(QLatin1String("ok")).toBool())
            return QStringLiteral("the press was not done: %1 %2")
                .arg(first.status)
                .arg(QString::fromUtf8(first.body));
        const QString done = state();
        QJsonObject withId = QJsonDocument::fromJson(body).object();
        withId.insert(QStringLiteral("request_id"), QString::fromLatin1(press));
        QList<std::pair<QString, PortalReply>> repeats{
            {QStringLiteral("header"), client.send(method, path, token, body, press)}};
        const bool sameAfterHeader = state() == done;
        if (method == "POST")
            repeats.append(
                {QStringLiteral("body member"),
                 client.send(method, path, token, QJsonDocument(withId).toJson(QJsonDocument::Compact))});
        for (const auto &[how, again] : std::as_const(repeats))
            if (again.status != first.status || again.reason != first.reason || again.body != first.body)
                return QStringLiteral("the press again (%1) got %2 %3, not %4 %5")
                    .arg(how)
                    .arg(again.status)
                    .arg(QString::fromUtf8(again.body))
                    .arg(first.status)
                    .arg(QString::fromUtf8(first.body));
        if (!sameAfterHeader) return QStringLiteral("the press again (header) stored again");
        if (state() != done) return QStringLiteral("the press again (body member) stored again");
        return QString();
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
    int m_presses = 0;
    bool m_briefWaits = false;
};

} // namespace quellora::test
