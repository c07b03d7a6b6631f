/*
 * Sends WhatsApp messages through the shared gateways object to a provider faked on this machine
 * and checks requests, result, notices and audits. Each number gets a request of its own, so one
 * that fails does not stop the next, though the end of the desk session does. Configuration and
 * replies have to be set before the send, and the scene is started afresh for every test and data
 * row. The caller's error text is written for a refusal or a missing key, but not when the
 * provider turns numbers down.
 */
#include "DeliveryFixture.h"
#include "services/messaging/ProviderExchange.h"
#include "support/Golden.h"

#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LoopbackHttpPeer::Reply)

namespace {

// Plus sign, ampersand and dash come out differently under each encoding, so the recorded requests
// show a wrong one.
const QString kMessage = u"Bus 3 leaves at 16:30 + 5 min & waits — karibu"_s;

// Builds on the stored configuration and replaces only the WhatsApp settings. The phone number id
// is emptied, so a test that needs one must set it afterwards.
GatewayConfig whatsAppConfig(const QString &provider, const QString &endpoint) {
    GatewayConfig config = gateways()->config();
    config.whatsapp_provider = provider;
    config.whatsapp_endpoint = endpoint;
    config.whatsapp_api_key = u" wa-token-51e0c3 "_s;
    config.whatsapp_username = u" shule_wa "_s;
    config.whatsapp_sender_phone = u"+254700000001"_s;
    config.whatsapp_phone_number_id.clear();
    return config;
}

// Count and error keep the starting values of Sent where the gateway does not write them; refusals
// and statusesJudged depend on that.
Sent sendWhatsApp(const QStringList &numbers, const QString &message = kMessage) {
    Sent sent;
    sent.ok = gateways()->sendWhatsApp(numbers, message, &sent.count, &sent.error);
    return sent;
}

} // namespace

class WhatsAppDeliveryTest : public QObject {
    Q_OBJECT

private:
    DeliveryScene m_scene;
    // Borrowed from the scene and renewed in init once startTest has succeeded.
    LoopbackHttpPeer *m_provider = nullptr;

    // A failing QVERIFY leaves only this helper: the test is marked failed, yet its remaining
    // lines still run.
    void useConfig(const GatewayConfig &config) { QVERIFY(gateways()->setConfig(config)); }
private slots:
    void initTestCase() { QVERIFY(m_scene.open()); }
    void cleanupTestCase() { m_scene.close(); }
    void init() {
        QVERIFY(m_scene.startTest());
        m_provider = &m_scene.provider();
    }
    void cleanup() { m_scene.endTest(); }

    // Each form's requests, byte for byte: one a number, repeated spellings sent once.
    // A send whose desk session ends while it waits on the provider (another user signs in at the
    // desk meanwhile) sends to no number more, logs and audits nothing under the next user, and
    // says why.
    void deskSignedOutWhileWaiting() {
        useConfig(whatsAppConfig(u"mspace"_s, QString()));
        const DeskChangesWhileWaiting desk(*m_provider);
        // Two numbers mean two requests, so the second is still to come when the session ends
        // during the first.
        const Sent sent = sendWhatsApp({u"0711222333"_s, u"0722000111"_s});
        // Makes sure the change of user did take place, as the checks that follow mean nothing
        // without it.
        QVERIFY(desk.changed());
        const QString left = leftAfterTheSessionEnded(sent, *m_provider, m_scene);
        QVERIFY2(left.isEmpty(), qPrintable(left));
    }

