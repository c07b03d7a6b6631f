/*
 * Checks whether the configured SMS, WhatsApp and e-mail gateways can be reached, without sending
 * a message to the target. Each test takes the settings it was given or else the held ones,
 * refuses missing credentials and unusable addresses, and then opens a connection. The result goes
 * to the callback once, before the test function returns. In SMTP mode the e-mail test leaves the
 * connection to runSmtpSession and passes its verdict on.
 */
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/GatewayTimeLimits.h"
#include "services/messaging/OutboundGuard.h"
#include "services/messaging/PhoneNumber.h"
#include "services/messaging/ProviderHosts.h"
#include "services/messaging/SmtpClient.h"

#include <QSslSocket>
#include <QUrl>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// Opens one connection to the endpoint and closes it at once. Certificates are checked as
// for any request; nothing is sent. The failure text holds the socket's reason.
bool reachEndpoint(const QString &host, quint16 port, bool tls, QString *reason) {
    // The socket lives only in this function and the waits below block the calling thread, so an
    // endpoint that stays silent holds the caller for the connect limit, 8000 ms by default.
    QSslSocket socket;
    const int limit = gatewayTimeLimits().endpointConnectMs;
    bool reached = false;
    if (tls) {
        connectToPeerEncrypted(socket, host, port);
        // Waits for the finished handshake, not just the TCP connection, so a certificate the
        // socket rejects makes the endpoint count as unreached.
        reached = socket.waitForEncrypted(limit);
    } else {
        connectToPeer(socket, host, port);
        reached = socket.waitForConnected(limit);
    }
    if (!reached) {
        *reason = socket.errorString();
        socket.abort();
        return false;
    }
    socket.disconnectFromHost();
    return true;
}

// The SMS and e-mail API tests: TLS exactly for "https", the scheme's port when none is given.
bool reachUrl(const QUrl &url, const GatewayTestCallback &callback) {
    // On failure this function has already called the callback, so its callers must return without
    // calling it again; on success the callback is left to them.
    const bool tls = url.scheme() == "https"_L1;
    // With no port in the address, "https" gives 443 and any other scheme gives 80; a written port
    // such as 8443 is taken as it is.
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    QString reason;
    if (reachEndpoint(url.host(), port, tls, &reason)) return true;
    callback(false,
             (tls ? u"TLS connection failed to %1:%2 (%3)."_s : u"TCP connection failed to %1:%2 (%3)."_s)
                 .arg(url.host(), QString::number(port), reason));
    return false;
}

// The host test is needed beside isValid: text typed without a scheme, like "host/path", parses as
// a valid relative URL with an empty host, and there would be nothing to connect to.
bool isUsable(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty();
}

} // namespace

void CommunicationGatewayManager::testSmsGateway(const QString &targetPhone,
                                                 const GatewayTestCallback &callback,
                                                 const GatewayConfig *configuration) {
    // A null pointer means the held settings; a caller can pass a record to try values that are
    // not in m_config, which stays unchanged.
    const GatewayConfig config = configuration ? *configuration : m_config;
    if (config.sms_api_key.trimmed().isEmpty())
        return callback(false, u"Please enter your SMS API Key before testing."_s);
    QString address = config.sms_endpoint.trimmed();
    // A blank endpoint is tested against the default provider's address and not refused.
    if (address.isEmpty()) address = providerUrl(ProviderHost::MspaceSmsApi, u"/smsapi/v2/sendtext"_s);
    const QUrl url(address);
    if (!isUsable(url)) return callback(false, u"Invalid SMS endpoint URL."_s);
    if (!reachUrl(url, callback)) return;
    // The phone number is not contacted; it appears only in this text, normalised, so the user
    // sees the form that requests carry.
    callback(true,
             u"Live HTTPS gateway reachable at %1 (Provider: %2, Sender ID: %3, Normalized Phone: %4)."_s.arg(
                 url.toString(), config.sms_provider, config.sms_sender_id, normalisePhone(targetPhone)));
}

void CommunicationGatewayManager::testWhatsAppGateway(const QString &targetPhone,
                                                      const GatewayTestCallback &callback,
                                                      const GatewayConfig *configuration) {
    const GatewayConfig config = configuration ? *configuration : m_config;
    if (config.whatsapp_api_key.trimmed().isEmpty())
        return callback(false, u"Please enter your WhatsApp API Key / Bearer Token before testing."_s);
    // For "meta_cloud" the typed endpoint is ignored and the fixed Graph API address is used; for
    // other providers the endpoint field decides.
    const QUrl url(config.whatsapp_provider == "meta_cloud"_L1
                       ? providerUrl(ProviderHost::MetaGraphApi, u"/v19.0/"_s)
                       : config.whatsapp_endpoint.trimmed());
    if (!isUsable(url)) return callback(false, u"Invalid WhatsApp endpoint URL."_s);
    QString reason;
    // TLS is used whatever scheme was typed, with 443 when no port is given, which is why this
    // test calls reachEndpoint directly and not reachUrl.
    if (!reachEndpoint(url.host(), quint16(url.port(443)), true, &reason))
        return callback(false, u"TLS connection failed to %1 (%2)."_s.arg(url.host(), reason));
    callback(true, u"Live WhatsApp TLS endpoint reachable (%1, Phone: %2)."_s.arg(
                       url.host(), normalisePhone(targetPhone)));
}

void CommunicationGatewayManager::testEmailGateway(const QString &targetAddress,
                                                   const GatewayTestCallback &callback,
                                                   const GatewayConfig *configuration) {
    const GatewayConfig config = configuration ? *configuration : m_config;
    // The delivery mode alone picks the branch, so in SMTP mode the API key and address are not
    // looked at, and otherwise the SMTP fields are not.
    if (config.email_delivery_mode == "smtp"_L1) {
        if (config.smtp_host.trimmed().isEmpty() || config.smtp_username.trimmed().isEmpty() ||
            config.smtp_password.isEmpty())
            return callback(false, u"Please provide SMTP Host, Username, and Password before testing."_s);
        QString message;
        // The session gets no recipients, subject or body, and its message becomes the callback
        // text on success as well as on failure.
        const bool ok = runSmtpSession(config, {}, QString(), QString(), true, nullptr, &message);
        return callback(ok, message);
    }
    if (config.email_api_key.trimmed().isEmpty() || config.email_api_url.trimmed().isEmpty())
        return callback(false, u"Please enter your Email API Endpoint and API Key before testing."_s);
    const QUrl url(config.email_api_url.trimmed());
    if (!isUsable(url))
        return callback(false, u"Invalid Email API endpoint URL: %1"_s.arg(config.email_api_url));
    // reachUrl has already reported the failure, so a bare return keeps the callback to one call.
    if (!reachUrl(url, callback)) return;
    callback(true, u"Live TLS handshake verified to %1 (Provider: %2, Sender: %3, Test Target: %4)."_s.arg(
                       config.email_api_url, config.email_provider, config.sender_email, targetAddress));
}

} // namespace quellora
