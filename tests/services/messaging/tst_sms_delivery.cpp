/*
 * Sends text messages through the shared gateways object to a provider faked on this machine, then
 * checks the three places where a send leaves traces: the requests the provider received, the
 * result handed to the caller, and the notices and audits in the scene. A test stores a
 * configuration, prepares the provider's answers and only then sends, as both must be in place
 * when the request goes out. The scene is opened once for the whole run and started afresh for
 * each test and each data row. The forms differ in how they group numbers and report failure, so
 * many expectations hold for one provider only.
 */
#include "DeliveryFixture.h"
#include "services/messaging/ProviderExchange.h"
#include "support/Golden.h"
#include "support/TestCertificates.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LoopbackHttpPeer::Reply)

namespace {

// The comma, plus sign, ampersand and dash are characters that form, JSON and URL encoding treat
// differently, so a wrong encoding shows up in the recorded requests.
const QString kMessage = u"Fees: KES 1,500 + trip & lunch — asante"_s;
const QString kKey = u"sms-key-7c1f9e2b44d0a8"_s;

// Starts from the stored configuration, so settings not named here keep their values. Key and user
// name carry blanks around them, and the secret is empty unless a test sets one. An empty endpoint
// leaves the choice of address to the provider's default.
GatewayConfig smsConfig(const QString &provider, const QString &endpoint) {
    GatewayConfig config = gateways()->config();
    config.sms_provider = provider;
    config.sms_endpoint = endpoint;
    config.sms_api_key = u"  "_s + kKey + u" "_s;
    config.sms_api_secret.clear();
    config.sms_username = u" shule_sms "_s;
    config.sms_sender_id = u"SHULE"_s;
    return config;
}

// QVERIFY returns only from the function it stands in. A refused configuration therefore marks the
// test as failed, but the calling test still runs on.
void useConfig(const GatewayConfig &config) {
    QVERIFY(gateways()->setConfig(config));
}

// The result keeps the starting values of Sent wherever the gateway writes nothing, which is how
// tests recognise an error text that was left alone.
Sent sendSms(const QStringList &numbers, const QString &message = kMessage) {
    Sent sent;
    sent.ok = gateways()->sendSms(numbers, message, &sent.count, &sent.error);
    return sent;
}

// Gives consecutive ten-digit numbers in rising order: numbersFrom(1, 250) runs from 0700000001 to
// 0700000250. The zero padding to six digits keeps them equally long, so position and number can
// be matched in the checks.
QStringList numbersFrom(int first, int count) {
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << u"0700%1"_s.arg(first + i, 6, 10, QLatin1Char('0'));
    return numbers;
}

} // namespace

class SmsDeliveryTest : public QObject {
    Q_OBJECT

private:
    // Lives across all tests; startTest and endTest mark off the single ones.
    DeliveryScene m_scene;
    // Points into the scene and is not owned here. It is fetched again in init, after startTest,
    // so no test should keep it for the next.
    LoopbackHttpPeer *m_provider = nullptr;
private slots:
    // If this fails, Qt Test runs none of the test functions, so they can count on an open scene.
    void initTestCase() { QVERIFY(m_scene.open()); }
    void cleanupTestCase() { m_scene.close(); }
    void init() {
        // A failure here makes Qt Test skip the test function, so it never runs with a stale
        // provider pointer.
        QVERIFY(m_scene.startTest());
        m_provider = &m_scene.provider();
    }
    void cleanup() { m_scene.endTest(); }

