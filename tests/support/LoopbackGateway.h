#pragma once

// For tests of what sends messages: one fake provider on loopback that every gateway answers at
// for as long as it lives (set the gateways up with useKeyedMspaceGateways).

#include "support/LoopbackHttpPeer.h"
#include "support/LoopbackProviders.h"

#include <memory>

namespace quellora::test {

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
