#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/OutboundGuard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "support/Sanitized.h"

#if defined(QUELLORA_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

using namespace quellora;
using namespace Qt::StringLiterals;

namespace {

// Child mode: connects or posts the way the gateways do and says how far it got. Even if the guard
// let an outside host through, the connection would end at a loopback proxy that is not
// there, so nothing leaves the machine and no name is looked up here.
int runConnection(const QString &mode, const QString &host, quint16 port) {
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 1));
    if (mode == QLatin1String("post")) {
        QUrl url;
        url.setScheme(u"https"_s);
        url.setHost(host);
        url.setPort(port);
        url.setPath(u"/smsapi/v2/sendtext"_s);
        QNetworkReply *reply =
            CommunicationGatewayManager::instance()->postRequest(QNetworkRequest(url), "{}");
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
    } else if (mode == QLatin1String("tls")) {
        QSslSocket socket;
        connectToPeerEncrypted(socket, host, port);
        socket.waitForEncrypted(5000);
    } else {
        QTcpSocket socket;
        connectToPeer(socket, host, port);
        socket.waitForConnected(5000);
    }
    fputs("let through", stdout);
    fflush(stdout);
#if defined(QUELLORA_ADDRESS_SANITIZER)
    // The leak check runs here, over everything the child did, rather than after static
    // teardown: there the gateway manager's network access manager waits only a bounded time
    // for its worker thread and then abandons it, and under a loaded sanitized run that thread
    // is often still busy, so its objects would be reported as leaked and the child aborted.
    __lsan_do_leak_check();
#endif
    return 0;
}

} // namespace

class OutboundGuardTest : public QObject {
    Q_OBJECT

private slots:
    void isLoopbackHost_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << u"127.0.0.1"_s << true;
        QTest::newRow("top of 127/8") << u"127.255.255.254"_s << true;
        QTest::newRow("inside 127/8") << u"127.5.0.201"_s << true;
        QTest::newRow("IPv6 loopback") << u"::1"_s << true;
        QTest::newRow("IPv6 loopback written long") << u"0:0:0:0:0:0:0:1"_s << true;
        QTest::newRow("just above 127/8") << u"128.0.0.1"_s << false;
        QTest::newRow("just below 127/8") << u"126.255.255.255"_s << false;
        QTest::newRow("any address") << u"0.0.0.0"_s << false;
        QTest::newRow("IPv6 any address") << u"::"_s << false;
        QTest::newRow("private network") << u"192.168.1.10"_s << false;
        QTest::newRow("documentation network") << u"203.0.113.5"_s << false;
        QTest::newRow("localhost is a name") << u"localhost"_s << false;
        QTest::newRow("name that looks like loopback") << u"127.0.0.1.example.com"_s << false;
        QTest::newRow("provider host") << u"api.twilio.com"_s << false;
        QTest::newRow("empty") << u""_s << false;
        QTest::newRow("with a port") << u"127.0.0.1:8080"_s << false;
    }

    void isLoopbackHost() {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        QCOMPARE(quellora::isLoopbackHost(host), loopback);
    }

    // Every test runs through the test runner, which turns the guard on for the whole run.
    void testRunnerTurnsTheGuardOn() { QVERIFY(loopbackOnly()); }

    void loopbackPeerIsReached() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket socket;
        connectToPeer(socket, QStringLiteral("127.0.0.1"), server.serverPort());
        QVERIFY(server.waitForNewConnection(5000));
        QVERIFY(socket.waitForConnected(5000));
    }

    // The switch comes from the environment alone here: the child never sets it itself. Only
    // literal addresses and "localhost" are tried, so a broken guard would not even send a
    // name to the resolver.
    void outsidePeerEndsTheProgram_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain, private address") << u"plain"_s << u"192.168.1.10"_s << true;
        QTest::newRow("plain, localhost by name") << u"plain"_s << u"localhost"_s << true;
        QTest::newRow("plain, outside address") << u"plain"_s << u"203.0.113.5"_s << true;
        QTest::newRow("TLS, outside IPv6 address") << u"tls"_s << u"2001:db8::1"_s << true;
        QTest::newRow("TLS, any address") << u"tls"_s << u"0.0.0.0"_s << true;
        QTest::newRow("HTTP request, IPv6 any address") << u"post"_s << u"::"_s << true;
        QTest::newRow("HTTP request, outside address") << u"post"_s << u"198.51.100.7"_s << true;
        QTest::newRow("HTTP request, localhost by name") << u"post"_s << u"localhost"_s << true;
        QTest::newRow("plain, loopback") << u"plain"_s << u"127.0.0.1"_s << false;
        QTest::newRow("HTTP request, loopback") << u"post"_s << u"127.0.0.1"_s << false;
        QTest::newRow("HTTP request, IPv6 loopback") << u"post"_s << u"::1"_s << false;
        QTest::newRow("TLS, IPv6 loopback") << u"tls"_s << u"::1"_s << false;
    }

    void outsidePeerEndsTheProgram() {
        QFETCH(QString, mode);
        QFETCH(QString, host);
        QFETCH(bool, refused);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUELLORA_LOOPBACK_ONLY"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Port 9 (discard) is closed on any test machine; the refusal comes before it matters.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--connect"), mode, host, QStringLiteral("9")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAllStandardOutput();
        const QByteArray errors = child.readAllStandardError();
        if (refused) {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            const QByteArray refusal = QByteArray("Messaging peer \"") + host.toUtf8() + "\" refused";
            QVERIFY2(errors.contains(refusal), errors.constData());
            QVERIFY(output.isEmpty());
        } else {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(output, QByteArray("let through"));
        }
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--connect") == 0)
        return runConnection(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             quint16(QByteArray(argv[4]).toUShort()));
    OutboundGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outbound_guard.moc"
