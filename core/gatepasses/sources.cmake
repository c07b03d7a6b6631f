target_sources(quellora_core PRIVATE
    gatepasses/GatePassRecords.h
    gatepasses/GatePassStore.h
    gatepasses/GatePassStore.cpp)
