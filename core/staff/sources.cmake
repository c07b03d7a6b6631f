target_sources(quellora_core PRIVATE
    staff/StaffRecords.h
    staff/StaffStore.h
    staff/StaffStore.cpp)
