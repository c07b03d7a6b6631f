target_sources(quellora_services PRIVATE
    timetable/LessonAllocation.h
    timetable/LessonAllocation.cpp
    timetable/SmartTimetableEngine.h
    timetable/SmartTimetableEngine.cpp
    timetable/TeacherLiveStatus.cpp)
