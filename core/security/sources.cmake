target_sources(quellora_core PRIVATE
    security/Crypto.h
    security/Crypto.cpp
    security/Randomness.h
    security/Randomness.cpp
    security/PasswordHash.h
    security/PasswordHash.cpp
    security/PasswordQuality.h
    security/PasswordQuality.cpp
    security/MachineKey.h
    security/MachineKey.cpp
    security/Vault.h
    security/Vault.cpp
    security/AccessPolicy.h
    security/AccessPolicy.cpp)
