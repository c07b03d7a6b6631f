target_sources(quellora_ui PRIVATE
    pages/attendance/AttendancePage.h
    pages/attendance/AttendancePage.cpp
    pages/attendance/ClassRegisterModel.h
    pages/attendance/ClassRegisterModel.cpp
    pages/attendance/ClassRegisterTab.h
    pages/attendance/ClassRegisterTab.cpp
    pages/attendance/GatePassTab.h
    pages/attendance/GatePassTab.cpp)
