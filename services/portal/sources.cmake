target_sources(quellora_services PRIVATE
    portal/LanExchange.h
    portal/LanExchange.cpp
    portal/LanRoutes.h
    portal/LanRoutes.cpp
    portal/SignInLimiter.h
    portal/SignInLimiter.cpp
    portal/SchoolLanServer.h
    portal/SchoolLanServer.cpp
    portal/SchoolDayRoutes.h
    portal/SchoolDayRoutes.cpp
    portal/HardwareRoutes.h
    portal/HardwareRoutes.cpp

    portal/PortalAddress.h
    portal/PortalAddress.cpp
    portal/StatusFeed.h
    portal/StatusFeed.cpp)
