/*
 * Delivers an HTML message to a list of recipients over a single SMTP connection, or, with
 * testOnly, stops once connection and login have worked. runSmtpSession checks the settings,
 * connects by implicit TLS, STARTTLS or plain text, logs in when a username is set and then runs
 * one mail transaction for each recipient. The protocol goes in lockstep: a command is written and
 * its reply read before the next one. A failure before the first recipient ends the session, while
 * a refused recipient does not stop the ones after it.
 */
#include "services/messaging/SmtpClient.h"

#include "core/security/Crypto.h"
#include "core/util/Clock.h"
#include "services/messaging/GatewayTimeLimits.h"
#include "services/messaging/OutboundGuard.h"

#include <QDeadlineTimer>
#include <QLocale>
#include <QSslSocket>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// Names of the program's own choosing: the host it greets with and the domain of its
// Message-IDs.
constexpr char kClientHostName[] = "quellora.localdomain";
constexpr char kMessageIdDomain[] = "quellora.localdomain";
// The longest encoded line MIME allows, not counting the line break.
constexpr int kBase64LineLength = 76;
// A reply is a few lines; a peer that sends on without end is not a mail server.
constexpr qint64 kLongestReply = 64 * 1024;

// Kept in a variable so that setImplicitTlsPort can change it for the whole process;
// runSmtpSession reads it when the settings call for implicit TLS.
quint16 &heldImplicitTlsPort() {
    static quint16 port = 465;
    return port;
}

bool failWith(QString *message, const QString &text) {
    if (message) *message = text;
    return false;
}

QString displayName(const GatewayConfig &config) {
    QString name = config.sender_name.trimmed();
    if (name.isEmpty()) name = u"School Administration"_s;
    // messageFor puts the name between double quotes, where another one would end it early.
    name.replace(u'"', u'\'');
    // A line break would end the From header and start one of the name's choosing.
    name.remove(u'\r');
    name.remove(u'\n');
    return name;
}

QByteArray base64Lines(const QByteArray &bytes) {
    const QByteArray encoded = bytes.toBase64();
    QByteArray lines;
    // A body of 100 bytes encodes to 136 characters, giving lines of 76 and 60. The last line gets
    // its line break too, which messageFor needs to put the closing dot on a line of its own.
    for (qsizetype at = 0; at < encoded.size(); at += kBase64LineLength)
        lines += encoded.mid(at, kBase64LineLength) + "\r\n";
    return lines;
}

QByteArray messageFor(const GatewayConfig &config, const QString &sender, const QString &recipient,
                      const QString &subject, const QString &body) {
    const QString replyTo = config.reply_to_email.trimmed();
    const QString replyToLine = replyTo.isEmpty() ? QString() : u"Reply-To: <%1>\r\n"_s.arg(replyTo);
    // The random part tells apart messages built in the same millisecond.
    const QString messageId =
        u"<%1.%2@%3>"_s.arg(QString::number(Clock::currentDateTimeUtc().toMSecsSinceEpoch()), randomHex(4),
                            QLatin1String(kMessageIdDomain));
    // The C locale keeps the month names English whatever the system's language; the time is UTC,
    // hence the fixed offset.
    const QString date =
        QLocale::c().toString(Clock::currentDateTimeUtc(), u"dd MMM yyyy HH:mm:ss"_s) + u" +0000"_s;
    // One arg() call fills all places in a single pass, so a "%2" inside the sender name is not
    // taken for a placeholder. The subject is base64, so a line break in it cannot end its header.
    const QString headers =
        u"From: \"%1\" <%2>\r\nTo: <%3>\r\n%4Subject: =?UTF-8?B?%5?=\r\nMessage-ID: %6\r\nDate: %7\r\n"
        "MIME-Version: 1.0\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"_s
            .arg(displayName(config), sender, recipient, replyToLine,
                 QString::fromLatin1(subject.toUtf8().toBase64()), messageId, date);
    // A line with a lone dot ends the DATA phase. Base64 has no dot in its alphabet, so no body
    // line can be mistaken for it.
    return headers.toUtf8() + base64Lines(body.toUtf8()) + ".\r\n";
}

// The command, then its reply.
bool exchange(QSslSocket &socket, const QByteArray &command, int expectedClass, QString *replyText) {
    if (!sendSmtpCommand(socket, command)) {
        *replyText = socket.errorString();
        return false;
    }
    return readSmtpReply(socket, expectedClass, replyText);
}

void quit(QSslSocket &socket) {
    sendSmtpCommand(socket, "QUIT");
    // Qt does not allow this wait on a socket that is already unconnected. The outcome of closing
    // changes nothing in the result of the session.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(gatewayTimeLimits().smtpCloseMs);
}

} // namespace

quint16 implicitTlsPort() {
    return heldImplicitTlsPort();
}

void setImplicitTlsPort(quint16 port) {
    heldImplicitTlsPort() = port;
}

