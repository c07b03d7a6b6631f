target_sources(quellora_core PRIVATE
    attendance/AttendanceRecords.h)
