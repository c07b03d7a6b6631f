target_sources(quellora_ui PRIVATE
    pages/Page.h
    pages/Page.cpp
    pages/PageIndex.h
    pages/PageTable.h
    pages/PageTable.cpp)
