/*
 * Sends e-mail through the shared gateway object and checks what the caller is told, what the
 * other end heard and what the notice and audit logs hold. A typical case builds a GatewayConfig,
 * saves it with setConfig and calls sendEmail; the record decides whether the message goes to a
 * LoopbackSmtpPeer or to the scene's HTTP provider. Time limits, the pinned clock and the implicit
 * TLS port outlive a single case, so they are put back in cleanup or cleanupTestCase. Whole
 * dialogues are compared with golden files after their varying parts are replaced.
 */
#include "DeliveryFixture.h"
#include "core/util/Clock.h"
#include "services/messaging/SmtpClient.h"
#include "support/Golden.h"
#include "support/LoopbackSmtpPeer.h"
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

namespace {

// The long dash is not ASCII, so the subject takes non-ASCII text through a mail header on one
// route and a JSON request on the other.
const QString kSubject = u"Fee statement — Term 2"_s;
const QString kBody = u"<p>Dear parent, the balance of <b>Amani</b> is KES 4,500.</p>"_s;
// User and password go both to the peer's command line and into the config, so the login succeeds
// unless a case changes one side.
const QString kUser = u"bursar@shule.example.org"_s;
const QString kPassword = u"smtp-pass-9f3e"_s;

// Starts from the held record, so the SMS and WhatsApp fields stay as they were. The API key is
// cleared because a key can turn the message to the JSON route; routes() covers that choice. With
// ssl on and a port other than 465 the session upgrades by STARTTLS.
GatewayConfig smtpConfig(quint16 port, bool ssl) {
    GatewayConfig config = gateways()->config();
    config.email_provider = u"custom_smtp"_s;
    config.email_delivery_mode = u"smtp"_s;
    config.email_api_key.clear();
    config.smtp_host = u"127.0.0.1"_s;
    config.smtp_port = port;
    config.smtp_ssl = ssl;
    config.smtp_username = kUser;
    config.smtp_password = kPassword;
    config.sender_email = u"office@shule.example.org"_s;
    // The inner quotes have to be escaped once the name stands as a quoted string in the From
    // header.
    config.sender_name = u"Shule \"Mfano\" Academy"_s;
    config.reply_to_email = u"fees@shule.example.org"_s;
    return config;
}

// The error keeps its initial text when the gateway writes none, which is how jsonRoute can tell
// that a partly successful send left it alone.
Sent sendEmail(const QStringList &addresses, const QString &subject = kSubject) {
    Sent sent;
    sent.ok = gateways()->sendEmail(addresses, subject, kBody, &sent.count, &sent.error);
    return sent;
}

// The transcript with what changes from run to run held still: the server's port, the
// Message-ID's random part.
QString stableTranscript(const LoopbackSmtpPeer &peer) {
    // For example "Message-ID: <123.0a1b2c3d@" becomes "Message-ID: <123.RANDOM@". The digits
    // before the dot stay and are compared, so they must repeat from run to run. An identifier
    // whose second part is not eight lower-case hex digits is left as it is and shows up as a
    // difference from the golden file.
    QString text = peer.transcript().join(u'\n');
    text.replace(QString::number(peer.port()), u"PORT"_s);
    // The Message-ID travels inside the Base64 of nothing: it is a header line of its own.
    text.replace(QRegularExpression(u"Message-ID: <(\\d+)\\.[0-9a-f]{8}@"_s), u"Message-ID: <\\1.RANDOM@"_s);
    return text;
}

} // namespace

// Qt Test calls initTestCase once, then init, the case and cleanup for each data row, so the scene
// is started and ended around every row and not just around every function.
class EmailDeliveryTest : public QObject {
    Q_OBJECT

private:
    // Two minutes, as a ceiling and not a delay: a wait ends as soon as the awaited answer
    // arrives.
    static constexpr int kPatientMs = 120000;
    DeliveryScene m_scene;
    TestCertificates m_certificates;
    // Read when the test object is built, before initTestCase raises the limits, so that
    // cleanupTestCase has the original values to put back.
    const GatewayTimeLimits m_limits = gatewayTimeLimits();

