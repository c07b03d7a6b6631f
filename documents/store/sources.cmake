target_sources(quellora_documents PRIVATE
    store/StoreStockReport.h
    store/StoreStockReport.cpp)
