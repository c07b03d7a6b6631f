target_sources(quellora_devices PRIVATE
    biometrics/BiometricDeviceManager.h
    biometrics/BiometricDeviceManager.cpp)
