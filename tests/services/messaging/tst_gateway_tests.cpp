/*
 * Runs the SMS, WhatsApp and email connection tests against a peer on loopback and checks the one
 * report each run gives. A data row names the channel, the kind of peer, a change to the base
 * settings, and the expected result and message prefix. The test body starts the peer, points the
 * provider hosts and the implicit TLS port at it, applies the row's change and then puts the real
 * port into the settings. Those settings travel as a separate argument, so the stored
 * configuration and the last ids of two tables must be the same afterwards.
 */
#include "DeliveryFixture.h"
#include "services/messaging/SmtpClient.h"
#include "support/LoopbackProviders.h"
#include "support/LoopbackSmtpPeer.h"
#include "support/TestCertificates.h"

#include <QTcpServer>
#include <QTest>

#include <functional>
#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

using ConfigChange = std::function<void(GatewayConfig &)>;
// Lets the data table carry a function as a column value. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(ConfigChange)

namespace {

// The settings and the SMTP peer's arguments both use this pair, so a login succeeds unless a row
// changes the settings' side.
const QString kUser = u"bursar@shule.example.org"_s;
const QString kPassword = u"smtp-pass-9f3e"_s;

// Settings with every channel filled; each case changes what it tests. PORT in a text is
// the peer's port.
GatewayConfig baseConfig() {
    GatewayConfig config = gateways()->config();
    config.sms_provider = u"twilio"_s;
    config.sms_api_key = u"sms-key-1234"_s;
    config.sms_sender_id = u"SHULE"_s;
    config.sms_endpoint = u"http://127.0.0.1:PORT/smsapi/v2/sendtext"_s;
    config.whatsapp_provider = u"mspace"_s;
    config.whatsapp_api_key = u"wa-key-1234"_s;
    config.whatsapp_endpoint = u"https://127.0.0.1:PORT/newSMS/WhatsAppAPI"_s;
    config.email_delivery_mode = u"json_api"_s;
    config.email_provider = u"mspace"_s;
    config.email_api_key = u"mail-key-1234"_s;
    config.email_api_url = u"https://127.0.0.1:PORT/email/api/send"_s;
    config.sender_email = u"office@shule.example.org"_s;
    config.smtp_host = u"127.0.0.1"_s;
    // A number cannot hold the text PORT, so 0 marks the place that fillPort fills.
    config.smtp_port = 0; // PORT
    config.smtp_ssl = false;
    config.smtp_username = kUser;
    config.smtp_password = kPassword;
    return config;
}

void fillPort(GatewayConfig &config, quint16 port) {
    for (QString *text : {&config.sms_endpoint, &config.whatsapp_endpoint, &config.email_api_url})
        text->replace(u"PORT"_s, QString::number(port));
    // A port the row chose itself, such as 465, is kept.
    if (config.smtp_port == 0) config.smtp_port = port;
}

} // namespace

class GatewayTestsTest : public QObject {
    Q_OBJECT

private:
    DeliveryScene m_scene;
    TestCertificates m_certificates;

private slots:
    void initTestCase() {
        QVERIFY(m_scene.open());
        QVERIFY(m_certificates.ok());
        // Rows with the "tls" peer expect a verified handshake, so the authority must be trusted
        // before the first of them runs.
        m_certificates.trustAuthority();
    }
    void cleanupTestCase() { m_scene.close(); }

    // Each test against the peer it names: what it reports, exactly once, and that it logs
    // nothing and keeps nothing of the settings it was given.
    void connectionTests_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<ConfigChange>("change");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message"); // a prefix; PORT is the peer's port
        // Typed as ConfigChange because QTest compares a value's type with its column's; a bare
        // lambda would not match. The rows wrap their lambdas for the same reason.
        const ConfigChange none = [](GatewayConfig &) {};

