target_sources(quellora_services PRIVATE
    portal/SchoolLanServer.h
    portal/SchoolLanServer.cpp)
