target_sources(quellora_ui PRIVATE
    pages/Page.h
    pages/Page.cpp
    pages/PageTab.h
    pages/PageTab.cpp
    pages/FreshRead.h
    pages/FreshRead.cpp
    pages/PageIndex.h
    pages/PageTable.h
    pages/PageTable.cpp)
