target_sources(quellora_services PRIVATE
    portal/LanExchange.h
    portal/LanExchange.cpp
    portal/LanRoutes.h
    portal/LanRoutes.cpp
    portal/StaffAccessCode.h
    portal/StaffAccessCode.cpp
    portal/RequestAnswers.h
    portal/RequestAnswers.cpp
    portal/PortalWorkers.h
    portal/PortalWorkers.cpp
    portal/SchoolLanServer.h
    portal/SchoolLanServer.cpp
    portal/SchoolDayRoutes.h
    portal/SchoolDayRoutes.cpp
    portal/HardwareRoutes.h
    portal/HardwareRoutes.cpp
    portal/PortalAddress.h
    portal/PortalAddress.cpp
    portal/StatusFeed.h
    portal/StatusFeed.cpp
    portal/CompactJson.h
    portal/CompactJson.cpp
    portal/LearnerAccess.h
    portal/LearnerAccess.cpp
    portal/PortalRouteSets.h
    portal/LanBodyFields.h
    portal/AcademicRoutes.cpp
    portal/TierTwoRoutes.cpp
    portal/FinanceRoutes.cpp
    portal/StoreRoutes.cpp
    portal/WelfareRoutes.cpp
    portal/PortalPage.h
    portal/PortalPage.cpp)
# The web page phones open, held whole in the program.
qt_add_resources(quellora_services "quellora_portal_page"
    PREFIX "/portal"
    BASE portal
    FILES portal/PortalPage.html)
