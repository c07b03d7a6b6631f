target_sources(quellora_documents PRIVATE
    certificates/MeritCertificate.h
    certificates/MeritCertificate.cpp
    certificates/LeavingCertificate.h
    certificates/LeavingCertificate.cpp)
