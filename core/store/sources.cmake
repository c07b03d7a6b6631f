target_sources(quellora_core PRIVATE
    store/StoreRecords.h
    store/InventoryStore.h
    store/InventoryStore.cpp)
