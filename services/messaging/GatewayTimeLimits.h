#pragma once

namespace quellora {

// How long the gateways wait for a peer, in milliseconds. Every wait of the messaging code
// reads its limit here, so a test can shorten one and watch the give-up path in moments.
struct GatewayTimeLimits {
    int providerReplyMs = 10000;
    int endpointConnectMs = 8000;
    int smtpConnectMs = 10000;
    int smtpReplyMs = 10000;
    int smtpCommandWriteMs = 5000;
    int smtpMessageWriteMs = 8000;
    int smtpCloseMs = 2000;
};

const GatewayTimeLimits &gatewayTimeLimits();
void setGatewayTimeLimits(const GatewayTimeLimits &limits);

} // namespace quellora
