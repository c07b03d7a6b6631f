target_sources(quellora_documents PRIVATE
    gatepasses/GatePassSlip.h
    gatepasses/GatePassSlip.cpp)
