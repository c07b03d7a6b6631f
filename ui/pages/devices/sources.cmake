target_sources(quellora_ui PRIVATE
    pages/devices/AttendanceTerminalTab.h
    pages/devices/AttendanceTerminalTab.cpp
    pages/devices/BiometricEnrolmentTab.h
    pages/devices/BiometricEnrolmentTab.cpp
    pages/devices/DeviceRegisterTab.h
    pages/devices/DeviceRegisterTab.cpp
    pages/devices/HardwareBiometricsPage.h
    pages/devices/HardwareBiometricsPage.cpp
    pages/devices/HardwarePageActions.cpp
    pages/devices/HardwareTabParts.h
    pages/devices/HardwareTabParts.cpp)