        // The key is two blanks, not empty: a key of blanks alone counts as missing.
        QTest::newRow("sms no key") << u"sms"_s << u"none"_s
                                    << ConfigChange([](GatewayConfig &c) { c.sms_api_key = u"  "_s; })
                                    << false << u"Please enter your SMS API Key before testing."_s;
        QTest::newRow("sms no host") << u"sms"_s << u"none"_s << ConfigChange([](GatewayConfig &c) {
            c.sms_endpoint = u"http:///send"_s;
        }) << false << u"Invalid SMS endpoint URL."_s;
        QTest::newRow("sms plain reachable")
            << u"sms"_s << u"tcp"_s << none << true
            << u"Live HTTPS gateway reachable at http://127.0.0.1:PORT/smsapi/v2/sendtext (Provider: twilio, "
               "Sender ID: SHULE, Normalized Phone: 254711222333)."_s;
        // fillPort finds nothing to replace in an empty endpoint, so the peer's port in the
        // message comes from the provider override. The provider is still twilio here.
        QTest::newRow("sms default endpoint whatever the provider")
            << u"sms"_s << u"tcp"_s << ConfigChange([](GatewayConfig &c) { c.sms_endpoint.clear(); }) << true
            << u"Live HTTPS gateway reachable at http://127.0.0.1:PORT/smsapi/v2/sendtext"_s;
        QTest::newRow("sms refused") << u"sms"_s << u"refused"_s << none << false
                                     << u"TCP connection failed to 127.0.0.1:PORT (Connection refused)."_s;
        QTest::newRow("sms https trusted") << u"sms"_s << u"tls"_s << ConfigChange([](GatewayConfig &c) {
            c.sms_endpoint = u"https://127.0.0.1:PORT/send"_s;
        }) << true << u"Live HTTPS gateway reachable at https://127.0.0.1:PORT/send"_s;
        QTest::newRow("sms https rogue certificate")
            << u"sms"_s << u"rogue"_s
            << ConfigChange([](GatewayConfig &c) { c.sms_endpoint = u"https://127.0.0.1:PORT/send"_s; })
            << false << u"TLS connection failed to 127.0.0.1:PORT ("_s;
        // The listener completes the TCP connection but never answers the handshake, so this case
        // ends by running into the shortened time limit.
        QTest::newRow("sms https silent") << u"sms"_s << u"tcp"_s << ConfigChange([](GatewayConfig &c) {
            c.sms_endpoint = u"https://127.0.0.1:PORT/send"_s;
        }) << false << u"TLS connection failed to 127.0.0.1:PORT ("_s;

        QTest::newRow("whatsapp no key") << u"whatsapp"_s << u"none"_s << ConfigChange([](GatewayConfig &c) {
            c.whatsapp_api_key = u" "_s;
        }) << false << u"Please enter your WhatsApp API Key / Bearer Token before testing."_s;
        // Unlike SMS, an empty endpoint has no fallback for this provider and is reported as
        // invalid.
        QTest::newRow("whatsapp mspace without endpoint")
            << u"whatsapp"_s << u"none"_s
            << ConfigChange([](GatewayConfig &c) { c.whatsapp_endpoint.clear(); }) << false
            << u"Invalid WhatsApp endpoint URL."_s;
        // A peer that speaks in the clear at once: a test that dropped TLS for "http" would reach it.
        QTest::newRow("whatsapp http endpoint still TLS")
            << u"whatsapp"_s << u"smtp-plain"_s
            << ConfigChange([](GatewayConfig &c) { c.whatsapp_endpoint = u"http://127.0.0.1:PORT/wa"_s; })
            << false << u"TLS connection failed to 127.0.0.1 ("_s;
        // The configured endpoint points to port 1, not to the peer, so success shows that the
        // address came from the overridden host table.
        QTest::newRow("whatsapp meta_cloud ignores the endpoint")
            << u"whatsapp"_s << u"tls"_s << ConfigChange([](GatewayConfig &c) {
                   c.whatsapp_provider = u"meta_cloud"_s;
                   c.whatsapp_endpoint = u"https://127.0.0.1:1/elsewhere"_s;
               })
            << true << u"Live WhatsApp TLS endpoint reachable (127.0.0.1, Phone: 254711222333)."_s;
        QTest::newRow("whatsapp rogue certificate")
            << u"whatsapp"_s << u"rogue"_s << none << false << u"TLS connection failed to 127.0.0.1 ("_s;

