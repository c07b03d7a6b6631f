target_sources(quellora_core PRIVATE
    timetable/TimetableRecords.h
    timetable/TimetableStore.h
    timetable/TimetableStore.cpp)
