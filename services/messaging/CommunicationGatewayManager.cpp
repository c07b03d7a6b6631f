#include "services/messaging/CommunicationGatewayManager.h"

namespace quellora {

CommunicationGatewayManager *CommunicationGatewayManager::instance() {
    static CommunicationGatewayManager manager;
    return &manager;
}

} // namespace quellora