        QTest::newRow("email json without key")
            << u"email"_s << u"none"_s << ConfigChange([](GatewayConfig &c) { c.email_api_key.clear(); })
            << false << u"Please enter your Email API Endpoint and API Key before testing."_s;
        QTest::newRow("email json bad url") << u"email"_s << u"none"_s << ConfigChange([](GatewayConfig &c) {
            c.email_api_url = u"https://"_s;
        }) << false << u"Invalid Email API endpoint URL: https://"_s;
        QTest::newRow("email json reachable")
            << u"email"_s << u"tls"_s << none << true
            << u"Live TLS handshake verified to https://127.0.0.1:PORT/email/api/send (Provider: mspace, "
               u"Sender: "
               "office@shule.example.org, Test Target: parent@example.org)."_s;
        QTest::newRow("email smtp without password")
            << u"email"_s << u"none"_s << ConfigChange([](GatewayConfig &c) {
                   c.email_delivery_mode = u"smtp"_s;
                   c.smtp_password.clear();
               })
            << false << u"Please provide SMTP Host, Username, and Password before testing."_s;
        QTest::newRow("email smtp plain loopback")
            << u"email"_s << u"smtp-plain"_s
            << ConfigChange([](GatewayConfig &c) { c.email_delivery_mode = u"smtp"_s; }) << true
            << u"Live SMTP authentication verified against 127.0.0.1:PORT without encryption (loopback server)."_s;
        // smtp_ssl stays false in the base settings; port 465 alone selects TLS from the first
        // byte. The message shows the peer's port because setImplicitTlsPort swaps it in for 465.
        QTest::newRow("email smtp implicit tls")
            << u"email"_s << u"smtp-tls"_s << ConfigChange([](GatewayConfig &c) {
                   c.email_delivery_mode = u"smtp"_s;
                   c.smtp_port = 465;
               })
            << true << u"Live TLS email authentication verified against 127.0.0.1:PORT."_s;
        // The peer still expects kPassword, so it refuses "guess", and its 535 answer must appear
        // in the report.
        QTest::newRow("email smtp wrong password")
            << u"email"_s << u"smtp-plain"_s << ConfigChange([](GatewayConfig &c) {
                   c.email_delivery_mode = u"smtp"_s;
                   c.smtp_password = u"guess"_s;
               })
            << false << u"SMTP authentication failed: 535 5.7.8 Authentication credentials invalid"_s;
    }

    void connectionTests() {
        QFETCH(QString, channel);
        QFETCH(QString, peer);
        QFETCH(ConfigChange, change);
        QFETCH(bool, ok);
        QFETCH(QString, message);

        const ShortLimit shortWaits(&GatewayTimeLimits::endpointConnectMs, 700);
        QTcpServer tcp;
        std::unique_ptr<LoopbackSmtpPeer> server;
        // Stays 1 for the "none" peer, where no server is started: those rows must fail on their
        // settings, before a connection is tried.
        quint16 port = 1;
        if (peer == "tcp"_L1 || peer == "refused"_L1) {
            QVERIFY(tcp.listen(QHostAddress::LocalHost));
            port = tcp.serverPort();
            // The port is read before closing, since a closed server reports 0. Nothing listens
            // there afterwards, so a connection is refused.
            if (peer == "refused"_L1) tcp.close();
        } else if (peer != "none"_L1) {
            // The SMTP peer also serves the SMS and WhatsApp rows that need TLS, where the
            // handshake alone decides the result.
            QStringList arguments{u"--user"_s, kUser, u"--password"_s, kPassword};
            if (peer != "smtp-plain"_L1) {
                const bool rogue = peer == "rogue"_L1;
                arguments << u"--mode"_s << u"tls"_s << u"--cert"_s << m_certificates.certificateFile(rogue)
                          << u"--key"_s << m_certificates.keyFile(rogue);
            }
            server = std::make_unique<LoopbackSmtpPeer>(arguments);
            QVERIFY(server->ok());
            port = server->port();
        }
        const LoopbackProviders fake(port);
        setImplicitTlsPort(port);

        GatewayConfig config = baseConfig();
        change(config);
        fillPort(config, port);
        const GatewayConfig saved = gateways()->config();
        const int notices = lastRowId(u"parent_notices"_s);
        const int audits = lastRowId(u"audit_logs"_s);

        // A list, not a single value, so that a second report shows up in the count.
        QList<QPair<bool, QString>> reports;
        const GatewayTestCallback report = [&reports](bool result, const QString &text) {
            reports.append({result, text});
        };
        // No event loop runs between this call and the count below, so the report has to arrive
        // before the call returns. The SMS number is given with plus sign, hyphens and a word in
        // brackets; the expected text has it as 254711222333.
        if (channel == "sms"_L1)
            gateways()->testSmsGateway(u"+254 711-222-333 (office)"_s, report, &config);
        else if (channel == "whatsapp"_L1)
            gateways()->testWhatsAppGateway(u"+254 711 222 333"_s, report, &config);
        else
            gateways()->testEmailGateway(u"parent@example.org"_s, report, &config);
        // Reset before the checks, because a failing QCOMPARE leaves the function at once and the
        // next row would start with the wrong port.
        setImplicitTlsPort(465);

        QCOMPARE(reports.size(), 1);
        const QString expected = QString(message).replace(u"PORT"_s, QString::number(port));
        // The text is compared before the flag, so a wrong outcome prints the message that
        // explains it.
        QVERIFY2(reports.first().second.startsWith(expected), qPrintable(reports.first().second));
        QCOMPARE(reports.first().first, ok);
        QCOMPARE(gateways()->config(), saved);
        QCOMPARE(lastRowId(u"parent_notices"_s), notices);
        QCOMPARE(lastRowId(u"audit_logs"_s), audits);
    }
};

QTEST_GUILESS_MAIN(GatewayTestsTest)
#include "tst_gateway_tests.moc"
