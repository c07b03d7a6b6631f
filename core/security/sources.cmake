target_sources(quellora_core PRIVATE
    security/Crypto.h
    security/Crypto.cpp)
