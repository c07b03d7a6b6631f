target_sources(quellora_core PRIVATE
    academics/AcademicRecords.h)