    // Each provider's request, byte for byte, and what the send logs and audits.
    void requestForms_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("endpoint"); // "<fake>": the fake's own address typed in
        QTest::addColumn<QString>("senderId");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QStringList>("audits");
        // mspace writes one audit a request, and both numbers fit into one. The twilio, termii and
        // msg91 rows below expect no audit even though the send succeeds.
        const QStringList sentAudit{u"COMM_SMS_SENT|SMS dispatched to 2 recipients via mspace (HTTP 200)"_s};
        QTest::newRow("mspace default") << u"mspace"_s << QString() << u"SHULE"_s << QString() << sentAudit;
        QTest::newRow("mspace no sender id")
            << u"mspace"_s << QString() << QString() << QString() << sentAudit;
        QTest::newRow("custom_http")
            << u"custom_http"_s << u"<fake>"_s << u"SHULE"_s << QString()
            << QStringList{u"COMM_SMS_SENT|SMS dispatched to 2 recipients via custom_http (HTTP 200)"_s};
        QTest::newRow("africastalking")
            << u"africastalking"_s << QString() << u"SHULE"_s << QString()
            << QStringList{u"COMM_SMS_SENT|Africa's Talking SMS sent to 2 recipients"_s};
        QTest::newRow("africastalking no sender id")
            << u"africastalking"_s << QString() << QString() << QString()
            << QStringList{u"COMM_SMS_SENT|Africa's Talking SMS sent to 2 recipients"_s};
        // Blanks and capitals in the provider's name do not matter when its form is chosen. With
        // no secret set, the key serves as the password; the next row sets a secret, which then
        // takes that place.
        QTest::newRow("twilio key as password")
            << u" TWILIO "_s << u"<fake>"_s << u"+15550001111"_s << QString() << QStringList();
        QTest::newRow("twilio secret as password")
            << u"twilio"_s << QString() << u"SHULE"_s << u"tw-secret-0099"_s << QStringList();
        QTest::newRow("termii no sender id")
            << u"termii"_s << QString() << QString() << QString() << QStringList();
        QTest::newRow("msg91") << u"msg91"_s << QString() << u"SHULE"_s << QString() << QStringList();
    }

    void requestForms() {
        QFETCH(QString, provider);
        QFETCH(QString, endpoint);
        QFETCH(QString, senderId);
        QFETCH(QString, secret);
        QFETCH(QStringList, audits);
        GatewayConfig config =
            smsConfig(provider, endpoint == "<fake>"_L1 ? QString::fromLatin1(m_provider->url("/custom/send"))
                                                        : endpoint);
        // Set after smsConfig, which has filled in a sender id and emptied the secret.
        config.sms_sender_id = senderId;
        config.sms_api_secret = secret;
        useConfig(config);

        // The last is the first as a spreadsheet kept it, without its 0: one number, sent once.
        const Sent sent =
            sendSms({u"0711 222 333"_s, u"+254 (722) 000-111"_s, u"0711222333"_s, u"711222333"_s});
        QVERIFY(sent.ok);
        // Four entries make two numbers. The first, third and fourth all come down to 0711222333,
        // while +254 (722) 000-111 loses its punctuation and keeps the country code as
        // 254722000111.
        QCOMPARE(sent.count, 2);
        QCOMPARE(sent.error, u"<untouched>"_s);
        const QString differences = requestsAgainstGolden(*m_provider, u"sms"_s);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
        QCOMPARE(m_scene.notices(),
                 (QStringList{u"SENT|0711222333|SMS_BROADCAST|SMS|SMS Notice|"_s + kMessage,
                              u"SENT|254722000111|SMS_BROADCAST|SMS|SMS Notice|"_s + kMessage}));
        // There are two notices but a single time: the rows of one send carry the same stamp.
        QCOMPARE(m_scene.noticeTimes().size(), 1);
        QVERIFY(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"_s)
                    .match(m_scene.noticeTimes().value(0))
                    .hasMatch());
        QCOMPARE(m_scene.audits(), audits);
    }

    // The default provider takes at most 100 numbers a request, in list order.
    void mspaceBatches_data() {
        QTest::addColumn<int>("numbers");
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("100") << 100 << QList<int>{100};
        QTest::newRow("250") << 250 << QList<int>{100, 100, 50};
        // The parentheses matter: this is ten batches of 100, whereas braces would make a list of
        // the two values 10 and 100.
        QTest::newRow("1000") << 1000 << QList<int>(10, 100);
    }

    void mspaceBatches() {
        QFETCH(int, numbers);
        QFETCH(QList<int>, batches);
        useConfig(smsConfig(u"mspace"_s, QString()));
        const QStringList list = numbersFrom(1, numbers);
        const Sent sent = sendSms(list);
        QVERIFY(sent.ok);
        QCOMPARE(sent.count, numbers);
        // Has to come before the loop, which indexes the requests by batch; a missing request
        // would otherwise be read past the end.
        QCOMPARE(m_provider->requests().size(), batches.size());
        QStringList recipients;
        for (qsizetype i = 0; i < batches.size(); ++i) {
            const QJsonObject body = QJsonDocument::fromJson(m_provider->requests().at(i).body).object();
            // A batch travels as one string with the numbers joined by commas.
            const QStringList batch = body.value(u"recipient"_s).toString().split(u',');
            QCOMPARE(batch.size(), batches.at(i));
            recipients += batch;
        }
        // Comparing the joined batches with the input shows that no number was lost, repeated or
        // moved where one batch ends and the next begins.
        QCOMPARE(recipients, list);
        QCOMPARE(m_scene.notices().size(), numbers);
        QCOMPARE(m_scene.audits().size(), batches.size());
    }

    // A failed batch ends the send: earlier batches stay sent and logged, the failed one is
    // logged failed, later ones are neither sent nor logged, and the count says 0.
    void mspaceFailedBatchEndsTheSend() {
        useConfig(smsConfig(u"mspace"_s, QString()));
        // Replies are used in order, one a request. The empty first one stands for the fake's
        // ordinary success, the second fails the batch of numbers 101 to 200.
        m_provider->scriptReplies({{}, {500, "Server Error", {}, "upstream telco down"}});
        const Sent sent = sendSms(numbersFrom(1, 250));
        QVERIFY(!sent.ok);
        // The count is 0 although the first 100 numbers were accepted, so a partial send shows in
        // the notices and not in the result.
        QCOMPARE(sent.count, 0);
        QCOMPARE(sent.error, u"SMS API HTTP 500 error: upstream telco down"_s);
        QCOMPARE(m_provider->requests().size(), 2);
        // Of 250 numbers, 1 to 100 are logged sent and 101 to 200 failed. The last 50 have no row,
        // which leaves 200, and index 100 holds the first failed number, 0700000101.
        const QStringList rows = m_scene.notices();
        QCOMPARE(rows.size(), 200);
        QCOMPARE(rows.filter(QRegularExpression(u"^SENT\\|"_s)).size(), 100);
        QCOMPARE(rows.filter(QRegularExpression(u"^FAILED\\|"_s)).size(), 100);
        QVERIFY(rows.at(100).startsWith(u"FAILED|0700000101|"_s));
        // The one audit belongs to the batch that went through.
        QCOMPARE(m_scene.audits().size(), 1);
    }

    // A send whose desk session ends while it waits on the provider (another user signs in at the
    // desk meanwhile) sends nothing more, logs and audits nothing under the next user, and says why.
    void deskSignedOutWhileWaiting_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("numbers");
        // Both rows need three requests to finish (100, 100 and 50 numbers, or one number each),
        // so there is something left to hold back when the session ends during a wait.
        QTest::newRow("mspace, in batches") << u"mspace"_s << 250;
        QTest::newRow("twilio, number by number") << u"twilio"_s << 3;
    }
    void deskSignedOutWhileWaiting() {
        QFETCH(QString, provider);
        QFETCH(int, numbers);
        useConfig(smsConfig(provider, QString()));
        // Must exist before the send starts, since the change of user has to happen while the send
        // is waiting.
        const DeskChangesWhileWaiting desk(*m_provider);
        const Sent sent = sendSms(numbersFrom(1, numbers));
        // Without this the checks below could pass on a send during which nobody changed at all.
        QVERIFY(desk.changed());
        const QString left = leftAfterTheSessionEnded(sent, *m_provider, m_scene);
        QVERIFY2(left.isEmpty(), qPrintable(left));
    }

    // Twilio sends number by number: a failure is that number's alone, audits nothing and
    // leaves the error text alone.
    void twilioFailureIsPerNumber() {
        useConfig(smsConfig(u"twilio"_s, QString()));
        // One reply for each number: 201 counts as sent just like the default answer, and 400
        // fails only the second number.
        m_provider->scriptReplies({{201, "Created", {}, {}}, {400, "Bad Request", {}, "bad number"}, {}});
        const Sent sent = sendSms({u"0711000001"_s, u"0711000002"_s, u"0711000003"_s});
        // The send as a whole still succeeds, and the count takes in only the two numbers that
        // were accepted.
        QVERIFY(sent.ok);
        QCOMPARE(sent.count, 2);
        QCOMPARE(sent.error, u"<untouched>"_s);
        const QStringList rows = m_scene.notices();
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.at(0).startsWith(u"SENT|0711000001"_s));
        QVERIFY(rows.at(1).startsWith(u"FAILED|0711000002"_s));
        QVERIFY(rows.at(2).startsWith(u"SENT|0711000003"_s));
        QVERIFY(m_scene.audits().isEmpty());
    }

    // What each form makes of a provider that does not take the message. A time-out aborts
    // the request at the (shortened) limit; a redirect is an answer, not a place to go; a
    // body of any size is quoted only in part.
    void providerFailures_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<LoopbackHttpPeer::Reply>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        LoopbackHttpPeer::Reply silent;
        silent.silent = true;
        LoopbackHttpPeer::Reply late;
        // A good answer that comes after the 600 ms limit is treated like no answer.
        late.delayMs = 1500;
        const LoopbackHttpPeer::Reply notFound{404, "Not Found", {}, "no such route"};
        // Were the redirect followed, the outcome would come from the address in Location and the
        // error could not read HTTP 302.
        const LoopbackHttpPeer::Reply moved{302, "Found", {{"Location", "http://127.0.0.1:9/x"}}, {}};
        LoopbackHttpPeer::Reply huge{503, "Unavailable", {}, "E"};
        // 24 MiB of filler behind the single E, far more than is kept for an error text.
        huge.paddingBytes = 24 * 1024 * 1024;
        // Only the mspace rows expect a status of their own for a time-out. The other forms log a
        // plain FAILED and report HTTP 0 with the limit that ran out.
        QTest::newRow("mspace silent") << u"mspace"_s << silent << u"FAILED_TIMEOUT"_s
                                       << u"Network timeout communicating with SMS API."_s;
        QTest::newRow("mspace late 200")
            << u"mspace"_s << late << u"FAILED_TIMEOUT"_s << u"Network timeout communicating with SMS API."_s;
        QTest::newRow("mspace 404") << u"mspace"_s << notFound << u"FAILED"_s
                                    << u"SMS API HTTP 404 error: no such route"_s;
        // The text ends in a blank because the redirect has no body to quote.
        QTest::newRow("mspace 302") << u"mspace"_s << moved << u"FAILED"_s << u"SMS API HTTP 302 error: "_s;
        QTest::newRow("africastalking silent") << u"africastalking"_s << silent << u"FAILED"_s
                                               << u"Africa's Talking API HTTP 0: timed out after 600 ms"_s;
        QTest::newRow("africastalking 404") << u"africastalking"_s << notFound << u"FAILED"_s
                                            << u"Africa's Talking API HTTP 404: no such route"_s;
        QTest::newRow("termii silent")
            << u"termii"_s << silent << u"FAILED"_s << u"termii SMS HTTP 0: timed out after 600 ms"_s;
        // The quoted part is exactly kKeptReplyBytes long: the E and one x fewer than the limit.
        QTest::newRow("msg91 huge body")
            << u"msg91"_s << huge << u"FAILED"_s
            << u"msg91 SMS HTTP 503: E"_s + QString(ProviderReply::kKeptReplyBytes - 1, u'x');
    }

    void providerFailures() {
        QFETCH(QString, provider);
        QFETCH(LoopbackHttpPeer::Reply, reply);
        QFETCH(QString, status);
        // This text also picks the time limit below. Both time-out messages contain "time" and get
        // 600 ms; no other expected text does, so those rows get 120000 ms.
        QFETCH(QString, error);
        // Only a case that is to run out of time has a short limit; every other one ends by the
        // answer, however long a busy machine makes the peer take to give it.
        const ShortLimit limit(&GatewayTimeLimits::providerReplyMs, error.contains(u"time"_s) ? 600 : 120000);
        useConfig(smsConfig(provider, QString()));
        m_provider->setReply(reply);
        const Sent sent = sendSms({u"0711000001"_s, u"0711000002"_s});
        QVERIFY(!sent.ok);
        QCOMPARE(sent.count, 0);
        QCOMPARE(sent.error, error);
        // These forms put both numbers into one request, so a single bad answer fails both rows,
        // and a failure is not tried again.
        QCOMPARE(m_provider->requests().size(), 1);
        const QStringList rows = m_scene.notices();
        QCOMPARE(rows.size(), 2);
        for (const QString &row : rows)
            QCOMPARE(row.section(u'|', 0, 0), status);
        QVERIFY(m_scene.audits().isEmpty());
        // The fake notices the closed connection some time after the send has returned, so the
        // count is polled instead of read once.
        if (reply.silent) QTRY_COMPARE(m_provider->abandoned(), 1); // aborted, not left hanging
    }

    // Refused connections and certificates nobody vouches for end the request as failed, and
    // the error says which it was.
    void unreachableProviders() {
        // Listening for a moment obtains a port number from the system; once closed, nobody
        // answers there and a connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 closedPort = closed.serverPort();
        closed.close();
        TestCertificates certificates;
        QVERIFY(certificates.ok());
        // Speaks TLS with a certificate the client has no reason to trust, as the expected error
        // text below spells out.
        LoopbackHttpPeer rogue(certificates.serverConfiguration(true));
        QVERIFY(rogue.listen());

        const QList<QPair<QString, QString>> endpoints{
            {u"http://127.0.0.1:%1/refused"_s.arg(closedPort), u"SMS API HTTP 0 error: connection refused"_s},
            {u"https://127.0.0.1:%1/rogue"_s.arg(rogue.port()),
             u"SMS API HTTP 0 error: TLS handshake failed: The certificate is self-signed, and untrusted"_s}};
        for (const auto &[endpoint, error] : endpoints) {
            useConfig(smsConfig(u"custom_http"_s, endpoint));
            // init does not run between the passes of this loop, so the notice of the first
            // endpoint is still there in the second pass. The mark limits the check to rows added
            // since.
            const int mark = lastRowId(u"parent_notices"_s);
            const Sent sent = sendSms({u"0711000001"_s});
            QVERIFY2(!sent.ok, qPrintable(endpoint));
            QCOMPARE(sent.error, error);
            QVERIFY(noticesSince(mark).value(0).startsWith(u"FAILED|"_s));
        }
        // The handshake fails before any HTTP is sent, so neither key nor message reaches this
        // peer.
        QVERIFY(rogue.requests().isEmpty());
    }

    // Without credentials nothing goes out: each number is logged queued with a time of its
    // own and audited, and the user is sent to the settings. The provider as stored decides
    // whether a user name is needed.
    void missingCredentialsQueue_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("username");
        // A key made of blanks counts as missing for SMS.
        QTest::newRow("no key") << u"mspace"_s << u"   "_s << u"shule"_s;
        QTest::newRow("no user name") << u"africastalking"_s << kKey << u" "_s;
        // Typed with a capital, the name still calls for a user name, while lower-case termii is
        // sent without one in termiiAndMsg91NeedNoUserName.
        QTest::newRow("Termii as typed, no user name") << u"Termii"_s << kKey << QString();
    }

    void missingCredentialsQueue() {
        QFETCH(QString, provider);
        QFETCH(QString, key);
        QFETCH(QString, username);
        GatewayConfig config = smsConfig(provider, QString());
        config.sms_api_key = key;
        config.sms_username = username;
        useConfig(config);
        const Sent sent = sendSms({u"0711000001"_s, u"+254711000002"_s});
        QVERIFY(!sent.ok);
        QCOMPARE(sent.count, 0);
        QCOMPARE(
            sent.error,
            u"SMS gateway credentials are not configured. Go to Settings -> Gateways to configure your provider."_s);
        // Numbers are cleaned before they are queued: +254711000002 is stored without its plus
        // sign.
        QCOMPARE(
            m_scene.notices(),
            (QStringList{u"QUEUED_AWAITING_CONFIG|0711000001|SMS_BROADCAST|SMS|SMS Notice|"_s + kMessage,
                         u"QUEUED_AWAITING_CONFIG|254711000002|SMS_BROADCAST|SMS|SMS Notice|"_s + kMessage}));
        QCOMPARE(m_scene.audits(),
                 (QStringList{
                     u"COMM_SMS_QUEUED|SMS to 0711000001 queued (gateway credentials not configured)"_s,
                     u"COMM_SMS_QUEUED|SMS to 254711000002 queued (gateway credentials not configured)"_s}));
        // Counts connections and not requests, so even one opened and left unused would fail the
        // test.
        QCOMPARE(m_provider->connections(), 0);
    }

    // termii and msg91 need no user name.
    void termiiAndMsg91NeedNoUserName() {
        for (const QString &provider : {u"termii"_s, u"msg91"_s}) {
            GatewayConfig config = smsConfig(provider, QString());
            config.sms_username.clear();
            useConfig(config);
            QVERIFY2(sendSms({u"0711000001"_s}).ok, qPrintable(provider));
        }
        // Both passes belong to one test, so their requests add up.
        QCOMPARE(m_provider->requests().size(), 2);
    }

    // Refusals before anything is sent: nothing logged, nothing audited, no request.
    void refusals_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::newRow("no recipients")
            << u"mspace"_s << QStringList() << kMessage << u"Recipient list or message content is empty."_s;
        // Blanks, tabs and line ends alone count as an empty message.
        QTest::newRow("blank message") << u"mspace"_s << QStringList{u"0711000001"_s} << u" \n\t "_s
                                       << u"Recipient list or message content is empty."_s;
        // The list is not empty, so it passes the first check; it is refused only after cleaning
        // leaves no number, hence the different text.
        QTest::newRow("no digits") << u"mspace"_s << QStringList{u"call me"_s, QString()} << kMessage
                                   << u"No valid phone numbers found in recipient list."_s;
        // The error quotes the name as stored, blanks included.
        QTest::newRow("unknown provider") << u" Nexmo "_s << QStringList{u"0711000001"_s} << kMessage
                                          << u"Unsupported SMS provider ' Nexmo '."_s;
    }

    void refusals() {
        QFETCH(QString, provider);
        QFETCH(QStringList, numbers);
        QFETCH(QString, message);
        QFETCH(QString, error);
        useConfig(smsConfig(provider, QString()));
        const Sent sent = sendSms(numbers, message);
        QVERIFY(!sent.ok);
        // An SMS refusal writes 0 into the count.
        QCOMPARE(sent.count, 0);
        QCOMPARE(sent.error, error);
        QVERIFY(m_scene.notices().isEmpty());
        QVERIFY(m_scene.audits().isEmpty());
        QCOMPARE(m_provider->connections(), 0);
    }

    // A provider that echoes the key back does not get it into the error text, and no key
    // reaches the program's log, whatever the outcome.
    void keysStayOutOfTextsAndLogs() {
        // Static because a message handler is a plain function pointer: the lambda may not
        // capture, and can reach only static or global data.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
        GatewayConfig config = smsConfig(u"africastalking"_s, QString());
        useConfig(config);
        // Stays in force for both sends below, so each of them fails with the key echoed in the
        // body.
        m_provider->setReply({401, "Unauthorized", {}, "invalid apiKey " + kKey.toUtf8()});
        QString error;
        QVERIFY(!gateways()->sendSms({u"0711000001"_s}, kMessage, nullptr, &error));
        // A failed twilio send leaves the error text alone, so error still holds the Africa's
        // Talking text when it is checked further down.
        config.sms_provider = u"twilio"_s;
        config.sms_api_secret = u"twilio-secret-55aa"_s;
        useConfig(config);
        QVERIFY(!gateways()->sendSms({u"0711000001"_s}, kMessage, nullptr, &error));
        // Put back before the remaining checks, so that what they print is shown and not collected
        // in logged.
        qInstallMessageHandler(previous);
        QVERIFY(error.startsWith(u"Africa's Talking API HTTP 401: invalid apiKey "_s));
        QVERIFY(!error.contains(kKey));
        for (const QString &line : std::as_const(logged)) {
            QVERIFY2(!line.contains(kKey) && !line.contains(u"twilio-secret-55aa"_s), qPrintable(line));
            QVERIFY2(!line.contains(u"Authorization"_s), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(SmsDeliveryTest)
#include "tst_sms_delivery.moc"
