target_sources(quellora_ui PRIVATE
    pages/library/LibraryPage.h
    pages/library/LibraryPage.cpp)
