target_sources(quellora_core PRIVATE
    attendance/AttendanceRecords.h
    attendance/AttendanceStore.h
    attendance/AttendanceStore.cpp)
