target_sources(quellora_ui PRIVATE
    pages/assessments/AssessmentsPage.h
    pages/assessments/AssessmentsPage.cpp)
