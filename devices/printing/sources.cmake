target_sources(quellora_devices PRIVATE
    printing/ReceiptPrinter.h
    printing/ReceiptPrinter.cpp)