bool isSafeMailAddress(const QString &address) {
    for (const QChar c : address) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSpace() || c == u'<' || c == u'>') return false;
    }
    return !address.isEmpty();
}

bool sendSmtpCommand(QSslSocket &socket, const QByteArray &command) {
    if (socket.state() != QAbstractSocket::ConnectedState) return false;
    // Callers pass the command without its line end.
    socket.write(command + "\r\n");
    return socket.waitForBytesWritten(gatewayTimeLimits().smtpCommandWriteMs);
}

bool readSmtpReply(QSslSocket &socket, int expectedClass, QString *replyText) {
    // One deadline for the whole reply: a limit that started afresh with every line would let a
    // server that trickles continuation lines hold the session for as long as it likes.
    const QDeadlineTimer deadline(gatewayTimeLimits().smtpReplyMs);
    const auto fail = [&](const QString &what) {
        *replyText = what;
        return false;
    };
    const QString awaited = QString::number(expectedClass);
    const QString tooLarge = u"SMTP reply too large waiting for %1xx response (over 64 KiB)."_s.arg(awaited);
    QString last;
    qint64 read = 0;
    for (;;) {
        while (!socket.canReadLine()) {
            // Counts what is buffered as well, so a line that never ends is caught and not only a
            // long run of complete lines.
            if (read + socket.bytesAvailable() > kLongestReply) return fail(tooLarge);
            const qint64 left = deadline.remainingTime();
            // The remaining time is 0 once the deadline has passed and -1 for one that never
            // expires, so only 0 ends the waiting.
            if (left != 0 && socket.waitForReadyRead(int(qMin<qint64>(left, INT_MAX)))) continue;
            const QAbstractSocket::SocketError error = socket.error();
            // Asked before the time-out, so that a server that hung up is reported as such even
            // when the deadline has run out too.
            if (error == QAbstractSocket::RemoteHostClosedError ||
                (socket.state() != QAbstractSocket::ConnectedState &&
                 error == QAbstractSocket::UnknownSocketError))
                return fail(u"SMTP connection closed waiting for %1xx response."_s.arg(awaited));
            if (left == 0 || error == QAbstractSocket::SocketTimeoutError)
                return fail(u"SMTP read timeout waiting for %1xx response."_s.arg(awaited));
            return fail(
                u"SMTP read failed waiting for %1xx response (%2)."_s.arg(awaited, socket.errorString()));
        }
        const QByteArray bytes = socket.readLine();
        read += bytes.size();
        if (read > kLongestReply) return fail(tooLarge);
        const QString line = QString::fromUtf8(bytes).trimmed();
        // "250-SIZE" announces more lines and is skipped; "250 OK" or a bare "250" is the last
        // one. Only that last line reaches the caller.
        if (line.size() >= 3 && (line.size() == 3 || line.at(3) != u'-')) {
            last = line;
            break;
        }
    }
    *replyText = last;
    bool number = false;
    const int code = last.left(3).toInt(&number);
    if (!number) return false;
    // 250 / 100 is 2. An expected class of 2 also takes 3xx codes, while 3 takes only 300 to 399;
    // 535 fails both.
    return code / 100 == expectedClass || (expectedClass == 2 && code >= 200 && code <= 399);
}

