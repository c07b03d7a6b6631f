target_sources(quellora_ui PRIVATE
    pages/devices/HardwareBiometricsPage.h
    pages/devices/HardwareBiometricsPage.cpp
    pages/devices/HardwarePageActions.cpp)
