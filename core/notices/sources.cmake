target_sources(quellora_core PRIVATE
    notices/NoticeRecords.h
    notices/ParentNoticeStore.h
    notices/ParentNoticeStore.cpp)