    void requestForms_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("endpoint"); // PORT stands for the fake's port
        QTest::addColumn<QString>("phoneNumberId");
        QTest::addColumn<QStringList>("audits");
        // Only mspace audits a successful send, with one entry a number; the meta_cloud and twilio
        // rows expect none.
        const QStringList mspaceAudits{u"COMM_WHATSAPP_SENT|MSpace WhatsApp sent to 254711222333"_s,
                                       u"COMM_WHATSAPP_SENT|MSpace WhatsApp sent to 0722000111"_s};
        QTest::newRow("mspace default endpoint") << u"mspace"_s << QString() << QString() << mspaceAudits;
        // "action" in the path is no action parameter: only "action=" is.
        QTest::newRow("mspace endpoint without action")
            << u"mspace"_s << u"http://127.0.0.1:PORT/wa/transactions"_s << QString() << mspaceAudits;
        // Here the address brings its own action parameter, the counterpart to the row above.
        QTest::newRow("mspace endpoint with action")
            << u"mspace"_s << u"http://127.0.0.1:PORT/wa/api?key=1&action=push"_s << QString()
            << mspaceAudits;
        QTest::newRow("meta_cloud with id")
            << u"meta_cloud"_s << u"http://127.0.0.1:PORT/ignored"_s << u"10987654321"_s << QStringList();
        QTest::newRow("meta_cloud without id") << u"meta_cloud"_s << QString() << QString() << QStringList();
        // The blanks around the endpoint must not keep the request from arriving.
        QTest::newRow("twilio to its endpoint")
            << u"twilio"_s << u" http://127.0.0.1:PORT/hooks/wa "_s << QString() << QStringList();
    }

    void requestForms() {
        QFETCH(QString, provider);
        QFETCH(QString, endpoint);
        QFETCH(QString, phoneNumberId);
        QFETCH(QStringList, audits);
        // The port is known only at run time, so it is filled in here and not in the table.
        // replace() changes the string it is called on, hence the copy. With the fake on port
        // 5000, PORT/hooks/wa becomes 5000/hooks/wa.
        GatewayConfig config = whatsAppConfig(
            provider, QString(endpoint).replace(u"PORT"_s, QString::number(m_provider->port())));
        config.whatsapp_phone_number_id = phoneNumberId;
        useConfig(config);

        // The last is the second as a spreadsheet kept it, without its 0: one number, sent once.
        const Sent sent =
            sendWhatsApp({u"+254 711 222 333"_s, u"0722-000-111"_s, u"254711222333"_s, u"722000111"_s});
        QVERIFY(sent.ok);
        // The first and third entries are both 254711222333, the second and fourth both
        // 0722000111. Rows follow the order in which each number first appears.
        QCOMPARE(sent.count, 2);
        QCOMPARE(sent.error, u"<untouched>"_s);
        const QString differences = requestsAgainstGolden(*m_provider, u"whatsapp"_s);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
        QCOMPARE(m_scene.notices(),
                 (QStringList{u"SENT|254711222333|WHATSAPP_MESSAGE|WHATSAPP|WhatsApp Alert|"_s + kMessage,
                              u"SENT|0722000111|WHATSAPP_MESSAGE|WHATSAPP|WhatsApp Alert|"_s + kMessage}));
        // Although each number has its own request, both notices carry the same time.
        QCOMPARE(m_scene.noticeTimes().size(), 1);
        QCOMPARE(m_scene.audits(), audits);
    }

    // Only a 2xx answer in time is a sent message; the others are failed, one by one, and a
    // send where every number failed leaves the caller's error text alone.
    void statusesJudged_data() {
        QTest::addColumn<LoopbackHttpPeer::Reply>("reply");
        QTest::addColumn<bool>("sent");
        LoopbackHttpPeer::Reply silent;
        silent.silent = true;
        QTest::newRow("201") << LoopbackHttpPeer::Reply{201, "Created", {}, {}} << true;
        // The first code beyond the 2xx range, so it marks the upper edge of what counts as sent.
        QTest::newRow("300") << LoopbackHttpPeer::Reply{300, "Multiple Choices", {}, {}} << false;
        // The redirect is judged as the answer it is; its Location is not visited.
        QTest::newRow("302")
            << LoopbackHttpPeer::Reply{302, "Found", {{"Location", "http://127.0.0.1:9/"}}, {}} << false;
        QTest::newRow("404") << LoopbackHttpPeer::Reply{404, "Not Found", {}, "gone"} << false;
        QTest::newRow("silent") << silent << false;
    }

    void statusesJudged() {
        QFETCH(LoopbackHttpPeer::Reply, reply);
        QFETCH(bool, sent);
        // Only the silent peer is to run out of time; the others end by their answer.
        const ShortLimit limit(&GatewayTimeLimits::providerReplyMs, reply.silent ? 600 : 120000);
        useConfig(whatsAppConfig(u"meta_cloud"_s, QString()));
        m_provider->setReply(reply);
        const Sent result = sendWhatsApp({u"0711000001"_s, u"0711000002"_s});
        QCOMPARE(result.ok, sent);
        QCOMPARE(result.count, sent ? 2 : 0);
        // Unlike most SMS forms, a send that failed for every number reports nothing here beyond
        // ok and the count.
        QCOMPARE(result.error, u"<untouched>"_s);
        // The second number is tried even after the first has failed.
        QCOMPARE(m_provider->requests().size(), 2);
        for (const QString &row : m_scene.notices())
            QCOMPARE(row.section(u'|', 0, 0), sent ? u"SENT"_s : u"FAILED"_s);
        // Needed beside the loop, which would pass without checking anything if there were no
        // rows.
        QCOMPARE(m_scene.notices().size(), 2);
        // Each number had its own request and so its own time-out. The fake sees the connections
        // close a little later, hence the polling.
        if (reply.silent) QTRY_COMPARE(m_provider->abandoned(), 2);
    }

    // Without a key nothing goes out: queued rows and audit entries, one a number. A key of
    // blanks is a key.
    void keyDecidesQueueing() {
        // Starts without a key and adds a blank one further down, within the same test, so rows
        // and requests of both halves add up.
        GatewayConfig config = whatsAppConfig(u"mspace"_s, QString());
        config.whatsapp_api_key.clear();
        useConfig(config);
        const Sent queued = sendWhatsApp({u"0711000001"_s, u"0711000002"_s, u"0711000003"_s});
        QVERIFY(!queued.ok);
        QCOMPARE(queued.count, 0);
        QCOMPARE(
            queued.error,
            u"WhatsApp credentials not configured yet. Configure credentials in Settings -> Gateways."_s);
        const QStringList rows = m_scene.notices();
        QCOMPARE(rows.size(), 3);
        // The third row shows that queueing goes on to the end of the list and keeps the whole
        // message.
        QCOMPARE(rows.at(2),
                 u"QUEUED_AWAITING_CONFIG|0711000003|WHATSAPP_MESSAGE|WHATSAPP|WhatsApp Alert|"_s + kMessage);
        QCOMPARE(
            m_scene.audits().at(0),
            u"COMM_WHATSAPP_QUEUED|WhatsApp to 0711000001 queued (waiting WhatsApp credentials in Settings)"_s);
        QCOMPARE(m_scene.audits().size(), 3);
        QCOMPARE(m_provider->connections(), 0);

        // SMS treats such a key as missing, WhatsApp does not: only a truly empty key leads to
        // queueing.
        config.whatsapp_api_key = u" "_s;
        useConfig(config);
        QVERIFY(sendWhatsApp({u"0711000001"_s}).ok);
        // Exactly one, because the three queued numbers made no request.
        QCOMPARE(m_provider->requests().size(), 1);
        // An empty QByteArray equals a null one, so this shows that no key text arrived, not
        // whether the header was there.
        QCOMPARE(m_provider->requests().first().header("X-Api-Key"), QByteArray());
    }

    // Refusals before anything is sent: the count untouched, nothing logged.
    void refusals_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank message") << u"mspace"_s << QString() << QStringList{u"0711000001"_s} << u"   "_s
                                       << u"Recipient list or WhatsApp message content is empty."_s;
        QTest::newRow("no recipients") << u"mspace"_s << QString() << QStringList() << kMessage
                                       << u"Recipient list or WhatsApp message content is empty."_s;
        // Has an entry but no digit in it, so it gets past the check for an empty list and fails
        // when the numbers are cleaned.
        QTest::newRow("no digits") << u"mspace"_s << QString() << QStringList{u"n/a"_s} << kMessage
                                   << u"No valid phone numbers found for WhatsApp dispatch."_s;
        // A blank endpoint counts as none, and twilio has no default address for WhatsApp as it
        // has for SMS.
        QTest::newRow("twilio without endpoint")
            << u"twilio"_s << u"  "_s << QStringList{u"0711000001"_s} << kMessage
            << u"Unsupported WhatsApp provider configuration."_s;
    }

    void refusals() {
        QFETCH(QString, provider);
        QFETCH(QString, endpoint);
        QFETCH(QStringList, numbers);
        QFETCH(QString, message);
        QFETCH(QString, error);
        useConfig(whatsAppConfig(provider, endpoint));
        const Sent sent = sendWhatsApp(numbers, message);
        QVERIFY(!sent.ok);
        // -1 is the value the count started with: a refusal returns before writing it, whereas an
        // SMS refusal sets it to 0.
        QCOMPARE(sent.count, -1);
        QCOMPARE(sent.error, error);
        QVERIFY(m_scene.notices().isEmpty());
        QVERIFY(m_scene.audits().isEmpty());
        // Not even a connection is opened, so the refusal comes before any contact with the
        // provider.
        QCOMPARE(m_provider->connections(), 0);
    }
};

QTEST_GUILESS_MAIN(WhatsAppDeliveryTest)
#include "tst_whatsapp_delivery.moc"
