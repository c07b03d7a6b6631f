target_sources(quellora_ui PRIVATE
    pages/staff/StaffPage.h
    pages/staff/StaffPage.cpp)
