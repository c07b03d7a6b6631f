target_sources(quellora_ui PRIVATE
    pages/attendance/AttendancePage.h
    pages/attendance/AttendancePage.cpp)
