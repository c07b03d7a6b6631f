#pragma once

#include "services/messaging/GatewayConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QSslSocket;

namespace quellora {

// The program's own SMTP client: one connection, EHLO, STARTTLS when asked for, AUTH LOGIN
// when a user name is set, then one mail transaction per recipient. In test-only mode it
// stops after the login and says so in the message.
//
// Certificates are always checked. A password is never sent over a connection that is not
// encrypted, unless the server is this machine's loopback. Addresses that could break out of
// their command line or header (line breaks, control characters, blanks, "<", ">") are
// refused; the sender's display name loses its line breaks.
//
// deliveredCount is written at the end of a delivery run; recipientDelivered, when given,
// receives one flag per recipient, in order.
bool runSmtpSession(const GatewayConfig &config, const QStringList &recipients, const QString &subject,
                    const QString &body, bool testOnly, int *deliveredCount, QString *message,
                    QList<bool> *recipientDelivered = nullptr);

// One command line, CR LF added; true when it was written within the command time limit.
bool sendSmtpCommand(QSslSocket &socket, const QByteArray &command);
// One reply, however many lines, within one reply time limit for all of them: true when its
// code is of the expected class (for class 2, any code from 200 to 399). The reply text is its
// last line, or what happened instead: no reply in time, the connection closed, a reply too
// large to be one.
bool readSmtpReply(QSslSocket &socket, int expectedClass, QString *replyText);

// Whether an address can stand between "<" and ">" in a command and a header as it is.
bool isSafeMailAddress(const QString &address);

// The port of implicit TLS. Only tests move it, to reach a server on a port of their own.
quint16 implicitTlsPort();
void setImplicitTlsPort(quint16 port);

} // namespace quellora
