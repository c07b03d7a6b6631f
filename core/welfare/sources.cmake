target_sources(quellora_core PRIVATE
    welfare/WelfareRecords.h
    welfare/WelfareText.h
    welfare/WelfareRows.h
    welfare/DormitoryStore.h
    welfare/DormitoryStore.cpp
    welfare/TransportStore.h
    welfare/TransportStore.cpp
    welfare/WelfareRegisterStore.h
    welfare/WelfareRegisterStore.cpp
    welfare/ClubAssetStore.h
    welfare/ClubAssetStore.cpp
    welfare/PocketMoneyStore.h
    welfare/PocketMoneyStore.cpp)
