target_sources(quellora_core PRIVATE
    timetable/TimetableRecords.h)
