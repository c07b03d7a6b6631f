target_sources(quellora_services PRIVATE
    messaging/PhoneNumber.h
    messaging/PhoneNumber.cpp
    messaging/OutboundGuard.h
    messaging/OutboundGuard.cpp
    messaging/ProviderHosts.h
    messaging/ProviderHosts.cpp
    messaging/ProviderInfo.h
    messaging/GatewayConfig.h
    messaging/CommunicationGatewayManager.h
    messaging/CommunicationGatewayManager.cpp
    messaging/ProviderCatalogues.cpp
    messaging/SecretMask.h
    messaging/SecretMask.cpp)
