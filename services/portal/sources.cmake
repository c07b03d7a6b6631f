target_sources(quellora_services PRIVATE
    portal/LanExchange.h
    portal/LanExchange.cpp
    portal/LanRoutes.h
    portal/LanRoutes.cpp
    portal/SignInLimiter.h
    portal/SignInLimiter.cpp
    portal/SchoolLanServer.h
    portal/SchoolLanServer.cpp
    portal/LearnerAccess.h
    portal/LearnerAccess.cpp
    portal/PortalRouteSets.h
    portal/LanBodyFields.h
    portal/AcademicRoutes.cpp
    portal/TierTwoRoutes.cpp)
