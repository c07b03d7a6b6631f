target_sources(quellora_services PRIVATE
    timetable/SmartTimetableEngine.h
    timetable/SmartTimetableEngine.cpp)
