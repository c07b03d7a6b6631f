target_sources(quellora_devices PRIVATE
    biometrics/BiometricDeviceManager.h
    biometrics/BiometricDeviceManager.cpp
    biometrics/DemoTerminal.h
    biometrics/DemoTerminal.cpp
    biometrics/PunchDirectory.h
    biometrics/PunchDirectory.cpp
    biometrics/TerminalProtocol.h
    biometrics/TerminalProtocol.cpp)
