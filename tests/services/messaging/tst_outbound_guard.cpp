#include "services/messaging/OutboundGuard.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace quellora;

namespace {

// Child mode: connects the way the gateways do and says how far it got. Even if the guard
// let an outside host through, the connection would end at a loopback proxy that is not
// there, so nothing leaves the machine and no name is looked up here.
int runConnection(const QString &mode, const QString &host, quint16 port) {
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 1));
    if (mode == QLatin1String("tls")) {
        QSslSocket socket;
        connectToPeerEncrypted(socket, host, port);
        socket.waitForEncrypted(5000);
    } else {
        QTcpSocket socket;
        connectToPeer(socket, host, port);
        socket.waitForConnected(5000);
    }
    fputs("let through", stdout);
    return 0;
}

} // namespace

class OutboundGuardTest : public QObject {
    Q_OBJECT

private slots:
    void isLoopbackHost_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("top of 127/8") << "127.255.255.254" << true;
        QTest::newRow("inside 127/8") << "127.5.0.201" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("IPv6 loopback written long") << "0:0:0:0:0:0:0:1" << true;
        QTest::newRow("just above 127/8") << "128.0.0.1" << false;
        QTest::newRow("just below 127/8") << "126.255.255.255" << false;
        QTest::newRow("any address") << "0.0.0.0" << false;
        QTest::newRow("IPv6 any address") << "::" << false;
        QTest::newRow("private network") << "192.168.1.10" << false;
        QTest::newRow("documentation network") << "203.0.113.5" << false;
        QTest::newRow("localhost is a name") << "localhost" << false;
        QTest::newRow("name that looks like loopback") << "127.0.0.1.example.com" << false;
        QTest::newRow("provider host") << "api.twilio.com" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("with a port") << "127.0.0.1:8080" << false;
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

    // The switch comes from the environment alone here: the child never sets it itself.
    void outsidePeerEndsTheProgram_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain, provider name") << "plain"
                                              << "smtp.gmail.com" << true;
        QTest::newRow("plain, localhost by name") << "plain"
                                                  << "localhost" << true;
        QTest::newRow("plain, outside address") << "plain"
                                                << "203.0.113.5" << true;
        QTest::newRow("TLS, provider name") << "tls"
                                            << "api.mspace.co.ke" << true;
        QTest::newRow("TLS, any address") << "tls"
                                          << "0.0.0.0" << true;
        QTest::newRow("plain, loopback") << "plain"
                                         << "127.0.0.1" << false;
        QTest::newRow("TLS, IPv6 loopback") << "tls"
                                            << "::1" << false;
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
