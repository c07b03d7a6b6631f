#pragma once

// For messaging tests: every provider, the fixed hosts included, answers at one loopback
// fake for as long as the object lives, and the loopback guard is on even when the test
// program runs outside the test runner.

#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/OutboundGuard.h"
#include "services/messaging/ProviderHosts.h"

#include <QUrl>

namespace quellora::test {

class LoopbackProviders {
public:
    explicit LoopbackProviders(quint16 port, const QString &scheme = QStringLiteral("http")) {
        setLoopbackOnly(true);
        QUrl origin;
        origin.setScheme(scheme);
        origin.setHost(QStringLiteral("127.0.0.1"));
        origin.setPort(port);
        setProviderHostOverride(origin);
    }
    ~LoopbackProviders() { clearProviderHostOverride(); }
    LoopbackProviders(const LoopbackProviders &) = delete;
    LoopbackProviders &operator=(const LoopbackProviders &) = delete;
};

// SMS and WhatsApp through the Kenyan provider, keyed, at the provider's own addresses (which the
// loopback fake stands in for): an administrator's alert goes out by both.
inline bool useKeyedMspaceGateways() {
    GatewayConfig config = CommunicationGatewayManager::instance()->config();
    config.sms_provider = QStringLiteral("mspace");
    config.sms_endpoint.clear();
    config.sms_api_key = QStringLiteral("sms-key-7c1f9e2b44d0a8");
    config.sms_username = QStringLiteral("shule_sms");
    config.sms_sender_id = QStringLiteral("SHULE");
    config.whatsapp_provider = QStringLiteral("mspace");
    config.whatsapp_endpoint.clear();
    config.whatsapp_phone_number_id.clear();
    config.whatsapp_api_key = QStringLiteral("wa-token-51e0c3");
    config.whatsapp_username = QStringLiteral("shule_wa");
    config.whatsapp_sender_phone = QStringLiteral("+254700000001");
    return CommunicationGatewayManager::instance()->setConfig(config);
}

} // namespace quellora::test
