target_sources(quellora_documents PRIVATE
    notices/FeeNotices.h
    notices/FeeNotices.cpp)
