target_sources(quellora_core PRIVATE
    devices/DeviceRecords.h
    devices/DeviceStore.h
    devices/DeviceStore.cpp)
