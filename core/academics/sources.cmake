target_sources(quellora_core PRIVATE
    academics/AcademicRecords.h
    academics/AuditedChange.h
    academics/AuditedChange.cpp
    academics/ClassStore.h
    academics/ClassStore.cpp
    academics/AssessmentStore.h
    academics/AssessmentStore.cpp
    academics/AssessmentImport.cpp)
