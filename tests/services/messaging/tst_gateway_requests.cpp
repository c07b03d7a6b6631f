/*
 * Posts through the gateway manager to HTTP peers on loopback and compares what a peer recorded
 * with what the caller built. A peer has to listen first, because the provider override is made
 * from its port; the override then stands before the provider address is built and the request
 * sent. A small helper waits for the asynchronous reply, so the checks can read its status and
 * body directly.
 */
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/ProviderHosts.h"
#include "support/LoopbackHttpPeer.h"
#include "support/LoopbackProviders.h"
#include "support/TestDatabase.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

using ReplyPointer = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)>;

ReplyPointer postAndWait(const QNetworkRequest &request, const QByteArray &body) {
    // The caller owns the reply. Deletion goes through the event loop, since Qt does not allow a
    // reply to be deleted inside a slot connected to its own finished signal.
    ReplyPointer reply(CommunicationGatewayManager::instance()->postRequest(request, body),
                       [](QNetworkReply *r) { r->deleteLater(); });
    // A reply that has already finished emits no second signal, so waiting on it would use up the
    // full 10 seconds. The result of the wait is dropped: after a timeout the reply comes back
    // unfinished, which is why callers check isFinished first.
    if (!reply->isFinished()) QSignalSpy(reply.get(), &QNetworkReply::finished).wait(10000);
    return reply;
}

} // namespace

class GatewayRequestsTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that it is created after the application identity is set and released in
    // cleanupTestCase.
    std::unique_ptr<ScratchDatabase> m_database;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
    }
    void cleanupTestCase() { m_database.reset(); }

    // A provider address built from the host table reaches the fake that the override names,
    // with the method, path, headers and body the caller gave.
    void requestReachesTheFake() {
        LoopbackHttpPeer provider;
        QVERIFY(provider.listen());
        LoopbackProviders fake(provider.port());
        provider.setReply({202, "Accepted", {}, "queued"});

        QNetworkRequest request(QUrl(providerUrl(ProviderHost::TermiiApi, u"/api/sms/send"_s)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        request.setRawHeader("apikey", "key-123");
        const ReplyPointer reply = postAndWait(request, R"({"to":["254711222333"]})");

        QVERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 202);
        QCOMPARE(reply->readAll(), QByteArray("queued"));
        QCOMPARE(provider.requests().size(), 1);
        const LoopbackHttpPeer::Request &received = provider.requests().first();
        QCOMPARE(received.method, QByteArray("POST"));
        QCOMPARE(received.target, QByteArray("/api/sms/send"));
        QCOMPARE(received.header("apikey"), QByteArray("key-123"));
        QCOMPARE(received.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(received.body, QByteArray(R"({"to":["254711222333"]})"));
    }

    // A redirect is the provider's answer, not a place to go: the reply ends with it and the
    // target it names never hears from us, whatever the caller asked for.
    void redirectsAreNotFollowed_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("callerPolicy"); // -1: none set
        QTest::newRow("301") << 301 << -1;
        QTest::newRow("302") << 302 << -1;
        QTest::newRow("303") << 303 << -1;
        // Under HTTP, 307 and 308 keep the method and body, so following one would post the
        // message again to the other host.
        QTest::newRow("307") << 307 << -1;
        QTest::newRow("308") << 308 << -1;
        // This policy lets Qt follow redirects that do not drop from https to http, so the row
        // shows that the request's own attribute does not win.
        QTest::newRow("302, caller asked to follow") << 302 << int(QNetworkRequest::NoLessSafeRedirectPolicy);
    }

    void redirectsAreNotFollowed() {
        QFETCH(int, status);
        QFETCH(int, callerPolicy);
        LoopbackHttpPeer provider;
        LoopbackHttpPeer elsewhere;
        QVERIFY(provider.listen());
        QVERIFY(elsewhere.listen());
        LoopbackProviders fake(provider.port());
        provider.setReply({status, "Moved", {{"Location", elsewhere.url("/collect")}}, {}});

        QNetworkRequest request(QUrl(providerUrl(ProviderHost::MspaceSmsApi, u"/smsapi/v2/sendtext"_s)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        if (callerPolicy >= 0) request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, callerPolicy);
        const ReplyPointer reply = postAndWait(request, "{}");

        QVERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(reply->url(), request.url());
        QCOMPARE(provider.requests().size(), 1);
        // Counts connections, not requests, so merely opening a socket to the redirect target
        // fails the test.
        QCOMPARE(elsewhere.connections(), 0);
    }
};

QTEST_GUILESS_MAIN(GatewayRequestsTest)
#include "tst_gateway_requests.moc"
