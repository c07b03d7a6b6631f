/*
 * Maps each provider to its host name and builds the addresses the gateways use. Both lookups, by
 * host name and by URL, ask one process-wide origin first and fall back to the built-in table
 * while that origin is invalid. The default addresses go through the same lookups at the time of
 * the call, so they follow the override too.
 */
#include "services/messaging/ProviderHosts.h"

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// An invalid QUrl, the initial state, means that no override is set.
QUrl &hostOverride() {
    static QUrl origin;
    return origin;
}

QString builtInHostName(ProviderHost host) {
    switch (host) {
    case ProviderHost::MspaceSmsApi:
        return u"api.mspace.co.ke"_s;
    case ProviderHost::MspaceWhatsAppApi:
        return u"whatsapp.mspace.co.ke"_s;
    case ProviderHost::MspaceEmailApi:
        return u"email.mspace.co.ke"_s;
    case ProviderHost::MspaceMailServer:
        return u"mail.mspace.co.ke"_s;
    case ProviderHost::AfricasTalkingApi:
        return u"api.africastalking.com"_s;
    case ProviderHost::TermiiApi:
        return u"api.ng.termii.com"_s;
    case ProviderHost::TwilioApi:
        return u"api.twilio.com"_s;
    case ProviderHost::Msg91Api:
        return u"control.msg91.com"_s;
    case ProviderHost::MetaGraphApi:
        return u"graph.facebook.com"_s;
    case ProviderHost::InfobipApi:
        return u"api.infobip.com"_s;
    case ProviderHost::GoogleMailServer:
        return u"smtp.gmail.com"_s;
    case ProviderHost::MicrosoftMailServer:
        return u"smtp.office365.com"_s;
    case ProviderHost::SendGridMailServer:
        return u"smtp.sendgrid.net"_s;
    case ProviderHost::AmazonSesMailServer:
        return u"email-smtp.us-east-1.amazonaws.com"_s;
    }
    // The switch has no default, so a compiler can warn about an enumerator without a host; only a
    // value outside the enum gets here.
    return {};
}

} // namespace

QString providerHostName(ProviderHost host) {
    return hostOverride().isValid() ? hostOverride().host() : builtInHostName(host);
}

QString providerUrl(ProviderHost host, const QString &path) {
    QUrl url = hostOverride();
    if (!url.isValid()) {
        url.setScheme(u"https"_s);
        url.setHost(builtInHostName(host));
    }
    // The path is taken as decoded text: a "?" in it is encoded and does not start a query.
    url.setPath(path);
    return url.toString();
}

void setProviderHostOverride(const QUrl &origin) {
    QUrl stripped;
    stripped.setScheme(origin.scheme());
    stripped.setHost(origin.host());
    // An origin without a port gives -1, which leaves the URL without one.
    stripped.setPort(origin.port());
    hostOverride() = stripped;
}

void clearProviderHostOverride() {
    hostOverride() = QUrl();
}

QString defaultEmailApiUrl() {
    return providerUrl(ProviderHost::MspaceEmailApi, u"/email/api/send"_s);
}

QString defaultSmtpHost() {
    return providerHostName(ProviderHost::MspaceMailServer);
}

QString defaultSmsEndpoint() {
    return providerUrl(ProviderHost::MspaceSmsApi, u"/smsapi/v2/sendtext"_s);
}

QString defaultWhatsAppEndpoint() {
    return providerUrl(ProviderHost::MspaceWhatsAppApi, u"/newSMS/WhatsAppAPI"_s);
}

} // namespace quellora
