target_sources(quellora_ui PRIVATE
    pages/timetable/TimetablePage.h
    pages/timetable/TimetablePage.cpp)
