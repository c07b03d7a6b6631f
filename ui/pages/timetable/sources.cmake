target_sources(quellora_ui PRIVATE
    pages/timetable/DutyRosterTab.h
    pages/timetable/DutyRosterTab.cpp
    pages/timetable/LessonSlotDialog.h
    pages/timetable/LessonSlotDialog.cpp
    pages/timetable/MasterTimetableTab.h
    pages/timetable/MasterTimetableTab.cpp
    pages/timetable/TimetableCards.h
    pages/timetable/TimetableCards.cpp
    pages/timetable/TimetablePage.h
    pages/timetable/TimetablePage.cpp)
