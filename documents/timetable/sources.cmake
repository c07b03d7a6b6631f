target_sources(quellora_documents PRIVATE
    timetable/MasterTimetablePrint.h
    timetable/MasterTimetablePrint.cpp)
