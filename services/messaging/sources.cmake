target_sources(quellora_services PRIVATE
    messaging/PhoneNumber.h
    messaging/PhoneNumber.cpp)