    void useConfig(const GatewayConfig &config) { QVERIFY(gateways()->setConfig(config)); }

private slots:
    void initTestCase() {
        QVERIFY(m_scene.open());
        QVERIFY(m_certificates.ok());
        // The TLS cases with the regular certificate need this authority to be trusted; the rogue
        // certificate has to fail in spite of it.
        m_certificates.trustAuthority();
        // Text made from the time must be the same in every run, or the golden comparisons would
        // differ each time.
        Clock::pin(QDateTime(QDate(2026, 12, 11), QTime(7, 21, 39)));
        // The peer is a process of its own, slow to answer on a busy machine: every answer is
        // awaited until it comes, and a case that is to run out of time sets its own short limit.
        // The wait for the close after QUIT keeps its own: no outcome depends on it.
        GatewayTimeLimits patient = m_limits;
        patient.smtpConnectMs = patient.smtpReplyMs = kPatientMs;
        patient.smtpCommandWriteMs = patient.smtpMessageWriteMs = kPatientMs;
        setGatewayTimeLimits(patient);
    }
    void cleanupTestCase() {
        setGatewayTimeLimits(m_limits);
        Clock::unpin();
        m_scene.close();
    }
    void init() { QVERIFY(m_scene.startTest()); }
    // Qt Test runs this after a failed case too, so a case that pointed implicit TLS at its own
    // peer cannot leave that port to the next one.
    void cleanup() {
        m_scene.endTest();
        setImplicitTlsPort(465);
    }

    // Whole dialogues with a real server, byte for byte (the golden files): one transaction
    // per recipient on one connection, multi-line EHLO, LOGIN, each message with its own
    // headers and Base64 body.
    void smtpTranscripts_data() {
        // The mode does double duty: it is the peer's --mode argument and it also picks the
        // matching client settings in smtpTranscripts.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("plain one recipient") << u"plain"_s << QStringList{u"parent.one@example.org"_s};
        // The first address starts with a blank on purpose of the check: the notice row is
        // expected to hold it trimmed.
        QTest::newRow("starttls two recipients")
            << u"starttls"_s << QStringList{u" parent.one@example.org"_s, u"parent.two@example.org"_s};
        QTest::newRow("implicit tls one recipient") << u"tls"_s << QStringList{u"parent.one@example.org"_s};
    }

    // Runs one complete session per row, then checks the result in four places: the returned
    // count, the peer's transcript, the notice rows and the audit entry.
    void smtpTranscripts() {
        QFETCH(QString, mode);
        QFETCH(QStringList, addresses);
        QStringList arguments{u"--mode"_s, mode, u"--password"_s, kPassword, u"--user"_s, kUser};
        if (mode != "plain"_L1)
            arguments << u"--cert"_s << m_certificates.certificateFile() << u"--key"_s
                      << m_certificates.keyFile();
        LoopbackSmtpPeer server(arguments);
        QVERIFY(server.ok());
        // Only the STARTTLS row sets the ssl flag. Implicit TLS is chosen by the port, so its row
        // leaves the flag off.
        GatewayConfig config = smtpConfig(server.port(), mode == "starttls"_L1);
        // The client recognises implicit TLS by port 465, but the peer listens on a port of its
        // own. The record therefore says 465 while setImplicitTlsPort sends the connection to the
        // peer.
        if (mode == "tls"_L1) {
            config.smtp_port = 465;
            setImplicitTlsPort(server.port());
        }
        useConfig(config);

        const Sent sent = sendEmail(addresses);
        QVERIFY2(sent.ok, qPrintable(sent.error));
        QCOMPARE(sent.count, addresses.size());
        // The peer may note its answer to QUIT after sendEmail has returned, and a transcript
        // taken too early would lack the last lines. With an empty transcript the index is -1, for
        // which value() gives an empty string, so the wait simply goes on.
        QTRY_VERIFY_WITH_TIMEOUT(
            server.transcript().value(server.transcript().size() - 1).startsWith(u"S: 221"_s), kPatientMs);
        // The row's name picks the file: "starttls two recipients" is compared with
        // smtp-starttls-two-recipients.txt. Renaming a row means renaming its golden file.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString differences =
            goldenDifferences(QStringLiteral(QUELLORA_TESTS_DIR "/services/messaging/golden/smtp-%1.txt")
                                  .arg(QString(tag).replace(u' ', u'-')),
                              {{tag, stableTranscript(server)}});
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
        // One notice is written per recipient, with status, address, type, channel, subject and
        // body; the body is logged with its markup.
        const QStringList rows = m_scene.notices();
        QCOMPARE(rows.size(), addresses.size());
        QCOMPARE(rows.first(),
                 u"SENT|parent.one@example.org|EMAIL_NOTIFICATION|EMAIL|"_s + kSubject + u'|' + kBody);
        // However many recipients there are, a send over SMTP leaves a single audit entry. It
        // names the configured port, so the implicit TLS row reads 465 and not the peer's port.
        QCOMPARE(m_scene.audits(),
                 QStringList{u"COMM_EMAIL_SMTP|Sent %1 email(s) via 127.0.0.1:%2"_s.arg(
                     QString::number(addresses.size()), QString::number(config.smtp_port))});
    }

