target_sources(quellora_devices PRIVATE
    scanner/BarcodeScannerService.h
    scanner/BarcodeScannerService.cpp)
