target_sources(quellora_core PRIVATE
    library/LibraryRecords.h
    library/LibraryStore.h
    library/LibraryStore.cpp)