    // A refused recipient is that recipient's failure alone: the next transaction starts
    // afresh and the log says who got the message.
    void refusedRecipientAmongThree() {
        LoopbackSmtpPeer server(
            {u"--password"_s, kPassword, u"--user"_s, kUser, u"--reject-rcpt"_s, u"b@example.org"_s});
        QVERIFY(server.ok());
        useConfig(smtpConfig(server.port(), false));
        const Sent sent = sendEmail({u"a@example.org"_s, u"b@example.org"_s, u"c@example.org"_s});
        // One delivered message is enough for success; the count, 2 of 3, tells the caller that
        // somebody was missed.
        QVERIFY(sent.ok);
        QCOMPARE(sent.count, 2);
        const QStringList rows = m_scene.notices();
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.at(0).startsWith(u"SENT|a@example.org|"_s));
        QVERIFY(rows.at(1).startsWith(u"FAILED|b@example.org|"_s));
        QVERIFY(rows.at(2).startsWith(u"SENT|c@example.org|"_s));
        // The peer's own view has to agree with the count: two messages accepted, none for the
        // refused address.
        QCOMPARE(server.transcript().filter(u"S: 250 2.0.0 Message accepted"_s).size(), 2);
        // RSET drops the half-open transaction, sender included, so the third recipient can begin
        // with a new one on the same connection.
        QVERIFY(server.transcript().contains(u"C: RSET"_s));
    }

    // Dialogues that end in failure: the step's own message, every address logged failed and
    // one failure audit entry. A scripted peer fails the steps a real server would not; each
    // reply has one time limit for all its lines, and a reply that could be no reply, or a
    // closed connection, is called what it is.
    void smtpFailures_data() {
        // CERT, ROGUE and CLOSED are marks for smtpFailures and not peer options: it removes them
        // before use. CERT and ROGUE are exchanged for a certificate and key, and CLOSED means
        // that no peer is started at all.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // a prefix; PORT is the server's
        const auto scripted = [](const QStringList &more) {
            return QStringList{u"--mode"_s, u"scripted"_s} + more;
        };
        QTest::newRow("connection refused") << QStringList{u"CLOSED"_s} << false << false << kPassword
                                            << u"Failed to connect to 127.0.0.1:PORT (Connection refused)."_s;
        QTest::newRow("greeting refused")
            << scripted({u"--say"_s, u"greeting=554 5.3.2 No SMTP service here"_s}) << false << false
            << kPassword << u"SMTP greeting rejected: 554 5.3.2 No SMTP service here"_s;
        QTest::newRow("EHLO refused")
            << scripted({u"--say"_s, u"EHLO=502 5.5.2 Command not recognised"_s}) << false << false
            << kPassword << u"SMTP EHLO rejected: 502 5.5.2 Command not recognised"_s;
        // No script is needed here: a peer started without a certificate answers STARTTLS with 454
        // by itself.
        QTest::newRow("STARTTLS refused") << QStringList() << true << false << kPassword
                                          << u"SMTP STARTTLS failed: 454 TLS not available"_s;
        // The certificate is needed because the handshake must succeed before the second EHLO can
        // be refused.
        QTest::newRow("EHLO after STARTTLS refused")
            << scripted({u"CERT"_s, u"--say"_s, u"EHLO-TLS=421 4.3.0 Try again later"_s}) << true << false
            << kPassword << u"Post-STARTTLS EHLO rejected: 421 4.3.0 Try again later"_s;
        QTest::newRow("AUTH LOGIN refused")
            << scripted({u"--say"_s, u"AUTH=504 5.5.4 Unrecognized authentication type"_s}) << false << false
            << kPassword << u"SMTP AUTH LOGIN rejected: 504 5.5.4 Unrecognized authentication type"_s;
        QTest::newRow("user name refused")
            << scripted({u"--say"_s, u"USER=535 5.7.8 No such user"_s}) << false << false << kPassword
            << u"SMTP username rejected: 535 5.7.8 No such user"_s;
        // The peer still expects kPassword; only the client's record gets the other one.
        QTest::newRow("wrong password")
            << QStringList() << false << false << u"guess"_s
            << u"SMTP authentication failed: 535 5.7.8 Authentication credentials invalid"_s;
        QTest::newRow("closed in DATA")
            << QStringList{u"--close-in-data"_s} << false << false << kPassword
            << u"SMTP server rejected message delivery: SMTP connection closed waiting for 2xx response."_s;
        QTest::newRow("closed instead of a greeting")
            << scripted({u"--say"_s, u"greeting=CLOSE"_s}) << false << false << kPassword
            << u"SMTP greeting rejected: SMTP connection closed waiting for 2xx response."_s;
        // 80 lines with 50 ms between them take about 4000 ms, against a limit of 1000 ms for the
        // whole reply. A limit that started again with each line would never run out here.
        QTest::newRow("greeting trickled past the reply limit")
            << scripted({u"--greeting-lines"_s, u"80"_s, u"--greeting-pause"_s, u"50"_s}) << false << false
            << kPassword << u"SMTP greeting rejected: SMTP read timeout waiting for 2xx response."_s;
        // Without an end to the lines, the size limit is what stops the reading; the patient time
        // limit would take two minutes to do so.
        QTest::newRow("endless greeting")
            << scripted({u"--greeting-lines"_s, u"-1"_s}) << false << false << kPassword
            << u"SMTP greeting rejected: SMTP reply too large waiting for 2xx response (over 64 KiB)."_s;
        // 10485760 bytes is 160 times the 64 KiB limit in one single line, so a limit on the
        // number of lines would not stop it.
        QTest::newRow("10 MB greeting line")
            << scripted({u"--greeting-line-bytes"_s, u"10485760"_s}) << false << false << kPassword
            << u"SMTP greeting rejected: SMTP reply too large waiting for 2xx response (over 64 KiB)."_s;
        // The expected text ends at the bracket because messages are compared as prefixes, which
        // leaves the wording of the TLS reason open.
        QTest::newRow("implicit TLS, rogue certificate")
            << QStringList{u"--mode"_s, u"tls"_s, u"ROGUE"_s} << false << true << kPassword
            << u"TLS handshake failed with 127.0.0.1:PORT ("_s;
        QTest::newRow("STARTTLS, rogue certificate")
            << QStringList{u"--mode"_s, u"starttls"_s, u"ROGUE"_s} << true << false << kPassword
            << u"SMTP STARTTLS encryption failed: "_s;
    }

    // Turns the row's marks into peer options or a closed port, sends to one address and expects
    // the same error text in the result and in the audit entry.
    void smtpFailures() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ssl);
        QFETCH(bool, implicitTls);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // The trickling greeting outlasts this limit by far, in lines that each come well within it.
        // Every other case ends by what the peer does (a refusal, a close, a reply too large)
        // however long the peer takes to do it.
        const ShortLimit replyLimit(&GatewayTimeLimits::smtpReplyMs,
                                    message.contains(u"timeout"_s) ? 1000 : kPatientMs);
        // removeAll returns how many entries it took out, so one call both tests for the mark and
        // removes it. When ROGUE is found the test for CERT is skipped, so a row must not carry
        // both.
        const bool rogue = arguments.removeAll(u"ROGUE"_s) > 0;
        if (rogue || arguments.removeAll(u"CERT"_s) > 0)
            arguments << u"--cert"_s << m_certificates.certificateFile(rogue) << u"--key"_s
                      << m_certificates.keyFile(rogue);
        quint16 port = 0;
        std::unique_ptr<LoopbackSmtpPeer> server;
        // Listening briefly yields a port number that was free; the server is destroyed at the end
        // of this block, so the later connection finds nobody there and is refused.
        if (arguments.removeAll(u"CLOSED"_s) > 0) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        } else {
            server = std::make_unique<LoopbackSmtpPeer>(
                arguments + QStringList{u"--password"_s, kPassword, u"--user"_s, kUser});
            QVERIFY(server->ok());
            port = server->port();
        }
        GatewayConfig config = smtpConfig(port, ssl);
        config.smtp_password = password;
        if (implicitTls) {
            config.smtp_port = 465;
            setImplicitTlsPort(port);
        }
        useConfig(config);
        const Sent sent = sendEmail({u"a@example.org"_s});
        QVERIFY(!sent.ok);
        QCOMPARE(sent.count, 0);
        // The error names the port really connected to. For implicit TLS that is the peer's port,
        // although the record says 465.
        const QString expected = QString(message).replace(u"PORT"_s, QString::number(port));
        QVERIFY2(sent.error.startsWith(expected), qPrintable(sent.error));
        QVERIFY(m_scene.notices().value(0).startsWith(u"FAILED|a@example.org|"_s));
        QCOMPARE(m_scene.audits(),
                 QStringList{u"COMM_EMAIL_FAILED|SMTP delivery failed via 127.0.0.1: "_s + sent.error});
    }

    // Nothing reaches the transcript that could start a command or header of its own.
    void unsafeAddressesAreRefused() {
        LoopbackSmtpPeer server({u"--password"_s, kPassword, u"--user"_s, kUser});
        QVERIFY(server.ok());
        GatewayConfig config = smtpConfig(server.port(), false);
        config.sender_name = u"Bursar\r\nBcc: everyone@example.org"_s;
        useConfig(config);
        // Each address breaks a different rule: a line break, a blank inside, angle brackets and a
        // control character.
        const QStringList hostile{u"a@example.org\r\nRCPT TO:<evil@example.org>"_s, u"b c@example.org"_s,
                                  u"<d@example.org>"_s, u"e@example.org\u0007"_s};
        QCOMPARE(sendEmail(hostile).error, u"No valid email addresses provided."_s);
        // Bad addresses are left out and the good one is still served, so the count is 1 and the
        // send succeeds.
        const Sent sent = sendEmail(hostile + QStringList{u"ok@example.org"_s});
        QVERIFY(sent.ok);
        QCOMPARE(sent.count, 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            server.transcript().value(server.transcript().size() - 1).startsWith(u"S: 221"_s), kPatientMs);
        const QStringList transcript = server.transcript();
        QCOMPARE(transcript.filter(u"RCPT TO"_s), QStringList{u"C: RCPT TO:<ok@example.org>"_s});
        QVERIFY(transcript.filter(u"evil"_s).isEmpty());
        // Anchored to the start of the line, because "Bcc:" does appear within the quoted name of
        // the From header.
        QVERIFY(transcript.filter(QRegularExpression(u"^C: Bcc"_s)).isEmpty());
        QVERIFY(transcript.contains(
            u"C: From: \"BursarBcc: everyone@example.org\" <office@shule.example.org>"_s));

        // A bad sender address cannot be skipped as a recipient can, so it refuses the whole send
        // even though the recipient is valid.
        config.sender_email = u"office@shule.example.org\r\nRCPT TO:<evil@example.org>"_s;
        useConfig(config);
        QVERIFY(sendEmail({u"ok@example.org"_s}).error.startsWith(u"SMTP sender address is not valid: "_s));
    }

    // A password never travels unencrypted to a server that is not this machine: refused
    // before any connection (the loopback guard would stop the test if one were made).
    void plainLoginRefusedAwayFromLoopback() {
        // Port 587 with ssl off means a login with neither implicit TLS nor STARTTLS.
        GatewayConfig config = smtpConfig(587, false);
        config.smtp_host = u"smtp.example.net"_s;
        useConfig(config);
        const Sent sent = sendEmail({u"a@example.org"_s});
        QVERIFY(!sent.ok);
        QCOMPARE(sent.error,
                 u"SMTP login refused: smtp.example.net:587 would carry the password unencrypted. Turn on "
                 "SSL/TLS (port 465 or STARTTLS) for this server."_s);
    }

    // The JSON route: one request per address, with the provider's fields; the default
    // endpoint when none is set; a 2xx in time is sent.
    void jsonRoute() {
        GatewayConfig config = gateways()->config();
        config.email_provider = u"mspace"_s;
        config.email_delivery_mode = u"json_api"_s;
        config.email_api_url.clear();
        config.email_api_key = u" mail-key-77ab10 "_s;
        config.sender_name.clear();
        config.sender_email = u"office@shule.example.org"_s;
        config.reply_to_email.clear();
        useConfig(config);
        m_scene.provider().scriptReplies({{202, "Accepted", {}, {}}, {500, "Error", {}, "down"}});
        const Sent sent =
            sendEmail({u"a@example.org"_s, u" a@example.org "_s, u"no-at-sign"_s, u"b@example.org"_s});
        // As with SMTP, one delivery makes the send a success, and the failure of the other
        // address is not written to the error text.
        QVERIFY(sent.ok);
        QCOMPARE(sent.count, 1);
        QCOMPARE(sent.error, u"<untouched>"_s);
        QString requests = requestsText(m_scene.provider().requests());
        const QString differences =
            goldenDifferences(QStringLiteral(QUELLORA_TESTS_DIR "/services/messaging/golden/email-json.txt"),
                              {{u"json route"_s, requests}});
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
        const QStringList rows = m_scene.notices();
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows.at(0).startsWith(u"SENT|a@example.org|"_s));
        QVERIFY(rows.at(1).startsWith(u"FAILED|b@example.org|"_s));
        // Only the delivered address is audited here; the failed one shows in the notices alone.
        QCOMPARE(m_scene.audits(),
                 QStringList{u"COMM_EMAIL_SENT|Email sent to a@example.org (Subject: "_s + kSubject + u')'});

        m_scene.provider().setReply({500, "Error", {}, "down"});
        QString error;
        QVERIFY(!gateways()->sendEmail({u"a@example.org"_s}, kSubject, kBody, nullptr, &error));
        QCOMPARE(error, u"Email API rejected delivery. Verify your API Key and endpoint."_s);
        // On a rejection this route fills the error text only if it is empty, so a message already
        // there is kept.
        error = u"earlier text"_s;
        QVERIFY(!gateways()->sendEmail({u"a@example.org"_s}, kSubject, kBody, nullptr, &error));
        QCOMPARE(error, u"earlier text"_s);

        // An API that was never reached rejected nothing.
        QTcpServer closed;
        // The listening server supplies a free port number and is closed before the send, which
        // makes the connection fail as refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        config.email_api_url = u"http://127.0.0.1:%1/email/api/send"_s.arg(closed.serverPort());
        closed.close();
        useConfig(config);
        // Needed because the route would otherwise keep "earlier text" and the new reason would
        // not be seen.
        error.clear();
        QVERIFY(!gateways()->sendEmail({u"a@example.org"_s}, kSubject, kBody, nullptr, &error));
        QCOMPARE(error,
                 u"Email API did not answer: connection refused. Verify the endpoint and the network."_s);
    }

    // Which route the settings choose, seen from which peer hears of the message.
    void routes_data() {
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("smtpLogin");
        QTest::addColumn<QString>("route");
        // The SMTP settings are complete in this row as well, so it shows that a key with mspace
        // and json_api takes precedence over them.
        QTest::newRow("key, mspace, json_api")
            << u"k-123456"_s << u"mspace"_s << u"json_api"_s << true << u"json"_s;
        QTest::newRow("key, mspace, smtp mode")
            << u"k-123456"_s << u"mspace"_s << u"smtp"_s << true << u"smtp"_s;
        // A provider other than mspace goes by SMTP even in json_api mode, and does so without
        // AUTH when there is no user name.
        QTest::newRow("key, gmail, no login")
            << u"k-123456"_s << u"gmail"_s << u"json_api"_s << false << u"smtp"_s;
        QTest::newRow("no key, login") << QString() << u"mspace"_s << u"json_api"_s << true << u"smtp"_s;
        // A key made of blanks counts as no key, and without a login either there is no route
        // left.
        QTest::newRow("nothing") << u"  "_s << u"mspace"_s << u"json_api"_s << false << u"queued"_s;
    }

    // Both the SMTP peer and the HTTP provider stand ready in every row, so a message on the wrong
    // route would be counted there instead of getting lost.
    void routes() {
        QFETCH(QString, apiKey);
        QFETCH(QString, provider);
        QFETCH(QString, mode);
        QFETCH(bool, smtpLogin);
        QFETCH(QString, route);
        LoopbackSmtpPeer server({u"--password"_s, kPassword, u"--user"_s, kUser});
        QVERIFY(server.ok());
        GatewayConfig config = smtpConfig(server.port(), false);
        config.email_api_key = apiKey;
        config.email_provider = provider;
        config.email_delivery_mode = mode;
        config.email_api_url = QString::fromLatin1(m_scene.provider().url("/email/api/send"));
        // Clearing the user name alone is enough to mean no login; the password stays in the
        // record.
        if (!smtpLogin) config.smtp_username.clear();
        useConfig(config);
        const Sent sent = sendEmail({u"a@example.org"_s});
        // A queued message is reported as not sent, though a notice is kept for it.
        QCOMPARE(sent.ok, route != "queued"_L1);
        QCOMPARE(m_scene.provider().requests().size(), route == "json"_L1 ? 1 : 0);
        QCOMPARE(server.transcript().filter(u"C: DATA"_s).size(), route == "smtp"_L1 ? 1 : 0);
        QCOMPARE(server.transcript().filter(u"C: AUTH"_s).size(), route == "smtp"_L1 && smtpLogin ? 1 : 0);
        if (route == "queued"_L1) {
            QCOMPARE(sent.error,
                     u"Email credentials are not configured. Configure Email API Key or SMTP settings in "
                     "Settings -> Gateways."_s);
            QVERIFY(m_scene.notices().value(0).startsWith(u"QUEUED_AWAITING_CONFIG|a@example.org|"_s));
            QCOMPARE(
                m_scene.audits(),
                QStringList{
                    u"COMM_EMAIL_QUEUED|Email to a@example.org queued (waiting email credentials in Settings)"_s});
        }
    }

    void refusals() {
        GatewayConfig hostless = smtpConfig(25, false);
        hostless.smtp_host = u" "_s;
        QString message;
        // Called directly, without the gateway object, and with no place for a count; a host of
        // blanks is treated as an empty one.
        QVERIFY(!runSmtpSession(hostless, {u"a@example.org"_s}, kSubject, kBody, false, nullptr, &message));
        QCOMPARE(message, u"SMTP host is empty."_s);
        QCOMPARE(sendEmail({}).error, u"Recipient list or subject is empty."_s);
        QCOMPARE(sendEmail({u"a@example.org"_s}, u"  "_s).error, u"Recipient list or subject is empty."_s);
        // The list is not empty but holds no usable address, hence a different message from the
        // one for an empty list.
        QCOMPARE(sendEmail({u"nobody"_s, u" "_s}).error, u"No valid email addresses provided."_s);
        // Input refused this early leaves no trace in either log, unlike a delivery that was tried
        // and failed.
        QVERIFY(m_scene.notices().isEmpty());
        QVERIFY(m_scene.audits().isEmpty());
    }
};

QTEST_GUILESS_MAIN(EmailDeliveryTest)
#include "tst_email_delivery.moc"
