/*
 * Checks the addresses used to reach the messaging providers, first as they really are and then
 * with an override that sends them to this machine. The table tests take each service or default
 * address through the same checks, one row at a time. The override is state shared by the whole
 * process, so a test that sets it has to take it down again before the next one asks for an
 * address. LoopbackProviders does that by scope, the origin test by an explicit clear.
 */
#include "services/messaging/OutboundGuard.h"
#include "services/messaging/ProviderHosts.h"
#include "support/LoopbackProviders.h"

#include <QTest>
#include <QUrl>

using namespace quellora;
using namespace Qt::StringLiterals;
using namespace quellora::test;

// Makes the enum known to Qt's meta-type system, which addColumn and QFETCH rely on. The macro has
// to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(quellora::ProviderHost)

class ProviderHostsTest : public QObject {
    Q_OBJECT

private slots:
    // Every service the gateways know, with a path of its own.
    void hosts_data() {
        QTest::addColumn<ProviderHost>("host");
        QTest::addColumn<QString>("path");
        QTest::newRow("MSpace SMS") << ProviderHost::MspaceSmsApi << u"/smsapi/v2/sendtext"_s;
        QTest::newRow("MSpace WhatsApp") << ProviderHost::MspaceWhatsAppApi << u"/newSMS/WhatsAppAPI"_s;
        QTest::newRow("MSpace e-mail API") << ProviderHost::MspaceEmailApi << u"/email/api/send"_s;
        QTest::newRow("MSpace mail server") << ProviderHost::MspaceMailServer << u"/"_s;
        QTest::newRow("Africa's Talking") << ProviderHost::AfricasTalkingApi << u"/version1/messaging"_s;
        QTest::newRow("Termii") << ProviderHost::TermiiApi << u"/api/sms/send"_s;
        QTest::newRow("Twilio") << ProviderHost::TwilioApi << u"/2010-04-01/Accounts/AC12/Messages.json"_s;
        QTest::newRow("MSG91") << ProviderHost::Msg91Api << u"/api/v5/flow/"_s;
        QTest::newRow("Meta Graph") << ProviderHost::MetaGraphApi << u"/v19.0/12345/messages"_s;
        QTest::newRow("Infobip") << ProviderHost::InfobipApi << u"/whatsapp/1/message/template"_s;
        QTest::newRow("Google mail") << ProviderHost::GoogleMailServer << u"/"_s;
        QTest::newRow("Microsoft mail") << ProviderHost::MicrosoftMailServer << u"/"_s;
        QTest::newRow("SendGrid mail") << ProviderHost::SendGridMailServer << u"/"_s;
        QTest::newRow("Amazon SES mail") << ProviderHost::AmazonSesMailServer << u"/"_s;
    }

    // Without the override each service is reached over HTTPS at a host outside this machine;
    // with it, every one of them lands on the fake, path unchanged; cleared, they return.
    void hosts() {
        QFETCH(ProviderHost, host);
        QFETCH(QString, path);

        // Taken before any override exists, because the checks at the end compare against these
        // two values.
        const QString ownName = providerHostName(host);
        const QUrl own(providerUrl(host, path));
        QVERIFY(!ownName.isEmpty());
        QVERIFY(!isLoopbackHost(ownName));
        QCOMPARE(own.scheme(), QStringLiteral("https"));
        QCOMPARE(own.host(), ownName);
        // QUrl answers -1 when the address names no port, so the default port of https applies.
        QCOMPARE(own.port(), -1);
        QCOMPARE(own.path(), path);

        {
            // The override lasts as long as this object, so the block must close before the next
            // fake is set up. Only the origin changes: the Termii row keeps /api/sms/send behind
            // port 40123.
            LoopbackProviders fake(40123);
            QCOMPARE(providerHostName(host), QStringLiteral("127.0.0.1"));
            QCOMPARE(providerUrl(host, path), QStringLiteral("http://127.0.0.1:40123") + path);
        }
        {
            // The scheme follows the override as well, not just host and port.
            LoopbackProviders fake(40124, QStringLiteral("https"));
            QCOMPARE(providerUrl(host, path), QStringLiteral("https://127.0.0.1:40124") + path);
        }
        QCOMPARE(providerHostName(host), ownName);
        QCOMPARE(providerUrl(host, path), own.toString());
    }

    // Only the origin of the override counts: a path, query or user name given with it is
    // not carried into the providers' addresses.
    void overrideKeepsOnlyTheOrigin() {
        // Every part of a URL is filled in here. Scheme, host and port 5000 survive, while the
        // user name, /base, the query and the fragment must be gone from the result.
        setProviderHostOverride(QUrl(QStringLiteral("http://user:pw@127.0.0.2:5000/base?x=1#f")));
        const QString url = providerUrl(ProviderHost::TermiiApi, QStringLiteral("/api/sms/send"));
        // Cleared before the comparison, since a failing QCOMPARE returns at once and would leave
        // the override in place for the tests that follow.
        clearProviderHostOverride();
        QCOMPARE(url, QStringLiteral("http://127.0.0.2:5000/api/sms/send"));
    }

    void defaultEndpoints_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        QTest::newRow("e-mail API") << defaultEmailApiUrl() << u"/email/api/send"_s;
        QTest::newRow("SMS") << defaultSmsEndpoint() << u"/smsapi/v2/sendtext"_s;
        QTest::newRow("WhatsApp") << defaultWhatsAppEndpoint() << u"/newSMS/WhatsAppAPI"_s;
    }

    void defaultEndpoints() {
        QFETCH(QString, address);
        QFETCH(QString, path);
        const QUrl url(address);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(!url.host().isEmpty());
        QCOMPARE(url.path(), path);
        QVERIFY(url.query().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ProviderHostsTest)
#include "tst_provider_hosts.moc"
