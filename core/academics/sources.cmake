target_sources(quellora_core PRIVATE
    academics/AcademicRecords.h
    academics/ClassStore.h
    academics/ClassStore.cpp
    academics/AssessmentStore.h
    academics/AssessmentStore.cpp
    academics/AssessmentImport.cpp
    academics/ClassRanking.h
    academics/ClassRanking.cpp
    academics/ClassResultsBuilder.h
    academics/ClassResultsBuilder.cpp
    academics/ExamPaperStore.h
    academics/ExamPaperStore.cpp
    academics/CbcProjectStore.h
    academics/CbcProjectStore.cpp
    academics/ReportCardStore.h
    academics/ReportCardStore.cpp)
