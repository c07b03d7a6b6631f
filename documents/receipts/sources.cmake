target_sources(quellora_documents PRIVATE
    receipts/FeeReceipt.h
    receipts/FeeReceipt.cpp
    receipts/ThermalReceipt.h
    receipts/ThermalReceipt.cpp)
