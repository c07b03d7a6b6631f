target_sources(quellora_devices PRIVATE
    discovery/HardwareDiscoveryManager.h
    discovery/HardwareDiscoveryManager.cpp
    discovery/HardwareSources.h
    discovery/HardwareSources.cpp
    discovery/LanProbe.h
    discovery/LanProbe.cpp)
