#pragma once

#include <QString>
#include <QUrl>

namespace quellora {

// The outside services the gateways reach, each at a host of its own.
enum class ProviderHost {
    MspaceSmsApi,
    MspaceWhatsAppApi,
    MspaceEmailApi,
    MspaceMailServer,
    AfricasTalkingApi,
    TermiiApi,
    TwilioApi,
    Msg91Api,
    MetaGraphApi,
    InfobipApi,
    GoogleMailServer,
    MicrosoftMailServer,
    SendGridMailServer,
    AmazonSesMailServer,
};

// The host name the service is reached at: its own, or the override's while one is set.
QString providerHostName(ProviderHost host);
// The address of one of the service's HTTP operations: "https://<host><path>", or while an
// override is set the override's scheme, host and port with the same path.
QString providerUrl(ProviderHost host, const QString &path);

// Puts one peer (scheme, host and port of origin) in place of every provider until cleared.
// It is the one seam through which tests hand all providers, the fixed hosts included, to a
// loopback fake. Addresses already built (a loaded GatewayConfig, a catalogue) keep the
// hosts of the moment they were built.
void setProviderHostOverride(const QUrl &origin);
void clearProviderHostOverride();

// The default provider's addresses, the defaults of the gateway settings.
QString defaultEmailApiUrl();
QString defaultSmtpHost();
QString defaultSmsEndpoint();
QString defaultWhatsAppEndpoint();

} // namespace quellora