bool runSmtpSession(const GatewayConfig &config, const QStringList &recipients, const QString &subject,
                    const QString &body, bool testOnly, int *deliveredCount, QString *message,
                    QList<bool> *recipientDelivered) {
    const QString host = config.smtp_host.trimmed();
    if (host.isEmpty()) return failWith(message, u"SMTP host is empty."_s);
    // Port 0 or 465 means TLS from the first byte, whatever smtp_ssl says. Port 587 with smtp_ssl
    // starts plain and upgrades by STARTTLS; without smtp_ssl it stays plain.
    const bool implicitTls = config.smtp_port < 1 || config.smtp_port == 465;
    const int port = implicitTls ? implicitTlsPort() : config.smtp_port;
    const bool startTls = !implicitTls && config.smtp_ssl;
    const QString username = config.smtp_username.trimmed();
    // AUTH LOGIN only base64-encodes the password, so this is settled before any connection is
    // made. A server on this machine, or one used without a login, is let through.
    if (!implicitTls && !startTls && !username.isEmpty() && !isLoopbackHost(host))
        return failWith(message, u"SMTP login refused: %1:%2 would carry the password unencrypted. Turn on "
                                 "SSL/TLS (port 465 or STARTTLS) for this server."_s.arg(host)
                                     .arg(port));
    QString sender = config.sender_email.trimmed();
    if (sender.isEmpty()) sender = username;
    // A test sends no message, so it does not need valid addresses.
    if (!testOnly && !isSafeMailAddress(sender))
        return failWith(message, u"SMTP sender address is not valid: %1"_s.arg(sender.simplified()));
    const QString replyTo = config.reply_to_email.trimmed();
    if (!testOnly && !replyTo.isEmpty() && !isSafeMailAddress(replyTo))
        return failWith(message, u"SMTP reply-to address is not valid: %1"_s.arg(replyTo.simplified()));

    const GatewayTimeLimits &limits = gatewayTimeLimits();
    // A local object: each early return below destroys it and so drops the connection without a
    // QUIT.
    QSslSocket socket;
    if (implicitTls) {
        connectToPeerEncrypted(socket, host, quint16(port));
        if (!socket.waitForEncrypted(limits.smtpConnectMs))
            return failWith(message, u"TLS handshake failed with %1:%2 (%3)."_s.arg(host).arg(port).arg(
                                         socket.errorString()));
    } else {
        connectToPeer(socket, host, quint16(port));
        if (!socket.waitForConnected(limits.smtpConnectMs))
            return failWith(
                message, u"Failed to connect to %1:%2 (%3)."_s.arg(host).arg(port).arg(socket.errorString()));
    }

    QString reply;
    const QByteArray ehlo = QByteArray("EHLO ") + kClientHostName;
    // The server speaks first; its greeting has to be read before EHLO, or every later reply would
    // be matched to the wrong command.
    if (!readSmtpReply(socket, 2, &reply))
        return failWith(message, u"SMTP greeting rejected: %1"_s.arg(reply));
    if (!exchange(socket, ehlo, 2, &reply)) return failWith(message, u"SMTP EHLO rejected: %1"_s.arg(reply));
    if (startTls) {
        if (!exchange(socket, "STARTTLS", 2, &reply))
            return failWith(message, u"SMTP STARTTLS failed: %1"_s.arg(reply));
        socket.startClientEncryption();
        if (!socket.waitForEncrypted(limits.smtpConnectMs))
            return failWith(message, u"SMTP STARTTLS encryption failed: %1"_s.arg(socket.errorString()));
        // The server forgets what was said before encryption, so the greeting is repeated.
        if (!exchange(socket, ehlo, 2, &reply))
            return failWith(message, u"Post-STARTTLS EHLO rejected: %1"_s.arg(reply));
    }
    if (!username.isEmpty()) {
        // The server prompts for the username and then the password with 334, hence class 3 twice,
        // and confirms the login with class 2. The password is sent untrimmed, unlike the
        // username.
        if (!exchange(socket, "AUTH LOGIN", 3, &reply))
            return failWith(message, u"SMTP AUTH LOGIN rejected: %1"_s.arg(reply));
        if (!exchange(socket, username.toUtf8().toBase64(), 3, &reply))
            return failWith(message, u"SMTP username rejected: %1"_s.arg(reply));
        if (!exchange(socket, config.smtp_password.toUtf8().toBase64(), 2, &reply))
            return failWith(message, u"SMTP authentication failed: %1"_s.arg(reply));
    }
    if (testOnly) {
        quit(socket);
        if (message)
            *message = socket.isEncrypted()
                           ? u"Live TLS email authentication verified against %1:%2."_s.arg(host).arg(port)
                           : u"Live SMTP authentication verified against %1:%2 without encryption (loopback "
                             "server)."_s.arg(host)
                                 .arg(port);
        return true;
    }

    int delivered = 0;
    QList<bool> outcomes;
    for (const QString &recipient : recipients) {
        bool accepted = false;
        if (!isSafeMailAddress(recipient)) {
            // Nothing was sent for this recipient, so no transaction has to be reset.
            reply = u"Recipient address refused: %1"_s.arg(recipient.simplified());
        } else if (exchange(socket, "MAIL FROM:<" + sender.toUtf8() + '>', 2, &reply) &&
                   exchange(socket, "RCPT TO:<" + recipient.toUtf8() + '>', 2, &reply) &&
                   exchange(socket, "DATA", 3, &reply)) {
            socket.write(messageFor(config, sender, recipient, subject, body));
            if (socket.state() == QAbstractSocket::ConnectedState)
                socket.waitForBytesWritten(limits.smtpMessageWriteMs);
            // The verdict on the message comes only after the closing dot. Either answer ends the
            // transaction, so no RSET is needed here.
            accepted = readSmtpReply(socket, 2, &reply);
        } else {
            // The refused transaction is still open at the server, which would refuse the next
            // recipient's MAIL FROM as nested: start afresh.
            QString ignored;
            // The answer goes into a text of its own, so that reply keeps the refusal quoted at
            // the end.
            exchange(socket, "RSET", 2, &ignored);
        }
        // One entry for each recipient, in the order given, so that positions match the caller's
        // list.
        outcomes.append(accepted);
        if (accepted) ++delivered;
    }
    quit(socket);

    // Filled in before the check for total failure, so the caller gets the outcomes then too. With
    // one of three refused, the count is 2 and the result is true.
    if (deliveredCount) *deliveredCount = delivered;
    if (recipientDelivered) *recipientDelivered = outcomes;
    if (delivered == 0) return failWith(message, u"SMTP server rejected message delivery: %1"_s.arg(reply));
    return true;
}

} // namespace quellora
