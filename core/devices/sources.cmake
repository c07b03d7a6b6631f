target_sources(quellora_core PRIVATE
    devices/DeviceRecords.h)
