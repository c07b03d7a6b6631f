#pragma once

// For tests of what sends messages: one fake provider on loopback that every gateway answers at
// for as long as it lives, and the school's gateways set up as a configured school has them
// (WhatsApp and SMS through a provider with its credentials).

#include "services/messaging/GatewayConfig.h"
#include "support/LoopbackHttpPeer.h"
#include "support/LoopbackProviders.h"

#include <memory>

namespace quellora::test {

// Both providers at their own endpoints, which the loopback fake stands in for.
inline GatewayConfig withConfiguredProviders(GatewayConfig config) {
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
    return config;
}

class LoopbackGateway {
public:
    // False when the fake could not listen.
    bool start() {
        if (!m_peer.listen()) return false;
        m_providers = std::make_unique<LoopbackProviders>(m_peer.port());
        return true;
    }
    LoopbackHttpPeer &peer() { return m_peer; }

private:
    LoopbackHttpPeer m_peer;
    // Gone before the peer: nothing is sent to it once it stops listening.
    std::unique_ptr<LoopbackProviders> m_providers;
};

} // namespace quellora::test
